// The tests' exit hook: a fatal exit (a content error's, sys::ExitProcess's) unwinds out of the
// code under test as a FatalExit carrying its code, instead of ending the process or returning
// into code that must not go on. Install it with sys::SetExitHook(ThrowFatalExit) and take it
// away with sys::SetExitHook(nullptr).
#pragma once

struct FatalExit {
    int code;
};

inline void ThrowFatalExit(int code) {
    throw FatalExit{code};
}

// Runs statement, which must end in the fatal exit `code`; the box it showed is checked by
// the caller through sys::LastMessageBox.
#define EXPECT_FATAL(statement, expectedCode)              \
    do {                                                   \
        int fatalCode_ = 0;                                \
        try {                                              \
            statement;                                     \
        } catch (const FatalExit& fatal_) {                \
            fatalCode_ = fatal_.code;                      \
        }                                                  \
        EXPECT_EQ(fatalCode_, expectedCode) << #statement; \
    } while (0)
