// One contract for both session back ends: the null network on the manual clock and ENet on
// 127.0.0.1 with short time-outs.
#include <gtest/gtest.h>

#include <atomic>
#include <map>
#include <set>
#include <string>

#include "sys/net.h"
#include "sys/net_fixture.h"
#include "sys/net_manual.h"
#include "sys/net_wire.h"

namespace {

using namespace nettest;
using sys::NetMsgId;
using sys::NetResult;
using sys::NetRole;

constexpr int kWaitMs = 5000;
// How much later than the keep-alive time a silent link may be reported lost.
constexpr int kKeepAliveSlackMs = 500;

// Runs every test once per back end. The recorders collect the events each endpoint raises, and
// the tests wait on their counts and then compare the contents.
class NetContract : public ::testing::TestWithParam<bool> {
protected:
    // Outlive the endpoints, which the harness closes in TearDown.
    Recorder hr, cr, a, b, c;
    // The parameter picks the back end: true for the null network, false for ENet.
    Harness h{GetParam()};

    void SetUp() override { h.SetUp(ShortTimeouts()); }
    void TearDown() override { h.TearDown(); }

    // A host with its own player made, on the default port range.
    sys::NetEndpoint* Host(Recorder& r, const std::u16string& name = u"Game", uint32_t max = 4,
                           const std::u16string& password = u"") {
        // On failure the result is null, so callers must check it before using the host.
        sys::NetEndpoint* e = h.Open(NetRole::Host, r);
        if (!e) return nullptr;
        if (sys::NetHost(e, h.Desc(name, max, password), sys::NetAddress{}) != NetResult::Ok)
            return nullptr;
        return e;
    }

    // The description a client learns from enumerating the host.
    bool Find(Recorder& r, sys::NetEndpoint* client, sys::NetAppDesc& found, int want = 1) {
        sys::NetHandle hd = 0;
        if (sys::NetEnumHosts(client, TestApp(), sys::NetAddress{}, sys::NetAddress{}, nullptr, 0,
                              3, 100, 300, nullptr, &hd) != NetResult::Ok)
            return false;
        // Waits for a count of exactly one, so a recorder can serve only one Find, or one Join,
        // which calls it. A further search on the same recorder has to wait for a higher count.
        if (!h.Wait([&] { return r.Count(NetMsgId::AsyncOpComplete) == 1; }, kWaitMs)) return false;
        auto rs = r.Of(NetMsgId::EnumHostsResponse);
        // A host answers each repeated query, so responses are reduced to distinct session names
        // before they are compared with want.
        std::set<std::u16string> names;
        for (auto& e : rs) names.insert(e.desc.sessionName);
        if (static_cast<int>(names.size()) != want) return false;
        // Needs at least one response, so want must not be 0.
        found = rs.front().desc;
        return true;
    }

    // Client connected to host; answers the client's connect completion.
    // spoil, when given, changes the found description before the connect.
    Event Join(Recorder& hr, Recorder& cr, sys::NetEndpoint* client, const std::u16string& password,
               uint16_t port, std::vector<uint8_t> data = std::vector<uint8_t>(32, 7),
               void (*spoil)(sys::NetAppDesc&) = nullptr) {
        sys::NetAppDesc desc;
        EXPECT_TRUE(Find(cr, client, desc));
        // Enumeration leaves the password blank, so the client has to fill it in before
        // connecting.
        desc.password = password;
        // Runs last, so it can alter anything the request will carry.
        if (spoil) spoil(desc);
        sys::NetHandle hd = 0;
        EXPECT_EQ(sys::NetConnect(client, desc, sys::NetAddress{"127.0.0.1", port},
                                  sys::NetAddress{}, data.data(), data.size(), &cr, &hd),
                  NetResult::Ok);
        // A refused connect also ends in a ConnectComplete, so this wait serves both outcomes.
        EXPECT_TRUE(h.Wait([&] { return cr.Count(NetMsgId::ConnectComplete) == 1; }, kWaitMs));
        (void)hr;
        auto cc = cr.Of(NetMsgId::ConnectComplete);
        // With no completion to return, a made-up Failed event lets the caller's comparison fail
        // instead of reading from an empty list.
        if (cc.empty()) {
            Event none;
            none.result = NetResult::Failed;
            return none;
        }
        return cc.front();
    }

