/*
 * Turns the transport's messages into changes of a session's state, player list and host lists,
 * then tells the session callback. SessionMessageHandler settles completions without NetLock and
 * runs the other messages under it. On a host, a joiner passes through IndicateConnect, which
 * reserves a name, and then CreatePlayer, which moves that name into a player record; the two are
 * tied together by playerContext. On a client, ConnectComplete makes the record, and DP_EnumHosts
 * starts searches whose answers reach AddHostEntry through EnumResponse. Records that fall out of
 * use stay linked and are filled again later. Where both locks are needed, NetLock is taken first
 * and the list lock inside it.
 */
#include "net/session_handler.h"

#include <algorithm>
#include <array>
#include <cstring>
#include <new>

namespace {

// Number 0 stands for the bare name and 1 to 99 for the suffixes "#01" to "#99".
constexpr int kNameNumbers = 100;
// Size of the key in a host query and of the reason number a host sends when it ends a client's
// session.
constexpr size_t kKeyBytes = 4;

// Each byte is widened before its shift, so a high top byte cannot run into the sign bit of an
// int. Bytes 78 56 34 12 give 0x12345678.
uint32_t ReadLe32(const uint8_t* b) {
    return static_cast<uint32_t>(b[0]) | static_cast<uint32_t>(b[1]) << 8 |
           static_cast<uint32_t>(b[2]) << 16 | static_cast<uint32_t>(b[3]) << 24;
}

void Call(NetSession& s, int event, int size, const void* data, NetPlayer* player) {
    // Loaded once, so the pointer tested is the pointer called even if another thread replaces the
    // callback in between.
    const NetSessionCallback cb = s.callback.load(std::memory_order_acquire);
    if (cb) cb(event, size, data, player, &s);
}

// A peer's name into the record's slots: at most 13 characters and the terminator.
void SetName(std::array<char16_t, kNetPlayerNameSlots>& slots, const char16_t* name, size_t n) {
    // The fill also supplies the terminator, because at most 13 of the 14 slots are written
    // afterwards, and it wipes a longer earlier name.
    slots.fill(0);
    std::copy_n(name ? name : u"", std::min(n, static_cast<size_t>(kNetConnectNameMaxChars)),
                slots.begin());
}

std::u16string SlotName(const std::array<char16_t, kNetPlayerNameSlots>& slots) {
    return std::u16string(slots.data(), NetStrLength(slots.data(), kNetConnectNameMaxChars));
}

void FreeHostEntries(NetHostEntry* e) {
    while (e) {
        NetHostEntry* next = e->next.load(std::memory_order_acquire);
        delete e;
        e = next;
    }
}

// The reservation the acceptance handed over as the player's context, taken and freed; null
// when the context is not one of this session's reservations.
NetNameReservation* TakeReservation(NetSession& s, void* context) {
    // The context is only compared by address, never read through, so a null or foreign pointer
    // simply finds nothing. Callers hold the list lock.
    for (NetNameReservation& r : s.nameReservations)
        if (&r == context && r.used) {
            // Only the flag is cleared. The name stays readable through the returned pointer until
            // the slot is given out again, so the caller must copy it before releasing the list
            // lock.
            r.used = 0;
            return &r;
        }
    return nullptr;
}

int CreatePlayer(NetSession& s, sys::NetMsg& m) {
    // The local player, or the first one while the state is still negative, gets no record: the
    // state moves up (-1 to 0) and the callback receives a null player. Remote players after that
    // raise it by one each.
    if (m.local || s.state < 0) {
        s.state = s.state + 1;
        Call(s, NetEventPlayerJoined, 0, nullptr, nullptr);
        return 0;
    }
    NetPlayer* p = nullptr;
    NetHostEntry* oldHosts = nullptr;
    {
        std::lock_guard<std::mutex> g(s.listLock);
        // The first inactive record is reused; a new one is allocated only when every linked
        // record is active.
        for (NetPlayer* q = s.players.load(std::memory_order_acquire); q && !p;
             q = q->next.load(std::memory_order_acquire))
            if (!q->active.load()) p = q;
        const bool fresh = !p;
        if (fresh) {
            p = new (std::nothrow) NetPlayer;
            if (!p) {
                // Without a record the name must not stay taken until its reservation lapses.
                TakeReservation(s, m.playerContext);
                return -1;
            }
        } else {
            // Detached under the lock but deleted after it, which keeps the time under the list
            // lock short.
            oldHosts = p->hosts.exchange(nullptr);
        }
        p->left = 0;
        p->dpnid = m.player;
        p->lastReceive = p->lastSend = p->createdAt = NetNowMs();
        // The name given at acceptance, not the one the joiner asked for.
        if (const NetNameReservation* r = TakeReservation(s, m.playerContext))
            SetName(p->name, r->name.data(), NetStrLength(r->name.data(), r->name.size()));
        else
            SetName(p->name, m.name, m.nameLength);
        // A reused record still carries the previous player's values, so everything tied to that
        // player is reset before it becomes active.
        p->joinText.fill(0);
        p->sendHandle = 0;
        p->gameSlot = -1;
        p->joined = 0;
        // Stored after the other fields, so a thread that sees the record active also sees them
        // filled in.
        p->active.store(1, std::memory_order_release);
        if (fresh) {
            // The link to the old head is set before the record is published as the new head;
            // otherwise a reader without the lock could lose the rest of the list.
            p->next.store(s.players.load(std::memory_order_acquire), std::memory_order_relaxed);
            s.players.store(p, std::memory_order_release);
        }
    }
    FreeHostEntries(oldHosts);
    s.playersChanged = 1;
    // Replaces the reservation in the same field; DestroyPlayer, ClientInfo and Receive expect a
    // NetPlayer there.
    m.playerContext = p;
    s.state = s.state + 1;
    Call(s, NetEventPlayerJoined, 0, nullptr, p);
    return 0;
}

int DestroyPlayer(NetSession& s, sys::NetMsg& m) {
    auto* p = static_cast<NetPlayer*>(m.playerContext);
    // A player without a record, such as the local one, changes neither the state nor the lists.
    if (!p) return 0;
    {
        std::lock_guard<std::mutex> g(s.listLock);
        // The record stays linked, and its name and id stay readable for the callback and the main
        // thread, until CreatePlayer reuses it.
        p->active = 0;
        p->left = 1;
        p->lastReceive = NetNowMs();
    }
    s.state = s.state - 1;
    s.playersChanged = 1;
    Call(s, NetEventPlayerLeft, 0, nullptr, p);
    return 0;
}

int ClientInfo(NetSession& s, sys::NetMsg& m) {
    auto* p = static_cast<NetPlayer*>(m.playerContext);
    if (!p) return 0;
    {
        std::lock_guard<std::mutex> g(s.listLock);
        p->dpnid = m.player;
        p->lastReceive = NetNowMs();
        // The name stays the one given at acceptance: a player cannot rename itself.
    }
    return 0;
}

int ConnectComplete(NetSession& s, sys::NetMsg& m) {
    sys::NetHandle mine = m.handle;
    // Clears the stored handle only if it is still this operation's; the handle of another
    // operation is left alone.
    s.asyncHandle.compare_exchange_strong(mine, 0);
    if (m.result != sys::NetResult::Ok) {
        // A failed connection raises no event: it shows only in the state -2 and the end reason.
        s.state = -2;
        s.endReason = NetEndConnectFailed;
        return 0;
    }
    // The host's reply names this player as it is known there (perhaps with a number).
    if (m.size == static_cast<size_t>(kNetConnectDataSize)) {
        const NetConnectData reply = DecodeConnectData(m.data);
        const size_t n = NetStrLength(reply.name.data(), kNetConnectNameMaxChars);
        // A reply with an empty name, like one of another size, leaves the own name as it was.
        if (n > 0) {
            std::lock_guard<std::mutex> g(s.listLock);
            s.ownName.fill(0);
            std::copy_n(reply.name.begin(), n, s.ownName.begin());
        }
    }
    auto* p = new (std::nothrow) NetPlayer;
    if (!p) {
        s.state = -2;
        s.endReason = NetEndConnectFailed;
        return 0;
    }
    p->dpnid = m.player;
    p->lastReceive = p->lastSend = NetNowMs();
    SetName(p->name, m.name, m.nameLength);
    p->active.store(1, std::memory_order_release);
    {
        std::lock_guard<std::mutex> g(s.listLock);
        p->next.store(s.players.load(std::memory_order_acquire), std::memory_order_relaxed);
        s.players.store(p, std::memory_order_release);
    }
    m.playerContext = p;
    // Set to 1 outright rather than counted up as in CreatePlayer, and before the callback, which
    // can then rely on it.
    s.state = 1;
    Call(s, NetEventConnected, 0, nullptr, p);
    return 0;
}

int Receive(NetSession& s, sys::NetMsg& m) {
    auto* p = static_cast<NetPlayer*>(m.playerContext);
    // On a client, a message may come without a player context; it is then credited to the head of
    // the list, the record ConnectComplete linked there.
    if (!s.host && !p) p = s.players.load(std::memory_order_acquire);
    if (!p || !p->active.load()) return 0;
    {
        // The lock ends before the callback, which may work on the lists itself: a std::mutex
        // cannot be taken twice by one thread.
        std::lock_guard<std::mutex> g(s.listLock);
        p->lastReceive = NetNowMs();
    }
    Call(s, NetEventReceive, static_cast<int>(m.size), m.data, p);
    return 0;
}

int TerminateSession(NetSession& s, sys::NetMsg& m) {
    NetPlayer* first = s.players.load(std::memory_order_acquire);
    {
        std::lock_guard<std::mutex> g(s.listLock);
        for (NetPlayer* p = first; p; p = p->next.load(std::memory_order_acquire)) {
            p->active = 0;
            p->lastReceive = NetNowMs();
        }
    }
    // State, closing flag and reason are all set before the event, so the callback sees the
    // session as already ended.
    s.state = -1;
    s.closing = 1;
    // Only a termination by the host with exactly four bytes carries a reason: 03 00 00 00 becomes
    // NetEndTooSlow. Anything else counts as an ordinary end of session.
    const bool removed = m.result == sys::NetResult::HostTerminated && m.size == kKeyBytes;
    s.endReason = removed ? static_cast<int>(ReadLe32(m.data)) : NetEndSessionEnded;
    Call(s, NetEventSessionEnded, static_cast<int>(m.result), nullptr, first);
    return 0;
}

int EnumQuery(NetSession& s, sys::NetMsg& m) {
    if (s.closed || m.size != kKeyBytes) return -1;
    const uint32_t key = ReadLe32(m.data);
    // A query is answered when its key equals the session's own. A game session also answers the
    // probe key and reports that query to the callback; other keys are refused.
    if (key == s.connectData.sessionKey) return 0;
    if (s.connectData.sessionKey == kNetGameSessionKey && key == kNetProbeKey) {
        Call(s, NetEventProbeQuery, static_cast<int>(m.size), m.data, nullptr);
        return 0;
    }
    return -1;
}

int EnumResponse(NetSession& s, sys::NetMsg& m) {
    // This is the list whose address DP_EnumHosts passed as context, so the list must outlive its
    // enumeration.
    auto* list = static_cast<std::atomic<NetHostEntry*>*>(m.userContext);
    if (!list) return -1;
    // The event comes for every answer that yields an entry, including repeats from a known host.
    if (NetHostEntry* e = AddHostEntry(s, *list, m)) Call(s, NetEventHostFound, 0, e, nullptr);
    return 0;
}

// "Bob#07" -> ("Bob", 7); a name without such a suffix is itself with 0.
std::u16string BaseName(const std::u16string& name, int& number) {
    const size_t n = name.size();
    // Exactly two digits must follow the '#': "Bob#7" is returned whole with 0, while "#07" gives
    // an empty base and 7.
    if (n >= 3 && name[n - 3] == u'#' && name[n - 2] >= u'0' && name[n - 2] <= u'9' &&
        name[n - 1] >= u'0' && name[n - 1] <= u'9') {
        number = (name[n - 2] - u'0') * 10 + (name[n - 1] - u'0');
        return name.substr(0, n - 3);
    }
    number = 0;
    return name;
}

// Under the list lock.
std::u16string ChooseName(NetSession& s, const std::u16string& joiner) {
    // Index 0 marks the bare name and index n the suffix n. With "Bob" and "Bob#01" active, a
    // joiner "Bob" finds 0 and 1 taken and becomes "Bob#02".
    std::array<bool, kNameNumbers> taken{};
    const std::u16string own(s.ownName.data(), NetStrLength(s.ownName.data(), s.ownName.size()));
    if (own == joiner) taken[0] = true;
    const auto mark = [&](const std::u16string& name) {
        int number = 0;
        if (BaseName(name, number) == joiner) taken[number] = true;
    };
    for (NetPlayer* p = s.players.load(std::memory_order_acquire); p;
         p = p->next.load(std::memory_order_acquire))
        if (p->active.load()) mark(SlotName(p->name));
    const uint32_t now = NetNowMs();
    for (NetNameReservation& r : s.nameReservations) {
        // Lapsed reservations are released here, when the next name is chosen. The unsigned
        // difference holds across a wrap of the clock: since 0xFFFFFFFB and now 5 give 10 ms.
        if (r.used && now - r.since > static_cast<uint32_t>(kNetNameReservationMs)) r.used = 0;
        if (r.used) mark(SlotName(r.name));
    }
    // 99 is what remains when 0 to 98 are all taken.
    int chosen = kNameNumbers - 1;
    for (int i = 0; i < kNameNumbers - 1; ++i)
        if (!taken[i]) {
            chosen = i;
            break;
        }
    std::u16string name = joiner;
    if (chosen != 0) {
        name += u'#';
        name += static_cast<char16_t>(u'0' + chosen / 10);
        name += static_cast<char16_t>(u'0' + chosen % 10);
    }
    return name.substr(0, kNetConnectNameMaxChars);
}

int IndicateConnect(NetSession& s, sys::NetMsg& m) {
    if (s.closed || m.size != static_cast<size_t>(kNetConnectDataSize)) return -1;
    NetConnectData d = DecodeConnectData(m.data);
    if (d.sessionKey != s.connectData.sessionKey) return -1;
    const std::u16string joiner(d.name.data(),
                                NetStrLength(d.name.data(), kNetConnectNameMaxChars));
    std::u16string name;
    {
        // Choosing and reserving happen under one hold of the lock, so no other joiner can be
        // given the same name in between.
        std::lock_guard<std::mutex> g(s.listLock);
        name = ChooseName(s, joiner);
        NetNameReservation* free = nullptr;
        for (NetNameReservation& r : s.nameReservations)
            if (!r.used) {
                free = &r;
                break;
            }
        if (!free) return -1;  // too many joiners at once: this one tries again
        SetName(free->name, name.data(), name.size());
        free->since = NetNowMs();
        free->used = 1;
        // CreatePlayer finds the reservation through this pointer and gives the record the
        // reserved name.
        m.playerContext = free;
    }
    d.name.fill(0);
    std::copy_n(name.begin(), name.size(), d.name.begin());
    // On the heap because the reply is still needed after this function returns; the ReturnBuffer
    // message deletes it through replyContext.
    auto* reply = new (std::nothrow) uint8_t[kNetConnectDataSize];
    if (!reply) {
        std::lock_guard<std::mutex> g(s.listLock);
        TakeReservation(s, m.playerContext);
        return -1;
    }
    const auto bytes = EncodeConnectData(d);
    std::memcpy(reply, bytes.data(), bytes.size());
    m.replyData = reply;
    m.replySize = bytes.size();
    m.replyContext = reply;
    return 0;
}

}  // namespace

