/*
 * Turns fatal signals into fault records, hands them to one installed handler and then ends the
 * process by the same signal. InstallFaultHandler stores the handler and sets up the signals;
 * OnFaultSignal gathers the machine state, TranslateFault classifies it, and CrashEndBySignal
 * finishes. Stack bounds and an alternate stack belong to each thread and must be set up on it
 * before it faults. The text and file helpers work without heap or stdio, so a handler can build
 * and write its report. Operations that touch the process go through a table, whose null version
 * only counts or records them.
 */
#include "sys/crash.h"

#include <fcntl.h>
#include <pthread.h>
#include <signal.h>
#include <sys/mman.h>
#include <sys/syscall.h>
#include <ucontext.h>
#include <unistd.h>

#include <atomic>
#include <cerrno>
#include <cstring>
#include <iterator>

#include "sys/backend_internal.h"
#include "sys/crash_manual.h"
#include "sys/file_open.h"

namespace sys {
namespace {

constexpr int kFaultSignals[] = {SIGSEGV, SIGBUS, SIGFPE, SIGILL, SIGTRAP, SIGABRT};
constexpr uintptr_t kPageBytes = 4096;

std::atomic<FaultHandler> g_handler{nullptr};
std::atomic<uint64_t> g_mainThread{0};
std::atomic<int> g_alarmSignal{0};
void* g_mainFaultStack = nullptr;
// The actions the handler replaced, kept as the filter it stands for kept its predecessor;
// nothing calls them: no handler runs after the report.
struct sigaction g_previousActions[std::size(kFaultSignals)];

// The null back end's record.
std::atomic<int> g_sleeps{0}, g_alarmsArmed{0}, g_alarmsCancelled{0}, g_alarmSeconds{0},
    g_endSignal{0};

// The calling thread's stack, recorded when it was set up.
thread_local uintptr_t t_stackLow = 0;
thread_local uintptr_t t_stackHigh = 0;

// Done ahead of any fault, since these pthread calls are not async-signal-safe. On failure the
// bounds stay 0, and StackOverflow falls back on the stack pointer.
void RecordStackBounds() {
    pthread_attr_t attr;
    if (pthread_getattr_np(pthread_self(), &attr) != 0) return;
    void* base = nullptr;
    size_t size = 0;
    if (pthread_attr_getstack(&attr, &base, &size) == 0 && base != nullptr) {
        t_stackLow = reinterpret_cast<uintptr_t>(base);
        t_stackHigh = t_stackLow + size;
    }
    pthread_attr_destroy(&attr);
}

// Maps and installs an alternate signal stack for the calling thread; null when it cannot.
void* SetUpAlternateStack() {
    // After a stack overflow the thread's own stack has no room for a handler's frame, so the
    // handler needs memory of its own. The setting holds for the calling thread alone.
    void* stack =
        mmap(nullptr, kFaultStackBytes, PROT_READ | PROT_WRITE, MAP_PRIVATE | MAP_ANONYMOUS, -1, 0);
    if (stack == MAP_FAILED) return nullptr;
    stack_t ss{};
    ss.ss_sp = stack;
    ss.ss_size = kFaultStackBytes;
    if (sigaltstack(&ss, nullptr) != 0) {
        munmap(stack, kFaultStackBytes);
        return nullptr;
    }
    return stack;
}

// Runs on the alternate stack where the thread has one. The bounds come from thread-local values
// recorded earlier. If the handler returns, or none is set, the process still ends by the original
// signal, so its parent sees the true cause.
void OnFaultSignal(int sig, siginfo_t* info, void* rawContext) {
    FaultContext c;
    c.signal = sig;
    c.code = info->si_code;
    c.touched = reinterpret_cast<uintptr_t>(info->si_addr);
    const auto* uc = static_cast<const ucontext_t*>(rawContext);
#if defined(__x86_64__)
    c.pc = static_cast<uintptr_t>(uc->uc_mcontext.gregs[REG_RIP]);
    c.sp = static_cast<uintptr_t>(uc->uc_mcontext.gregs[REG_RSP]);
    // Bit 1 of a page fault's error code: the access was a write.
    c.written = sig == SIGSEGV && (uc->uc_mcontext.gregs[REG_ERR] & 2) != 0;
#elif defined(__aarch64__)
    c.pc = static_cast<uintptr_t>(uc->uc_mcontext.pc);
    c.sp = static_cast<uintptr_t>(uc->uc_mcontext.sp);
#else
    (void)uc;
#endif
    c.stackLow = t_stackLow;
    c.stackHigh = t_stackHigh;
    const FaultRecord record = TranslateFault(c);
    if (FaultHandler handler = g_handler.load()) handler(record);
    CrashEndBySignal(sig);
}

void OnAlarmSignal(int) {
    CrashEndBySignal(g_alarmSignal.load());
}

bool StackOverflow(const FaultContext& c) {
    // Overflow means touching memory just below the stack's lowest address. The first comparison
    // also keeps the unsigned subtraction from wrapping. With stackLow 0x10000 and touched 0xFFF8
    // the distance is 8, which counts if the span is at least that.
    if (c.stackLow != 0) return c.touched < c.stackLow && c.stackLow - c.touched <= kStackGuardSpan;
    // Without recorded bounds, an access close to the stack pointer on either side is taken as an
    // overflow.
    const uintptr_t distance = c.touched > c.sp ? c.touched - c.sp : c.sp - c.touched;
    return c.sp != 0 && distance < kStackGuardSpan;
}

// The signal is examined first because si_code values are reused between signals: 1 is FPE_INTDIV
// for SIGFPE but BUS_ADRALN for SIGBUS.
uint32_t FaultCode(const FaultContext& c) {
    switch (c.signal) {
        case SIGSEGV:
            return StackOverflow(c) ? kFaultStackOverflow : kFaultAccessViolation;
        case SIGBUS:
            return c.code == BUS_ADRALN ? kFaultMisalignment : kFaultInPageError;
        case SIGFPE:
            switch (c.code) {
                case FPE_INTDIV:
                    return kFaultIntegerDivideByZero;
                case FPE_INTOVF:
                    return kFaultIntegerOverflow;
                case FPE_FLTDIV:
                    return kFaultFloatDivideByZero;
                case FPE_FLTOVF:
                    return kFaultFloatOverflow;
                case FPE_FLTUND:
                    return kFaultFloatUnderflow;
                case FPE_FLTRES:
                    return kFaultFloatInexact;
                case FPE_FLTINV:
                    return kFaultFloatInvalid;
                default:
                    return kFaultUnknown;
            }
        case SIGILL:
            return c.code == ILL_PRVOPC ? kFaultPrivilegedInstruction : kFaultIllegalInstruction;
        case SIGTRAP:
            if (c.code == TRAP_BRKPT || c.code == SI_KERNEL) return kFaultBreakpoint;
            if (c.code == TRAP_TRACE) return kFaultSingleStep;
            return kFaultUnknown;
        default:
            return kFaultUnknown;
    }
}

// The calling thread's stack recorded and its alternate signal stack set up; null when none.
void* RealThreadFaultStack() {
    RecordStackBounds();
    return SetUpAlternateStack();
}

// The calling thread gets its bounds and alternate stack before the signals are hooked. SA_SIGINFO
// supplies the fault address and registers; SA_ONSTACK selects the alternate stack.
void RealInstallSignals() {
    g_mainFaultStack = RealThreadFaultStack();
    struct sigaction action {};
    action.sa_sigaction = OnFaultSignal;
    action.sa_flags = SA_SIGINFO | SA_ONSTACK;
    sigemptyset(&action.sa_mask);
    // Blocks all the fault signals while the handler runs. A second fault inside it then makes the
    // kernel end the process instead of entering the handler again.
    for (int sig : kFaultSignals) sigaddset(&action.sa_mask, sig);
    for (size_t i = 0; i < std::size(kFaultSignals); ++i)
        sigaction(kFaultSignals[i], &action, &g_previousActions[i]);
}

[[noreturn]] void RealSleepForever() {
    for (;;) {
        struct timespec ts {
            1, 0
        };
        nanosleep(&ts, nullptr);
    }
}

void RealArmAlarm(int seconds, int signal) {
    // Stored before the alarm is started, because OnAlarmSignal reads it to know which signal to
    // end with.
    g_alarmSignal.store(signal);
    struct sigaction action {};
    action.sa_handler = OnAlarmSignal;
    sigemptyset(&action.sa_mask);
    sigaction(SIGALRM, &action, nullptr);
    alarm(static_cast<unsigned>(seconds));
}

// The default action comes first, or the signal would re-enter our handler. Unblocking is needed
// because a signal is blocked while its own handler runs. The signal goes to this very thread.
[[noreturn]] void RealEndBySignal(int signal) {
    struct sigaction action {};
    action.sa_handler = SIG_DFL;
    sigemptyset(&action.sa_mask);
    sigaction(signal, &action, nullptr);
    sigset_t set;
    sigemptyset(&set);
    sigaddset(&set, signal);
    pthread_sigmask(SIG_UNBLOCK, &set, nullptr);
    syscall(SYS_tgkill, getpid(), syscall(SYS_gettid), signal);
    // A signal whose default action is to go on (none of ours): end all the same.
    _exit(128 + signal);
}

// What differs between the back ends; the null one touches no signal, stack or alarm and
// records what it was asked instead.
struct CrashBackendOps {
    // Both tables below are filled by position, so a new or moved member must be placed alike in
    // each.
    void (*installSignals)();
    void* (*threadFaultStack)();
    void (*sleepForever)();
    void (*armAlarm)(int seconds, int signal);
    void (*cancelAlarm)();
    void (*endBySignal)(int signal);
};

constexpr CrashBackendOps kRealOps = {
    RealInstallSignals, RealThreadFaultStack, RealSleepForever,
    RealArmAlarm,       []() { alarm(0); },   RealEndBySignal,
};

constexpr CrashBackendOps kNullOps = {
    []() {},
    []() -> void* { return nullptr; },
    []() { g_sleeps.fetch_add(1); },
    [](int seconds, int) {
        g_alarmsArmed.fetch_add(1);
        g_alarmSeconds.store(seconds);
    },
    []() { g_alarmsCancelled.fetch_add(1); },
    [](int signal) { g_endSignal.store(signal); },
};

constinit BackendTables<CrashBackendOps> g_ops{kRealOps, kNullOps};

}  // namespace

void SelectCrashBackend(Backend backend) {
    g_ops.Select(backend);
}

FaultRecord TranslateFault(const FaultContext& c) {
    FaultRecord r;
    r.signal = c.signal;
    r.address = c.pc;
    // Sent by a process (kill, raise, abort): the address fields mean nothing.
    if (c.code <= 0) return r;
    r.code = FaultCode(c);
    r.info0 = c.written ? 1 : 0;
    r.info1 = c.touched;
    return r;
}

// The first handler stays: later calls do nothing. The calling thread counts as the main one from
// here on. Its id and the handler are stored before the signals are hooked, so a fault arriving at
// once finds both.
void InstallFaultHandler(FaultHandler handler) {
    if (g_handler.load() != nullptr) return;
    g_mainThread.store(CrashThreadId());
    g_handler.store(handler);
    g_ops->installSignals();
}

bool FaultHandlerInstalled() {
    return g_handler.load() != nullptr;
}

bool OnFaultMainThread() {
    return CrashThreadId() == g_mainThread.load();
}

ScopedFaultStack::ScopedFaultStack() : stack_(g_ops->threadFaultStack()) {}

// Must run on the thread that made the object, since it acts on that thread's bounds and signal
// stack. The stack is disabled before it is unmapped, or a later signal could be delivered onto
// memory that is gone.
ScopedFaultStack::~ScopedFaultStack() {
    t_stackLow = t_stackHigh = 0;
    if (!stack_) return;
    stack_t ss{};
    ss.ss_flags = SS_DISABLE;
    sigaltstack(&ss, nullptr);
    munmap(stack_, kFaultStackBytes);
}

CrashText::CrashText(char* out, size_t cap) : buffer(out), capacity(cap) {
    if (capacity > 0) buffer[0] = '\0';
}

// Cuts what does not fit and keeps the text terminated: a capacity of 4 holds "abc" of "abcdef". A
// capacity of 0 writes nothing at all.
void CrashText::Add(const char* text, size_t count) {
    if (capacity == 0) return;
    for (size_t i = 0; i < count && text[i] != '\0' && length + 1 < capacity; ++i)
        buffer[length++] = text[i];
    buffer[length] = '\0';
}

void CrashText::Add(const char* text) {
    Add(text, static_cast<size_t>(-1));
}

void CrashText::AddChar(char c) {
    Add(&c, 1);
}

// Digits come out lowest first and are added in reverse, after the zeros: 0x1F with minDigits 4
// gives 001F. The do loop gives 0 one digit.
void CrashText::AddHex(uintptr_t value, int minDigits) {
    char digits[2 * sizeof(uintptr_t)];
    int n = 0;
    do {
        digits[n++] = "0123456789ABCDEF"[value & 0xF];
        value >>= 4;
    } while (value != 0);
    for (int i = n; i < minDigits; ++i) AddChar('0');
    while (n > 0) AddChar(digits[--n]);
}

void CrashText::AddDecimal(long long value) {
    char digits[24];
    int n = 0;
    // In unsigned arithmetic, so the most negative value has its digits too.
    unsigned long long v = value < 0 ? 0ULL - static_cast<unsigned long long>(value)
                                     : static_cast<unsigned long long>(value);
    do {
        digits[n++] = static_cast<char>('0' + v % 10);
        v /= 10;
    } while (v != 0);
    if (value < 0) AddChar('-');
    while (n > 0) AddChar(digits[--n]);
}

bool CrashReplaceFile(const char* path, const char* data, size_t length) {
    // A pipe put in the log's place would hold the report up.
    const int fd = OpenRegularFile(path, O_WRONLY | O_CREAT | O_TRUNC, 0644);
    if (fd < 0) return false;
    bool ok = true;
    // write may take only part of the data, so the rest is offered again; an interrupted call is
    // repeated.
    while (length > 0) {
        const ssize_t n = write(fd, data, length);
        if (n < 0 && errno == EINTR) continue;
        if (n <= 0) {
            ok = false;
            break;
        }
        data += n;
        length -= static_cast<size_t>(n);
    }
    // The descriptor is closed even after a failed write, and an error from close also counts as
    // failure.
    return close(fd) == 0 && ok;
}

int CrashOpenForReading(const char* path) {
    return OpenRegularFile(path, O_RDONLY);
}

// Makes one successful read, which may return fewer bytes than asked for; 0 is the end of the file
// and -1 an error.
long CrashRead(int fd, char* buffer, size_t capacity) {
    for (;;) {
        const ssize_t n = read(fd, buffer, capacity);
        if (n < 0 && errno == EINTR) continue;
        return n < 0 ? -1 : static_cast<long>(n);
    }
}

void CrashClose(int fd) {
    if (fd >= 0) close(fd);
}

void WriteToStderr(const char* data, size_t length) {
    while (length > 0) {
        const ssize_t n = write(STDERR_FILENO, data, length);
        if (n < 0 && errno == EINTR) continue;
        if (n <= 0) return;
        data += n;
        length -= static_cast<size_t>(n);
    }
}

uint64_t CrashThreadId() {
    return static_cast<uint64_t>(syscall(SYS_gettid));
}

// On the null back end this returns after counting the call, so callers must not rely on it to
// stop a thread.
void CrashSleepForever() {
    g_ops->sleepForever();
}

void CrashArmAlarm(int seconds, int signal) {
    g_ops->armAlarm(seconds, signal);
}

void CrashCancelAlarm() {
    g_ops->cancelAlarm();
}

// Does not return on the real back end; the null one records the signal and carries on.
void CrashEndBySignal(int signal) {
    g_ops->endBySignal(signal);
}

// Mapped once with no access rights and kept for the life of the process, so reading or writing it
// raises SIGSEGV. Null when the mapping failed.
volatile char* InaccessiblePage() {
    static void* page = [] {
        void* p = mmap(nullptr, kPageBytes, PROT_NONE, MAP_PRIVATE | MAP_ANONYMOUS, -1, 0);
        return p == MAP_FAILED ? nullptr : p;
    }();
    return static_cast<volatile char*>(page);
}

// Calls the handler directly on the calling thread, with no signal involved; unlike OnFaultSignal
// it does not end the process afterwards.
void DeliverFault(const FaultRecord& fault) {
    if (FaultHandler handler = g_handler.load()) handler(fault);
}

CrashRecord CurrentCrashRecord() {
    CrashRecord r;
    r.sleeps = g_sleeps.load();
    r.alarmsArmed = g_alarmsArmed.load();
    r.alarmsCancelled = g_alarmsCancelled.load();
    r.alarmSeconds = g_alarmSeconds.load();
    r.endSignal = g_endSignal.load();
    return r;
}

void ResetCrashBackend() {
    // With no handler stored, InstallFaultHandler accepts a new one again.
    g_handler.store(nullptr);
    g_mainThread.store(0);
    g_sleeps.store(0);
    g_alarmsArmed.store(0);
    g_alarmsCancelled.store(0);
    g_alarmSeconds.store(0);
    g_endSignal.store(0);
}

}  // namespace sys
