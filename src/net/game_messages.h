// The in-game network messages: status pings and their replies.
#pragma once

#include <array>
#include <cstdint>

struct NetPlayer;

// The host's player records by client slot.
extern std::array<NetPlayer*, 3> RemotePlayers;

// minimal until its module lands: the status-ping bookkeeping. Slots 0..2 the clients' pings
// on the host, 3 a client's own ping to the host.
extern std::array<uint8_t, 4> StatusPending;
extern std::array<int, 4> MissedStatusReplies;
void ClearNetStatus();

void CheckStatusReplies(bool report);
void SendStatusRequests();
