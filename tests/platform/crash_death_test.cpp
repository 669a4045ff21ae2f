// The crash reporter on the real signal back end: each case runs in a child process that
// faults for real; the parent reads the child's stderr, its log and how it ended.
#include <fcntl.h>
#include <gtest/gtest.h>
#include <poll.h>
#include <signal.h>
#include <sys/wait.h>
#include <unistd.h>

#include <atomic>
#include <chrono>
#include <cstdio>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <sstream>
#include <string>
#include <thread>

#include "common/build_paths.h"
#include "platform/crash_reporter.h"
#include "platform/crash_reporter_testing.h"
#include "platform/file_table.h"
#include "sys/backend.h"
#include "sys/crash.h"
#include "sys/timer.h"
#include "sys/window.h"

namespace {

namespace fs = std::filesystem;
using Clock = std::chrono::steady_clock;

// Bounds every wait of a child and of the parent: a report that hangs fails the test.
constexpr auto kChildLimit = std::chrono::seconds(60);
// Shared by the worker tests without a clash, since each one starts its thread in a child of its
// own.
constexpr int kWorkerSlot = 3;

// Must equal the line of the store into the page, three lines below, because a test expects the
// log to name it. A line inserted between the two breaks that test.
constexpr int kWriteFaultLine = __LINE__ + 3;
[[gnu::noinline]] void WriteToTheGuardedPage() {
    volatile char* page = sys::InaccessiblePage();
    page[0] = 1;
}

// Kept out of line so that the fault happens in a function of its own; the volatile read cannot be
// dropped.
[[gnu::noinline]] int ReadTheGuardedPage() {
    volatile char* page = sys::InaccessiblePage();
    return page[0];
}

// Deeper than any thread's stack; the limit only keeps the compiler from calling it endless.
std::atomic<int> g_depthLimit{1 << 30};
// The addition after the call keeps the frame in use, so the recursion cannot become a loop. With
// 512 bytes a frame, the limit of 2^30 calls would need at least 512 GiB of stack.
[[gnu::noinline]] int Recurse(int depth) {
    volatile char frame[512];
    frame[0] = static_cast<char>(depth);
    if (depth >= g_depthLimit.load()) return frame[0];
    return Recurse(depth + 1) + frame[0];
}

int OverflowStep(int) {
    return Recurse(0);
}
int FaultStep(int) {
    WriteToTheGuardedPage();
    return 0;
}

// The main thread pumps the window's queue, as the main loop does, until the end comes.
[[noreturn]] void PumpUntilTheEnd() {
    const auto deadline = Clock::now() + kChildLimit;
    while (Clock::now() < deadline) {
        sys::Message m;
        sys::PeekMessage(&m);
        sys::SleepMs(2);
    }
    // A different code from the 97 in Run, to tell a pump that ran out of time from a body that
    // returned.
    _exit(98);
}

// How a child ended: a signal or an exit code, never both, since the other field keeps its
// default.
struct ChildEnd {
    int signal = 0;  // 0 when it exited
    int exitCode = -1;
    std::string err;
};

// Gives each test a temporary directory holding the symbol map, and runs the crashing code in a
// forked child that writes its log there.
class CrashDeathTest : public ::testing::Test {
protected:
    void SetUp() override {
        // A writable array, since mkdtemp puts the final name in place of the X's.
        char pattern[] = "/tmp/qf_crash_XXXXXX";
        ASSERT_NE(mkdtemp(pattern), nullptr);
        dir_ = pattern;
        fs::copy_file(build_paths::kPlatformTestMap, dir_ + "/vexmap.map");
        // Mapped before the fork, so the child's page is at this address too.
        page_ = reinterpret_cast<uintptr_t>(sys::InaccessiblePage());
        ASSERT_NE(page_, 0u);
    }
    void TearDown() override {
        std::error_code ignored;
        fs::remove_all(dir_, ignored);
    }

