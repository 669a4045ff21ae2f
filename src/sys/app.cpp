#include "sys/app.h"

#include <SDL.h>
#include <fcntl.h>
#include <sys/file.h>
#include <sys/stat.h>
#include <unistd.h>

#include <array>
#include <cerrno>
#include <chrono>
#include <condition_variable>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <mutex>
#include <string>
#include <thread>

#include "sys/app_manual.h"
#include "sys/backend_internal.h"
#include "sys/timer.h"
#include "sys/window_sdl.h"

namespace sys {
namespace {

struct LockEntry {
    bool used = false;
    int fd = -1;
    std::string name;
};

// Function-local statics: the instance lock is taken by a static initialiser of the program,
// possibly before this file's globals would be constructed.
std::string& CommandLineStore() {
    static std::string text;
    return text;
}

std::array<LockEntry, kInstanceLockSlots>& LockTable() {
    static std::array<LockEntry, kInstanceLockSlots> table;
    return table;
}

struct ExitRecord {
    int count = 0;
    int lastCode = 0;
    ExitHook hook = nullptr;
    OrderlyShutdownFn shutdown = nullptr;
    bool shuttingDown = false;
};
ExitRecord& Exits() {
    static ExitRecord record;
    return record;
}

int FreeLockSlot() {
    auto& table = LockTable();
    for (int i = 0; i < kInstanceLockSlots; ++i) {
        if (!table[i].used) return i;
    }
    return -1;
}

std::string LockFilePath(const char* name) {
    const char* runtime = std::getenv("XDG_RUNTIME_DIR");
    // A relative or empty runtime directory is not one (it would depend on the working
    // directory).
    if (runtime != nullptr && runtime[0] == '/') return std::string(runtime) + "/" + name + ".lock";
    return std::string("/tmp/") + name + "-" + std::to_string(geteuid()) + ".lock";
}

InstanceLock Unavailable(const std::string& path, const char* what, int error) {
    std::fprintf(stderr, "instance lock %s: %s: %s\n", path.c_str(), what, std::strerror(error));
    return {};
}

InstanceLock AcquireNull(const char* name, int slot) {
    for (const LockEntry& e : LockTable()) {
        if (e.used && e.name == name) return {InstanceLockState::HeldElsewhere, -1};
    }
    LockEntry& e = LockTable()[slot];
    e.used = true;
    e.fd = -1;
    e.name = name;
    return {InstanceLockState::Acquired, slot};
}

InstanceLock AcquireReal(const char* name, int slot) {
    const std::string path = LockFilePath(name);
    // No symlinks followed; a file that is not ours (another user's, in /tmp) is not used.
    const int fd = open(path.c_str(), O_RDWR | O_CREAT | O_NOFOLLOW | O_CLOEXEC, 0600);
    if (fd < 0) return Unavailable(path, "cannot open", errno);
    struct stat st {};
    if (fstat(fd, &st) != 0 || !S_ISREG(st.st_mode) || st.st_uid != geteuid()) {
        close(fd);
        return Unavailable(path, "not a file of this user", EPERM);
    }
    if (flock(fd, LOCK_EX | LOCK_NB) != 0) {
        const int error = errno;
        close(fd);
        if (error == EWOULDBLOCK) return {InstanceLockState::HeldElsewhere, -1};
        return Unavailable(path, "cannot lock", error);
    }
    LockEntry& e = LockTable()[slot];
    e.used = true;
    e.fd = fd;
    e.name = name;
    return {InstanceLockState::Acquired, slot};
}

// SDL's end may wait for the X server (a window's unmap, a reply of a server that went away):
// bounded, and past the bound the process ends with its code without it. Real time, not the
// script clock, which no longer moves here.
constexpr auto kSdlEndLimit = std::chrono::seconds(10);

class ExitWatchdog {
public:
    explicit ExitWatchdog(int code) : code_(code), thread_([this] { Watch(); }) {}
    ~ExitWatchdog() {
        {
            std::lock_guard<std::mutex> guard(lock_);
            done_ = true;
        }
        wake_.notify_one();
        thread_.join();
    }

private:
    void Watch() {
        std::unique_lock<std::mutex> lock(lock_);
        if (wake_.wait_for(lock, kSdlEndLimit, [this] { return done_; })) return;
        static const char kText[] = "exit: SDL did not end in time; ending without it\n";
        (void)!write(STDERR_FILENO, kText, sizeof kText - 1);
        _exit(ExitStatusOf(code_));
    }

    const int code_;
    std::mutex lock_;
    std::condition_variable wake_;
    bool done_ = false;
    std::thread thread_;
};

void EndSdl(int code) {
    if (SDL_WasInit(0) == 0) return;
    // A window destroyed from outside is not destroyed again: SDL would hide it first and wait
    // for an unmap that never comes. The server frees what is left when the process ends.
    if (WindowGoneFromOutside()) return;
    ExitWatchdog watchdog(code);
    SDL_Quit();
}

void EndReal(int code) {
    StopAllTimerThreads();
    std::fflush(nullptr);  // what the game wrote is out, whatever SDL's end does
    EndSdl(code);
    std::fflush(nullptr);
    std::exit(ExitStatusOf(code));
}

// The instance lock (a locked file, or a name held in memory) and the process's end (none on
// the null back end: the exit is recorded only).
struct AppBackendOps {
    InstanceLock (*acquire)(const char* name, int slot);
    void (*end)(int code);
};

constexpr AppBackendOps kRealOps = {AcquireReal, EndReal};
constexpr AppBackendOps kNullOps = {AcquireNull, [](int) {}};

constinit BackendTables<AppBackendOps> g_ops{kRealOps, kNullOps};

}  // namespace

void SelectAppBackend(Backend backend) {
    g_ops.Select(backend);
}

void SetCommandLine(int argc, const char* const* argv) {
    std::string& text = CommandLineStore();
    text.clear();
    for (int i = 1; i < argc; ++i) {
        if (argv[i] == nullptr) break;
        if (i > 1) text += ' ';
        text += argv[i];
    }
}

const char* CommandLineText() {
    return CommandLineStore().c_str();
}

InstanceLock AcquireSingleInstance(const char* name) {
    if (name == nullptr || name[0] == '\0') return {};
    const int slot = FreeLockSlot();
    if (slot < 0) return {};
    return g_ops->acquire(name, slot);
}

void ReleaseSingleInstance(int handle) {
    if (handle < 0 || handle >= kInstanceLockSlots) return;
    LockEntry& e = LockTable()[handle];
    if (!e.used) return;
    if (e.fd >= 0) close(e.fd);  // closing drops the lock; the file stays for the next run
    e = LockEntry{};
}

void ExitProcess(int code) {
    ExitRecord& record = Exits();
    record.count += 1;
    record.lastCode = code;
    if (record.hook != nullptr) {
        record.hook(code);
        return;
    }
    g_ops->end(code);
}

void SetOrderlyShutdown(OrderlyShutdownFn shutdown) {
    Exits().shutdown = shutdown;
    Exits().shuttingDown = false;
}

void ShutDownInOrder() {
    ExitRecord& record = Exits();
    if (record.shutdown == nullptr || record.shuttingDown) return;
    record.shuttingDown = true;
    record.shutdown();
}

void SetExitHook(ExitHook hook) {
    Exits().hook = hook;
}
int RecordedExitCount() {
    return Exits().count;
}
int LastRecordedExitCode() {
    return Exits().lastCode;
}
void ResetRecordedExits() {
    Exits().count = 0;
    Exits().lastCode = 0;
}

}  // namespace sys
