#include "net/session.h"

// minimal until its module lands: no session is ever created.
NetSession GameSession;
NetSession LobbySession;
uint8_t SinglePlayerFlag = 1;
uint8_t NetIsHost = 0;
uint8_t NetIsClient = 0;
int LocalPlayerSlot = -1;
int32_t NetPlayerCount = 0;
uint8_t NetSessionLost = 0;

namespace {
bool LockCreated = false;
}

int DP_Shutdown(NetSession&, int& step, int) {
    step = -1;
    return 1;
}
int DP_InitLock() {
    LockCreated = true;
    return 0;
}
void DP_DeleteLock() { LockCreated = false; }
bool NetLockCreated() { return LockCreated; }
