/*
 * Runs a network session, as host or as client, on top of the sys::Net endpoint layer. DP_Create
 * clears the NetSession record and makes its endpoint, DP_Conect then hosts or joins, DP_Send
 * passes data on, and DP_Shutdown takes the session down over several calls. The player, host and
 * enumeration lists hang off the record and are shared with the network thread, so they are
 * detached or walked under listLock, while NetLock keeps callbacks apart from code that calls
 * DP_Lock. Text helpers between these convert names between the language's code page and UTF-16
 * and cut them to fixed buffers without splitting a double-byte character.
 */
#include "net/session.h"

#include <algorithm>
#include <cstdlib>
#include <cstring>
#include <new>
#include <string>
#include <vector>

#include "frontend/language_strings.h"
#include "net/game_messages.h"
#include "net/lobby_message.h"
#include "net/session_handler.h"
#include "net/session_testing.h"
#include "sys/text.h"
#include "sys/timer.h"

NetSession GameSession;
NetSession LobbySession;
SessionRolesState SessionRoles;

const sys::NetGuid NetApplicationGuid{{0x3E, 0x49, 0xE9, 0xED, 0xC8, 0x6A, 0x15, 0x4F, 0x8D, 0x01,
                                       0x8B, 0x16, 0x32, 0x00, 0xB9, 0x67}};

