// The program's entry: start-up takes over from here.
#include "platform/timers.h"
#include "program/startup.h"
#include "sys/app.h"

namespace {
// Before anything else runs, and only in the program: test binaries never take the lock.
struct InstanceGuard {
    InstanceGuard() { CreateInstanceMutex(); }
} const TheInstanceGuard;
}  // namespace

int main(int argc, char** argv) {
    sys::SetCommandLine(argc, argv);
    return WinMain(nullptr, nullptr, sys::CommandLineText(), 1);
}
