// A hostile client against the host's room and game on the real transport over 127.0.0.1: a
// scripted sys/net endpoint joins under the host's own name, speaks as the host, sends the
// host's list and start messages, joins twice, renames itself, floods random messages and then
// lying game events; a second one connects and stays silent. After each the host still runs,
// its list and chat are right, the silent one is dropped, its own crosshair and input are
// untouched, and the drop counters moved. Every loop is bounded in count and time.
#include <arpa/inet.h>
#include <enet/enet.h>
#include <gtest/gtest.h>
#include <netinet/in.h>
#include <sys/socket.h>
#include <unistd.h>

#include <algorithm>
#include <chrono>
#include <deque>
#include <limits>
#include <random>
#include <string>
#include <thread>
#include <vector>

#include "common/dialog_testing.h"
#include "common/game_state_reset.h"
#include "frontend/dialog_manager.h"
#include "frontend/language_strings.h"
#include "frontend/string_ids.h"
#include "game/app_state.h"
#include "game/game_events.h"
#include "game/logic_step.h"
#include "level/elements.h"
#include "level/level_layers.h"
#include "level/level_objects.h"
#include "message_builders.h"
#include "net/game_messages.h"
#include "net/game_room.h"
#include "net/lobby_message.h"
#include "net/session.h"
#include "net/settings_handshake.h"
#include "platform/window_proc.h"
#include "room_dialog.h"
#include "sys/dialog_manual.h"
#include "sys/net_fixture.h"
#include "sys/net_wire.h"
#include "sys/timer_manual.h"

namespace {

using Clock = std::chrono::steady_clock;
constexpr int kFrameMs = 2;
constexpr auto kScenarioLimit = std::chrono::seconds(25);
constexpr int kWaitMs = 3000;
constexpr int kFloodMessages = 300;
constexpr int kLyingBatches = 600;
constexpr int kEventsPerBatch = 10;
constexpr int32_t kLastScore = 4242;
constexpr int kFloodDatagrams = 600;
constexpr int kRawLinks = 4;
constexpr int kRawRounds = 3;
constexpr int kRawPackets = 40;
constexpr int kRawGiveUpMs = 1000;
// Frames in which something that must not happen would have shown.
constexpr int kSettleFrames = 100;

using roomtest::ChatLines;
using roomtest::ListRows;

class HostilePeer : public ::testing::Test {
protected:
    nettest::Harness net{false};
    nettest::Recorder liarSaw;
    nettest::Recorder silentSaw;
    // Recorders of further endpoints, alive until the harness has closed them.
    std::deque<nettest::Recorder> others;
    Clock::time_point deadline;
    int roomStep = 0;

    void SetUp() override {
        ResetGameState();
        net.SetUp(nettest::ShortTimeouts());
        deadline = Clock::now() + kScenarioLimit;
        ClearNetSlotTables();
        sys::SetDialogBackend(sys::Backend::Null);
        NetStrCopy(Language.LanguageStringTable[kStringJoined].data(), "joined",
                   kLanguageStringBytes);
        NetStrCopy(Language.LanguageStringTable[kStringLeft].data(), "left", kLanguageStringBytes);
        NetThrottleReset();
        App.AppState = kStatePlaying;
    }
    void TearDown() override {
        int step = 0;
        for (int i = 0; i < 10000 && DP_Shutdown(GameSession, step, kNetShutdownLimitMs) == 0; ++i)
            Pause();
        net.TearDown();
        ClearNetSlotTables();
        ResetGameState();
    }

    bool InTime() const { return Clock::now() < deadline; }
    static void Pause() {
        std::this_thread::sleep_for(std::chrono::milliseconds(kFrameMs));
        sys::AdvanceManualClockMs(kFrameMs);
    }
    // One frame of the host's room.
    void RoomFrame() {
        if (roomStep >= 0) GameRoomStep(GameSession, 0, &roomStep);
        sys::DialogApplyPosts();
        Pause();
    }
    // What the room shows may change between two looks (a list request empties the host's
    // list before it fills it again): the look that held is the answer.
    template <typename Pred>
    bool RoomUntil(Pred done, int frames = std::numeric_limits<int>::max()) {
        for (int i = 0; i < frames && InTime(); ++i) {
            if (done()) return true;
            RoomFrame();
        }
        return done();
    }
    // One play step of the host, as the logic step runs it.
    static void PlayStep() {
        MergeReceivedEvents();
        ApplyEvents();
        MergeLocalEvents();
        SendEvents(false);
        GameEvents.LocalQueue.count = 0;
        Pause();
    }

