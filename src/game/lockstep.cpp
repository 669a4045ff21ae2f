#include "game/lockstep.h"

#include <algorithm>
#include <array>
#include <atomic>
#include <chrono>
#include <condition_variable>
#include <cstdio>
#include <mutex>

#include "game/game_clock.h"
#include "game/lockstep_testing.h"
#include "net/game_messages.h"
#include "net/session.h"
#include "platform/game_random.h"
#include "sys/window.h"

LockstepIdleFn LockstepIdleHook = nullptr;

namespace {

// A wait for a peer notices a termination request at least this often.
constexpr uint64_t kTerminationCheckNs = 100'000'000;

enum class Phase { Off, Active, Ended };

struct PendingStep {
    int32_t step = 0;
    int count = 0;
    std::array<GameEvent, kLockstepStepEvents> events{};
};

// One peer's step messages not yet taken, oldest first.
struct Inbox {
    std::array<PendingStep, kLockstepPendingSteps> steps{};
    int head = 0;
    int size = 0;
    int32_t lastFiled = 0;
    bool lastMarkFiled = false;
    bool gone = false;
};

// Guards the inboxes, the phase and the peers' departures; the wait sleeps on it.
std::mutex Lock;
std::condition_variable Filed;
std::array<Inbox, kLockstepPeerCount> Inboxes;
Phase CurrentPhase = Phase::Off;
// The peer's departure was seen on a step (under Lock: the network thread reads it).
std::array<bool, kLockstepPeerCount> DepartureSeen{};

std::array<std::atomic<bool>, kLockstepPeerCount> Peers{};
std::array<std::atomic<bool>, kClientSlotCount> StartSent{};

// Main thread.
int Step = 0;
int CallStep = 0;
int CallDepth = 0;
bool Ending = false;
// Room for the step's events and its mark.
std::array<EventList<kLockstepStepEvents + 1>, kLockstepPeerCount> Outbox;
bool OutboxFullReported = false;
std::array<GameEvent, kLockstepStepEvents> Taken{};
std::array<uint8_t, BatchBytes(kLockstepStepEvents + 1)> Message{};

bool ValidPeer(int peer) {
    return peer >= 0 && peer < kLockstepPeerCount;
}

bool Seen(int peer) {
    std::lock_guard<std::mutex> guard(Lock);
    return DepartureSeen[peer];
}

// The peers this copy sends its steps to and waits for (in slot order on the host).
bool Participates(int peer) {
    if (!Peers[peer].load() || Seen(peer)) return false;
    if (SessionRoles.NetIsHost)
        return peer < kClientSlotCount && GameEvents.PlayerSlotActive[peer] != 0;
    return SessionRoles.NetIsClient && peer == kLockstepHostPeer;
}

// What a departure does: the lost game for the host; a client seen on a step is dropped on that
// step, one no step saw (the lockstep ended first) goes the way it would without the lockstep.
void ActOnDeparture(int peer, bool seenOnStep) {
    if (peer == kLockstepHostPeer) {
        if (!SessionRoles.IgnoreSessionLoss) SessionRoles.NetSessionLost = 1;
    } else if (seenOnStep) {
        HandleSlotLeft(peer);
    } else {
        NetMessages.PlayerLeftPending = 1;
    }
}

void SendSteps(int step, bool last) {
    const int32_t from = SessionRoles.NetIsHost ? HostSlot : SessionRoles.LocalPlayerSlot;
    const GameEvent mark{iEndOfDose, from, step, last ? kLockstepLastMark : kLockstepMark};
    for (int peer = 0; peer < kLockstepPeerCount; ++peer) {
        auto& out = Outbox[peer];
        if (Participates(peer)) {
            out.events[out.count++] = mark;
            const int bytes =
                EncodeGameEventBatch(out.events.data(), out.count, Message.data(), Message.size());
            if (bytes >= 0)
                DP_Send(GameSession, bytes, Message.data(),
                        SessionRoles.NetIsHost ? NetMessages.RemotePlayers[peer] : nullptr, nullptr,
                        kNetSendGuaranteedNoLoopback, kNetSendTimeoutMs);
        }
        out.count = 0;
    }
}

// The lockstep is over for this copy: a departure the network thread gave it but no step saw
// yet gets today's handling now.
void Finish() {
    std::array<bool, kLockstepPeerCount> pending{};
    {
        std::lock_guard<std::mutex> guard(Lock);
        CurrentPhase = Phase::Ended;
        for (int peer = 0; peer < kLockstepPeerCount; ++peer) {
            pending[peer] = Peers[peer].load() && Inboxes[peer].gone && !DepartureSeen[peer];
            if (pending[peer]) DepartureSeen[peer] = true;
        }
    }
    Ending = false;
    for (int peer = 0; peer < kLockstepPeerCount; ++peer)
        if (pending[peer]) ActOnDeparture(peer, false);
}

// A peer's step, taken: on a client the host's dose with its mark, on the host a client's events
// into the merge and the relay to the other clients.
void Deliver(int peer, const GameEvent* events, int count, int step) {
    if (count <= 0) return;
    if (peer == kLockstepHostPeer) {
        for (int k = 0; k < count; ++k)
            QueueReceivedEvent(events[k].type, events[k].slot, events[k].code, events[k].param);
        QueueReceivedEvent(iEndOfDose, HostSlot, step, kLockstepMark);
        return;
    }
    for (int k = 0; k < count; ++k) {
        const GameEvent& e = events[k];
        QueueReceivedEvent(e.type, e.slot, e.code, e.param);
        QueuePeerEvent(peer, e.type, e.slot, e.code, e.param);
    }
}

}  // namespace

