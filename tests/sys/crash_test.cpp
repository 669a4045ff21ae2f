/*
 * Checks how a Linux signal is turned into a fault record, and how crash text is built in a fixed
 * buffer. No signal is raised: each table row is copied into a FaultContext, passed to
 * TranslateFault and compared with the record that comes back, so faults that are hard to provoke
 * can be tested too. The text test appends piece by piece to one CrashText, which continues from
 * where it stopped, so the order of its calls decides the result.
 */
#include "sys/crash.h"

#include <gtest/gtest.h>
#include <signal.h>

#include <climits>
#include <string>

namespace {

using namespace sys;

// Made-up addresses that are never read. kTouched is far from the stack, so its faults can't pass
// for an overflow, and kSp lies 1 MiB above kStackLow, inside the recorded stack.
constexpr uintptr_t kPc = 0x55550000ABCDull;
constexpr uintptr_t kTouched = 0x7000;
constexpr uintptr_t kSp = 0x7FFF00100000ull;
constexpr uintptr_t kStackLow = 0x7FFF00000000ull;

TEST(CrashTranslate, SignalsAndCodesGiveTheFaultRecord) {
    // A stackLow of 0 means that the stack's bounds are unknown. For memory faults info0 is 1 for
    // a write and 0 for a read, and info1 is the touched address.
    struct Case {
        const char* what;
        int signal, code;
        uintptr_t touched;
        bool written;
        uintptr_t stackLow;
        uint32_t expected;
        uintptr_t info0, info1;
    };
    // With known bounds, a touch just below stackLow is an overflow: 16 bytes below counts, twice
    // kStackGuardSpan below doesn't. Without bounds, closeness to the stack pointer decides.
    const Case cases[] = {
        {"segv write", SIGSEGV, SEGV_MAPERR, kTouched, true, 0, kFaultAccessViolation, 1, kTouched},
        {"segv read", SIGSEGV, SEGV_ACCERR, kTouched, false, 0, kFaultAccessViolation, 0, kTouched},
        {"segv general protection", SIGSEGV, SI_KERNEL, 0, false, 0, kFaultAccessViolation, 0, 0},
        {"guard below the recorded stack", SIGSEGV, SEGV_MAPERR, kStackLow - 16, true, kStackLow,
         kFaultStackOverflow, 1, kStackLow - 16},
        {"far below the recorded stack", SIGSEGV, SEGV_MAPERR, kStackLow - 2 * kStackGuardSpan,
         true, kStackLow, kFaultAccessViolation, 1, kStackLow - 2 * kStackGuardSpan},
        {"inside the recorded stack", SIGSEGV, SEGV_ACCERR, kStackLow + 64, false, kStackLow,
         kFaultAccessViolation, 0, kStackLow + 64},
        {"near the stack pointer, no bounds", SIGSEGV, SEGV_MAPERR, kSp - 8, true, 0,
         kFaultStackOverflow, 1, kSp - 8},
        {"bus misaligned", SIGBUS, BUS_ADRALN, kTouched, false, 0, kFaultMisalignment, 0, kTouched},
        {"bus other", SIGBUS, BUS_OBJERR, kTouched, false, 0, kFaultInPageError, 0, kTouched},
        {"int divide", SIGFPE, FPE_INTDIV, 0, false, 0, kFaultIntegerDivideByZero, 0, 0},
        {"int overflow", SIGFPE, FPE_INTOVF, 0, false, 0, kFaultIntegerOverflow, 0, 0},
        {"float divide", SIGFPE, FPE_FLTDIV, 0, false, 0, kFaultFloatDivideByZero, 0, 0},
        {"float overflow", SIGFPE, FPE_FLTOVF, 0, false, 0, kFaultFloatOverflow, 0, 0},
        {"float underflow", SIGFPE, FPE_FLTUND, 0, false, 0, kFaultFloatUnderflow, 0, 0},
        {"float inexact", SIGFPE, FPE_FLTRES, 0, false, 0, kFaultFloatInexact, 0, 0},
        {"float invalid", SIGFPE, FPE_FLTINV, 0, false, 0, kFaultFloatInvalid, 0, 0},
        {"float subscript", SIGFPE, FPE_FLTSUB, 0, false, 0, kFaultUnknown, 0, 0},
        {"privileged", SIGILL, ILL_PRVOPC, 0, false, 0, kFaultPrivilegedInstruction, 0, 0},
        {"illegal", SIGILL, ILL_ILLOPC, 0, false, 0, kFaultIllegalInstruction, 0, 0},
        {"breakpoint", SIGTRAP, TRAP_BRKPT, 0, false, 0, kFaultBreakpoint, 0, 0},
        {"int3", SIGTRAP, SI_KERNEL, 0, false, 0, kFaultBreakpoint, 0, 0},
        {"single step", SIGTRAP, TRAP_TRACE, 0, false, 0, kFaultSingleStep, 0, 0},
        // Sent by a process: the address fields mean nothing.
        {"kill -SEGV", SIGSEGV, SI_USER, kTouched, true, 0, kFaultUnknown, 0, 0},
        {"sigqueue", SIGBUS, SI_QUEUE, kTouched, false, 0, kFaultUnknown, 0, 0},
        {"abort", SIGABRT, SI_TKILL, kTouched, false, 0, kFaultUnknown, 0, 0},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        FaultContext context;
        context.signal = c.signal;
        context.code = c.code;
        context.touched = c.touched;
        context.written = c.written;
        context.pc = kPc;
        context.sp = kSp;
        context.stackLow = c.stackLow;
        // Rows with bounds get an 8 MiB stack; in the others both ends are 0.
        context.stackHigh = c.stackLow ? c.stackLow + 8 * 1024 * 1024 : 0;
        const FaultRecord r = TranslateFault(context);
        EXPECT_EQ(r.code, c.expected);
        // The address is that of the instruction, not of the memory touched, and it is kept even
        // when the code is kFaultUnknown.
        EXPECT_EQ(r.address, kPc);
        EXPECT_EQ(r.info0, c.info0);
        EXPECT_EQ(r.info1, c.info1);
        EXPECT_EQ(r.signal, c.signal);
    }
}

TEST(CrashText, FormatsWithoutStdioAndCutsAtTheBuffer) {
    char big[64];
    CrashText t(big, sizeof big);
    t.Add("a=");
    // The width is a minimum: 0x1F is padded to eight digits, while the eleven digits of the next
    // number are not cut.
    t.AddHex(0x1F, 8);
    t.Add(" b=");
    t.AddHex(0x123456789ABull, 8);
    t.Add(" c=");
    // LLONG_MIN has no positive counterpart in its type, so a conversion that simply negated it
    // would overflow.
    t.AddDecimal(LLONG_MIN);
    t.Add(" d=");
    t.AddDecimal(0);
    EXPECT_STREQ(big, "a=0000001F b=123456789AB c=-9223372036854775808 d=0");
    EXPECT_EQ(t.length, std::string(big).size());

    // Six bytes hold five characters and the terminator, so only two of the four hex digits fit
    // after "abc".
    char small[6];
    CrashText cut(small, sizeof small);
    cut.Add("abc");
    cut.AddHex(0xFFFF, 1);
    EXPECT_STREQ(small, "abcFF");
    // Adding to a full buffer changes nothing, and the text stays terminated.
    cut.AddChar('x');
    EXPECT_STREQ(small, "abcFF");
}

}  // namespace
