// minimal until its module lands
#include "sys/app.h"

#include <atomic>
#include <cstdlib>

#include "sys/backend.h"

namespace sys {
namespace {
std::atomic<int> g_recordedExit{-1};
}

void ExitProcess(int code) {
    if (UsingNullBackend()) {
        g_recordedExit.store(code);
        return;
    }
    std::exit(code);
}

int RecordedExitCode() { return g_recordedExit.load(); }
void ClearRecordedExit() { g_recordedExit.store(-1); }

}  // namespace sys
