// The in-game messages: dispatch by word 0 and size, who a message counts for, relays, the
// status ping for each role and mode, the slots of the players and a player who leaves.
#include "net/game_messages.h"

#include <gtest/gtest.h>

#include <atomic>
#include <barrier>
#include <memory>
#include <string>
#include <thread>
#include <vector>

#include "common/game_state_reset.h"
#include "frontend/panels.h"
#include "frontend/screen_banner.h"
#include "game/app_state.h"
#include "game/level_start.h"
#include "game/logic_step.h"
#include "game/net_fixture.h"
#include "game/step_clocks.h"
#include "level/elements.h"
#include "level/level_layers.h"
#include "level/level_objects.h"
#include "message_builders.h"
#include "net/settings_handshake.h"

namespace {

using netmsg::Status;
using netmsg::Words;

// Events a client of slot 1 may send: a kill of element 0 credited to it, or a player event.
constexpr int kSenderSlot = 1;
// The slot argument is the second field of the event: an element index for ACTION, a player slot
// for player events. Word 0 of the built message counts the 32-bit words that follow, four per
// event, so 29 events give 116.
std::vector<uint8_t> Batch(int events, int32_t type = ACTION, int32_t slot = 0) {
    // A kill carries the credited slot above its low eight bits, here 1 << 8 = 256. The default
    // batch therefore counts only when slot 1 sends it.
    const GameEvent e = type == ACTION ? GameEvent{ACTION, slot, kActionFallDown, kSenderSlot << 8}
                                       : GameEvent{type, slot, 1, 0};
    return netmsg::Batch(std::vector<GameEvent>(static_cast<size_t>(events), e));
}

// The level a client's events may name: element 0 a target, element 1 the crosshair, one layer.
void MakeTargets() {
    // The counts matter as much as the entries: with two elements and one layer, the rejection
    // cases can name element 5 or layer 7 as valid table positions that this level does not have.
    ElementTables.Elements[0] = Element{};
    ElementTables.Elements[0].actorIndex = 0;
    ElementTables.Elements[1] = Element{};
    ElementTables.Elements[1].actorIndex = 0;
    ElementTables.Elements[1].actionState = kActionSight;
    ElementTables.ElementCount = 2;
    LayerTables.LayerCount = 1;
}
void ClearTargets() {
    ElementTables.Elements[0] = Element{};
    ElementTables.Elements[1] = Element{};
    ElementTables.ElementCount = 0;
    LayerTables.LayerCount = 0;
}

// Holds the role setup and the shortcuts for feeding messages in and counting what comes out. The
// game and network state behind it is global, so whatever a test changes has to be undone in SetUp
// or TearDown.
class GameMessages : public ::testing::Test {
protected:
    // Tests also call this themselves between the cases of a table or the halves of a scenario, so
    // it has to reach the same starting state from whatever the previous case left.
    void SetUp() override {
        ResetGameState();
        ResetNetFixture();
        ClearNetSlotTables();
        ResetNetFixture();
        GameSession.host = 0;
        App.AppState = kStatePlaying;
        MakeTargets();
    }
    // This runs after the test body, when records local to the body are already destroyed, so the
    // player list is cut off before the cleanup calls. The pump hook is restored because one test
    // replaces it with a lambda of its own.
    void TearDown() override {
        GameSession.players = nullptr;
        GameSession.host = 0;
        ClearNetSlotTables();
        TearDownNetFixture();
        ResetLogicStepState();
        LevelStartPumpHook = DefaultLevelStartPump;
        ClearTargets();
    }
    // Links record i to slot i where active[i] is set and gives the others -1, the mark of a
    // record without a slot. With {1, 0, 1}, Client(1) is still a record but no longer a player.
    void BeHost(std::array<uint8_t, 3> active = {1, 1, 1}) {
        SetRole(Role::Host);
        GameSession.host = 1;
        for (int i = 0; i < kClientSlotCount; ++i) FakeClients()[i].gameSlot = active[i] ? i : -1;
        GameEvents.PlayerSlotActive = active;
    }
    void BeClient(int slot) {
        SetRole(Role::Client, slot);
        GameSession.host = 0;
    }
    // Calls the handler directly on the calling thread, so its effects are there when this returns
    // and no network has to be pumped.
    static void Deliver(const std::vector<uint8_t>& bytes, NetPlayer* from) {
        OnNetMessage(NetEventReceive, static_cast<int>(bytes.size()), bytes.data(), from,
                     &GameSession);
    }
    static NetPlayer* Client(int slot) { return &FakeClients()[slot]; }
    // Received events wait in a separate queue until MergeReceivedEvents moves them to the apply
    // queue. Counting also empties that queue, so a second call without new messages returns 0.
    static int Received() {
        MergeReceivedEvents();
        const int n = GameEvents.ApplyQueue.count;
        GameEvents.ApplyQueue.count = 0;
        return n;
    }
    // One status round as the play step runs it.
    static void Round(int mode) {
        // The check comes first and judges the requests of the previous round. The first round
        // therefore finds nothing pending, and a miss can be counted from the second round on.
        CheckStatusReplies(mode);
        SendStatusRequests();
    }
};

TEST_F(GameMessages, DispatchByWordZeroAndSize) {
    struct Case {
        const char* what;
        bool host;
        std::vector<uint8_t> bytes;
        int queued;   // events that reach the received queue
        int replies;  // messages sent back
    };
    const Case cases[] = {
        {"shorter than a word", true, {0, 0, 0}, 0, 0},
        {"empty batch", true, Words({0}), 0, 0},
        {"one event", true, Batch(1), 1, 0},
        {"29 events: word 0 is 116", true, Batch(29), 29, 0},
        {"batch longer than it claims", true,
         [] {
             auto b = Batch(2);
             // Two events would make word 0 equal 8. Writing 4 to its low byte claims only one,
             // and the bytes of the second event have to be ignored.
             b[0] = 4;
             return b;
         }(),
         1, 0},
        {"status request", true, Status(iGetStatus, 0, 77, 1), 0, 1},
        {"short status request", true, Words({iGetStatus, 77, 1}), 0, 0},
        {"status reply", true, Status(iStatusReply, 2, 77, 1), 0, 0},
        {"settings to the host", true, Words({iGameSettings, 1, 2, 3, 4, 5, 6, 7, 1, 0}), 0, 0},
        {"acknowledgement", true, Words({iSettingsAck, 1}), 0, 0},
        {"short acknowledgement", true, Words({iSettingsAck}), 0, 0},
        {"acknowledgement to a client", false, Words({iSettingsAck, 1}), 0, 0},
        {"settings to a client", false, Words({iGameSettings, 1, 2, 3, 4, 5, 6, 7, 1, 0}), 0, 0},
        {"request to a client", false, Status(iGetStatus, 0, 9, 0), 0, 1},
        {"batch to a client", false, Batch(3), 3, 0},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        // The framework runs SetUp once per test, not per case, so it is repeated here to keep one
        // case's queues and sent messages out of the next.
        SetUp();
        if (c.host)
            BeHost();
        else
            BeClient(1);
        // On the host the sender is the client in slot 1. On a client Client(0) stands for the
        // server's record.
        Deliver(c.bytes, c.host ? Client(1) : Client(0));
        EXPECT_EQ(Received(), c.queued);
        EXPECT_EQ(static_cast<int>(SentMessages().size()), c.replies);
    }
}

TEST_F(GameMessages, TheRecordNamesTheSender) {
    // Slot 1 is inactive here, which makes Client(1) the dropped record below, while Client(2) has
    // a valid slot until it is marked as left.
    BeHost({1, 0, 1});
    NetPlayer stranger;
    stranger.active = 1;
    // No record, a record without a slot, a record of a dropped slot, a record that left.
    Deliver(Batch(1), nullptr);
    Deliver(Batch(1), &stranger);
    Deliver(Batch(1), Client(1));
    Client(2)->left = 1;
    Deliver(Batch(1), Client(2));
    EXPECT_EQ(Received(), 0);
    // The slot comes from the record: a player event for another slot is dropped.
    Deliver(Batch(1, iChangePauseState, 2), Client(0));
    EXPECT_EQ(Received(), 0);
    Deliver(Batch(1, iChangePauseState, 0), Client(0));
    EXPECT_EQ(Received(), 1);
    EXPECT_EQ(GameEvents.RelayQueues[0].count, 1);
}

// Every event a client sends is judged by what that client may do before the host applies or
// relays it; what fails is dropped and counted.
TEST_F(GameMessages, AClientsEventsAreCheckedBeforeTheHostAppliesOrRelaysThem) {
    struct Case {
        const char* what;
        GameEvent e;
        bool taken;
    };
    // The credited slot sits above the low eight bits: own is 256, and own | 3 is 259, which still
    // names slot 1. A kill with 2 << 8 = 512 names slot 2 and is refused from this sender.
    const int32_t own = kSenderSlot << 8;
    const Case cases[] = {
        {"a kill credited to itself", {ACTION, 0, kActionFallDown, own | 3}, true},
        {"a burn credited to itself", {ACTION, 0, kActionBurned, own}, true},
        {"a dodge", {ACTION, 0, kActionAvoid, 1}, true},
        {"an escape", {ACTION, 0, kActionEscapeBack, 2}, true},
        {"a hit", {CHANGE_STATE, 0, 23, -12345}, true},
        {"a strong hit on the crosshair", {CHANGE_STATE, kEventVariantOffset + 1, 32, 1}, false},
        {"a layer shot off", {CHANGE_STATE, 0, 18, kLayerShotFlightSpeed}, true},
        {"its own score", {iActionPoints, kSenderSlot, 1200, 0}, true},
        {"its own pause", {iChangePauseState, kSenderSlot, 1, 0}, true},
        {"its readiness", {iActionImReady, kSenderSlot, 0, 0}, true},
        {"a kill credited to another", {ACTION, 0, kActionFallDown, 2 << 8}, false},
        {"a state no shot gives", {ACTION, 0, kActionFly, 30}, false},
        {"a state out of the table", {ACTION, 0, 9999, 0}, false},
        {"an element out of the table", {ACTION, 100000, kActionFallDown, own}, false},
        {"an element not in the level", {ACTION, 5, kActionFallDown, own}, false},
        {"a negative element", {CHANGE_STATE, -3, 23, 0}, false},
        {"the crosshair", {ACTION, 1, kActionFallDown, own}, false},
        {"the crosshair, hit", {CHANGE_STATE, 1, 23, 0}, false},
        {"a layer not in the level", {CHANGE_STATE, 7, 18, kLayerShotFlightSpeed}, false},
        {"a layer sent flying up", {CHANGE_STATE, 0, 18, 1 << 30}, false},
        {"an unknown change", {CHANGE_STATE, 0, 99, 0}, false},
        {"a hit value out of range", {CHANGE_STATE, 0, 23, 1 << 20}, false},
        {"a position", {NEW_POSITION, 0, 9999, 9999}, false},
        {"a position sync", {SET_POSITION, 0, 9999, 9999}, false},
        {"the clock", {iActionPC, HostSlot, -1, 0}, false},
        {"the start", {iActionStartGame, 0, 0, 0}, false},
        {"a step mark", {iEndOfDose, 0, 0, 0}, false},
        {"another's score", {iActionPoints, HostSlot, 999999, 0}, false},
        {"a negative score", {iActionPoints, kSenderSlot, -5, 0}, false},
        {"a score no game awards so soon", {iActionPoints, kSenderSlot, 2000000000, 0}, false},
        {"another's pause", {iChangePauseState, 3, 1, 0}, false},
        {"a pause word", {iChangePauseState, kSenderSlot, 0x7F, 0}, false},
        {"itself marked gone", {iChangePauseState, kSenderSlot, 0, 1}, false},
        {"an unused code", {iActionSetMouse, 0, 1023, 767}, false},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        SetUp();
        BeHost();
        // Compared as a difference, so the result does not depend on whether the setup resets the
        // counter.
        const int before = GameEvents.RejectedClientEvents.load();
        Deliver(netmsg::Batch({c.e}), Client(kSenderSlot));
        StepClocks.WorldFrozen = 1;  // the host's own clock stays out of the count
        // Drops anything sent while the event was delivered, so that only the output of SendEvents
        // is searched for relays.
        SentMessages().clear();
        SendEvents(true);
        int relayed = 0;
        for (const SentMessage& m : SentMessages())
            for (const GameEvent& e : DecodeAll(m.bytes)) relayed += e.type == c.e.type;
        const int applied = Received();
        EXPECT_EQ(applied, c.taken ? 1 : 0);
        // Relayed to the two other clients exactly when applied.
        EXPECT_EQ(relayed, c.taken ? 2 : 0);
        EXPECT_EQ(GameEvents.RejectedClientEvents.load() - before, c.taken ? 0 : 1);
    }
}

TEST_F(GameMessages, RelaysReachTheOtherClientsOnly) {
    BeHost();
    // The kills in the batch are credited to slot 1, so they have to come from Client(1) to be
    // accepted at all.
    Deliver(Batch(2), Client(1));
    SentMessages().clear();
    SendEvents(true);
    std::array<int, 3> relayed{};
    for (const SentMessage& m : SentMessages())
        for (int i = 0; i < kClientSlotCount; ++i)
            if (m.to == Client(i))
                for (const GameEvent& e : DecodeAll(m.bytes)) relayed[i] += e.type == ACTION;
    // Both events reach slots 0 and 2, one copy each, and nothing returns to the sender in slot 1.
    EXPECT_EQ(relayed, (std::array<int, 3>{2, 0, 2}));
}

TEST_F(GameMessages, StatusRequestsAndRepliesNameTheirSlots) {
    BeHost();
    LogicStep.NetFrameCounter = 300;
    // The host answers the asker, and only for the asker's own slot.
    Deliver(Status(iGetStatus, 0, 41, 1), Client(1));
    Deliver(Status(iGetStatus, 0, 42, 2), Client(1));
    Deliver(Status(iGetStatus, 0, 43, 7), Client(1));
    // Of the three requests only the first names the slot of its sender. Slot 2 belongs to another
    // client and 7 is no slot, so neither gets an answer.
    ASSERT_EQ(SentMessages().size(), 1u);
    EXPECT_EQ(SentMessages()[0].to, Client(1));
    // The reply repeats the asker's counter, 41, rather than the host's own 300, and names the
    // host by slot 3.
    EXPECT_EQ(SentMessages()[0].bytes, Status(iStatusReply, 1, 41, 3));
    EXPECT_EQ(SentMessages()[0].flags, kNetSendGuaranteedNoLoopback);
    // Requests carry the frame counter; a reply clears only the sender's own slot.
    SentMessages().clear();
    SendStatusRequests();
    ASSERT_EQ(SentMessages().size(), 3u);
    EXPECT_EQ(SentMessages()[2].bytes, Status(iGetStatus, 0, 300, 0));
    Deliver(Status(iStatusReply, 2, 300, 2), Client(0));
    Deliver(Status(iStatusReply, 2, 300, 3), Client(0));
    Deliver(Status(iStatusReply, 2, 300, 1), Client(1));
    // Client(0) claimed slots 2 and 3, neither its own, so its ping stays pending; only Client(1)
    // named itself correctly. Entry 3 belongs to the host, which sends itself no request.
    EXPECT_EQ(NetMessages.StatusPending, (std::array<uint8_t, 4>{1, 0, 1, 0}));

    // A client answers with its status and slot; only the host's slot 3 clears its ping.
    SetUp();
    BeClient(2);
    NetMessages.ClientPlayStatus = kStatusPlaying;
    LogicStep.NetFrameCounter = 500;
    Deliver(Status(iGetStatus, 0, 12, 0), Client(0));
    ASSERT_EQ(SentMessages().size(), 1u);
    // A client sends with a null target, since it has no choice of receiver: the message goes to
    // the host.
    EXPECT_EQ(SentMessages()[0].to, nullptr);
    EXPECT_EQ(SentMessages()[0].bytes, Status(iStatusReply, 2, 12, 2));
    SendStatusRequests();
    EXPECT_EQ(SentMessages().back().bytes, Status(iGetStatus, 0, 500, 2));
    // The reply names the client's own slot, 2, instead of the host's, so the ping in entry 3 has
    // to stay pending.
    Deliver(Status(iStatusReply, 1, 500, 2), Client(0));
    EXPECT_EQ(NetMessages.StatusPending[3], 1);
    Deliver(Status(iStatusReply, 1, 500, 3), Client(0));
    EXPECT_EQ(NetMessages.StatusPending[3], 0);
}

TEST_F(GameMessages, HostDropsASilentClientAtTheMissLimitAndUnpausesIt) {
    for (int mode : {0, 1}) {
        SCOPED_TRACE(mode);
        SetUp();
        BeHost({1, 1, 0});
        GameEvents.PlayerPaused = {0, 1, 0, 0};
        GameEvents.PlayerSlotReady = {1, 0, 0};
        int droppedAt = 0;
        // Round 1 checks nothing and only sends. Rounds 2 to 6 each find one more request
        // unanswered, so slot 1 has four misses in round 5 and five in round 6, which is over the
        // limit. Slot 0 also gets to four, and its first reply, in round 5, saves it just in time.
        for (int round = 1; round <= 8 && !droppedAt; ++round) {
            Round(mode);
            if (!GameEvents.PlayerSlotActive[1]) droppedAt = round;
            // Slot 0 answers every request but the first four: the reply resets its count.
            if (round > 4)
                Deliver(Status(iStatusReply, 2, LogicStep.NetFrameCounter, 0), Client(0));
        }
        // Five requests went unanswered; the sixth round's check drops the slot.
        EXPECT_EQ(droppedAt, 6);
        EXPECT_EQ(GameEvents.PlayerSlotActive[0], 1);
        EXPECT_EQ(NetMessages.MissedStatusReplies[0], 0);
        EXPECT_EQ(Client(1)->gameSlot, -1);  // its later messages count for nothing
        // In mode 0 the drop leaves slot 0 as the only player, and as it is ready, everyone now
        // is; the pause flag is not touched. In mode 1 the pause has to be lifted, or the
        // remaining players would wait for someone who is gone.
        if (mode == 0) {
            EXPECT_EQ(GameEvents.AllPlayersReady, 1);
            EXPECT_EQ(GameEvents.PlayerPaused[1], 1);
        } else {
            EXPECT_EQ(GameEvents.PlayerPaused[1], 0);
            ASSERT_EQ(GameEvents.LocalQueue.count, 1);
            // The event names slot 1, with 0 for not paused and 1 for gone. A client that sends
            // this mark about itself is refused, so it has to originate on the host.
            EXPECT_EQ(GameEvents.LocalQueue.events[0], (GameEvent{iChangePauseState, 1, 0, 1}));
        }
    }
}

TEST_F(GameMessages, AClientWithoutRepliesEndsItsGame) {
    // Playing: the game-over banner after more than four misses.
    BeClient(0);
    int endedAt = 0;
    for (int round = 1; round <= 8 && !endedAt; ++round) {
        Round(1);
        if (App.AppState == kStateGameOver) endedAt = round;
    }
    // The count runs as on the host: nothing to judge in round 1, then one miss in each of rounds
    // 2 to 6, the fifth being the first above four.
    EXPECT_EQ(endedAt, 6);

    // Waiting for the start with the banner shown: it stays until frame 200, 60 more frames
    // run, then game over, and the wait ends.
    SetUp();
    BeClient(0);
    App.AppState = kStateLoading;
    // Static so that the capture-free lambda used as the hook can count in it; it is set to 0
    // separately because a static is initialised only once.
    static int pumps;
    pumps = 0;
    LevelStartPumpHook = [] {
        ++pumps;
        LogicStep.NetFrameCounter += 1;
        // Makes a status check due every 100 frames. The one at 100 finds no request pending,
        // those at 200 to 500 bring the misses to four, and the one at 600 makes five and ends the
        // wait.
        if (LogicStep.NetFrameCounter % 100 == 0) LogicStep.StatusCheckDue = 1;
        ASSERT_LT(pumps, 100000);
    };
    EXPECT_FALSE(RunStartHandshake());
    EXPECT_EQ(App.AppState, kStateGameOver);
    EXPECT_EQ(GameEvents.WaitingForStart, 0);
    EXPECT_EQ(Banner.WaitBannerShown, 0);
    // Requests at frames 100..500 go unanswered and the check at 600 ends the wait; the
    // counter is past 200 already, so only the 60 frames follow.
    EXPECT_EQ(pumps, 600 + 60);
}

TEST_F(GameMessages, PlayerSlotsSkipDepartedRecords) {
    std::vector<std::unique_ptr<NetPlayer>> records;
    const char16_t* names[] = {u"Ann", u"Bob", u"Cid", u"Dan", u"Eve"};
    // Built from the tail so that each record can point to the one made before it. The vector is
    // therefore in reverse: records[0] is Eve, records[2] Cid, records[3] Bob and records[4] Ann,
    // the head.
    for (int i = 4; i >= 0; --i) {
        auto p = std::make_unique<NetPlayer>();
        std::u16string n(names[i]);
        std::copy(n.begin(), n.end(), p->name.begin());
        p->active = i != 1;
        p->left = i == 1;
        p->next = records.empty() ? nullptr : records.back().get();
        records.push_back(std::move(p));
    }
    // Head of the list: Ann, then Bob (left), Cid, Dan, Eve.
    GameSession.players = records.back().get();
    // Starts with no active slot, so the three active ones expected below can only come from
    // BuildPlayerList.
    BeHost({0, 0, 0});
    BuildPlayerList();
    EXPECT_EQ(GameEvents.PlayerSlotActive, (std::array<uint8_t, 3>{1, 1, 1}));
    EXPECT_STREQ(GameEvents.PlayerNames[0], "Ann");
    EXPECT_STREQ(GameEvents.PlayerNames[1], "Cid");
    EXPECT_STREQ(GameEvents.PlayerNames[2], "Dan");
    EXPECT_EQ(NetMessages.RemotePlayers[1], records[2].get());
    EXPECT_EQ(records[3]->gameSlot, -1);  // Bob
    EXPECT_EQ(records[0]->gameSlot, -1);  // Eve: no slot left

    // A client learns the host's name from the server record.
    BeClient(0);
    // With the list starting at Cid, the first record is taken as the server, and its name goes to
    // entry 3, the host's place.
    GameSession.players = records[2].get();  // Cid
    BuildPlayerList();
    EXPECT_STREQ(GameEvents.PlayerNames[3], "Cid");
    // The records die with this function while GameSession lives on, so the pointer must not
    // outlast them.
    GameSession.players = nullptr;
}

TEST_F(GameMessages, ALeftPlayerIsUnpausedOnTheMainThread) {
    BeHost();
    GameEvents.PlayerPaused = {0, 1, 1, 0};
    Client(1)->active = 0;
    Client(1)->left = 1;
    // The event is delivered on a real second thread and joined before anything is read, so the
    // checks below see its writes without a race.
    std::thread network(
        [] { OnNetMessage(NetEventPlayerLeft, 0, nullptr, Client(1), &GameSession); });
    network.join();
    // The network thread only marks it.
    EXPECT_EQ(NetMessages.PlayerLeftPending.load(), 1);
    EXPECT_EQ(GameEvents.PlayerPaused[1], 1);
    EXPECT_EQ(GameEvents.LocalQueue.count, 0);
    ServicePlayerLeft();
    EXPECT_EQ(NetMessages.PlayerLeftPending.load(), 0);
    // Only the slot that left is unpaused; slot 2 paused on its own account and stays so.
    EXPECT_EQ(GameEvents.PlayerPaused, (std::array<uint8_t, 4>{0, 0, 1, 0}));
    ASSERT_EQ(GameEvents.LocalQueue.count, 1);
    EXPECT_EQ(GameEvents.LocalQueue.events[0], (GameEvent{iChangePauseState, 1, 0, 1}));
}

TEST_F(GameMessages, AReplyDuringACheckIsNeverLost) {
    BeHost({1, 0, 0});
    constexpr int kRounds = 2000;
    // Both threads meet twice per round. The first meeting releases the reply and the check
    // together so that they can overlap; the second waits for both, so the assertions and the next
    // request never run against a reply still in progress.
    std::barrier sync(2);
    std::thread network([&] {
        for (int k = 0; k < kRounds; ++k) {
            sync.arrive_and_wait();
            Deliver(Status(iStatusReply, 2, k, 0), Client(0));
            sync.arrive_and_wait();
        }
    });
    // Either order has to end at zero. If the reply comes first, the check finds nothing pending;
    // if the check comes first, it counts a miss that the reply then resets. A lost update would
    // show up here as a count above 0.
    int worst = 0;
    for (int k = 0; k < kRounds; ++k) {
        SendStatusRequests();
        sync.arrive_and_wait();
        CheckStatusReplies(1);  // races the reply
        sync.arrive_and_wait();
        // Whichever came first, the answered request leaves no miss behind.
        worst = std::max(worst, NetMessages.MissedStatusReplies[0]);
        EXPECT_EQ(NetMessages.StatusPending[0], 0);
    }
    network.join();
    EXPECT_EQ(worst, 0);
    EXPECT_EQ(GameEvents.PlayerSlotActive[0], 1);
}

TEST_F(GameMessages, SessionEndAndIgnoredLoss) {
    BeClient(0);
    OnNetMessage(NetEventSessionEnded, 0, nullptr, Client(0), &GameSession);
    EXPECT_EQ(SessionRoles.NetSessionLost.load(), 1);
    // Cleared by hand, so that a flag left from the first event cannot be mistaken for one raised
    // by the second.
    SessionRoles.NetSessionLost = 0;
    SessionRoles.IgnoreSessionLoss = 1;
    OnNetMessage(NetEventSessionEnded, 0, nullptr, Client(0), &GameSession);
    EXPECT_EQ(SessionRoles.NetSessionLost.load(), 0);
}

}  // namespace