namespace {

std::mutex NetLock;
// Tells whether DP_InitLock has run since the last DP_DeleteLock. The mutex itself is a static
// object and exists regardless of this flag.
bool LockCreated = false;
// While set, DP_Send hands its arguments straight to this function, before its own checks of size,
// data and session.
NetSendFn SendOverride = nullptr;
// One counter shared by all callers of NetThrottle, so two throttled loops running at once would
// advance each other's count.
int ThrottleCount = 0;

// The host flag picks the pointer, so it must not change while an endpoint is open. The result is
// null before DP_Create succeeds and after ReleaseSession; callers check for that.
sys::NetEndpoint* EndpointOf(const NetSession& s) {
    return s.host ? s.server : s.client;
}

void FreeHosts(NetHostEntry* e) {
    while (e) {
        NetHostEntry* next = e->next.load(std::memory_order_acquire);
        delete e;
        e = next;
    }
}

// Every field back to its start value; the list lock stays as it is.
void ClearSession(NetSession& s) {
    s.initialised = 0;
    // A value of 0 or less marks a session that is not up: DP_GetSendStat refuses to answer for
    // it.
    s.state = -1;
    s.playerLimit = 0;
    s.ownName.fill(0);
    s.sessionName.fill(0);
    s.password.fill(0);
    s.host = 0;
    s.closed = 0;
    s.closing = 0;
    s.asyncHandle = 0;
    s.sendHandle = 0;
    s.appDesc = sys::NetAppDesc{};
    s.playerInfoName.fill(0);
    s.server = nullptr;
    s.client = nullptr;
    s.hostAddress = sys::NetAddress{};
    s.deviceAddress = sys::NetAddress{};
    s.pendingSends = 0;
    s.pendingAsync = 0;
    s.provider = 0;
    s.connectData = NetConnectData{};
    s.endReason = 0;
    // The list heads are dropped here, not freed, which is why DP_Create releases a live session
    // before it clears the record.
    s.players = nullptr;
    s.playersChanged = 0;
    s.hosts = nullptr;
    s.hostExpiry = kNetHostExpiryMs;
    s.hostsChanged = 0;
    s.enumRequests = nullptr;
    s.callback.store(NetNullHandler, std::memory_order_release);
    s.user = nullptr;
    s.searching = 0;
    s.joinText.fill(0);
    s.hiscoreReady = 0;
    s.started = 0;
    s.timestamp = 0;
    s.probe = nullptr;
    for (NetNameReservation& r : s.nameReservations) r = NetNameReservation{};
}

void CancelEnumerations(NetSession& s) {
    sys::NetEndpoint* ep = EndpointOf(s);
    if (!ep) return;
    // Taking the handle with exchange(0) means that each one is cancelled once, even if another
    // thread stops the same operation at that moment.
    if (const sys::NetHandle h = s.asyncHandle.exchange(0)) sys::NetCancel(ep, h);
    // The handles under the list lock, the cancels without it.
    std::vector<sys::NetHandle> handles;
    {
        std::lock_guard<std::mutex> g(s.listLock);
        for (NetEnumRequest* r = s.enumRequests; r; r = r->next)
            if (const sys::NetHandle h = r->asyncHandle.exchange(0)) handles.push_back(h);
    }
    for (sys::NetHandle h : handles) sys::NetCancel(ep, h);
}

// Shutdown step 2: the endpoint closed (every completion delivered), the lists freed.
void ReleaseSession(NetSession& s) {
    // The close comes before the lists are freed because completions may still touch their
    // entries. Both callers have run CancelEnumerations earlier, while the endpoint was there to
    // cancel on.
    if (sys::NetEndpoint* ep = EndpointOf(s)) sys::NetClose(ep);
    s.server = nullptr;
    s.client = nullptr;
    s.hostAddress = sys::NetAddress{};
    s.initialised = 0;
    FreeHostList(s, s.hosts);
    FreeEnumRequests(s);
    FreePlayerList(s);
    s.deviceAddress = sys::NetAddress{};
}

// A player can be sent to once active is set and until left is set; null counts as not open.
bool PlayerOpen(const NetPlayer* p) {
    return p && p->active.load() && !p->left.load();
}

// Sends one message and records its handle on the session and, if given, on the player. Takes
// listLock itself, so it must not be called with that lock held. Returns 0 when the send was
// accepted, else -1.
int SendOne(NetSession& s, NetPlayer* to, sys::NetPlayerId id, int size, const void* data,
            void* context) {
    sys::NetHandle h = 0;
    ++s.pendingSends;  // before the send: its completion may come on the network thread first
    const sys::NetResult r =
        s.host ? sys::NetSendTo(s.server, id, data, static_cast<size_t>(size), context, &h)
               : sys::NetSend(s.client, data, static_cast<size_t>(size), context, &h);
    if (r != sys::NetResult::Ok) {
        // A refused send is taken off the count again; otherwise DP_Shutdown would wait out its
        // whole limit for it.
        --s.pendingSends;
        return -1;
    }
    s.sendHandle = h;
    if (to) {
        std::lock_guard<std::mutex> g(s.listLock);
        to->sendHandle = h;
        to->lastSend = NetNowMs();
    }
    return 0;
}

// Reads a whole decimal number from an environment variable. Unset, empty, trailing characters or
// a value outside lo to hi all give the fallback: with the range 1 to 65535, both "80x" and
// "70000" do.
int EnvInt(const char* name, int fallback, int lo, int hi) {
    const char* v = std::getenv(name);
    if (!v || !*v) return fallback;
    char* end = nullptr;
    const long n = std::strtol(v, &end, 10);
    if (*end || n < lo || n > hi) return fallback;
    return static_cast<int>(n);
}

}  // namespace

uint32_t NetNowMs() {
    return sys::MillisecondTime();
}

// Lays the data out byte by byte, low byte first, so the form does not depend on the machine: the
// key in bytes 0 to 3, then two bytes for each name unit from byte 4. A key of 0x11223344 becomes
// 44 33 22 11.
std::array<uint8_t, kNetConnectDataSize> EncodeConnectData(const NetConnectData& d) {
    std::array<uint8_t, kNetConnectDataSize> out{};
    for (int i = 0; i < 4; ++i) out[i] = static_cast<uint8_t>(d.sessionKey >> (8 * i));
    for (size_t i = 0; i < d.name.size(); ++i) {
        out[4 + 2 * i] = static_cast<uint8_t>(d.name[i]);
        out[5 + 2 * i] = static_cast<uint8_t>(d.name[i] >> 8);
    }
    return out;
}

