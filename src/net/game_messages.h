// The in-game network messages: status pings and their replies.
#pragma once

#include <array>

struct NetPlayer;

// The host's player records by client slot.
extern std::array<NetPlayer*, 3> RemotePlayers;

void CheckStatusReplies(bool report);
void SendStatusRequests();
