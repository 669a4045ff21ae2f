/*
 * Checks how game events travel: the batch format, the queues, the mark that closes a step, and
 * what host and client send, relay, defer and apply. A test queues events or hands in an encoded
 * message, then makes the step's calls itself: the Merge calls move waiting events to the apply
 * queue, SendEvents turns them into messages, and ApplyEvents carries them out and empties the
 * queue. A step's own events must therefore be sent before they are applied. Messages end in a
 * fake network's record, which the tests decode. The state is global, so the fixture resets it
 * around each test.
 */
#include "game/game_events.h"

#include <gtest/gtest.h>

#include <cstring>
#include <ostream>
#include <thread>

#include "common/game_state_reset.h"
#include "frontend/game_hud.h"
#include "frontend/menu_commands.h"
#include "frontend/panels.h"
#include "frontend/screen_banner.h"
#include "game/app_state.h"
#include "game/level_flow.h"
#include "game/logic_step.h"
#include "game/scoring.h"
#include "game/step_clocks.h"
#include "level/elements.h"
#include "net_fixture.h"

// Lets gtest print events when a comparison fails. It stands outside the unnamed namespace because
// gtest's printer finds it by argument-dependent lookup, which searches the namespace of
// GameEvent.
std::ostream& operator<<(std::ostream& os, const GameEvent& e) {
    return os << "{" << e.type << "," << e.slot << "," << e.code << "," << e.param << "}";
}

