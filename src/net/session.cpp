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
uint8_t IgnoreSessionLoss = 0;

namespace {
bool LockCreated = false;
NetSendFn SendOverride = nullptr;
}  // namespace

void SetNetSendOverride(NetSendFn send) { SendOverride = send; }

// minimal until its module lands: without a transport nothing can be sent.
int DP_Send(NetSession& session, int size, const void* data, NetPlayer* to, void* context,
            uint32_t flags, int timeoutMs) {
    if (SendOverride) return SendOverride(session, size, data, to, context, flags, timeoutMs);
    if (!session.initialised) return -2;
    return -1;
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