int NetNullHandler(int, int, const void*, NetPlayer*, NetSession*) {
    return 0;
}

std::u16string DeduplicatePlayerName(NetSession& s, const std::u16string& joiner) {
    // Only chooses: nothing is reserved, so the same name may still go to someone else afterwards.
    std::lock_guard<std::mutex> g(s.listLock);
    return ChooseName(s, joiner);
}

int SessionMessageHandler(void* ctx, sys::NetMsgId id, sys::NetMsg* msg) {
    auto* s = static_cast<NetSession*>(ctx);
    if (!s || !msg) return -1;
    // These messages touch only atomics or their own buffer, so they are settled even while
    // another thread holds NetLock.
    switch (id) {
        case sys::NetMsgId::AsyncOpComplete: {
            sys::NetHandle mine = msg->handle;
            s->asyncHandle.compare_exchange_strong(mine, 0);
            // Matches the increment DP_EnumHosts makes before it starts an enumeration.
            --s->pendingAsync;
            return 0;
        }
        case sys::NetMsgId::SendComplete:
            --s->pendingSends;
            return 0;
        case sys::NetMsgId::ReturnBuffer:
            delete[] static_cast<uint8_t*>(msg->context);
            return 0;
        default:
            break;
    }
    // Every branch below ends at the one unlock after the switch, so a new case must break rather
    // than return.
    if (DP_Lock(*s, true) != 0) return -1;
    int result = 0;
    switch (id) {
        case sys::NetMsgId::CreatePlayer:
            result = CreatePlayer(*s, *msg);
            break;
        case sys::NetMsgId::ClientInfo:
            result = ClientInfo(*s, *msg);
            break;
        case sys::NetMsgId::DestroyPlayer:
            result = DestroyPlayer(*s, *msg);
            break;
        case sys::NetMsgId::ConnectComplete:
            result = ConnectComplete(*s, *msg);
            break;
        case sys::NetMsgId::Receive:
            result = Receive(*s, *msg);
            break;
        case sys::NetMsgId::TerminateSession:
            result = TerminateSession(*s, *msg);
            break;
        case sys::NetMsgId::EnumHostsQuery:
            result = EnumQuery(*s, *msg);
            break;
        case sys::NetMsgId::EnumHostsResponse:
            result = EnumResponse(*s, *msg);
            break;
        case sys::NetMsgId::IndicateConnect:
            result = IndicateConnect(*s, *msg);
            break;
        default:
            break;
    }
    DP_Lock(*s, false);
    return result;
}

