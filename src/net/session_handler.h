// The message handler of every NetSession: keeps its player and found-host lists, answers host
// queries, accepts connections with unique player names and reports to the session callback.
#pragma once

#include <atomic>
#include <cstdint>
#include <string>

#include "net/session.h"
#include "sys/net.h"

// Given to sys/net by DP_Create with the session as context. 0 accepts, answers or is done;
// -1 refuses (or the session is closing).
int SessionMessageHandler(void* session, sys::NetMsgId id, sys::NetMsg* msg);

// The callback of a session without one: does nothing, answers 0.
int NetNullHandler(int event, int size, const void* data, NetPlayer* player, NetSession* session);

// Starts a host enumeration of a client session: 0 started, -1 failed, -2 not a client session.
// count 0 queries until cancelled. The found hosts go to hosts; owner receives the handle.
int DP_EnumHosts(NetSession& session, const char* address, bool isUrl, int count,
                 std::atomic<NetHostEntry*>& hosts, std::atomic<sys::NetHandle>& owner,
                 int timeoutMs);
// The target an address text names: the host before the first ':' cut at the first character
// that cannot be part of a name, the port after it when 1..65535. False for a bad URL.
bool ParseEnumAddress(const char* address, bool isUrl, sys::NetAddress& target);

// The entry of the responding host in list (updated, or added), or null.
NetHostEntry* AddHostEntry(NetSession& session, std::atomic<NetHostEntry*>& list,
                           const sys::NetMsg& response);
// Invalidates entries not seen for more than ageMs; 1 when any expired.
int ExpireHosts(NetSession& session, std::atomic<NetHostEntry*>& list, int ageMs);

// The name a joiner gets beside the host's own name, the active players' names and the names
// given to joiners not yet created.
std::u16string DeduplicatePlayerName(NetSession& session, const std::u16string& joiner);
