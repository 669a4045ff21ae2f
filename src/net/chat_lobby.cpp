#include "net/chat_lobby.h"

char LobbyJoinUrl[LobbyJoinUrlBytes] = {};

// minimal until its module lands: no lobby yet, so the player is told the dialog was closed.
int ChatLobbyStep(NetSession&, char* joinUrl, int* step) {
    if (joinUrl) joinUrl[0] = 0;
    *step = -1;
    return LobbyClosed;
}