// The inverse of EncodeConnectData. It takes no length, so the caller must make sure that b holds
// the four key bytes and two bytes for every unit of name.
NetConnectData DecodeConnectData(const uint8_t* b) {
    NetConnectData d;
    d.sessionKey = static_cast<uint32_t>(b[0]) | static_cast<uint32_t>(b[1]) << 8 |
                   static_cast<uint32_t>(b[2]) << 16 | static_cast<uint32_t>(b[3]) << 24;
    for (size_t i = 0; i < d.name.size(); ++i)
        d.name[i] = static_cast<char16_t>(b[4 + 2 * i] | b[5 + 2 * i] << 8);
    return d;
}

void ResetSessionRoles() {
    SessionRoles = SessionRolesState{};
}

// Converts code page text to terminated UTF-16 in at most slots units, terminator included. Bytes
// that do not decode become a question mark.
void NetTextToUtf16(const char* text, char16_t* out, size_t slots) {
    if (!out || slots == 0) return;
    size_t n = 0;
    for (const sys::CodePageChar& c : sys::DecodeCodePage(LanguageCodePage(), text)) {
        const char32_t ch = c.valid ? c.ch : U'?';
        const size_t units = ch > 0xFFFF ? 2 : 1;
        // The extra 1 keeps room for the terminator. With 4 slots and 2 used, a surrogate pair
        // needs 2 + 2 + 1 = 5 and is left out, and the text ends there.
        if (n + units + 1 > slots) break;  // a character goes whole or not at all
        if (units == 2) {
            // Characters above 0xFFFF are split into a surrogate pair: 0x1F600 less 0x10000 is
            // 0xF600, whose upper bits 0x3D give 0xD83D and whose lower ten bits 0x200 give
            // 0xDE00.
            out[n++] = static_cast<char16_t>(0xD800 + ((ch - 0x10000) >> 10));
            out[n++] = static_cast<char16_t>(0xDC00 + ((ch - 0x10000) & 0x3FF));
        } else {
            out[n++] = static_cast<char16_t>(ch);
        }
    }
    out[n] = 0;
}

void NetTextFromUtf16(const char16_t* text, char* out, size_t size) {
    if (!out || size == 0) return;
    const int codePage = LanguageCodePage();
    size_t n = 0;
    for (size_t i = 0; text && text[i]; ++i) {
        char32_t ch = text[i];
        // Looking at text[i + 1] stays inside the text, since text[i] is not the terminator. A
        // surrogate without its partner goes on alone to the encoder.
        if (ch >= 0xD800 && ch < 0xDC00 && text[i + 1] >= 0xDC00 && text[i + 1] < 0xE000) {
            ch = 0x10000 + ((ch - 0xD800) << 10) + (text[i + 1] - 0xDC00);
            ++i;
        }
        std::string bytes = sys::EncodeCodePage(codePage, ch);
        // A character that the code page cannot express still leaves a mark in the output instead
        // of vanishing.
        if (bytes.empty()) bytes.push_back('?');
        if (n + bytes.size() + 1 > size) break;
        std::memcpy(out + n, bytes.data(), bytes.size());
        n += bytes.size();
    }
    out[n] = 0;
}

