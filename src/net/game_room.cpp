/*
 * Runs the chat room before a network game as two halves that meet in NetSession. GameRoomStep
 * works on the main thread: it opens the dialog, installs GameRoomHandler, announces a client to
 * the host and then handles button commands until the room ends. GameRoomHandler takes network
 * events and posts the results to the dialog. The host is the hub: clients send it their chat,
 * joins and list requests, and it relays the chat and sends the start. A record's joined field
 * decides who belongs to the room.
 */
#include "net/game_room.h"

#include <cstdint>
#include <cstring>
#include <mutex>
#include <string>
#include <vector>

#include "frontend/dialog_manager.h"
#include "frontend/language_strings.h"
#include "frontend/string_ids.h"
#include "net/lobby_message.h"
#include "net/session.h"

GameRoomState RoomDrops;

namespace {

// Values of the caller's step counter. kRun has no case of its own in GameRoomStep and goes on to
// the code after the switch; so would -1, which is why a caller must stop stepping once it has a
// result.
enum RoomStep : int {
    kOpen = 0,
    kEnter = 1,
    kList = 2,
    kRun = 3,
};
constexpr int kRoomThrottle = 10;
constexpr const char* kChatSeparator = "> ";

int End(NetSession& s, int* step, int result) {
    DP_SetHandler(s, nullptr);
    Dialogs.Destroy(DialogLocalChat);
    *step = -1;
    return result;
}

std::string NameOf(const NetPlayer& p) {
    char name[kNetTextSlots];
    NetTextFromUtf16(p.name.data(), name, sizeof name);
    return name;
}

// A player's name and what became of it, one blank between, as the lobby's notices read.
std::string PlayerNotice(const NetPlayer& p, int text) {
    return NameOf(p) + " " + LanguageString(text);
}

// The host tells everyone, its own list included (its lines are not echoed back).
void Announce(NetSession& s, int slot, const std::string& line) {
    SendRoomMessage(s, MakeLobbyMessage(LM_CHAT, line.c_str()));
    PostChatLine(slot, line.c_str());
}

// The host's line for a client's chat: always under the sender's own name. The client's own
// prefix is taken off; whatever else the text says stays the sender's words.
std::string ChatLineOf(const NetPlayer& sender, const char* text) {
    const std::string name = NameOf(sender);
    std::string body = text;
    const std::string prefix = name + kChatSeparator;
    // From a sender named Ann, "Ann> hi" loses its prefix and gets it back once, while "Bob> hi"
    // becomes "Ann> Bob> hi", so the line still shows who sent it.
    if (body.compare(0, prefix.size(), prefix) == 0) body.erase(0, prefix.size());
    std::string line = prefix + body;
    line.resize(NetTextFitBytes(line.c_str(), kLobbyMessageTextChars));
    return line;
}

// Records that never joined the room within the limit are removed, once.
void DropSilentPeers(NetSession& s) {
    std::vector<NetPlayer*> silent;
    const uint32_t now = NetNowMs();
    {
        std::lock_guard<std::mutex> g(s.listLock);
        for (NetPlayer* p = s.players.load(std::memory_order_acquire); p;
             p = p->next.load(std::memory_order_acquire))
            if (p->active.load() && p->joined.load() == 0 &&
                now - p->createdAt > static_cast<uint32_t>(kRoomIdentifyLimitMs))
                silent.push_back(p);
    }
    for (NetPlayer* p : silent) {
        int expected = 0;
        // The player may have joined since the list was gathered. Exchanging only a 0 lets that
        // join win; if the refusal wins, a later join fails the same exchange in OnJoin and is
        // counted as a dropped message.
        if (!p->joined.compare_exchange_strong(expected, kNetJoinRefused)) continue;
        DestroyClient(s, p, NetEndNotAcknowledged);
        RoomDrops.RoomDroppedPeers += 1;
    }
}

int HostPlayerCount(NetSession& s) {
    std::lock_guard<std::mutex> g(s.listLock);
    int n = 0;
    for (NetPlayer* p = s.players.load(std::memory_order_acquire); p;
         p = p->next.load(std::memory_order_acquire))
        if (p->active.load() && p->joined.load() == kNetJoined) ++n;
    return n;
}

void SendChatLine(NetSession& s, DialogHandle d) {
    char text[kLobbyMessageTextChars + 1];
    DialogGetText(d, kChatEdit, text, sizeof text);
    if (text[0] == 0) return;
    if (ChatQueueCongested(s)) return;  // the text stays in the field
    const std::string line = SessionOwnName(s) + kChatSeparator + text;
    SendRoomMessage(s, MakeLobbyMessage(LM_CHAT, line.c_str()));
    // A host posts its own line because nobody relays it. A client posts nothing here: its line
    // appears when the host sends it on.
    if (s.host) PostChatLine(DialogLocalChat, line.c_str());
    DialogSetText(d, kChatEdit, "");
}

int StartGame(NetSession& s, int* step) {
    {
        // One that never joined the room gets no place in the game.
        std::lock_guard<std::mutex> g(s.listLock);
        for (NetPlayer* p = s.players.load(std::memory_order_acquire); p;
             p = p->next.load(std::memory_order_acquire))
            if (p->active.load() && p->joined.load() != kNetJoined) p->joined = kNetJoinRefused;
    }
    SendRoomMessage(s, MakeLobbyMessage(LM_START, ""));
    {
        std::lock_guard<std::mutex> g(s.listLock);
        for (NetPlayer* p = s.players.load(std::memory_order_acquire); p;
             p = p->next.load(std::memory_order_acquire))
            if (p->active.load()) {
                p->left = 0;
                // Members go back to 0 only after the refusals are made; in the other order the
                // first loop would take them for players who never joined and refuse them.
                if (p->joined.load() == kNetJoined) p->joined = 0;
            }
    }
    s.started = 1;
    return End(s, step, kRoomStarted);
}

void OnJoin(NetSession& s, int slot, NetPlayer* player, const LobbyMessage& m) {
    if (!s.host || !player) return;
    // Only a first join counts: a repeated one (or one after removal) posts nothing.
    int expected = 0;
    if (!player->joined.compare_exchange_strong(expected, kNetJoined)) {
        RoomDrops.RoomDroppedMessages += 1;
        return;
    }
    NetStrCopy(player->joinText.data(), m.text.data(), player->joinText.size());
    s.playersChanged = 1;
    Announce(s, slot, PlayerNotice(*player, kStringJoined));
    sys::NetConnectionInfo info;
    // Measured after the join is announced: a player over 1000 ms is removed while still marked
    // joined, so its leaving is announced as well. Exactly 1000 ms, or a query that fails, lets it
    // stay.
    if (DP_GetTranferInfo(s, player->dpnid, &info) == 0 && info.roundTripMs > kRoomMaxRoundTripMs)
        DestroyClient(s, player, NetEndTooSlow);
}

// What a host takes from a client: its join first, then its chat and list requests; the list
// and the start are the host's own to send.
bool HostTakes(const NetPlayer* player, uint8_t type) {
    if (!player) return false;
    if (type == LM_JOIN) return true;
    if (player->joined.load() != kNetJoined) return false;
    return type == LM_CHAT || type == LM_LIST_REQUEST;
}

void OnReceive(NetSession& s, int slot, int size, const void* data, NetPlayer* player) {
    LobbyMessage m;
    if (!DecodeLobbyMessage(data, size, &m)) return;
    // This check also guarantees a player record for the host's chat case below, where ChatLineOf
    // needs one.
    if (s.host && !HostTakes(player, m.type)) {
        RoomDrops.RoomDroppedMessages += 1;
        return;
    }
    switch (m.type) {
        case LM_CHAT:
            if (s.host) {
                const std::string line = ChatLineOf(*player, m.text.data());
                PostChatLine(slot, line.c_str());
                SendRoomMessage(s, MakeLobbyMessage(LM_CHAT, line.c_str()));
                return;
            }
            PostChatLine(slot, m.text.data());
            return;
        case LM_LIST_CLEAR:
            PostListClear(slot, kUserListView);
            return;
        case LM_LIST_ENTRY:
            PostListRow(slot, kUserListView, m.text.data(), kListIconUser,
                        reinterpret_cast<void*>(static_cast<intptr_t>(m.param)));
            return;
        case LM_LIST_REQUEST:
            SendPlayerList(s, slot, kUserListView);
            return;
        case LM_JOIN:
            OnJoin(s, slot, player, m);
            return;
        case LM_START:
            // The network thread sets the flag and no more; the room is ended by the client's
            // GameRoomStep, on the main thread that runs the dialog.
            s.started = 1;
            return;
        default:
            return;
    }
}

}  // namespace

