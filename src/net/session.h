// The session layer: host and client sessions, the network lock, the roles of this machine.
#pragma once

#include <cstdint>

struct NetSession {
    uint8_t initialised = 0;
};

extern NetSession GameSession;
extern NetSession LobbySession;
extern uint8_t SinglePlayerFlag;
extern uint8_t NetIsHost;
extern uint8_t NetIsClient;
extern int LocalPlayerSlot;
extern int32_t NetPlayerCount;
extern uint8_t NetSessionLost;

// Step machine: 0 to continue, non-zero when the session has shut down (step then -1).
int DP_Shutdown(NetSession& session, int& step, int timeoutMs);
int DP_InitLock();
void DP_DeleteLock();
bool NetLockCreated();