bool ParseEnumAddress(const char* address, bool isUrl, sys::NetAddress& target) {
    // Reads at most 259 characters, so an overlong or unterminated text is cut there.
    const size_t length = address ? strnlen(address, kNetAddressTextMax) : 0;
    const std::string text(address ? address : "", length);
    target = sys::NetAddress{};
    if (isUrl) return sys::NetAddressFromUrl(text, target);
    // An empty address succeeds with a default target, one that names no host and no port.
    if (text.empty()) return true;
    const size_t colon = text.find(':');
    // Without a colon, substr takes the whole text. "play:2300/x" gives host "play" and port 2300.
    std::string host = text.substr(0, colon);
    for (size_t i = 0; i < host.size(); ++i) {
        const auto c = static_cast<unsigned char>(host[i]);
        if (c < 32 || c > 127 || std::strchr("&@:=/#?;", c)) {
            host.resize(i);
            break;
        }
    }
    uint32_t port = 0;
    if (colon != std::string::npos) {
        for (size_t i = colon + 1; i < text.size() && text[i] >= '0' && text[i] <= '9'; ++i) {
            port = port * 10 + static_cast<uint32_t>(text[i] - '0');
            // Checked after every digit, so the value never passes 655359 and cannot overflow.
            // "70000" ends as port 0, the same as no port.
            if (port > 65535) {
                port = 0;
                break;
            }
        }
    }
    target.host = host;
    target.port = static_cast<uint16_t>(port);
    return true;
}