// Returns how many bytes of text can be copied into maxBytes without cutting a double-byte
// character in half. Three two-byte characters with maxBytes 5 give 4, because the fifth byte is a
// lead byte whose partner lies beyond the limit.
size_t NetTextFitBytes(const char* text, size_t maxBytes) {
    if (!text) return 0;
    // Never read past maxBytes: the text may be a record's unterminated field.
    const size_t length = strnlen(text, maxBytes);
    // Text that ended before the limit was not cut, so its last character needs no check.
    if (length < maxBytes) return length;
    const int codePage = LanguageCodePage();
    if (!sys::IsDoubleByteCodePage(codePage)) return length;
    // A character's first byte at the very end (its second one lies beyond) goes.
    const std::string head(text, length);
    const std::vector<sys::CodePageChar> chars = sys::DecodeCodePage(codePage, head.c_str());
    // A lone lead byte decodes as an invalid character at the last offset. An invalid byte earlier
    // in the text is left alone, as it does not come from the cut.
    if (!chars.empty() && !chars.back().valid && chars.back().offset + 1 == length)
        return length - 1;
    return length;
}

size_t NetStrLength(const char16_t* text, size_t max) {
    size_t n = 0;
    while (text && n < max && text[n]) ++n;
    return n;
}

namespace {
// Writes text into buffer from position at and terminates it. Stops one element early to leave
// room for the terminator, and a null text counts as empty.
template <typename C>
void CopyText(C* buffer, const C* text, size_t size, size_t at) {
    if (!buffer || size == 0) return;
    size_t i = 0;
    while (text && text[i] && at + 1 < size) buffer[at++] = text[i++];
    buffer[at] = 0;
}
// Overload resolution prefers this one for char, so code page text is cut at a character boundary.
// With size 8 and at 3, up to 8 - 1 - 3 = 4 bytes fit.
void CopyText(char* buffer, const char* text, size_t size, size_t at) {
    if (!buffer || size == 0) return;
    const size_t n = at + 1 < size ? NetTextFitBytes(text, size - 1 - at) : 0;
    if (n) std::memcpy(buffer + at, text, n);
    buffer[at + n] = 0;
}
// Returns at most size - 1, so appending to a full or unterminated buffer adds no text and sets
// its last element to the terminator.
template <typename C>
size_t TextLength(const C* buffer, size_t size) {
    size_t n = 0;
    while (n + 1 < size && buffer[n]) ++n;
    return n;
}
}  // namespace

void NetStrCopy(char* buffer, const char* text, size_t size) {
    CopyText(buffer, text, size, 0);
}
void NetStrAppend(char* buffer, const char* text, size_t size) {
    if (buffer && size) CopyText(buffer, text, size, TextLength(buffer, size));
}
void NetStrCopy(char16_t* buffer, const char16_t* text, size_t size) {
    CopyText(buffer, text, size, 0);
}
void NetStrAppend(char16_t* buffer, const char16_t* text, size_t size) {
    if (buffer && size) CopyText(buffer, text, size, TextLength(buffer, size));
}

void SetNetSendOverride(NetSendFn send) {
    SendOverride = send;
}

int DP_InitLock() {
    // The environment is read on the first call, and again on the first one after DP_DeleteLock.
    if (!LockCreated) LoadNetConfigFromEnvironment();
    LockCreated = true;
    return 0;
}
void DP_DeleteLock() {
    LockCreated = false;
}
bool NetLockCreated() {
    return LockCreated;
}

void LoadNetConfigFromEnvironment() {
    sys::NetConfig c = sys::NetGetConfig();
    c.defaultPort = static_cast<uint16_t>(EnvInt("QF_NET_PORT", c.defaultPort, 1, 65535));
    // The fallback 0 lies outside the accepted range, so it can stand for "not given" and leave
    // the three timeouts as they were.
    const int timeout = EnvInt("QF_NET_TIMEOUT_MS", 0, 1, 600000);
    if (timeout > 0) {
        c.connectTimeoutMs = timeout;
        c.keepAliveTimeoutMs = timeout;
        c.sendTimeoutMs = timeout;
    }
    const char* b = std::getenv("QF_LAN_BROADCAST");
    // Unlike the port and the timeouts, this does not keep the earlier setting: without the exact
    // value 1, broadcast is turned off.
    c.broadcast = b && std::strcmp(b, "1") == 0;
    sys::NetSetConfig(c);
}

