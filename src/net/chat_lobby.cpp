/*
 * Runs the chat lobby as a step machine that the main thread polls through ChatLobbyStep, while
 * ChatLobbyHandler takes the server's messages. The path goes from opening the dialog and logging
 * in to a long running step, then through leaving and probe shutdown to the end. A second session,
 * lobby.probe, gathers the hosts the server names, and its host lists fill the game list. The
 * handler shares atomics with the main thread and posts list rows and chat lines. While the
 * machine runs it returns 0; once it sets the step to -1, the return value is the final result.
 */
#include "net/chat_lobby.h"

#include <atomic>
#include <cstdint>
#include <cstring>
#include <mutex>
#include <new>
#include <string>

#include "frontend/dialog_manager.h"
#include "frontend/language_strings.h"
#include "frontend/string_ids.h"
#include "net/connect_flow.h"
#include "net/game_room.h"
#include "net/lobby_message.h"
#include "net/session.h"
#include "net/session_handler.h"

ChatLobbyState ChatLobby;

namespace {

// The order matters: ChatLobbyStep treats the values from kLogin up to but not including kLeave as
// the steps a lost connection interrupts.
enum LobbyStep : int {
    kOpen = 0,
    kLogin = 1,
    kAfterLogin1 = 2,
    kClearProbes = 3,
    kAfterLogin2 = 4,
    kRun = 5,
    kOptionsOpen = 6,
    kOptionsWait = 7,
    kLeave = 10,
    kProbeShutdown = 11,
    kEnd = 12,
};

constexpr int kLobbyThrottle = 10;
constexpr int kProbeProvider = 0;
// The separator tells readers the kind of line: a sender Ann gives "Ann> hi" in public and "Ann)
// hi" in a whisper.
constexpr const char* kPublicSeparator = "> ";
constexpr const char* kPrivateSeparator = ") ";
// A whisper's text: what a line holds once the name and separator are in front.
constexpr size_t kWhisperChars = kLobbyMessageTextChars - 1;

// Written by the handler, read on the main thread.
std::atomic<uint8_t> Searching{0};
std::atomic<uint32_t> ProbeTimestamp{0};
// Probe hosts accepted for counting since the last Refresh; it can run past kLobbyProbeCap,
// because Probe counts before it compares.
std::atomic<int> ProbesTaken{0};
// Main thread only.
int Result = 0;
int ShutdownStep = 0;

DialogHandle ChatDialog() {
    return Dialogs.windows[DialogInternetChat];
}

ListView GameList() {
    return ListView{ChatDialog(), kGameListView};
}

// Lines the lobby builds are cut as received ones are.
std::string Line(const std::string& a, const std::string& b) {
    const std::string line = a + " " + b;
    return line.substr(0, NetTextFitBytes(line.c_str(), kLobbyMessageTextChars));
}

// Returns 0 because the machine still has to shut down; the result waits in Result until kEnd
// hands it out.
int Leave(int* step, int result) {
    Result = result;
    *step = kLeave;
    return 0;
}

// The game list's rows point into the probe's host lists: emptied before they are freed.
void FreeProbes(NetSession& probe) {
    ListClear(ChatDialog(), kGameListView);
    FreeEnumRequests(probe);
}

// Rebuilds the list from nothing out of the hosts of every request; joining is possible only while
// at least one row was listed.
void RefillGameList(NetSession& probe) {
    const ListView list = GameList();
    ListClear(list.dialog, list.control);
    int listed = 0;
    for (NetEnumRequest* r : EnumRequestsOf(probe))
        listed += FillHostListView(&list, probe, r->hosts);
    DialogEnableControl(list.dialog, kSearchJoinButton, listed > 0);
}

void Refresh(NetSession& lobby, NetSession& probe) {
    // A search still running blocks a new one until LM_GAME_LIST_END clears the flag, and each
    // probe or list end starts the waiting time again.
    if (Searching.load() || NetNowMs() - ProbeTimestamp.load() < kLobbyRefreshMs) return;
    Searching = 1;
    FreeProbes(probe);
    // Makes the next idle Run redraw the list, which also disables the join button while no host
    // has answered.
    probe.hostsChanged = 1;
    ProbeTimestamp = NetNowMs();
    // The count is reset before the request goes out, since answers are counted on the network
    // thread as soon as they arrive.
    ProbesTaken = 0;
    SendLobbyMessage(lobby, MakeLobbyMessage(LM_GAME_LIST_REQUEST, ""), nullptr);
}

// 0 to stay, or the result the machine ends with.
int Join(NetSession& lobby, NetSession& probe, char* joinUrl) {
    const ListView list = GameList();
    const int row = ListSelectedRow(list.dialog, list.control);
    NetHostEntry* entry = GetListViewItemData(list, row);
    // A notice row without an entry, such as the connection failure below, cannot be joined.
    if (!entry) return 0;
    bool valid = false;
    bool full = false;
    std::string url;
    bool urlRead = false;
    {
        // The entry is read under the list lock and only plain results leave the block, so the
        // dialog calls below run without holding it.
        std::lock_guard<std::mutex> g(probe.listLock);
        valid = entry->valid.load() != 0;
        // A response may claim more players than the game holds.
        full = entry->desc.currentPlayers >= entry->desc.maxPlayers;
        urlRead = sys::NetAddressToUrl(entry->hostAddress, url) && url.size() < kLobbyJoinUrlBytes;
    }
    if (!valid) return 0;
    if (full) {
        // The row keeps its entry, so the user can try the same game again later.
        ListViewItem(list, row, 0, LanguageString(kStringGameFull), kListIconNotice, entry);
        return 0;
    }
    if (urlRead) {
        NetStrCopy(joinUrl, url.c_str(), kLobbyJoinUrlBytes);
        lobby.started = 1;
        return kLobbyJoin;
    }
    FreeProbes(probe);
    // Cleared after the requests are freed; a set flag would make the next idle Run refill the
    // list and wipe the failure notice.
    probe.hostsChanged = 0;
    DialogEnableControl(list.dialog, kSearchJoinButton, false);
    ListViewItem(list, 0, 0, LanguageString(kStringConnectionFailed), kListIconNotice, nullptr);
    return 0;
}

// A public line (to 0) or a private one; the text stays in the field when it is not sent.
void SendLine(NetSession& lobby, int32_t to, const char* separator, size_t maxChars) {
    const DialogHandle d = ChatDialog();
    char text[kLobbyMessageTextChars + 1];
    // maxChars plus one must not exceed the size of text, so kLobbyMessageTextChars is the largest
    // value a caller may pass.
    DialogGetText(d, kChatEdit, text, maxChars + 1);
    // Returning here leaves the field untouched, so the user can send the same text once the queue
    // has room.
    if (text[0] == 0 || ChatQueueCongested(lobby)) return;
    const LobbyMessage m =
        MakeLobbyMessage(LM_CHAT, (SessionOwnName(lobby) + separator + text).c_str(), to);
    const bool sent = SendLobbyMessage(lobby, m, nullptr) == 0;
    // The server echoes public lines only: a private one goes into our own chat here.
    if (sent && to != 0) PostChatLine(DialogInternetChat, m.text.data());
    DialogSetText(d, kChatEdit, "");
}

void Whisper(NetSession& lobby) {
    const DialogHandle d = ChatDialog();
    const int row = ListSelectedRow(d, kUserListView);
    if (row < 0) return;
    const auto id =
        static_cast<int32_t>(reinterpret_cast<intptr_t>(ListGetData(d, kUserListView, row)));
    // An id of 0 would make SendLine send the whisper as a public line; busy users get no
    // whispers.
    if (id == 0 || sys::ListItemImage(d, kUserListView, row) == kListIconBusyUser) return;
    SendLine(lobby, id, kPrivateSeparator, kWhisperChars);
}

// Handles at most one dialog command per call; the step stays at kRun unless the options open or
// Leave is called.
int Run(NetSession& lobby, NetSession& probe, char* joinUrl, int* step) {
    if (lobby.state < 0) return Leave(step, kLobbyConnectionLost);
    if (!DialogExists(ChatDialog())) {
        joinUrl[0] = 0;
        lobby.started = 1;
        return Leave(step, kLobbyClosed);
    }
    const int command = Dialogs.commands[DialogInternetChat];
    // Taken out at once, so one click acts once and not on every poll.
    Dialogs.commands[DialogInternetChat] = kDialogCommandNone;
    switch (command) {
        case kDialogCommandNone:
            // The flag is cleared before the refill, so a host arriving during it causes another
            // refill instead of being missed.
            if (probe.hostsChanged.exchange(0)) RefillGameList(probe);
            return 0;
        case kLobbyCommandRefresh:
            Refresh(lobby, probe);
            return 0;
        case kLobbyCommandJoin: {
            const int r = Join(lobby, probe, joinUrl);
            return r ? Leave(step, r) : 0;
        }
        case kLobbyCommandCreate:
            joinUrl[0] = 0;
            lobby.started = 1;
            return Leave(step, kLobbyHost);
        case kLobbyCommandOptions:
            Dialogs.Hide(DialogInternetChat);
            *step = kOptionsOpen;
            return 0;
        case kLobbyCommandWhisper:
            Whisper(lobby);
            return 0;
        case kLobbyCommandSend:
            SendLine(lobby, 0, kPublicSeparator, kLobbyMessageTextChars);
            return 0;
        default:
            return 0;
    }
}

// Until the dialog is shown, a failure ends the machine here with step -1; later ones go through
// Leave, so that the dialog and probe are cleaned up.
int Open(NetSession& lobby, int* step) {
    ResetChatLobbyState();
    if (lobby.state < 0) {
        *step = -1;
        return kLobbyConnectionLost;
    }
    NetThrottleReset();
    if (Dialogs.ShowInternetChat(LanguageString(kStringLobbyTitle)) != 0) {
        *step = -1;
        return kLobbyError;
    }
    DialogEnableControl(ChatDialog(), kSearchJoinButton, false);
    // The pointer holds the dialog slot as a plain integer and must not be followed.
    lobby.user = reinterpret_cast<void*>(static_cast<intptr_t>(DialogInternetChat));
    // The first Refresh is never too soon.
    ProbeTimestamp = NetNowMs() - kLobbyRefreshMs;
    auto* probe = new (std::nothrow) NetSession;
    // Stored before DP_Create is tried, so that kProbeShutdown also frees a session whose creation
    // failed.
    lobby.probe = probe;
    if (!probe || DP_Create(*probe, false, kNetGameSessionKey, 1, lobby.ownName.data(),
                            kProbeProvider, 0) != 0)
        return Leave(step, kLobbyError);
    *step = kLogin;
    return 0;
}

void Notice(int slot, const LobbyMessage& m) {
    const std::string text = m.text.data();
    std::string line;
    if (m.type == LM_NOTICE) line = Line(LanguageString(kStringNotice), text);
    if (m.type == LM_NOTICE_JOINED) line = Line(text, LanguageString(kStringJoined));
    if (m.type == LM_NOTICE_LEFT) line = Line(text, LanguageString(kStringLeft));
    PostChatLine(slot, line.c_str());
}

void Probe(NetSession& lobby, const char* url) {
    // Done even for an address that is then refused, so every probe message delays the next
    // refresh.
    ProbeTimestamp = NetNowMs();
    NetSession* probe = lobby.probe;
    if (!probe || !LobbyProbeUrlAccepted(url)) return;
    // fetch_add gives the count before this probe: with a cap of 3, the values 0, 1 and 2 pass and
    // 3 is dropped.
    if (ProbesTaken.fetch_add(1) >= kLobbyProbeCap) return;
    AddEnumRequest(*probe, url, true, 1, kLobbyProbeTimeoutMs);
}

}  // namespace

