// The internet lobby: the Internet Chat dialog on LobbySession, its chat, its user list and
// the list of hosted games, from which the player joins a game or hosts one.
//
// Threads: ChatLobbyStep runs on the main thread; ChatLobbyHandler on the lobby session's
// network thread, holding NetLock. The handler changes the dialog only through the dialog
// manager's Post... functions, writes the searching flag and the probe timestamp (atomics),
// and links probe requests into the probe session under its list lock; it never waits for the
// main thread. The probe session lives from step 0 until its shutdown in step 11, after the
// handler was removed and the callbacks in flight had ended.
#pragma once

#include <cstddef>

struct NetPlayer;
struct NetSession;

// The DirectPlay URL of the game chosen in the lobby; empty when the player chose to host.
constexpr size_t kLobbyJoinUrlBytes = 256;
struct ChatLobbyState {
    char LobbyJoinUrl[kLobbyJoinUrlBytes] = {};
};
extern ChatLobbyState ChatLobby;

// ChatLobbyStep's results.
constexpr int kLobbyJoin = 1;
constexpr int kLobbyHost = 2;
constexpr int kLobbyConnectionLost = -1;
constexpr int kLobbyError = -2;
constexpr int kLobbyClosed = -3;

// A Refresh this soon after the last request or probe is ignored.
constexpr int kLobbyRefreshMs = 2000;
// Games probed per game-list request; the server's further names are ignored.
constexpr int kLobbyProbeCap = 64;
// A probe's URL is taken only up to this length, and only with a host and a port.
constexpr size_t kLobbyProbeUrlMaxChars = 255;
constexpr int kLobbyProbeTimeoutMs = 10000;
// A user row shows at most this much of the name the server sent.
constexpr size_t kLobbyUserNameChars = 32;
// The line the server's LM_FIREWALL shows, as the server's other clients know it.
constexpr const char* kLobbyFirewallLine = "You play on firewal, your game not be registred.";

// One step per frame (main thread): 0 to continue, or a result above (step then -1); joinUrl
// holds kLobbyJoinUrlBytes.
int ChatLobbyStep(NetSession& lobby, char* joinUrl, int* step);
// The lobby session's callback while the lobby runs (network thread, under NetLock).
int ChatLobbyHandler(int event, int size, const void* data, NetPlayer* player, NetSession* session);
// Whether a URL the server names is probed: at most kLobbyProbeUrlMaxChars, read by the
// transport into a host and a port.
bool LobbyProbeUrlAccepted(const char* url);

// The flags, the timestamp and the probe count back to their start (tests; step 0 does it).
void ResetChatLobbyState();
