/*
 * Checks how a fault becomes crash text and how that text reaches the log file, stderr and the
 * message box. The first tests call the formatter, the debug line and the info box directly; the
 * fixture's tests hand a fault record to sys::DeliverFault and read back what the sys test backend
 * noted. That backend records a sleep or the ending signal instead of carrying it out, so a test
 * goes on after a report. Two seams, AfterLog and BeforeBox, copy the state into globals while the
 * report runs, which proves the order of its steps. This state is process-wide, so SetUp resets it
 * before a test.
 */
#include "platform/crash_reporter.h"

#include <gtest/gtest.h>
#include <signal.h>

#include <string>
#include <thread>
#include <vector>

#include "common/build_paths.h"
#include "common/io_fixture.h"
#include "platform/crash_map.h"
#include "platform/crash_reporter_testing.h"
#include "platform/diagnostics.h"
#include "platform/diagnostics_testing.h"
#include "platform/timers.h"
#include "platform/window_proc.h"
#include "sys/crash_manual.h"
#include "sys/message_box_manual.h"
#include "sys/window.h"

namespace {

// A file that can't be opened gives an empty string, not an error.
std::string ReadText(const std::string& path) {
    std::ifstream in(path, std::ios::binary);
    std::ostringstream text;
    text << in.rdbuf();
    return text.str();
}

// Formats into a buffer of exactly the given capacity and checks the returned length on the way.
// The length must be that of the text stored, not of the text wanted: with capacity 20 the result
// is 19 characters and a terminator.
std::string Format(uint32_t code, uintptr_t address, uintptr_t info0, uintptr_t info1,
                   const char* location, size_t capacity = kCrashTextChars) {
    std::vector<char> out(capacity);
    const size_t length =
        FormatCrashText(code, address, info0, info1, location, out.data(), capacity);
    EXPECT_EQ(length, std::string(out.data()).size());
    return out.data();
}

TEST(CrashText, EveryNameAndTheUnknownCode) {
    for (const ExceptionNameEntry& e : ExceptionNameTable) {
        SCOPED_TRACE(e.name);
        const std::string text = Format(e.code, 0x401000, 1, 0, "");
        // Only the head is compared, since an access violation adds a line of its own behind it.
        // The 32 is the 30 characters up to and including the first star and its space, plus the 2
        // of the closing " *".
        EXPECT_EQ(text.substr(0, 32 + std::string(e.name).size()),
                  std::string("Exception at EIP=$00401000: * ") + e.name + " *");
    }
    // A newline, the location and one space follow the name in each report, so an empty location
    // still leaves "\n " at the end.
    EXPECT_EQ(Format(0x12345678, 0x10, 0, 0, ""),
              "Exception at EIP=$00000010: * UNKNOWN EXCEPTION *\n ");
    EXPECT_EQ(Format(sys::kFaultUnknown, 0x10, 1, 0x20, ""),
              "Exception at EIP=$00000010: * UNKNOWN EXCEPTION *\n ");
}

TEST(CrashText, AccessLinesLocationsAndAddressWidths) {
    struct Case {
        const char* what;
        uint32_t code;
        uintptr_t address, info0, info1;
        const char* location;
        const char* expected;
    };
    // The rows fix three rules. The access line comes only with an access violation, and info0
    // picks its verb: 0 reads, while 1 and 2 both write. Addresses are padded to eight hex digits
    // but never cut to them, so 0xABC prints as $00000ABC and 0x55D2C0401000 keeps its twelve
    // digits.
    const Case cases[] = {
        {"write to 0, no map", sys::kFaultAccessViolation, 0x00401A2B, 1, 0, "",
         "Exception at EIP=$00401A2B: * ACCESS VIOLATION *\n while attempting to write memory at "
         "$00000000\n"},
        {"read", sys::kFaultAccessViolation, 0xABC, 0, 0xDEAD, "",
         "Exception at EIP=$00000ABC: * ACCESS VIOLATION *\n while attempting to read memory at "
         "$0000DEAD\n"},
        {"full location", sys::kFaultAccessViolation, 0x401000, 2, 0x10,
         "At: a.o(src/a.cpp)\nIn Function:   Draw,  Line: 12",
         "Exception at EIP=$00401000: * ACCESS VIOLATION *\nAt: a.o(src/a.cpp)\nIn Function:   "
         "Draw,  Line: 12 "
         "while attempting to write memory at $00000010\n"},
        {"wide addresses whole", sys::kFaultAccessViolation, 0x55D2C0401000ull, 1,
         0x7FFDEADBEEF0ull, "",
         "Exception at EIP=$55D2C0401000: * ACCESS VIOLATION *\n while attempting to write memory "
         "at $7FFDEADBEEF0\n"},
        {"no access line for others", sys::kFaultIntegerDivideByZero, 0x401000, 1, 0x10, "L",
         "Exception at EIP=$00401000: * INTEGER DIVIDE BY ZERO *\nL "},
        {"stack overflow", sys::kFaultStackOverflow, 0xFFFFFFFF, 1, 0x10, "",
         "Exception at EIP=$FFFFFFFF: * STACK OVERFLOW *\n "},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        EXPECT_EQ(Format(c.code, c.address, c.info0, c.info1, c.location), c.expected);
    }
    // Cut at the buffer, terminated.
    EXPECT_EQ(Format(sys::kFaultAccessViolation, 0x401000, 1, 0, "", 20), "Exception at EIP=$0");
}

TEST(DebugPrint, OneLineWithPrefixCutAtItsLimit) {
    struct Case {
        std::string text;
        std::string expected;
    };
    const std::string longText(300, 'x');
    // The limit counts the text alone, without the prefix and the newline. The last row has
    // exactly kDebugTextChars characters and must come through whole, which catches a limit that
    // is off by one.
    const Case cases[] = {
        {"Lock 407", "INFO: Lock 407\n"},
        {"", "INFO: \n"},
        {longText, "INFO: " + std::string(kDebugTextChars, 'x') + "\n"},
        {std::string(kDebugTextChars, 'y'), "INFO: " + std::string(kDebugTextChars, 'y') + "\n"},
    };
    for (const Case& c : cases) {
        testing::internal::CaptureStderr();
        DebugPrint("%s", c.text.c_str());
        EXPECT_EQ(testing::internal::GetCapturedStderr(), c.expected);
    }
    testing::internal::CaptureStderr();
    // The newline is added even when the text already ends in one, hence the two at the end of the
    // expected line.
    DebugPrint(" slev: %d\n", 7);
    EXPECT_EQ(testing::internal::GetCapturedStderr(), "INFO:  slev: 7\n\n");
}

// Global because the sink lambda captures nothing and needs a place to put its lines.
std::vector<std::string> g_infoLines;

TEST(InfoBox, FormatsAndShowsNothing) {
    const std::string longName(2000, 'n');
    testing::internal::CaptureStderr();
    // With no sink set these lines are dropped: stderr stays empty, and the sink set below doesn't
    // receive them later, as the count of 2 shows.
    InfoBoxPrintf("L3 ERR F");
    InfoBoxPrintf("%s", longName.c_str());
    InfoBoxClose();
    EXPECT_EQ(testing::internal::GetCapturedStderr(), "");

    g_infoLines.clear();
    SetInfoBoxSink([](const char* line) { g_infoLines.push_back(line); });
    InfoBoxPrintf("%s %d", "music", 3);
    InfoBoxPrintf("%s", longName.c_str());
    SetInfoBoxSink(nullptr);
    ASSERT_EQ(g_infoLines.size(), 2u);
    EXPECT_EQ(g_infoLines[0], "music 3");
    EXPECT_EQ(g_infoLines[1], std::string(kInfoBoxLineChars, 'n'));
}

// What the seams saw of the report in progress.
struct SeamView {
    bool logThere = false;
    bool timersStopped = false;
    // The counts start at -1, which the backend's counts don't take, so a seam that never ran
    // can't pass for one that saw 0.
    int boxesBefore = -1;
    int alarmsArmed = -1;
    int endSignal = -1;
};
SeamView g_afterLog, g_beforeBox;
// Set anew in SetUp, because each test's log lies in the fixture's folder and Look() has no access
// to the fixture.
std::string g_logPath;

// Reads the state at the moment of the call. Run from a seam, it tells which steps of the report
// are done: an endSignal of 0, for example, means the process has not yet been ended.
SeamView Look() {
    SeamView v;
    v.logThere = std::ifstream(g_logPath).good();
    v.timersStopped = Timers.TimersInitialised.load() == 0;
    v.boxesBefore = sys::MessageBoxCount();
    v.alarmsArmed = sys::CurrentCrashRecord().alarmsArmed;
    v.endSignal = sys::CurrentCrashRecord().endSignal;
    return v;
}

// Gives each test a clean reporter, backend and box record, and hooks both seams. A test may
// replace a seam with its own, as the gate test does.
class CrashReportTest : public IoFixture {
protected:
    void SetUp() override {
        IoFixture::SetUp();
        sys::ResetCrashBackend();
        ResetCrashReporterState();
        sys::ResetMessageBoxRecord();
        // Clears what an earlier test's seams left here, so that the values checked come from this
        // test's report.
        g_afterLog = g_beforeBox = SeamView{};
        g_logPath = Path("qferror.log");
        SetCrashSeam(CrashSeam::AfterLog, [] { g_afterLog = Look(); });
        SetCrashSeam(CrashSeam::BeforeBox, [] { g_beforeBox = Look(); });
    }
    void TearDown() override {
        ResetCrashReporterState();
        sys::ResetCrashBackend();
        IoFixture::TearDown();
    }