// Prepares the record and opens an endpoint without hosting or connecting yet; DP_Conect does
// that. On -1 the record is already cleared and initialised stays 0, so later calls on it answer
// -2.
int DP_Create(NetSession& s, bool host, uint32_t key, int playerLimit, const char16_t* ownName,
              int provider, uint16_t port) {
    // A live session first lets go of its endpoint, so no handler works on the cleared record.
    if (s.initialised) {
        CancelEnumerations(s);
        ReleaseSession(s);
    }
    ClearSession(s);
    // The game's slot tables point at players of the old list, so they go together with it. The
    // lobby session has no part in them.
    if (&s == &GameSession) ClearNetSlotTables();
    s.provider = provider;
    s.playerLimit = playerLimit;
    s.connectData.sessionKey = key;
    s.state = -1;
    // A null name gives the length 0, and the name fields stay empty from the clearing above. A
    // longer name is cut at kNetOwnNameMaxChars.
    const size_t n = NetStrLength(ownName, kNetOwnNameMaxChars);
    std::copy_n(ownName ? ownName : u"", n, s.ownName.begin());
    std::copy_n(ownName ? ownName : u"", n, s.connectData.name.begin());
    s.host = host ? 1 : 0;
    // A host starts out with closed set, and DP_SetClosed clears it; a client starts with it
    // clear.
    s.closed = host ? 1 : 0;
    if (provider == kNetProviderIpx) return -1;  // no IPX here
    s.deviceAddress = sys::NetAddress{"", port};
    sys::NetEndpoint* ep =
        sys::NetCreate(host ? sys::NetRole::Host : sys::NetRole::Client, SessionMessageHandler, &s);
    if (!ep) return -1;
    (host ? s.server : s.client) = ep;
    s.initialised = 1;
    s.hostExpiry = kNetHostExpiryMs;
    return 0;
}

// Hosts or joins with a session that DP_Create has prepared. A client must have appDesc and
// hostAddress filled in first, since they say what to join and where. Returns -2 without an
// endpoint and -1 when the network layer refuses; for a client, 0 means the attempt has begun, not
// that it is connected.
int DP_Conect(NetSession& s, const char16_t* sessionName, const char16_t* password) {
    sys::NetEndpoint* ep = EndpointOf(s);
    if (!s.initialised || !ep) return -2;
    s.password.fill(0);
    NetStrCopy(s.password.data(), password, s.password.size());
    if (s.host) NetStrCopy(s.sessionName.data(), sessionName, s.sessionName.size());
    NetStrCopy(s.playerInfoName.data(), s.ownName.data(), s.playerInfoName.size());
    const std::u16string own(s.ownName.data(), NetStrLength(s.ownName.data(), s.ownName.size()));
    const std::u16string pass(s.password.data(),
                              NetStrLength(s.password.data(), s.password.size()));
    if (s.host) {
        sys::NetAppDesc d;
        // An empty password makes an open session: the flag is what tells joining clients to send
        // one.
        d.flags = sys::kNetFlagClientServer | (pass.empty() ? 0 : sys::kNetFlagPasswordRequired);
        d.application = NetApplicationGuid;
        // A limit of 0 or below is raised to 1 before it is turned into an unsigned number.
        d.maxPlayers = s.playerLimit > 0 ? static_cast<uint32_t>(s.playerLimit) : 1;
        d.sessionName.assign(s.sessionName.data(),
                             NetStrLength(s.sessionName.data(), s.sessionName.size()));
        d.password = pass;
        s.appDesc = d;
        if (sys::NetHost(ep, d, s.deviceAddress) != sys::NetResult::Ok) return -1;
        if (sys::NetSetServerInfo(ep, own) != sys::NetResult::Ok) return -1;
        return 0;
    }
    sys::NetAppDesc d = s.appDesc;
    if (sessionName)
        d.sessionName = std::u16string(sessionName, NetStrLength(sessionName, kNetTextSlots));
    // The password goes along if the session found asks for one; otherwise it is left out even
    // when the player typed one.
    d.password = (d.flags & sys::kNetFlagPasswordRequired) ? pass : std::u16string();
    sys::NetSetClientInfo(ep, own);
    const auto data = EncodeConnectData(s.connectData);
    sys::NetHandle h = 0;
    if (sys::NetConnect(ep, d, s.hostAddress, s.deviceAddress, data.data(), data.size(), nullptr,
                        &h) != sys::NetResult::Ok)
        return -1;
    // Kept so that CancelEnumerations or DP_StopAsync can break off a connect that is still
    // running.
    s.asyncHandle = h;
    return 0;
}

