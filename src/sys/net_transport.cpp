// Each transport call goes to the endpoint's back end, through that back end's table.
#include "sys/net_internal.h"

namespace sys::net {

namespace {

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
};

constexpr TransportOps kEnetOps = {
    EnetOpenClient, EnetBind,    EnetConnect, EnetSend,  EnetDisconnect, EnetReset,
    EnetDatagram,   EnetResolve, EnetWake,    EnetStart, EnetRunClose,   EnetDestroy,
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
};

const TransportOps& Ops(bool null) {
    return null ? kNullOps : kEnetOps;
}

}  // namespace

bool TxOpenClient(Endpoint& ep) {
    return Ops(ep.null).openClient(ep);
}
bool TxBind(Endpoint& ep, uint16_t port, size_t peers) {
    return Ops(ep.null).bind(ep, port, peers);
}
bool TxConnect(Endpoint& ep, Link& link, const Ipv4& to) {
    return Ops(ep.null).connect(ep, link, to);
}
bool TxSend(Endpoint& ep, Link& link, const std::vector<uint8_t>& bytes, NetHandle tracked) {
    return Ops(ep.null).send(ep, link, bytes, tracked);
}
void TxDisconnect(Endpoint& ep, Link& link) {
    Ops(ep.null).disconnect(ep, link);
}
void TxReset(Endpoint& ep, Link& link) {
    Ops(ep.null).reset(ep, link);
}
void TxDatagram(Endpoint& ep, bool fromQuerySocket, const Ipv4& to,
                const std::vector<uint8_t>& bytes) {
    Ops(ep.null).datagram(ep, fromQuerySocket, to, bytes);
}
bool TxResolve(bool null, const std::string& host, uint32_t& address) {
    return Ops(null).resolve(host, address);
}
void TxWake(Endpoint& ep) {
    Ops(ep.null).wake(ep);
}
bool TxStart(Endpoint& ep) {
    return Ops(ep.null).start(ep);
}
void TxRunClose(Endpoint& ep) {
    Ops(ep.null).runClose(ep);
}
void TxDestroy(Endpoint& ep) {
    Ops(ep.null).destroy(ep);
}

}  // namespace sys::net
