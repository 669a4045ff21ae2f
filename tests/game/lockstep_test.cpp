#include "game/lockstep.h"

#include <gtest/gtest.h>

#include <ostream>
#include <vector>

#include "common/game_state_reset.h"
#include "common/termination_request.h"
#include "game/level_flow.h"
#include "game/lockstep_testing.h"
#include "game/logic_step.h"
#include "game/step_clocks.h"
#include "level/elements.h"
#include "level/level_objects.h"
#include "net_fixture.h"
#include "sys/timer_manual.h"

std::ostream& operator<<(std::ostream& os, const GameEvent& e);

namespace {

const GameEvent kShot{ACTION, 3, kActionFallDown, 0x0105};
const GameEvent kDodge{ACTION, 4, kActionAvoid, 2};
const GameEvent kPosition{NEW_POSITION, 5, 100, 200};

GameEvent Mark(int32_t from, int32_t step, bool last = false) {
    return GameEvent{iEndOfDose, from, step, last ? kLockstepLastMark : kLockstepMark};
}

std::vector<GameEvent> Received() {
    return std::vector<GameEvent>(
        GameEvents.ReceivedQueue.events.begin(),
        GameEvents.ReceivedQueue.events.begin() + GameEvents.ReceivedQueue.count);
}

std::vector<uint8_t> Encode(const std::vector<GameEvent>& events) {
    std::vector<uint8_t> bytes(BatchBytes(static_cast<int>(events.size())));
    EncodeGameEventBatch(events.data(), static_cast<int>(events.size()), bytes.data(),
                         bytes.size());
    return bytes;
}

int IdleCalls = 0;
// The wait's idle: ten seconds of the manual clock pass.
void TenSecondsPass() {
    IdleCalls += 1;
    sys::AdvanceManualClock(10 * sys::kNanosecondsPerSecond);
}
// The wait's idle: the host's mark of step 1 arrives.
void TheMarkArrives() {
    IdleCalls += 1;
    FileLockstepStep(kLockstepHostPeer, &kPosition, 1, Mark(HostSlot, 1));
}

class LockstepTest : public ::testing::Test {
protected:
    void SetUp() override {
        sys::ResetManualClock();
        ResetNetFixture();
        ResetLogicStepState();
        IdleCalls = 0;
        // No test waits for real: a wait that finds nothing runs out on the manual clock.
        LockstepIdleHook = TenSecondsPass;
        // Clients' shots name elements of the level.
        for (int i = 0; i < kTargets; ++i) {
            ElementTables.Elements[i] = Element{};
            ElementTables.Elements[i].actorIndex = 0;
        }
        ElementTables.ElementCount = kTargets;
    }
    void TearDown() override {
        LockstepIdleHook = nullptr;
        sys::EndScriptClock();
        TearDownNetFixture();
        ResetGameState();
    }
    void OnScriptClock() { sys::UseScriptClock(false); }
    void ClientInLockstep() {
        OnScriptClock();
        SetRole(Role::Client, 1);
        SetLockstepPeer(kLockstepHostPeer);
        BeginLockstep();
        ASSERT_TRUE(LockstepActive());
    }
    void HostInLockstep(std::initializer_list<int> slots) {
        OnScriptClock();
        SetRole(Role::Host);
        for (int s : slots) {
            GameEvents.PlayerSlotActive[s] = 1;
            SetLockstepPeer(s);
        }
        BeginLockstep();
        ASSERT_TRUE(LockstepActive());
    }
    // One logic call's ends, with what happens between them.
    template <typename F>
    void Call(F&& during) {
        LockstepCallBegins();
        during();
        LockstepCallEnds();
    }
    void Call() {
        Call([] {});
    }
    std::vector<std::vector<GameEvent>> MessagesTo(NetPlayer* to) {
        std::vector<std::vector<GameEvent>> out;
        for (const SentMessage& m : SentMessages())
            if (m.to == to) out.push_back(DecodeAll(m.bytes));
        return out;
    }
    static constexpr int kTargets = 10;
};

TEST_F(LockstepTest, EachStepTakesExactlyTheEventsBeforeItsMark) {
    ClientInLockstep();
    // Two steps in one arrival: they are taken one per step, each with its dose mark.
    ASSERT_EQ(FileLockstepStep(kLockstepHostPeer, &kPosition, 1, Mark(HostSlot, 1)), 1);
    const GameEvent two[2] = {kShot, kDodge};
    ASSERT_EQ(FileLockstepStep(kLockstepHostPeer, two, 2, Mark(HostSlot, 2)), 2);
    Call();
    EXPECT_TRUE(Received().empty()) << "step 1 waits for nothing";
    Call();
    EXPECT_EQ(Received(), (std::vector<GameEvent>{kPosition, Mark(HostSlot, 1)}));
    GameEvents.ReceivedQueue.count = 0;
    Call();
    EXPECT_EQ(Received(), (std::vector<GameEvent>{kShot, kDodge, Mark(HostSlot, 2)}));
    // A step that skips one, and a mark that is not the next, are refused.
    EXPECT_EQ(FileLockstepStep(kLockstepHostPeer, &kShot, 1, Mark(HostSlot, 4)), -1);
    EXPECT_EQ(FileLockstepStep(kLockstepHostPeer, &kShot, 1, Mark(HostSlot, 2)), -1);
}

TEST_F(LockstepTest, TheHostTakesItsClientsInSlotOrderWhateverTheirArrival) {
    HostInLockstep({0, 1, 2});
    const GameEvent fromSlot[3] = {
        {ACTION, 1, kActionAvoid, 0}, {ACTION, 2, kActionAvoid, 1}, {ACTION, 3, kActionAvoid, 2}};
    for (int slot : {2, 0, 1}) FileLockstepStep(slot, &fromSlot[slot], 1, Mark(slot, 1));
    Call();
    Call();
    EXPECT_EQ(Received(), (std::vector<GameEvent>{fromSlot[0], fromSlot[1], fromSlot[2]}));
    // Each goes to the others through the relay, and the host's own step reaches every client
    // as one message closed by its mark.
    for (int slot = 0; slot < kClientSlotCount; ++slot)
        EXPECT_EQ(GameEvents.RelayQueues[slot].count, 1) << slot;
    for (int slot = 0; slot < kClientSlotCount; ++slot) {
        SCOPED_TRACE(slot);
        const auto messages = MessagesTo(&FakeClients()[slot]);
        ASSERT_EQ(messages.size(), 2u);
        EXPECT_EQ(messages[1], (std::vector<GameEvent>{Mark(HostSlot, 2)}));
    }
}

TEST_F(LockstepTest, AStepMessageGoesToTheSendersInboxAndAClientCannotSpeakAsTheHost) {
    HostInLockstep({0, 1});
    const int rejected = GameEvents.RejectedClientEvents;
    // A shot and a position (the host's alone) from slot 1: the shot is filed, not queued.
    const auto bytes = Encode({kShot, kPosition, Mark(1, 1)});
    EXPECT_EQ(QueueReceivedMessage(bytes.data(), bytes.size(), 1), 1);
    EXPECT_EQ(GameEvents.RejectedClientEvents - rejected, 1);
    EXPECT_TRUE(Received().empty());
    // A mark naming another slot, or the host, is refused whole.
    for (int32_t from : {0, static_cast<int32_t>(HostSlot)}) {
        const auto forged = Encode({kDodge, Mark(from, 2)});
        EXPECT_EQ(QueueReceivedMessage(forged.data(), forged.size(), 1), -1) << from;
    }
    // Slot 0 sends nothing and leaves: step 2 takes slot 1's shot and sees slot 0 gone.
    EXPECT_TRUE(LockstepTakesDeparture(0));
    Call();
    Call();
    EXPECT_EQ(Received(), (std::vector<GameEvent>{kShot}));
    EXPECT_EQ(GameEvents.PlayerSlotActive[0], 0);
}

TEST_F(LockstepTest, ADepartureShowsOnceTheLeaversMarksAreUsedUp) {
    struct Case {
        const char* name;
        bool lastMark;  // else the link goes after step 1
    };
    for (const Case& c : {Case{"last mark", true}, Case{"link gone", false}}) {
        SCOPED_TRACE(c.name);
        ResetGameEventsState();
        SessionRoles.NetSessionLost = 0;
        ClientInLockstep();
        FileLockstepStep(kLockstepHostPeer, &kPosition, 1, Mark(HostSlot, 1, c.lastMark));
        if (!c.lastMark) {
            EXPECT_TRUE(LockstepTakesDeparture(kLockstepHostPeer));
        }
        Call();
        Call();
        EXPECT_EQ(Received().size(), 2u) << "step 1's events come first";
        EXPECT_EQ(SessionRoles.NetSessionLost.load(), 0);
        Call();
        EXPECT_EQ(SessionRoles.NetSessionLost.load(), 1)
            << "the step that finds no mark sees the loss";
        // Once seen, the link's own end is not a second loss, and nobody is waited for.
        SessionRoles.NetSessionLost = 0;
        EXPECT_TRUE(LockstepTakesDeparture(kLockstepHostPeer));
        Call();
        EXPECT_EQ(SessionRoles.NetSessionLost.load(), 0);
        sys::EndScriptClock();
    }
}

TEST_F(LockstepTest, AClientSeenLeavingIsDroppedAndUnpausedAsGoneOnTheHost) {
    HostInLockstep({0, 1});
    GameEvents.PlayerPaused[1] = 1;
    FileLockstepStep(0, nullptr, 0, Mark(0, 1));
    FileLockstepStep(1, nullptr, 0, Mark(1, 1, true));
    FileLockstepStep(0, nullptr, 0, Mark(0, 2));
    Call();
    Call();
    EXPECT_EQ(GameEvents.PlayerSlotActive[1], 1) << "its last step is taken first";
    Call();
    EXPECT_EQ(GameEvents.PlayerSlotActive[1], 0);
    EXPECT_EQ(GameEvents.PlayerPaused[1], 0);
    ASSERT_EQ(GameEvents.LocalQueue.count, 1);
    EXPECT_EQ(GameEvents.LocalQueue.events[0], (GameEvent{iChangePauseState, 1, 0, 1}));
    EXPECT_EQ(NetMessages.PlayerLeftPending.load(), 0);
    // From then on slot 1 gets no more steps.
    const size_t before = MessagesTo(&FakeClients()[1]).size();
    FileLockstepStep(0, nullptr, 0, Mark(0, 3));
    Call();
    EXPECT_EQ(MessagesTo(&FakeClients()[1]).size(), before);
}

TEST_F(LockstepTest, TheWaitEndsWithAMarkOrAfterTheWallClockLimit) {
    ClientInLockstep();
    LockstepIdleHook = TheMarkArrives;
    GameEvent out[4];
    LockstepTaken t = TakeLockstepStep(kLockstepHostPeer, 1, out, 4);
    EXPECT_EQ(t.result, LockstepTakeResult::Taken);
    EXPECT_EQ(t.count, 1);
    EXPECT_EQ(IdleCalls, 1);

    IdleCalls = 0;
    LockstepIdleHook = TenSecondsPass;
    const uint64_t start = sys::WallClockNs();
    t = TakeLockstepStep(kLockstepHostPeer, 2, out, 4);
    EXPECT_EQ(t.result, LockstepTakeResult::Departed);
    EXPECT_TRUE(t.timedOut);
    EXPECT_EQ(sys::WallClockNs() - start, kLockstepWaitLimitNs);
    EXPECT_EQ(IdleCalls, 6);
    // The peer counts as gone: the next wait does not wait again.
    IdleCalls = 0;
    t = TakeLockstepStep(kLockstepHostPeer, 2, out, 4);
    EXPECT_EQ(t.result, LockstepTakeResult::Departed);
    EXPECT_FALSE(t.timedOut);
    EXPECT_EQ(IdleCalls, 0);
}

// Ctrl+C or SIGTERM while a peer's mark is awaited: the wait ends at its next look, the peer
// is neither gone nor timed out, and its mark still counts when it comes.
TEST_F(LockstepTest, ATerminationRequestEndsTheWaitAtOnce) {
    ClientInLockstep();
    LockstepIdleHook = [] {
        IdleCalls += 1;
        test_termination::RaiseTermination();
    };
    GameEvent out[4];
    LockstepTaken t = TakeLockstepStep(kLockstepHostPeer, 1, out, 4);
    test_termination::ForgetTermination();
    EXPECT_EQ(t.result, LockstepTakeResult::Taken);
    EXPECT_EQ(t.count, 0);
    EXPECT_FALSE(t.timedOut);
    EXPECT_EQ(IdleCalls, 1);
    LockstepIdleHook = TheMarkArrives;
    IdleCalls = 0;
    t = TakeLockstepStep(kLockstepHostPeer, 1, out, 4);
    EXPECT_EQ(t.result, LockstepTakeResult::Taken);
    EXPECT_EQ(t.count, 1);
}

TEST_F(LockstepTest, EveryCallSendsOneStepAndTheLeavingCopysLastMarkSaysSo) {
    ClientInLockstep();
    for (int step = 1; step <= 3; ++step)
        FileLockstepStep(kLockstepHostPeer, nullptr, 0, Mark(HostSlot, step));
    Call();  // nothing happened: the mark alone
    Call([] {
        QueueLocalEvent(kShot.type, kShot.slot, kShot.code, kShot.param);
        SendEvents(false);
        GameEvents.LocalQueue.count = 0;
    });
    // Leaving inside a call: that call's mark is the last; after it nothing more goes out.
    Call([] { EndLockstep(); });
    EXPECT_FALSE(LockstepActive());
    Call();
    const auto messages = MessagesTo(nullptr);
    ASSERT_EQ(messages.size(), 3u);
    EXPECT_EQ(messages[0], (std::vector<GameEvent>{Mark(1, 1)}));
    EXPECT_EQ(messages[1], (std::vector<GameEvent>{kShot, Mark(1, 2)}));
    EXPECT_EQ(messages[2], (std::vector<GameEvent>{Mark(1, 3, true)}));

    // Leaving between calls (a scripted quit runs after the call): one more step, the last.
    SentMessages().clear();
    ResetGameEventsState();
    ClientInLockstep();
    Call();
    EndLockstep();
    ASSERT_EQ(MessagesTo(nullptr).size(), 2u);
    EXPECT_EQ(MessagesTo(nullptr)[1], (std::vector<GameEvent>{Mark(1, 2, true)}));
}

TEST_F(LockstepTest, OffTheScriptClockNothingChanges) {
    // The handshake offers nothing, so no step is ever made.
    SetRole(Role::Client, 1);
    GameEvents.WaitingForStart = 1;
    GameEvents.SendReadyDue = 1;
    SendEvents(false);
    ASSERT_EQ(SentMessages().size(), 1u);
    EXPECT_EQ(DecodeAll(SentMessages()[0].bytes),
              (std::vector<GameEvent>{{iActionImReady, 1, 0, 0}}));
    ApplyGameEvent(GameEvent{iActionStartGame, 1, 0, kLockstepOffer});
    EXPECT_FALSE(LockstepPeer(kLockstepHostPeer));
    BeginLockstep();
    EXPECT_FALSE(LockstepActive());
    // What looks like a step message is an ordinary batch: the dose goes to the received queue.
    const auto bytes = Encode({kPosition, Mark(HostSlot, 1)});
    EXPECT_EQ(QueueReceivedMessage(bytes.data(), bytes.size(), -1), 2);
    EXPECT_EQ(Received().size(), 2u);

    SentMessages().clear();
    ResetGameEventsState();
    SetRole(Role::Host);
    GameEvents.PlayerSlotActive[0] = 1;
    ApplyGameEvent(GameEvent{iActionImReady, 0, 0, kLockstepOffer});
    EXPECT_FALSE(LockstepPeer(0));
    GameEvents.AllPlayersReady = 1;
    GameEvents.NetStartPending = 1;
    SendEvents(true);
    ASSERT_EQ(SentMessages().size(), 1u);
    for (const GameEvent& e : DecodeAll(SentMessages()[0].bytes)) {
        EXPECT_FALSE(IsLockstepMark(e)) << e;
        if (e.type == iActionStartGame) {
            EXPECT_EQ(e.param, 0);
        }
    }
}

TEST_F(LockstepTest, OnTheScriptClockTheHandshakeAgreesOnItPerClient) {
    OnScriptClock();
    SetRole(Role::Host);
    GameEvents.PlayerSlotActive = {1, 1, 0};
    // Slot 0 offers it (a scripted copy), slot 1 does not (a player's copy).
    ApplyGameEvent(GameEvent{iActionImReady, 0, 0, kLockstepOffer});
    ApplyGameEvent(GameEvent{iActionImReady, 1, 0, 0});
    EXPECT_TRUE(LockstepPeer(0));
    EXPECT_FALSE(LockstepPeer(1));
    ASSERT_EQ(GameEvents.AllPlayersReady, 1);
    GameEvents.NetStartPending = 1;
    SendEvents(true);
    for (int slot : {0, 1}) {
        SCOPED_TRACE(slot);
        const auto messages = MessagesTo(&FakeClients()[slot]);
        ASSERT_EQ(messages.size(), 1u);
        EXPECT_EQ(messages[0][0], (GameEvent{iActionStartGame, slot, 0, slot == 0 ? 1 : 0}));
    }
    // After the start, what slot 0 still sends that is no step (a late ready event) is dropped.
    const auto late = Encode({{iActionImReady, 0, 0, kLockstepOffer}});
    EXPECT_EQ(QueueReceivedMessage(late.data(), late.size(), 0), 0);
    EXPECT_TRUE(Received().empty());
    // In play slot 0 gets steps, slot 1 its doses as before (buffered, no step marks).
    BeginLockstep();
    SentMessages().clear();
    StepClocks.LogicCallCount = 1;
    LevelFlow.LevelClock = 100;  // in play, where doses to a player's copy are buffered
    Call([] {
        QueueEvent(kPosition.type, kPosition.slot, kPosition.code, kPosition.param);
        SendEvents(false);
    });
    EXPECT_EQ(MessagesTo(&FakeClients()[0]),
              (std::vector<std::vector<GameEvent>>{{kPosition, Mark(HostSlot, 1)}}));
    EXPECT_EQ(GameEvents.PeerBatchCount[1], 2);
    EXPECT_TRUE(MessagesTo(&FakeClients()[1]).empty());

    // The client accepts it from the start event, when it runs on the script clock too.
    ResetGameEventsState();
    SetRole(Role::Client, 0);
    ApplyGameEvent(GameEvent{iActionStartGame, 0, 0, kLockstepOffer});
    EXPECT_TRUE(LockstepPeer(kLockstepHostPeer));
}

}  // namespace
