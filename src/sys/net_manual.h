// Test controls of sys/net: the back end of new endpoints, the null network's pump and its
// fault hooks, and the real back end's freeze. Not for the game.
#pragma once

#include <cstdint>
#include <vector>

#include "sys/backend.h"
#include "sys/net.h"

namespace sys {

// New endpoints use this back end instead of the process's.
void SetNetBackend(Backend backend);
void ClearNetBackend();

// Null network. Pump delivers everything due on the manual clock, runs the time-outs and calls
// the handlers on this thread; it answers the number of items it moved.
int NetNullPump();
// Drops every endpoint, item and hook (endpoints still open are forgotten, not closed).
void ResetNetNull();
// Extra one-way delay of everything sent to or from the endpoint.
void NetNullSetLatency(NetEndpoint* endpoint, int ms);
// Every link of the endpoint goes silent: nothing arrives, nothing is acknowledged.
void NetNullKillLinks(NetEndpoint* endpoint);
void NetNullFailNextSend();
void NetNullFailNextHost();
// The next client endpoint cannot open (its NetCreate answers null).
void NetNullFailNextClient();
void NetNullTakePort(uint16_t port);
// Every datagram's destination, in order.
std::vector<NetAddress> NetNullDatagramDestinations();
// A datagram to a port of 127.0.0.1 from the given sender port.
void NetNullInjectDatagram(uint16_t toPort, uint16_t fromPort, const std::vector<uint8_t>& bytes);
// A message on the endpoint's link to the player (0 on a client: the server) as if its peer
// sent it.
void NetNullInjectMessage(NetEndpoint* endpoint, NetPlayerId player,
                          const std::vector<uint8_t>& bytes);
// A bare transport link to a host's port, speaking whatever a test sends on it.
int NetNullRawConnect(uint16_t port);
void NetNullRawSend(int raw, const std::vector<uint8_t>& bytes);
// Whether the host still holds its end of the raw link.
bool NetNullRawAlive(int raw);
// Messages the host sent on the raw link.
std::vector<std::vector<uint8_t>> NetNullRawReceived(int raw);

// Real back end: a frozen endpoint's thread services nothing (its peers hear silence).
void NetTestFreeze(NetEndpoint* endpoint, bool frozen);

}  // namespace sys
