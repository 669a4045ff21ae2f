// The LAN game room: the Local Chat dialog where the host and its clients chat, see who is
// there and wait until the host starts the game.
#pragma once

#include "platform/module_state.h"

struct NetPlayer;
struct NetSession;

// GameRoomStep's results.
constexpr int kRoomStarted = 1;
constexpr int kRoomConnectionLost = -1;
constexpr int kRoomNoDialog = -2;
constexpr int kRoomClosed = -3;

// A host holds a chat line back while its send queue holds more than this many messages per
// player.
constexpr int kRoomQueuedPerPlayer = 3;
// A joining player slower than this is removed.
constexpr int kRoomMaxRoundTripMs = 1000;

// A connection that has not sent its join message by then is removed: it never hears the room.
constexpr int kRoomIdentifyLimitMs = 5000;

// What the host dropped from its clients: messages only the host may send, lines of players
// not in the room, repeated joins; and connections removed for never joining.
struct GameRoomState {
    SharedValue<int> RoomDroppedMessages{0};
    SharedValue<int> RoomDroppedPeers{0};
};
extern GameRoomState RoomDrops;
// Every field back to its start-up value (tests).
void ResetGameRoomState();

// Whether a chat line is held back: the send queue (all players on a host, the server link on
// a client) holds more than kRoomQueuedPerPlayer per player (one on a client).
bool ChatQueueCongested(NetSession& session);

// One step per frame (main thread): 0 to continue, or a result above (step then -1).
int GameRoomStep(NetSession& session, int unused, int* step);
// The room's session callback (network threads): chat, the player list, joins and the start,
// shown through posts to the dialog in the slot the session's user pointer names.
int GameRoomHandler(int event, int size, const void* data, NetPlayer* player, NetSession* session);
