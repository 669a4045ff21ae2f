#include "platform/crash_reporter.h"

// minimal until its module lands: faults take the default action.
void CrashHandlerInstall() {}