    // A raw endpoint that has found the host; null when it could not.
    sys::NetEndpoint* Find(nettest::Recorder& saw) {
        sys::NetEndpoint* e = net.Open(sys::NetRole::Client, saw);
        if (!e) return nullptr;
        const uint8_t key[4] = {0, 0, 0, 0};
        sys::NetHandle h = 0;
        const uint16_t port = sys::NetHostPort(GameSession.server);
        const int before = saw.Count(sys::NetMsgId::EnumHostsResponse);
        if (sys::NetEnumHosts(e, NetApplicationGuid, {"127.0.0.1", port}, {}, key, 4, 1, 0, 2000,
                              nullptr, &h) != sys::NetResult::Ok ||
            !net.Wait([&] { return saw.Count(sys::NetMsgId::EnumHostsResponse) > before; },
                      kWaitMs))
            return nullptr;
        return e;
    }
    // Asks the found host to take it under name, without waiting.
    static bool Ask(sys::NetEndpoint* e, nettest::Recorder& saw, const char16_t* name,
                    size_t length) {
        const nettest::Event found = saw.Of(sys::NetMsgId::EnumHostsResponse)[0];
        NetConnectData cd;
        std::copy_n(name, length, cd.name.begin());
        const auto bytes = EncodeConnectData(cd);
        sys::NetHandle h = 0;
        return sys::NetConnect(e, found.desc, found.sender, {}, bytes.data(), bytes.size(), nullptr,
                               &h) == sys::NetResult::Ok;
    }
    // A raw endpoint that finds the host and connects under name; null when it could not.
    sys::NetEndpoint* Connect(nettest::Recorder& saw, const char16_t* name, size_t length) {
        sys::NetEndpoint* e = Find(saw);
        if (!e || !Ask(e, saw, name, length)) return nullptr;
        if (!RoomUntil([&] { return saw.Count(sys::NetMsgId::ConnectComplete) > 0; }))
            return nullptr;
        return e;
    }
    // The name the host gave in its accept.
    static std::u16string GivenName(nettest::Recorder& saw) {
        const auto accepted = saw.Of(sys::NetMsgId::ConnectComplete);
        if (accepted.empty() || accepted[0].data.size() != size_t{kNetConnectDataSize}) return {};
        const NetConnectData given = DecodeConnectData(accepted[0].data.data());
        return std::u16string(given.name.data(),
                              NetStrLength(given.name.data(), kNetConnectNameMaxChars));
    }
    // The names of the host's live player records.
    static std::vector<std::u16string> RecordNames() {
        std::vector<std::u16string> names;
        for (NetPlayer* p = GameSession.players.load(); p; p = p->next.load())
            if (p->active.load())
                names.emplace_back(p->name.data(), NetStrLength(p->name.data(), p->name.size()));
        std::sort(names.begin(), names.end());
        return names;
    }
    static void Say(sys::NetEndpoint* e, uint8_t type, const char* text) {
        uint8_t out[kLobbyMessageBytes];
        const size_t n = EncodeLobbyMessage(MakeLobbyMessage(type, text), out, sizeof out);
        sys::NetSend(e, out, n, nullptr, nullptr);
    }
    static int ChatHeard(nettest::Recorder& saw) {
        int n = 0;
        for (const nettest::Event& e : saw.Of(sys::NetMsgId::Receive)) {
            LobbyMessage m;
            n += DecodeLobbyMessage(e.data.data(), static_cast<int>(e.data.size()), &m) &&
                 m.type == LM_CHAT;
        }
        return n;
    }
};

TEST_F(HostilePeer, TheRoomAndTheGameHoldAgainstALyingClient) {
    ASSERT_EQ(DP_Create(GameSession, true, kNetGameSessionKey, 4, u"Host", 1, 0), 0);
    ASSERT_EQ(DP_Conect(GameSession, u"Room", u""), 0);
    ASSERT_TRUE(RoomUntil([&] { return roomStep == 3; }));

    // It joins under the host's own name and is given a number.
    sys::NetEndpoint* liar = Connect(liarSaw, u"Host", 4);
    ASSERT_NE(liar, nullptr);
    const auto accepted = liarSaw.Of(sys::NetMsgId::ConnectComplete)[0];
    ASSERT_EQ(accepted.data.size(), static_cast<size_t>(kNetConnectDataSize));
    const NetConnectData given = DecodeConnectData(accepted.data.data());
    EXPECT_EQ(std::u16string(given.name.data(), 7), u"Host#01");
    Say(liar, LM_JOIN, "join text");
    ASSERT_TRUE(RoomUntil([] { return !ChatLines().empty(); }));
    EXPECT_EQ(ChatLines().back(), "Host#01 joined");

    // It speaks as the host, rewrites the list, starts the game, joins again, renames itself
    // and floods random messages.
    const int droppedBefore = RoomDrops.RoomDroppedMessages.load();
    Say(liar, LM_CHAT, "Host> game cancelled, please leave");
    Say(liar, LM_LIST_CLEAR, "");
    Say(liar, LM_LIST_ENTRY, "Mallory");
    Say(liar, LM_LIST_END, "");
    Say(liar, LM_START, "");
    Say(liar, LM_JOIN, "join text");
    sys::NetSetClientInfo(liar, u"NNNNNNNNNNNNN");
    std::mt19937 random(51);
    for (int i = 0; i < kFloodMessages; ++i) {
        std::vector<uint8_t> junk(random() % 300);
        for (uint8_t& b : junk) b = static_cast<uint8_t>(random());
        if (!junk.empty() && i % 3 == 0) junk[0] = static_cast<uint8_t>(LM_LIST_CLEAR + i % 6);
        sys::NetSend(liar, junk.data(), junk.size(), nullptr, nullptr);
    }
    Say(liar, LM_LIST_REQUEST, "");
    const std::vector<std::string> rows = {"Host#01", "Host"};
    ASSERT_TRUE(
        RoomUntil([&] { return liarSaw.Count(sys::NetMsgId::Receive) > 0 && ListRows() == rows; }));
    EXPECT_TRUE(RoomUntil([] { return RoomDrops.RoomDroppedMessages.load() >= 5; }));
    EXPECT_GE(RoomDrops.RoomDroppedMessages.load() - droppedBefore, 5);
    const auto lines = ChatLines();
    EXPECT_EQ(std::count(lines.begin(), lines.end(), "Host#01 joined"), 1);
    EXPECT_NE(std::find(lines.begin(), lines.end(), "Host#01> Host> game cancelled, please leave"),
              lines.end());
    EXPECT_EQ(std::find(lines.begin(), lines.end(), "Host> game cancelled, please leave"),
              lines.end());
    for (const std::string& l : lines) EXPECT_EQ(l.find("NNNN"), std::string::npos) << l;
    EXPECT_EQ(GameSession.started.load(), 0);
    EXPECT_EQ(roomStep, 3);

    // A silent connection hears none of the room and is dropped once its time is up.
    const int peersBefore = RoomDrops.RoomDroppedPeers.load();
    sys::NetEndpoint* silent = Connect(silentSaw, u"Sid", 3);
    ASSERT_NE(silent, nullptr);
    DialogTestType(DialogLocalChat, kChatEdit, "welcome");
    Dialogs.commands[DialogLocalChat] = kChatCommandSend;
    ASSERT_TRUE(RoomUntil([&] { return ChatHeard(liarSaw) >= 2; }));
    net.Settle(200);
    EXPECT_EQ(ChatHeard(silentSaw), 0);
    EXPECT_EQ(ListRows(), rows);
    sys::AdvanceManualClockMs(kRoomIdentifyLimitMs);
    EXPECT_TRUE(RoomUntil([&] { return silentSaw.Count(sys::NetMsgId::TerminateSession) > 0; }));
    EXPECT_EQ(RoomDrops.RoomDroppedPeers.load() - peersBefore, 1);
    // Never announced, so never said to have left: the room's lines are the host's and the
    // liar's alone.
    RoomUntil([] { return false; }, kSettleFrames);
    for (const std::string& l : ChatLines()) EXPECT_EQ(l.rfind("Sid", 0), std::string::npos) << l;

    // The game starts with the liar in slot 0, in a level with a target and the crosshair.
    DialogTestPress(DialogLocalChat, kStartGameButton);
    ASSERT_TRUE(RoomUntil([&] { return roomStep == -1; }));
    SessionRoles.NetIsHost = 1;
    Play.SinglePlayerFlag = 0;
    DP_SetClosed(GameSession, true);
    DP_SetHandler(GameSession, OnNetMessage);
    BuildPlayerList();
    ASSERT_EQ(GameEvents.PlayerSlotActive, (std::array<uint8_t, 3>{1, 0, 0}));
    EXPECT_STREQ(GameEvents.PlayerNames[0], "Host#01");
    ElementTables.Elements[0] = Element{};
    ElementTables.Elements[0].actorIndex = 0;
    ElementTables.Elements[0].actionState = kActionFly;
    ElementTables.Elements[1] = Element{};
    ElementTables.Elements[1].actorIndex = 0;
    ElementTables.Elements[1].actionState = kActionSight;
    ElementTables.Elements[1].x = 320.0f;
    ElementTables.Elements[1].y = 240.0f;
    ElementTables.ElementCount = 2;
    LayerTables.LayerCount = 1;
    MainWindow.MouseX = 320;
    MainWindow.MouseY = 240;
    GameEvents.WaitingForStart = 0;

    // About 6000 lying events: out-of-range indexes, states, slots, coordinates, pause words.
    const int rejectedBefore = GameEvents.RejectedClientEvents.load();
    const int32_t types[] = {ACTION,          NEW_POSITION,      SET_POSITION,   CHANGE_STATE,
                             iActionSetMouse, iActionPC,         iActionPoints,  iActionStartGame,
                             iEndOfDose,      iChangePauseState, iActionImReady, 12345};
    for (int b = 0; b < kLyingBatches; ++b) {
        std::vector<GameEvent> events;
        for (int k = 0; k < kEventsPerBatch; ++k) {
            GameEvent e{types[random() % std::size(types)],
                        static_cast<int32_t>(random() % 3 == 0 ? random() % 4 : random()),
                        static_cast<int32_t>(random() % 2 == 0 ? random() % 64 : random()),
                        static_cast<int32_t>(random())};
            if (e.type == iChangePauseState && k % 2 == 0) e.slot = 3;  // the host's pause
            events.push_back(e);
        }
        const auto bytes = netmsg::Batch(events);
        sys::NetSend(liar, bytes.data(), bytes.size(), nullptr, nullptr);
        if (b % 50 == 0) PlayStep();
    }
    // Then random bytes of any length as its game messages.
    for (int i = 0; i < kFloodMessages; ++i) {
        std::vector<uint8_t> junk(random() % 2000);
        for (uint8_t& b : junk) b = static_cast<uint8_t>(random());
        sys::NetSend(liar, junk.data(), junk.size(), nullptr, nullptr);
        if (i % 50 == 0) PlayStep();
    }
    const auto last = netmsg::Batch({{iActionPoints, 0, kLastScore, 0}});
    sys::NetSend(liar, last.data(), last.size(), nullptr, nullptr);
    EXPECT_TRUE([&] {
        while (GameEvents.PlayerScores[0] != kLastScore && InTime()) PlayStep();
        return GameEvents.PlayerScores[0] == kLastScore;
    }());
    PlayStep();

    // The host still plays: its crosshair and input are its own, nothing of the level broke.
    EXPECT_EQ(ElementTables.Elements[1].actionState, kActionSight);
    EXPECT_EQ(ElementTables.Elements[1].x, 320.0f);
    EXPECT_EQ(ElementTables.Elements[1].y, 240.0f);
    EXPECT_EQ(MainWindow.MouseX, 320);
    EXPECT_EQ(MainWindow.MouseY, 240);
    EXPECT_GE(ElementTables.Elements[0].actionState, 0);
    EXPECT_LT(ElementTables.Elements[0].actionState, kActionNameCount);
    EXPECT_EQ(GameEvents.PlayerPaused[3], 0);
    EXPECT_EQ(GameEvents.WaitingForStart, 0);
    EXPECT_EQ(GameEvents.PlayerSlotActive[0], 1);
    EXPECT_GT(GameEvents.RejectedClientEvents.load() - rejectedBefore,
              kLyingBatches * kEventsPerBatch / 2);
    EXPECT_EQ(GameSession.state.load(), 1);
}

// Two clients named as the host ask in the same moment, before the host has created either:
// each gets a number of its own, and the host's records carry those names.
TEST_F(HostilePeer, JoinersNamedAsTheHostInTheSameFrameGetNumbersOfTheirOwn) {
    ASSERT_EQ(DP_Create(GameSession, true, kNetGameSessionKey, 4, u"Host", 1, 0), 0);
    ASSERT_EQ(DP_Conect(GameSession, u"Room", u""), 0);
    ASSERT_TRUE(RoomUntil([&] { return roomStep == 3; }));
    sys::NetEndpoint* first = Find(liarSaw);
    sys::NetEndpoint* second = Find(silentSaw);
    ASSERT_NE(first, nullptr);
    ASSERT_NE(second, nullptr);
    ASSERT_TRUE(Ask(first, liarSaw, u"Host", 4));
    ASSERT_TRUE(Ask(second, silentSaw, u"Host", 4));
    ASSERT_TRUE(RoomUntil([&] {
        return liarSaw.Count(sys::NetMsgId::ConnectComplete) > 0 &&
               silentSaw.Count(sys::NetMsgId::ConnectComplete) > 0;
    }));
    std::vector<std::u16string> given = {GivenName(liarSaw), GivenName(silentSaw)};
    std::sort(given.begin(), given.end());
    const std::vector<std::u16string> numbered = {u"Host#01", u"Host#02"};
    EXPECT_EQ(given, numbered);
    EXPECT_EQ(RecordNames(), numbered);
    Say(first, LM_JOIN, "join text");
    Say(second, LM_JOIN, "join text");
    // Both in the room (the links keep no order between them), then the list.
    ASSERT_TRUE(RoomUntil([] { return ChatLines().size() == 2; }));
    Say(first, LM_LIST_REQUEST, "");
    const std::vector<std::string> rows = {"Host#01", "Host#02", "Host"};
    EXPECT_TRUE(RoomUntil([&] {
        std::vector<std::string> r = ListRows();
        std::sort(r.begin(), r.end() - (r.empty() ? 0 : 1));
        return r == rows;
    }));
}

// Random bytes on every way into the host: datagrams at its port (where host queries and the
// transport's packets arrive), bare transport links that never speak the connect exchange,
// each sending random messages. The room, its list and chat, and the joined client stay as
// they were, and the host still answers a search.
TEST_F(HostilePeer, RandomPacketsOnEveryWayInLeaveTheRoomAsItWas) {
    ASSERT_EQ(DP_Create(GameSession, true, kNetGameSessionKey, 4, u"Host", 1, 0), 0);
    ASSERT_EQ(DP_Conect(GameSession, u"Room", u""), 0);
    ASSERT_TRUE(RoomUntil([&] { return roomStep == 3; }));
    sys::NetEndpoint* ann = Connect(liarSaw, u"Ann", 3);
    ASSERT_NE(ann, nullptr);
    Say(ann, LM_JOIN, "join text");
    const std::vector<std::string> joined = {"Ann joined"};
    ASSERT_TRUE(RoomUntil([&] { return ChatLines() == joined; }));
    const uint16_t port = sys::NetHostPort(GameSession.server);
    std::mt19937 random(5151);
    int said = 0;
    // After each flood: one player, the room's list and chat as they were, Ann's line reaches
    // the host and comes back to her, and a new search still finds the host.
    const auto holds = [&](const char* flood) {
        SCOPED_TRACE(flood);
        EXPECT_EQ(roomStep, 3);
        EXPECT_EQ(GameSession.state.load(), 1);
        EXPECT_EQ(RecordNames(), std::vector<std::u16string>{u"Ann"});
        const int heard = ChatHeard(liarSaw);
        const std::string line = "Ann> still here " + std::to_string(++said);
        Say(ann, LM_CHAT, line.c_str());
        Say(ann, LM_LIST_REQUEST, "");
        EXPECT_TRUE(RoomUntil([&] { return ChatHeard(liarSaw) > heard; }));
        const std::vector<std::string> rows = {"Ann", "Host"};
        EXPECT_TRUE(RoomUntil([&] { return ListRows() == rows; }));
        std::vector<std::string> lines = joined;
        for (int i = 1; i <= said; ++i) lines.push_back("Ann> still here " + std::to_string(i));
        EXPECT_EQ(ChatLines(), lines);
        EXPECT_NE(Find(others.emplace_back()), nullptr);
    };

    // Datagrams: host queries cut or bent at random, and random bytes of any length.
    const int udp = socket(AF_INET, SOCK_DGRAM, 0);
    ASSERT_GE(udp, 0);
    sockaddr_in to{};
    to.sin_family = AF_INET;
    to.sin_port = htons(port);
    to.sin_addr.s_addr = htonl(INADDR_LOOPBACK);
    for (int i = 0; i < kFloodDatagrams; ++i) {
        std::vector<uint8_t> bytes;
        if (i % 3 == 0) {
            sys::wire::Query q;
            q.application = NetApplicationGuid;
            q.userData.resize(random() % 8);
            for (uint8_t& b : q.userData) b = static_cast<uint8_t>(random());
            bytes = sys::wire::EncodeQuery(q);
            bytes.resize(random() % (bytes.size() + 1));
            if (!bytes.empty()) bytes[random() % bytes.size()] ^= static_cast<uint8_t>(random());
        } else {
            bytes.resize(random() % 1400);
            for (uint8_t& b : bytes) b = static_cast<uint8_t>(random());
        }
        sendto(udp, bytes.data(), bytes.size(), 0, reinterpret_cast<const sockaddr*>(&to),
               sizeof to);
        if (i % 50 == 0) RoomFrame();
    }
    close(udp);
    holds("datagrams");

    // Bare transport links: each sends random messages of every kind the transport knows and
    // some it does not, in order and out of order; the host ends every one of them.
    ASSERT_EQ(enet_initialize(), 0);
    ENetAddress address{};
    address.host = htonl(INADDR_LOOPBACK);
    address.port = port;
    int ended = 0;
    for (int round = 0; round < kRawRounds; ++round) {
        ENetHost* raw = enet_host_create(nullptr, kRawLinks, 1, 0, 0);
        ASSERT_NE(raw, nullptr);
        for (int k = 0; k < kRawLinks; ++k)
            ASSERT_NE(enet_host_connect(raw, &address, 1, 0), nullptr);
        int connected = 0, gone = 0;
        while (gone < kRawLinks && InTime()) {
            ENetEvent e;
            while (enet_host_service(raw, &e, 0) > 0) {
                if (e.type == ENET_EVENT_TYPE_CONNECT) {
                    ++connected;
                    // A reset link acknowledges nothing: this side gives up within a second.
                    enet_peer_timeout(e.peer, 0, kRawGiveUpMs / 2, kRawGiveUpMs);
                    for (int i = 0; i < kRawPackets; ++i) {
                        std::vector<uint8_t> junk(1 + random() % 600);
                        for (uint8_t& b : junk) b = static_cast<uint8_t>(random());
                        junk[0] = static_cast<uint8_t>(i % 10);
                        ENetPacket* packet = enet_packet_create(
                            junk.data(), junk.size(), i % 2 ? 0 : ENET_PACKET_FLAG_RELIABLE);
                        if (enet_peer_send(e.peer, 0, packet) < 0) enet_packet_destroy(packet);
                    }
                } else if (e.type == ENET_EVENT_TYPE_DISCONNECT) {
                    ++gone;
                } else if (e.type == ENET_EVENT_TYPE_RECEIVE) {
                    enet_packet_destroy(e.packet);
                }
            }
            RoomFrame();
        }
        EXPECT_EQ(connected, kRawLinks);
        EXPECT_EQ(gone, kRawLinks);
        ended += gone;
        enet_host_destroy(raw);
    }
    EXPECT_EQ(ended, kRawRounds * kRawLinks);
    holds("bare links");
    // None of them holds a place: a new player still gets in.
    nettest::Recorder& bea = others.emplace_back();
    ASSERT_NE(Connect(bea, u"Bea", 3), nullptr);
    EXPECT_EQ(GivenName(bea), u"Bea");
}

}  // namespace
