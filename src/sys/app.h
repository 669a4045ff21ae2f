// The process: its command line, the single-instance lock and the exit.
#pragma once

namespace sys {

// Keeps the program's arguments; argv[0], the program name, is not part of the command line.
void SetCommandLine(int argc, const char* const* argv);
// The arguments after the program name, joined by single spaces ("" without any).
const char* CommandLineText();

enum class InstanceLockState {
    Acquired,       // this process holds the lock; handle names it
    HeldElsewhere,  // another instance holds it
    Unavailable,    // the lock file could not be opened or locked (reported on stderr)
};
struct InstanceLock {
    InstanceLockState state = InstanceLockState::Unavailable;
    int handle = -1;
};
constexpr int kInstanceLockSlots = 4;

// An exclusive, non-blocking lock on a file named after `name` in $XDG_RUNTIME_DIR, else a
// per-user file in /tmp; the kernel drops it when the process ends. Null: a table in memory.
InstanceLock AcquireSingleInstance(const char* name);
void ReleaseSingleInstance(int handle);

// The status a launcher sees for an exit code, which keeps 8 bits: the code's low 8 bits, or 1
// where those are 0 for a code that is not (a content error of 2304 must not read as success).
constexpr int ExitStatusOf(int code) {
    return code == 0 ? 0 : ((code & 0xFF) != 0 ? code & 0xFF : 1);
}

// Ends the process with ExitStatusOf(code): stops the timer threads and SDL first (a running timer
// thread would abort the exit). SDL's end is bounded (past 10 s the process ends without it) and
// skipped for a window destroyed from outside. Null: records the code and returns; so does any
// back end with an exit hook (sys/app_manual.h), which it calls instead of exiting.
void ExitProcess(int code);

// The program's orderly shutdown, for a termination request (Ctrl+C, SIGTERM) noticed where
// the main loop cannot see it: inside a message box. ShutDownInOrder runs it, once (a box the
// shutdown shows itself does not start it again); it returns where none is installed, while it
// runs, and where the exit returned (the null back end).
using OrderlyShutdownFn = void (*)();
void SetOrderlyShutdown(OrderlyShutdownFn shutdown);
void ShutDownInOrder();

}  // namespace sys
