// The internet lobby: the Internet Chat dialog on LobbySession, its chat, its user list and
// the list of hosted games, from which the player joins a game or hosts one.
#pragma once

#include <cstddef>

struct NetSession;

// The DirectPlay URL of the game chosen in the lobby; empty when the player chose to host.
constexpr size_t LobbyJoinUrlBytes = 256;
extern char LobbyJoinUrl[LobbyJoinUrlBytes];

// ChatLobbyStep's results.
constexpr int LobbyJoin = 1;
constexpr int LobbyHost = 2;
constexpr int LobbyConnectionLost = -1;
constexpr int LobbyError = -2;
constexpr int LobbyClosed = -3;

// One step per frame (main thread): 0 to continue, or a result above (step then -1); joinUrl
// holds LobbyJoinUrlBytes.
int ChatLobbyStep(NetSession& lobby, char* joinUrl, int* step);
