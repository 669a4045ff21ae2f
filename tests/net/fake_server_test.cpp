// The fake servers' common host: its command line, a client of key 1 that it takes and
// records, its ping answer and its sends; and the qf_fake_server program's exit codes.
#include "net/fakes/fake_server.h"

#include <gtest/gtest.h>
#include <sys/wait.h>

#include <cstdio>
#include <memory>
#include <string>
#include <vector>

#include "common/build_paths.h"
#include "common/free_ports.h"
#include "net/fakes/null_net.h"
#include "net/lobby_message.h"
#include "net/session.h"
#include "sys/net.h"
#include "sys/net_manual.h"

namespace {

constexpr uint16_t kGamePorts = 31600;
constexpr uint16_t kServerPort = 31690;

// The handler is a plain function with no pointer of its own to a test, so what the client
// receives is kept at file scope; a test clears it before it installs the handler.
std::vector<LobbyMessage> Got;
// Keeps a received message only if it decodes as a lobby message, so the size of Got counts
// decoded messages and leaves out other events.
int Record(int event, int size, const void* data, NetPlayer*, NetSession*) {
    LobbyMessage m;
    if (event == NetEventReceive && DecodeLobbyMessage(data, size, &m)) Got.push_back(m);
    return 0;
}

TEST(FakeServerOptions, TheCommandLineAndItsMistakes) {
    struct Case {
        std::vector<const char*> args;
        bool ok;
    };
    const Case cases[] = {
        {{"x", "--kind", "lobby", "--port", "4000"}, true},
        {{"x", "--kind", "hiscore", "--port", "4000", "--scenario", "silent", "--timeout-ms", "500",
          "--addend", "-7"},
         true},
        {{"x", "--kind", "chess", "--port", "4000"}, false},
        {{"x", "--kind", "lobby"}, false},
        {{"x", "--kind", "lobby", "--port", "70000"}, false},
        {{"x", "--kind", "lobby", "--port", "4000", "--timeout-ms", "0"}, false},
        {{"x", "--kind", "lobby", "--port"}, false},
        {{"x", "lobby", "4000"}, false},
    };
    for (const Case& c : cases) {
        // The third argument is the value after the first option, such as "chess", and names the
        // failing case in the output.
        SCOPED_TRACE(c.args.size() > 2 ? c.args[2] : "");
        fakes::FakeServerOptions o;
        std::string error;
        EXPECT_EQ(
            fakes::ParseFakeServerOptions(static_cast<int>(c.args.size()), c.args.data(), o, error),
            c.ok)
            << error;
    }
    // The cases above check only acceptance; this second parse checks where the values end up. The
    // count 9 must match the entries of args.
    fakes::FakeServerOptions o;
    std::string error;
    const char* args[] = {"x",   "--kind",   "hiscore", "--port", "4000", "--timeout-ms",
                          "500", "--addend", "-7"};
    ASSERT_TRUE(fakes::ParseFakeServerOptions(9, args, o, error));
    EXPECT_EQ(o.port, 4000);
    EXPECT_EQ(o.timeoutMs, 500);
    // Options without a field of their own are looked up by name without the dashes: Number takes
    // a fallback for an absent one, Text gives the text as typed.
    EXPECT_EQ(o.Number("addend", 0), -7);
    EXPECT_EQ(o.Number("missing", 5), 5);
    EXPECT_EQ(o.Text("addend"), "-7");
}

TEST(FakeHost, TakesAClientRecordsItsMessagesAnswersPingsAndSends) {
    fakes::NullNet net(kGamePorts);
    fakes::FakeHost fake(u"Fake");
    ASSERT_EQ(fake.Start(kServerPort), 0);
    EXPECT_EQ(fake.Port(), kServerPort);
    auto client = std::make_unique<NetSession>();
    ASSERT_TRUE(fakes::ConnectClient(*client, kNetServerSessionKey, kServerPort, u"Ann"));
    Got.clear();
    DP_SetHandler(*client, Record);
    SendLobbyMessage(*client, MakeLobbyMessage(LM_LOGIN, "login text"), nullptr);
    SendLobbyMessage(*client, MakeLobbyMessage(LM_PING, ""), nullptr);
    // The pumping gives both messages and the pong time to arrive before the counts are read.
    fakes::Pump(100);
    EXPECT_EQ(fake.Count(LM_LOGIN), 1);
    EXPECT_EQ(fake.Texts(LM_LOGIN), std::vector<std::string>{"login text"});
    ASSERT_EQ(Got.size(), 1u);
    EXPECT_EQ(Got[0].type, LM_PONG);
    ASSERT_EQ(fake.Clients().size(), 1u);
    // The target decides who hears it: a client's id reaches that client, 0 reaches all, and an id
    // nobody has must return an error. So Got grows by two, from 1 to 3, not by three.
    EXPECT_EQ(fake.Send(fake.Clients()[0], MakeLobbyMessage(LM_CHAT, "to you", 3)), 0);
    EXPECT_EQ(fake.Send(0, MakeLobbyMessage(LM_CHAT, "to all")), 0);
    EXPECT_NE(fake.Send(12345, MakeLobbyMessage(LM_CHAT, "nobody")), 0);
    fakes::Pump(100);
    ASSERT_EQ(Got.size(), 3u);
    EXPECT_STREQ(Got[1].text.data(), "to you");
    EXPECT_EQ(Got[1].param, 3);
    EXPECT_STREQ(Got[2].text.data(), "to all");
    // Anything but a ping is recorded, a message too short to be one too.
    const uint8_t shortBytes[3] = {LM_CHAT, 0, 0};
    // Sent as raw bytes, because SendLobbyMessage would send a whole message; these three carry a
    // type but not enough for DecodeLobbyMessage.
    DP_Send(*client, 3, shortBytes, nullptr, nullptr, kNetSendGuaranteedNoLoopback,
            kNetSendTimeoutMs);
    fakes::Pump(100);
    const auto all = fake.Received();
    // The login and the short message make two; the ping was answered but not kept.
    ASSERT_EQ(all.size(), 2u);
    EXPECT_FALSE(all[1].decoded);
    EXPECT_EQ(all[1].bytes.size(), 3u);
    // Removed with a reason, the client sees it as its end reason.
    EXPECT_EQ(fake.Remove(fake.Clients()[0], NetEndTooSlow), 0);
    fakes::Pump(200);
    EXPECT_LT(client->state.load(), 0);
    EXPECT_EQ(client->endReason.load(), NetEndTooSlow);
    // The client goes first, then the host is stepped down. StopStep returns 0 while it still has
    // work, so the network has to be pumped between the steps.
    fakes::ShutdownSession(*client);
    while (fake.StopStep() == 0) fakes::Pump(fakes::kNullFrameMs);
    EXPECT_FALSE(fake.Running());
}

int RunProgram(const std::string& args) {
    const std::string command =
        std::string(build_paths::kFakeServer) + " " + args + " >/dev/null 2>&1";
    // std::system gives a wait status, not the exit code: on Linux, exit code 1 comes back as 256,
    // and WEXITSTATUS turns it into 1 again. A program ended by a signal yields -1, which matches
    // none of the expected codes.
    const int status = std::system(command.c_str());
    return WIFEXITED(status) ? WEXITSTATUS(status) : -1;
}

TEST(QfFakeServer, EndsByItselfAndSaysWhatItCouldNotDo) {
    // One port serves both runs below, as std::system waits for the first to end before the second
    // begins.
    const std::string port = std::to_string(testports::FreePortBase(1));
    EXPECT_EQ(RunProgram("--kind lobby --port " + port + " --timeout-ms 300"), 0);
    EXPECT_EQ(RunProgram("--kind lobby --port " + port + " --scenario nonsense"), 1);
    EXPECT_EQ(RunProgram("--kind lobby"), 1);
}

}  // namespace