namespace {

// The slot tables hold raw pointers to the session's player records, so each operation that frees
// those records has to empty the tables as well, or later code would follow dangling pointers.
TEST_F(GameMessages, SlotTablesGoWithThePlayerList) {
    struct Case {
        const char* what;
        void (*free)();
    };
    const Case cases[] = {
        {"shutdown",
         [] {
             int step = 0;
             for (int i = 0; i < 10 && DP_Shutdown(GameSession, step, kNetShutdownLimitMs) == 0;
                  ++i) {
             }
         }},
        {"created again",
         [] { DP_Create(GameSession, false, kNetGameSessionKey, 1, u"Bob", 1, 0); }},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        BeHost();
        // Fills the pending flags, and the next line raises the left mark by hand, so that the
        // zeros expected below prove a reset and not an untouched table.
        SendStatusRequests();
        NetMessages.PlayerLeftPending = 1;
        c.free();
        EXPECT_EQ(NetMessages.RemotePlayers, (std::array<NetPlayer*, 3>{}));
        EXPECT_EQ(GameEvents.PlayerSlotActive, (std::array<uint8_t, 3>{}));
        EXPECT_EQ(NetMessages.StatusPending, (std::array<uint8_t, 4>{}));
        EXPECT_EQ(NetMessages.PlayerLeftPending.load(), 0);
        // The case that creates the session again leaves it open, so it is shut down here before
        // the fixture is rebuilt for the next case. The step starts at 0 because this is a new
        // shutdown.
        int step = 0;
        for (int i = 0; i < 10 && DP_Shutdown(GameSession, step, kNetShutdownLimitMs) == 0; ++i) {
        }
        ResetNetFixture();
    }
}

}  // namespace
