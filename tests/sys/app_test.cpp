// The process layer: command line, instance lock, exit.
#include "sys/app.h"

#include <gtest/gtest.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cstdlib>
#include <filesystem>
#include <string>
#include <vector>

#include "sys/app_manual.h"
#include "sys/backend.h"
#include "sys/timer.h"

namespace {

// The program name is dropped whatever its path. An empty argument still counts, so its separator
// remains: "" and "x" give " x".
TEST(CommandLineTest, ArgumentsAfterTheProgramNameJoinedBySpaces) {
    struct Case {
        std::vector<const char*> argv;
        const char* text;
    };
    const Case cases[] = {
        {{"quillfray2"}, ""},
        {{"quillfray2", "sys"}, "sys"},
        {{"/home/sysop/quillfray2", "-w", "/home/sysop"}, "-w /home/sysop"},
        {{"quillfray2", "", "x"}, " x"},
    };
    for (const Case& c : cases) {
        sys::SetCommandLine(static_cast<int>(c.argv.size()), c.argv.data());
        EXPECT_STREQ(sys::CommandLineText(), c.text);
    }
    // With no arguments at all, not even a program name, the array must not be read, and the text
    // left by the last case has to be cleared.
    sys::SetCommandLine(0, nullptr);
    EXPECT_STREQ(sys::CommandLineText(), "");
}

// Locks are told apart by name, and a released name can be taken again. The test gives back what
// it took, since the table lives as long as the process.
TEST(InstanceLockTest, NullBackendKeepsATableInMemory) {
    const sys::InstanceLock first = sys::AcquireSingleInstance("null-lock");
    ASSERT_EQ(first.state, sys::InstanceLockState::Acquired);
    EXPECT_EQ(sys::AcquireSingleInstance("null-lock").state, sys::InstanceLockState::HeldElsewhere);
    const sys::InstanceLock other = sys::AcquireSingleInstance("other-lock");
    EXPECT_EQ(other.state, sys::InstanceLockState::Acquired);
    sys::ReleaseSingleInstance(first.handle);
    const sys::InstanceLock again = sys::AcquireSingleInstance("null-lock");
    EXPECT_EQ(again.state, sys::InstanceLockState::Acquired);
    sys::ReleaseSingleInstance(again.handle);
    sys::ReleaseSingleInstance(other.handle);
    // Handles just outside the table, one below the first slot and one past the last, must be
    // ignored.
    sys::ReleaseSingleInstance(-1);
    sys::ReleaseSingleInstance(sys::kInstanceLockSlots);
    EXPECT_EQ(sys::AcquireSingleInstance("").state, sys::InstanceLockState::Unavailable);
}

// The real lock, in a runtime directory of the test's own.
class RealInstanceLockTest : public ::testing::Test {
protected:
    void SetUp() override {
        sys::SetBackend(sys::Backend::Real);
        // A local array because mkdtemp writes the generated name over the X characters; a string
        // literal could not be passed.
        char pattern[] = "/tmp/qf-lock-test-XXXXXX";
        ASSERT_NE(mkdtemp(pattern), nullptr);
        dir_ = pattern;
        const char* old = std::getenv("XDG_RUNTIME_DIR");
        // Keeps unset apart from set but empty, so TearDown can restore exactly what was there.
        hadOld_ = old != nullptr;
        // Copied before the setenv below, which may invalidate the pointer getenv returned.
        if (hadOld_) old_ = old;
        setenv("XDG_RUNTIME_DIR", dir_.c_str(), 1);
        // The process id keeps test runs side by side from competing for one lock, which matters
        // for the fallback file in the shared /tmp.
        name_ = "qf-test-" + std::to_string(getpid());
    }
    void TearDown() override {
        if (hadOld_) {
            setenv("XDG_RUNTIME_DIR", old_.c_str(), 1);
        } else {
            unsetenv("XDG_RUNTIME_DIR");
        }
        std::filesystem::remove_all(dir_);
        sys::SetBackend(sys::Backend::Null);
    }
    std::string dir_, old_, name_;
    bool hadOld_ = false;
};

// Both attempts come from one process. A POSIX record lock taken with fcntl would not be enough by
// itself, since it never conflicts within its own process.
TEST_F(RealInstanceLockTest, SecondAcquireFailsUntilTheFirstIsReleased) {
    const sys::InstanceLock first = sys::AcquireSingleInstance(name_.c_str());
    ASSERT_EQ(first.state, sys::InstanceLockState::Acquired);
    EXPECT_EQ(sys::AcquireSingleInstance(name_.c_str()).state,
              sys::InstanceLockState::HeldElsewhere);

    struct stat st {};
    ASSERT_EQ(stat((dir_ + "/" + name_ + ".lock").c_str(), &st), 0);
    // Only the owner may read or write the lock file, so another user cannot open it and hold the
    // lock.
    EXPECT_EQ(st.st_mode & 0777, 0600u);

    sys::ReleaseSingleInstance(first.handle);
    const sys::InstanceLock again = sys::AcquireSingleInstance(name_.c_str());
    EXPECT_EQ(again.state, sys::InstanceLockState::Acquired);
    sys::ReleaseSingleInstance(again.handle);
}

TEST_F(RealInstanceLockTest, ASymlinkIsNotFollowed) {
    const std::string target = dir_ + "/elsewhere";
    // The link's target does not exist. An open that followed the link and created the file would
    // leave it behind, which the last check would notice.
    ASSERT_EQ(symlink(target.c_str(), (dir_ + "/" + name_ + ".lock").c_str()), 0);
    testing::internal::CaptureStderr();
    EXPECT_EQ(sys::AcquireSingleInstance(name_.c_str()).state, sys::InstanceLockState::Unavailable);
    EXPECT_NE(testing::internal::GetCapturedStderr().find("cannot open"), std::string::npos);
    EXPECT_FALSE(std::filesystem::exists(target));
}

TEST_F(RealInstanceLockTest, WithoutAnAbsoluteRuntimeDirAPerUserFileInTmp) {
    const std::string fallback = "/tmp/" + name_ + "-" + std::to_string(geteuid()) + ".lock";
    // The cast gives the list one element type; a bare nullptr among string literals would not
    // compile. Unset, empty and relative values must all lead to the same fallback file.
    for (const char* runtime : {static_cast<const char*>(nullptr), "", "relative/dir"}) {
        if (runtime == nullptr) {
            unsetenv("XDG_RUNTIME_DIR");
        } else {
            setenv("XDG_RUNTIME_DIR", runtime, 1);
        }
        const sys::InstanceLock lock = sys::AcquireSingleInstance(name_.c_str());
        ASSERT_EQ(lock.state, sys::InstanceLockState::Acquired);
        EXPECT_TRUE(std::filesystem::exists(fallback));
        EXPECT_EQ(sys::AcquireSingleInstance(name_.c_str()).state,
                  sys::InstanceLockState::HeldElsewhere);
        sys::ReleaseSingleInstance(lock.handle);
    }
    // TearDown removes only the test's own directory, so the file in /tmp has to be deleted here.
    std::filesystem::remove(fallback);
}

// Starts at -1 so that a hook that was never called cannot pass for one that received 3.
int g_hookCode = -1;
void RecordHook(int code) {
    g_hookCode = code;
}

// ExitProcess returns here in both setups: the null back end only records the code, and with the
// real one the hook takes the place of the exit. The code is recorded in full, whereas a real exit
// status keeps just the low 8 bits, which would turn 1005 into 237.
TEST(ExitTest, NullAndHookedExitsRecordAndReturn) {
    sys::ResetRecordedExits();
    sys::ExitProcess(1005);
    EXPECT_EQ(sys::RecordedExitCount(), 1);
    EXPECT_EQ(sys::LastRecordedExitCode(), 1005);

    sys::SetBackend(sys::Backend::Real);
    // Must be in place before the next call, which would otherwise end the whole test program.
    sys::SetExitHook(RecordHook);
    sys::ExitProcess(3);
    sys::SetExitHook(nullptr);
    sys::SetBackend(sys::Backend::Null);
    EXPECT_EQ(g_hookCode, 3);
    EXPECT_EQ(sys::RecordedExitCount(), 2);
    sys::ResetRecordedExits();
    EXPECT_EQ(sys::RecordedExitCount(), 0);
}

void IdleTick(int) {}

// Exits while a periodic thread is still running. Destroying a std::thread that is still joinable
// calls std::terminate, so an exit that ran into this would end in an abort instead of code 7.
TEST(ExitDeathTest, ARunningTimerThreadDoesNotAbortTheExit) {
    // In this style the child starts the test program afresh and runs only this test, instead of
    // forking a process that may already have threads.
    GTEST_FLAG_SET(death_test_style, "threadsafe");
    EXPECT_EXIT(
        {
            sys::SetBackend(sys::Backend::Real);
            sys::StartPeriodicThread(0, 1, IdleTick);
            sys::ExitProcess(7);
        },
        ::testing::ExitedWithCode(7), "");
}

}  // namespace