    // A fault as the signal translation gives it.
    static sys::FaultRecord Fault() {
        sys::FaultRecord f;
        f.code = sys::kFaultAccessViolation;
        f.address = 0x55D2C0401A2Bull;
        // An info0 of 1 makes this a write, and both addresses are wider than 32 bits, so the
        // whole report path is tried with long addresses.
        f.info0 = 1;
        f.info1 = 0x7F0000001000ull;
        f.signal = SIGSEGV;
        return f;
    }
    // Built with the formatter itself, so the tests below check where the text goes; its wording
    // is checked by the CrashText tests above.
    static std::string Expected(const char* location = "") {
        const sys::FaultRecord f = Fault();
        char text[kCrashTextChars];
        FormatCrashText(f.code, f.address, f.info0, f.info1, location, text, sizeof text);
        return text;
    }
};

TEST_F(CrashReportTest, MainThreadFaultRunsEveryStepInOrder) {
    Write("qferror.log", std::string(5000, 'o'));  // an older, longer log
    // A map without usable entries must not stop the report. The expected text then has an empty
    // location.
    Write("vexmap.map", "no map here");
    // Opened only to be looked at again after the report, where the slot must still be in use.
    const int held = OpenFileSlot(Write("held.txt", "x").c_str(), "rb");
    ASSERT_GE(held, 0);
    InitTimers();
    CrashHandlerInstall();
    testing::internal::CaptureStderr();
    sys::DeliverFault(Fault());
    const std::string err = testing::internal::GetCapturedStderr();

    // Comparing the whole content matters here: a log written over the old 5000 characters without
    // truncation would keep their tail.
    EXPECT_EQ(Read("qferror.log"), Expected());
    EXPECT_NE(err.find(std::string(kCrashCaption) + "\n" + Expected()), std::string::npos) << err;
    EXPECT_TRUE(g_afterLog.logThere);
    EXPECT_TRUE(g_afterLog.timersStopped);
    EXPECT_EQ(g_afterLog.boxesBefore, 0);
    // Taken together, the two snapshots place the arming of the alarm between writing the log and
    // showing the box. The record read at the end then shows it cancelled once.
    EXPECT_EQ(g_afterLog.alarmsArmed, 0);
    EXPECT_EQ(g_beforeBox.alarmsArmed, 1);
    EXPECT_EQ(g_beforeBox.boxesBefore, 0);
    EXPECT_EQ(g_beforeBox.endSignal, 0);

    ASSERT_EQ(sys::MessageBoxCount(), 1);
    const sys::MessageBoxRequest& box = sys::LastMessageBox();
    EXPECT_EQ(box.caption, kCrashCaption);
    EXPECT_EQ(box.text, Expected());
    EXPECT_EQ(box.icon, sys::BoxIcon::Warning);
    EXPECT_TRUE(box.ownedByWindow);
    EXPECT_TRUE(box.topmost);
    const sys::CrashRecord r = sys::CurrentCrashRecord();
    EXPECT_EQ(r.alarmSeconds, kCrashBoxAlarmSeconds);
    EXPECT_EQ(r.alarmsCancelled, 1);
    EXPECT_EQ(r.endSignal, SIGSEGV);
    // The reporting thread is the main thread, so it finishes the report itself and has no one to
    // wait for.
    EXPECT_EQ(r.sleeps, 0);
    // Nothing closed: the process's end does that.
    EXPECT_NE(FileTable[held].state, 0);
    EXPECT_TRUE(IoRecorder::reports.empty());
}

TEST_F(CrashReportTest, UnwritableLogLeavesTheRestUnchanged) {
    const char* cases[] = {"missing folder", "log is a folder"};
    for (const char* what : cases) {
        SCOPED_TRACE(what);
        // Both cases run inside one test, so SetUp doesn't come between them. Without these resets
        // the second fault would meet the state the first report left behind, and the box count
        // would go on from 1.
        ResetCrashReporterState();
        sys::ResetCrashBackend();
        sys::ResetMessageBoxRecord();
        if (std::string(what) == "missing folder") {
            SetFileBaseDirectory(Path("no/such/folder"));
        } else {
            SetFileBaseDirectory(dir_);
            // A folder under the log's name makes opening it for writing fail although its parent
            // folder exists.
            std::filesystem::create_directories(Path("qferror.log"));
        }
        CrashHandlerInstall();
        testing::internal::CaptureStderr();
        sys::DeliverFault(Fault());
        const std::string err = testing::internal::GetCapturedStderr();
        // The report still reaches stderr and the box, so a failed log costs only the log.
        EXPECT_NE(err.find(Expected()), std::string::npos);
        EXPECT_EQ(sys::MessageBoxCount(), 1);
        EXPECT_EQ(sys::LastMessageBox().caption, kCrashCaption);
        EXPECT_TRUE(IoRecorder::reports.empty());  // no I/O box
        EXPECT_EQ(sys::CurrentCrashRecord().endSignal, SIGSEGV);
    }
    EXPECT_TRUE(std::filesystem::is_directory(Path("qferror.log")));
}

TEST_F(CrashReportTest, WorkerFaultIsFinishedByTheNextPump) {
    CrashHandlerInstall();
    testing::internal::CaptureStderr();
    // The fault is raised on another thread on purpose. The join returns because the worker's
    // sleep is only recorded.
    std::thread worker([] { sys::DeliverFault(Fault()); });
    worker.join();
    // The worker logged, posted the event and slept; nothing of the main thread's part yet.
    EXPECT_EQ(Read("qferror.log"), Expected());
    EXPECT_TRUE(sys::CrashEventPending());
    EXPECT_EQ(sys::CurrentCrashRecord().sleeps, 1);
    EXPECT_EQ(sys::MessageBoxCount(), 0);
    EXPECT_EQ(sys::CurrentCrashRecord().endSignal, 0);
    sys::Message m;
    // Pumping messages on the main thread serves the pending event: this one call shows the box
    // and ends with the signal of the worker's fault.
    sys::PeekMessage(&m);
    testing::internal::GetCapturedStderr();
    EXPECT_FALSE(sys::CrashEventPending());
    EXPECT_EQ(sys::MessageBoxCount(), 1);
    EXPECT_EQ(sys::LastMessageBox().text, Expected());
    EXPECT_EQ(sys::CurrentCrashRecord().endSignal, SIGSEGV);
    // Served once.
    sys::PeekMessage(&m);
    EXPECT_EQ(sys::MessageBoxCount(), 1);
}

TEST_F(CrashReportTest, GateLetsOneReportThrough) {
    CrashHandlerInstall();
    // A second thread faulting while the report runs sleeps; the reporting thread faulting
    // again ends the process at once with that fault's signal.
    SetCrashSeam(CrashSeam::BeforeBox, [] {
        std::thread other([] {
            sys::FaultRecord f = Fault();
            f.signal = SIGBUS;
            sys::DeliverFault(f);
        });
        // Joined before the next fault, so the two faults arrive in a fixed order and the counts
        // below don't depend on timing.
        other.join();
        sys::FaultRecord again = Fault();
        again.signal = SIGFPE;
        // The end is only recorded, so this call returns and the first report goes on to its box.
        // That is why one box is still counted although endSignal is already SIGFPE in the
        // snapshot.
        sys::DeliverFault(again);
        g_beforeBox = Look();
    });
    testing::internal::CaptureStderr();
    sys::DeliverFault(Fault());
    const std::string err = testing::internal::GetCapturedStderr();
    EXPECT_EQ(CrashGateRefusals(), 1);
    EXPECT_EQ(g_beforeBox.endSignal, SIGFPE);
    EXPECT_EQ(sys::CurrentCrashRecord().sleeps, 1);
    EXPECT_EQ(sys::MessageBoxCount(), 1);
    const std::string boxLine = std::string("[") + kCrashCaption + "]";
    // Needed before the next check: if the line were absent, find and rfind would both give npos
    // and compare equal. With it found, equal positions mean that it was printed once.
    EXPECT_NE(err.find(boxLine), std::string::npos);
    EXPECT_EQ(err.find(boxLine), err.rfind(boxLine));
    EXPECT_EQ(Read("qferror.log"), Expected());
}

TEST_F(CrashReportTest, LogNamesTheMapLocation) {
    const std::string map =
        ReadText(std::string(build_paths::kPlatformTestData) + "/sample_vexmap.map");
    Write("vexmap.map", map);
    CrashHandlerInstall();
    // The map's AppWin sits at 0x403010; the running AppWin is elsewhere.
    sys::FaultRecord f = Fault();
    // Moves a map address into the running program by the distance from AppWin. The fault lies
    // 0x403010 - 0x401052 = 0x1FBE bytes below the real AppWin, so the reporter must undo that
    // shift to arrive at 0x401052 and the line it belongs to.
    f.address = reinterpret_cast<uintptr_t>(&AppWin) - 0x403010 + 0x401052;
    testing::internal::CaptureStderr();
    sys::DeliverFault(f);
    testing::internal::GetCapturedStderr();
    EXPECT_NE(Read("qferror.log")
                  .find("*\nAt: .\\Release\\draw.obj(C:\\src\\draw.cpp)\nIn Function:   DrawScene, "
                        " Line: 41 while attempting to write"),
              std::string::npos)
        << Read("qferror.log");
}

}  // namespace