bool LobbyProbeUrlAccepted(const char* url) {
    if (!url) return false;
    // Looks one character past the limit and no further: with a limit of 10, a text of 50
    // characters measures 11 and is refused.
    const size_t n = strnlen(url, kLobbyProbeUrlMaxChars + 1);
    if (n > kLobbyProbeUrlMaxChars) return false;
    sys::NetAddress address;
    return sys::NetAddressFromUrl(std::string(url, n), address) && !address.host.empty() &&
           address.port != 0;
}

void ResetChatLobbyState() {
    Searching = 0;
    ProbeTimestamp = 0;
    ProbesTaken = 0;
    Result = 0;
    ShutdownStep = 0;
}

int ChatLobbyStep(NetSession& lobby, char* joinUrl, int* step) {
    NetSession* probe = lobby.probe;
    // From kLeave on a lost connection changes nothing, so a result already chosen is kept; kOpen
    // makes its own check.
    const bool lost = lobby.state < 0 && *step >= kLogin && *step < kLeave;
    if (lost) Leave(step, kLobbyConnectionLost);
    switch (*step) {
        case kOpen:
            return Open(lobby, step);
        case kLogin:
            if (NetThrottle(kLobbyThrottle)) return 0;
            DP_SetClosed(lobby, false);
            // Set before the login is sent, so that the server's first answers find the handler in
            // place.
            DP_SetHandler(lobby, ChatLobbyHandler);
            BuildJoinText(lobby.joinText.data(), lobby.joinText.size());
            SendLobbyMessage(lobby, MakeLobbyMessage(LM_LOGIN, lobby.joinText.data()), nullptr);
            *step = kAfterLogin1;
            return 0;
        case kAfterLogin1:
            if (NetThrottle(kLobbyThrottle)) return 0;
            SendLobbyMessage(lobby, MakeLobbyMessage(LM_AFTER_LOGIN_1, ""), nullptr);
            *step = kClearProbes;
            return 0;
        case kClearProbes:
            // Drops requests gathered since the handler was set, so the list starts empty before
            // the second message after login.
            FreeProbes(*probe);
            *step = kAfterLogin2;
            return 0;
        case kAfterLogin2:
            SendLobbyMessage(lobby, MakeLobbyMessage(LM_AFTER_LOGIN_2, ""), nullptr);
            *step = kRun;
            return Run(lobby, *probe, joinUrl, step);
        case kRun:
            return Run(lobby, *probe, joinUrl, step);
        case kOptionsOpen:
            if (OpenNetOptionsDialog() != 0) {
                Dialogs.Show(DialogInternetChat);
                *step = kRun;
                return 0;
            }
            *step = kOptionsWait;
            return 0;
        case kOptionsWait:
            // Either a result or the disappearance of the options dialog ends the wait.
            if (Dialogs.GetNetOptionsResult() == 0 &&
                DialogExists(Dialogs.windows[DialogNetOptions]))
                return 0;
            Dialogs.Show(DialogInternetChat);
            *step = kRun;
            return 0;
        case kLeave:
            DP_SetHandler(lobby, nullptr);
            // The handler may be probing on the network thread right now.
            DP_WaitForCallbacks();
            // The rows point into the probe's host lists, so they go before the shutdown and
            // deletion of the probe.
            ListClear(ChatDialog(), kGameListView);
            ShutdownStep = 0;
            *step = probe ? kProbeShutdown : kEnd;
            return 0;
        case kProbeShutdown:
            // An answer of 0 means not finished yet; the step stays and the next poll calls again.
            if (DP_Shutdown(*probe, ShutdownStep, kNetShutdownLimitMs) == 0) return 0;
            lobby.probe = nullptr;
            delete probe;
            *step = kEnd;
            return 0;
        case kEnd:
            Dialogs.Destroy(DialogInternetChat);
            *step = -1;
            return Result;
        default:
            return 0;
    }
}

