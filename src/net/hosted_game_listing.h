// The listing of a hosted game in the internet lobby: a host has the lobby server list its game
// and waits for the server's probe to prove it reachable; a client reports that it joined.
//
// Threads: ListHostedGame and UnlistHostedGame run on the main thread; ProbeWatchHandler on the
// game session's network thread, where it only sets the probed flag (an atomic).
#pragma once

struct NetPlayer;
struct NetSession;

// ListHostedGame's results.
constexpr int kListingDone = 1;
constexpr int kListingUnreachable = -2;

// How long a host waits for the lobby server's probe.
constexpr int kListingProbeWaitMs = 8000;

// One step per frame (main thread): 0 to continue, 1 listed (host) or reported (client), -2 the
// game cannot be reached from the internet (after the message was shown, or at once when the
// message could not open); step then -1.
int ListHostedGame(NetSession& lobby, NetSession& game, int* step);
// A host withdraws its game from the lobby's list.
void UnlistHostedGame(NetSession& lobby, NetSession& game);
// The game session's callback while its listing is pending: a key -1 query (the server's
// probe) sets the probed flag.
int ProbeWatchHandler(int event, int size, const void* data, NetPlayer* player,
                      NetSession* session);

// The probed flag and the wait back to their start (tests; step 0 does it).
void ResetHostedGameListingState();
