// Process services. minimal until its module lands
#pragma once

namespace sys {

// Ends the process with the code; the null back end records the code and returns.
void ExitProcess(int code);
// The code of the last recorded exit, -1 when none (null back end).
int RecordedExitCode();
void ClearRecordedExit();

}  // namespace sys
