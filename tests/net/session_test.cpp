// The session layer and its message handler on the null network and the manual clock.
#include "net/session.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <atomic>
#include <memory>
#include <string>
#include <thread>
#include <vector>

#include "common/free_ports.h"
#include "frontend/language_strings.h"
#include "net/lobby_message.h"
#include "net/session_handler.h"
#include "sys/net_manual.h"
#include "sys/net_wire.h"
#include "sys/timer_manual.h"

namespace {

constexpr uint16_t kPort = 31000;
constexpr int kStepMs = 5;

struct Seen {
    int event;
    int size;
    std::vector<uint8_t> data;
    NetPlayer* player;
    NetSession* session;
};
std::vector<Seen>& Events() {
    static std::vector<Seen> e;
    return e;
}
int Record(int event, int size, const void* data, NetPlayer* player, NetSession* session) {
    Seen s{event, size, {}, player, session};
    if (data && event == NetEventReceive)
        s.data.assign(static_cast<const uint8_t*>(data), static_cast<const uint8_t*>(data) + size);
    Events().push_back(s);
    return 0;
}
int CountEvents(int event, NetSession* session = nullptr) {
    int n = 0;
    for (const Seen& s : Events()) n += s.event == event && (!session || s.session == session);
    return n;
}

std::u16string Name(const char16_t* slots, size_t max = kNetTextSlots) {
    return std::u16string(slots, NetStrLength(slots, max));
}

class SessionLayer : public ::testing::Test {
protected:
    // Heap records: a session holds a mutex and is never copied.
    std::unique_ptr<NetSession> host = std::make_unique<NetSession>();
    std::vector<std::unique_ptr<NetSession>> clients;

    void SetUp() override {
        sys::SetNetBackend(sys::Backend::Null);
        sys::ResetManualClock();
        sys::ResetNetNull();
        sys::NetConfig c;
        c.defaultPort = kPort;
        sys::NetSetConfig(c);
        Events().clear();
        NetThrottleReset();
    }
    void TearDown() override {
        ShutdownAll();
        sys::ResetNetNull();
        sys::ClearNetBackend();
        sys::NetSetConfig(sys::NetConfig{});
    }

    void Run(int ms) {
        for (int t = 0; t < ms; t += kStepMs) {
            sys::NetNullPump();
            sys::AdvanceManualClockMs(kStepMs);
        }
        sys::NetNullPump();
    }

    static int Shutdown(NetSession& s, int limit = kNetShutdownLimitMs) {
        int step = 0;
        int calls = 0;
        while (DP_Shutdown(s, step, limit) == 0) {
            ++calls;
            sys::AdvanceManualClockMs(kStepMs);
            sys::NetNullPump();
        }
        return calls + 1;
    }
    void ShutdownAll() {
        for (auto& c : clients) Shutdown(*c);
        Shutdown(*host);
    }

    void Host(const char16_t* name = u"Ann", int limit = 4, const char16_t* password = u"") {
        ASSERT_EQ(DP_Create(*host, true, kNetGameSessionKey, limit, name, 1, 0), 0);
        DP_SetHandler(*host, Record);
        ASSERT_EQ(DP_Conect(*host, u"Room", password), 0);
        DP_SetClosed(*host, false);
    }

    // A client that found the host and connected; the state tells how it went.
    // connectKey: the key the connect data carries (the enumeration uses the game's).
    NetSession& Join(const char16_t* name, uint32_t connectKey = kNetGameSessionKey) {
        clients.push_back(std::make_unique<NetSession>());
        NetSession& c = *clients.back();
        EXPECT_EQ(DP_Create(c, false, kNetGameSessionKey, 1, name, 1, 0), 0);
        DP_SetHandler(c, Record);
        EXPECT_EQ(DP_EnumHosts(c, "", false, 1, c.hosts, c.asyncHandle, 200), 0);
        Run(400);
        NetHostEntry* e = c.hosts.load();
        if (!e) {
            ADD_FAILURE() << "no host found";
            return c;
        }
        c.appDesc = e->desc;
        c.hostAddress = e->hostAddress;
        FreeHostList(c, c.hosts);
        c.connectData.sessionKey = connectKey;
        EXPECT_EQ(DP_Conect(c, nullptr, u""), 0);
        Run(100);
        // As the connect flow does once connected: the host learns the name it gave.
        if (c.state == 1) sys::NetSetClientInfo(c.client, Name(c.ownName.data()));
        Run(20);
        return c;
    }

