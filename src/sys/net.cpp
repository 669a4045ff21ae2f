// The session logic shared by both transports: connect exchange, player ids, enumeration,
// send bookkeeping, time-outs and the order in which the handler hears of it all.
#include "sys/net.h"

#include <arpa/inet.h>
#include <sys/random.h>

#include <algorithm>
#include <cstring>

#include "sys/backend.h"
#include "sys/net_internal.h"
#include "sys/net_manual.h"
#include "sys/net_wire.h"

namespace sys {

namespace {

// Turns transport events and public calls into Delivery records in ep.out, which Deliver hands to
// the handler one by one. LinkUp, LinkData, LinkDown, SendDone, Datagram and ServiceTimers change
// the Endpoint without locking, so ep.mu must already be held. Deliver releases ep.mu around each
// handler call and acts on the answer afterwards. On a client a link goes from Connecting through
// Requested to Live; on a host from Pending through Indicated and Accepted to Live. Ending marks a
// link that is being disconnected but whose record still exists.
std::mutex ConfigMutex;
// Guarded by ConfigMutex, as the forced back end is. NetCreate copies it, so a later change
// reaches only endpoints created after it.
NetConfig Config;
bool BackendForced = false;
Backend ForcedBackend = Backend::Null;

// Room in the transport beyond the player limit, so that a peer can still connect to a full
// session and be told SessionFull. A limit of 8 asks TxBind for 12.
constexpr size_t kSparePeers = 4;
// How long a close waits for links to finish disconnecting before FinishClose drops them.
constexpr int kCloseWaitMs = 1000;

// Smoothing of the round trip by acknowledged sends, as TCP does it.
constexpr uint32_t kRttWeight = 8;

}  // namespace

void NetSetConfig(const NetConfig& config) {
    std::lock_guard<std::mutex> g(ConfigMutex);
    Config = config;
}

NetConfig NetGetConfig() {
    std::lock_guard<std::mutex> g(ConfigMutex);
    return Config;
}

// Read when an endpoint is created; endpoints that already exist keep their transport.
void SetNetBackend(Backend backend) {
    std::lock_guard<std::mutex> g(ConfigMutex);
    BackendForced = true;
    ForcedBackend = backend;
}

void ClearNetBackend() {
    std::lock_guard<std::mutex> g(ConfigMutex);
    BackendForced = false;
}

// The result is nonzero, which lets 0 stand for no player. A failed or short read sets v back to 0
// and tries again, so this does not return until the system delivers.
uint32_t NetRandomWord() {
    uint32_t v = 0;
    while (v == 0) {
        if (getrandom(&v, sizeof v, 0) != static_cast<ssize_t>(sizeof v)) v = 0;
    }
    return v;
}

// Neither ';' nor ':' is allowed, so a host that passes cannot be confused with the port part of a
// URL.
bool NetHostTextValid(const std::string& host) {
    if (host.empty() || host.size() > static_cast<size_t>(kNetHostTextMax)) return false;
    for (char c : host) {
        const bool ok = (c >= 'a' && c <= 'z') || (c >= 'A' && c <= 'Z') ||
                        (c >= '0' && c <= '9') || c == '.' || c == '-';
        if (!ok) return false;
    }
    return true;
}

namespace {
constexpr char kUrlPrefix[] = "qf2:/hostname=";
constexpr char kUrlPort[] = ";port=";
}  // namespace

// Port 0 means unspecified and is left out. Host "example" with port 2300 gives
// "qf2:/hostname=example;port=2300". On failure url keeps its old value.
bool NetAddressToUrl(const NetAddress& address, std::string& url) {
    if (!NetHostTextValid(address.host)) return false;
    std::string u = kUrlPrefix + address.host;
    if (address.port != 0) u += kUrlPort + std::to_string(address.port);
    if (u.size() > static_cast<size_t>(kNetUrlMax)) return false;
    url = u;
    return true;
}

// The strict inverse of NetAddressToUrl: the only thing accepted after the host is one port part,
// and address is written only when everything has passed.
bool NetAddressFromUrl(const std::string& url, NetAddress& address) {
    const size_t prefix = sizeof kUrlPrefix - 1;
    if (url.size() > static_cast<size_t>(kNetUrlMax) || url.compare(0, prefix, kUrlPrefix) != 0)
        return false;
    const size_t semi = url.find(';', prefix);
    const std::string host =
        url.substr(prefix, semi == std::string::npos ? std::string::npos : semi - prefix);
    if (!NetHostTextValid(host)) return false;
    uint32_t port = 0;
    if (semi != std::string::npos) {
        // sizeof counts the terminating zero, hence the - 1: the digits start six characters after
        // the semicolon.
        const size_t portAt = semi + sizeof kUrlPort - 1;
        // One to five digits with no leading zero. The length limit keeps the sum below at 99999
        // or less, so it cannot overflow before the range check.
        if (url.compare(semi, sizeof kUrlPort - 1, kUrlPort) != 0 || portAt >= url.size() ||
            url.size() - portAt > 5 || url[portAt] == '0')
            return false;
        for (size_t i = portAt; i < url.size(); ++i) {
            if (url[i] < '0' || url[i] > '9') return false;
            port = port * 10 + static_cast<uint32_t>(url[i] - '0');
        }
        if (port == 0 || port > 65535) return false;
    }
    address.host = host;
    address.port = static_cast<uint16_t>(port);
    return true;
}

namespace net {

// The host part is in network byte order and the port in the machine's own order; code that builds
// an Ipv4 must keep to this.
Ipv4 LoopbackAddress(uint16_t port) {
    return Ipv4{htonl(INADDR_LOOPBACK), port};
}
Ipv4 BroadcastAddress(uint16_t port) {
    return Ipv4{htonl(INADDR_BROADCAST), port};
}

NetAddress ToNetAddress(const Ipv4& a) {
    char text[INET_ADDRSTRLEN] = {};
    in_addr in{};
    in.s_addr = a.host;
    inet_ntop(AF_INET, &in, text, sizeof text);
    return NetAddress{text, a.port};
}

namespace {

// Sends, searches and connects share one counter. It skips 0 when it wraps, because a zero handle
// means that no operation is under way.
NetHandle NewHandle(Endpoint& ep) {
    NetHandle h = ep.nextHandle++;
    if (ep.nextHandle == 0) ep.nextHandle = 1;
    return h;
}

// The insert fails for an id already handed out, and another is drawn. The local player's id comes
// from here too, so it cannot collide with a peer's.
NetPlayerId NewPlayerId(Endpoint& ep) {
    for (;;) {
        const NetPlayerId id = NetRandomWord();
        if (ep.usedIds.insert(id).second) return id;
    }
}

NetGuid RandomGuid() {
    NetGuid g;
    for (size_t i = 0; i < g.bytes.size(); i += 4) {
        const uint32_t w = NetRandomWord();
        std::memcpy(g.bytes.data() + i, &w, 4);
    }
    return g;
}

Link* FindLink(Endpoint& ep, uint32_t id) {
    auto it = ep.links.find(id);
    return it == ep.links.end() ? nullptr : &it->second;
}

// The playerCreated test keeps peers still waiting for a verdict out of reach. A link in state
// Ending is still found, so callers check its state or endRaised themselves.
Link* FindPlayer(Endpoint& ep, NetPlayerId player) {
    for (auto& [id, link] : ep.links)
        if (link.player == player && link.playerCreated) return &link;
    return nullptr;
}

// The caller fills in the returned record while ep.mu is held, so Deliver cannot take it half
// finished.
Delivery& Queue(Endpoint& ep, NetMsgId id) {
    ep.out.emplace_back();
    ep.out.back().id = id;
    return ep.out.back();
}

void QueueSendComplete(Endpoint& ep, NetHandle h, void* ctx, NetResult result) {
    Delivery& d = Queue(ep, NetMsgId::SendComplete);
    d.msg.handle = h;
    d.msg.context = ctx;
    d.msg.result = result;
}

// Completes every send still waiting on the link.
void CompleteLinkSends(Endpoint& ep, uint32_t linkId, NetResult result) {
    // Erasing gives the next iterator, so the loop steps forward only when it keeps an entry.
    for (auto it = ep.sends.begin(); it != ep.sends.end();) {
        if (it->second.linkId == linkId) {
            QueueSendComplete(ep, it->first, it->second.ctx, result);
            it = ep.sends.erase(it);
        } else {
            ++it;
        }
    }
}

void QueueConnectComplete(Endpoint& ep, NetResult result) {
    // With no connect under way this does nothing. Together with the reset at the end it gives
    // each connect a single completion, however many paths try to end it.
    if (ep.connect.handle == 0) return;
    Delivery& d = Queue(ep, NetMsgId::ConnectComplete);
    d.msg.handle = ep.connect.handle;
    d.msg.context = ep.connect.ctx;
    d.msg.result = result;
    ep.connect = ConnectOp{};
}

// The connect under way ends: its link is dropped silently and CONNECT_COMPLETE says why.
void AbandonConnect(Endpoint& ep, NetResult result, NetResult sendResult) {
    // Before ResolvePending has made a link there is nothing to drop, and only the completion is
    // queued.
    if (Link* link = FindLink(ep, ep.connect.linkId)) {
        link->endRaised = true;
        TxReset(ep, *link);
        CompleteLinkSends(ep, link->id, sendResult);
        ep.links.erase(link->id);
    }
    QueueConnectComplete(ep, result);
}

void QueueEnd(Endpoint& ep, Link& link, NetResult result, std::vector<uint8_t> data = {}) {
    // Several paths can end the same link, such as a terminate message followed by the transport's
    // disconnect; only the first is reported.
    if (link.endRaised) return;
    link.endRaised = true;
    if (ep.role == NetRole::Host) {
        // The handler was not told of a player for this peer, so it hears of no departure and the
        // player count stays as it is.
        if (!link.playerCreated) return;
        Delivery& d = Queue(ep, NetMsgId::DestroyPlayer);
        d.msg.player = link.player;
        d.msg.playerContext = link.playerContext;
        d.msg.result = result;
        if (ep.players > 0) --ep.players;
    } else {
        Delivery& d = Queue(ep, NetMsgId::TerminateSession);
        d.msg.result = result;
        d.msg.player = link.player;
        d.msg.playerContext = link.playerContext;
        d.bytes = std::move(data);
    }
}

// The link is gone: its sends complete, the handler hears of its end, the record goes.
void DropLink(Endpoint& ep, uint32_t linkId, NetResult sendResult, NetResult endResult,
              bool reset) {
    // Looking the link up by id makes a second drop harmless. After this function returns,
    // references to the link are dangling.
    Link* link = FindLink(ep, linkId);
    if (!link) return;
    if (reset) TxReset(ep, *link);
    // While the endpoint closes, the caller's result is overridden: the sends were called off, not
    // lost.
    CompleteLinkSends(ep, linkId, ep.closing ? NetResult::Cancelled : sendResult);
    // True only until the connect has completed, as that clears ep.connect. A link that did not
    // get past Connecting reports TimedOut; one that had sent its request reports endResult.
    if (ep.role == NetRole::Client && ep.connect.linkId == linkId)
        QueueConnectComplete(
            ep, link->state == LinkState::Connecting ? NetResult::TimedOut : endResult);
    else
        QueueEnd(ep, *link, endResult);
    if (ep.serverLink == linkId) ep.serverLink = 0;
    // Must come last, since the lines above still read the link.
    ep.links.erase(linkId);
}

// Handle 0 marks the session's own messages: they have no entry in ep.sends, so the handler gets
// no SendComplete for them.
bool SendOwn(Endpoint& ep, Link& link, const std::vector<uint8_t>& bytes) {
    return TxSend(ep, link, bytes, 0);
}

// The reason is sent ahead of the disconnect. Setting endRaised keeps the peer's departure from
// the handler, which did not get to know it as a player.
void Refuse(Endpoint& ep, Link& link, NetResult why) {
    SendOwn(ep, link, wire::EncodeRefuse(why));
    TxDisconnect(ep, link);
    link.state = LinkState::Ending;
    link.endRaised = true;
}

// A data message becomes a RECEIVE; false for any other message.
bool QueueReceive(Endpoint& ep, const Link& link, const uint8_t* data, size_t size) {
    const uint8_t* payload = nullptr;
    size_t payloadSize = 0;
    if (!wire::DecodeData(data, size, payload, payloadSize)) return false;
    Delivery& d = Queue(ep, NetMsgId::Receive);
    d.msg.player = link.player;
    d.msg.playerContext = link.playerContext;
    // Copied, so the delivery does not depend on the transport's buffer while it waits in the
    // queue.
    d.bytes.assign(payload, payload + payloadSize);
    return true;
}

void HostRequest(Endpoint& ep, Link& link, const uint8_t* data, size_t size) {
    wire::ConnectRequest req;
    if (!wire::DecodeConnectRequest(data, size, req)) {
        DropLink(ep, link.id, NetResult::ConnectionLost, NetResult::ConnectionLost, true);
        return;
    }
    // The instance is drawn anew in NetHost, so a request meant for an earlier session on the same
    // port is refused here.
    if (ep.closing || req.application != ep.desc.application || req.instance != ep.desc.instance) {
        Refuse(ep, link, NetResult::HostRejected);
        return;
    }
    if ((ep.desc.flags & kNetFlagPasswordRequired) && req.password != ep.desc.password) {
        Refuse(ep, link, NetResult::InvalidPassword);
        return;
    }
    // players includes the host itself: a limit of 8 leaves room for seven peers.
    if (ep.players >= ep.desc.maxPlayers) {
        Refuse(ep, link, NetResult::SessionFull);
        return;
    }
    // The peer now waits for the handler's verdict in DecideIndicatedConnect. Any message it sends
    // meanwhile is out of turn and ends the link.
    link.state = LinkState::Indicated;
    link.name = req.name;
    Delivery& d = Queue(ep, NetMsgId::IndicateConnect);
    // The id is stored, not a pointer, because the link may be gone by the time the delivery is
    // handled.
    d.linkId = link.id;
    d.bytes = req.data;
    d.name = req.name;
}

void HostMessage(Endpoint& ep, Link& link, const uint8_t* data, size_t size) {
    const auto type = static_cast<wire::MsgType>(wire::TypeOf(data, size));
    switch (link.state) {
        case LinkState::Pending:
            if (type == wire::MsgType::ConnectRequest) {
                HostRequest(ep, link, data, size);
                return;
            }
            break;
        case LinkState::Accepted:
            // The acknowledgement is the type byte alone; anything else in this state falls
            // through to the drop.
            if (type == wire::MsgType::ConnectAck && size == 1) {
                link.state = LinkState::Live;
                // The first round-trip sample: from sending the accept to receiving its
                // acknowledgement.
                link.rttMs = static_cast<uint32_t>(NowMs(ep) - link.exchangeMs);
                link.rttKnown = true;
                return;
            }
            break;
        case LinkState::Live: {
            if (QueueReceive(ep, link, data, size)) return;
            std::u16string name;
            if (wire::DecodeClientInfo(data, size, name)) {
                link.name = name;
                Delivery& d = Queue(ep, NetMsgId::ClientInfo);
                d.msg.player = link.player;
                d.msg.playerContext = link.playerContext;
                d.name = name;
                return;
            }
            return;  // a message of a later version: ignored
        }
        case LinkState::Ending:
            return;
        default:
            break;
    }
    // Out of turn: the peer does not speak our exchange.
    DropLink(ep, link.id, NetResult::ConnectionLost, NetResult::ConnectionLost, true);
}

void ClientMessage(Endpoint& ep, Link& link, const uint8_t* data, size_t size) {
    // The first message after the request decides the connect: a valid accept makes the link live,
    // and everything else counts as a refusal.
    if (link.state == LinkState::Requested) {
        wire::ConnectAccept acc;
        NetResult refusal = NetResult::HostRejected;
        if (wire::DecodeConnectAccept(data, size, acc)) {
            link.state = LinkState::Live;
            link.player = acc.server;
            link.rttMs = static_cast<uint32_t>(NowMs(ep) - link.exchangeMs);
            link.rttKnown = true;
            ep.localPlayer = acc.player;
            ep.serverName = acc.serverName;
            // From here on NetSend and NetGetServerInfo find the server.
            ep.serverLink = link.id;
            // Built by hand instead of through QueueConnectComplete, because a success also
            // carries the server's id, its reply and its name.
            Delivery& d = Queue(ep, NetMsgId::ConnectComplete);
            d.msg.handle = ep.connect.handle;
            d.msg.context = ep.connect.ctx;
            d.msg.player = acc.server;
            d.bytes = acc.reply;
            d.name = acc.serverName;
            d.linkId = link.id;
            ep.connect = ConnectOp{};
            // The acknowledgement must go before the client's name: a host in state Accepted drops
            // the link on any other message.
            SendOwn(ep, link, wire::EncodeConnectAck());
            if (!ep.clientName.empty()) SendOwn(ep, link, wire::EncodeClientInfo(ep.clientName));
            return;
        }
        if (!wire::DecodeRefuse(data, size, refusal)) refusal = NetResult::HostRejected;
        // Completing the connect first clears ep.connect, so DropLink takes its other branch,
        // where endRaised keeps QueueEnd silent. The handler thus hears one completion and no end
        // of a session.
        QueueConnectComplete(ep, refusal);
        link.endRaised = true;
        DropLink(ep, link.id, NetResult::ConnectionLost, refusal, true);
        return;
    }
    if (link.state != LinkState::Live) return;
    if (QueueReceive(ep, link, data, size)) return;
    wire::Terminate term;
    if (wire::DecodeTerminate(data, size, term)) {
        // Queued with the server's data before the disconnect; when the transport later reports
        // the link down, endRaised suppresses a second report.
        QueueEnd(ep, link, term.result, term.data);
        link.state = LinkState::Ending;
        TxDisconnect(ep, link);
    }
}

// The pointer is good only while ep.mu is held and ep.enums is neither extended nor erased from.
Enumeration* FindEnum(Endpoint& ep, NetHandle h) {
    for (Enumeration& e : ep.enums)
        if (e.handle == h) return &e;
    return nullptr;
}

// Only marks the search as ended. The record stays until Deliver takes the AsyncOpComplete, and
// responses still queued ahead of it are skipped there.
void EndEnum(Endpoint& ep, Enumeration& e, NetResult result) {
    if (e.ended) return;
    e.ended = true;
    Delivery& d = Queue(ep, NetMsgId::AsyncOpComplete);
    d.msg.handle = e.handle;
    d.msg.context = e.userContext;
    d.msg.result = result;
}

void SendQuery(Endpoint& ep, Enumeration& e) {
    wire::Query q;
    q.application = e.application;
    q.queryId = e.queryId;
    // The host echoes this time in its response, so the latency can be computed without
    // remembering each query.
    q.timeMs = static_cast<uint32_t>(NowMs(ep));
    q.userData = e.userData;
    const std::vector<uint8_t> bytes = wire::EncodeQuery(q);
    for (const Ipv4& to : e.destinations) TxDatagram(ep, true, to, bytes);
    // One round to all destinations counts as one query sent.
    ++e.sent;
}

void DefaultDestinations(const Endpoint& ep, Enumeration& e, uint32_t host) {
    for (int i = 0; i < kNetPortRange; ++i) {
        // The cast can wrap at the top of the range: a default port of 65535 is followed by 0,
        // which is skipped.
        const auto port = static_cast<uint16_t>(ep.config.defaultPort + i);
        if (port == 0) continue;
        e.destinations.push_back(Ipv4{host, port});
    }
}

// Sends at most one round per call. With count 3, retry 1000 and timeout 5000, serviced on time,
// the rounds go out at 0, 1000 and 2000 and the search ends at 7000. Count 0 repeats until the
// search is cancelled or the endpoint closes.
void ServiceEnum(Endpoint& ep, Enumeration& e, uint64_t now) {
    if (e.ended || !e.resolved) return;
    if (e.count == 0 || e.sent < e.count) {
        if (now >= e.nextMs) {
            SendQuery(ep, e);
            e.nextMs = now + static_cast<uint64_t>(e.retryMs);
            // The wait for late responses starts with the last round, not with the first.
            if (e.count != 0 && e.sent == e.count)
                e.endMs = now + static_cast<uint64_t>(e.timeoutMs);
        }
        return;
    }
    if (now >= e.endMs) EndEnum(ep, e, NetResult::Ok);
}

}  // namespace

// sinceMs is taken here, and ServiceTimers measures a host's unfinished handshakes from it.
uint32_t NewLink(Endpoint& ep, void* tx, LinkState state) {
    const uint32_t id = ep.nextLinkId++;
    Link& link = ep.links[id];
    link.id = id;
    link.tx = tx;
    link.state = state;
    link.sinceMs = NowMs(ep);
    return id;
}

void LinkUp(Endpoint& ep, uint32_t linkId) {
    Link* link = FindLink(ep, linkId);
    // Only a client acts when the transport connects; a host waits for the peer's request. The
    // state test keeps the request from being sent twice.
    if (!link || ep.role != NetRole::Client || link->state != LinkState::Connecting) return;
    wire::ConnectRequest req;
    req.application = ep.connect.desc.application;
    req.instance = ep.connect.desc.instance;
    req.password = ep.connect.desc.password;
    req.name = ep.clientName;
    req.data = ep.connect.data;
    link->state = LinkState::Requested;
    // Start of the first round-trip sample, which ClientMessage ends when the accept arrives.
    link->exchangeMs = NowMs(ep);
    SendOwn(ep, *link, wire::EncodeConnectRequest(req));
}

void LinkData(Endpoint& ep, uint32_t linkId, const uint8_t* data, size_t size) {
    Link* link = FindLink(ep, linkId);
    if (!link) return;
    if (ep.role == NetRole::Host)
        HostMessage(ep, *link, data, size);
    else
        ClientMessage(ep, *link, data, size);
}

void LinkDown(Endpoint& ep, uint32_t linkId) {
    // No reset here, as the transport itself has reported the end.
    DropLink(ep, linkId, NetResult::ConnectionLost, NetResult::ConnectionLost, false);
}

void SendDone(Endpoint& ep, NetHandle handle, bool acknowledged) {
    // A send freed unacknowledged completes when its link's end is handled.
    if (!acknowledged) return;
    auto it = ep.sends.find(handle);
    if (it == ep.sends.end()) return;
    if (Link* link = FindLink(ep, it->second.linkId)) {
        const auto sample = static_cast<uint32_t>(NowMs(ep) - it->second.submittedMs);
        // A moving average that gives the new sample one eighth: 100 known and 180 measured make
        // (100 * 7 + 180) / 8 = 110. The first sample is taken as it is.
        link->rttMs =
            link->rttKnown ? (link->rttMs * (kRttWeight - 1) + sample) / kRttWeight : sample;
        link->rttKnown = true;
    }
    QueueSendComplete(ep, handle, it->second.ctx, NetResult::Ok);
    ep.sends.erase(it);
}

void Datagram(Endpoint& ep, bool querySocket, const Ipv4& from, const uint8_t* data, size_t size) {
    if (querySocket) {
        wire::Response r;
        if (ep.role != NetRole::Client || !wire::DecodeResponse(data, size, r)) return;
        for (Enumeration& e : ep.enums) {
            // The random query id ties a response to its search; responses to a search that has
            // ended are dropped.
            if (e.ended || e.queryId != r.queryId) continue;
            Delivery& d = Queue(ep, NetMsgId::EnumHostsResponse);
            d.desc = r.desc;
            d.msg.handle = e.handle;
            d.msg.userContext = e.userContext;
            d.msg.sender = ToNetAddress(from);
            d.msg.device = ToNetAddress(Ipv4{htonl(INADDR_ANY), ep.queryPort});
            // Both times are cut to 32 bits, and unsigned subtraction stays right across the wrap:
            // sent at 0xFFFFFFF0 and received at 0x10 gives 32.
            d.msg.latencyMs = static_cast<uint32_t>(NowMs(ep)) - r.timeMs;
            return;
        }
        return;
    }
    wire::Query q;
    if (ep.role != NetRole::Host || !ep.hosting || ep.closing || !wire::DecodeQuery(data, size, q))
        return;
    if (q.application != ep.desc.application) return;
    Delivery& d = Queue(ep, NetMsgId::EnumHostsQuery);
    d.bytes = q.userData;
    d.msg.sender = ToNetAddress(from);
    // Kept with the delivery so that AnswerHostQuery can send the response once the handler has
    // agreed.
    d.replyTo = from;
    d.queryId = q.queryId;
    d.queryTime = q.timeMs;
}

void ServiceTimers(Endpoint& ep) {
    const uint64_t now = NowMs(ep);
    const auto connectLimit = static_cast<uint64_t>(ep.config.connectTimeoutMs);
    const auto sendLimit = static_cast<uint64_t>(ep.config.sendTimeoutMs);
    // startMs is set in NetConnect, so this one limit covers the name lookup, the transport's
    // connect and the exchange together.
    if (ep.connect.handle && now - ep.connect.startMs >= connectLimit) {
        AbandonConnect(ep, NetResult::TimedOut, NetResult::ConnectionLost);
    }
    // Ids are collected first because DropLink erases from ep.links and ep.sends, which would
    // upset the loops over them.
    std::vector<uint32_t> late;
    for (auto& [id, link] : ep.links) {
        const bool unfinished = ep.role == NetRole::Host && link.state != LinkState::Live &&
                                link.state != LinkState::Ending;
        if (unfinished && now - link.sinceMs >= connectLimit) late.push_back(id);
    }
    // One send over its limit condemns the whole link. The search in late keeps a link with
    // several overdue sends from being listed twice.
    for (auto& [h, s] : ep.sends)
        if (now - s.submittedMs >= sendLimit &&
            std::find(late.begin(), late.end(), s.linkId) == late.end())
            late.push_back(s.linkId);
    for (uint32_t id : late) {
        // The oldest unacknowledged sends are the ones that timed out; the rest are lost.
        for (auto it = ep.sends.begin(); it != ep.sends.end();) {
            if (it->second.linkId == id && now - it->second.submittedMs >= sendLimit) {
                QueueSendComplete(ep, it->first, it->second.ctx, NetResult::TimedOut);
                it = ep.sends.erase(it);
            } else {
                ++it;
            }
        }
        DropLink(ep, id, NetResult::ConnectionLost, NetResult::ConnectionLost, true);
    }
    for (Enumeration& e : ep.enums) ServiceEnum(ep, e, now);
}

void BeginClose(Endpoint& ep) {
    if (ep.closeBegun) return;
    ep.closeBegun = true;
    // Set before anything is ended: DropLink then reports waiting sends as Cancelled, and calls
    // such as NetConnect and the sends are turned away.
    ep.closing = true;
    ep.closeDeadlineMs = NowMs(ep) + kCloseWaitMs;
    for (Enumeration& e : ep.enums) EndEnum(ep, e, NetResult::Cancelled);
    if (ep.connect.handle) {
        AbandonConnect(ep, NetResult::Cancelled, NetResult::Cancelled);
    }
    std::vector<uint32_t> drop;
    for (auto& [id, link] : ep.links) {
        if (link.state == LinkState::Live || link.state == LinkState::Accepted) {
            if (ep.role == NetRole::Host) {
                wire::Terminate t;
                t.result = NetResult::HostTerminated;
                SendOwn(ep, link, wire::EncodeTerminate(t));
                // Must come before endRaised is set below, or QueueEnd would return without
                // reporting the player's departure. A client closing its own endpoint gets no
                // TerminateSession.
                QueueEnd(ep, link, NetResult::HostTerminated);
            }
            link.endRaised = true;
            link.state = LinkState::Ending;
            TxDisconnect(ep, link);
        } else if (link.state != LinkState::Ending) {
            // Handshakes in progress have nothing to say goodbye to and are reset after the loop,
            // since dropping erases from the map being walked.
            drop.push_back(id);
        }
    }
    for (uint32_t id : drop) DropLink(ep, id, NetResult::Cancelled, NetResult::Cancelled, true);
}

// Links disconnected by BeginClose keep their records until the transport reports them down, so an
// empty map means that all have finished.
bool CloseSettled(const Endpoint& ep) {
    return ep.links.empty() || NowMs(ep) >= ep.closeDeadlineMs;
}

void FinishClose(Endpoint& ep) {
    std::vector<uint32_t> ids;
    for (auto& [id, link] : ep.links) ids.push_back(id);
    for (uint32_t id : ids) DropLink(ep, id, NetResult::Cancelled, NetResult::Cancelled, true);
    // Covers sends left without a link record, so that every handle given out gets its completion.
    for (auto& [h, s] : ep.sends) QueueSendComplete(ep, h, s.ctx, NetResult::Cancelled);
    ep.sends.clear();
    for (Enumeration& e : ep.enums) EndEnum(ep, e, NetResult::Cancelled);
}

// Takes one unresolved connect or search per turn, the connect first, until none is left. The lock
// is open during the lookup, so only the handle is carried across and the operation is found again
// by it.
void ResolvePending(Endpoint& ep, std::unique_lock<std::mutex>& lock) {
    for (;;) {
        std::string host;
        NetHandle which = 0;
        bool isConnect = false;
        if (ep.connect.handle && !ep.connect.resolved) {
            host = ep.connect.host;
            which = ep.connect.handle;
            isConnect = true;
        } else {
            for (Enumeration& e : ep.enums)
                if (!e.ended && !e.resolved) {
                    host = e.targetHost;
                    which = e.handle;
                    break;
                }
        }
        if (which == 0) return;
        uint32_t address = 0;
        bool ok = true;
        // An empty host, possible only for a search, needs no lookup and means this machine and,
        // if configured, the broadcast address.
        if (!host.empty()) {
            lock.unlock();
            ok = TxResolve(ep, host, address);
            lock.lock();
        }
        if (isConnect) {
            // The connect was cancelled or timed out during the lookup, perhaps with a new one in
            // its place; the result is thrown away.
            if (ep.connect.handle != which) continue;
            // Set even when the lookup failed, as each turn must settle one operation for the loop
            // to end.
            ep.connect.resolved = true;
            if (!ok) {
                QueueConnectComplete(ep, NetResult::Addressing);
                continue;
            }
            const uint32_t id = NewLink(ep, nullptr, LinkState::Connecting);
            ep.connect.linkId = id;
            Link& link = ep.links[id];
            const uint16_t port = ep.connect.port ? ep.connect.port : ep.config.defaultPort;
            if (!TxConnect(ep, link, Ipv4{address, port})) {
                // Nothing has been sent on this link, so it is erased directly and only the
                // connect's completion is queued.
                ep.links.erase(id);
                QueueConnectComplete(ep, NetResult::Failed);
            }
            continue;
        }
        Enumeration* e = FindEnum(ep, which);
        if (!e || e->ended) continue;
        e->resolved = true;
        if (!ok) {
            EndEnum(ep, *e, NetResult::Addressing);
            continue;
        }
        // With a port given only that one is asked; without it the whole default range is, since
        // NetHost takes the first port there that it can bind.
        if (host.empty() && e->targetPort) {
            e->destinations.push_back(LoopbackAddress(e->targetPort));
            if (ep.config.broadcast) e->destinations.push_back(BroadcastAddress(e->targetPort));
        } else if (host.empty()) {
            DefaultDestinations(ep, *e, htonl(INADDR_LOOPBACK));
            if (ep.config.broadcast) DefaultDestinations(ep, *e, htonl(INADDR_BROADCAST));
        } else if (e->targetPort) {
            e->destinations.push_back(Ipv4{address, e->targetPort});
        } else {
            DefaultDestinations(ep, *e, address);
        }
    }
}

namespace {

// The steps of Deliver after the handler has answered, each with ep.mu held.

// A host answers a search unless its handler refused it; the password never travels back.
void AnswerHostQuery(Endpoint& ep, const Delivery& d, int answer) {
    // Tested again because the lock was open while the handler ran, and a close may have begun in
    // that time.
    if (answer != 0 || !ep.hosting || ep.closing) return;
    wire::Response r;
    r.queryId = d.queryId;
    r.timeMs = d.queryTime;
    r.port = ep.port;
    r.desc = ep.desc;
    r.desc.password.clear();
    // The stored description is not updated as players come and go; the live count is put in here.
    r.desc.currentPlayers = ep.players;
    TxDatagram(ep, false, d.replyTo, wire::EncodeResponse(r));
}

// The handler's verdict on a joining peer: refused, or a player created for it, whose
// message comes next (after the reply buffer's return, when there is one).
void DecideIndicatedConnect(Endpoint& ep, Delivery& d, int answer) {
    Link* link = FindLink(ep, d.linkId);
    std::vector<uint8_t> reply;
    // Copied, and cut to the size limit, before the ReturnBuffer below tells the handler that it
    // has its buffer back.
    if (d.msg.replyData && d.msg.replySize)
        reply.assign(d.msg.replyData,
                     d.msg.replyData + std::min<size_t>(d.msg.replySize, kNetConnectDataBytes));
    // Queued ahead of the checks that follow, so the buffer is returned even when the peer has
    // gone or is refused.
    if (d.msg.replyData) {
        Delivery& r = ep.out.emplace_front();
        r.id = NetMsgId::ReturnBuffer;
        r.msg.context = d.msg.replyContext;
    }
    if (!link || link->state != LinkState::Indicated) return;
    if (answer != 0 || ep.closing) {
        Refuse(ep, *link, NetResult::HostRejected);
        return;
    }
    // HostRequest tested this when the request came in, but two peers waiting for the last place
    // both pass there. The second one is stopped here.
    if (ep.players >= ep.desc.maxPlayers) {
        Refuse(ep, *link, NetResult::SessionFull);
        return;
    }
    link->player = NewPlayerId(ep);
    link->playerCreated = true;
    link->state = LinkState::Accepted;
    ++ep.players;
    // CreatePlayer goes in front of everything already queued, behind only the ReturnBuffer, so
    // the handler cannot hear of the player's end before its creation.
    auto at = ep.out.begin();
    if (d.msg.replyData) ++at;
    Delivery& c = *ep.out.emplace(at);
    c.id = NetMsgId::CreatePlayer;
    c.msg.player = link->player;
    c.msg.playerContext = d.msg.playerContext;
    c.name = link->name;
    c.linkId = link->id;
    c.bytes = std::move(reply);  // handed to the accept once the player exists
}

// The player exists on the host: the peer is told it is in.
void SendConnectAccept(Endpoint& ep, const Delivery& d) {
    Link* link = FindLink(ep, d.linkId);
    // The peer may have left while the handler ran, or the host may have destroyed the player from
    // inside it; then no accept is sent.
    if (!link || link->state != LinkState::Accepted) return;
    // The handler sets its context in the message during CreatePlayer, and later deliveries for
    // this player carry it.
    link->playerContext = d.msg.playerContext;
    wire::ConnectAccept acc;
    acc.player = link->player;
    acc.server = ep.localPlayer;
    acc.serverName = ep.serverName;
    acc.reply = d.bytes;
    link->exchangeMs = NowMs(ep);
    SendOwn(ep, *link, wire::EncodeConnectAccept(acc));
}

}  // namespace

void Deliver(Endpoint& ep) {
    std::unique_lock<std::mutex> lock(ep.mu);
    // Lets NetCancel recognise a call made from inside the handler, which must not wait for that
    // same handler to return.
    ep.deliveringThread = std::this_thread::get_id();
    while (!ep.out.empty()) {
        Delivery d = std::move(ep.out.front());
        ep.out.pop_front();
        if (d.id == NetMsgId::EnumHostsResponse) {
            Enumeration* e = FindEnum(ep, d.msg.handle);
            // A search cancelled after this response was queued: the handler must not hear from it
            // again except for its completion.
            if (!e || e->ended) continue;
            // Marks the response as being in the handler's hands, which NetCancel waits on.
            ep.delivering = d.msg.handle;
        }
        // The record goes before the handler is called, so cancelling the handle from within this
        // completion gives InvalidArgument.
        if (d.id == NetMsgId::AsyncOpComplete)
            ep.enums.erase(
                std::remove_if(ep.enums.begin(), ep.enums.end(),
                               [&](const Enumeration& e) { return e.handle == d.msg.handle; }),
                ep.enums.end());
        // The pointers are set only now that the delivery has reached its final place. They refer
        // to d and end with this turn, so a handler must copy what it wants to keep.
        if (!d.bytes.empty()) {
            d.msg.data = d.bytes.data();
            d.msg.size = d.bytes.size();
        }
        if (!d.name.empty()) {
            d.msg.name = d.name.c_str();
            d.msg.nameLength = d.name.size();
        }
        if (d.id == NetMsgId::EnumHostsResponse) d.msg.desc = &d.desc;
        // The lock must be open here: handlers may call functions such as NetSendTo, which take
        // ep.mu themselves.
        lock.unlock();
        const int answer = ep.handler ? ep.handler(ep.ctx, d.id, &d.msg) : 0;
        lock.lock();
        if (ep.delivering) {
            ep.delivering = 0;
            ep.responseDone.notify_all();
        }
        switch (d.id) {
            case NetMsgId::EnumHostsQuery:
                AnswerHostQuery(ep, d, answer);
                break;
            case NetMsgId::IndicateConnect:
                DecideIndicatedConnect(ep, d, answer);
                break;
            case NetMsgId::CreatePlayer:
                SendConnectAccept(ep, d);
                break;
            case NetMsgId::ConnectComplete:
                // As with CreatePlayer, the context the handler put in the message is kept, here
                // for the server's link.
                if (d.msg.result == NetResult::Ok)
                    if (Link* link = FindLink(ep, d.linkId))
                        link->playerContext = d.msg.playerContext;
                break;
            default:
                break;
        }
    }
}

}  // namespace net

using namespace net;

struct NetEndpoint {
    Endpoint ep;
};

Endpoint& net::EndpointOf(NetEndpoint* endpoint) {
    return endpoint->ep;
}

namespace {

Backend NetBackendNow() {
    std::lock_guard<std::mutex> g(ConfigMutex);
    return BackendForced ? ForcedBackend : CurrentBackend();
}

// A null endpoint fails here as well, so the calls that use this report it as WrongRole.
bool Valid(NetEndpoint* e, NetRole role) {
    return e && e->ep.role == role;
}

NetResult Track(Endpoint& ep, Link& link, const std::vector<uint8_t>& bytes, size_t payload,
                void* ctx, NetHandle* handle) {
    const NetHandle h = NewHandle(ep);
    PendingSend s;
    s.ctx = ctx;
    s.linkId = link.id;
    s.submittedMs = NowMs(ep);
    s.bytes = payload;
    // Recorded before the transport gets the message, so that SendDone finds the entry. If TxSend
    // fails, the entry is taken out again and no SendComplete follows.
    ep.sends[h] = s;
    if (!TxSend(ep, link, bytes, h)) {
        ep.sends.erase(h);
        return NetResult::Failed;
    }
    // Written while ep.mu is held, so the caller's variable is set before Deliver can report this
    // send.
    if (handle) *handle = h;
    TxWake(ep);
    return NetResult::Ok;
}

NetResult SendOn(Endpoint& ep, Link* link, const void* data, size_t size, void* ctx,
                 NetHandle* handle) {
    // Size and pointer are checked before the connection, so a bad argument is reported as such
    // even without a link. Null data is allowed when size is 0.
    if (size > static_cast<size_t>(kNetMaxMessageBytes)) return NetResult::TooLarge;
    if (!data && size) return NetResult::InvalidArgument;
    // A host may send as soon as the player exists: its accept goes ahead on the same channel.
    const bool open = link && (link->state == LinkState::Live ||
                               (ep.role == NetRole::Host && link->state == LinkState::Accepted));
    if (ep.closing || !open) return NetResult::NotConnected;
    return Track(ep, *link, wire::EncodeData(data, size), size, ctx, handle);
}

}  // namespace

NetEndpoint* NetCreate(NetRole role, NetHandler handler, void* ctx) {
    auto* e = new NetEndpoint;
    Endpoint& ep = e->ep;
    ep.role = role;
    ep.transport = TransportFor(NetBackendNow());
    ep.handler = handler;
    ep.ctx = ctx;
    ep.config = NetGetConfig();
    if (ep.config.enumRetryMs <= 0) ep.config.enumRetryMs = kNetDefaultEnumRetryMs;
    bool ok = true;
    {
        std::lock_guard<std::mutex> g(ep.mu);
        // A client opens its transport at once; a host has no port until NetHost binds one.
        if (role == NetRole::Client) ok = TxOpenClient(ep);
    }
    if (ok) ok = TxStart(ep);
    if (!ok) {
        TxDestroy(ep);
        delete e;
        return nullptr;
    }
    return e;
}

void NetClose(NetEndpoint* e) {
    if (!e) return;
    // The order matters: the close is run first, then the transport is destroyed, and only then is
    // the memory that both use released.
    TxRunClose(e->ep);
    TxDestroy(e->ep);
    delete e;
}

NetResult NetHost(NetEndpoint* e, const NetAppDesc& desc, const NetAddress& device) {
    if (!Valid(e, NetRole::Host)) return NetResult::WrongRole;
    Endpoint& ep = e->ep;
    NetMsg own;
    {
        std::lock_guard<std::mutex> g(ep.mu);
        // An endpoint hosts once: a second call fails, also while the first is still in its
        // handler call below.
        if (ep.hosting || ep.ready || ep.closing) return NetResult::Failed;
        if (desc.maxPlayers == 0 || desc.maxPlayers > kNetMaxPlayers ||
            desc.sessionName.size() > static_cast<size_t>(kNetNameMax) ||
            desc.password.size() > static_cast<size_t>(kNetNameMax))
            return NetResult::InvalidArgument;
        const size_t peers = desc.maxPlayers + kSparePeers;
        bool bound = false;
        if (device.port != 0) {
            bound = TxBind(ep, device.port, peers);
        } else {
            // Takes the first port of the range that can be bound, so several hosts can share a
            // machine. A port named by the caller gets no such fallback.
            for (int i = 0; i < kNetPortRange && !bound; ++i) {
                const auto port = static_cast<uint16_t>(ep.config.defaultPort + i);
                if (port != 0) bound = TxBind(ep, port, peers);
            }
        }
        if (!bound) return NetResult::PortTaken;
        ep.desc = desc;
        ep.desc.instance = RandomGuid();
        ep.desc.currentPlayers = 0;
        ep.localPlayer = NewPlayerId(ep);
        // The host's own player is counted from the start, and searches report it too.
        ep.players = 1;
        ep.hosting = true;
        own.player = ep.localPlayer;
        own.local = true;
    }
    // Called directly on the caller's thread, not through the queue, and without the lock so that
    // the handler may call back in. ready is set only after it returns.
    if (ep.handler) ep.handler(ep.ctx, NetMsgId::CreatePlayer, &own);
    {
        std::lock_guard<std::mutex> g(ep.mu);
        ep.ready = true;
    }
    TxWake(ep);
    return NetResult::Ok;
}

uint16_t NetHostPort(NetEndpoint* e) {
    if (!e) return 0;
    std::lock_guard<std::mutex> g(e->ep.mu);
    // 0 until NetHost has succeeded in binding.
    return e->ep.hosting ? e->ep.port : 0;
}

NetPlayerId NetLocalPlayer(NetEndpoint* e) {
    if (!e) return 0;
    std::lock_guard<std::mutex> g(e->ep.mu);
    return e->ep.localPlayer;
}

NetResult NetSetServerInfo(NetEndpoint* e, const std::u16string& name) {
    if (!Valid(e, NetRole::Host)) return NetResult::WrongRole;
    std::lock_guard<std::mutex> g(e->ep.mu);
    // Cut to the maximum length. The name travels in the accept, so peers that join later receive
    // the new one.
    e->ep.serverName = name.substr(0, kNetNameMax);
    return NetResult::Ok;
}

NetResult NetSendTo(NetEndpoint* e, NetPlayerId player, const void* data, size_t size, void* ctx,
                    NetHandle* handle) {
    if (!Valid(e, NetRole::Host)) return NetResult::WrongRole;
    std::lock_guard<std::mutex> g(e->ep.mu);
    return SendOn(e->ep, FindPlayer(e->ep, player), data, size, ctx, handle);
}

// Removes one player: the terminate message with its data is sent first, then DestroyPlayer is
// queued at once, without waiting for the peer to disconnect.
NetResult NetDestroyClient(NetEndpoint* e, NetPlayerId player, const void* data, size_t size) {
    if (!Valid(e, NetRole::Host)) return NetResult::WrongRole;
    if (size > static_cast<size_t>(kNetTerminateDataMax) || (!data && size))
        return NetResult::InvalidArgument;
    Endpoint& ep = e->ep;
    {
        std::lock_guard<std::mutex> g(ep.mu);
        Link* link = FindPlayer(ep, player);
        // endRaised catches a player already on its way out, whose record can still be found.
        if (!link || link->endRaised || ep.closing) return NetResult::NotConnected;
        wire::Terminate t;
        t.result = NetResult::HostTerminated;
        if (size)
            t.data.assign(static_cast<const uint8_t*>(data),
                          static_cast<const uint8_t*>(data) + size);
        SendOwn(ep, *link, wire::EncodeTerminate(t));
        QueueEnd(ep, *link, NetResult::HostTerminated);
        link->state = LinkState::Ending;
        TxDisconnect(ep, *link);
    }
    TxWake(ep);
    return NetResult::Ok;
}

NetResult NetEnumHosts(NetEndpoint* e, const NetGuid& application, const NetAddress& target,
                       const NetAddress&, const void* userData, size_t userSize, int count,
                       int retryMs, int timeoutMs, void* userContext, NetHandle* handle) {
    if (!Valid(e, NetRole::Client)) return NetResult::WrongRole;
    if (userSize > static_cast<size_t>(kNetEnumUserDataMax) || (!userData && userSize) || count < 0)
        return NetResult::InvalidArgument;
    // An empty host is valid for a search, unlike for a connect, and is expanded to addresses in
    // ResolvePending.
    if (!target.host.empty() && !NetHostTextValid(target.host)) return NetResult::Addressing;
    Endpoint& ep = e->ep;
    {
        std::lock_guard<std::mutex> g(ep.mu);
        if (ep.closing) return NetResult::Failed;
        Enumeration en;
        en.handle = NewHandle(ep);
        en.userContext = userContext;
        en.application = application;
        en.targetHost = target.host;
        en.targetPort = target.port;
        if (userSize)
            en.userData.assign(static_cast<const uint8_t*>(userData),
                               static_cast<const uint8_t*>(userData) + userSize);
        en.queryId = NetRandomWord();
        en.count = count;
        // Zero or negative values select the defaults.
        en.retryMs = retryMs > 0 ? retryMs : ep.config.enumRetryMs;
        en.timeoutMs = timeoutMs > 0 ? timeoutMs : kNetDefaultTimeoutMs;
        // Due immediately, so the first round goes out as soon as the target has been resolved.
        en.nextMs = NowMs(ep);
        if (handle) *handle = en.handle;
        ep.enums.push_back(en);
    }
    TxWake(ep);
    return NetResult::Ok;
}

NetResult NetConnect(NetEndpoint* e, const NetAppDesc& desc, const NetAddress& host,
                     const NetAddress&, const void* connectData, size_t size, void* ctx,
                     NetHandle* handle) {
    if (!Valid(e, NetRole::Client)) return NetResult::WrongRole;
    if (size > static_cast<size_t>(kNetConnectDataBytes) || (!connectData && size) ||
        desc.password.size() > static_cast<size_t>(kNetNameMax))
        return NetResult::InvalidArgument;
    if (!NetHostTextValid(host.host)) return NetResult::Addressing;
    Endpoint& ep = e->ep;
    {
        std::lock_guard<std::mutex> g(ep.mu);
        // One server at a time: a connect under way or an existing server link blocks another.
        if (ep.closing || ep.connect.handle || ep.serverLink) return NetResult::Failed;
        ep.connect = ConnectOp{};
        ep.connect.handle = NewHandle(ep);
        ep.connect.ctx = ctx;
        ep.connect.desc = desc;
        ep.connect.host = host.host;
        ep.connect.port = host.port;
        if (size)
            ep.connect.data.assign(static_cast<const uint8_t*>(connectData),
                                   static_cast<const uint8_t*>(connectData) + size);
        // The time limit runs from here, so a slow name lookup uses it up as well.
        ep.connect.startMs = NowMs(ep);
        if (handle) *handle = ep.connect.handle;
    }
    TxWake(ep);
    return NetResult::Ok;
}

NetResult NetSetClientInfo(NetEndpoint* e, const std::u16string& name) {
    if (!Valid(e, NetRole::Client)) return NetResult::WrongRole;
    Endpoint& ep = e->ep;
    std::lock_guard<std::mutex> g(ep.mu);
    ep.clientName = name.substr(0, kNetNameMax);
    // Without a live link the name is only stored, and ClientMessage sends it when the accept
    // arrives.
    if (Link* link = FindLink(ep, ep.serverLink))
        if (link->state == LinkState::Live)
            SendOwn(ep, *link, wire::EncodeClientInfo(ep.clientName));
    TxWake(ep);
    return NetResult::Ok;
}

NetResult NetSend(NetEndpoint* e, const void* data, size_t size, void* ctx, NetHandle* handle) {
    if (!Valid(e, NetRole::Client)) return NetResult::WrongRole;
    std::lock_guard<std::mutex> g(e->ep.mu);
    return SendOn(e->ep, FindLink(e->ep, e->ep.serverLink), data, size, ctx, handle);
}

NetResult NetGetServerInfo(NetEndpoint* e, char16_t* buffer, size_t capacity, size_t* length) {
    if (!Valid(e, NetRole::Client)) return NetResult::WrongRole;
    if (!buffer || capacity == 0) return NetResult::InvalidArgument;
    std::lock_guard<std::mutex> g(e->ep.mu);
    if (!e->ep.serverLink) return NetResult::NotConnected;
    // One place is kept for the terminator: a buffer of 16 gets at most 15 characters. A longer
    // name is cut, and length reports what was copied.
    const size_t n = std::min(capacity - 1, e->ep.serverName.size());
    std::copy_n(e->ep.serverName.begin(), n, buffer);
    buffer[n] = 0;
    if (length) *length = n;
    return NetResult::Ok;
}

NetResult NetGetConnectionInfo(NetEndpoint* e, NetPlayerId player, NetConnectionInfo* info) {
    if (!e || !info) return NetResult::InvalidArgument;
    std::lock_guard<std::mutex> g(e->ep.mu);
    // On a client player is ignored, as there is only the one server link.
    Link* link = e->ep.role == NetRole::Client ? FindLink(e->ep, e->ep.serverLink)
                                               : FindPlayer(e->ep, player);
    // Until a first sample exists the link counts as not connected, so a made-up round trip of 0
    // is not reported.
    if (!link || !link->rttKnown) return NetResult::NotConnected;
    info->roundTripMs = link->rttMs;
    return NetResult::Ok;
}

NetResult NetGetSendQueue(NetEndpoint* e, NetPlayerId player, int* messages, int* bytes) {
    if (!e) return NetResult::InvalidArgument;
    std::lock_guard<std::mutex> g(e->ep.mu);
    Link* link = e->ep.role == NetRole::Client ? FindLink(e->ep, e->ep.serverLink)
                                               : FindPlayer(e->ep, player);
    if (!link) return NetResult::NotConnected;
    int m = 0;
    int b = 0;
    // Counts sends that have not completed, by payload size without the message header. The
    // session's own messages are not in this map.
    for (auto& [h, s] : e->ep.sends)
        if (s.linkId == link->id) {
            ++m;
            b += static_cast<int>(s.bytes);
        }
    if (messages) *messages = m;
    if (bytes) *bytes = b;
    return NetResult::Ok;
}

NetResult NetCancel(NetEndpoint* e, NetHandle handle) {
    if (!e || handle == 0) return NetResult::InvalidArgument;
    Endpoint& ep = e->ep;
    {
        std::unique_lock<std::mutex> lock(ep.mu);
        if (ep.connect.handle == handle) {
            AbandonConnect(ep, NetResult::Cancelled, NetResult::Cancelled);
        } else {
            Enumeration* en = FindEnum(ep, handle);
            // Sends have handles too but cannot be cancelled, so theirs end up here along with
            // unknown ones.
            if (!en) return NetResult::InvalidArgument;
            EndEnum(ep, *en, NetResult::Cancelled);
            // If another thread is handing a response of this search to the handler, wait for it,
            // so that the caller may release its context for responses afterwards. On the
            // delivering thread itself the wait would not end. The AsyncOpComplete still follows.
            const bool own = ep.deliveringThread == std::this_thread::get_id();
            while (!own && ep.delivering == handle) ep.responseDone.wait(lock);
        }
    }
    TxWake(ep);
    return NetResult::Ok;
}

}  // namespace sys