// A client sends to the server whatever to says; a host sends to one player or, with to null, to
// all open ones. Returns -2 when there is no session to send on and -1 for bad arguments, a player
// who is not open or a refused send.
int DP_Send(NetSession& s, int size, const void* data, NetPlayer* to, void* context, uint32_t flags,
            int timeoutMs) {
    if (SendOverride) return SendOverride(s, size, data, to, context, flags, timeoutMs);
    if (size < 0 || (!data && size)) return -1;
    if (!s.initialised) return -2;
    if (!s.host) {
        // On a client, the first entry of the player list stands for the server. Until it is
        // there, nothing can be sent.
        NetPlayer* server = s.players.load(std::memory_order_acquire);
        if (!s.client || !server) return -2;
        if (!PlayerOpen(server)) return -1;
        return SendOne(s, server, 0, size, data, context);
    }
    if (!s.server) return -2;
    if (to) {
        if (!PlayerOpen(to)) return -1;
        return SendOne(s, to, to->dpnid, size, data, context);
    }
    // To all: the ids under the list lock, the sends without it.
    std::vector<std::pair<NetPlayer*, sys::NetPlayerId>> targets;
    {
        std::lock_guard<std::mutex> g(s.listLock);
        for (NetPlayer* p = s.players.load(std::memory_order_acquire); p;
             p = p->next.load(std::memory_order_acquire))
            if (PlayerOpen(p)) targets.emplace_back(p, p->dpnid);
    }
    // SendOne takes listLock, which is not recursive, so it cannot run inside the loop above. One
    // player's failed send does not stop the rest, and the result is 0 even then.
    for (auto& [p, id] : targets) SendOne(s, p, id, size, data, context);
    return 0;
}

// Drops a player from a hosted session and sends the reason along as four bytes, low byte first: 3
// goes out as 03 00 00 00.
int DestroyClient(NetSession& s, NetPlayer* player, int reason) {
    if (!s.initialised || !s.host || !s.server || !player) return -2;
    uint8_t bytes[4];
    for (int i = 0; i < 4; ++i)
        bytes[i] = static_cast<uint8_t>(static_cast<uint32_t>(reason) >> (8 * i));
    return sys::NetDestroyClient(s.server, player->dpnid, bytes, sizeof bytes) == sys::NetResult::Ok
               ? 0
               : -1;
}

int DP_StopAsync(NetSession& s, std::atomic<sys::NetHandle>& owner, int) {
    // Clearing the owner before the cancel makes a second call harmless: it finds 0 and returns 0.
    const sys::NetHandle h = owner.exchange(0);
    if (!h) return 0;
    sys::NetEndpoint* ep = EndpointOf(s);
    if (!ep) return -2;
    return sys::NetCancel(ep, h) == sys::NetResult::Ok ? 0 : -1;
}

// For handles kept in a plain variable. The owner is cleared in any case, so a failed cancel
// cannot be tried again through it.
int DP_StopAsync(NetSession& s, sys::NetHandle& owner, int flags) {
    std::atomic<sys::NetHandle> h{owner};
    owner = 0;
    return DP_StopAsync(s, h, flags);
}

