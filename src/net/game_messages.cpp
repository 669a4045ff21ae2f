#include "net/game_messages.h"

// minimal until its module lands.
std::array<NetPlayer*, 3> RemotePlayers{};
void CheckStatusReplies(bool) {}
void SendStatusRequests() {}