int DP_EnumHosts(NetSession& s, const char* address, bool isUrl, int count,
                 std::atomic<NetHostEntry*>& hosts, std::atomic<sys::NetHandle>& owner,
                 int timeoutMs) {
    if (!s.initialised || s.host || !s.client) return -2;
    if (s.provider == kNetProviderIpx) return -1;
    sys::NetAddress target;
    if (!ParseEnumAddress(address, isUrl, target)) return -1;
    uint8_t key[kKeyBytes];
    // Lowest byte first, the order in which ReadLe32 takes the key apart in EnumQuery.
    for (size_t i = 0; i < kKeyBytes; ++i)
        key[i] = static_cast<uint8_t>(s.connectData.sessionKey >> (8 * i));
    sys::NetHandle h = 0;
    ++s.pendingAsync;  // before the start: its completion may come on the network thread first
    if (sys::NetEnumHosts(s.client, NetApplicationGuid, target, s.deviceAddress, key, sizeof key,
                          count, 0, timeoutMs, &hosts, &h) != sys::NetResult::Ok) {
        // An enumeration that did not start brings no completion, so its count is taken back here.
        --s.pendingAsync;
        return -1;
    }
    owner = h;
    return 0;
}

NetHostEntry* AddHostEntry(NetSession& s, std::atomic<NetHostEntry*>& list, const sys::NetMsg& m) {
    if (!m.desc) return nullptr;
    std::lock_guard<std::mutex> g(s.listLock);
    NetHostEntry* entry = nullptr;
    NetHostEntry* reuse = nullptr;
    for (NetHostEntry* e = list.load(std::memory_order_acquire); e;
         e = e->next.load(std::memory_order_acquire)) {
        // A host is recognised by its instance id, not by name or address. The search runs on past
        // free entries, since the host may be linked further down.
        if (e->valid.load() && e->desc.instance == m.desc->instance) {
            entry = e;
            break;
        }
        if (!reuse && !e->valid.load()) reuse = e;
    }
    if (!entry) {
        const bool fresh = !reuse;
        entry = fresh ? new (std::nothrow) NetHostEntry : reuse;
        if (!entry) return nullptr;
        entry->desc = *m.desc;
        // The entry keeps no password, and the session name is capped at the transport's limit.
        entry->desc.password.clear();
        entry->desc.sessionName.resize(
            std::min<size_t>(entry->desc.sessionName.size(), sys::kNetNameMax));
        entry->hostAddress = m.sender;
        entry->deviceAddress = m.device;
        // Marked valid once the description and addresses are in place, and a new entry is linked
        // only after that.
        entry->valid.store(1, std::memory_order_release);
        if (fresh) {
            entry->next.store(list.load(std::memory_order_acquire), std::memory_order_relaxed);
            list.store(entry, std::memory_order_release);
        }
        s.hostsChanged = 1;
    }
    // For a known host only the player count, round trip and time are refreshed; name and
    // addresses stay as first received. Of these, only a changed count flags the list as changed.
    if (entry->desc.currentPlayers != m.desc->currentPlayers) {
        s.hostsChanged = 1;
        entry->desc.currentPlayers = m.desc->currentPlayers;
    }
    entry->roundTrip = m.latencyMs;
    entry->lastSeen = NetNowMs();
    return entry;
}

int ExpireHosts(NetSession& s, std::atomic<NetHostEntry*>& list, int ageMs) {
    // A negative age turns expiry off.
    if (ageMs < 0) return 0;
    std::lock_guard<std::mutex> g(s.listLock);
    const uint32_t now = NetNowMs();
    int expired = 0;
    for (NetHostEntry* e = list.load(std::memory_order_acquire); e;
         e = e->next.load(std::memory_order_acquire)) {
        // An entry exactly ageMs old is kept: with 10000, one last seen at 5000 survives at 15000
        // and expires at 15001.
        if (!e->valid.load() || now - e->lastSeen <= static_cast<uint32_t>(ageMs)) continue;
        // The entry stays linked for AddHostEntry to fill again, so pointers to it remain valid
        // but its contents are emptied. The caller learns of the change from the result;
        // hostsChanged is not set here.
        e->valid = 0;
        e->hostAddress = sys::NetAddress{};
        e->deviceAddress = sys::NetAddress{};
        e->desc = sys::NetAppDesc{};
        expired = 1;
    }
    return expired;
}
