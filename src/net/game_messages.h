// The in-game network messages of GameSession: the dispatch of what arrives (game-event
// batches, status pings and their replies, the settings handshake), the status ping that tells
// the host which clients are still there and a client that the host is, the player slots of a
// network game and what happens when a player leaves.
//
// Threads: OnNetMessage runs on the session's network thread (under NetLock); everything else
// on the main thread. The status state (StatusPending, MissedStatusReplies) is shared: one
// slot's pair is updated or checked under the status lock, held for nothing else. A player's
// game slot is written and read under the session's list lock. Every message is built in a
// record of its own by the thread that sends it.
#pragma once

#include <array>
#include <cstddef>
#include <cstdint>

#include "platform/module_state.h"

struct NetPlayer;
struct NetSession;

// Word 0 of the messages that are not game-event batches.
constexpr int32_t iGameSettings = 114;
constexpr int32_t iGetStatus = 115;
constexpr int32_t iStatusReply = 116;
constexpr int32_t iSettingsAck = 117;

// A status request (iGetStatus, stamp, the asker's slot, 0) or reply (iStatusReply, status,
// the echoed stamp, the replier's slot).
struct NetStatusMsg {
    int32_t code = 0;
    int32_t status = 0;  // reply only: 2 playing, 1 waiting for the start (the host: 1)
    int32_t stamp = 0;
    int32_t slot = 0;
};
constexpr int kNetStatusMsgBytes = 16;
std::array<uint8_t, kNetStatusMsgBytes> EncodeNetStatusMsg(const NetStatusMsg& message);
// False unless the bytes are a request or a reply: 16 bytes for a reply, at least 16 for a
// request.
bool DecodeNetStatusMsg(const uint8_t* bytes, size_t size, NetStatusMsg& out);

// The slot a host's reply names, and the ping's limit of missed replies.
constexpr int32_t kStatusHostSlot = 3;
constexpr int kStatusMissLimit = 5;
constexpr int32_t kStatusPlaying = 2;
constexpr int32_t kStatusWaiting = 1;

struct GameMessagesState {
    // The host's player records by client slot.
    std::array<NetPlayer*, 3> RemotePlayers{};
    // Slots 0..2 the clients' pings on the host, 3 a client's own ping to the host.
    std::array<uint8_t, 4> StatusPending{};
    std::array<int, 4> MissedStatusReplies{};
    // A client's status in its replies, kept by the logic step (kStatusPlaying or
    // kStatusWaiting).
    SharedValue<int32_t> ClientPlayStatus{kStatusWaiting};
    // Set on the network thread when a player left; the logic step then runs HandlePlayerLeft.
    SharedValue<uint8_t> PlayerLeftPending{0};
};
extern GameMessagesState NetMessages;
// Every field back to its start-up value (tests).
void ResetGameMessagesState();

// The NetSessionCallback of GameSession during the handshake and the game.
int OnNetMessage(int event, int size, const void* data, NetPlayer* player, NetSession* session);

// Run together (the check first) every 100 frames while a network level waits for its start
// (mode 0) and while it is played (mode 1).
void SendStatusRequests();
void CheckStatusReplies(int mode);
// The answer to a request from sender (the server on a client), whose slot is senderSlot.
void SendNetStatusReply(const NetStatusMsg& request, NetPlayer* sender, int senderSlot);
// A reply from the player of senderSlot (on a client: the server).
void OnNetStatusReply(const NetStatusMsg& reply, int senderSlot);

// At the start of the handshake: the host's players get the client slots in list order; a
// client learns the host's name.
void BuildPlayerList();
// Main thread: every slot whose player has gone is unpaused and marked gone for every player,
// so a departed player never keeps the game paused nor wins it.
void HandlePlayerLeft();
// Main thread, in lockstep: the client of the slot has gone, seen on a step. Its slot is dropped
// and it is unpaused as gone, as a client that stopped answering the status ping is.
void HandleSlotLeft(int slot);
// The logic step's part: HandlePlayerLeft once a player has left since the last call.
void ServicePlayerLeft();

// The status state alone (a new wait for the start).
void ClearNetStatus();
// The slot tables, the status state and the left mark (whenever GameSession's player list is
// freed or the session is created again: the records they point to go).
void ClearNetSlotTables();
