// The null transport: links and datagrams in memory, moved by NetNullPump on the manual clock.
// A live link is heard at every pump (its pings); a killed or abandoned one goes quiet and
// times out after the keep-alive time.
#include <arpa/inet.h>

#include <algorithm>
#include <map>
#include <memory>
#include <mutex>
#include <set>

#include "sys/net_internal.h"
#include "sys/net_manual.h"
#include "sys/timer_internal.h"

namespace sys::net {

// Simulates the network with one process-wide queue of timed items and no thread of its own. The
// Null functions and the test hooks push items; NetNullPump takes the due ones in order, Route
// finds the receiving endpoint, and WithEndpoint runs the session call under that endpoint's lock
// and then its handlers on the pumping thread. When nothing is due, RunTimers looks for silent
// links and runs the session timers, which may queue more. The session calls down with ep.mu held
// and the network's own mutex is taken inside it, so code here must never lock an endpoint while
// holding n.mu. Times are whole milliseconds, rounded down.
uint64_t NullNowMs() {
    return ManualNowNs() / 1'000'000;
}

namespace {

// Bounds one pump, so two ends that keep answering each other without delay cannot hang a test.
constexpr int kPumpItemLimit = 1'000'000;
constexpr uint16_t kFirstEphemeralPort = 49152;

// A Connect that is let in is answered by Accept, tracked Data by Ack, and Disconnect by
// DisconnectAck. Datagram is the one kind that belongs to no link.
enum class ItemKind { Connect, Accept, Data, Ack, Disconnect, DisconnectAck, Datagram };

// One side of a link. Both ep and raw are unset on a host side whose Connect has not been let in;
// raw marks a test's bare end, which has no endpoint. Once gone is set it stays set, and Route
// drops whatever still arrives for that end.
struct MemEnd {
    Endpoint* ep = nullptr;
    uint32_t linkId = 0;
    bool raw = false;
    bool gone = false;
    // When the far end was last known to be there; KeepAlive measures silence from it.
    uint64_t heardMs = 0;
    std::vector<std::vector<uint8_t>> rawReceived;
};

// End 0 connected, end 1 is the host's.
struct MemLink {
    MemEnd end[2];
    // Silences both directions for good; nothing clears it.
    bool killed = false;
};

// The field to is the index of the receiving end, 0 or 1. Ports matter only to Connect and
// Datagram, tracked only to Data and Ack, and Push fills in dueMs and seq.
struct Item {
    uint64_t dueMs = 0;
    uint64_t seq = 0;
    ItemKind kind = ItemKind::Data;
    int link = -1;
    int to = 0;
    std::vector<uint8_t> bytes;
    NetHandle tracked = 0;
    uint16_t toPort = 0;
    uint16_t fromPort = 0;
};

// Its mutex guards every field. The endpoint pointers are borrowed, and NullDestroy removes them
// before an endpoint goes away. Links are kept until ResetNetNull even when both ends are gone,
// because their index is what link.tx and a raw handle store.
struct MemNet {
    std::mutex mu;
    std::vector<Endpoint*> endpoints;
    std::map<uint16_t, Endpoint*> hostPorts;
    std::map<uint16_t, Endpoint*> queryPorts;
    std::map<Endpoint*, size_t> peerLimit;
    // Ports a test has marked as occupied by someone else.
    std::set<uint16_t> taken;
    std::vector<std::unique_ptr<MemLink>> links;
    std::vector<Item> items;
    uint64_t seq = 0;
    std::map<Endpoint*, int> latency;
    std::vector<NetAddress> destinations;
    // Each of these flags fails one call, whichever endpoint makes it, and is cleared by that
    // call.
    bool failSend = false;
    bool failHost = false;
    bool failClient = false;
    uint16_t nextPort = kFirstEphemeralPort;
};

MemNet& Net() {
    static MemNet net;
    return net;
}

// Packs index and side into the pointer without any allocation: link 3, side 1 becomes 3 * 2 + 1 +
// 1 = 8, and DecodeTx gets 7 / 2 = 3 and 7 % 2 = 1 back. The added 1 keeps link 0, side 0 from
// looking like a null pointer, which means no transport.
void* EncodeTx(int link, int side) {
    return reinterpret_cast<void*>(static_cast<uintptr_t>(link * 2 + side + 1));
}
bool DecodeTx(void* tx, int& link, int& side) {
    const auto v = reinterpret_cast<uintptr_t>(tx);
    if (v == 0) return false;
    link = static_cast<int>((v - 1) / 2);
    side = static_cast<int>((v - 1) % 2);
    return true;
}

int LatencyOf(MemNet& n, Endpoint* ep) {
    auto it = n.latency.find(ep);
    return it == n.latency.end() ? 0 : it->second;
}

// With n.mu held.
void Push(MemNet& n, Item item, int delayMs) {
    // The due time is fixed here, so a later change of latency leaves queued items alone. The
    // sequence number keeps items due at the same millisecond in the order they were pushed.
    item.dueMs = NullNowMs() + static_cast<uint64_t>(delayMs);
    item.seq = n.seq++;
    n.items.push_back(std::move(item));
}

// One way costs both ends' latency: with 30 and 20 ms a message takes 50 ms and its
// acknowledgement another 50. A raw or unattached end has a null endpoint, which adds nothing.
int LinkDelay(MemNet& n, const MemLink& l) {
    return LatencyOf(n, l.end[0].ep) + LatencyOf(n, l.end[1].ep);
}

// Picks the earliest due item, then the lowest sequence number: of (40, 7), (35, 9) and (35, 8) at
// time 40, the last goes first. The item is moved out and the lock released, so that handling it
// can push more.
bool PopDue(MemNet& n, Item& out) {
    std::lock_guard<std::mutex> g(n.mu);
    const uint64_t now = NullNowMs();
    auto best = n.items.end();
    for (auto it = n.items.begin(); it != n.items.end(); ++it)
        if (it->dueMs <= now && (best == n.items.end() || it->dueMs < best->dueMs ||
                                 (it->dueMs == best->dueMs && it->seq < best->seq)))
            best = it;
    if (best == n.items.end()) return false;
    out = std::move(*best);
    n.items.erase(best);
    return true;
}

bool AnyDue(MemNet& n) {
    std::lock_guard<std::mutex> g(n.mu);
    const uint64_t now = NullNowMs();
    return std::any_of(n.items.begin(), n.items.end(),
                       [&](const Item& i) { return i.dueMs <= now; });
}

// Call it without n.mu: both the session call and the handlers may come back into this transport.
// Deliver runs after ep->mu is released so that a handler can use the endpoint.
template <typename F>
void WithEndpoint(Endpoint* ep, F&& f) {
    if (!ep) return;
    {
        std::lock_guard<std::mutex> g(ep->mu);
        f(*ep);
    }
    Deliver(*ep);
}

// With n.mu held: the receiving end is gone and its transport acknowledges the disconnect.
void AnswerDisconnect(MemNet& n, const Item& item, MemEnd& to, const MemLink& l) {
    to.gone = true;
    Item back;
    back.kind = ItemKind::DisconnectAck;
    back.link = item.link;
    back.to = 1 - item.to;
    Push(n, std::move(back), LinkDelay(n, l));
}

// Works in two steps. Under n.mu it decides who receives the item and updates the link; then, with
// n.mu released, it makes the session call under the endpoint's lock.
void Route(MemNet& n, Item& item) {
    Endpoint* target = nullptr;
    uint32_t linkId = 0;
    {
        std::lock_guard<std::mutex> g(n.mu);
        if (item.kind == ItemKind::Datagram) {
            auto h = n.hostPorts.find(item.toPort);
            auto q = n.queryPorts.find(item.toPort);
            target = h != n.hostPorts.end()    ? h->second
                     : q != n.queryPorts.end() ? q->second
                                               : nullptr;
        } else {
            MemLink& l = *n.links[item.link];
            MemEnd& to = l.end[item.to];
            MemEnd& from = l.end[1 - item.to];
            if (item.kind == ItemKind::Connect) {
                auto h = n.hostPorts.find(item.toPort);
                // A refused Connect is dropped without an answer. The client's end hears nobody
                // and times out in KeepAlive.
                if (l.killed || h == n.hostPorts.end() || !h->second->ready) return;
                // Counts the host's ends still in use. This link's own host end has no endpoint
                // yet, so it does not count itself: with a limit of 2 and two links up, the third
                // is turned away.
                size_t used = 0;
                for (auto& other : n.links)
                    if (other->end[1].ep == h->second && !other->end[1].gone) ++used;
                if (used >= n.peerLimit[h->second]) return;
                to.ep = h->second;
                // Silence is counted from now. Left at 0, a link killed straight away would look
                // silent since the clock began.
                to.heardMs = NullNowMs();
                target = to.ep;
            } else {
                // This is also where items already under way die when their link is killed or
                // their receiver has left.
                if (l.killed || to.gone) return;
                if (to.raw) {
                    // A bare link's transport still answers a disconnect, as ENet's would.
                    if (item.kind == ItemKind::Data) to.rawReceived.push_back(item.bytes);
                    if (item.kind == ItemKind::Disconnect) AnswerDisconnect(n, item, to, l);
                    // A bare end sends no Ack, so a tracked send to it stays unacknowledged; an
                    // Accept is simply ignored.
                    return;
                }
                target = to.ep;
                linkId = to.linkId;
                // The Ack is queued on arrival, before the receiver's session sees the data, and
                // takes the same delay back. The sender's SendDone therefore comes one full round
                // trip after the send. Handle 0 asks for no Ack.
                if (item.kind == ItemKind::Data && item.tracked && !from.gone) {
                    Item ack;
                    ack.kind = ItemKind::Ack;
                    ack.link = item.link;
                    ack.to = 1 - item.to;
                    ack.tracked = item.tracked;
                    Push(n, std::move(ack), LinkDelay(n, l));
                }
                if (item.kind == ItemKind::Disconnect) AnswerDisconnect(n, item, to, l);
                // The side that asked for the disconnect ends only here, so it can still receive
                // data until the answer comes.
                if (item.kind == ItemKind::DisconnectAck) to.gone = true;
            }
        }
    }
    // No one listens on that port, or the end never got an endpoint: the item is lost.
    if (!target) return;
    WithEndpoint(target, [&](Endpoint& ep) {
        switch (item.kind) {
            case ItemKind::Connect: {
                const uint32_t id = NewLink(ep, EncodeTx(item.link, 1), LinkState::Pending);
                std::lock_guard<std::mutex> g(n.mu);
                MemLink& l = *n.links[item.link];
                // The id exists only after NewLink. It is stored before the Accept is queued, so
                // that later items for this end can name their link.
                l.end[1].linkId = id;
                Item acc;
                acc.kind = ItemKind::Accept;
                acc.link = item.link;
                acc.to = 0;
                Push(n, std::move(acc), LinkDelay(n, l));
                break;
            }
            case ItemKind::Accept:
                LinkUp(ep, linkId);
                break;
            case ItemKind::Data:
                LinkData(ep, linkId, item.bytes.data(), item.bytes.size());
                break;
            case ItemKind::Ack:
                // The only SendDone of this transport, and it reports success. A send lost on a
                // killed link gets no report from here.
                SendDone(ep, item.tracked, true);
                break;
            case ItemKind::Disconnect:
            case ItemKind::DisconnectAck:
                LinkDown(ep, linkId);
                break;
            case ItemKind::Datagram: {
                bool query = false;
                {
                    std::lock_guard<std::mutex> g(n.mu);
                    auto q = n.queryPorts.find(item.toPort);
                    // Tells the session whether the datagram came in on a client's query port or
                    // on a host's port.
                    query = q != n.queryPorts.end() && q->second == &ep;
                }
                Datagram(ep, query, LoopbackAddress(item.fromPort), item.bytes.data(),
                         item.bytes.size());
                break;
            }
        }
    });
}

// Links whose far end went quiet for the keep-alive time end here.
void KeepAlive(MemNet& n) {
    std::vector<std::pair<Endpoint*, uint32_t>> down;
    {
        std::lock_guard<std::mutex> g(n.mu);
        const uint64_t now = NullNowMs();
        for (auto& l : n.links)
            for (int s = 0; s < 2; ++s) {
                MemEnd& e = l->end[s];
                const MemEnd& other = l->end[1 - s];
                if (!e.ep || e.gone) continue;
                // While a connect is unanswered the far end has neither an endpoint nor the raw
                // mark, so it counts as silent, and the client's wait runs from NullConnect.
                const bool heard = !l->killed && !other.gone && (other.ep || other.raw);
                if (heard) {
                    e.heardMs = now;
                } else if (now - e.heardMs >=
                           static_cast<uint64_t>(e.ep->config.keepAliveTimeoutMs)) {
                    // Marked while the lock is held, so the same silence is not reported twice.
                    // LinkDown waits for the second loop because it needs the endpoint's lock.
                    e.gone = true;
                    down.emplace_back(e.ep, e.linkId);
                }
            }
    }
    for (const auto& d : down) {
        const uint32_t id = d.second;
        WithEndpoint(d.first, [id](Endpoint& e) { LinkDown(e, id); });
    }
}

void RunTimers(MemNet& n) {
    KeepAlive(n);
    std::vector<Endpoint*> eps;
    {
        std::lock_guard<std::mutex> g(n.mu);
        // Works on a copy because the handlers run by Deliver may call back into code that needs
        // n.mu or changes the list.
        eps = n.endpoints;
    }
    for (Endpoint* ep : eps) {
        {
            std::unique_lock<std::mutex> lock(ep->mu);
            ResolvePending(*ep, lock);
            // A host without its own player is not serviced yet, as in the ENet transport.
            if (ep->role == NetRole::Client || ep->ready) ServiceTimers(*ep);
        }
        Deliver(*ep);
    }
}

uint16_t NextPort(MemNet& n) {
    // Passes over ports that are bound, used for queries or marked as taken. Needs n.mu held.
    while (n.hostPorts.count(n.nextPort) || n.queryPorts.count(n.nextPort) ||
           n.taken.count(n.nextPort))
        ++n.nextPort;
    return n.nextPort++;
}

// Answers null for a link that has been reset, and for a handle older than ResetNetNull whose
// index now lies past the end.
MemLink* LinkOf(MemNet& n, Link& link, int& index, int& side) {
    if (!DecodeTx(link.tx, index, side) || static_cast<size_t>(index) >= n.links.size())
        return nullptr;
    return n.links[index].get();
}

void PushOnLink(MemNet& n, int index, int to, ItemKind kind, std::vector<uint8_t> bytes,
                NetHandle tracked) {
    MemLink& l = *n.links[index];
    Item item;
    item.kind = kind;
    item.link = index;
    item.to = to;
    item.bytes = std::move(bytes);
    item.tracked = tracked;
    Push(n, std::move(item), LinkDelay(n, l));
}

}  // namespace

bool NullOpenClient(Endpoint& ep) {
    MemNet& n = Net();
    std::lock_guard<std::mutex> g(n.mu);
    if (n.failClient) {
        n.failClient = false;
        return false;
    }
    // The first client gets 49152 and 49153. Only the query port is entered in a map, so a
    // datagram sent to the other one finds no receiver.
    ep.port = NextPort(n);
    ep.queryPort = NextPort(n);
    n.queryPorts[ep.queryPort] = &ep;
    return true;
}

bool NullBind(Endpoint& ep, uint16_t port, size_t peers) {
    MemNet& n = Net();
    std::lock_guard<std::mutex> g(n.mu);
    if (n.failHost) {
        n.failHost = false;
        return false;
    }
    // One port can belong to only one endpoint, host or client, which lets Route look it up
    // without ambiguity.
    if (n.taken.count(port) || n.hostPorts.count(port) || n.queryPorts.count(port)) return false;
    n.hostPorts[port] = &ep;
    // Enforced by Route when a Connect arrives, not here.
    n.peerLimit[&ep] = peers;
    ep.port = port;
    return true;
}

bool NullConnect(Endpoint& ep, Link& link, const Ipv4& to) {
    MemNet& n = Net();
    std::lock_guard<std::mutex> g(n.mu);
    auto l = std::make_unique<MemLink>();
    l->end[0].ep = &ep;
    l->end[0].linkId = link.id;
    // Starts the clock for an attempt that nobody answers.
    l->end[0].heardMs = NullNowMs();
    const int index = static_cast<int>(n.links.size());
    n.links.push_back(std::move(l));
    link.tx = EncodeTx(index, 0);
    // Only the loopback address exists in this network. Connecting elsewhere still succeeds here,
    // as it would with a real transport, and fails later by time-out.
    if (to.host != LoopbackAddress(0).host) {
        n.links.back()->killed = true;  // nobody there: the connect times out
        return true;
    }
    Item item;
    item.kind = ItemKind::Connect;
    item.link = index;
    item.to = 1;
    item.toPort = to.port;
    // The host is not attached to the link yet, so only the client's latency counts. With 30 ms
    // here and 20 ms at the host, the Connect takes 30 and the Accept 50.
    Push(n, std::move(item), LatencyOf(n, &ep));
    return true;
}

bool NullSend(Endpoint&, Link& link, const std::vector<uint8_t>& bytes, NetHandle tracked) {
    MemNet& n = Net();
    std::lock_guard<std::mutex> g(n.mu);
    if (n.failSend) {
        n.failSend = false;
        return false;
    }
    int index = 0;
    int side = 0;
    if (!LinkOf(n, link, index, side)) return false;
    PushOnLink(n, index, 1 - side, ItemKind::Data, bytes, tracked);
    // True means queued, not delivered: a send on a killed link succeeds too.
    return true;
}

void NullDisconnect(Endpoint&, Link& link) {
    MemNet& n = Net();
    std::lock_guard<std::mutex> g(n.mu);
    int index = 0;
    int side = 0;
    // Queued behind the data already sent, which at an unchanged latency arrives first. This side
    // is marked gone only when the DisconnectAck returns.
    if (LinkOf(n, link, index, side)) PushOnLink(n, index, 1 - side, ItemKind::Disconnect, {}, 0);
}

void NullReset(Endpoint&, Link& link) {
    MemNet& n = Net();
    std::lock_guard<std::mutex> g(n.mu);
    int index = 0;
    int side = 0;
    // Nothing is sent to the far end; it notices only the silence and times out in KeepAlive.
    if (MemLink* l = LinkOf(n, link, index, side)) l->end[side].gone = true;
    link.tx = nullptr;
}

void NullDatagram(Endpoint& ep, bool fromQuerySocket, const Ipv4& to,
                  const std::vector<uint8_t>& bytes) {
    MemNet& n = Net();
    std::lock_guard<std::mutex> g(n.mu);
    // Recorded before the address test, so that tests also see broadcasts and other destinations
    // that nobody receives.
    n.destinations.push_back(ToNetAddress(to));
    if (to.host != LoopbackAddress(0).host) return;
    Item item;
    item.kind = ItemKind::Datagram;
    item.toPort = to.port;
    item.fromPort = fromQuerySocket ? ep.queryPort : ep.port;
    item.bytes = bytes;
    const auto dest = n.hostPorts.find(to.port);
    const int delay =
        LatencyOf(n, &ep) + (dest != n.hostPorts.end() ? LatencyOf(n, dest->second) : 0);
    Push(n, std::move(item), delay);
}

// Knows localhost and dotted addresses only, so a test never waits for a name server. The result
// is in network byte order, like Ipv4.host.
bool NullResolve(const std::string& host, uint32_t& address) {
    if (host == "localhost") {
        address = LoopbackAddress(0).host;
        return true;
    }
    in_addr a{};
    if (inet_pton(AF_INET, host.c_str(), &a) != 1) return false;
    address = a.s_addr;
    return true;
}

bool NullStart(Endpoint& ep) {
    MemNet& n = Net();
    std::lock_guard<std::mutex> g(n.mu);
    // There is no thread to start; being listed here is what makes RunTimers service the endpoint.
    n.endpoints.push_back(&ep);
    return true;
}

void NullRunClose(Endpoint& ep) {
    {
        std::lock_guard<std::mutex> g(ep.mu);
        // Begin and finish follow each other without waiting for CloseSettled, because nothing
        // moves until the next pump. Disconnects queued on the way stay in the queue and still
        // reach the peers.
        BeginClose(ep);
        FinishClose(ep);
    }
    Deliver(ep);
}

void NullDestroy(Endpoint& ep) {
    MemNet& n = Net();
    std::lock_guard<std::mutex> g(n.mu);
    n.endpoints.erase(std::remove(n.endpoints.begin(), n.endpoints.end(), &ep), n.endpoints.end());
    for (auto it = n.hostPorts.begin(); it != n.hostPorts.end();)
        it = it->second == &ep ? n.hostPorts.erase(it) : std::next(it);
    for (auto it = n.queryPorts.begin(); it != n.queryPorts.end();)
        it = it->second == &ep ? n.queryPorts.erase(it) : std::next(it);
    n.peerLimit.erase(&ep);
    n.latency.erase(&ep);
    // Queued items are not searched. Marking the ends gone makes Route drop those addressed to
    // this endpoint, while those it sent still arrive; the far ends see silence if no disconnect
    // reached them.
    for (auto& l : n.links)
        for (MemEnd& e : l->end)
            if (e.ep == &ep) {
                e.ep = nullptr;
                e.gone = true;
            }
}

}  // namespace sys::net

