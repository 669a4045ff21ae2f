// The session layer: host and client sessions, the network lock, the roles of this machine.
#pragma once

#include <cstdint>

struct NetSession {
    uint8_t initialised = 0;
};

// minimal until its module lands: a player record of a session's list.
struct NetPlayer {
    int gameSlot = -1;
    uint8_t active = 0;
    uint8_t left = 0;
};

// What every game and front-end message is sent with: guaranteed, never looped back.
constexpr uint32_t NetSendGuaranteedNoLoopback = 0x28;
constexpr int NetSendTimeoutMs = 10000;

extern NetSession GameSession;
extern NetSession LobbySession;
extern uint8_t SinglePlayerFlag;
extern uint8_t NetIsHost;
extern uint8_t NetIsClient;
extern int LocalPlayerSlot;
extern int32_t NetPlayerCount;
extern uint8_t NetSessionLost;
// Set once the final results are shown: the session's end no longer ends the game.
extern uint8_t IgnoreSessionLoss;

// Step machine: 0 to continue, non-zero when the session has shut down (step then -1).
int DP_Shutdown(NetSession& session, int& step, int timeoutMs);
int DP_InitLock();
void DP_DeleteLock();
bool NetLockCreated();

// Sends size bytes to one player (to given) or, with to null, to the server on a client and
// to every active player on a host. 0 on success, -1 refused or failed, -2 no session.
int DP_Send(NetSession& session, int size, const void* data, NetPlayer* to, void* context,
            uint32_t flags, int timeoutMs);
// Replaces the transport of DP_Send (tests record what is sent); null restores it.
using NetSendFn = int (*)(NetSession& session, int size, const void* data, NetPlayer* to,
                          void* context, uint32_t flags, int timeoutMs);
void SetNetSendOverride(NetSendFn send);