// Call repeatedly with the same step, starting at 0, until it returns 1. An open session with
// nothing pending takes four calls (0, 1, 2, 3) and one that was not initialised takes three,
// skipping the wait. Afterwards step is -1 and further calls return 0 without effect, so it must
// be set back to 0 for the next shutdown.
int DP_Shutdown(NetSession& s, int& step, int waitLimitMs) {
    switch (step) {
        case 0:
            NetThrottleReset();
            // From here on, events go to the null handler, and closing turns away new DP_Lock
            // calls, so the game is no longer called while its session goes down.
            s.callback.store(NetNullHandler, std::memory_order_release);
            s.closing = 1;
            s.state = -1;
            s.timestamp = NetNowMs();
            // A host search runs until cancelled: the wait below never waits on one.
            CancelEnumerations(s);
            step = s.initialised ? 1 : 2;
            return 0;
        case 1:
            // Waits without blocking, one look per call, for outstanding sends and operations.
            // Once waitLimitMs has passed, the shutdown goes on even if some are still pending.
            if ((s.pendingSends > 0 || s.pendingAsync > 0) &&
                NetNowMs() - s.timestamp < static_cast<uint32_t>(waitLimitMs))
                return 0;
            step = 2;
            return 0;
        case 2:
            ReleaseSession(s);
            step = 3;
            return 0;
        case 3:
            step = -1;
            return 1;
        default:
            return 0;
    }
}

void DP_SetHandler(NetSession& s, NetSessionCallback callback) {
    // Null is replaced by NetNullHandler, the value ClearSession also stores, so the pointer can
    // be called without a check.
    s.callback.store(callback ? callback : NetNullHandler, std::memory_order_release);
}

void DP_SetClosed(NetSession& s, bool closed) {
    s.closed = closed ? 1 : 0;
}

// Enters or leaves the lock that callbacks hold. After -1 the lock is not held, so the caller must
// not leave it.
int DP_Lock(NetSession& s, bool enter) {
    if (!enter) {
        NetLock.unlock();
        return 0;
    }
    if (s.closing) return -1;
    NetLock.lock();
    // Checked again because a shutdown may have begun while this thread waited for the lock.
    if (s.closing) {
        NetLock.unlock();
        return -1;
    }
    return 0;
}

int DP_GetTranferInfo(NetSession& s, sys::NetPlayerId player, sys::NetConnectionInfo* info) {
    sys::NetEndpoint* ep = EndpointOf(s);
    if (!s.initialised || !ep) return -2;
    // A client has one connection, to the server, and names it with the id 0 whatever player was
    // asked for.
    return sys::NetGetConnectionInfo(ep, s.host ? player : 0, info) == sys::NetResult::Ok ? 0 : -1;
}

// Reports what still waits to be sent. On a host, player 0 means the sum over all open players:
// queues of 2 and 3 messages give 5. Either output may be null, and both read 0 on failure.
int DP_GetSendStat(NetSession& s, sys::NetPlayerId player, int* messages, int* bytes, int) {
    int m = 0;
    int b = 0;
    if (messages) *messages = 0;
    if (bytes) *bytes = 0;
    sys::NetEndpoint* ep = EndpointOf(s);
    if (s.state <= 0 || !ep) return -1;
    if (!s.host || player != 0) {
        if (sys::NetGetSendQueue(ep, s.host ? player : 0, &m, &b) != sys::NetResult::Ok) return -1;
    } else {
        std::vector<sys::NetPlayerId> ids;
        {
            std::lock_guard<std::mutex> g(s.listLock);
            for (NetPlayer* p = s.players.load(std::memory_order_acquire); p;
                 p = p->next.load(std::memory_order_acquire))
                if (PlayerOpen(p)) ids.push_back(p->dpnid);
        }
        for (sys::NetPlayerId id : ids) {
            int pm = 0;
            int pb = 0;
            // A player who left since the ids were collected may fail here; that queue is skipped
            // and the sum still counts as a success.
            if (sys::NetGetSendQueue(ep, id, &pm, &pb) == sys::NetResult::Ok) {
                m += pm;
                b += pb;
            }
        }
    }
    if (messages) *messages = m;
    if (bytes) *bytes = b;
    return 0;
}