    static void ExpectCountersAtZero(const NetSession& s) {
        EXPECT_EQ(s.pendingSends.load(), 0);
        EXPECT_EQ(s.pendingAsync.load(), 0);
    }
};

TEST_F(SessionLayer, CreateCutsTheOwnNameAndRefusesIpx) {
    ASSERT_EQ(DP_Create(*host, false, 7, 1, u"Abcdefghijklmn", 1, 0), 0);
    EXPECT_EQ(Name(host->ownName.data()), u"Abcdefghij");
    EXPECT_EQ(Name(host->connectData.name.data(), kNetPlayerNameSlots), u"Abcdefghij");
    EXPECT_EQ(host->connectData.sessionKey, 7u);
    EXPECT_EQ(host->state.load(), -1);
    // Again on a live session: the old endpoint goes first, then the record is cleared.
    EXPECT_EQ(DP_Create(*host, true, 0, 4, u"Ann", 1, 0), 0);
    EXPECT_TRUE(host->closed.load());
    NetSession ipx;
    EXPECT_EQ(DP_Create(ipx, false, 0, 1, u"Bob", kNetProviderIpx, 0), -1);
    EXPECT_FALSE(ipx.initialised.load());
}

TEST_F(SessionLayer, ConnectDataIsLittleEndianWithFourteenSlots) {
    NetConnectData d;
    d.sessionKey = 0x04030201;
    d.name[0] = u'B';
    d.name[1] = 0x263A;
    const auto bytes = EncodeConnectData(d);
    EXPECT_EQ(bytes[0], 1);
    EXPECT_EQ(bytes[3], 4);
    EXPECT_EQ(bytes[4], 'B');
    EXPECT_EQ(bytes[6], 0x3A);
    EXPECT_EQ(bytes[7], 0x26);
    const NetConnectData back = DecodeConnectData(bytes.data());
    EXPECT_EQ(back.sessionKey, d.sessionKey);
    EXPECT_EQ(back.name, d.name);
}

TEST_F(SessionLayer, HostAnswersOnlyQueriesWithItsKey) {
    Host();
    struct Case {
        const char* what;
        std::vector<uint8_t> user;
        bool closed;
        bool answered;
        bool probe;
    };
    const Case cases[] = {
        {"own key", {0, 0, 0, 0}, false, true, false},
        {"three bytes", {0, 0, 0}, false, false, false},
        {"five bytes", {0, 0, 0, 0, 0}, false, false, false},
        {"other key", {1, 0, 0, 0}, false, false, false},
        {"lobby probe", {0xFF, 0xFF, 0xFF, 0xFF}, false, true, true},
        {"closed", {0, 0, 0, 0}, true, false, false},
    };
    uint16_t from = 40000;
    for (const Case& k : cases) {
        SCOPED_TRACE(k.what);
        DP_SetClosed(*host, k.closed);
        Events().clear();
        sys::wire::Query q;
        q.application = NetApplicationGuid;
        q.queryId = 5;
        q.userData = k.user;
        ++from;
        sys::NetNullInjectDatagram(kPort, from, sys::wire::EncodeQuery(q));
        Run(10);
        int answers = 0;
        for (const sys::NetAddress& a : sys::NetNullDatagramDestinations())
            answers += a.port == from;
        EXPECT_EQ(answers, k.answered ? 1 : 0);
        EXPECT_EQ(CountEvents(NetEventProbeQuery), k.probe ? 1 : 0);
    }
    // A malformed query (a byte short) gets no answer either.
    DP_SetClosed(*host, false);
    sys::wire::Query q;
    q.application = NetApplicationGuid;
    q.userData = {0, 0, 0, 0};
    std::vector<uint8_t> shortQuery = sys::wire::EncodeQuery(q);
    shortQuery.pop_back();
    sys::NetNullInjectDatagram(kPort, 41000, shortQuery);
    Run(10);
    for (const sys::NetAddress& a : sys::NetNullDatagramDestinations()) EXPECT_NE(a.port, 41000);
}

TEST_F(SessionLayer, JoinersGetUniqueNames) {
    Host(u"Ann", 12);
    struct Case {
        const char16_t* joiner;
        const char16_t* expect;
    };
    // Built up one after the other in the host's list.
    const Case joins[] = {
        {u"Bob", u"Bob"},    {u"Bob", u"Bob#01"},  {u"Bob", u"Bob#02"},
        {u"Ann", u"Ann#01"}, {u"Bob12", u"Bob12"}, {u"Bob12", u"Bob12#01"},
    };
    for (const Case& k : joins) {
        SCOPED_TRACE(std::string(k.expect, k.expect + Name(k.expect).size()));
        NetSession& c = Join(k.joiner);
        ASSERT_EQ(c.state.load(), 1);
        EXPECT_EQ(Name(c.ownName.data()), k.expect);
    }
    EXPECT_EQ(host->state.load(), static_cast<int>(std::size(joins)));
    EXPECT_EQ(CountEvents(NetEventPlayerJoined, host.get()),
              static_cast<int>(std::size(joins)) + 1);
    // Bob#01 leaves: the next Bob takes its number again.
    Shutdown(*clients[1]);
    Run(100);
    EXPECT_EQ(CountEvents(NetEventPlayerLeft, host.get()), 1);
    NetSession& again = Join(u"Bob");
    EXPECT_EQ(Name(again.ownName.data()), u"Bob#01");
    // A typed suffix beside an existing one is kept.
    EXPECT_EQ(Name(Join(u"Bob#01").ownName.data()), u"Bob#01");
    // All 0..98 taken: the last number.
    std::u16string joiner = u"Zed";
    for (int i = 0; i < 99; ++i) {
        auto* p = new NetPlayer;
        std::u16string n =
            i == 0 ? joiner : joiner + u"#" + char16_t(u'0' + i / 10) + char16_t(u'0' + i % 10);
        std::copy(n.begin(), n.end(), p->name.begin());
        p->active = 1;
        p->next = host->players.load();
        host->players = p;
    }
    EXPECT_EQ(DeduplicatePlayerName(*host, joiner), u"Zed#99");
}

// Joiners accepted in the same pump, before either player record exists, and a joiner that
// renames itself afterwards.
TEST_F(SessionLayer, JoinersInTheSameMomentGetUniqueNamesAndKeepThem) {
    Host(u"Ann", 12);
    const char16_t* const names[] = {u"Ann", u"Ann", u"Bob", u"Bob"};
    for (const char16_t* name : names) {
        clients.push_back(std::make_unique<NetSession>());
        NetSession& c = *clients.back();
        ASSERT_EQ(DP_Create(c, false, kNetGameSessionKey, 1, name, 1, 0), 0);
        ASSERT_EQ(DP_EnumHosts(c, "", false, 1, c.hosts, c.asyncHandle, 200), 0);
    }
    Run(400);
    for (auto& c : clients) {
        NetHostEntry* e = c->hosts.load();
        ASSERT_TRUE(e);
        c->appDesc = e->desc;
        c->hostAddress = e->hostAddress;
        FreeHostList(*c, c->hosts);
    }
    // Every connect goes out before the host hears any of them.
    for (auto& c : clients) ASSERT_EQ(DP_Conect(*c, nullptr, u""), 0);
    Run(100);
    const char16_t* const expect[] = {u"Ann#01", u"Ann#02", u"Bob", u"Bob#01"};
    std::vector<std::u16string> hostNames;
    for (NetPlayer* p = host->players.load(); p; p = p->next.load())
        if (p->active.load()) hostNames.push_back(Name(p->name.data(), p->name.size()));
    std::sort(hostNames.begin(), hostNames.end());
    for (size_t i = 0; i < clients.size(); ++i) {
        SCOPED_TRACE(i);
        ASSERT_EQ(clients[i]->state.load(), 1);
        EXPECT_EQ(Name(clients[i]->ownName.data()), expect[i]);
        // The host's record carries the name it gave, not the one asked for.
        EXPECT_EQ(hostNames[i], expect[i]);
    }
    // A joined player cannot rename itself.
    sys::NetSetClientInfo(clients[0]->client, u"NNNNNNNNNNNNN");
    Run(50);
    for (NetPlayer* p = host->players.load(); p; p = p->next.load())
        EXPECT_NE(Name(p->name.data(), p->name.size()), u"NNNNNNNNNNNNN");
    // Once created, nothing stays reserved: the next Ann is numbered after the live ones.
    EXPECT_EQ(DeduplicatePlayerName(*host, u"Ann"), u"Ann#03");
    for (const NetNameReservation& r : host->nameReservations) EXPECT_FALSE(r.used);
}

TEST_F(SessionLayer, EndReasons) {
    Host();
    // Removed by the host with a reason.
    NetSession& slow = Join(u"Slow");
    ASSERT_EQ(slow.state.load(), 1);
    NetPlayer* p = host->players.load();
    ASSERT_TRUE(p);
    EXPECT_EQ(DestroyClient(*host, p, NetEndTooSlow), 0);
    Run(50);
    EXPECT_EQ(slow.endReason.load(), NetEndTooSlow);
    EXPECT_EQ(slow.state.load(), -1);
    EXPECT_EQ(CountEvents(NetEventSessionEnded, &slow), 1);
    EXPECT_EQ(DP_Lock(slow, true), -1);  // no callback runs after the end
    EXPECT_EQ(
        DP_Send(slow, 1, "x", nullptr, nullptr, kNetSendGuaranteedNoLoopback, kNetSendTimeoutMs),
        -1);
    // A wrong key is refused: the connection fails.
    NetSession& wrong = Join(u"Key", kNetServerSessionKey);
    EXPECT_EQ(wrong.state.load(), -2);
    EXPECT_EQ(wrong.endReason.load(), NetEndConnectFailed);
    // The host quits.
    NetSession& stay = Join(u"Stay");
    ASSERT_EQ(stay.state.load(), 1);
    EXPECT_EQ(Shutdown(*host), 4);
    Run(50);
    EXPECT_EQ(stay.endReason.load(), NetEndSessionEnded);
    EXPECT_EQ(stay.state.load(), -1);
    ExpectCountersAtZero(*host);
    for (auto& c : clients) ExpectCountersAtZero(*c);
}

TEST_F(SessionLayer, ResponsesUpdateTheirEntryAndOldEntriesExpire) {
    Host();
    clients.push_back(std::make_unique<NetSession>());
    NetSession& c = *clients.back();
    ASSERT_EQ(DP_Create(c, false, kNetGameSessionKey, 1, u"Eve", 1, 0), 0);
    DP_SetHandler(c, Record);
    ASSERT_EQ(DP_EnumHosts(c, "", false, 0, c.hosts, c.asyncHandle, kNetEnumTimeoutMs), 0);
    Run(3000);  // a search repeats its query
    ASSERT_GE(CountEvents(NetEventHostFound, &c), 3);
    NetHostEntry* e = c.hosts.load();
    ASSERT_TRUE(e);
    EXPECT_EQ(e->next.load(), nullptr);  // one row, however many answers
    EXPECT_EQ(e->desc.currentPlayers, 1u);
    EXPECT_EQ(Name(e->desc.sessionName.c_str()), u"Room");
    c.hostsChanged = 0;
    NetSession& other = Join(u"Bob");
    ASSERT_EQ(other.state.load(), 1);
    Run(1500);
    EXPECT_EQ(c.hosts.load(), e);
    EXPECT_EQ(e->next.load(), nullptr);
    EXPECT_EQ(e->desc.currentPlayers, 2u);
    EXPECT_TRUE(c.hostsChanged.load());
    EXPECT_EQ(ExpireHosts(c, c.hosts, kNetHostExpiryMs), 0);
    EXPECT_EQ(ExpireHosts(c, c.hosts, -1), 0);
    // The host goes; its entry ages out.
    Shutdown(*host);
    Run(kNetHostExpiryMs + 100);
    EXPECT_EQ(ExpireHosts(c, c.hosts, kNetHostExpiryMs), 1);
    EXPECT_FALSE(e->valid.load());
    EXPECT_EQ(DP_StopAsync(c, c.asyncHandle, 0), 0);
    Run(10);
    ExpectCountersAtZero(c);
}

TEST_F(SessionLayer, EnumAddressTexts) {
    struct Case {
        const char* text;
        bool url;
        bool ok;
        const char* host;
        uint16_t port;
    };
    const Case cases[] = {
        {"", false, true, "", 0},
        {"10.0.0.7", false, true, "10.0.0.7", 0},
        {"10.0.0.7:2302", false, true, "10.0.0.7", 2302},
        {"box:0", false, true, "box", 0},
        {"box:65535", false, true, "box", 65535},
        {"box:65536", false, true, "box", 0},
        {"box:12ab", false, true, "box", 12},
        {"ab&cd:77", false, true, "ab", 77},
        {"ab/cd", false, true, "ab", 0},
        {"\x01"
         "ab",
         false, true, "", 0},
        {":2302", false, true, "", 2302},
        {"qf2:/hostname=1.2.3.4;port=9", true, true, "1.2.3.4", 9},
        {"qf2:/hostname=box", true, true, "box", 0},
        {"qf2:/hostname=box;port=0", true, false, "", 0},
        {"qf2:/hostname=box;port=70000", true, false, "", 0},
        {"qf2:/hostname=;port=5", true, false, "", 0},
        {"qf2:/hostname=a b;port=5", true, false, "", 0},
        {"http://box", true, false, "", 0},
    };
    for (const Case& k : cases) {
        SCOPED_TRACE(k.text);
        sys::NetAddress a;
        EXPECT_EQ(ParseEnumAddress(k.text, k.url, a), k.ok);
        if (!k.ok) continue;
        EXPECT_EQ(a.host, k.host);
        EXPECT_EQ(a.port, k.port);
    }
    // A long text is cut, never overrun.
    const std::string longText(1000, 'a');
    sys::NetAddress a;
    EXPECT_TRUE(ParseEnumAddress(longText.c_str(), false, a));
    EXPECT_EQ(a.host.size(), kNetAddressTextMax);

    NetSession c;
    ASSERT_EQ(DP_Create(c, false, 0, 1, u"Eve", 1, 0), 0);
    EXPECT_EQ(DP_EnumHosts(c, "bad_name", false, 1, c.hosts, c.asyncHandle, 100), -1);
    EXPECT_EQ(DP_EnumHosts(c, "qf2:/x", true, 1, c.hosts, c.asyncHandle, 100), -1);
    EXPECT_EQ(c.pendingAsync.load(), 0);
    EXPECT_EQ(DP_EnumHosts(*host, "", false, 1, host->hosts, host->asyncHandle, 100), -2);
    // A target host gets the port range of that host; no target, loopback's.
    EXPECT_EQ(DP_EnumHosts(c, "10.1.2.3", false, 1, c.hosts, c.asyncHandle, 100), 0);
    Run(200);
    std::vector<uint16_t> ports;
    for (const sys::NetAddress& d : sys::NetNullDatagramDestinations()) {
        EXPECT_EQ(d.host, "10.1.2.3");
        ports.push_back(d.port);
    }
    ASSERT_EQ(ports.size(), static_cast<size_t>(sys::kNetPortRange));
    EXPECT_EQ(ports.front(), kPort);
    EXPECT_EQ(ports.back(), kPort + sys::kNetPortRange - 1);
    ExpectCountersAtZero(c);
    Shutdown(c);
}

TEST_F(SessionLayer, SendRefusalsAndSendsToAll) {
    Host();
    EXPECT_EQ(
        DP_Send(*host, 3, "abc", nullptr, nullptr, kNetSendGuaranteedNoLoopback, kNetSendTimeoutMs),
        0);
    EXPECT_EQ(host->pendingSends.load(), 0);  // nobody to send to
    NetSession never;
    EXPECT_EQ(
        DP_Send(never, 3, "abc", nullptr, nullptr, kNetSendGuaranteedNoLoopback, kNetSendTimeoutMs),
        -2);
    NetSession& a = Join(u"A");
    NetSession& b = Join(u"B");
    ASSERT_EQ(a.state.load(), 1);
    ASSERT_EQ(b.state.load(), 1);
    Events().clear();
    EXPECT_EQ(
        DP_Send(*host, 3, "abc", nullptr, nullptr, kNetSendGuaranteedNoLoopback, kNetSendTimeoutMs),
        0);
    EXPECT_EQ(host->pendingSends.load(), 2);
    std::vector<uint8_t> big(sys::kNetMaxMessageBytes + 1);
    EXPECT_EQ(DP_Send(a, static_cast<int>(big.size()), big.data(), nullptr, nullptr,
                      kNetSendGuaranteedNoLoopback, kNetSendTimeoutMs),
              -1);
    EXPECT_EQ(
        DP_Send(a, 2, "hi", nullptr, nullptr, kNetSendGuaranteedNoLoopback, kNetSendTimeoutMs), 0);
    Run(50);
    EXPECT_EQ(CountEvents(NetEventReceive, &a), 1);
    EXPECT_EQ(CountEvents(NetEventReceive, &b), 1);
    ASSERT_EQ(CountEvents(NetEventReceive, host.get()), 1);
    for (const Seen& s : Events())
        if (s.session == host.get() && s.event == NetEventReceive) {
            EXPECT_EQ(s.data, (std::vector<uint8_t>{'h', 'i'}));
            EXPECT_EQ(Name(s.player->name.data(), kNetPlayerNameSlots), u"A");
        }
    // A player who left is refused.
    NetPlayer* left = nullptr;
    for (NetPlayer* p = host->players.load(); p; p = p->next.load())
        if (Name(p->name.data(), kNetPlayerNameSlots) == u"B") left = p;
    ASSERT_TRUE(left);
    Shutdown(b);
    Run(100);
    EXPECT_TRUE(left->left.load());
    EXPECT_EQ(
        DP_Send(*host, 1, "x", left, nullptr, kNetSendGuaranteedNoLoopback, kNetSendTimeoutMs), -1);
    int messages = -1, bytes = -1;
    EXPECT_EQ(DP_GetSendStat(*host, 0, &messages, &bytes, 0), 0);
    EXPECT_EQ(messages, 0);
    ExpectCountersAtZero(*host);
    ExpectCountersAtZero(a);
    // The round trip is there from the connect on.
    sys::NetConnectionInfo info;
    EXPECT_EQ(DP_GetTranferInfo(a, 0, &info), 0);
}

// A send the transport refuses at once completes never, so it must count nothing.
TEST_F(SessionLayer, SendsTheTransportRefusesCountNothing) {
    Host();
    NetSession& a = Join(u"A");
    NetSession& b = Join(u"B");
    ASSERT_EQ(a.state.load(), 1);
    ASSERT_EQ(b.state.load(), 1);
    Run(50);
    Events().clear();
    // To all: the first player's send fails, the second's goes.
    sys::NetNullFailNextSend();
    EXPECT_EQ(
        DP_Send(*host, 3, "abc", nullptr, nullptr, kNetSendGuaranteedNoLoopback, kNetSendTimeoutMs),
        0);
    EXPECT_EQ(host->pendingSends.load(), 1);
    // To the server: refused, and said so.
    sys::NetNullFailNextSend();
    EXPECT_EQ(
        DP_Send(a, 2, "hi", nullptr, nullptr, kNetSendGuaranteedNoLoopback, kNetSendTimeoutMs), -1);
    EXPECT_EQ(a.pendingSends.load(), 0);
    Run(50);
    EXPECT_EQ(CountEvents(NetEventReceive, &a) + CountEvents(NetEventReceive, &b), 1);
    EXPECT_EQ(CountEvents(NetEventReceive, host.get()), 0);
    ExpectCountersAtZero(*host);
    ExpectCountersAtZero(a);
    // The hook fails one send only: the next one goes.
    EXPECT_EQ(
        DP_Send(a, 2, "hi", nullptr, nullptr, kNetSendGuaranteedNoLoopback, kNetSendTimeoutMs), 0);
    Run(50);
    EXPECT_EQ(CountEvents(NetEventReceive, host.get()), 1);
    ExpectCountersAtZero(a);
    // Shutting down with nothing outstanding does not wait.
    const uint32_t start = NetNowMs();
    Shutdown(*host);
    EXPECT_LT(NetNowMs() - start, 100u);
    ExpectCountersAtZero(*host);
}

TEST_F(SessionLayer, SendStatOfAnUnconnectedSessionIsZero) {
    NetSession c;
    ASSERT_EQ(DP_Create(c, false, 0, 1, u"Eve", 1, 0), 0);
    int messages = 5, bytes = 5;
    EXPECT_EQ(DP_GetSendStat(c, 0, &messages, &bytes, 0), -1);
    EXPECT_EQ(messages, 0);
    EXPECT_EQ(bytes, 0);
    Shutdown(c);
}

TEST_F(SessionLayer, ShutdownSteps) {
    // Never created: 0 -> 2 -> 3, done on the third call.
    NetSession never;
    int step = 0;
    EXPECT_EQ(DP_Shutdown(never, step, kNetShutdownLimitMs), 0);
    EXPECT_EQ(step, 2);
    EXPECT_EQ(DP_Shutdown(never, step, kNetShutdownLimitMs), 0);
    EXPECT_EQ(step, 3);
    EXPECT_EQ(DP_Shutdown(never, step, kNetShutdownLimitMs), 1);
    EXPECT_EQ(step, -1);
    EXPECT_EQ(DP_Shutdown(never, step, kNetShutdownLimitMs), 0);

    // Sends to a peer gone silent keep step 1 waiting up to the limit.
    sys::NetConfig c = sys::NetGetConfig();
    c.sendTimeoutMs = 60000;
    c.keepAliveTimeoutMs = 60000;
    sys::NetSetConfig(c);
    Host();
    NetSession& a = Join(u"A");
    ASSERT_EQ(a.state.load(), 1);
    sys::NetNullKillLinks(a.client);
    EXPECT_EQ(
        DP_Send(*host, 1, "x", nullptr, nullptr, kNetSendGuaranteedNoLoopback, kNetSendTimeoutMs),
        0);
    EXPECT_EQ(host->pendingSends.load(), 1);
    const uint32_t start = NetNowMs();
    Shutdown(*host);
    EXPECT_GE(NetNowMs() - start, static_cast<uint32_t>(kNetShutdownLimitMs));
    ExpectCountersAtZero(*host);  // closing completed the send
    // A running host search does not hold the shutdown up.
    NetSession& s = *clients.emplace_back(std::make_unique<NetSession>());
    ASSERT_EQ(DP_Create(s, false, 0, 1, u"S", 1, 0), 0);
    ASSERT_EQ(DP_EnumHosts(s, "", false, 0, s.hosts, s.asyncHandle, kNetEnumTimeoutMs), 0);
    Run(100);
    const uint32_t t = NetNowMs();
    Shutdown(s);
    EXPECT_LT(NetNowMs() - t, 100u);
    ExpectCountersAtZero(s);
}

TEST_F(SessionLayer, ThrottleAndLock) {
    for (int i = 0; i < 9; ++i) EXPECT_EQ(NetThrottle(10), 1) << i;
    EXPECT_EQ(NetThrottle(10), 0);
    EXPECT_EQ(NetThrottle(10), 1);
    NetSession s;
    EXPECT_EQ(DP_Lock(s, true), 0);
    EXPECT_EQ(DP_Lock(s, false), 0);
    s.closing = 1;
    EXPECT_EQ(DP_Lock(s, true), -1);
}

TEST_F(SessionLayer, TextsAndLobbyMessage) {
    char out[6];
    NetStrCopy(out, "abcdefgh", sizeof out);
    EXPECT_STREQ(out, "abcde");
    NetStrCopy(out, nullptr, sizeof out);
    EXPECT_STREQ(out, "");
    NetStrCopy(out, "ab", sizeof out);
    NetStrAppend(out, "cdefg", sizeof out);
    EXPECT_STREQ(out, "abcde");
    char16_t wide[8];
    NetTextToUtf16("Caf\xe9", wide, 8);
    EXPECT_EQ(Name(wide, 8), u"Caf\u00e9");
    const char16_t odd[] = {u'a', 0x263A, 0};
    char narrow[8];
    NetTextFromUtf16(odd, narrow, sizeof narrow);
    EXPECT_STREQ(narrow, "a?");
    LobbyMessage m;
    EXPECT_EQ(LobbyMessageLength(m), 9);
    NetStrCopy(m.text.data(), "hello", m.text.size());
    EXPECT_EQ(LobbyMessageLength(m), 14);
}

// The language of the test: Japanese (code page 932) until the end of the scope.
struct JapaneseLanguage {
    JapaneseLanguage() { Language.LanguageId = kJapaneseLanguageId; }
    ~JapaneseLanguage() { ResetLanguageStringsState(); }
    static constexpr int kJapaneseLanguageId = 16;
};

// Two-byte characters of code page 932; some trail bytes are ASCII letters and braces, so a
// cut inside one leaves a wrong character rather than an invalid byte.
constexpr const char* kTaro = "\x91\xbe\x98\x59";             // 太郎
constexpr const char* kBob = "\x83\x7b\x83\x75";              // ボブ
constexpr const char* kNihongo = "\x93\xfa\x96\x7b\x8c\xea";  // 日本語

TEST_F(SessionLayer, NamesTravelInTheLanguagesCodePageAndAreCutOnlyBetweenCharacters) {
    const JapaneseLanguage japanese;
    struct ToWide {
        const char* text;
        size_t slots;
        std::u16string expected;
    };
    for (const ToWide& c :
         {ToWide{kNihongo, 8, u"\u65e5\u672c\u8a9e"}, ToWide{kNihongo, 3, u"\u65e5\u672c"},
          ToWide{"Ann\x82", 8, u"Ann?"},  // a lead byte without its trail
          ToWide{"Bob", 8, u"Bob"}}) {
        SCOPED_TRACE(c.text);
        char16_t wide[8] = {u'x', u'x', u'x', u'x', u'x', u'x', u'x', u'x'};
        NetTextToUtf16(c.text, wide, c.slots);
        EXPECT_EQ(Name(wide, c.slots), c.expected);
    }
    struct ToNarrow {
        std::u16string text;
        size_t size;
        std::string expected;
    };
    for (const ToNarrow& c :
         {ToNarrow{u"\u65e5\u672c\u8a9e", 7, kNihongo},
          ToNarrow{u"\u65e5\u672c\u8a9e", 6, "\x93\xfa\x96\x7b"},
          ToNarrow{u"\u30dc\u30d6", 4, "\x83\x7b"}, ToNarrow{u"B\u263a", 4, "B?"}}) {
        SCOPED_TRACE(c.size);
        char narrow[8];
        NetTextFromUtf16(c.text.c_str(), narrow, c.size);
        EXPECT_EQ(std::string(narrow), c.expected);
    }
    // 8-bit copies and the lobby's messages keep whole characters too.
    struct Copy {
        const char* text;
        size_t size;
        std::string expected;
    };
    for (const Copy& c :
         {Copy{kBob, 4, "\x83\x7b"}, Copy{kBob, 5, kBob}, Copy{"Bobby", 4, "Bob"}}) {
        SCOPED_TRACE(c.size);
        char out[8];
        NetStrCopy(out, c.text, c.size);
        EXPECT_EQ(std::string(out), c.expected);
    }
    // A field without a terminator is read no further than the cut.
    const char field[4] = {'\x83', '\x7b', '\x83', '\x75'};
    EXPECT_EQ(NetTextFitBytes(field, 3), 2u);
    EXPECT_EQ(NetTextFitBytes(field, 4), 4u);
    char joined[8] = "A";
    NetStrAppend(joined, kBob, 4);
    EXPECT_EQ(std::string(joined), "A\x83\x7b");
    std::string line;
    while (line.size() < static_cast<size_t>(kLobbyMessageTextChars)) line += kTaro;
    // Two-byte characters only: the message's last byte would be a character's first.
    ASSERT_EQ(kLobbyMessageTextChars % 2, 1);
    const LobbyMessage m = MakeLobbyMessage(LM_CHAT, line.c_str());
    EXPECT_EQ(std::string(m.text.data()), line.substr(0, kLobbyMessageTextChars - 1));
}

TEST_F(SessionLayer, ADoubleByteNameIsCutInTheSessionAndNumberedWhole) {
    const JapaneseLanguage japanese;
    // As the connect step gives them: the nicknames in the code page.
    char16_t taro[kNetTextSlots];
    NetTextToUtf16(kTaro, taro, kNetTextSlots);
    Host(taro);
    NetSession& twin = Join(taro);
    ASSERT_EQ(twin.state.load(), 1);
    char name[kNetTextSlots];
    NetTextFromUtf16(twin.ownName.data(), name, sizeof name);
    EXPECT_EQ(std::string(name), std::string(kTaro) + "#01");
    // Eleven characters: the session keeps ten, all of them whole.
    std::string eleven;
    for (int i = 0; i < 4; ++i) eleven += kNihongo;
    eleven.resize(22);
    char16_t wide[kNetTextSlots];
    NetTextToUtf16(eleven.c_str(), wide, kNetTextSlots);
    NetSession& longer = Join(wide);
    EXPECT_EQ(Name(longer.ownName.data()).size(), 10u);
    NetTextFromUtf16(longer.ownName.data(), name, sizeof name);
    EXPECT_EQ(std::string(name), eleven.substr(0, 20));
}

}  // namespace

