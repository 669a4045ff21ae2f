// The listing of a hosted game in the internet lobby: a host has the lobby server list its game
// and waits for the server's probe; a client reports that it joined.
#pragma once

struct NetSession;

// ListHostedGame's results.
constexpr int ListingDone = 1;
constexpr int ListingUnreachable = -2;

// One step per frame (main thread): 0 to continue, 1 listed (host) or reported (client), -2 the
// game cannot be reached from the internet (after the message was shown); step then -1.
int ListHostedGame(NetSession& lobby, NetSession& game, int* step);
// A host withdraws its game from the lobby's list.
void UnlistHostedGame(NetSession& lobby, NetSession& game);