// Returns 0 on every nth call and 1 in between: with n = 3 the results run 1, 1, 0, 1, 1, 0. With
// n of 1 or less each call gives 0.
int NetThrottle(int n) {
    if (++ThrottleCount < n) return 1;
    ThrottleCount = 0;
    return 0;
}

void NetThrottleReset() {
    ThrottleCount = 0;
}

void FreeHostList(NetSession& s, std::atomic<NetHostEntry*>& list) {
    NetHostEntry* head = nullptr;
    {
        std::lock_guard<std::mutex> g(s.listLock);
        // Unhooking the whole list under the lock lets the entries be deleted outside it, when no
        // new reader can reach them through the head.
        head = list.exchange(nullptr, std::memory_order_acq_rel);
    }
    FreeHosts(head);
}

void FreePlayerList(NetSession& s) {
    // The game's slot tables point into this list.
    if (&s == &GameSession) ClearNetSlotTables();
    NetPlayer* p = nullptr;
    {
        std::lock_guard<std::mutex> g(s.listLock);
        p = s.players.exchange(nullptr, std::memory_order_acq_rel);
    }
    while (p) {
        NetPlayer* next = p->next.load(std::memory_order_acquire);
        // Each player owns a host list of its own, which has to go before the player does.
        FreeHosts(p->hosts.exchange(nullptr));
        delete p;
        p = next;
    }
}

void FreeEnumRequests(NetSession& s) {
    NetEnumRequest* r = nullptr;
    {
        std::lock_guard<std::mutex> g(s.listLock);
        r = s.enumRequests;
        s.enumRequests = nullptr;
    }
    while (r) {
        NetEnumRequest* next = r->next;
        // Once the cancel returns no response writes into the list any more.
        DP_StopAsync(s, r->asyncHandle, 0);
        FreeHostList(s, r->hosts);
        delete r;
        r = next;
    }
}

// Starts a search on one address and adds it to the session's requests. Returns -2 when out of
// memory and -1 when the search did not start; in that last case the request is still linked, and
// FreeEnumRequests removes it.
int AddEnumRequest(NetSession& s, const char* address, bool isUrl, int count, int timeoutMs) {
    auto* r = new (std::nothrow) NetEnumRequest;
    if (!r) return -2;
    // Started before it is linked: a request in the list is never one a free could miss while
    // its enumeration starts.
    const int started = DP_EnumHosts(s, address, isUrl, count, r->hosts, r->asyncHandle, timeoutMs);
    std::lock_guard<std::mutex> g(s.listLock);
    r->next = s.enumRequests;
    s.enumRequests = r;
    // An answer that came before the link was not yet there for a refill to find.
    if (r->hosts.load(std::memory_order_acquire)) s.hostsChanged = 1;
    return started == 0 ? 0 : -1;
}

// Copies the pointers so that the caller can work through them without holding listLock. They stay
// valid until FreeEnumRequests deletes the requests.
std::vector<NetEnumRequest*> EnumRequestsOf(NetSession& s) {
    std::vector<NetEnumRequest*> out;
    std::lock_guard<std::mutex> g(s.listLock);
    for (NetEnumRequest* r = s.enumRequests; r; r = r->next) out.push_back(r);
    return out;
}

// Returns once a callback that was running has finished. NetLock is not recursive, so a thread
// that holds it, through DP_Lock or inside a callback, must not call this.
void DP_WaitForCallbacks() {
    // Every callback runs holding NetLock.
    std::lock_guard<std::mutex> g(NetLock);
}
