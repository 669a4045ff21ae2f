// Fatal faults: the signals of a crash turned into one fault record for the game's handler,
// and the few async-signal-safe services that handler may use (files, stderr, formatting,
// thread id, sleep, alarm, ending the process by its signal).
// Real back end: sigaction with SA_SIGINFO | SA_ONSTACK for SIGSEGV, SIGBUS, SIGFPE, SIGILL,
// SIGTRAP and SIGABRT, all six blocked while the handler runs; an alternate signal stack per
// thread (the main thread's at install, each sys/ thread's by ScopedFaultStack). SIGINT and
// SIGTERM are the orderly shutdown of sys/window and not touched here.
// Null back end: install touches no signal; tests deliver records with DeliverFault
// (sys/crash_manual.h), and sleeping, the alarm and the end are recorded, not done.
// Everything below InstallFaultHandler may run inside a signal handler.
#pragma once

#include <cstddef>
#include <cstdint>

namespace sys {

// Exception codes of the crash text.
constexpr uint32_t kFaultAccessViolation = 0xC0000005;
constexpr uint32_t kFaultMisalignment = 0x80000002;
constexpr uint32_t kFaultBreakpoint = 0x80000003;
constexpr uint32_t kFaultSingleStep = 0x80000004;
constexpr uint32_t kFaultFloatDivideByZero = 0xC000008E;
constexpr uint32_t kFaultFloatInexact = 0xC000008F;
constexpr uint32_t kFaultFloatInvalid = 0xC0000090;
constexpr uint32_t kFaultFloatOverflow = 0xC0000091;
constexpr uint32_t kFaultFloatUnderflow = 0xC0000093;
constexpr uint32_t kFaultIntegerDivideByZero = 0xC0000094;
constexpr uint32_t kFaultIntegerOverflow = 0xC0000095;
constexpr uint32_t kFaultPrivilegedInstruction = 0xC0000096;
constexpr uint32_t kFaultInPageError = 0xC0000006;
constexpr uint32_t kFaultIllegalInstruction = 0xC000001D;
constexpr uint32_t kFaultStackOverflow = 0xC00000FD;
// A signal sent by a process, or one the table does not name.
constexpr uint32_t kFaultUnknown = 0;

// Alternate signal stacks: the box may be shown on one, and sanitizer frames are large.
constexpr size_t kFaultStackBytes = 512 * 1024;
// How far below a thread's stack a fault still counts as running off its end.
constexpr uintptr_t kStackGuardSpan = 64 * 1024;

struct FaultRecord {
    uint32_t code = kFaultUnknown;
    uintptr_t address = 0;  // where the fault happened (the program counter)
    uintptr_t info0 = 0;    // 1 when the access was a write
    uintptr_t info1 = 0;    // the address touched
    int signal = 0;         // what ends the process
};

// What the kernel reports of a signal, for the translation.
struct FaultContext {
    int signal = 0;
    int code = 0;           // si_code
    uintptr_t touched = 0;  // si_addr
    uintptr_t pc = 0;
    bool written = false;  // a page fault that wrote
    uintptr_t sp = 0;
    // The thread's stack as recorded at its set-up; both 0 when unknown.
    uintptr_t stackLow = 0, stackHigh = 0;
};

// Pure: the fault record of a signal.
FaultRecord TranslateFault(const FaultContext& context);

using FaultHandler = void (*)(const FaultRecord& fault);
// Once, on the main thread (which it records as such).
void InstallFaultHandler(FaultHandler handler);
bool FaultHandlerInstalled();
bool OnFaultMainThread();

// Held by each thread sys/ starts for its whole life: its alternate signal stack and the
// bounds a stack overflow is judged by.
class ScopedFaultStack {
public:
    ScopedFaultStack();
    ~ScopedFaultStack();
    ScopedFaultStack(const ScopedFaultStack&) = delete;
    ScopedFaultStack& operator=(const ScopedFaultStack&) = delete;

private:
    void* stack_ = nullptr;
};

// Text built in a caller's buffer without stdio or the heap; always terminated, cut at the
// buffer's end.
struct CrashText {
    char* buffer;
    size_t capacity;
    size_t length = 0;

    CrashText(char* out, size_t cap);
    void Add(const char* text);
    void Add(const char* text, size_t count);
    void AddChar(char c);
    // Upper-case hex, at least minDigits, as many as the value needs.
    void AddHex(uintptr_t value, int minDigits);
    void AddDecimal(long long value);
};

// Files: one attempt each, answered false / -1 on any failure.
bool CrashReplaceFile(const char* path, const char* data, size_t length);
int CrashOpenForReading(const char* path);
// Bytes read (0 at the end), or -1 on an error (a directory, say).
long CrashRead(int fd, char* buffer, size_t capacity);
void CrashClose(int fd);
void WriteToStderr(const char* data, size_t length);

uint64_t CrashThreadId();
// The calling thread sleeps until the process ends (null back end: recorded, returns).
void CrashSleepForever();
// After `seconds` the process ends by `signal` unless CrashCancelAlarm came first.
void CrashArmAlarm(int seconds, int signal);
void CrashCancelAlarm();
// Ends the process by the signal with its default action (a core dump where enabled):
// no exit handlers, no static destructors (null back end: recorded, returns).
void CrashEndBySignal(int signal);

// A page mapped without access (made once; null when mapping fails): writing to it is a real
// fault at the writer's line.
volatile char* InaccessiblePage();

}  // namespace sys
