// Game events: every change of the world that must look the same on all machines of a
// network game. The queues, applying them at the start of a step, and the game-event
// messages between host and clients.
#pragma once

#include <array>
#include <cstddef>
#include <cstdint>

#include "platform/module_state.h"

struct GameEvent {
    int32_t type = 0;
    int32_t slot = 0;
    int32_t code = 0;
    int32_t param = 0;
};

// Event codes. The numbers travel between machines: never renumber them.
constexpr int32_t ACTION = 0;
constexpr int32_t NEW_POSITION = 1;
constexpr int32_t SET_POSITION = 2;
constexpr int32_t TEXT_MESSAGE = 3;
constexpr int32_t CHANGE_STATE = 4;
constexpr int32_t iActionSetMouse = 101;
constexpr int32_t iActionPC = 102;
constexpr int32_t iActionSX = 103;
constexpr int32_t iActionSY = 104;
constexpr int32_t iActionPoints = 105;
constexpr int32_t iActionStartGame = 106;
constexpr int32_t iIDNetPlayer = 107;
constexpr int32_t iActivePlayer = 108;
constexpr int32_t iEndOfDose = 109;
constexpr int32_t iChangePauseState = 110;
constexpr int32_t iActionIsReady = 111;
constexpr int32_t iActionImReady = 112;

// Element events name their second variant (mirrored, strong, frame variant 1) this way.
constexpr int32_t kEventVariantOffset = 10000;
// NEW_POSITION with this y keeps the element's height.
constexpr int32_t kKeepY = -12345;
// CHANGE_STATE kActionExplode with this param: the element disappears on every machine.
constexpr int32_t kVanishParam = -12345;
// The player slot of the host in player events.
constexpr int32_t HostSlot = 51;

constexpr int kPlayerSlotCount = 4;  // slot 3: the host or the single player
constexpr int kClientSlotCount = 3;

constexpr int kEventQueueCapacity = 1000;
constexpr int kApplyQueueCapacity = kEventQueueCapacity;
constexpr int kLocalQueueCapacity = kEventQueueCapacity;
constexpr int kReceivedQueueCapacity = kEventQueueCapacity;
constexpr int kRelayQueueCapacity = kEventQueueCapacity;
// The events behind a dose mark may come from a full deferred queue and a full apply queue.
constexpr int kDeferredQueueCapacity = 2 * kEventQueueCapacity;

// A full queue drops what does not fit; nothing is written past the capacity.
template <int Capacity>
struct EventList {
    std::array<GameEvent, Capacity> events{};
    int count = 0;
};
using EventQueue = EventList<kEventQueueCapacity>;

// A shot that knocks a layer off sends it flying at this vertical speed (CHANGE_STATE
// kActionHitLayer; the CHANGE_STATE codes are ACTION states, level/level_objects.h).
constexpr int32_t kLayerShotFlightSpeed = -50;

// One little-endian i32 word of a network message.
void PutI32(uint8_t* p, int32_t v);
int32_t GetI32(const uint8_t* p);

// The wire form of a batch: i32 n (4 x events), then type, slot, code, param per event,
// all little-endian.
constexpr int kBatchHeaderBytes = 4;
constexpr int kBatchEventBytes = 16;
// One client's buffered sends on the host: up to 499 events with their closing marks.
constexpr int kPeerSendBufferBytes = 8000;
constexpr int kPeerBufferEventCapacity =
    (kPeerSendBufferBytes - kBatchHeaderBytes) / kBatchEventBytes;
// The batch one step builds for one receiver.
constexpr int kSharedSendBufferInts = 100000;
constexpr int kBatchEventCapacity = (kSharedSendBufferInts - 1) / 4;

struct GameEventBatch {
    int count = 0;
    std::array<GameEvent, kBatchEventCapacity> events{};
};

// Bytes a batch of count events takes on the wire.
constexpr size_t BatchBytes(int count) {
    return static_cast<size_t>(kBatchHeaderBytes) + static_cast<size_t>(count) * kBatchEventBytes;
}
// Writes count events as a message into out; answers the bytes written, or -1 when they do
// not fit into capacity bytes.
int EncodeGameEventBatch(const GameEvent* events, int count, uint8_t* out, size_t capacity);
// Reads a message: answers the number of events stored into out (never more than the
// message holds, nor more than capacity), or -1 when it cannot be a batch (shorter than
// its header, or a negative n).
int DecodeGameEventBatch(const uint8_t* bytes, size_t size, GameEvent* out, int capacity);

constexpr int kPlayerNameSize = 128;

