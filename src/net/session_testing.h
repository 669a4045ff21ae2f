// Test controls of the session layer: what DP_Send hands over, recorded instead of sent. Not for
// the game.
#pragma once

#include <cstdint>

#include "net/session.h"

// Replaces the transport of DP_Send; null restores it.
using NetSendFn = int (*)(NetSession& session, int size, const void* data, NetPlayer* to,
                          void* context, uint32_t flags, int timeoutMs);
void SetNetSendOverride(NetSendFn send);