namespace sys {

using net::Net;

// The clock is not advanced here, so items with a delay wait until the test moves it. The count
// includes items that Route dropped.
int NetNullPump() {
    net::MemNet& n = Net();
    int moved = 0;
    for (int guard = 0; guard < net::kPumpItemLimit; ++guard) {
        net::Item item;
        if (net::PopDue(n, item)) {
            net::Route(n, item);
            ++moved;
            continue;
        }
        net::RunTimers(n);
        // The timers may have queued something without delay, so the loop stops only when a timer
        // run leaves nothing due.
        if (!net::AnyDue(n)) break;
    }
    return moved;
}

void ResetNetNull() {
    net::MemNet& n = Net();
    std::lock_guard<std::mutex> g(n.mu);
    // The endpoints themselves are not touched. A NullDestroy that comes afterwards finds nothing
    // of its own to remove.
    n.endpoints.clear();
    n.hostPorts.clear();
    n.queryPorts.clear();
    n.peerLimit.clear();
    n.taken.clear();
    n.links.clear();
    n.items.clear();
    n.latency.clear();
    n.destinations.clear();
    n.failSend = false;
    n.failHost = false;
    n.failClient = false;
    n.nextPort = net::kFirstEphemeralPort;
}

void NetNullSetLatency(NetEndpoint* endpoint, int ms) {
    net::MemNet& n = Net();
    std::lock_guard<std::mutex> g(n.mu);
    n.latency[&net::EndpointOf(endpoint)] = ms;
}

void NetNullKillLinks(NetEndpoint* endpoint) {
    net::MemNet& n = Net();
    std::lock_guard<std::mutex> g(n.mu);
    net::Endpoint* ep = &net::EndpointOf(endpoint);
    // Applies to the links that exist now; one made afterwards works normally.
    for (auto& l : n.links)
        if (l->end[0].ep == ep || l->end[1].ep == ep) l->killed = true;
}

void NetNullFailNextSend() {
    std::lock_guard<std::mutex> g(Net().mu);
    Net().failSend = true;
}

void NetNullFailNextHost() {
    std::lock_guard<std::mutex> g(Net().mu);
    Net().failHost = true;
}

void NetNullFailNextClient() {
    std::lock_guard<std::mutex> g(Net().mu);
    Net().failClient = true;
}

void NetNullTakePort(uint16_t port) {
    std::lock_guard<std::mutex> g(Net().mu);
    // Blocks later binds and port choices until ResetNetNull; an endpoint already on the port
    // keeps it.
    Net().taken.insert(port);
}

std::vector<NetAddress> NetNullDatagramDestinations() {
    std::lock_guard<std::mutex> g(Net().mu);
    return Net().destinations;
}

void NetNullInjectDatagram(uint16_t toPort, uint16_t fromPort, const std::vector<uint8_t>& bytes) {
    net::MemNet& n = Net();
    std::lock_guard<std::mutex> g(n.mu);
    net::Item item;
    item.kind = net::ItemKind::Datagram;
    item.toPort = toPort;
    item.fromPort = fromPort;
    item.bytes = bytes;
    // No delay, but it still arrives only at the next pump. The sender port need not belong to
    // anyone.
    net::Push(n, std::move(item), 0);
}

void NetNullInjectMessage(NetEndpoint* endpoint, NetPlayerId player,
                          const std::vector<uint8_t>& bytes) {
    net::Endpoint& ep = net::EndpointOf(endpoint);
    void* tx = nullptr;
    {
        // The endpoint's lock is released before n.mu is taken. On a client the player argument
        // plays no part, since its only link of interest is the server's.
        std::lock_guard<std::mutex> g(ep.mu);
        for (auto& [id, link] : ep.links)
            if ((ep.role == NetRole::Client && id == ep.serverLink) ||
                (ep.role == NetRole::Host && link.player == player && link.playerCreated))
                tx = link.tx;
    }
    net::MemNet& n = Net();
    std::lock_guard<std::mutex> g(n.mu);
    int index = 0;
    int side = 0;
    // The item goes to the endpoint's own side, where NullSend would address the opposite one. If
    // no link matched, tx is null and nothing is sent.
    if (net::DecodeTx(tx, index, side))
        net::PushOnLink(n, index, side, net::ItemKind::Data, bytes, 0);
}

// The answer is the link's index, valid until ResetNetNull. The host sees the link only after a
// pump, yet data may be sent at once: it queues behind the Connect.
int NetNullRawConnect(uint16_t port) {
    net::MemNet& n = Net();
    std::lock_guard<std::mutex> g(n.mu);
    auto l = std::make_unique<net::MemLink>();
    l->end[0].raw = true;
    const int index = static_cast<int>(n.links.size());
    n.links.push_back(std::move(l));
    net::Item item;
    item.kind = net::ItemKind::Connect;
    item.link = index;
    item.to = 1;
    item.toPort = port;
    net::Push(n, std::move(item), 0);
    return index;
}

void NetNullRawSend(int raw, const std::vector<uint8_t>& bytes) {
    net::MemNet& n = Net();
    std::lock_guard<std::mutex> g(n.mu);
    // The handle is not checked, so it has to come from NetNullRawConnect.
    net::PushOnLink(n, raw, 1, net::ItemKind::Data, bytes, 0);
}

bool NetNullRawAlive(int raw) {
    net::MemNet& n = Net();
    std::lock_guard<std::mutex> g(n.mu);
    const net::MemEnd& e = n.links[raw]->end[1];
    // Also false before the Connect has been pumped, and when the host turned it away.
    return e.ep && !e.gone;
}

std::vector<std::vector<uint8_t>> NetNullRawReceived(int raw) {
    net::MemNet& n = Net();
    std::lock_guard<std::mutex> g(n.mu);
    // A copy of everything received so far; reading does not empty the list.
    return n.links[raw]->end[0].rawReceived;
}

}  // namespace sys
