#include "net/game_messages.h"

// minimal until its module lands.
std::array<NetPlayer*, 3> RemotePlayers{};
std::array<uint8_t, 4> StatusPending{};
std::array<int, 4> MissedStatusReplies{};
void ClearNetStatus() {
    StatusPending.fill(0);
    MissedStatusReplies.fill(0);
}
void CheckStatusReplies(bool) {}
void SendStatusRequests() {}
