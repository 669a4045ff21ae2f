// Lockstep of a network game whose copies run on the script clock (input scripts): every logic
// call from the first one in play on is one step. At its end a copy sends each peer it talks
// to (the host its clients, a client the host) one message: the step's events closed by a step
// mark. Step k (k >= 2) first waits for every peer's mark of step k - 1 and takes exactly the
// events before it, the host its clients in slot order, so each copy applies the others' moves
// on a call that does not depend on when they arrive. Step 1 waits for nothing: the copies stay
// one step apart and never wait for each other in a ring. A peer that leaves (its last mark says
// so, or its link goes) is seen once its marks are used up, on the step that finds none.
//
// The peers agree on it in the start handshake: a client's ready event offers it, the host's
// start event to that client accepts it, and each copy offers or accepts only on the script
// clock. A copy on the wall clock never enters it, and its traffic stays as it was.
//
// Threads: the network thread files the peers' step messages and their departures; everything
// else runs on the main thread. One lock guards the inboxes and the phase; the main thread
// waits on it for a mark (bounded by the wall clock) and sends nothing while holding it.
#pragma once

#include <cstdint>

#include "game/game_events.h"
#include "sys/timer.h"

// Peers by index: the client slots on the host, the host (3) on a client.
constexpr int kLockstepPeerCount = kPlayerSlotCount;
constexpr int kLockstepHostPeer = 3;
// iEndOfDose's param in a step mark (its code is the step, from 1); a dose mark outside the
// lockstep carries 0 in both.
constexpr int32_t kLockstepMark = 1;
constexpr int32_t kLockstepLastMark = 2;
// The param of a ready event (client) and of a start event (host) that offer the lockstep.
constexpr int32_t kLockstepOffer = 1;
// The events of one step to one peer, its mark left out: a whole step fits a received queue.
constexpr int kLockstepStepEvents = kReceivedQueueCapacity - 1;
// Steps a peer's inbox holds: a peer is never more than one step ahead of its own wait.
constexpr int kLockstepPendingSteps = 4;
// A step gives up waiting for a peer after this long and counts it as gone.
constexpr uint64_t kLockstepWaitLimitNs = 60 * sys::kNanosecondsPerSecond;

bool IsLockstepMark(const GameEvent& e);
// Whether this copy offers and accepts the lockstep (it runs on the script clock).
bool LockstepWanted();

// Handshake, main thread: the peer keeps the lockstep with this copy.
void SetLockstepPeer(int peer);
bool LockstepPeer(int peer);
// Host, main thread: the start went out to the client; what it sends from now on that is no
// step is a leftover of the wait for the start.
void NoteLockstepStartSent(int client);
// Network thread: whether a client's message that is no step is such a leftover.
bool LockstepLeftover(int client);

// Network thread: one step message of a peer (its events, without the mark). Answers the events
// filed, or -1 when the message was dropped (a step out of order, a full inbox, or a peer whose
// lockstep ended or that left).
int FileLockstepStep(int peer, const GameEvent* events, int count, const GameEvent& mark);
// Network thread: the peer's link went. True when the lockstep takes the departure (it shows on
// a step, or a step has acted on it already); false when today's handling applies.
bool LockstepTakesDeparture(int peer);

// Main thread. Play begins: from the next logic call on, every call is a step (nothing happens
// when no peer keeps the lockstep or the copy is not on the script clock).
void BeginLockstep();
bool LockstepActive();
// The step of the logic call running now, 0 outside one or outside the lockstep.
int LockstepStep();
// Whether the step's events to the peer go into its step message.
bool LockstepCarries(int peer);
// One event of this step for the peer; a step's events beyond kLockstepStepEvents are dropped.
void AppendLockstepEvent(int peer, const GameEvent& e);
// The copy leaves the network game: the mark of this step (or of one more step, outside a
// logic call) is its last; from then on it waits for nobody.
void EndLockstep();
// The logic call's ends: the wait and the take at its start, the step messages at its end.
void LockstepCallBegins();
void LockstepCallEnds();

// One step's wait for a peer's mark: the events before it (Taken), or the peer's departure
// once its marks are used up (Departed; timedOut when the wall-clock limit ended the wait).
enum class LockstepTakeResult { Taken, Departed };
struct LockstepTaken {
    LockstepTakeResult result = LockstepTakeResult::Taken;
    int count = 0;
    bool timedOut = false;
};
LockstepTaken TakeLockstepStep(int peer, int step, GameEvent* out, int capacity);

// No lockstep, empty inboxes and outboxes, no peer (a new network game; tests).
void ResetLockstep();
