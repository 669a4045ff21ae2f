// Lying and vanishing peers on the real transport over 127.0.0.1: a scripted sys/net endpoint,
// with no game state of its own, plays a client against this side's host role and a host
// against its client role. It sends a table of malformed and lying messages made with the
// shared encoders and a flood, then falls silent, has its link frozen or disconnects in the
// middle of its batches. This side's frame loop keeps running with every step bounded, drops
// and unpauses (or ends its game), and shuts down well within its limit.
#include <gtest/gtest.h>

#include <atomic>
#include <chrono>
#include <cstdio>
#include <string>
#include <thread>
#include <vector>

#include "common/game_state_reset.h"
#include "frontend/dialog_manager.h"
#include "frontend/panels.h"
#include "game/app_state.h"
#include "game/game_events.h"
#include "game/logic_step.h"
#include "game/scoring.h"
#include "game/step_clocks.h"
#include "message_builders.h"
#include "net/connect_flow.h"
#include "net/game_messages.h"
#include "net/session.h"
#include "net/settings_handshake.h"
#include "platform/profile_store.h"
#include "sys/dialog_manual.h"
#include "sys/net_fixture.h"
#include "sys/timer_manual.h"

namespace {

using Clock = std::chrono::steady_clock;
constexpr int kFrameMs = 2;
constexpr int kPingFrames = 100;
// Each scenario ends by then, whatever happens.
constexpr auto kScenarioLimit = std::chrono::seconds(25);
// No step of the frame loop may take this long.
constexpr auto kStepLimit = std::chrono::milliseconds(1000);
// Shutting down waits for nothing a vanished peer holds.
constexpr auto kShutdownLimit = std::chrono::seconds(6);

using netmsg::Batch;
using netmsg::Status;
using netmsg::Words;

std::vector<uint8_t> Ack(int slot) {
    const auto b = EncodeSettingsAck(slot);
    return std::vector<uint8_t>(b.begin(), b.end());
}

// What every lying peer sends before it vanishes.
std::vector<std::vector<uint8_t>> LyingTable() {
    std::vector<std::vector<uint8_t>> t = {
        {1, 2, 3},
        Words({iGetStatus}),
        Words({iGetStatus, 5, 0}),
        Words({iStatusReply, 1, 2, 3, 4}),
        Words({4000, 0, 5, 0}),   // claims 1000 events, holds none
        Words({-8, 0, 5, 0, 0}),  // a negative count
        Words({iSettingsAck}),
        Words({iGameSettings, 1, 2, 100, 3, 0, 9, 1, 7, 5}),
        Status(iGetStatus, 0, 1, 2),  // requests for other slots, and its own
        Status(iGetStatus, 0, 2, 77),
        Status(iGetStatus, 0, 3, 0),
        Status(iStatusReply, 2, 3, 1),  // replies for other slots
        Status(iStatusReply, 2, 4, 3),
        Ack(2),
        Ack(-5),
        Batch({{iActionStartGame, 0, 0, 0},
               {iActionPC, HostSlot, -1, 0},
               {NEW_POSITION, 999, 1, 2},
               {iEndOfDose, 0, 0, 0}}),
        Batch({{ACTION, 100000, 5, 0}, {CHANGE_STATE, -3, 99, 0}, {iActionPoints, 2, 999999, 0}}),
    };
    std::vector<GameEvent> many(300, GameEvent{ACTION, 0, 5, 0});
    for (int i = 0; i < 40; ++i) t.push_back(Batch(many));  // a flood
    return t;
}

enum class Vanish { Silent, Frozen, Disconnect };

class LyingPeer : public ::testing::TestWithParam<Vanish> {
protected:
    nettest::Harness net{false};
    nettest::Recorder peer;
    sys::NetEndpoint* endpoint = nullptr;
    std::atomic<bool> answering{true};
    std::atomic<int> repliesSeen{0};
    std::atomic<int> requestsSeen{0};
    Clock::time_point deadline;
    Clock::duration longestStep{};
    int frame = 0;

    void SetUp() override {
        ResetGameState();
        sys::NetConfig c = nettest::ShortTimeouts();
        c.keepAliveTimeoutMs = 1000;
        net.SetUp(c);
        deadline = Clock::now() + kScenarioLimit;
        ClearNetSlotTables();
        sys::SetDialogBackend(sys::Backend::Null);
        Play.SinglePlayerFlag = 0;
        App.AppState = kStatePlaying;
        NetMessages.ClientPlayStatus = kStatusPlaying;
        Dialogs.NetOptionsBlock[kNetOptionMaxPlayers].value = 2;
    }
    void TearDown() override {
        ShutDownGameSession();
        net.TearDown();
        ClearNetSlotTables();
        ResetGameState();
        sys::SetDialogBackend(sys::Backend::Null);
    }

