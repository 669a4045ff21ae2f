/*
 * Packs and unpacks the small message and builds the room traffic on it. MakeLobbyMessage fills a
 * record, SendLobbyMessage encodes it and hands the bytes to DP_Send, and DecodeLobbyMessage is
 * the way back. The room functions collect names or receivers from the host's player list under
 * listLock and send only after releasing it.
 */
#include "net/lobby_message.h"

#include <algorithm>
#include <cstring>
#include <mutex>
#include <string>
#include <vector>

#include "frontend/dialog_manager.h"
#include "game/game_events.h"
#include "net/session.h"
#include "platform/setup_state.h"

namespace {

constexpr size_t kParamOffset = 4;

std::string PlayerName(const char16_t* name, size_t slots) {
    std::vector<char> out(slots + 1);
    NetTextFromUtf16(name, out.data(), out.size());
    return out.data();
}

}  // namespace

int LobbyMessageLength(const LobbyMessage& m) {
    // The search stops one short of the array, so a text without a 0 counts 259 characters. "abc"
    // gives 8 + 3 + 1 = 12 bytes, an empty text 9.
    const size_t n = strnlen(m.text.data(), m.text.size() - 1);
    return kLobbyMessageHeaderBytes + static_cast<int>(n) + 1;
}

size_t EncodeLobbyMessage(const LobbyMessage& m, uint8_t* out, size_t size) {
    const auto length = static_cast<size_t>(LobbyMessageLength(m));
    if (!out || size < length) return 0;
    // Clears the padding between the type byte and param, so no stale buffer bytes travel.
    std::memset(out, 0, kLobbyMessageHeaderBytes);
    out[0] = m.type;
    PutI32(out + kParamOffset, m.param);
    const size_t textBytes = length - kLobbyMessageHeaderBytes - 1;
    std::memcpy(out + kLobbyMessageHeaderBytes, m.text.data(), textBytes);
    out[length - 1] = 0;
    return length;
}

bool DecodeLobbyMessage(const void* data, int size, LobbyMessage* out) {
    if (!data || !out || size < kLobbyMessageHeaderBytes || size > kLobbyMessageBytes) return false;
    const auto* b = static_cast<const uint8_t*>(data);
    *out = LobbyMessage{};
    out->type = b[0];
    out->param = GetI32(b + kParamOffset);
    // A 12-byte message has 4 text bytes to look at; a full one of 268 has 260, cut to 259 so that
    // the last character stays the terminator.
    const size_t avail = std::min(static_cast<size_t>(size - kLobbyMessageHeaderBytes),
                                  static_cast<size_t>(kLobbyMessageTextChars));
    const auto* text = reinterpret_cast<const char*>(b + kLobbyMessageHeaderBytes);
    std::memcpy(out->text.data(), text, NetTextFitBytes(text, avail));
    return true;
}

LobbyMessage MakeLobbyMessage(uint8_t type, const char* text, int32_t param) {
    LobbyMessage m;
    m.type = type;
    m.param = param;
    // The record starts zeroed, which supplies the terminator; a null text leaves the message
    // empty.
    if (text) std::memcpy(m.text.data(), text, NetTextFitBytes(text, kLobbyMessageTextChars));
    return m;
}

int SendLobbyMessage(NetSession& session, const LobbyMessage& m, NetPlayer* to) {
    // Room for the longest message, so encoding cannot fail for size.
    uint8_t bytes[kLobbyMessageBytes];
    const size_t n = EncodeLobbyMessage(m, bytes, sizeof bytes);
    return DP_Send(session, static_cast<int>(n), bytes, to, nullptr, kNetSendGuaranteedNoLoopback,
                   kNetSendTimeoutMs);
}

void BuildJoinText(char* out, size_t size) {
    if (!out || size == 0) return;
    std::string text(Startup.VersionTag, strnlen(Startup.VersionTag, sizeof Startup.VersionTag));
    // Pads or cuts, so the language tag always starts at character 51; a tag of 3 characters gets
    // 48 blanks.
    text.resize(kJoinTextVersionChars, ' ');
    text.append(Startup.LanguageTag, strnlen(Startup.LanguageTag, sizeof Startup.LanguageTag));
    NetStrCopy(out, text.c_str(), size);
}

int HandlePing(int event, int size, const void* data, NetPlayer* player, NetSession* session) {
    if (event != NetEventReceive || !data || size < kLobbyMessageHeaderBytes) return 0;
    const uint8_t type = static_cast<const uint8_t*>(data)[0];
    if (type == LM_PING && session)
        SendLobbyMessage(*session, MakeLobbyMessage(LM_PONG, ""), player);
    // A pong is consumed but not answered, otherwise two sides would answer each other without
    // end.
    return type == LM_PING || type == LM_PONG ? 1 : 0;
}

int SessionDialogSlot(const NetSession& s) {
    // The pointer carries a small number, not an address, so null means slot 0.
    const auto slot = reinterpret_cast<intptr_t>(s.user);
    return slot >= 0 && slot < kDialogSlotCount ? static_cast<int>(slot) : -1;
}

std::string SessionOwnName(const NetSession& s) {
    return PlayerName(s.ownName.data(), s.ownName.size());
}

int SendPlayerList(NetSession& host, int slot, int list) {
    if (!host.host) return -2;
    // Names are taken under the list lock and sent after it.
    std::vector<std::string> names;
    {
        // The lock must be released before SendRoomMessage, which takes the same non-recursive
        // mutex and would deadlock.
        std::lock_guard<std::mutex> g(host.listLock);
        for (NetPlayer* p = host.players.load(std::memory_order_acquire); p;
             p = p->next.load(std::memory_order_acquire))
            if (p->active.load() && p->joined.load() == kNetJoined)
                names.push_back(PlayerName(p->name.data(), p->name.size()));
    }
    names.push_back(SessionOwnName(host));
    // Each message to the room is paired with a post to the host's own dialog, in the same order,
    // so both lists are cleared before their rows arrive.
    SendRoomMessage(host, MakeLobbyMessage(LM_LIST_CLEAR, ""));
    PostListClear(slot, list);
    for (const std::string& name : names) {
        SendRoomMessage(host, MakeLobbyMessage(LM_LIST_ENTRY, name.c_str()));
        PostListRow(slot, list, name.c_str(), kListIconUser, nullptr);
    }
    SendRoomMessage(host, MakeLobbyMessage(LM_LIST_END, ""));
    return 0;
}

int SendRoomMessage(NetSession& s, const LobbyMessage& m) {
    // A client gets the result of its send; a host gets 0 whatever the single sends return.
    if (!s.host) return SendLobbyMessage(s, m, nullptr);
    std::vector<NetPlayer*> room;
    {
        std::lock_guard<std::mutex> g(s.listLock);
        for (NetPlayer* p = s.players.load(std::memory_order_acquire); p;
             p = p->next.load(std::memory_order_acquire))
            if (p->active.load() && p->joined.load() == kNetJoined) room.push_back(p);
    }
    // Records are never freed while the session lives; a send to one that left is refused.
    for (NetPlayer* p : room) SendLobbyMessage(s, m, p);
    return 0;
}