// Works on the network thread, so it touches the dialog only through the Post functions; it always
// answers 0.
int ChatLobbyHandler(int event, int size, const void* data, NetPlayer* player, NetSession* s) {
    if (!s) return 0;
    if (HandlePing(event, size, data, player, s)) return 0;
    if (event != NetEventReceive) return 0;
    const int slot = SessionDialogSlot(*s);
    LobbyMessage m;
    if (slot < 0 || !DecodeLobbyMessage(data, size, &m)) return 0;
    // The user's id serves as the row's key; Whisper turns it back into the id to send to.
    void* user = reinterpret_cast<void*>(static_cast<intptr_t>(m.param));
    switch (m.type) {
        case LM_CHAT:
            PostChatLine(slot, m.text.data());
            return 0;
        case LM_PLAYER_REMOVE:
        case LM_PLAYER_ADD:
        case LM_PLAYER_ADD_BUSY: {
            // An add removes the old row first, so a repeated add or a change between free and
            // busy leaves one row for the user.
            PostListRowDelete(slot, kUserListView, user);
            if (m.type == LM_PLAYER_REMOVE) return 0;
            const std::string name(m.text.data(),
                                   NetTextFitBytes(m.text.data(), kLobbyUserNameChars));
            PostListRow(slot, kUserListView, name.c_str(),
                        m.type == LM_PLAYER_ADD ? kListIconUser : kListIconBusyUser, user);
            return 0;
        }
        case LM_PROBE_HOST:
            Probe(*s, m.text.data());
            return 0;
        case LM_GAME_LIST_END:
            // Lets Refresh search again, once kLobbyRefreshMs has passed from this moment.
            Searching = 0;
            ProbeTimestamp = NetNowMs();
            return 0;
        case LM_FIREWALL:
            PostChatLine(slot, kLobbyFirewallLine);
            return 0;
        case LM_NOTICE:
        case LM_NOTICE_JOINED:
        case LM_NOTICE_LEFT:
            Notice(slot, m);
            return 0;
        default:
            return 0;
    }
}