bool IsLockstepMark(const GameEvent& e) {
    return e.type == iEndOfDose && e.code >= 1 &&
           (e.param == kLockstepMark || e.param == kLockstepLastMark);
}

bool LockstepWanted() {
    return sys::ScriptClockInUse();
}

void SetLockstepPeer(int peer) {
    if (ValidPeer(peer)) Peers[peer] = true;
}

bool LockstepPeer(int peer) {
    return ValidPeer(peer) && Peers[peer].load();
}

void NoteLockstepStartSent(int client) {
    if (client >= 0 && client < kClientSlotCount && Peers[client].load()) StartSent[client] = true;
}

bool LockstepLeftover(int client) {
    return client >= 0 && client < kClientSlotCount && StartSent[client].load();
}

int FileLockstepStep(int peer, const GameEvent* events, int count, const GameEvent& mark) {
    if (!ValidPeer(peer) || count < 0 || count > kLockstepStepEvents || !IsLockstepMark(mark))
        return -1;
    {
        std::lock_guard<std::mutex> guard(Lock);
        Inbox& in = Inboxes[peer];
        if (CurrentPhase == Phase::Ended || DepartureSeen[peer] || in.gone || in.lastMarkFiled)
            return -1;
        if (mark.code != in.lastFiled + 1 || in.size >= kLockstepPendingSteps) {
            std::fprintf(stderr, "INFO: lockstep step %d of peer %d dropped (%s)\n", mark.code,
                         peer, in.size >= kLockstepPendingSteps ? "inbox full" : "out of order");
            return -1;
        }
        PendingStep& s = in.steps[(in.head + in.size) % kLockstepPendingSteps];
        s.step = mark.code;
        s.count = count;
        for (int k = 0; k < count; ++k) s.events[k] = events[k];
        in.size += 1;
        in.lastFiled = mark.code;
        in.lastMarkFiled = mark.param == kLockstepLastMark;
    }
    Filed.notify_all();
    return count;
}

bool LockstepTakesDeparture(int peer) {
    if (!ValidPeer(peer)) return false;
    {
        std::lock_guard<std::mutex> guard(Lock);
        if (!Peers[peer].load()) return false;
        // A step has acted on this departure already: the link's end says nothing new.
        if (DepartureSeen[peer]) return true;
        if (CurrentPhase != Phase::Active) return false;
        Inboxes[peer].gone = true;
    }
    Filed.notify_all();
    return true;
}

LockstepTaken TakeLockstepStep(int peer, int step, GameEvent* out, int capacity) {
    LockstepTaken taken;
    if (!ValidPeer(peer)) {
        taken.result = LockstepTakeResult::Departed;
        return taken;
    }
    std::unique_lock<std::mutex> lock(Lock);
    Inbox& in = Inboxes[peer];
    const uint64_t deadline = sys::WallClockNs() + kLockstepWaitLimitNs;
    for (;;) {
        if (in.size > 0) {
            PendingStep& s = in.steps[in.head];
            if (s.step > step) return taken;  // nothing of this step will come
            in.head = (in.head + 1) % kLockstepPendingSteps;
            in.size -= 1;
            if (s.step < step) continue;
            const int n = s.count < capacity ? s.count : capacity;
            for (int k = 0; k < n; ++k) out[k] = s.events[k];
            taken.count = n;
            return taken;
        }
        if (in.lastMarkFiled || in.gone) {
            taken.result = LockstepTakeResult::Departed;
            return taken;
        }
        const uint64_t now = sys::WallClockNs();
        if (now >= deadline) {
            std::fprintf(
                stderr,
                "QF lockstep: no mark of step %d from peer %d within %llu s; "
                "the peer counts as gone\n",
                step, peer,
                static_cast<unsigned long long>(kLockstepWaitLimitNs / sys::kNanosecondsPerSecond));
            in.gone = true;
            taken.result = LockstepTakeResult::Departed;
            taken.timedOut = true;
            return taken;
        }
        // Ctrl+C or SIGTERM: the step goes on without the peer's moves, and the main loop
        // shuts down after it.
        if (sys::TerminationRequested()) return taken;
        if (LockstepIdleHook) {
            lock.unlock();
            LockstepIdleHook();
            lock.lock();
        } else {
            // In slices: the signal cannot wake the wait.
            Filed.wait_for(lock,
                           std::chrono::nanoseconds(std::min(deadline - now, kTerminationCheckNs)));
        }
    }
}

