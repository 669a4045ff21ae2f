// For sys/net only: the endpoint record shared by the session logic (net.cpp) and its two
// transports (net_enet.cpp, net_null.cpp). Every function here runs with the endpoint's mutex
// held unless it says otherwise.
#pragma once

#include <condition_variable>
#include <cstdint>
#include <deque>
#include <map>
#include <mutex>
#include <set>
#include <string>
#include <thread>
#include <vector>

#include "sys/backend.h"
#include "sys/net.h"

namespace sys {
struct NetEndpoint;
}

namespace sys::net {

struct Ipv4 {
    uint32_t host = 0;  // network byte order, as ENet keeps it
    uint16_t port = 0;
    bool operator==(const Ipv4&) const = default;
};
Ipv4 LoopbackAddress(uint16_t port);
Ipv4 BroadcastAddress(uint16_t port);
NetAddress ToNetAddress(const Ipv4& a);

enum class LinkState {
    Connecting,  // client: transport connect under way
    Requested,   // client: connect request sent
    Pending,     // host: transport up, no request yet
    Indicated,   // host: the handler is asked
    Accepted,    // host: player created, waiting for the acknowledgement
    Live,
    Ending,  // destroyed or terminated; the transport is closing it
};

struct Link {
    uint32_t id = 0;
    LinkState state = LinkState::Pending;
    void* tx = nullptr;      // ENetPeer or the null network's link
    NetPlayerId player = 0;  // host: the remote player; client: the server's player
    void* playerContext = nullptr;
    bool playerCreated = false;
    bool endRaised = false;  // DESTROY_PLAYER or TERMINATE_SESSION delivered or queued
    uint64_t sinceMs = 0;
    uint64_t exchangeMs = 0;  // when the accept (host) or request (client) left
    uint32_t rttMs = 0;
    bool rttKnown = false;
    std::u16string name;
};

struct PendingSend {
    void* ctx = nullptr;
    uint32_t linkId = 0;
    uint64_t submittedMs = 0;
    size_t bytes = 0;
};

struct Enumeration {
    NetHandle handle = 0;
    void* userContext = nullptr;
    NetGuid application;
    std::string targetHost;  // empty: the default targets
    uint16_t targetPort = 0;
    bool resolved = false;
    std::vector<Ipv4> destinations;
    std::vector<uint8_t> userData;
    uint32_t queryId = 0;
    int count = 0;
    int retryMs = 0;
    int timeoutMs = 0;
    int sent = 0;
    uint64_t nextMs = 0;
    uint64_t endMs = 0;
    bool ended = false;
};

struct ConnectOp {
    NetHandle handle = 0;
    void* ctx = nullptr;
    NetAppDesc desc;
    std::string host;
    uint16_t port = 0;
    bool resolved = false;
    std::vector<uint8_t> data;
    uint64_t startMs = 0;
    uint32_t linkId = 0;
};

struct Delivery {
    NetMsgId id = NetMsgId::AsyncOpComplete;
    NetMsg msg;
    std::vector<uint8_t> bytes;
    std::u16string name;
    NetAppDesc desc;
    uint32_t linkId = 0;
    Ipv4 replyTo;
    uint32_t queryId = 0;
    uint32_t queryTime = 0;
};

struct NullNode;
struct TransportOps;

struct Endpoint {
    std::mutex mu;
    std::condition_variable responseDone;
    NetRole role = NetRole::Client;
    // The back end's table, chosen when the endpoint is made and kept for its life (a test
    // may run both back ends side by side).
    const TransportOps* transport = nullptr;
    NetHandler handler = nullptr;
    void* ctx = nullptr;
    NetConfig config;

    // transport
    void* enetHost = nullptr;
    int querySocket = -1;
    int wake[2] = {-1, -1};
    uint16_t port = 0;       // host: bound port; client: the transport's port
    uint16_t queryPort = 0;  // client: the query socket's port
    std::thread thread;
    std::thread::id deliveringThread;
    bool resetting = false;  // a reset of ours frees packets: they were not acknowledged
    bool frozen = false;
    bool closeRequested = false;
    bool closeBegun = false;
    uint64_t closeDeadlineMs = 0;