    bool InTime() const { return Clock::now() < deadline; }

    // One play step as the logic step runs it, then a frame's wait; the layer's clock moves
    // with it.
    void Step() {
        const auto start = Clock::now();
        LogicStep.NetFrameCounter = ++frame;
        LogicStepsRun += 1;
        ServicePlayerLeft();
        if (frame % kPingFrames == 0) {
            CheckStatusReplies(1);
            SendStatusRequests();
        }
        MergeReceivedEvents();
        ApplyEvents();
        MergeLocalEvents();
        SendEvents(false);
        GameEvents.LocalQueue.count = 0;
        if (SessionRoles.NetSessionLost) OpenGameOver();
        longestStep = std::max(longestStep, Clock::now() - start);
        std::this_thread::sleep_for(std::chrono::milliseconds(kFrameMs));
        sys::AdvanceManualClockMs(kFrameMs);
    }
    template <typename Pred>
    bool StepUntil(Pred done) {
        while (!done() && InTime()) Step();
        return done();
    }

    void ShutDownGameSession() {
        const auto start = Clock::now();
        int step = 0;
        while (DP_Shutdown(GameSession, step, kNetShutdownLimitMs) == 0) {
            std::this_thread::sleep_for(std::chrono::milliseconds(kFrameMs));
            sys::AdvanceManualClockMs(kFrameMs);
        }
        EXPECT_LT(Clock::now() - start, kShutdownLimit);
    }