    // hr's host with cr's client joined; the client's player id on the host (0 on failure).
    sys::NetPlayerId Connected(sys::NetEndpoint*& host, sys::NetEndpoint*& client) {
        // Both references are assigned before any check, so after a failure they may hold null or
        // an endpoint that never connected.
        host = Host(hr);
        client = h.Open(NetRole::Client, cr);
        if (!host || !client) return 0;
        if (Join(hr, cr, client, u"", sys::NetHostPort(host)).result != NetResult::Ok) return 0;
        // The host's own player is created first, so the client's is the second CreatePlayer, at
        // index 1.
        if (!h.Wait([&] { return hr.Count(NetMsgId::CreatePlayer) == 2; }, kWaitMs)) return 0;
        return hr.Of(NetMsgId::CreatePlayer)[1].player;
    }
};

TEST_P(NetContract, EnumerationFindsTwoHostsOnLoopbackWithoutAnAddress) {
    sys::NetEndpoint* ha = Host(a, u"First");
    sys::NetEndpoint* hb = Host(b, u"Second", 3, u"secret");
    ASSERT_TRUE(ha && hb);
    EXPECT_EQ(sys::NetHostPort(ha), h.Config().defaultPort);
    // Both hosts ask for the default port range, and the second moves on to the next port.
    EXPECT_EQ(sys::NetHostPort(hb), h.Config().defaultPort + 1);  // the first was taken
    ASSERT_EQ(a.Count(NetMsgId::CreatePlayer), 1);
    EXPECT_TRUE(a.Of(NetMsgId::CreatePlayer)[0].local);

    sys::NetEndpoint* client = h.Open(NetRole::Client, c);
    ASSERT_TRUE(client);
    int ctx = 0;
    sys::NetHandle hd = 0;
    ASSERT_EQ(sys::NetEnumHosts(client, TestApp(), sys::NetAddress{}, sys::NetAddress{}, "abcd", 4,
                                2, 100, 300, &ctx, &hd),
              NetResult::Ok);
    ASSERT_TRUE(h.Wait([&] { return c.Count(NetMsgId::AsyncOpComplete) == 1; }, kWaitMs));
    // Leaves time for a wrong second completion to arrive before the count is checked again.
    h.Settle(300);
    EXPECT_EQ(c.Count(NetMsgId::AsyncOpComplete), 1);

    auto rs = c.Of(NetMsgId::EnumHostsResponse);
    ASSERT_GE(rs.size(), 2u);  // each query is answered by both; repeats are reported too
    std::set<std::u16string> names;
    // Every response must carry the handle of the search that caused it. The password stays blank
    // even for the protected session, which shows only the flag that one is required.
    for (const Event& e : rs) {
        names.insert(e.desc.sessionName);
        EXPECT_EQ(e.handle, hd);
        EXPECT_TRUE(e.desc.password.empty());
        EXPECT_EQ(e.desc.currentPlayers, 1u);  // the host's own player
        EXPECT_EQ(e.sender.host, "127.0.0.1");
        EXPECT_LT(e.latencyMs, 1000u);
        if (e.desc.sessionName == u"Second") {
            EXPECT_EQ(e.desc.maxPlayers, 3u);
            EXPECT_TRUE(e.desc.flags & sys::kNetFlagPasswordRequired);
            EXPECT_EQ(e.sender.port, h.Config().defaultPort + 1);
        }
    }
    EXPECT_EQ(names, (std::set<std::u16string>{u"First", u"Second"}));
    // Each host saw the query's user data.
    auto q = a.Of(NetMsgId::EnumHostsQuery);
    ASSERT_FALSE(q.empty());
    EXPECT_EQ(q[0].data, (std::vector<uint8_t>{'a', 'b', 'c', 'd'}));
    EXPECT_EQ(c.Of(NetMsgId::AsyncOpComplete)[0].result, NetResult::Ok);

    // The null network records where each datagram was sent, so only there can the destinations be
    // checked.
    if (h.Null()) {
        for (const sys::NetAddress& d : sys::NetNullDatagramDestinations())
            EXPECT_EQ(d.host, "127.0.0.1");  // no broadcast unless it is set
    }
}

TEST_P(NetContract, ConnectAcceptsOrRefusesWithOneCompletion) {
    struct Case {
        const char* what;
        uint32_t max;
        std::u16string hostPassword;
        std::u16string clientPassword;
        // What the host's handler answers when asked about the client: 0 accepts and -1 refuses.
        // The refusal checks below also use it to tell whether the handler should have been asked
        // at all.
        int indicate;
        NetResult expect;
        void (*spoil)(sys::NetAppDesc&) = nullptr;  // the ids the request carries
    };
    // The host's own player counts towards the limit, so a maximum of 1 is full before the client
    // asks.
    const Case cases[] = {
        {"accepted", 4, u"", u"", 0, NetResult::Ok},
        {"password right", 4, u"pw", u"pw", 0, NetResult::Ok},
        {"password wrong", 4, u"pw", u"no", 0, NetResult::InvalidPassword},
        {"full", 1, u"", u"", 0, NetResult::SessionFull},
        {"handler refuses", 4, u"", u"", -1, NetResult::HostRejected},
        // Ids are checked before the password and the limit, and the handler never hears.
        {"another session's instance", 1, u"pw", u"no", 0, NetResult::HostRejected,
         [](sys::NetAppDesc& d) { d.instance.bytes[5] ^= 0x40; }},
        {"another application", 4, u"", u"", 0, NetResult::HostRejected,
         [](sys::NetAppDesc& d) { d.application.bytes[0] ^= 1; }},
        {"no instance at all", 4, u"", u"", 0, NetResult::HostRejected,
         [](sys::NetAppDesc& d) { d.instance = sys::NetGuid{}; }},
    };
    for (const Case& k : cases) {
        SCOPED_TRACE(k.what);
        // These hide the fixture's recorders of the same names, so every case starts its counts
        // from zero.
        Recorder hr, cr;  // closed below, before they go
        hr.indicateAnswer = k.indicate;
        // The reply starts with 9 and is otherwise zero, so it cannot be mistaken for the client's
        // own connect data, which is all sevens.
        hr.reply.assign(32, 0);
        hr.reply[0] = 9;
        sys::NetEndpoint* host = Host(hr, u"Game", k.max, k.hostPassword);
        ASSERT_TRUE(host);
        sys::NetSetServerInfo(host, u"Server");
        sys::NetEndpoint* client = h.Open(NetRole::Client, cr);
        ASSERT_TRUE(client);
        sys::NetSetClientInfo(client, u"Bob");
        const Event done = Join(hr, cr, client, k.clientPassword, sys::NetHostPort(host),
                                std::vector<uint8_t>(32, 7), k.spoil);
        // Gives a second completion the chance to show up before the count is taken.
        h.Settle(100);
        EXPECT_EQ(cr.Count(NetMsgId::ConnectComplete), 1);
        EXPECT_EQ(done.result, k.expect);
        if (k.expect == NetResult::Ok) {
            EXPECT_EQ(done.data, hr.reply);
            EXPECT_EQ(done.name, u"Server");
            // The client's completion does not prove that the host has already created the player,
            // so this is waited for separately.
            ASSERT_TRUE(h.Wait([&] { return hr.Count(NetMsgId::CreatePlayer) == 2; }, kWaitMs));
            // The order on the host: asked, reply buffer back, then the player.
            std::vector<NetMsgId> ids;
            // Other events, such as the queries from the search in Join, are left out, since their
            // number varies and only the connect sequence has a fixed order.
            for (NetMsgId id : hr.Ids())
                if (id == NetMsgId::IndicateConnect || id == NetMsgId::ReturnBuffer ||
                    id == NetMsgId::CreatePlayer)
                    ids.push_back(id);
            // The first CreatePlayer is the host's own, made before any client asked.
            EXPECT_EQ(ids, (std::vector<NetMsgId>{NetMsgId::CreatePlayer, NetMsgId::IndicateConnect,
                                                  NetMsgId::ReturnBuffer, NetMsgId::CreatePlayer}));
            const auto ind = hr.Of(NetMsgId::IndicateConnect);
            EXPECT_EQ(ind[0].data, std::vector<uint8_t>(32, 7));
            EXPECT_EQ(ind[0].name, u"Bob");
            char16_t server[8] = {};
            size_t len = 0;
            // Room for four characters holds three and the terminator, so "Server" comes back as
            // "Ser".
            EXPECT_EQ(sys::NetGetServerInfo(client, server, 4, &len), NetResult::Ok);
            EXPECT_EQ(std::u16string(server), u"Ser");
        } else {
            // Only the host's own player exists after a refusal.
            EXPECT_EQ(hr.Count(NetMsgId::CreatePlayer), 1);
            // When the handler would have accepted, the refusal must have been decided before it
            // was asked.
            if (k.indicate == 0) {
                EXPECT_EQ(hr.Count(NetMsgId::IndicateConnect), 0);
            }
            EXPECT_EQ(sys::NetSend(client, "x", 1, nullptr, nullptr), NetResult::NotConnected);
        }
        // Both endpoints are closed while the recorders they report to still exist.
        h.Close(client);
        h.Close(host);
    }
}

TEST_P(NetContract, MessagesKeepOrderAndBoundariesAndEachSendCompletesOnce) {
    // The host sends every message back, so what the client receives has crossed the link in both
    // directions.
    hr.echo = true;
    sys::NetEndpoint* host = nullptr;
    sys::NetEndpoint* client = nullptr;
    ASSERT_NE(Connected(host, client), 0u);

    // Covers an empty message, the largest one allowed, and small ones right behind large ones,
    // which would show up if they overtook or were merged.
    const size_t sizes[] = {1, 0, 7, 1200, 5000, sys::kNetMaxMessageBytes, 3, 40000, 2};
    std::vector<std::vector<uint8_t>> sent;
    std::set<sys::NetHandle> handles;
    for (size_t i = 0; i < std::size(sizes); ++i) {
        std::vector<uint8_t> m(sizes[i]);
        // Each message gets its own byte pattern: message 2 starts at 62 and counts up, wrapping
        // at 256. A swap or a shifted boundary then changes the contents.
        for (size_t k = 0; k < m.size(); ++k) m[k] = static_cast<uint8_t>(i * 31 + k);
        sys::NetHandle hd = 0;
        // The address of sent serves only as a context to recognise later. It stays the same while
        // the vector grows.
        ASSERT_EQ(sys::NetSend(client, m.data(), m.size(), &sent, &hd), NetResult::Ok);
        handles.insert(hd);
        sent.push_back(m);
    }
    std::vector<uint8_t> tooBig(sys::kNetMaxMessageBytes + 1);
    // One byte over the limit is refused by the call itself, so no completion may follow.
    EXPECT_EQ(sys::NetSend(client, tooBig.data(), tooBig.size(), nullptr, nullptr),
              NetResult::TooLarge);
    // Handles must be distinct, or matching completions to sends below would prove nothing.
    EXPECT_EQ(handles.size(), std::size(sizes));

    ASSERT_TRUE(h.Wait(
        [&] {
            return cr.Count(NetMsgId::Receive) == static_cast<int>(sent.size()) &&
                   cr.Count(NetMsgId::SendComplete) == static_cast<int>(sent.size());
        },
        kWaitMs));
    // Catches surplus echoes or completions that arrive after the expected number was reached.
    h.Settle(100);
    const auto got = cr.Of(NetMsgId::Receive);
    ASSERT_EQ(got.size(), sent.size());
    for (size_t i = 0; i < sent.size(); ++i) EXPECT_EQ(got[i].data, sent[i]) << i;
    const auto done = cr.Of(NetMsgId::SendComplete);
    ASSERT_EQ(done.size(), sent.size());  // the refused send raised nothing
    std::set<sys::NetHandle> completed;
    for (const Event& e : done) {
        EXPECT_EQ(e.result, NetResult::Ok);
        EXPECT_EQ(e.context, &sent);
        completed.insert(e.handle);
    }
    // Equal sets together with equal counts mean that each send completed exactly once.
    EXPECT_EQ(completed, handles);
    int messages = -1, bytes = -1;
    // Completed sends must no longer count as queued, in messages or in bytes.
    EXPECT_EQ(sys::NetGetSendQueue(client, 0, &messages, &bytes), NetResult::Ok);
    EXPECT_EQ(messages, 0);
    EXPECT_EQ(bytes, 0);
    // On the host: player created before any receive; the receives carry its context.
    const auto recv = hr.Of(NetMsgId::Receive);
    ASSERT_EQ(recv.size(), sent.size());
    // The expected context is the player's id cast to a pointer.
    EXPECT_EQ(recv[0].playerContext,
              reinterpret_cast<void*>(static_cast<uintptr_t>(recv[0].player)));
}

TEST_P(NetContract, RoundTripIsKnownRightAfterConnect) {
    sys::NetEndpoint* host = Host(hr);
    sys::NetEndpoint* client = h.Open(NetRole::Client, cr);
    ASSERT_TRUE(host && client);
    // The latency is one way, so 25 ms gives the round trip of 50 ms expected below. It is set
    // before the connect so that the handshake already travels with it.
    if (h.Null()) sys::NetNullSetLatency(client, 25);
    ASSERT_EQ(Join(hr, cr, client, u"", sys::NetHostPort(host)).result, NetResult::Ok);
    sys::NetConnectionInfo info;
    // Asked straight after the completion, with no settling, because the value has to be known by
    // then.
    ASSERT_EQ(sys::NetGetConnectionInfo(client, 0, &info), NetResult::Ok);
    if (h.Null())
        EXPECT_EQ(info.roundTripMs, 50u);
    else
        EXPECT_LT(info.roundTripMs, 400u);  // measured, not ENet's 500 ms guess
    ASSERT_TRUE(h.Wait([&] { return hr.Count(NetMsgId::CreatePlayer) == 2; }, kWaitMs));
    const sys::NetPlayerId player = hr.Of(NetMsgId::CreatePlayer)[1].player;
    // The host may learn its figure a little later than the client, so the query is polled until
    // it succeeds.
    ASSERT_TRUE(h.Wait(
        [&] {
            sys::NetConnectionInfo i;
            return sys::NetGetConnectionInfo(host, player, &i) == NetResult::Ok;
        },
        kWaitMs));
    ASSERT_EQ(sys::NetGetConnectionInfo(host, player, &info), NetResult::Ok);
    if (h.Null())
        EXPECT_EQ(info.roundTripMs, 50u);
    else
        EXPECT_LT(info.roundTripMs, 400u);
}

// The link dies under unacknowledged sends: killed silently (null) or a frozen peer (real).
TEST_P(NetContract, SendsOnADeadLinkCompleteOnceAndTheHostLosesThePlayer) {
    sys::NetEndpoint* host = nullptr;
    sys::NetEndpoint* client = nullptr;
    const sys::NetPlayerId player = Connected(host, client);
    ASSERT_NE(player, 0u);
    h.Settle(100);  // the acknowledgement of the connect has arrived
    // Either way the client goes silent without a disconnect, so the host has to find out by
    // itself.
    if (h.Null())
        sys::NetNullKillLinks(client);
    else
        sys::NetTestFreeze(client, true);
    for (int i = 0; i < 5; ++i)
        ASSERT_EQ(sys::NetSendTo(host, player, "hello", 5, nullptr, nullptr), NetResult::Ok);
    int messages = 0;
    ASSERT_EQ(sys::NetGetSendQueue(host, player, &messages, nullptr), NetResult::Ok);
    // None of the five can be acknowledged, so all of them still count as queued.
    EXPECT_EQ(messages, 5);
    ASSERT_TRUE(h.Wait([&] { return hr.Count(NetMsgId::DestroyPlayer) == 1; }, kWaitMs));
    ASSERT_TRUE(h.Wait([&] { return hr.Count(NetMsgId::SendComplete) == 5; }, kWaitMs));
    // Which of the two results a send gets depends on how the loss was noticed, so both are
    // accepted.
    for (const Event& e : hr.Of(NetMsgId::SendComplete))
        EXPECT_TRUE(e.result == NetResult::TimedOut || e.result == NetResult::ConnectionLost);
    EXPECT_EQ(hr.Of(NetMsgId::DestroyPlayer)[0].player, player);
    EXPECT_EQ(sys::NetSendTo(host, player, "x", 1, nullptr, nullptr), NetResult::NotConnected);
    // The peer runs again before the last checks, so any late traffic from it gets the chance to
    // raise a second completion or a second DestroyPlayer.
    if (!h.Null()) sys::NetTestFreeze(client, false);
    h.Settle(200);
    EXPECT_EQ(hr.Count(NetMsgId::SendComplete), 5);
    EXPECT_EQ(hr.Count(NetMsgId::DestroyPlayer), 1);
}

TEST_P(NetContract, SilenceForTheKeepAliveTimeEndsTheLink) {
    sys::NetEndpoint* host = nullptr;
    sys::NetEndpoint* client = nullptr;
    ASSERT_NE(Connected(host, client), 0u);
    // Twice the time-out passes without any application message. The link would be dropped here if
    // silence from the application alone counted.
    h.Settle(2 * h.Config().keepAliveTimeoutMs);  // an idle link is kept alive
    EXPECT_EQ(hr.Count(NetMsgId::DestroyPlayer), 0);
    EXPECT_EQ(cr.Count(NetMsgId::TerminateSession), 0);
    // This time the host goes silent, and the client has to notice.
    if (h.Null())
        sys::NetNullKillLinks(host);
    else
        sys::NetTestFreeze(host, true);
    // Lost within the keep-alive time (and a little for the last ping before the silence),
    // not at ENet's later resend.
    const int keepAlive = h.Config().keepAliveTimeoutMs;
    const auto lost = [&] { return cr.Count(NetMsgId::TerminateSession) == 1; };
    // The two waits share one deadline: no loss in the first half of the keep-alive time, then a
    // loss within the other half plus 500 ms of slack.
    EXPECT_FALSE(h.Wait(lost, keepAlive / 2));
    ASSERT_TRUE(h.Wait(lost, keepAlive / 2 + kKeepAliveSlackMs));
    EXPECT_EQ(cr.Of(NetMsgId::TerminateSession)[0].result, NetResult::ConnectionLost);
    if (h.Null()) {
        ASSERT_TRUE(h.Wait([&] { return hr.Count(NetMsgId::DestroyPlayer) == 1; }, kWaitMs));
    } else {
        // A frozen host cannot notice anything, so it is released before it is expected to drop
        // the player.
        sys::NetTestFreeze(host, false);
        EXPECT_TRUE(h.Wait([&] { return hr.Count(NetMsgId::DestroyPlayer) == 1; }, kWaitMs));
    }
}

TEST_P(NetContract, DestroyClientCarriesItsReasonAndRefusesLaterSends) {
    sys::NetEndpoint* host = nullptr;
    sys::NetEndpoint* client = nullptr;
    const sys::NetPlayerId player = Connected(host, client);
    ASSERT_NE(player, 0u);
    const uint8_t reason[4] = {3, 0, 0, 0};
    ASSERT_EQ(sys::NetDestroyClient(host, player, reason, 4), NetResult::Ok);
    // The player counts as gone as soon as the destroy call returns, before the DestroyPlayer
    // event has been waited for, so sends and a second destroy are refused at once.
    EXPECT_EQ(sys::NetSendTo(host, player, "x", 1, nullptr, nullptr), NetResult::NotConnected);
    EXPECT_EQ(sys::NetDestroyClient(host, player, reason, 4), NetResult::NotConnected);
    ASSERT_TRUE(h.Wait([&] { return cr.Count(NetMsgId::TerminateSession) == 1; }, kWaitMs));
    ASSERT_TRUE(h.Wait([&] { return hr.Count(NetMsgId::DestroyPlayer) == 1; }, kWaitMs));
    const Event t = cr.Of(NetMsgId::TerminateSession)[0];
    EXPECT_EQ(t.result, NetResult::HostTerminated);
    // The reason bytes reach the client unchanged as the event's data.
    EXPECT_EQ(t.data, (std::vector<uint8_t>{3, 0, 0, 0}));
    EXPECT_EQ(sys::NetSend(client, "x", 1, nullptr, nullptr), NetResult::NotConnected);
    // Both sides take part in ending the link, so this checks that neither reports the end twice.
    h.Settle(300);
    EXPECT_EQ(cr.Count(NetMsgId::TerminateSession), 1);
    EXPECT_EQ(hr.Count(NetMsgId::DestroyPlayer), 1);
}

TEST_P(NetContract, HostCloseTerminatesClientsAndCompletesEverything) {
    sys::NetEndpoint* host = nullptr;
    sys::NetEndpoint* client = nullptr;
    const sys::NetPlayerId player = Connected(host, client);
    ASSERT_NE(player, 0u);
    // These may still be under way when the host closes, and each must complete all the same.
    for (int i = 0; i < 3; ++i) sys::NetSendTo(host, player, "bye", 3, nullptr, nullptr);
    h.Close(host);
    // Everything completed before NetClose returned, and nothing runs after it.
    EXPECT_EQ(hr.Count(NetMsgId::SendComplete), 3);
    EXPECT_EQ(hr.Count(NetMsgId::DestroyPlayer), 1);
    // The number of events at this moment is compared again at the end, so any event raised after
    // the close would be noticed.
    const size_t after = hr.Ids().size();
    ASSERT_TRUE(h.Wait([&] { return cr.Count(NetMsgId::TerminateSession) == 1; }, kWaitMs));
    EXPECT_EQ(cr.Of(NetMsgId::TerminateSession)[0].result, NetResult::HostTerminated);
    // A plain close carries no reason data, unlike destroying a single client.
    EXPECT_TRUE(cr.Of(NetMsgId::TerminateSession)[0].data.empty());
    h.Settle(200);
    EXPECT_EQ(hr.Ids().size(), after);
    EXPECT_EQ(cr.Count(NetMsgId::TerminateSession), 1);
}

TEST_P(NetContract, ClientCloseCompletesItsSendsOnce) {
    sys::NetEndpoint* host = nullptr;
    sys::NetEndpoint* client = nullptr;
    ASSERT_NE(Connected(host, client), 0u);
    std::set<sys::NetHandle> handles;
    for (int i = 0; i < 4; ++i) {
        sys::NetHandle hd = 0;
        ASSERT_EQ(sys::NetSend(client, "data", 4, nullptr, &hd), NetResult::Ok);
        handles.insert(hd);
    }
    // No waiting before this: the completions must all be present once the close returns.
    h.Close(client);
    const auto done = cr.Of(NetMsgId::SendComplete);
    ASSERT_EQ(done.size(), 4u);
    std::set<sys::NetHandle> completed;
    for (const Event& e : done) {
        completed.insert(e.handle);
        // A send may have been delivered before the close or been cut off by it, so both results
        // are right.
        EXPECT_TRUE(e.result == NetResult::Ok || e.result == NetResult::Cancelled);
    }
    // With four completions and the same four handles, none is missing or doubled.
    EXPECT_EQ(completed, handles);
    ASSERT_TRUE(h.Wait([&] { return hr.Count(NetMsgId::DestroyPlayer) == 1; }, kWaitMs));
}

TEST_P(NetContract, CancelStopsAHostSearch) {
    ASSERT_TRUE(Host(hr));
    sys::NetEndpoint* client = h.Open(NetRole::Client, cr);
    ASSERT_TRUE(client);
    sys::NetHandle hd = 0;
    ASSERT_EQ(sys::NetEnumHosts(client, TestApp(), sys::NetAddress{}, sys::NetAddress{}, nullptr, 0,
                                0, 50, 0, nullptr, &hd),
              NetResult::Ok);
    // A search repeats its query until cancelled.
    ASSERT_TRUE(h.Wait([&] { return cr.Count(NetMsgId::EnumHostsResponse) >= 3; }, kWaitMs));
    ASSERT_EQ(sys::NetCancel(client, hd), NetResult::Ok);
    // Taken after the cancel has returned. From here on not one more response may be reported,
    // even if one is already on its way.
    const int responses = cr.Count(NetMsgId::EnumHostsResponse);
    ASSERT_TRUE(h.Wait([&] { return cr.Count(NetMsgId::AsyncOpComplete) == 1; }, kWaitMs));
    h.Settle(300);
    EXPECT_EQ(cr.Count(NetMsgId::EnumHostsResponse), responses);
    EXPECT_EQ(cr.Count(NetMsgId::AsyncOpComplete), 1);
    EXPECT_EQ(cr.Of(NetMsgId::AsyncOpComplete)[0].result, NetResult::Cancelled);
    // The handle is no longer valid once its completion has been raised.
    EXPECT_EQ(sys::NetCancel(client, hd), NetResult::InvalidArgument);
}

// With the broadcast setting on, a search without an address also goes to the subnet's
// broadcast address on the same ports; a search for one host never does.
TEST_P(NetContract, BroadcastWhenSetAlsoQueriesTheSubnet) {
    if (!h.Null()) GTEST_SKIP() << "a real broadcast leaves loopback, which tests never do";
    sys::NetConfig config = h.Config();
    config.broadcast = true;
    // Must come before Host and Open below, or those endpoints would still use the old setting.
    sys::NetSetConfig(config);  // endpoints take the setting when they are made
    ASSERT_TRUE(Host(hr));
    sys::NetEndpoint* client = h.Open(NetRole::Client, cr);
    ASSERT_TRUE(client);
    sys::NetAppDesc found;
    // The search now goes to two addresses, but still has to yield just one distinct session.
    ASSERT_TRUE(Find(cr, client, found));  // still found over loopback
    EXPECT_EQ(found.sessionName, u"Game");
    // Queries go to the port range; the hosts' responses go back to the client's own port.
    std::set<uint16_t> range;
    for (int i = 0; i < sys::kNetPortRange; ++i)
        range.insert(static_cast<uint16_t>(config.defaultPort + i));
    std::map<std::string, std::set<uint16_t>> queried;
    // Keeps only datagrams sent to a port in the hosts' range, which leaves out the responses to
    // the client, and groups the ports by address.
    for (const sys::NetAddress& d : sys::NetNullDatagramDestinations())
        if (range.count(d.port)) queried[d.host].insert(d.port);
    EXPECT_EQ(queried, (std::map<std::string, std::set<uint16_t>>{{"127.0.0.1", range},
                                                                  {"255.255.255.255", range}}));

    // One host by address: only that host is asked.
    const size_t before = sys::NetNullDatagramDestinations().size();
    sys::NetHandle hd = 0;
    ASSERT_EQ(sys::NetEnumHosts(client, TestApp(), sys::NetAddress{"127.0.0.1", config.defaultPort},
                                sys::NetAddress{}, nullptr, 0, 1, 100, 200, nullptr, &hd),
              NetResult::Ok);
    // The search in Find already left one completion on this recorder, so this one is the second.
    ASSERT_TRUE(h.Wait([&] { return cr.Count(NetMsgId::AsyncOpComplete) == 2; }, kWaitMs));
    const auto all = sys::NetNullDatagramDestinations();
    ASSERT_GT(all.size(), before);
    for (size_t i = before; i < all.size(); ++i) {
        EXPECT_EQ(all[i].host, "127.0.0.1");
        // Only queries have to go to the default port. Responses go to the client's own port and
        // are checked for their address alone.
        if (range.count(all[i].port)) {
            EXPECT_EQ(all[i].port, config.defaultPort);
        }
    }
}

// The generator names each run after its back end, so a failure shows at once which of the two
// broke the contract.
INSTANTIATE_TEST_SUITE_P(Backends, NetContract, ::testing::Values(true, false),
                         [](const auto& info) { return info.param ? "Null" : "Enet"; });

}  // namespace
