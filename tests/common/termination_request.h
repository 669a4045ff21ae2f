// Ctrl+C or SIGTERM in a test: the game's own handler takes a real signal, and the test puts
// everything back afterwards (tests share processes).
#pragma once

#include <signal.h>
#include <unistd.h>

#include <csignal>

#include "sys/window.h"
#include "sys/window_manual.h"

namespace test_termination {

// With the handler installed; the flag is set once this returns.
inline void RaiseTermination() {
    sys::InstallTerminationHandler();
    kill(getpid(), SIGTERM);
}

// The request forgotten and the default handlers back.
inline void ForgetTermination() {
    sys::ResetTerminationRequest();
    std::signal(SIGINT, SIG_DFL);
    std::signal(SIGTERM, SIG_DFL);
}

}  // namespace test_termination
