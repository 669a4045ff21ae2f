// A hostile client against the host's room and game on the real transport over 127.0.0.1: a
// scripted sys/net endpoint joins under the host's own name, speaks as the host, sends the
// host's list and start messages, joins twice, renames itself, floods random messages and then
// lying game events; a second one connects and stays silent. After each the host still runs,
// its list and chat are right, the silent one is dropped, its own crosshair and input are
// untouched, and the drop counters moved. Every loop is bounded in count and time.
#include <gtest/gtest.h>

#include <algorithm>
#include <chrono>
#include <random>
#include <string>
#include <thread>
#include <vector>

#include "frontend/dialog_manager.h"
#include "frontend/dialog_testing.h"
#include "frontend/language_strings.h"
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

using roomtest::ChatLines;
using roomtest::ListRows;

class HostilePeer : public ::testing::Test {
protected:
    nettest::Harness net{false};
    nettest::Recorder liarSaw;
    nettest::Recorder silentSaw;
    Clock::time_point deadline;
    int roomStep = 0;

    void SetUp() override {
        net.SetUp(nettest::ShortTimeouts());
        deadline = Clock::now() + kScenarioLimit;
        ResetGameEventsState();
        ClearNetSlotTables();
        ResetLogicStepState();
        ResetDialogManagerState();
        sys::SetDialogBackend(sys::Backend::Null);
        ResetLanguageStringsState();
        NetStrCopy(LanguageStringTable[kJoinedString].data(), "joined", kLanguageStringBytes);
        NetStrCopy(LanguageStringTable[kLeftString].data(), "left", kLanguageStringBytes);
        NetThrottleReset();
        NetSessionLost = 0;
        SettingsAcked = 0;
        AppState = kStatePlaying;
    }
    void TearDown() override {
        int step = 0;
        for (int i = 0; i < 10000 && DP_Shutdown(GameSession, step, kNetShutdownLimitMs) == 0; ++i)
            Pause();
        net.TearDown();
        SinglePlayerFlag = 1;
        ResetSessionRoles();
        ClearNetSlotTables();
        ResetGameEventsState();
        ResetLogicStepState();
        ResetDialogManagerState();
        Elements[0] = Element{};
        Elements[1] = Element{};
        ElementCount = 0;
        LayerCount = 0;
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
    template <typename Pred>
    bool RoomUntil(Pred done) {
        while (!done() && InTime()) RoomFrame();
        return done();
    }
    // One play step of the host, as the logic step runs it.
    static void PlayStep() {
        MergeReceivedEvents();
        ApplyEvents();
        MergeLocalEvents();
        SendEvents(false);
        LocalQueue.count = 0;
        Pause();
    }

    // A raw endpoint that finds the host and connects under name; null when it could not.
    sys::NetEndpoint* Connect(nettest::Recorder& saw, const char16_t* name, size_t length) {
        sys::NetEndpoint* e = net.Open(sys::NetRole::Client, saw);
        if (!e) return nullptr;
        const uint8_t key[4] = {0, 0, 0, 0};
        sys::NetHandle h = 0;
        const uint16_t port = sys::NetHostPort(GameSession.server);
        if (sys::NetEnumHosts(e, NetApplicationGuid, {"127.0.0.1", port}, {}, key, 4, 1, 0, 2000,
                              nullptr, &h) != sys::NetResult::Ok ||
            !net.Wait([&] { return saw.Count(sys::NetMsgId::EnumHostsResponse) > 0; }, kWaitMs))
            return nullptr;
        const nettest::Event found = saw.Of(sys::NetMsgId::EnumHostsResponse)[0];
        NetConnectData cd;
        std::copy_n(name, length, cd.name.begin());
        const auto bytes = EncodeConnectData(cd);
        if (sys::NetConnect(e, found.desc, found.sender, {}, bytes.data(), bytes.size(), nullptr,
                            &h) != sys::NetResult::Ok)
            return nullptr;
        if (!RoomUntil([&] { return saw.Count(sys::NetMsgId::ConnectComplete) > 0; }))
            return nullptr;
        return e;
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
    const int droppedBefore = RoomDroppedMessages.load();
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
    EXPECT_TRUE(RoomUntil([] { return RoomDroppedMessages.load() >= 5; }));
    EXPECT_GE(RoomDroppedMessages.load() - droppedBefore, 5);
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
    const int peersBefore = RoomDroppedPeers.load();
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
    EXPECT_EQ(RoomDroppedPeers.load() - peersBefore, 1);

    // The game starts with the liar in slot 0, in a level with a target and the crosshair.
    DialogTestPress(DialogLocalChat, kStartGameButton);
    ASSERT_TRUE(RoomUntil([&] { return roomStep == -1; }));
    NetIsHost = 1;
    SinglePlayerFlag = 0;
    DP_SetClosed(GameSession, true);
    DP_SetHandler(GameSession, OnNetMessage);
    BuildPlayerList();
    ASSERT_EQ(PlayerSlotActive, (std::array<uint8_t, 3>{1, 0, 0}));
    EXPECT_STREQ(PlayerNames[0], "Host#01");
    Elements[0] = Element{};
    Elements[0].actorIndex = 0;
    Elements[0].actionState = kActionFly;
    Elements[1] = Element{};
    Elements[1].actorIndex = 0;
    Elements[1].actionState = kActionSight;
    Elements[1].x = 320.0f;
    Elements[1].y = 240.0f;
    ElementCount = 2;
    LayerCount = 1;
    MouseX = 320;
    MouseY = 240;
    WaitingForStart = 0;

    // About 6000 lying events: out-of-range indexes, states, slots, coordinates, pause words.
    const int rejectedBefore = RejectedClientEvents.load();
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
    const auto last = netmsg::Batch({{iActionPoints, 0, kLastScore, 0}});
    sys::NetSend(liar, last.data(), last.size(), nullptr, nullptr);
    EXPECT_TRUE([&] {
        while (PlayerScores[0] != kLastScore && InTime()) PlayStep();
        return PlayerScores[0] == kLastScore;
    }());
    PlayStep();

    // The host still plays: its crosshair and input are its own, nothing of the level broke.
    EXPECT_EQ(Elements[1].actionState, kActionSight);
    EXPECT_EQ(Elements[1].x, 320.0f);
    EXPECT_EQ(Elements[1].y, 240.0f);
    EXPECT_EQ(MouseX, 320);
    EXPECT_EQ(MouseY, 240);
    EXPECT_GE(Elements[0].actionState, 0);
    EXPECT_LT(Elements[0].actionState, kActionNameCount);
    EXPECT_EQ(PlayerPaused[3], 0);
    EXPECT_EQ(WaitingForStart, 0);
    EXPECT_EQ(PlayerSlotActive[0], 1);
    EXPECT_GT(RejectedClientEvents.load() - rejectedBefore, kLyingBatches * kEventsPerBatch / 2);
    EXPECT_EQ(GameSession.state.load(), 1);
}

}  // namespace
