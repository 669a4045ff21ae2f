// Controls of sys/app for tests and qftool: the exits that the null back end (or an exit hook)
// recorded instead of ending the process, and the hook itself. Not for the game.
#pragma once

namespace sys {

// How many exits were recorded, the last one's code; reset forgets them.
int RecordedExitCount();
int LastRecordedExitCode();
void ResetRecordedExits();

// Called by ExitProcess instead of exiting, on any back end; null restores the default.
using ExitHook = void (*)(int code);
void SetExitHook(ExitHook hook);

}  // namespace sys
