// The program's entry: start-up takes over from here.
#include <string>

#include "platform/startup.h"
#include "platform/timers.h"

namespace {
// Before anything else runs, and only in the program: test binaries never take the lock.
struct InstanceGuard {
    InstanceGuard() { CreateInstanceMutex(); }
} const TheInstanceGuard;
}  // namespace

int main(int argc, char** argv) {
    std::string commandLine;
    for (int i = 1; i < argc; ++i) {
        if (i > 1) commandLine += ' ';
        commandLine += argv[i];
    }
    return WinMain(nullptr, nullptr, commandLine.c_str(), 1);
}