struct GameEventsState {
    EventQueue ApplyQueue;
    EventQueue LocalQueue;
    EventQueue ReceivedQueue;  // guarded by the received-queue lock
    EventList<kDeferredQueueCapacity> DeferredQueue;
    std::array<EventQueue, kClientSlotCount> RelayQueues;  // each guarded by its own lock
    // Events a full queue could not take (reported once per drop on stderr).
    int DroppedEventCount = 0;
    // Events the host refused from its clients: what the sender may not cause, or events
    // naming no target of the level (network thread and main thread).
    SharedValue<int> RejectedClientEvents{0};
    // Score reports the host refused from its clients: a change the game could not have
    // awarded since that client's last accepted report (network thread and main thread).
    SharedValue<int> RejectedScoreReports{0};

    // Host send state.
    std::array<std::array<uint8_t, kPeerSendBufferBytes>, kClientSlotCount> PeerSendBuffer{};
    std::array<int, kClientSlotCount> PeerBatchCount{};
    int FlushCounter = 0;
    int LastSentScore = 0;

    // Start handshake.
    uint8_t NetStartPending = 1;
    uint8_t AllPlayersReady = 0;
    std::array<uint8_t, kClientSlotCount> PlayerSlotActive{};
    std::array<uint8_t, kClientSlotCount> PlayerSlotReady{};
    uint8_t WaitingForStart = 0;
    uint8_t SendReadyDue = 0;

    // Players.
    std::array<uint8_t, kPlayerSlotCount> PlayerPaused{};
    // The player of a slot has left this game (marked by the host's pause event for a player
    // gone).
    std::array<uint8_t, kPlayerSlotCount> PlayerLeftGame{};
    // -1 unknown; 0..2 the clients by slot, 3 the host's or the single player's score.
    std::array<int, kPlayerSlotCount> PlayerScores = {-1, -1, -1, -1};
    int BestPlayerScore = 0;
    char BestPlayerName[kPlayerNameSize] = {};
    // The HUD row of a slot (3: the host, on a client).
    std::array<int, kPlayerSlotCount> PlayerNumberBySlot = {1, 2, 3, 1};
    // Slot 3 is the host.
    char PlayerNames[kPlayerSlotCount][kPlayerNameSize] = {};
};
// Large (the queues and send buffers): its resets clear the counts, under the queues' locks.
extern GameEventsState GameEvents;
// GameEvents.PlayerScores[3] by its own name: not state of its own, so beside the struct.
extern int& HostScore;
bool AnyPlayerPaused();

void QueueEvent(int32_t type, int32_t slot, int32_t code, int32_t param);
void QueueLocalEvent(int32_t type, int32_t slot, int32_t code, int32_t param);
void DeferEvent(int32_t type, int32_t slot, int32_t code, int32_t param);
// Network thread: one event into the received queue.
void QueueReceivedEvent(int32_t type, int32_t slot, int32_t code, int32_t param);
// Network thread on the host: one event into the sender's relay queue.
void QueuePeerEvent(int senderSlot, int32_t type, int32_t slot, int32_t code, int32_t param);
// Network thread: one whole game-event message. Under the received-queue lock (and on the
// host the sender's relay-queue lock) either every event is appended or none; answers the
// number appended, or -1 for a message that is not a batch or does not fit whole.
// senderSlot is the client slot on the host, ignored on a client.
int QueueReceivedMessage(const uint8_t* bytes, size_t size, int senderSlot);

// The effect of one event, at once (ApplyEvents applies each event of the queue this way).
void ApplyGameEvent(const GameEvent& event);

void MergeReceivedEvents();
void MergeLocalEvents();
void ApplyEvents();
void SendEvents(bool force);

// Network thread on the host: whether a client's report of its own score is one the game can
// have awarded since its last accepted one; an accepted report becomes the last.
bool AcceptScoreReport(int slot, int32_t score);

// A player slot as an index: -1 (single player) becomes 3.
int NormalizePlayerSlot(int slot);
void QueuePauseEvent(int slot, int paused, int param);
// Moves the pause requests made off the main thread into LocalQueue (logic step).
void MovePendingPauseEvents();
void PauseOnDeactivate();
// Network game, each play step: the pause banner stands while another player is paused and
// leaves once nobody is (this player's own pause key shows and hides its own; its in-game menu
// shows none).
void SyncNetworkPauseBanner();

void FlushPeerBuffers();
void AppendPeerBatch(const GameEventBatch& batch, int peer);

// Empties the queues a level start empties (apply, local, received) under their locks.
void ClearLevelEventQueues();
// Empties the received queue and the relay queues under their locks.
void ClearReceivedAndRelayQueues();
// Level start: no player paused.
void ClearPlayerPauses();
// Empties every queue and marks every score unknown (a new network game).
void ResetNetworkGameEvents();
// Back to the start-up state (tests).
void ResetGameEventsState();