    // Takes a plain function pointer, so a body must be a lambda without captures; what it shares
    // has to be static or global.
    ChildEnd Run(void (*body)()) {
        int fds[2];
        EXPECT_EQ(pipe(fds), 0);
        const pid_t pid = fork();
        if (pid == 0) {
            dup2(fds[1], 2);
            close(fds[0]);
            close(fds[1]);
            setenv("SDL_VIDEODRIVER", "dummy", 1);
            // Ends a hung child by SIGALRM, which matches none of the signals the tests expect.
            alarm(static_cast<unsigned>(kChildLimit.count()));
            sys::SetBackend(sys::Backend::Real);
            SetFileBaseDirectory(dir_);
            CrashHandlerInstall();
            body();
            // _exit leaves out the exit handlers and stream buffers inherited from the test
            // program, which belong to the parent.
            _exit(97);
        }
        // While the parent held its own write end open, read would never report the end of the
        // stream.
        close(fds[1]);
        ChildEnd end;
        const auto deadline = Clock::now() + kChildLimit + std::chrono::seconds(5);
        char buffer[4096];
        for (;;) {
            pollfd p{fds[0], POLLIN, 0};
            if (Clock::now() >= deadline || poll(&p, 1, 1000) < 0) break;
            const ssize_t n = read(fds[0], buffer, sizeof buffer);
            if (n == 0) break;
            if (n > 0) end.err.append(buffer, static_cast<size_t>(n));
        }
        close(fds[0]);
        int status = 0;
        if (waitpid(pid, &status, 0) == pid) {
            if (WIFSIGNALED(status)) end.signal = WTERMSIG(status);
            if (WIFEXITED(status)) end.exitCode = WEXITSTATUS(status);
        }
        return end;
    }

    // Gives an empty text when there is no log, so a search for an expected phrase then fails.
    std::string Log() const {
        std::ifstream in(dir_ + "/qferror.log", std::ios::binary);
        std::ostringstream text;
        text << in.rdbuf();
        return text.str();
    }
    bool LogExists() const { return fs::exists(dir_ + "/qferror.log"); }

    // At least eight upper-case digits, more when the address needs them: 0x1000 gives $00001000,
    // 0x7F1200001000 gives $7F1200001000.
    std::string PageHex() const {
        char text[32];
        std::snprintf(text, sizeof text, "$%08llX", static_cast<unsigned long long>(page_));
        return text;
    }

    static int Count(const std::string& text, const std::string& what) {
        int n = 0;
        for (size_t at = text.find(what); at != std::string::npos; at = text.find(what, at + 1))
            ++n;
        return n;
    }

