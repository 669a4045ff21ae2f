// What a host does with peers that do not speak the connect exchange (null network).
#include <gtest/gtest.h>

#include "sys/net.h"
#include "sys/net_fixture.h"
#include "sys/net_manual.h"
#include "sys/net_wire.h"

namespace {

using namespace nettest;
using sys::NetMsgId;
using sys::NetResult;

// Sends raw bytes to a host on the null network and checks that it drops the peer without telling
// its handler. Raw peers are known by the number they get on connecting, and time passes only
// through the harness. One host serves the cases in turn, so the handler counts at the end cover
// them all.
class NetBadPeers : public ::testing::Test {
protected:
    Recorder hr;
    Harness h{true};
    void SetUp() override { h.SetUp(ShortTimeouts()); }
    void TearDown() override { h.TearDown(); }
};

TEST_F(NetBadPeers, AnythingButAConnectRequestBeforeAcceptanceDropsThePeer) {
    sys::NetEndpoint* host = h.Open(sys::NetRole::Host, hr);
    ASSERT_TRUE(host);
    ASSERT_EQ(sys::NetHost(host, h.Desc(u"Game", 4), sys::NetAddress{}), NetResult::Ok);
    // The application matches but the instance stays at its default. This is the one case the host
    // answers before dropping the peer.
    sys::wire::ConnectRequest wrongInstance;
    wrongInstance.application = TestApp();
    const struct {
        const char* what;
        std::vector<uint8_t> bytes;
        bool refusalSent;
    } cases[] = {
        {"data first", sys::wire::EncodeData("hi", 2), false},
        {"garbage", {0xFF, 1, 2, 3}, false},
        {"empty", {}, false},
        {"a request cut short",
         {static_cast<uint8_t>(sys::wire::MsgType::ConnectRequest), 1, 2},
         false},
        {"an accept from the joiner", sys::wire::EncodeConnectAck(), false},
        {"a request for another session", sys::wire::EncodeConnectRequest(wrongInstance), true},
    };
    for (const auto& k : cases) {
        SCOPED_TRACE(k.what);
        const int raw = sys::NetNullRawConnect(h.Config().defaultPort);
        h.Settle(10);
        // Alive until now, so the drop below is caused by the bytes and not by the connection
        // itself.
        ASSERT_TRUE(sys::NetNullRawAlive(raw));
        sys::NetNullRawSend(raw, k.bytes);
        h.Settle(50);
        EXPECT_FALSE(sys::NetNullRawAlive(raw));
        const auto got = sys::NetNullRawReceived(raw);
        EXPECT_EQ(!got.empty(), k.refusalSent);
        if (!got.empty()) {
            // Starts as Ok, so a decode that leaves it untouched fails the comparison below.
            NetResult why = NetResult::Ok;
            EXPECT_TRUE(sys::wire::DecodeRefuse(got[0].data(), got[0].size(), why));
            EXPECT_EQ(why, NetResult::HostRejected);
        }
    }
    // The handler heard of none of them.
    EXPECT_EQ(hr.Count(NetMsgId::IndicateConnect), 0);
    EXPECT_EQ(hr.Count(NetMsgId::CreatePlayer), 1);  // its own
    // A peer that says nothing is dropped after the connect time-out.
    const int silent = sys::NetNullRawConnect(h.Config().defaultPort);
    h.Settle(10);
    ASSERT_TRUE(sys::NetNullRawAlive(silent));
    // With the short time-outs this is 3050 ms of simulated time, 50 ms past the limit.
    h.Settle(h.Config().connectTimeoutMs + 50);
    EXPECT_FALSE(sys::NetNullRawAlive(silent));
}

}  // namespace
