/*
 * Turns one fatal fault into a report that may start on any thread and finishes on the main one.
 * CrashHandlerInstall prepares the log path and the hooks ahead of time. CrashFilter then passes a
 * once-only gate, quiets the program and builds the static text that the log, stderr and the box
 * share. FinishReport, called directly or through the crash event, shows the box and ends the
 * process. The gate stays shut after a report; only ResetCrashReporterState opens it again.
 */
#include "platform/crash_reporter.h"

#include <atomic>
#include <cstring>

#include "platform/crash_map.h"
#include "platform/crash_reporter_testing.h"
#include "platform/diagnostics.h"
#include "platform/file_table.h"
#include "platform/input.h"
#include "platform/timers.h"
#include "sys/app.h"
#include "sys/audio.h"
#include "sys/message_box.h"
#include "sys/window.h"

CrashReporterCalls CrashReporterServices;

const std::array<ExceptionNameEntry, kExceptionNameCount> ExceptionNameTable = {{
    {0xC0000005, "ACCESS VIOLATION"},
    {0x80000002, "DATATYPE MISALIGNMENT"},
    {0x80000003, "BREAKPOINT"},
    {0x80000004, "SINGLE STEP"},
    {0xC000008C, "ARRAY BOUNDS EXCEEDED"},
    {0xC000008D, "FLOAT DENORMAL OPERAND"},
    {0xC000008E, "FLOAT DIVIDE BY ZERO"},
    {0xC000008F, "FLOAT INEXACT RESULT"},
    {0xC0000090, "FLOAT INVALID OPERATION"},
    {0xC0000091, "FLOAT OVERFLOW"},
    {0xC0000092, "FLOAT STACK CHECK"},
    {0xC0000093, "FLOAT UNDERFLOW"},
    {0xC0000094, "INTEGER DIVIDE BY ZERO"},
    {0xC0000095, "INTEGER OVERFLOW"},
    {0xC0000096, "PRIVILEGED INSTRUCTION"},
    {0xC0000006, "IN PAGE ERROR"},
    {0xC000001D, "ILLEGAL INSTRUCTION"},
    {0xC0000025, "NONCONTINUABLE EXCEPTION"},
    {0xC00000FD, "STACK OVERFLOW"},
    {0xC0000026, "INVALID DISPOSITION"},
    {0x80000001, "GUARD PAGE VIOLATION"},
    {0xC0000008, "INVALID HANDLE"},
}};

namespace {

// Eight digits at least, as many as a 64-bit address needs.
constexpr int kAddressDigits = 8;

bool g_installed = false;
// The thread whose report runs; 0 while none does.
std::atomic<uint64_t> g_reportingThread{0};
std::atomic<int> g_gateRefusals{0};
std::atomic<int> g_reportSignal{0};
CrashSeamFn g_afterLog = nullptr;
CrashSeamFn g_beforeBox = nullptr;

// Static: a report runs in a signal handler.
char g_logPath[kPathChars];
char g_location[kMapLocationChars];
char g_text[kCrashTextChars];
size_t g_textLength = 0;

void OnFault(const sys::FaultRecord& fault) {
    CrashFilter(fault);
}

// Steps that need the main thread, which owns SDL: the desktop back, then the box.
void FinishReport() {
    ShutdownInput();
    if (CrashReporterServices.shutdownDisplay) CrashReporterServices.shutdownDisplay();
    sys::SetCursorVisible(true);
    if (g_beforeBox) g_beforeBox();
    // The alarm covers the steps up to here. It must be off before the box opens, because the box
    // waits for the user and may stay up far longer than the alarm allows.
    sys::CrashCancelAlarm();
    // Headless, the stderr copy stands for the box.
    if (!sys::IsHeadless()) {
        sys::MessageBoxRequest box;
        box.text = g_text;
        box.caption = kCrashCaption;
        box.icon = sys::BoxIcon::Warning;
        box.ownedByWindow = true;
        box.topmost = true;
        box.afterFault = true;
        // No orderly shutdown of a crashed process: however the box ends, the report ends by
        // the fault's own signal.
        sys::SetOrderlyShutdown(nullptr);
        sys::ShowMessageBox(box);
    }
    sys::CrashEndBySignal(g_reportSignal.load());
}

// Only an access violation's text ends in a line feed; other texts end in the space after the
// location, and a cut text can end anywhere, so the line end is added when it is lacking.
void WriteStderrCopy() {
    sys::WriteToStderr(kCrashCaption, sizeof kCrashCaption - 1);
    sys::WriteToStderr("\n", 1);
    sys::WriteToStderr(g_text, g_textLength);
    if (g_textLength == 0 || g_text[g_textLength - 1] != '\n') sys::WriteToStderr("\n", 1);
}

}  // namespace

