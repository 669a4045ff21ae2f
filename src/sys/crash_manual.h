// Test-only controls of sys/crash's null back end: deliver a fault record as the signal
// handler would, and read back what the handling asked of the process.
#pragma once

#include "sys/crash.h"

namespace sys {

// Runs the installed handler in the calling thread.
void DeliverFault(const FaultRecord& fault);

struct CrashRecord {
    int sleeps = 0;
    int alarmsArmed = 0;
    int alarmsCancelled = 0;
    int alarmSeconds = 0;
    int endSignal = 0;  // 0 while the process was not ended
};
CrashRecord CurrentCrashRecord();
// Forgets the handler, the main thread and the record.
void ResetCrashBackend();

}  // namespace sys
