// Each transport call goes to the endpoint's back end.
#include "sys/net_internal.h"

namespace sys::net {

bool TxOpenClient(Endpoint& ep) {
    return ep.null ? NullOpenClient(ep) : EnetOpenClient(ep);
}
bool TxBind(Endpoint& ep, uint16_t port, size_t peers) {
    return ep.null ? NullBind(ep, port, peers) : EnetBind(ep, port, peers);
}
bool TxConnect(Endpoint& ep, Link& link, const Ipv4& to) {
    return ep.null ? NullConnect(ep, link, to) : EnetConnect(ep, link, to);
}
bool TxSend(Endpoint& ep, Link& link, const std::vector<uint8_t>& bytes, NetHandle tracked) {
    return ep.null ? NullSend(ep, link, bytes, tracked) : EnetSend(ep, link, bytes, tracked);
}
void TxDisconnect(Endpoint& ep, Link& link) {
    ep.null ? NullDisconnect(ep, link) : EnetDisconnect(ep, link);
}
void TxReset(Endpoint& ep, Link& link) {
    ep.null ? NullReset(ep, link) : EnetReset(ep, link);
}
void TxDatagram(Endpoint& ep, bool fromQuerySocket, const Ipv4& to,
                const std::vector<uint8_t>& bytes) {
    ep.null ? NullDatagram(ep, fromQuerySocket, to, bytes)
            : EnetDatagram(ep, fromQuerySocket, to, bytes);
}
bool TxResolve(bool null, const std::string& host, uint32_t& address) {
    return null ? NullResolve(host, address) : EnetResolve(host, address);
}
void TxWake(Endpoint& ep) {
    if (!ep.null) EnetWake(ep);
}
bool TxStart(Endpoint& ep) {
    return ep.null ? NullStart(ep) : EnetStart(ep);
}
void TxRunClose(Endpoint& ep) {
    ep.null ? NullRunClose(ep) : EnetRunClose(ep);
}
void TxDestroy(Endpoint& ep) {
    ep.null ? NullDestroy(ep) : EnetDestroy(ep);
}

}  // namespace sys::net