const char* ExceptionName(uint32_t code) {
    for (const ExceptionNameEntry& e : ExceptionNameTable)
        if (e.code == code) return e.name;
    return kUnknownExceptionName;
}

// An access violation at 0x401000 with info0 = 1 and info1 = 0x10 gives "Exception at
// EIP=$00401000: * ACCESS VIOLATION *", then the location on a new line, then "while attempting to
// write memory at $00000010". For other codes info0 and info1 are ignored.
size_t FormatCrashText(uint32_t code, uintptr_t address, uintptr_t info0, uintptr_t info1,
                       const char* location, char* out, size_t capacity) {
    sys::CrashText text(out, capacity);
    text.Add("Exception at EIP=$");
    text.AddHex(address, kAddressDigits);
    text.Add(": * ");
    text.Add(ExceptionName(code));
    text.Add(" *\n");
    text.Add(location);
    text.AddChar(' ');
    if (code == sys::kFaultAccessViolation) {
        text.Add("while attempting to ");
        text.Add(info0 != 0 ? "write" : "read");
        text.Add(" memory at $");
        text.AddHex(info1, kAddressDigits);
        text.AddChar('\n');
    }
    return text.length;
}

void CrashHandlerInstall() {
    if (g_installed) return;
    g_installed = true;
    // The log path is built now, into a static buffer, so the signal handler need not touch the
    // string, and a later SetFileBaseDirectory does not move the log.
    const char* base = FileBaseDirectory().c_str();
    JoinCrashPath(base, kCrashLogName, g_logPath, sizeof g_logPath);
    SetSymbolMapDirectory(base);
    sys::SetCrashEventHandler(FinishReport);
    sys::InstallFaultHandler(OnFault);
}

int CrashFilter(const sys::FaultRecord& fault) {
    const uint64_t self = sys::CrashThreadId();
    uint64_t running = 0;
    // A failed exchange puts the holder's thread id in `running`, which tells a fault inside the
    // report from one on another thread.
    if (!g_reportingThread.compare_exchange_strong(running, self)) {
        if (running == self) {
            // A fault inside the report itself.
            sys::CrashEndBySignal(fault.signal);
        } else {
            // The first report ends the process; this thread waits for it.
            g_gateRefusals.fetch_add(1);
            sys::CrashSleepForever();
        }
        return 1;
    }
    // Stored before the hand-over, since FinishReport takes no argument and may run on a thread
    // other than the faulting one.
    g_reportSignal.store(fault.signal);
    InfoBoxClose();
    sys::AudioMute();
    MarkAllTimersStopped();

    MapLookupAddress(fault.address, g_location, sizeof g_location);
    g_textLength = FormatCrashText(fault.code, fault.address, fault.info0, fault.info1, g_location,
                                   g_text, sizeof g_text);
    // One attempt: no box may stand between the crash and its report.
    if (g_logPath[0] != '\0') sys::CrashReplaceFile(g_logPath, g_text, g_textLength);
    if (g_afterLog) g_afterLog();
    WriteStderrCopy();

    // Armed before the main thread is asked for anything: if that thread is stuck and never runs
    // FinishReport, the alarm still ends the process.
    sys::CrashArmAlarm(kCrashBoxAlarmSeconds, fault.signal);
    if (sys::OnFaultMainThread()) {
        FinishReport();
    } else {
        // Returning would go back to the faulting code, so this thread sleeps until the main
        // thread ends the process.
        sys::PostCrashEvent();
        sys::CrashSleepForever();
    }
    return 1;
}

// Clearing g_installed lets the next CrashHandlerInstall take up a new base directory.
// CrashReporterServices keeps its binding.
void ResetCrashReporterState() {
    g_installed = false;
    g_reportingThread.store(0);
    g_gateRefusals.store(0);
    g_reportSignal.store(0);
    g_afterLog = g_beforeBox = nullptr;
    g_logPath[0] = g_location[0] = g_text[0] = '\0';
    g_textLength = 0;
    SetSymbolMapDirectory("");
    sys::SetCrashEventHandler(nullptr);
}

void SetCrashSeam(CrashSeam seam, CrashSeamFn fn) {
    (seam == CrashSeam::AfterLog ? g_afterLog : g_beforeBox) = fn;
}

int CrashGateRefusals() {
    return g_gateRefusals.load();
}