void BeginLockstep() {
    if (!LockstepWanted() || Play.SinglePlayerFlag) return;
    bool any = false;
    for (int peer = 0; peer < kLockstepPeerCount; ++peer)
        if (Participates(peer)) any = true;
    if (!any) return;
    {
        std::lock_guard<std::mutex> guard(Lock);
        if (CurrentPhase != Phase::Off) return;
        CurrentPhase = Phase::Active;
    }
    Step = 0;
    CallStep = 0;
    Ending = false;
    // What each copy did before (the menus, the waits for the others) took calls and draws
    // that differ from run to run: the clock's phase and the generator start again here.
    RestartGameClock();
    GameSrand(RunSeed());
    if (SessionRoles.NetIsHost) {
        // What the clients sent while they waited for the start (their ready events) may lie in
        // the queues or not, as it happened to arrive: none of it is a step.
        bool allLockstep = true;
        for (int i = 0; i < kClientSlotCount; ++i)
            if (GameEvents.PlayerSlotActive[i] && !Peers[i].load()) allLockstep = false;
        if (allLockstep) ClearReceivedAndRelayQueues();
    }
}

bool LockstepActive() {
    std::lock_guard<std::mutex> guard(Lock);
    return CurrentPhase == Phase::Active;
}

int LockstepStep() {
    return CallStep;
}

bool LockstepCarries(int peer) {
    return ValidPeer(peer) && LockstepActive() && Participates(peer);
}

void AppendLockstepEvent(int peer, const GameEvent& e) {
    if (!ValidPeer(peer)) return;
    auto& out = Outbox[peer];
    if (out.count >= kLockstepStepEvents) {
        if (!OutboxFullReported)
            std::fprintf(stderr, "INFO: lockstep step full, event %d dropped\n", e.type);
        OutboxFullReported = true;
        return;
    }
    out.events[out.count++] = e;
}

void EndLockstep() {
    if (!LockstepActive()) return;
    if (CallStep != 0) {
        Ending = true;
        return;
    }
    Step += 1;
    SendSteps(Step, true);
    Finish();
}

void LockstepCallBegins() {
    CallDepth += 1;
    if (CallDepth != 1 || !LockstepActive()) return;
    Step += 1;
    CallStep = Step;
    if (Step < 2) return;
    for (int peer = 0; peer < kLockstepPeerCount; ++peer) {
        if (!Participates(peer)) continue;
        const LockstepTaken t = TakeLockstepStep(peer, Step - 1, Taken.data(), kLockstepStepEvents);
        if (t.result == LockstepTakeResult::Departed) {
            {
                std::lock_guard<std::mutex> guard(Lock);
                DepartureSeen[peer] = true;
            }
            ActOnDeparture(peer, true);
            continue;
        }
        Deliver(peer, Taken.data(), t.count, Step - 1);
    }
}

void LockstepCallEnds() {
    CallDepth -= 1;
    if (CallDepth != 0 || CallStep == 0) return;
    const int step = CallStep;
    CallStep = 0;
    if (!LockstepActive()) return;
    SendSteps(step, Ending);
    if (Ending) Finish();
}

void ResetLockstep() {
    {
        std::lock_guard<std::mutex> guard(Lock);
        CurrentPhase = Phase::Off;
        for (Inbox& in : Inboxes) {
            in.head = in.size = 0;
            in.lastFiled = 0;
            in.lastMarkFiled = false;
            in.gone = false;
        }
        DepartureSeen.fill(false);
    }
    for (auto& p : Peers) p = false;
    for (auto& s : StartSent) s = false;
    Step = CallStep = 0;
    Ending = false;
    for (auto& out : Outbox) out.count = 0;
    OutboxFullReported = false;
}