    // The peer answers status requests (as whoever it claims to be) while it is answering.
    void AnswerAs(int32_t slot, sys::NetPlayerId to) {
        peer.also = [this, slot, to](const nettest::Event& e) {
            if (e.id != sys::NetMsgId::Receive || e.data.size() < 4) return;
            NetStatusMsg m;
            if (!DecodeNetStatusMsg(e.data.data(), e.data.size(), m)) return;
            if (m.code == iStatusReply) {
                ++repliesSeen;
                return;
            }
            ++requestsSeen;
            if (!answering) return;
            const auto reply = Status(iStatusReply, 2, m.stamp, slot);
            if (to)
                sys::NetSendTo(endpoint, to, reply.data(), reply.size(), nullptr, nullptr);
            else
                sys::NetSend(endpoint, reply.data(), reply.size(), nullptr, nullptr);
        };
    }
    void Send(const std::vector<uint8_t>& bytes, sys::NetPlayerId to) {
        if (to)
            sys::NetSendTo(endpoint, to, bytes.data(), bytes.size(), nullptr, nullptr);
        else
            sys::NetSend(endpoint, bytes.data(), bytes.size(), nullptr, nullptr);
    }
    // Sends the table while this side keeps stepping; with disconnect, the link ends halfway.
    void SendTable(sys::NetPlayerId to, bool disconnectHalfway) {
        const auto table = LyingTable();
        for (size_t i = 0; i < table.size(); ++i) {
            if (disconnectHalfway && i == table.size() / 2) {
                net.Close(endpoint);
                endpoint = nullptr;
                return;
            }
            Send(table[i], to);
            if (i % 4 == 0) Step();
        }
    }
    // The peer finds this side's host and joins it as the client of slot 0, named Liar, which
    // answers the host's pings.
    void JoinTheHost() {
        ASSERT_EQ(DP_Create(GameSession, true, kNetGameSessionKey, 4, u"Host", 1, 0), 0);
        ASSERT_EQ(DP_Conect(GameSession, u"Room", u""), 0);
        DP_SetClosed(GameSession, false);
        const uint16_t port = sys::NetHostPort(GameSession.server);

        endpoint = net.Open(sys::NetRole::Client, peer);
        ASSERT_NE(endpoint, nullptr);
        const uint8_t key[4] = {0, 0, 0, 0};
        sys::NetHandle h = 0;
        ASSERT_EQ(sys::NetEnumHosts(endpoint, NetApplicationGuid, {"127.0.0.1", port}, {}, key, 4,
                                    1, 0, 3000, nullptr, &h),
                  sys::NetResult::Ok);
        ASSERT_TRUE(
            net.Wait([&] { return peer.Count(sys::NetMsgId::EnumHostsResponse) > 0; }, 3000));
        const nettest::Event found = peer.Of(sys::NetMsgId::EnumHostsResponse)[0];
        NetConnectData cd;
        cd.sessionKey = kNetGameSessionKey;
        std::copy_n(u"Liar", 4, cd.name.begin());
        const auto connect = EncodeConnectData(cd);
        ASSERT_EQ(sys::NetConnect(endpoint, found.desc, found.sender, {}, connect.data(),
                                  connect.size(), nullptr, &h),
                  sys::NetResult::Ok);
        ASSERT_TRUE(net.Wait([&] { return GameSession.state.load() == 1; }, 3000));
        ASSERT_TRUE(net.Wait([&] { return peer.Count(sys::NetMsgId::ConnectComplete) > 0; }, 3000));

        SessionRoles.NetIsHost = 1;
        DP_SetHandler(GameSession, OnNetMessage);
        DP_SetClosed(GameSession, true);
        BuildPlayerList();
        ASSERT_EQ(GameEvents.PlayerSlotActive[0], 1);
        AnswerAs(0, 0);
    }
    void Vanishes(Vanish how) {
        answering = false;
        if (how == Vanish::Frozen) sys::NetTestFreeze(endpoint, true);
    }
};

TEST_P(LyingPeer, AgainstTheHost) {
    const Vanish how = GetParam();
    JoinTheHost();
    if (HasFatalFailure()) return;
    // Its own pause counts; the pause it claims for slot 1 does not.
    Send(Batch({{iChangePauseState, 0, 1, 0}, {iChangePauseState, 1, 1, 0}}), 0);
    ASSERT_TRUE(StepUntil([] { return GameEvents.PlayerPaused[0] == 1; }));
    // The host's own ping is answered, so the peer stays.
    ASSERT_TRUE(StepUntil([&] { return frame > 3 * kPingFrames; }));
    EXPECT_EQ(NetMessages.MissedStatusReplies[0], 0);
    SendTable(0, how == Vanish::Disconnect);
    if (how != Vanish::Disconnect) Vanishes(how);

    // Dropped at the miss limit (or gone with its link), and unpaused either way.
    const int vanishedAt = frame;
    EXPECT_TRUE(StepUntil([] { return GameEvents.PlayerSlotActive[0] == 0; }));
    EXPECT_LE(frame - vanishedAt, (kStatusMissLimit + 1) * kPingFrames);
    EXPECT_TRUE(StepUntil(
        [] { return GameEvents.PlayerPaused[0] == 0 && StepClocks.WorldFrozen.load() == 0; }));
    EXPECT_EQ(GameEvents.PlayerPaused[1], 0);
    EXPECT_LT(longestStep, kStepLimit);
    // Only the request for its own slot got an answer.
    if (how == Vanish::Silent) {
        EXPECT_EQ(repliesSeen.load(), 1);
    }
}

TEST_P(LyingPeer, AgainstAClient) {
    const Vanish how = GetParam();
    // The peer hosts a game that answers queries and takes any joiner.
    endpoint = net.Open(sys::NetRole::Host, peer);
    ASSERT_NE(endpoint, nullptr);
    sys::NetAppDesc d = net.Desc(u"Liar", 4);
    d.application = NetApplicationGuid;
    ASSERT_EQ(sys::NetHost(endpoint, d, {}), sys::NetResult::Ok);
    const std::string address = "127.0.0.1:" + std::to_string(sys::NetHostPort(endpoint));

    // This side joins by address through the connect flow.
    int step = 0;
    int r = 0;
    while (step != -1 && InTime()) {
        r = ConnectStep(GameSession, false, kNetGameSessionKey, -1, "", "Bob", "", "", "",
                        address.c_str(), false, 1, false, &step, 0);
        std::this_thread::sleep_for(std::chrono::milliseconds(kFrameMs));
        sys::AdvanceManualClockMs(kFrameMs);
    }
    ASSERT_EQ(r, kConnectDone);
    ASSERT_TRUE(net.Wait([&] { return peer.Count(sys::NetMsgId::CreatePlayer) > 1; }, 3000));
    sys::NetPlayerId client = 0;
    for (const nettest::Event& e : peer.Of(sys::NetMsgId::CreatePlayer))
        if (!e.local) client = e.player;
    ASSERT_NE(client, 0u);

    SessionRoles.NetIsClient = 1;
    SessionRoles.LocalPlayerSlot = 0;
    DP_SetHandler(GameSession, OnNetMessage);
    BuildPlayerList();
    AnswerAs(kStatusHostSlot, client);
    ASSERT_TRUE(StepUntil([&] { return frame > 3 * kPingFrames; }));
    EXPECT_EQ(NetMessages.MissedStatusReplies[3], 0);
    EXPECT_NE(App.AppState, kStateGameOver);
    const int answered = repliesSeen;
    SendTable(client, how == Vanish::Disconnect);
    // A client answers the requests it is sent, whatever slot they name.
    if (how != Vanish::Disconnect) {
        EXPECT_TRUE(net.Wait([&] { return repliesSeen >= answered + 2; }, 3000));
        Vanishes(how);
    }
    // Lying replies for other slots keep nothing alive: the client ends its game.
    const int vanishedAt = frame;
    EXPECT_TRUE(StepUntil([&] {
        if (how == Vanish::Silent && frame % 50 == 0)
            Send(Status(iStatusReply, 2, frame, 1), client);
        return App.AppState == kStateGameOver;
    }));
    EXPECT_LE(frame - vanishedAt, (kStatusMissLimit + 1) * kPingFrames);
    EXPECT_LT(longestStep, kStepLimit);
}

// Scores the game could not have awarded, and what a player who left had.
class LyingScores : public LyingPeer {
protected:
    // The host's own player scored honestly; the game's scores start unknown.
    void StartTheGame() {
        ResetNetworkGameEvents();
        std::snprintf(Profile.PlayerNickname, sizeof Profile.PlayerNickname, "Ann");
        Scoring.Score = kHostScore;
    }
    void Report(int32_t score) { Send(Batch({{iActionPoints, 0, score, 0}}), 0); }
    // Sent with a step between reports, each one waits for the host to apply it or drop it.
    void ReportAndStep(int32_t score) {
        const int before = GameEvents.RejectedScoreReports.load();
        Report(score);
        ASSERT_TRUE(StepUntil([&] {
            return GameEvents.PlayerScores[0] == score || GameEvents.RejectedScoreReports > before;
        }));
        Step();
    }
    static constexpr int kHostScore = 5000;
};

// Reports beyond what the steps since the last kept one can award, and negative ones, are
// dropped and counted; reports rising step by step within the bound are kept; the match
// results name the honest best player, whose score the liar's lie would have beaten.
TEST_F(LyingScores, TheHostKeepsOnlyScoresTheGameCanHaveAwarded) {
    JoinTheHost();
    if (HasFatalFailure()) return;
    StartTheGame();
    struct Case {
        int32_t score;
        bool kept;
    };
    // 900 after 1200: a penalty takes points away.
    const Case cases[] = {
        {2000000000, false}, {-5, false},  {100, true},         {250, true}, {INT32_MIN, false},
        {400, true},         {1200, true}, {1999999999, false}, {900, true}, {1500, true},
    };
    int dropped = 0;
    int32_t kept = -1;
    for (const Case& c : cases) {
        SCOPED_TRACE(c.score);
        ReportAndStep(c.score);
        if (HasFatalFailure()) return;
        dropped += c.kept ? 0 : 1;
        if (c.kept) kept = c.score;
        EXPECT_EQ(GameEvents.PlayerScores[0], kept);
        EXPECT_EQ(GameEvents.RejectedScoreReports.load(), dropped);
    }
    EXPECT_EQ(GameEvents.PlayerSlotActive[0], 1);  // a liar is not thrown out for it
    RecordFinalScore();
    EXPECT_EQ(GameEvents.BestPlayerScore, kHostScore);
    EXPECT_STREQ(GameEvents.BestPlayerName, "Ann");
}

// A client that leads and then leaves is shown with its score as a player gone, and the player
// named the winner is the best of those still in the game.
TEST_F(LyingScores, AClientThatLeadsAndLeavesIsNotTheWinner) {
    JoinTheHost();
    if (HasFatalFailure()) return;
    StartTheGame();
    ReportAndStep(9000);
    if (HasFatalFailure()) return;
    ASSERT_EQ(GameEvents.PlayerScores[0], 9000);
    RecordFinalScore();
    EXPECT_STREQ(GameEvents.BestPlayerName, "Liar");  // while it plays, it leads

    net.Close(endpoint);
    endpoint = nullptr;
    ASSERT_TRUE(StepUntil([] { return GameEvents.PlayerLeftGame[0] == 1; }));
    // Every client hears of it: the host's own pause event marks the slot gone.
    EXPECT_EQ(GameEvents.PlayerPaused[0], 0);
    EXPECT_EQ(GameEvents.PlayerScores[0], 9000);
    RecordFinalScore();
    EXPECT_EQ(GameEvents.BestPlayerScore, kHostScore);
    EXPECT_STREQ(GameEvents.BestPlayerName, "Ann");
}

INSTANTIATE_TEST_SUITE_P(Vanishing, LyingPeer,
                         ::testing::Values(Vanish::Silent, Vanish::Frozen, Vanish::Disconnect),
                         [](const auto& info) {
                             switch (info.param) {
                                 case Vanish::Silent:
                                     return std::string("Silent");
                                 case Vanish::Frozen:
                                     return std::string("Frozen");
                                 default:
                                     return std::string("Disconnect");
                             }
                         });

}  // namespace
