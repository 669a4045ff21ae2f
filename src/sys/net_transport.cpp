// Each transport call goes through the table of the endpoint's back end, chosen when the
// endpoint was made.
#include "sys/net_internal.h"

namespace sys::net {

// One function pointer per operation. Both tables below fill the members by position, so a new or
// moved member must go to the same place in each. Neighbours with one signature, such as
// disconnect and reset, could be swapped there without a compile error.
struct TransportOps {
    bool (*openClient)(Endpoint& ep);
    bool (*bind)(Endpoint& ep, uint16_t port, size_t peers);
    bool (*connect)(Endpoint& ep, Link& link, const Ipv4& to);
    bool (*send)(Endpoint& ep, Link& link, const std::vector<uint8_t>& bytes, NetHandle tracked);
    void (*disconnect)(Endpoint& ep, Link& link);
    void (*reset)(Endpoint& ep, Link& link);
    void (*datagram)(Endpoint& ep, bool fromQuerySocket, const Ipv4& to,
                     const std::vector<uint8_t>& bytes);
    bool (*resolve)(const std::string& host, uint32_t& address);
    void (*wake)(Endpoint& ep);
    bool (*start)(Endpoint& ep);
    void (*runClose)(Endpoint& ep);
    void (*destroy)(Endpoint& ep);
    uint64_t (*nowMs)();
};

namespace {

// Static storage keeps the table alive for the whole run, so an endpoint can hold a plain pointer
// to it and has nothing to free.
constexpr TransportOps kEnetOps = {
    EnetOpenClient, EnetBind, EnetConnect, EnetSend,     EnetDisconnect, EnetReset, EnetDatagram,
    EnetResolve,    EnetWake, EnetStart,   EnetRunClose, EnetDestroy,    EnetNowMs,
};

constexpr TransportOps kNullOps = {
    NullOpenClient,
    NullBind,
    NullConnect,
    NullSend,
    NullDisconnect,
    NullReset,
    NullDatagram,
    NullResolve,
    // The in-memory network has no service thread to wake.
    [](Endpoint&) {},
    NullStart,
    NullRunClose,
    NullDestroy,
    NullNowMs,
};

}  // namespace

// Any value other than Backend::Null gets the ENet table, so the result is never null.
const TransportOps* TransportFor(Backend backend) {
    return backend == Backend::Null ? &kNullOps : &kEnetOps;
}

uint64_t NowMs(const Endpoint& ep) {
    return ep.transport->nowMs();
}

bool TxOpenClient(Endpoint& ep) {
    return ep.transport->openClient(ep);
}
bool TxBind(Endpoint& ep, uint16_t port, size_t peers) {
    return ep.transport->bind(ep, port, peers);
}
bool TxConnect(Endpoint& ep, Link& link, const Ipv4& to) {
    return ep.transport->connect(ep, link, to);
}
bool TxSend(Endpoint& ep, Link& link, const std::vector<uint8_t>& bytes, NetHandle tracked) {
    return ep.transport->send(ep, link, bytes, tracked);
}
void TxDisconnect(Endpoint& ep, Link& link) {
    ep.transport->disconnect(ep, link);
}
void TxReset(Endpoint& ep, Link& link) {
    ep.transport->reset(ep, link);
}
void TxDatagram(Endpoint& ep, bool fromQuerySocket, const Ipv4& to,
                const std::vector<uint8_t>& bytes) {
    ep.transport->datagram(ep, fromQuerySocket, to, bytes);
}
// The endpoint only picks the table; the back end's resolve gets just the host name and the place
// for the address.
bool TxResolve(const Endpoint& ep, const std::string& host, uint32_t& address) {
    return ep.transport->resolve(host, address);
}
void TxWake(Endpoint& ep) {
    ep.transport->wake(ep);
}
bool TxStart(Endpoint& ep) {
    return ep.transport->start(ep);
}
void TxRunClose(Endpoint& ep) {
    ep.transport->runClose(ep);
}
void TxDestroy(Endpoint& ep) {
    ep.transport->destroy(ep);
}

}  // namespace sys::net