namespace {

TEST_F(SessionLayer, EnumRequestsLinkAtTheHeadAndEveryOneIsCancelledBeforeItIsFreed) {
    Host();
    NetSession probe;
    ASSERT_EQ(DP_Create(probe, false, kNetGameSessionKey, 1, u"Probe", 0, 0), 0);
    const std::string url = "qf2:/hostname=127.0.0.1;port=" + std::to_string(kPort);
    // Until cancelled: it keeps answering after its first answer.
    ASSERT_EQ(AddEnumRequest(probe, url.c_str(), true, 0, kNetEnumTimeoutMs), 0);
    EXPECT_EQ(AddEnumRequest(probe, "hostname=nowhere", true, 1, kNetEnumTimeoutMs), -1);
    const auto requests = EnumRequestsOf(probe);
    ASSERT_EQ(requests.size(), 2u);
    EXPECT_EQ(requests[0]->asyncHandle.load(), 0u);  // the newest, which did not start
    EXPECT_NE(requests[1]->asyncHandle.load(), 0u);
    Run(1500);
    EXPECT_NE(requests[1]->hosts.load(), nullptr);
    EXPECT_EQ(probe.hostsChanged.load(), 1);
    // Answered and still running: freed only after its cancel, and its one completion comes.
    FreeEnumRequests(probe);
    EXPECT_TRUE(EnumRequestsOf(probe).empty());
    Run(3000);
    EXPECT_EQ(probe.pendingAsync.load(), 0);
    Shutdown(probe);
}

// The lobby's handler links requests on a network thread while the main thread frees them.
TEST(EnumRequestThreads, RequestsAddedOnAnotherThreadWhileTheMainThreadFreesThem) {
    sys::SetNetBackend(sys::Backend::Real);
    sys::NetConfig c;
    c.defaultPort = testports::FreePortBase(sys::kNetPortRange);
    ASSERT_NE(c.defaultPort, 0);
    sys::NetSetConfig(c);
    auto host = std::make_unique<NetSession>();
    auto probe = std::make_unique<NetSession>();
    ASSERT_EQ(DP_Create(*host, true, kNetGameSessionKey, 4, u"Host", 1, 0), 0);
    ASSERT_EQ(DP_Conect(*host, u"Game", u""), 0);
    DP_SetClosed(*host, false);
    ASSERT_EQ(DP_Create(*probe, false, kNetGameSessionKey, 1, u"Probe", 0, 0), 0);
    const std::string url = "qf2:/hostname=127.0.0.1;port=" + std::to_string(c.defaultPort);
    constexpr int kRequests = 200;
    std::atomic<int> added{0};
    std::thread adder([&] {
        for (int i = 0; i < kRequests; ++i) {
            AddEnumRequest(*probe, url.c_str(), true, 0, kNetEnumTimeoutMs);
            added += 1;
        }
    });
    int frees = 0;
    while (added.load() < kRequests) {
        FreeEnumRequests(*probe);
        ++frees;
    }
    adder.join();
    FreeEnumRequests(*probe);
    EXPECT_TRUE(EnumRequestsOf(*probe).empty());
    EXPECT_GT(frees, 0);
    for (NetSession* s : {probe.get(), host.get()}) {
        int step = 0;
        while (DP_Shutdown(*s, step, kNetShutdownLimitMs) == 0) {
        }
        EXPECT_EQ(s->pendingAsync.load(), 0);
    }
    sys::ClearNetBackend();
    sys::NetSetConfig(sys::NetConfig{});
}

}  // namespace