namespace {

class GameEventsTest : public ::testing::Test {
protected:
    void SetUp() override {
        ResetNetFixture();
        ResetLogicStepState();
        ResetScoringState();
        // Well above 1, since a host whose level clock is below 2 sends its buffers at once, and
        // the buffering tests would see messages too early.
        LevelFlow.LevelClock = 100;
        ResetGameHudState();
        // Windows no step count reaches: every rise stays in the row's gain.
        GameHud::Open(640, 480, FontTable(), FontTable(), FontTable(), 4, "0:00", INT32_MAX,
                      INT32_MAX, INT32_MAX, INT32_MAX);
        ResetPanelsState();
    }
    void TearDown() override {
        TearDownNetFixture();
        ResetGameState();
    }
    // The host with the given client slots present.
    void BecomeHost(std::initializer_list<int> slots) {
        SetRole(Role::Host);
        for (int s : slots) GameEvents.PlayerSlotActive[s] = 1;
        // With no start pending and the call count off the clock rhythm, the host adds no start or
        // clock event of its own, so a test can compare the exact list sent.
        GameEvents.NetStartPending = 0;
        StepClocks.LogicCallCount = 1;  // off the clock rhythm
        // A level whose elements the clients' events may name.
        for (int i = 0; i < kHostTargets; ++i) {
            ElementTables.Elements[i] = Element{};
            ElementTables.Elements[i].actorIndex = 0;
        }
        ElementTables.ElementCount = kHostTargets;
    }
    static constexpr int kHostTargets = 10;
    // Picks the messages by the address of the fake client and joins their events in sending
    // order, so message boundaries are lost; tests that care about those look at SentMessages.
    // What a client sends has a null receiver and does not show up here.
    std::vector<GameEvent> SentTo(int slot) {
        std::vector<GameEvent> all;
        for (const SentMessage& m : SentMessages())
            if (m.to == &FakeClients()[slot])
                for (const GameEvent& e : DecodeAll(m.bytes)) all.push_back(e);
        return all;
    }
};

// Encodes the events as given and checks that the encoder fills exactly the computed size. No
// closing mark is added: a message that stands for host steps must bring its own kDose.
std::vector<uint8_t> Message(const std::vector<GameEvent>& events) {
    std::vector<uint8_t> bytes(BatchBytes(static_cast<int>(events.size())));
    EXPECT_EQ(EncodeGameEventBatch(events.data(), static_cast<int>(events.size()), bytes.data(),
                                   bytes.size()),
              static_cast<int>(bytes.size()));
    return bytes;
}

// Closes one host step in the stream. A client's ApplyEvents stops there and leaves what follows
// for a later step.
constexpr GameEvent kDose{iEndOfDose, 0, 0, 0};
// The code carries the total score, not a gain: applying 10, 20 and 30 in turn leaves 30.
GameEvent Points(int slot, int score) {
    return GameEvent{iActionPoints, slot, score, 0};
}

// The leading int counts the ints that follow, not the events: one event gives 4, and the batch
// takes 4 + 16 = 20 bytes. With room for only 19 the encoder returns -1.
TEST(GameEventBatchTest, LayoutIsLittleEndianInts) {
    const GameEvent events[] = {{0x01020304, -2, 0x7FFFFFFF, -0x7FFFFFFF - 1}};
    uint8_t out[20] = {};
    ASSERT_EQ(EncodeGameEventBatch(events, 1, out, sizeof out), 20);
    const uint8_t expected[20] = {4,    0,    0,    0,    4,    3,    2, 1, 0xFE, 0xFF,
                                  0xFF, 0xFF, 0xFF, 0xFF, 0xFF, 0x7F, 0, 0, 0,    0x80};
    EXPECT_EQ(0, std::memcmp(out, expected, sizeof out));
    EXPECT_EQ(EncodeGameEventBatch(events, 1, out, 19), -1);

    GameEvent back[2];
    ASSERT_EQ(DecodeGameEventBatch(out, sizeof out, back, 2), 1);
    EXPECT_EQ(back[0], events[0]);
}

// A message holds (size - 4) / 16 whole events, and the decoder takes the smallest of that, n / 4
// and the capacity. Size 35 leaves 31 bytes, hence one event. A negative count or a size under 4
// gives -1 rather than 0, which tells an error from an empty batch.
TEST(GameEventBatchTest, DecodeTakesOnlyWhatTheMessageHolds) {
    struct Case {
        int32_t n;
        size_t size;
        int capacity;
        int expected;
    };
    const Case cases[] = {
        {0, 4, 8, 0},     // an empty batch is accepted
        {8, 36, 8, 2},    // exact
        {40, 36, 8, 2},   // claims ten, holds two
        {8, 35, 8, 1},    // a cut event is not read
        {7, 36, 8, 1},    // n / 4 events
        {8, 36, 1, 1},    // the caller's room
        {-4, 36, 8, -1},  // negative
        {4, 3, 8, -1},    // no header
    };
    for (const Case& c : cases) {
        // At least four bytes even for the row of size 3, so that writing the header below stays
        // in bounds; the decoder is still told the smaller size.
        std::vector<uint8_t> bytes(c.size < 4 ? 4 : c.size, 0xAB);
        bytes[0] = static_cast<uint8_t>(c.n);
        // The counts fit in one byte, so the upper three only extend the sign: -4 becomes FC FF FF
        // FF.
        bytes[1] = bytes[2] = bytes[3] = static_cast<uint8_t>(c.n < 0 ? 0xFF : 0);
        GameEvent out[8];
        EXPECT_EQ(DecodeGameEventBatch(bytes.data(), c.size, out, c.capacity), c.expected)
            << c.n << " " << c.size;
    }
}

// Three host steps arrive in one message but show one at a time. The fourth pass finds nothing and
// the score stays at 30. The six accepted events include the three marks.
TEST_F(GameEventsTest, ClientAppliesOneHostStepPerLogicStep) {
    SetRole(Role::Client, 0);
    const auto msg = Message(
        {Points(HostSlot, 10), kDose, Points(HostSlot, 20), kDose, Points(HostSlot, 30), kDose});
    ASSERT_EQ(QueueReceivedMessage(msg.data(), msg.size(), 0), 6);
    const int expected[] = {10, 20, 30, 30};
    for (int score : expected) {
        MergeReceivedEvents();
        ApplyEvents();
        EXPECT_EQ(HostScore, score);
    }
    EXPECT_EQ(GameEvents.DeferredQueue.count, 0);
}

TEST_F(GameEventsTest, DeferredEventsGoAheadOfANewMessage) {
    SetRole(Role::Client, 0);
    const auto first = Message({Points(0, 1), kDose, Points(0, 2), kDose});
    QueueReceivedMessage(first.data(), first.size(), 0);
    MergeReceivedEvents();
    ApplyEvents();
    EXPECT_EQ(GameEvents.PlayerScores[0], 1);
    // Score 2 is still deferred when this message comes. If the newer 3 were applied first, the
    // older 2 would overwrite it afterwards.
    const auto second = Message({Points(0, 3), kDose});
    QueueReceivedMessage(second.data(), second.size(), 0);
    MergeReceivedEvents();
    ApplyEvents();
    EXPECT_EQ(GameEvents.PlayerScores[0], 2);
    MergeReceivedEvents();
    ApplyEvents();
    EXPECT_EQ(GameEvents.PlayerScores[0], 3);
}

TEST_F(GameEventsTest, PlayerEventsOnTheirTables) {
    SetRole(Role::Host);
    GameEvents.PlayerSlotActive = {1, 1, 0};
    std::snprintf(GameEvents.PlayerNames[1], kPlayerNameSize, "%s", "Ada");
    // Maps a slot to its HUD row: slot 1 to row 2, and entry 3, the host's, to row 1. The HUD
    // checks below read these rows.
    GameEvents.PlayerNumberBySlot = {1, 2, 3, 1};

    // Code 1 starts a pause and code 0 ends it; a param of 1 on the ending says the player has
    // left. The low four bits of the HUD state show 1 for paused and 2 for gone.
    QueueEvent(iChangePauseState, 1, 1, 0);
    ApplyEvents();
    EXPECT_EQ(GameEvents.PlayerPaused[1], 1);
    EXPECT_EQ(StepClocks.WorldFrozen.load(), 1);
    EXPECT_EQ(HudData.playerStates[2] & 0xF, 1);
    QueueEvent(iChangePauseState, 1, 0, 1);  // gone
    ApplyEvents();
    EXPECT_EQ(StepClocks.WorldFrozen.load(), 0);
    EXPECT_EQ(HudData.playerStates[2] & 0xF, 2);
    QueueEvent(iChangePauseState, 7, 1, 0);  // no such player
    QueueEvent(iChangePauseState, -1, 1, 0);
    ApplyEvents();
    EXPECT_EQ(GameEvents.PlayerPaused[3], 1);

    QueueEvent(iActionPoints, 1, 500, 0);
    QueueEvent(iActionPoints, HostSlot, 300, 0);
    QueueEvent(iActionPoints, 9, 900, 0);  // no such player
    ApplyEvents();
    EXPECT_EQ(GameEvents.PlayerScores[1], 500);
    EXPECT_EQ(HostScore, 300);
    EXPECT_STREQ(HudData.names[2].data(), "Ada");
    EXPECT_EQ(HudData.scores[2], 500);
    EXPECT_STREQ(HudData.names[1].data(), "Host");
    EXPECT_EQ(GameEvents.BestPlayerScore, 500);
    EXPECT_STREQ(GameEvents.BestPlayerName, "Ada");
    // Widened to 64 bits so that the test's own subtractions cannot overflow at the ends of the
    // range.
    const auto gain = [] { return int64_t{HudData.gains[2]}; };
    int64_t before = gain();
    QueueEvent(iActionPoints, 1, 650, 0);
    ApplyEvents();
    EXPECT_EQ(gain() - before, 150);
    // A peer's scores at the ends of the range: the rise is capped, never overflows.
    before = gain();
    QueueEvent(iActionPoints, 1, INT32_MAX, 0);
    ApplyEvents();
    EXPECT_EQ(gain() - before, INT32_MAX - 650);
    EXPECT_EQ(HudData.scores[2], INT32_MAX);
    // Falling from INT32_MAX to INT32_MIN is a change of -4294967295, which does not fit in 32
    // bits. The gain takes INT32_MIN instead, while the score text still shows the full value.
    before = gain();
    QueueEvent(iActionPoints, 1, INT32_MIN, 0);
    ApplyEvents();
    EXPECT_EQ(gain() - before, INT32_MIN);
    EXPECT_STREQ(HudData.scoreTexts[2].fullText + 2, "-2147483648");

    // Only the active slots 0 and 1 have to report. Slot 0 alone is not enough, slot 5 does not
    // count, and slot 1 completes the set although slot 2 has not reported.
    QueueEvent(iActionImReady, 0, 0, 0);
    ApplyEvents();
    EXPECT_EQ(GameEvents.AllPlayersReady, 0);
    QueueEvent(iActionImReady, 5, 0, 0);
    QueueEvent(iActionImReady, 1, 0, 0);
    ApplyEvents();
    EXPECT_EQ(GameEvents.AllPlayersReady, 1);
    GameEvents.PlayerSlotReady[0] = 0;
    QueueEvent(iActionImReady, 2, 0, 0);  // ignored once all are ready
    ApplyEvents();
    EXPECT_EQ(GameEvents.PlayerSlotReady[2], 0);
}

// The banner's steps until it rests or has flown out (it moves only when run).
void RunBannerUntilStill() {
    for (int i = 0; i < 400 && Banner.transition != 0; ++i) ScreenBanner::Run(0);
}

// One play step's share: the pause events applied, the banner asked for and moved.
void PauseStep() {
    ApplyEvents();
    // Comes after ApplyEvents, because which banner to ask for depends on the pauses just applied.
    SyncNetworkPauseBanner();
    ScreenBanner::Run(0);
}

// A network game: whoever pauses, every other copy shows the pause banner until nobody is
// paused; on the player's own copy its in-game menu shows none (nor the step after the menu's
// RESUME, before the resume is applied).
TEST_F(GameEventsTest, APauseShowsTheBannerOnTheOtherCopiesUntilNobodyIsPaused) {
    // Here local is this copy's client slot, or -1 if it has none, paused is the slot whose pause
    // is applied, and banner is the type expected at rest. Where local equals paused, no banner is
    // expected whether the menu is up or not.
    struct Case {
        const char* name;
        Role role;
        int local, paused;
        uint8_t menu;
        int banner;
    };
    const Case cases[] = {
        {"the host sees a client's pause", Role::Host, -1, 1, 0, kBannerPause},
        {"a client sees the host's pause", Role::Client, 0, 3, 0, kBannerPause},
        {"a client sees another client's", Role::Client, 0, 2, 0, kBannerPause},
        {"its own in-game menu", Role::Client, 1, 1, 1, 0},
        {"its own menu just closed", Role::Client, 1, 1, 0, 0},
        {"single player: no banner of the copies", Role::Single, -1, 3, 0, 0},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        // The rows share one fixture, so the banner is reset here. The resume at the end of a row
        // clears its pause, and the next row starts with nobody paused.
        ResetScreenBannerState();
        SetRole(c.role, c.local);
        App.AppState = kStatePlaying;
        MenuCommands.MainMenuShown = c.menu;
        QueueEvent(iChangePauseState, c.paused, 1, 0);
        PauseStep();
        RunBannerUntilStill();
        EXPECT_EQ(Banner.type, c.banner);
        // A transition of 0 tells a banner at rest from one that is still flying.
        EXPECT_EQ(Banner.transition, 0);
        QueueEvent(iChangePauseState, c.paused, 0, 0);
        PauseStep();
        RunBannerUntilStill();
        EXPECT_EQ(Banner.type, 0);
        EXPECT_EQ(StepClocks.WorldFrozen.load(), 0);
    }
    MenuCommands.MainMenuShown = 0;
    ResetScreenBannerState();
}

// A resume that comes while the banner still flies in: the banner still leaves, and a second
// player's pause keeps it up until both have resumed.
TEST_F(GameEventsTest, ThePauseBannerFollowsPausesThatCrossItsFlight) {
    ResetScreenBannerState();
    SetRole(Role::Client, 0);
    App.AppState = kStatePlaying;
    MenuCommands.MainMenuShown = 0;
    QueueEvent(iChangePauseState, 3, 1, 0);
    PauseStep();
    // The resume has to arrive in mid-flight. If the banner were not moving in at this point, the
    // rest of the case would prove nothing, so the test stops.
    ASSERT_EQ(Banner.transition, kInputShow);
    QueueEvent(iChangePauseState, 3, 0, 0);
    PauseStep();
    for (int i = 0; i < 400 && Banner.type != 0; ++i) PauseStep();
    EXPECT_EQ(Banner.type, 0);

    QueueEvent(iChangePauseState, 3, 1, 0);
    QueueEvent(iChangePauseState, 2, 1, 0);
    // Runs on well after the flight in, so a banner found afterwards is one that stays, not one
    // caught on its way out.
    for (int i = 0; i < 400; ++i) PauseStep();
    EXPECT_EQ(Banner.type, kBannerPause);
    QueueEvent(iChangePauseState, 3, 0, 0);
    for (int i = 0; i < 400; ++i) PauseStep();
    EXPECT_EQ(Banner.type, kBannerPause);
    QueueEvent(iChangePauseState, 2, 0, 0);
    for (int i = 0; i < 400; ++i) PauseStep();
    EXPECT_EQ(Banner.type, 0);

    // The banner of this player's own pause key stays while it is paused, and another's
    // pause and resume meanwhile leave it up.
    ScreenBanner::Run(BannerShow(kBannerPause));
    QueueEvent(iChangePauseState, 0, 1, 0);
    for (int i = 0; i < 400; ++i) PauseStep();
    EXPECT_EQ(Banner.type, kBannerPause);
    QueueEvent(iChangePauseState, 3, 1, 0);
    for (int i = 0; i < 100; ++i) PauseStep();
    QueueEvent(iChangePauseState, 3, 0, 0);
    for (int i = 0; i < 400; ++i) PauseStep();
    EXPECT_EQ(Banner.type, kBannerPause);
    ResetScreenBannerState();
}

TEST_F(GameEventsTest, SinglePlayerPauseAndTheWeaponChooser) {
    QueueLocalEvent(iChangePauseState, 3, 1, 0);
    MergeLocalEvents();
    ApplyEvents();
    EXPECT_EQ(StepClocks.WorldFrozen.load(), 1);
    // The open chooser holds the world by itself: once the pause ends nobody is paused, yet
    // WorldFrozen has to stay 1.
    Panels.WeaponChooserOpen = 1;
    QueueEvent(iChangePauseState, 3, 0, 0);
    ApplyEvents();
    EXPECT_EQ(GameEvents.PlayerPaused[3], 0);
    EXPECT_EQ(StepClocks.WorldFrozen.load(), 1);
    EXPECT_EQ(HudData.playerStates[1] & 0xF, 0);  // no HUD rows in a single-player game
}

TEST_F(GameEventsTest, StartAndClockEvents) {
    SetRole(Role::Client, 2);
    GameEvents.WaitingForStart = 1;
    StepClocks.WorldFrozen = 1;
    QueueEvent(iActionStartGame, 2, 0, 0);
    ApplyEvents();
    EXPECT_EQ(GameEvents.WaitingForStart, 0);
    EXPECT_EQ(StepClocks.WorldFrozen.load(), 0);

    // The code carries the timer ticks and the param the level clock. A negative code drops the
    // event whole, so the param of 1 further down does not reach the level clock either.
    QueueEvent(iActionPC, HostSlot, 5000, 77);
    ApplyEvents();
    EXPECT_EQ(StepClocks.TimerTicks.load(), 5000u);
    EXPECT_EQ(LevelFlow.LevelClock.load(), 77);
    QueueEvent(iActionPC, HostSlot, -5, 1);  // a client ignores a negative clock
    ApplyEvents();
    EXPECT_EQ(StepClocks.TimerTicks.load(), 5000u);
    EXPECT_EQ(LevelFlow.LevelClock.load(), 77);
}

// Fixes the order within one step's batch: the slot's own start, the events of the apply queue,
// the relayed ones, the clock, the points and the closing mark. The event received from client 1
// goes to slots 0 and 2 but not back to its sender.
TEST_F(GameEventsTest, HostBatchesStartAppliedRelaysClockAndPoints) {
    BecomeHost({0, 1, 2});
    GameEvents.AllPlayersReady = 1;
    GameEvents.NetStartPending = 1;
    GameEvents.WaitingForStart = 1;
    QueueEvent(ACTION, 4, 1, 3);
    const auto fromOne = Message({GameEvent{CHANGE_STATE, 9, 23, 2}});
    ASSERT_EQ(QueueReceivedMessage(fromOne.data(), fromOne.size(), 1), 1);
    StepClocks.LogicCallCount = 240;
    // An event field has 32 bits and takes the low half of the timer, so 0x100000005 goes out as
    // 5.
    StepClocks.TimerTicks = 0x100000005ull;
    LevelFlow.LevelClock = 42;
    Scoring.Score = 35;
    SendEvents(true);

    EXPECT_EQ(GameEvents.WaitingForStart, 0);
    EXPECT_EQ(GameEvents.NetStartPending, 0);
    EXPECT_EQ(GameEvents.LastSentScore, 35);
    const GameEvent applied{ACTION, 4, 1, 3};
    const GameEvent relayed{CHANGE_STATE, 9, 23, 2};
    const GameEvent clock{iActionPC, HostSlot, 5, 42};
    const GameEvent points{iActionPoints, HostSlot, 35, 0};
    EXPECT_EQ(SentTo(0), (std::vector<GameEvent>{
                             {iActionStartGame, 0, 0, 0}, applied, relayed, clock, points, kDose}));
    EXPECT_EQ(SentTo(1),
              (std::vector<GameEvent>{{iActionStartGame, 1, 0, 0}, applied, clock, points, kDose}));
    EXPECT_EQ(SentTo(2), (std::vector<GameEvent>{
                             {iActionStartGame, 2, 0, 0}, applied, relayed, clock, points, kDose}));
    for (const SentMessage& m : SentMessages()) {
        EXPECT_EQ(m.flags, 0x28u);
        EXPECT_EQ(m.timeoutMs, 10000);
    }

    // Nothing new: no message; the score once per change.
    SentMessages().clear();
    // Empties the apply queue, or ACTION would be sent again. Call 241 is off the clock rhythm and
    // the score still equals LastSentScore, so nothing is left to send.
    ApplyEvents();
    StepClocks.LogicCallCount = 241;
    SendEvents(true);
    EXPECT_TRUE(SentMessages().empty());
}

// The world is still frozen when SendEvents begins, yet each client slot gets the clock right
// behind its own start event. The score has not changed, so no points event appears.
TEST_F(GameEventsTest, TheStartOnAClockCallCarriesTheClockToEveryClient) {
    BecomeHost({0, 1, 2});
    GameEvents.AllPlayersReady = 1;
    GameEvents.NetStartPending = 1;
    GameEvents.WaitingForStart = 1;
    StepClocks.WorldFrozen = 1;  // frozen until the start goes out
    StepClocks.LogicCallCount = 360;
    StepClocks.TimerTicks = 7;
    LevelFlow.LevelClock = 9;
    SendEvents(true);
    const GameEvent clock{iActionPC, HostSlot, 7, 9};
    for (int i = 0; i < kClientSlotCount; ++i)
        EXPECT_EQ(SentTo(i), (std::vector<GameEvent>{{iActionStartGame, i, 0, 0}, clock, kDose}))
            << i;
}

TEST_F(GameEventsTest, HostSkipsGoneSlotsAndBuffersUpToThirtyOneSteps) {
    BecomeHost({0, 2});
    for (int step = 1; step <= 31; ++step) {
        // One event per round, sent before it is applied. Each step then holds that event and its
        // mark, which makes 32 * 2 = 64 events at the flush.
        QueueEvent(ACTION, step, 1, 0);
        StepClocks.LogicCallCount = static_cast<uint64_t>(step);
        SendEvents(false);
        ApplyEvents();
        EXPECT_TRUE(SentMessages().empty()) << step;
    }
    QueueEvent(ACTION, 32, 1, 0);
    StepClocks.LogicCallCount = 32;
    SendEvents(false);
    ASSERT_EQ(SentMessages().size(), 2u);
    EXPECT_EQ(SentTo(0).size(), 64u);  // 32 steps, each closed by its mark
    EXPECT_EQ(SentTo(2).size(), 64u);
    EXPECT_TRUE(SentTo(1).empty());
    // The flush counts once, although it sent two messages.
    EXPECT_EQ(GameEvents.FlushCounter, 1);
}

TEST_F(GameEventsTest, HostFlushesAtOnceWhenTimingMatters) {
    struct Case {
        bool force;
        int levelClock;
        uint8_t frozen;
        uint8_t waiting;
        bool flushed;
    };
    // The first row is the control and stays buffered. The others change one condition each, so
    // that condition alone must cause the send.
    const Case cases[] = {
        {false, 100, 0, 0, false}, {true, 100, 0, 0, true},  {false, 1, 0, 0, true},
        {false, 100, 1, 0, true},  {false, 100, 0, 1, true},
    };
    for (const Case& c : cases) {
        // Also clears the record of sent messages; one left from an earlier row would pass for a
        // flush.
        ResetNetFixture();
        BecomeHost({0});
        LevelFlow.LevelClock = c.levelClock;
        StepClocks.WorldFrozen = c.frozen;
        GameEvents.WaitingForStart = c.waiting;
        QueueEvent(ACTION, 1, 1, 0);
        SendEvents(c.force);
        EXPECT_EQ(!SentMessages().empty(), c.flushed) << c.force << c.levelClock;
    }
}

TEST_F(GameEventsTest, BigStepsAreSplitOverMessagesWithOneMark) {
    BecomeHost({0});
    static GameEventBatch batch;
    batch.count = 0;
    // A message of at most 8000 bytes holds (8000 - 4) / 16 = 499 events, so 700 events and their
    // mark need two messages, and the later 300 with their mark a third. The split must not add a
    // mark, because a client would take it for the end of the step.
    for (int k = 0; k < 700; ++k) batch.events[batch.count++] = {ACTION, k, 1, 0};
    AppendPeerBatch(batch, 0);
    // Uses the first 300 entries again, so the second step starts over at slot 0, which
    // events[701] shows below.
    batch.count = 300;
    AppendPeerBatch(batch, 0);  // does not fit behind: the buffer goes out first
    FlushPeerBuffers();
    ASSERT_EQ(SentMessages().size(), 3u);
    for (const SentMessage& m : SentMessages()) EXPECT_LE(m.bytes.size(), 8000u);
    const auto events = SentTo(0);
    ASSERT_EQ(events.size(), 1002u);
    int marks = 0;
    for (const GameEvent& e : events)
        if (e.type == iEndOfDose) ++marks;
    EXPECT_EQ(marks, 2);
    EXPECT_EQ(events[699].slot, 699);
    EXPECT_EQ(events[700].type, iEndOfDose);
    EXPECT_EQ(events[701].slot, 0);
    EXPECT_EQ(events[1001].type, iEndOfDose);
}

// Events beyond a queue's capacity are dropped and counted, and merging into a full apply queue
// leaves its count unchanged.
TEST_F(GameEventsTest, QueuesNeverOverflow) {
    for (int k = 0; k < kLocalQueueCapacity + 5; ++k) QueueLocalEvent(ACTION, k, 1, 0);
    EXPECT_EQ(GameEvents.LocalQueue.count, kLocalQueueCapacity);
    for (int k = 0; k < kApplyQueueCapacity + 5; ++k) QueueEvent(ACTION, k, 1, 0);
    EXPECT_EQ(GameEvents.ApplyQueue.count, kApplyQueueCapacity);
    MergeLocalEvents();
    EXPECT_EQ(GameEvents.ApplyQueue.count, kApplyQueueCapacity);
    EXPECT_GT(GameEvents.DroppedEventCount, 0);

    // A message that does not fit whole is refused whole.
    SetRole(Role::Client, 0);
    // Two messages of 600 events exceed the received queue. The second returns -1 and leaves the
    // count at 600; taking only part of a message could lose the mark at its end and run two host
    // steps together.
    std::vector<GameEvent> many(600, Points(HostSlot, 1));
    const auto msg = Message(many);
    EXPECT_EQ(QueueReceivedMessage(msg.data(), msg.size(), 0), 600);
    EXPECT_EQ(QueueReceivedMessage(msg.data(), msg.size(), 0), -1);
    EXPECT_EQ(GameEvents.ReceivedQueue.count, 600);
}

// The mark stands behind the 900 deferred events and before the 900 new ones. The first pass ends
// on score 899 and defers the rest; the second starts at 1000 and ends on 1899. The zero drop
// count shows that the leftovers fit.
TEST_F(GameEventsTest, DeferredWorkKeepsEveryEvent) {
    SetRole(Role::Client, 0);
    for (int k = 0; k < 900; ++k) DeferEvent(iActionPoints, HostSlot, k, 0);
    QueueEvent(iEndOfDose, 0, 0, 0);
    for (int k = 0; k < 900; ++k) QueueEvent(iActionPoints, HostSlot, 1000 + k, 0);
    ApplyEvents();
    EXPECT_EQ(HostScore, 899);
    EXPECT_EQ(GameEvents.DeferredQueue.count, 900);
    EXPECT_EQ(GameEvents.DroppedEventCount, 0);
    ApplyEvents();
    EXPECT_EQ(HostScore, 1899);
}

TEST_F(GameEventsTest, HostDropsHostOnlyEventsAndForeignPlayerSlots) {
    BecomeHost({0, 1});
    const auto msg = Message({
        {NEW_POSITION, 3, 10, 10},
        {SET_POSITION, 3, 10, 10},
        {iActionPC, HostSlot, 1, 1},
        {iActionStartGame, 0, 0, 0},
        {iEndOfDose, 0, 0, 0},
        {iActionPoints, 0, 99, 0},     // another client's score
        {iChangePauseState, 0, 1, 0},  // another client's pause
        {iActionPoints, 1, 40, 0},     // its own
        {ACTION, 3, 5, 1 << 8 | 1},    // a kill credited to itself
    });
    // Of nine events two pass, the sender's own points and its ACTION. The filter works on
    // receipt, so a refused event reaches neither the apply queue nor the relays.
    EXPECT_EQ(QueueReceivedMessage(msg.data(), msg.size(), 1), 2);
    EXPECT_EQ(QueueReceivedMessage(msg.data(), msg.size(), 3), -1);  // no such client
    MergeReceivedEvents();
    ApplyEvents();
    EXPECT_EQ(GameEvents.PlayerScores[1], 40);
    EXPECT_EQ(GameEvents.PlayerScores[0], -1);
    EXPECT_EQ(GameEvents.PlayerPaused[0], 0);
    // Relays wait in queues of their own, which is why applying before this send does not lose
    // them. The sender has nothing to hear and gets no message, not even a mark.
    SendEvents(true);
    EXPECT_EQ(SentTo(0), (std::vector<GameEvent>{
                             {iActionPoints, 1, 40, 0}, {ACTION, 3, 5, 1 << 8 | 1}, kDose}));
    EXPECT_TRUE(SentTo(1).empty());
}

TEST_F(GameEventsTest, StatusRepliesAndOtherMessagesAreNoBatches) {
    SetRole(Role::Client, 0);
    const uint8_t status[16] = {116, 0, 0, 0, 1};
    EXPECT_EQ(QueueReceivedMessage(status, sizeof status, 0), -1);
    const uint8_t ack[8] = {117};
    EXPECT_EQ(QueueReceivedMessage(ack, sizeof ack, 0), -1);
    // A batch of 29 events also starts with 116.
    const auto batch = Message(std::vector<GameEvent>(29, Points(HostSlot, 1)));
    EXPECT_EQ(QueueReceivedMessage(batch.data(), batch.size(), 0), 29);
}

// A client sends without being forced, in one message and with no closing mark. Its ready event
// goes out on call 120 while it waits for the start, ahead of its local events and its score.
TEST_F(GameEventsTest, ClientSendsReadyLocalEventsAndScore) {
    SetRole(Role::Client, 1);
    GameEvents.WaitingForStart = 1;
    StepClocks.LogicCallCount = 120;
    QueueLocalEvent(CHANGE_STATE, 7, 23, 4);
    Scoring.Score = 15;
    MergeLocalEvents();
    SendEvents(false);
    ASSERT_EQ(SentMessages().size(), 1u);
    EXPECT_EQ(SentMessages()[0].to, nullptr);
    EXPECT_EQ(SentMessages()[0].flags, 0x28u);
    EXPECT_EQ(DecodeAll(SentMessages()[0].bytes),
              (std::vector<GameEvent>{
                  {iActionImReady, 1, 0, 0}, {CHANGE_STATE, 7, 23, 4}, {iActionPoints, 1, 15, 0}}));
    // Clears the local queue by hand and applies the rest, so that the next send has no old event
    // to repeat.
    GameEvents.LocalQueue.count = 0;
    ApplyEvents();
    StepClocks.LogicCallCount = 121;
    SendEvents(false);
    EXPECT_EQ(SentMessages().size(), 1u);  // nothing new, not yet time for the next ready
}

// Slots are marked active, an event and a score are waiting and the send is forced, so the role
// alone holds everything back.
TEST_F(GameEventsTest, SinglePlayerSendsNothing) {
    GameEvents.PlayerSlotActive = {1, 1, 1};
    QueueLocalEvent(ACTION, 1, 5, 0);
    Scoring.Score = 50;
    MergeLocalEvents();
    SendEvents(true);
    EXPECT_TRUE(SentMessages().empty());
}

TEST_F(GameEventsTest, FocusLossSendsEachEventOnce) {
    BecomeHost({0});
    App.AppState = kStatePlaying;
    QueueEvent(CHANGE_STATE, 3, 24, 0);
    // Freezes the world and sends at once, with the CHANGE_STATE already queued ahead of the
    // pause. The later ApplyEvents must still carry the pause out on this copy, though it is not
    // to be sent again.
    PauseOnDeactivate();
    EXPECT_EQ(StepClocks.WorldFrozen.load(), 1);
    EXPECT_EQ(SentTo(0), (std::vector<GameEvent>{
                             {CHANGE_STATE, 3, 24, 0}, {iChangePauseState, 3, 1, 0}, kDose}));
    // The rest of that step: its own send must not repeat them.
    SentMessages().clear();
    MergeLocalEvents();
    SendEvents(true);
    EXPECT_TRUE(SentMessages().empty());
    ApplyEvents();
    EXPECT_EQ(GameEvents.PlayerPaused[3], 1);
    // Paused already: a second focus loss does nothing.
    PauseOnDeactivate();
    EXPECT_TRUE(SentMessages().empty());
}

// The request waits outside LocalQueue until MergeLocalEvents takes it over on the main thread.
// The other thread has ended before the first check, so the count of 0 does not depend on timing.
TEST_F(GameEventsTest, PauseRequestsFromAnotherThreadReachTheLocalQueue) {
    std::thread net([] { QueuePauseEvent(1, 0, 1); });
    net.join();
    EXPECT_EQ(GameEvents.LocalQueue.count, 0);
    MergeLocalEvents();
    ASSERT_EQ(GameEvents.LocalQueue.count, 1);
    EXPECT_EQ(GameEvents.LocalQueue.events[0], (GameEvent{iChangePauseState, 1, 0, 1}));
}

// Codes run from 0 to 4 in each message, so the merged stream must read 0, 1, 2, 3, 4, 0 and so
// on. A count that is not a multiple of 5, or a code out of turn, shows a message taken in part.
TEST_F(GameEventsTest, MessagesAreNeverSeenInPart) {
    BecomeHost({0, 1, 2});
    constexpr int Messages = 400;
    constexpr int PerMessage = 5;
    std::thread net([&] {
        for (int m = 0; m < Messages; ++m) {
            std::vector<GameEvent> events;
            // Scores of the sending slot: events a client may send.
            for (int k = 0; k < PerMessage; ++k) events.push_back({iActionPoints, m % 3, k, 0});
            const auto bytes = Message(events);
            // A refused message returns -1; the thread yields and tries the same one again, so the
            // total still reaches 400 * 5 = 2000.
            while (QueueReceivedMessage(bytes.data(), bytes.size(), m % 3) < 0)
                std::this_thread::yield();
        }
    });
    int seen = 0;
    // Failures are gathered in a flag and checked after the join. Leaving the loop through an
    // ASSERT would destroy a thread that is still joinable, which terminates the program.
    bool whole = true;
    while (seen < Messages * PerMessage) {
        MergeReceivedEvents();
        if (GameEvents.ApplyQueue.count % PerMessage != 0) whole = false;
        for (int k = 0; k < GameEvents.ApplyQueue.count; ++k)
            if (GameEvents.ApplyQueue.events[k].code != (seen + k) % PerMessage) whole = false;
        seen += GameEvents.ApplyQueue.count;
        GameEvents.ApplyQueue.count = 0;
        SendEvents(false);  // empties the relay queues under their locks
    }
    net.join();
    EXPECT_TRUE(whole);
    EXPECT_EQ(seen, Messages * PerMessage);
}

TEST_F(GameEventsTest, HostAndClientInTurn) {
    // The host's step: its logic queues, its buffers go out at once (clock below 2).
    BecomeHost({0});
    LevelFlow.LevelClock = 1;
    QueueEvent(ACTION, 2, 1, -3);
    Scoring.Score = 25;
    SendEvents(false);
    ApplyEvents();
    QueueEvent(CHANGE_STATE, 2, 24, 0);
    SendEvents(false);
    ApplyEvents();
    // A copy, because ResetNetFixture below empties the record.
    const auto hostBytes = SentMessages();
    ASSERT_EQ(hostBytes.size(), 2u);
    // Leaves the client no score of its own to report, so its message further down holds just the
    // one event the host is expected to accept.
    Scoring.Score = 0;

    // The client receives them and applies one host step per step.
    ResetNetFixture();
    SetRole(Role::Client, 0);
    for (const SentMessage& m : hostBytes) QueueReceivedMessage(m.bytes.data(), m.bytes.size(), 0);
    MergeReceivedEvents();
    ApplyEvents();
    EXPECT_EQ(HostScore, 25);
    // The two are CHANGE_STATE and the mark of the second step; the mark behind the points ended
    // the first pass.
    EXPECT_EQ(GameEvents.DeferredQueue.count, 2);  // the second step waits
    MergeReceivedEvents();
    ApplyEvents();
    EXPECT_EQ(GameEvents.DeferredQueue.count, 0);

    // The client's own event goes back to the host, which relays it nowhere else here.
    QueueLocalEvent(CHANGE_STATE, 2, 23, 1);
    MergeLocalEvents();
    SendEvents(false);
    const auto clientBytes = SentMessages();
    ASSERT_EQ(clientBytes.size(), 1u);
    ResetNetFixture();
    // A second client gives the relay somewhere to go: slot 1 gets the event and a mark, slot 0 as
    // the sender gets nothing.
    BecomeHost({0, 1});
    ASSERT_EQ(QueueReceivedMessage(clientBytes[0].bytes.data(), clientBytes[0].bytes.size(), 0), 1);
    MergeReceivedEvents();
    ApplyEvents();
    SendEvents(true);
    EXPECT_TRUE(SentTo(0).empty());
    EXPECT_EQ(SentTo(1), (std::vector<GameEvent>{{CHANGE_STATE, 2, 23, 1}, kDose}));
}

}  // namespace