    // session
    bool ready = false;  // host: its own player exists
    bool hosting = false;
    bool closing = false;
    NetAppDesc desc;
    std::u16string serverName;
    std::u16string clientName;
    uint32_t players = 0;  // host: counting its own
    NetPlayerId localPlayer = 0;
    std::set<NetPlayerId> usedIds;
    NetHandle nextHandle = 1;
    uint32_t nextLinkId = 1;
    ConnectOp connect;
    uint32_t serverLink = 0;
    std::map<uint32_t, Link> links;
    std::map<NetHandle, PendingSend> sends;
    std::vector<Enumeration> enums;
    std::deque<Delivery> out;
    NetHandle delivering = 0;  // the enumeration whose response is being handled
};

uint64_t NowMs(const Endpoint& ep);
Endpoint& EndpointOf(NetEndpoint* endpoint);

// Session logic called by the transports.
uint32_t NewLink(Endpoint& ep, void* tx, LinkState state);
void LinkUp(Endpoint& ep, uint32_t linkId);
void LinkData(Endpoint& ep, uint32_t linkId, const uint8_t* data, size_t size);
void LinkDown(Endpoint& ep, uint32_t linkId);
void SendDone(Endpoint& ep, NetHandle handle, bool acknowledged);
void Datagram(Endpoint& ep, bool querySocket, const Ipv4& from, const uint8_t* data, size_t size);
void ServiceTimers(Endpoint& ep);
void BeginClose(Endpoint& ep);
void FinishClose(Endpoint& ep);
bool CloseSettled(const Endpoint& ep);
// Without the lock: resolves names waiting for it (drops and retakes the lock).
void ResolvePending(Endpoint& ep, std::unique_lock<std::mutex>& lock);
// Without the lock: runs the handler for everything queued.
void Deliver(Endpoint& ep);

// The table of the back end's transport, for a new endpoint.
const TransportOps* TransportFor(Backend backend);

// Through the endpoint's transport.
bool TxOpenClient(Endpoint& ep);
bool TxBind(Endpoint& ep, uint16_t port, size_t peers);
bool TxConnect(Endpoint& ep, Link& link, const Ipv4& to);
// tracked: the send's handle, 0 for our own messages.
bool TxSend(Endpoint& ep, Link& link, const std::vector<uint8_t>& bytes, NetHandle tracked);
void TxDisconnect(Endpoint& ep, Link& link);
void TxReset(Endpoint& ep, Link& link);
void TxDatagram(Endpoint& ep, bool fromQuerySocket, const Ipv4& to,
                const std::vector<uint8_t>& bytes);
// Without the lock (may block on a name server).
bool TxResolve(const Endpoint& ep, const std::string& host, uint32_t& address);
void TxWake(Endpoint& ep);
bool TxStart(Endpoint& ep);
// Without the lock: joins the thread (real) or settles at once (null).
void TxRunClose(Endpoint& ep);
void TxDestroy(Endpoint& ep);

// Per back end.
bool EnetOpenClient(Endpoint& ep);
bool EnetBind(Endpoint& ep, uint16_t port, size_t peers);
bool EnetConnect(Endpoint& ep, Link& link, const Ipv4& to);
bool EnetSend(Endpoint& ep, Link& link, const std::vector<uint8_t>& bytes, NetHandle tracked);
void EnetDisconnect(Endpoint& ep, Link& link);
void EnetReset(Endpoint& ep, Link& link);
void EnetDatagram(Endpoint& ep, bool fromQuerySocket, const Ipv4& to,
                  const std::vector<uint8_t>& bytes);
bool EnetResolve(const std::string& host, uint32_t& address);
uint64_t EnetNowMs();
void EnetWake(Endpoint& ep);
bool EnetStart(Endpoint& ep);
void EnetRunClose(Endpoint& ep);
void EnetDestroy(Endpoint& ep);

bool NullOpenClient(Endpoint& ep);
bool NullBind(Endpoint& ep, uint16_t port, size_t peers);
bool NullConnect(Endpoint& ep, Link& link, const Ipv4& to);
bool NullSend(Endpoint& ep, Link& link, const std::vector<uint8_t>& bytes, NetHandle tracked);
void NullDisconnect(Endpoint& ep, Link& link);
void NullReset(Endpoint& ep, Link& link);
void NullDatagram(Endpoint& ep, bool fromQuerySocket, const Ipv4& to,
                  const std::vector<uint8_t>& bytes);
bool NullResolve(const std::string& host, uint32_t& address);
uint64_t NullNowMs();
bool NullStart(Endpoint& ep);
void NullRunClose(Endpoint& ep);
void NullDestroy(Endpoint& ep);
// Whether the next host call or send of the null network is told to fail.
bool NullTakeFailure(bool host);

}  // namespace sys::net
