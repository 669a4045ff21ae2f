// Two processes on 127.0.0.1: net_peer hosting and net_peer joining through the host search
// without an address, playing with status pings and numbered batches; either side killed.
#include <fcntl.h>
#include <gtest/gtest.h>
#include <poll.h>
#include <signal.h>
#include <spawn.h>
#include <sys/wait.h>
#include <unistd.h>

#include <chrono>
#include <string>
#include <vector>

#include "common/build_paths.h"
#include "sys/net_fixture.h"

// The tests run a host and a joiner as child processes and judge them by the text they print and
// by how they exit. Peer starts a child, collects its standard output through a pipe and reaps it.
// StartHost picks the port base and returns it once the host has said it is hosting, and the
// joiner is then started with that same base. The waits of a test share one absolute deadline, so
// a slow step leaves less time for the later ones. Peer's destructor kills a child that still
// runs, so a failed assertion leaves none behind.
extern char** environ;

namespace {

using Clock = std::chrono::steady_clock;
// Handed to the children through QF_NET_TIMEOUT_MS and also counted in kDropMs, so the time
// allowed for a drop follows the timeout they run with.
constexpr int kKeepAliveMs = 1500;
constexpr auto kHardLimit = std::chrono::seconds(45);

// Owns one child and the read end of its output pipe. The collected text outlives the child, so a
// test can search it after Wait or Kill.
class Peer {
public:
    ~Peer() { Kill(); }
    void Start(const std::vector<std::string>& args, uint16_t portBase) {
        int out[2];
        ASSERT_EQ(pipe(out), 0);
        std::vector<std::string> env;
        for (char** e = environ; *e; ++e) {
            const std::string v = *e;
            // Settings left in the tester's own environment do not reach the child; it gets just
            // the two QF_ variables added below.
            if (v.rfind("QF_", 0) != 0) env.push_back(v);
        }
        env.push_back("QF_NET_PORT=" + std::to_string(portBase));
        env.push_back("QF_NET_TIMEOUT_MS=" + std::to_string(kKeepAliveMs));
        std::vector<char*> argv{const_cast<char*>(build_paths::kNetPeer)};
        for (const std::string& a : args) argv.push_back(const_cast<char*>(a.c_str()));
        argv.push_back(nullptr);
        // The arrays hold pointers into args and env, so env must be complete by here: a later
        // push_back could move its strings and leave the pointers dangling.
        std::vector<char*> envp;
        for (std::string& v : env) envp.push_back(v.data());
        envp.push_back(nullptr);
        posix_spawn_file_actions_t fa;
        posix_spawn_file_actions_init(&fa);
        posix_spawn_file_actions_adddup2(&fa, out[1], 1);
        posix_spawn_file_actions_addclose(&fa, out[0]);
        ASSERT_EQ(posix_spawn(&pid_, build_paths::kNetPeer, &fa, nullptr, argv.data(), envp.data()),
                  0);
        posix_spawn_file_actions_destroy(&fa);
        // While this process held the write end open, read would never report the end of the
        // output, even after the child had gone.
        close(out[1]);
        fd_ = out[0];
        // WaitFor reads after poll even when poll timed out, so a blocking read there would hang
        // past the deadline.
        fcntl(fd_, F_SETFL, O_NONBLOCK);
    }
    // Reads what the peer printed until text appears or the deadline passes.
    bool WaitFor(const std::string& text, Clock::time_point deadline) {
        // The search covers everything collected so far. Text printed before the call matches at
        // once, text split over two reads is still found, and two waits in a row do not prove
        // which text came first.
        while (output_.find(text) == std::string::npos) {
            if (Clock::now() >= deadline) return false;
            pollfd p{fd_, POLLIN, 0};
            poll(&p, 1, 20);
            char buf[512];
            const ssize_t n = read(fd_, buf, sizeof buf);
            if (n > 0) output_.append(buf, static_cast<size_t>(n));
            // Zero is the end of the pipe, while a negative result usually means nothing has
            // arrived yet and the loop tries again. Running may reap the child here; code_ keeps
            // the result for a later Wait.
            if (n == 0 && !Running()) return output_.find(text) != std::string::npos;
        }
        return true;
    }
    // The exit code, or -1 when it did not end by the deadline (it is then killed).
    int Wait(Clock::time_point deadline) {
        while (Clock::now() < deadline) {
            // Used to drain the pipe for up to 20 ms, not to find this text. A child whose output
            // nobody read could block on a full pipe and never exit.
            WaitFor("\x01", Clock::now() + std::chrono::milliseconds(20));
            if (!Running()) {
                WaitFor("\x01", Clock::now());
                return code_;
            }
        }
        Kill();
        return -1;
    }
    // A repeated call does nothing, since pid_ and fd_ are then -1; the destructor relies on that
    // after an explicit Kill. A child that had already ended keeps its exit code. SIGKILL cannot
    // be caught, so the child gets no chance to take its leave of the other side.
    void Kill() {
        if (Running()) {
            kill(pid_, SIGKILL);
            waitpid(pid_, nullptr, 0);
            code_ = -1;
        }
        pid_ = -1;
        if (fd_ >= 0) close(fd_);
        fd_ = -1;
    }
    const std::string& Output() const { return output_; }

private:
    // Reaps the peer once it has ended and keeps its exit code.
    bool Running() {
        // Guards the calls that take a pid: to kill, -1 means every process that may be signalled,
        // and to waitpid it means any child.
        if (pid_ <= 0) return false;
        int status = 0;
        if (waitpid(pid_, &status, WNOHANG) != pid_) return true;
        pid_ = -1;
        // Death by a signal becomes a nonzero code, for example 128 + 9 = 137 for SIGKILL, so a
        // crash cannot pass for a normal exit with 0.
        code_ = WIFEXITED(status) ? WEXITSTATUS(status) : 128 + WTERMSIG(status);
        return false;
    }
    pid_t pid_ = -1;
    int code_ = -1;
    int fd_ = -1;
    std::string output_;
};

// A host on a port range of its own; its port base, or 0.
uint16_t StartHost(Peer& host, Clock::time_point deadline, bool untilLeave) {
    const uint16_t base = nettest::FreePortBase();
    if (base == 0) return 0;
    std::vector<std::string> args{"--host", "Ann", "--seconds", "25"};
    // Set by the tests that wait for the host to end by itself after its client has gone; the
    // third test kills the host instead.
    if (untilLeave) args.push_back("--until-leave");
    host.Start(args, base);
    return host.WaitFor("hosting Ann", deadline) ? base : 0;
}

// Five missed pings of 100 frames at 60 a second, the keep-alive, and a margin for a loaded
// machine.
constexpr int kDropMs = 5 * 100 * 1000 / 60 + 2 * kKeepAliveMs + 4000;

TEST(NetPeer, HostAndSearchingClientExchangePingsAndBatches) {
    Peer host, join;
    const auto deadline = Clock::now() + kHardLimit;
    const uint16_t base = StartHost(host, deadline, true);
    ASSERT_NE(base, 0) << host.Output();
    // The joiner gets the port base but no address, so it has to find the host by searching. At
    // 100 frames a ping and 60 frames a second two pings take about 3.3 s, which leaves room for
    // the "ping 2" line in 4 s.
    join.Start({"--join", "Bob", "--seconds", "4"}, base);
    EXPECT_EQ(join.Wait(deadline), 0) << join.Output();
    const std::string& out = join.Output();
    EXPECT_NE(out.find("found Ann "), std::string::npos) << out;
    // The space before and the newline after pin down the whole address, so a longer port number
    // that starts with the same digits does not match.
    EXPECT_NE(out.find(" 127.0.0.1:" + std::to_string(base) + "\n"), std::string::npos) << out;
    EXPECT_NE(out.find("joined as Bob"), std::string::npos) << out;
    EXPECT_NE(out.find("host is Ann"), std::string::npos) << out;
    EXPECT_NE(out.find("ping 2 misses host:0"), std::string::npos) << out;
    // Checked together with the next line: the absence of "out of order" alone would also hold if
    // no batch had arrived.
    EXPECT_NE(out.find(" in order"), std::string::npos) << out;
    EXPECT_EQ(out.find("out of order"), std::string::npos) << out;
    // The client has gone: the host sees it leave, drops its slot after the missed pings and
    // ends.
    EXPECT_EQ(host.Wait(deadline), 0) << host.Output();
    const std::string& hout = host.Output();
    EXPECT_NE(hout.find("joined Bob"), std::string::npos) << hout;
    EXPECT_NE(hout.find("slot 0 Bob"), std::string::npos) << hout;
    EXPECT_NE(hout.find("ping 2 misses 0:0"), std::string::npos) << hout;
    EXPECT_NE(hout.find("batches from 0: "), std::string::npos) << hout;
    EXPECT_NE(hout.find("left slot 0"), std::string::npos) << hout;
    EXPECT_NE(hout.find("dropped slot 0"), std::string::npos) << hout;
}

TEST(NetPeer, AKilledClientIsDroppedAfterTheMissedPings) {
    Peer host, join;
    const auto deadline = Clock::now() + kHardLimit;
    const uint16_t base = StartHost(host, deadline, true);
    ASSERT_NE(base, 0) << host.Output();
    join.Start({"--join", "Bob", "--seconds", "25"}, base);
    // Killing only after the first ping makes sure that the game is under way and not still being
    // joined.
    ASSERT_TRUE(join.WaitFor("ping 1 ", deadline)) << join.Output();
    const auto killed = Clock::now();
    join.Kill();
    EXPECT_TRUE(host.WaitFor("left slot 0", deadline)) << host.Output();
    EXPECT_TRUE(host.WaitFor("dropped slot 0", deadline)) << host.Output();
    EXPECT_EQ(host.Wait(deadline), 0) << host.Output();
    const auto gone = std::chrono::duration_cast<std::chrono::milliseconds>(Clock::now() - killed);
    // The bound is 8333 + 3000 + 4000 = 15333 ms from the kill to the host's exit. It stays well
    // under the 25 seconds the host was given, so a host that merely ran out its time would fail
    // here.
    EXPECT_LT(gone.count(), kDropMs) << host.Output();
}

TEST(NetPeer, AKilledHostEndsTheClientsGame) {
    Peer host, join;
    const auto deadline = Clock::now() + kHardLimit;
    const uint16_t base = StartHost(host, deadline, false);
    ASSERT_NE(base, 0) << host.Output();
    join.Start({"--join", "Bob", "--seconds", "25"}, base);
    ASSERT_TRUE(join.WaitFor("ping 1 ", deadline)) << join.Output();
    const auto killed = Clock::now();
    host.Kill();
    // The client has to end by itself with code 0; Wait returns -1 if it had to be killed at the
    // deadline.
    EXPECT_EQ(join.Wait(deadline), 0) << join.Output();
    EXPECT_NE(join.Output().find("game over"), std::string::npos) << join.Output();
    const auto gone = std::chrono::duration_cast<std::chrono::milliseconds>(Clock::now() - killed);
    EXPECT_LT(gone.count(), kDropMs) << join.Output();
}

}  // namespace