namespace {

// The local address /proc/net/udp shows for the UDP port ("0100007F" is 127.0.0.1), or "".
std::string UdpBoundAddress(uint16_t port) {
    std::FILE* f = std::fopen("/proc/net/udp", "r");
    if (!f) return "";
    char line[512];
    char hexPort[8];
    // The table prints ports as four upper-case hex digits, so 31690 is searched for as ":7BCA".
    std::snprintf(hexPort, sizeof hexPort, ":%04X", port);
    std::string found;
    while (std::fgets(line, sizeof line, f)) {
        const std::string l = line;
        // A row begins with its slot number and ": ", then the local address: 8 hex digits, a
        // colon and 4 more, 13 characters in all. The heading row has no ": " and is skipped.
        const size_t colon = l.find(": ");
        if (colon == std::string::npos) continue;
        const std::string local = l.substr(colon + 2, 13);
        if (local.size() == 13 && local.substr(8) == hexPort) found = local.substr(0, 8);
    }
    std::fclose(f);
    return found;
}

TEST(FakeHost, OnTheRealNetworkItBindsLoopbackOnlyWhenTold) {
    sys::SetNetBackend(sys::Backend::Real);
    const uint16_t port = testports::FreePortBase(1);
    ASSERT_NE(port, 0);
    for (bool loopback : {true, false}) {
        SCOPED_TRACE(loopback);
        sys::NetConfig c;
        c.loopbackOnly = loopback;
        // Set before the host starts, since Start is what binds the port.
        sys::NetSetConfig(c);
        fakes::FakeHost fake(u"Fake");
        ASSERT_EQ(fake.Start(port), 0);
        EXPECT_EQ(UdpBoundAddress(port), loopback ? "0100007F" : "00000000");
        // The port must be given up before the second round starts a host on the same one.
        while (fake.StopStep() == 0) {
        }
    }
    // Configuration and backend hold for the whole process, so both are put back for the tests
    // that follow.
    sys::NetSetConfig(sys::NetConfig{});
    sys::ClearNetBackend();
}

}  // namespace