    std::string dir_;
    uintptr_t page_ = 0;
};

// The first line of the box as it appears on stderr; counting it counts the boxes shown.
const std::string kBoxLine = std::string("[") + kCrashCaption + "]\n";
// The closing bracket belongs to the map's "object(source)" form.
const std::string kOurSource = "tests/platform/crash_death_test.cpp)";

TEST_F(CrashDeathTest, WriteOnTheMainThreadNamesFunctionAndLine) {
    const ChildEnd end = Run([] { WriteToTheGuardedPage(); });
    EXPECT_EQ(end.signal, SIGSEGV) << end.err;
    const std::string log = Log();
    EXPECT_NE(log.find("* ACCESS VIOLATION *"), std::string::npos) << log;
    EXPECT_NE(log.find("while attempting to write memory at " + PageHex() + "\n"),
              std::string::npos)
        << log;
    EXPECT_NE(log.find(kOurSource), std::string::npos) << log;
    EXPECT_NE(log.find("In Function:   (anonymousnamespace)::WriteToTheGuardedPage,  Line: " +
                       std::to_string(kWriteFaultLine)),
              std::string::npos)
        << log;
    // stderr carries the report twice: first under the bare caption, then as the box, each time
    // with the same text as the log.
    EXPECT_NE(end.err.find(std::string(kCrashCaption) + "\n" + log), std::string::npos) << end.err;
    EXPECT_EQ(Count(end.err, kBoxLine + log), 1) << end.err;
}

TEST_F(CrashDeathTest, ReadAbortAndStackOverflowAreNamed) {
    struct Case {
        const char* what;
        void (*body)();
        int signal;
        const char* text;
    };
    const Case cases[] = {
        {"read", [] { std::_Exit(ReadTheGuardedPage()); }, SIGSEGV,
         "while attempting to read memory at "},
        {"abort", [] { std::abort(); }, SIGABRT, "* UNKNOWN EXCEPTION *\n"},
        {"stack overflow on a sys/ thread",
         [] {
             sys::StartWorkerThread(kWorkerSlot, OverflowStep);
             PumpUntilTheEnd();
         },
         SIGSEGV, "* STACK OVERFLOW *\n"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        const ChildEnd end = Run(c.body);
        EXPECT_EQ(end.signal, c.signal) << end.err;
        EXPECT_NE(Log().find(c.text), std::string::npos) << Log();
        EXPECT_EQ(Count(end.err, kBoxLine), 1) << end.err;
        // Otherwise the next case could find its phrase in this case's log.
        fs::remove(dir_ + "/qferror.log");
    }
}

// The worker faults while the main thread only pumps messages; the log must still name the
// worker's function, and the process must still die by the worker's signal.
TEST_F(CrashDeathTest, WorkerFaultIsFinishedByTheMainThreadsPump) {
    const ChildEnd end = Run([] {
        sys::StartWorkerThread(kWorkerSlot, FaultStep);
        PumpUntilTheEnd();
    });
    EXPECT_EQ(end.signal, SIGSEGV) << end.err;
    EXPECT_NE(Log().find("write memory at " + PageHex()), std::string::npos) << Log();
    EXPECT_NE(Log().find("WriteToTheGuardedPage"), std::string::npos) << Log();
    EXPECT_EQ(Count(end.err, kBoxLine), 1) << end.err;
}

// The order is forced: the main thread faults, the seam before the box releases the second thread,
// and the report goes on once the gate has refused that thread. Only the write may reach the log.
TEST_F(CrashDeathTest, SecondThreadFaultingDuringTheReportWaits) {
    const ChildEnd end = Run([] {
        // Started before the fault: a thread started inside the handler would inherit its
        // blocked signals.
        static std::atomic<bool> go{false};
        std::thread([] {
            while (!go.load()) sys::SleepMs(1);
            std::_Exit(ReadTheGuardedPage());
        }).detach();
        // Waiting for a refusal proves that the second fault arrived during the report; the
        // deadline keeps a missing refusal from blocking the child.
        SetCrashSeam(CrashSeam::BeforeBox, [] {
            go.store(true);
            const auto deadline = Clock::now() + kChildLimit;
            while (CrashGateRefusals() == 0 && Clock::now() < deadline) sys::SleepMs(1);
        });
        WriteToTheGuardedPage();
    });
    EXPECT_EQ(end.signal, SIGSEGV) << end.err;
    EXPECT_NE(Log().find("write memory at"), std::string::npos) << Log();
    EXPECT_EQ(Log().find("read memory at"), std::string::npos) << Log();
    EXPECT_EQ(Count(end.err, kBoxLine), 1) << end.err;
    EXPECT_EQ(Count(end.err, "Exception at"), 2) << end.err;  // the stderr copy and the box
}

// The log is already written when the seam faults, so it holds the abort, while the process ends
// by SIGSEGV instead of SIGABRT. The caption is missing from stderr because that output comes
// after the log.
TEST_F(CrashDeathTest, FaultInsideTheReportEndsAtOnce) {
    const ChildEnd end = Run([] {
        SetCrashSeam(CrashSeam::AfterLog, [] { WriteToTheGuardedPage(); });
        std::abort();
    });
    EXPECT_EQ(end.signal, SIGSEGV) << end.err;
    EXPECT_TRUE(LogExists());
    EXPECT_NE(Log().find("UNKNOWN EXCEPTION"), std::string::npos) << Log();
    EXPECT_EQ(end.err.find(kCrashCaption), std::string::npos) << end.err;
}

}  // namespace