bool ChatQueueCongested(NetSession& s) {
    int messages = 0;
    // A refusal (a host alone has nobody to queue for) reads as an empty queue.
    if (DP_GetSendStat(s, 0, &messages, nullptr, 0) != 0) messages = 0;
    // On a host state serves as the number of players: with 2, six queued messages still let a
    // line pass and seven hold it back. A client is held back from four.
    const int players = s.host ? s.state.load() : 1;
    return messages > kRoomQueuedPerPlayer * players;
}

int GameRoomStep(NetSession& s, int, int* step) {
    // Read before kOpen creates the dialog, so that step looks the window up again instead of
    // using d.
    const DialogHandle d = Dialogs.windows[DialogLocalChat];
    switch (*step) {
        case kOpen:
            NetThrottleReset();
            if (s.state < 0) {
                *step = -1;
                return kRoomConnectionLost;
            }
            if (Dialogs.ShowLocalChat(LanguageString(kStringRoomTitle)) != 0) {
                *step = -1;
                return kRoomNoDialog;
            }
            DialogEnableControl(Dialogs.windows[DialogLocalChat], kStartGameButton, false);
            *step = kEnter;
            return 0;
        case kEnter: {
            if (NetThrottle(kRoomThrottle)) return 0;
            // The slot and the cleared start flag must be in place before the handler is set:
            // GameRoomHandler posts to that slot, and clearing started later could wipe out an
            // LM_START just received. A client's join goes out last, when the handler can take
            // what comes back.
            s.user = reinterpret_cast<void*>(static_cast<intptr_t>(DialogLocalChat));
            s.started = 0;
            DP_SetClosed(s, false);
            DP_SetHandler(s, GameRoomHandler);
            BuildJoinText(s.joinText.data(), s.joinText.size());
            if (!s.host) SendLobbyMessage(s, MakeLobbyMessage(LM_JOIN, s.joinText.data()), nullptr);
            *step = kList;
            return 0;
        }
        case kList:
            // With the link or the dialog gone nothing is sent; the step moves on to kRun, whose
            // checks give the result.
            if (s.state >= 0 && DialogExists(d)) {
                if (NetThrottle(kRoomThrottle)) return 0;
                if (s.host)
                    SendPlayerList(s, DialogLocalChat, kUserListView);
                else
                    SendLobbyMessage(s, MakeLobbyMessage(LM_LIST_REQUEST, ""), nullptr);
            }
            *step = kRun;
            return 0;
        default:
            break;
    }
    if (s.state < 0) return End(s, step, kRoomConnectionLost);
    if (!DialogExists(d)) {
        DP_SetHandler(s, nullptr);
        *step = -1;
        return kRoomClosed;
    }
    const int command = Dialogs.commands[DialogLocalChat];
    // Reset as soon as it is read, so one click acts once.
    Dialogs.commands[DialogLocalChat] = kDialogCommandNone;
    switch (command) {
        case kDialogCommandNone:
            if (s.host) DropSilentPeers(s);
            if (s.host && s.playersChanged.exchange(0))
                DialogEnableControl(d, kStartGameButton, HostPlayerCount(s) > 0);
            // started stays set, so a start that comes in a frame with a command is acted on in
            // the next frame without one.
            if (!s.host && s.started) return End(s, step, kRoomStarted);
            return 0;
        case kChatCommandSend:
            SendChatLine(s, d);
            return 0;
        case kChatCommandStartGame:
            if (s.host) return StartGame(s, step);
            return 0;
        default:
            return 0;
    }
}

int GameRoomHandler(int event, int size, const void* data, NetPlayer* player, NetSession* s) {
    if (!s) return 0;
    if (HandlePing(event, size, data, player, s)) return 0;
    const int slot = SessionDialogSlot(*s);
    if (slot < 0) return 0;
    // The session's handler calls us holding NetLock already.
    if (event == NetEventReceive) {
        OnReceive(*s, slot, size, data, player);
    } else if (event == NetEventPlayerLeft && s->host && player) {
        SendPlayerList(*s, slot, kUserListView);
        // Only one announced as joined is said to have left: a connection dropped for its
        // silence, or gone before its join, was never in the room.
        if (player->joined.load() == kNetJoined)
            Announce(*s, slot, PlayerNotice(*player, kStringLeft));
    }
    return 0;
}

void ResetGameRoomState() {
    RoomDrops = GameRoomState{};
}
