#include "net/hosted_game_listing.h"

// minimal until its module lands: nothing can be listed yet.
int ListHostedGame(NetSession&, NetSession&, int* step) {
    *step = -1;
    return -3;
}

// minimal until its module lands.
void UnlistHostedGame(NetSession&, NetSession&) {}
