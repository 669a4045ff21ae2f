// Test-only controls of sys/app: the exits that the null back end (or an exit hook) recorded
// instead of ending the process. Not for the game.
#pragma once

namespace sys {

// How many exits were recorded, the last one's code; reset forgets them.
int RecordedExitCount();
int LastRecordedExitCode();
void ResetRecordedExits();

}  // namespace sys
