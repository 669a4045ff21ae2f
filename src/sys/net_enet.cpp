// The real transport: ENet for links, a plain UDP socket for a client's queries, one network
// thread per endpoint.
#include <arpa/inet.h>
#include <enet/enet.h>
#include <fcntl.h>
#include <poll.h>
#include <unistd.h>

#include <chrono>
#include <cstring>
#include <mutex>
#include <vector>

#include "sys/net_internal.h"
#include "sys/net_manual.h"
#include "sys/net_wire.h"

namespace sys::net {

namespace {

// Carries an endpoint's traffic over real sockets. ThreadMain sleeps in poll without the lock,
// then under ep.mu resolves names, services ENet and the query socket, and moves a requested close
// along; Deliver runs the handlers once the lock is dropped. Traffic goes up to the session
// through calls such as LinkData and Datagram, and comes down through the Enet functions; whoever
// touches the ENet host must hold ep.mu, since ENet does no locking itself. A link and its ENet
// peer refer to each other through link.tx and the id in peer->data, and EnetReset cuts both.
constexpr int kServiceIntervalMs = 10;
constexpr uint32_t kPingIntervalMs = 500;
// A received time "after" the service time (never, but the clock wraps) is not a silence.
constexpr enet_uint32 kTimeWrap = 0x80000000u;
// EnetSend puts everything on channel 0 as reliable packets, so a link's messages arrive in the
// order they were sent.
constexpr size_t kChannels = 1;
// Our message header on top of the largest message.
constexpr size_t kMaxPacketBytes = kNetMaxMessageBytes + 64;
constexpr size_t kMaxWaitingBytes = 4 * kMaxPacketBytes;
constexpr size_t kDatagramBuffer = wire::kQueryBytes + 64;

// Shared by both open functions. A failed initialisation is not retried: EnetReady stays false and
// later opens fail too.
std::once_flag EnetInit;
bool EnetReady = false;

// The endpoint whose ENet host is being serviced on this thread (the intercept hook has no
// context of its own).
thread_local Endpoint* Servicing = nullptr;

// Made by EnetSend for a tracked packet and owned by packet->userData until PacketFreed deletes
// it. The peer pointer outlasts a disconnect because ENet keeps its peers in one array for the
// host's life.
struct SendTrack {
    Endpoint* ep;
    ENetPeer* peer;
    NetHandle handle;
};

ENetHost* HostOf(Endpoint& ep) {
    return static_cast<ENetHost*>(ep.enetHost);
}
ENetPeer* PeerOf(Link& link) {
    return static_cast<ENetPeer*>(link.tx);
}

// The pointer field holds the link's id itself, not an address, so a link that has been erased
// leaves nothing dangling. A cleared field reads as 0.
uint32_t LinkIdOf(ENetPeer* peer) {
    return static_cast<uint32_t>(reinterpret_cast<uintptr_t>(peer->data));
}

// ENet frees a reliable packet when it is acknowledged and when its peer's queues are reset,
// without saying which. A reset leaves the peer disconnected (or we are the ones resetting).
void ENET_CALLBACK PacketFreed(ENetPacket* packet) {
    auto* t = static_cast<SendTrack*>(packet->userData);
    // EnetSend clears userData before it destroys a packet it could not send, so that failure ends
    // here without a SendDone.
    if (!t) return;
    packet->userData = nullptr;
    const bool acked = !t->ep->resetting && t->peer->state != ENET_PEER_STATE_DISCONNECTED &&
                       t->peer->state != ENET_PEER_STATE_ZOMBIE;
    SendDone(*t->ep, t->handle, acked);
    delete t;
}

// ENet calls this with each raw datagram before parsing it. Answering 1 takes the datagram away
// from ENet, 0 lets ENet read it as its own protocol; that is how queries and links share the
// host's one port.
int ENET_CALLBACK Intercept(ENetHost* host, ENetEvent*) {
    if (!Servicing || !wire::LooksLikeOurs(host->receivedData, host->receivedDataLength)) return 0;
    Datagram(*Servicing, false, Ipv4{host->receivedAddress.host, host->receivedAddress.port},
             host->receivedData, host->receivedDataLength);
    return 1;
}

void ConfigurePeer(Endpoint& ep, ENetPeer* peer) {
    const auto keepAlive = static_cast<enet_uint32>(ep.config.keepAliveTimeoutMs);
    // The 0 keeps ENet's default resend limit. With minimum and maximum equal, only the age of the
    // oldest unanswered packet decides the time-out, not the number of resends.
    enet_peer_timeout(peer, 0, keepAlive, keepAlive);
    enet_peer_ping_interval(peer, kPingIntervalMs);
}

void LimitHost(ENetHost* host) {
    host->maximumPacketSize = kMaxPacketBytes;
    host->maximumWaitingData = kMaxWaitingBytes;
}

void HandleEvent(Endpoint& ep, ENetEvent& ev) {
    switch (ev.type) {
        case ENET_EVENT_TYPE_CONNECT:
            ConfigurePeer(ep, ev.peer);
            if (ep.role == NetRole::Host) {
                // A host first learns of a peer here, so the link is made now and its id stored
                // for the later events. A client's peer already got its id in EnetConnect.
                ev.peer->data = reinterpret_cast<void*>(
                    static_cast<uintptr_t>(NewLink(ep, ev.peer, LinkState::Pending)));
            } else {
                LinkUp(ep, LinkIdOf(ev.peer));
            }
            break;
        case ENET_EVENT_TYPE_RECEIVE:
            // The bytes belong to the packet, which is destroyed right after this call.
            LinkData(ep, LinkIdOf(ev.peer), ev.packet->data, ev.packet->dataLength);
            enet_packet_destroy(ev.packet);
            break;
        case ENET_EVENT_TYPE_DISCONNECT: {
            // The id is read before it is cleared. ENet reuses the peer slot and does not clear
            // data itself, so a stale id would stay attached to it.
            const uint32_t id = LinkIdOf(ev.peer);
            ev.peer->data = nullptr;
            LinkDown(ep, id);
            break;
        }
        default:
            break;
    }
}

void ReadQuerySocket(Endpoint& ep) {
    if (ep.querySocket < 0) return;
    uint8_t buffer[kDatagramBuffer];
    // Reads until the socket is empty. This ends only because the socket is non-blocking: with
    // nothing left, the receive answers 0 instead of waiting with ep.mu held.
    for (;;) {
        ENetAddress from{};
        ENetBuffer b{};
        b.data = buffer;
        b.dataLength = sizeof buffer;
        const int n = enet_socket_receive(ep.querySocket, &from, &b, 1);
        if (n <= 0) return;
        Datagram(ep, true, Ipv4{from.host, from.port}, buffer, static_cast<size_t>(n));
    }
}

// ENet notices a silent peer only at a resend due after the keep-alive time, and its resends
// back off, so that may be half as long again; a live peer answers our pings every few hundred
// ms, so one not heard from for the keep-alive time is gone now.
void DropSilentPeers(Endpoint& ep, ENetHost* host) {
    const auto limit = static_cast<enet_uint32>(ep.config.keepAliveTimeoutMs);
    std::vector<uint32_t> silent;
    for (auto& [id, link] : ep.links) {
        const ENetPeer* peer = PeerOf(link);
        if (!peer || peer->state != ENET_PEER_STATE_CONNECTED) continue;
        // Both times are of this host's service; the difference wraps with them.
        const enet_uint32 quiet = host->serviceTime - peer->lastReceiveTime;
        // Unsigned subtraction survives the clock's wrap: last heard at 0xFFFFFF00 and serviced at
        // 0x100 gives 0x200, 512 ms. A receive time 1 ms ahead gives 0xFFFFFFFF, which the first
        // test rejects.
        if (quiet < kTimeWrap && quiet >= limit) silent.push_back(id);
    }
    // The ids are gathered first so that LinkDown does not run while ep.links is being iterated.
    // Resetting a peer raises no ENet event, so LinkDown has to be called by hand.
    for (uint32_t id : silent) {
        EnetReset(ep, ep.links.at(id));
        LinkDown(ep, id);
    }
}

void Service(Endpoint& ep) {
    if (ep.frozen) return;
    // Until the host's own player exists, arriving packets stay in the socket's buffer and no link
    // is made.
    if (ep.role == NetRole::Host && !ep.ready) return;
    if (ENetHost* host = HostOf(ep)) {
        Servicing = &ep;
        ENetEvent ev;
        while (enet_host_service(host, &ev, 0) > 0) HandleEvent(ep, ev);
        Servicing = nullptr;
        DropSilentPeers(ep, host);
    }
    ReadQuerySocket(ep);
    ServiceTimers(ep);
    // Sends what the events and timers of this pass have queued now, instead of at the next
    // service.
    if (ENetHost* host = HostOf(ep)) enet_host_flush(host);
}

void DrainWake(Endpoint& ep) {
    char buffer[64];
    // The pipe is non-blocking, so the loop ends when it is empty; several wakes collapse into one
    // pass.
    while (read(ep.wake[0], buffer, sizeof buffer) > 0) {
    }
}

void ThreadMain(Endpoint* epp) {
    Endpoint& ep = *epp;
    for (;;) {
        pollfd fds[3];
        nfds_t n = 0;
        fds[n++] = pollfd{ep.wake[0], POLLIN, 0};
        {
            std::lock_guard<std::mutex> g(ep.mu);
            // A frozen endpoint leaves its sockets unread. Polling them would return at once for
            // as long as data waits, and the thread would spin.
            if (!ep.frozen) {
                if (ENetHost* host = HostOf(ep)) fds[n++] = pollfd{host->socket, POLLIN, 0};
                if (ep.querySocket >= 0) fds[n++] = pollfd{ep.querySocket, POLLIN, 0};
            }
        }
        // The lock is not held while waiting. The time limit lets timers, pings and resends run
        // without traffic, and revents is not looked at because each pass tries every source
        // anyway.
        poll(fds, n, kServiceIntervalMs);
        DrainWake(ep);
        bool done = false;
        {
            std::unique_lock<std::mutex> lock(ep.mu);
            ResolvePending(ep, lock);
            Service(ep);
            // BeginClose is called again on each pass until CloseSettled agrees, so it has to
            // tolerate repeats. Servicing goes on meanwhile, which lets disconnects reach the
            // peers.
            if (ep.closeRequested) {
                BeginClose(ep);
                if (CloseSettled(ep)) {
                    FinishClose(ep);
                    done = true;
                }
            }
        }
        // Also runs after FinishClose, so whatever closing queued is handled before the thread
        // ends. No lock is held, so a handler may call back into the endpoint.
        Deliver(ep);
        if (done) return;
    }
}

}  // namespace

namespace {
// Every socket of the endpoint: any interface, or 127.0.0.1 alone when the settings say so.
enet_uint32 BindAddress(const Endpoint& ep) {
    return ep.config.loopbackOnly ? htonl(INADDR_LOOPBACK) : ENET_HOST_ANY;
}
}  // namespace

bool EnetOpenClient(Endpoint& ep) {
    std::call_once(EnetInit, [] { EnetReady = enet_initialize() == 0; });
    if (!EnetReady) return false;
    ENetAddress own{};
    own.host = BindAddress(ep);
    own.port = 0;
    // One peer slot, for the server; the two zeros leave bandwidth unlimited.
    ENetHost* host = enet_host_create(&own, 1, kChannels, 0, 0);
    if (!host) return false;
    LimitHost(host);
    // Stored before the query socket is tried: if a later step fails, EnetDestroy finds the host
    // and the socket on the endpoint and releases them.
    ep.enetHost = host;
    // Port 0 let the system choose, so the real number has to be asked for.
    if (enet_socket_get_address(host->socket, &own) == 0) ep.port = own.port;
    ep.querySocket = enet_socket_create(ENET_SOCKET_TYPE_DATAGRAM);
    if (ep.querySocket < 0) return false;
    enet_socket_set_option(ep.querySocket, ENET_SOCKOPT_NONBLOCK, 1);
    if (ep.config.broadcast) enet_socket_set_option(ep.querySocket, ENET_SOCKOPT_BROADCAST, 1);
    ENetAddress local{};
    local.host = BindAddress(ep);
    local.port = 0;
    if (enet_socket_bind(ep.querySocket, &local) < 0) return false;
    ENetAddress bound{};
    if (enet_socket_get_address(ep.querySocket, &bound) == 0) ep.queryPort = bound.port;
    return true;
}

bool EnetBind(Endpoint& ep, uint16_t port, size_t peers) {
    std::call_once(EnetInit, [] { EnetReady = enet_initialize() == 0; });
    if (!EnetReady) return false;
    ENetAddress a{};
    a.host = BindAddress(ep);
    a.port = port;
    ENetHost* host = enet_host_create(&a, peers, kChannels, 0, 0);
    if (!host) return false;
    LimitHost(host);
    host->intercept = Intercept;
    ep.enetHost = host;
    ep.port = port;
    return true;
}

// Only starts the handshake. The outcome comes later as an event in HandleEvent: connect leads to
// LinkUp, disconnect to LinkDown.
bool EnetConnect(Endpoint& ep, Link& link, const Ipv4& to) {
    ENetHost* host = HostOf(ep);
    if (!host) return false;
    ENetAddress a{};
    a.host = to.host;
    a.port = to.port;
    ENetPeer* peer = enet_host_connect(host, &a, kChannels, 0);
    if (!peer) return false;
    // Set before the handshake so that the keep-alive time also bounds an attempt nobody answers.
    ConfigurePeer(ep, peer);
    peer->data = reinterpret_cast<void*>(static_cast<uintptr_t>(link.id));
    link.tx = peer;
    return true;
}

bool EnetSend(Endpoint& ep, Link& link, const std::vector<uint8_t>& bytes, NetHandle tracked) {
    ENetPeer* peer = PeerOf(link);
    if (!peer) return false;
    ENetPacket* packet = enet_packet_create(bytes.data(), bytes.size(), ENET_PACKET_FLAG_RELIABLE);
    if (!packet) return false;
    if (tracked) {
        packet->userData = new SendTrack{&ep, peer, tracked};
        packet->freeCallback = PacketFreed;
    }
    // On success ENet owns the packet. On failure it is still ours, and the tracking record goes
    // first so that the caller learns of the failure from the return value alone.
    if (enet_peer_send(peer, 0, packet) < 0) {
        delete static_cast<SendTrack*>(packet->userData);
        packet->userData = nullptr;
        enet_packet_destroy(packet);
        return false;
    }
    return true;
}

void EnetDisconnect(Endpoint&, Link& link) {
    // Packets already queued go out before the disconnect. The link keeps its peer until the
    // disconnect event arrives.
    if (ENetPeer* peer = PeerOf(link)) enet_peer_disconnect_later(peer, 0);
}

void EnetReset(Endpoint& ep, Link& link) {
    ENetPeer* peer = PeerOf(link);
    if (!peer) return;
    peer->data = nullptr;
    // Freeing the peer's queued packets calls PacketFreed from inside the reset; the flag makes
    // those sends count as unacknowledged.
    ep.resetting = true;
    enet_peer_reset(peer);
    ep.resetting = false;
    link.tx = nullptr;
}

void EnetDatagram(Endpoint& ep, bool fromQuerySocket, const Ipv4& to,
                  const std::vector<uint8_t>& bytes) {
    // A host answers from its ENet socket, so the reply carries the port that was asked. Without a
    // socket the datagram is dropped silently.
    const int socket = fromQuerySocket ? ep.querySocket
                       : HostOf(ep)    ? static_cast<int>(HostOf(ep)->socket)
                                       : -1;
    if (socket < 0) return;
    ENetAddress a{};
    a.host = to.host;
    a.port = to.port;
    ENetBuffer b{};
    b.data = const_cast<uint8_t*>(bytes.data());
    b.dataLength = bytes.size();
    enet_socket_send(socket, &a, &b, 1);
}

bool EnetResolve(const std::string& host, uint32_t& address) {
    ENetAddress a{};
    if (enet_address_set_host(&a, host.c_str()) != 0) return false;
    address = a.host;
    return true;
}

uint64_t EnetNowMs() {
    // A steady clock, so setting the system time cannot fire or delay a time-out.
    return static_cast<uint64_t>(std::chrono::duration_cast<std::chrono::milliseconds>(
                                     std::chrono::steady_clock::now().time_since_epoch())
                                     .count());
}

void EnetWake(Endpoint& ep) {
    if (ep.wake[1] >= 0) {
        const char c = 1;
        // The result can be ignored: a full pipe already holds a wake the thread has not read.
        [[maybe_unused]] const ssize_t n = write(ep.wake[1], &c, 1);
    }
}

bool EnetStart(Endpoint& ep) {
    if (pipe2(ep.wake, O_NONBLOCK | O_CLOEXEC) != 0) return false;
    try {
        // Started after the pipe exists because the thread polls it at once. The thread keeps this
        // address, so the endpoint must not move.
        ep.thread = std::thread(ThreadMain, &ep);
    } catch (...) {
        return false;
    }
    return true;
}

void EnetRunClose(Endpoint& ep) {
    {
        std::lock_guard<std::mutex> g(ep.mu);
        ep.closeRequested = true;
        // A frozen endpoint services nothing, so its disconnects could not go out.
        ep.frozen = false;
    }
    EnetWake(ep);
    // Joined without ep.mu, which the thread needs to finish. It must not be called from a handler
    // running on that thread, since a thread cannot join itself.
    if (ep.thread.joinable()) ep.thread.join();
}

void EnetDestroy(Endpoint& ep) {
    if (ep.thread.joinable()) {
        EnetRunClose(ep);
    }
    std::lock_guard<std::mutex> g(ep.mu);
    if (ENetHost* host = HostOf(ep)) {
        // Destroying the host resets its peers and frees their packets, so SendDone can still be
        // called here, with the sends unacknowledged.
        ep.resetting = true;
        enet_host_destroy(host);
        ep.resetting = false;
        ep.enetHost = nullptr;
    }
    if (ep.querySocket >= 0) enet_socket_destroy(ep.querySocket);
    // Cleared handles make a second call harmless.
    ep.querySocket = -1;
    for (int& fd : ep.wake) {
        if (fd >= 0) close(fd);
        fd = -1;
    }
}

}  // namespace sys::net

namespace sys {

void NetTestFreeze(NetEndpoint* endpoint, bool frozen) {
    net::Endpoint& ep = net::EndpointOf(endpoint);
    std::lock_guard<std::mutex> g(ep.mu);
    // Takes effect at the thread's next pass; the thread is not woken for it.
    ep.frozen = frozen;
}

}  // namespace sys
