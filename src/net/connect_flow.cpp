/*
 * Takes a player from nothing to a hosted or joined session in small steps, each doing what it can
 * now and returning instead of waiting. ConnectStep sets the order: a client creates a session,
 * finds a host by the search dialog or by asking a given address, then settles name and password
 * and connects; a host goes from creation straight to the naming. What one step learns for a later
 * one lies in Work and in the session, so two flows cannot run at once. Host entries are shared
 * with the enumeration, so they are read under listLock and skipped when no longer valid.
 */
#include "net/connect_flow.h"

#include <algorithm>
#include <cstdio>
#include <cstring>
#include <string>
#include <vector>

#include "frontend/language_strings.h"
#include "frontend/string_ids.h"
#include "net/session_handler.h"

namespace {

// Limits both the wait for a host's answer and the wait for the connection, each counted from the
// s.timestamp set just before its wait step begins.
constexpr int kWaitMs = 10000;
constexpr int kOptionTextStrings[kNetOptionTextCount] = {171, 172, 174, 175, 178, 179, 180};
constexpr int kThrottleBeforeDialog = 5;
constexpr int kThrottleBeforeConnect = 10;
constexpr size_t kHostTextMax = sys::kNetUrlMax;
constexpr const char* kHostNameKey = "hostname=";
constexpr const char* kPortKey = ";port=";

// The caller keeps the current number in *step and starts at 0. kBecomeHost stands outside the
// sequence: it is entered only when the search dialog returns kSearchCreate, and leads back to
// kName.
enum ConnectStepNo : int {
    kCreate = 0,
    kFindHost = 1,
    kWaitHost = 2,
    kHostFound = 3,
    kName = 4,
    kSessionDialog = 5,
    kOpenConnecting = 6,
    kConnect = 7,
    kWaitConnect = 8,
    kConnected = 9,
    kBecomeHost = 20,
};

enum SearchStepNo : int { kSearchOpen = 0, kSearchRun = 1, kOptionsOpen = 2, kOptionsWait = 3 };

// The one working state of ConnectStep, shared by all its uses.
struct ConnectWork {
    std::array<char16_t, kNetTextSlots> sessionName{};
    std::array<char16_t, kNetTextSlots> password{};
    std::array<char16_t, kNetTextSlots> playerName{};
    // Serves two machines in turn: HostSearchStep's step, then DP_Shutdown's in kBecomeHost.
    // HostSearchStep leaves it at -1 when it ends, so it is set to 0 between the two.
    int subStep = 0;
};
ConnectWork Work;

DialogHandle DialogOf(int slot) {
    return Dialogs.windows[slot];
}

bool DialogOpenNow(int slot) {
    return DialogExists(DialogOf(slot));
}

// Every end of the flow leaves none of its dialogs open.
int End(int* step, int result) {
    for (int slot : {DialogConnecting, DialogSession, DialogSearchHost, DialogNetOptions})
        Dialogs.Destroy(slot);
    *step = -1;
    return result;
}

// A negative limit means the choice kept in the network options: the stored value plus
// kNetOptionMaxPlayersBase. Zero counts as a given limit and is passed on unchanged.
int PlayerLimit(int limit) {
    return limit >= 0
               ? limit
               : Dialogs.NetOptionsBlock[kNetOptionMaxPlayers].value + kNetOptionMaxPlayersBase;
}

// The lock ends with the return, so the pointer alone does not keep the entry alive or valid.
// kWaitHost only tests it for null; kHostFound cancels the enumeration first, and CopyHost checks
// the valid flag again under the lock.
NetHostEntry* FirstValidHost(NetSession& s, std::atomic<NetHostEntry*>& list) {
    std::lock_guard<std::mutex> g(s.listLock);
    for (NetHostEntry* e = list.load(std::memory_order_acquire); e;
         e = e->next.load(std::memory_order_acquire))
        if (e->valid.load()) return e;
    return nullptr;
}

// Writes exactly width characters and no terminator, so that the fields lie side by side. The one
// extra slot in the buffer holds the converted text's own end, on which the loop stops: "7" in a
// field of width 2 becomes "7" and a blank.
void PackField(char16_t* out, const char* text, int width) {
    std::vector<char16_t> field(static_cast<size_t>(width) + 1);
    NetTextToUtf16(text, field.data(), field.size());
    int i = 0;
    for (; field[i]; ++i) out[i] = field[i];
    for (; i < width; ++i) out[i] = u' ';
}

template <size_t N>
void UnpackField(const char16_t* in, size_t width, std::array<char, N>& out) {
    // Packed fields have no terminator between them. Copying the slice into a string gives the
    // conversion an end; reading from the raw pointer would run from the title on into the host
    // name.
    const std::u16string field(in, width);
    NetTextFromUtf16(field.c_str(), out.data(), N);
}

// "qf2:/hostname=a.b;port=7" -> "a.b:7"; a text without "hostname=" stays as it is.
std::string HostPortText(const std::string& url) {
    const size_t at = url.find(kHostNameKey);
    if (at == std::string::npos) return url;
    std::string text = url.substr(at + std::strlen(kHostNameKey));
    // Searched only in what follows "hostname=", so a port key in front of it has no effect.
    // Without a port key, all the text after "hostname=" is kept, up to kHostTextMax.
    const size_t port = text.find(kPortKey);
    // Built anew rather than replaced in place: GCC 12 warns falsely on replace() at -O2.
    if (port != std::string::npos)
        text = text.substr(0, port) + ":" + text.substr(port + std::strlen(kPortKey));
    return text.substr(0, kHostTextMax);
}

// The list is emptied first, so row 0 is free for the notice. The row carries null instead of a
// host entry, which is how JoinSelectedHost knows that there is nothing to join.
void ShowNotice(const ListView& list, int text) {
    ListClear(list.dialog, list.control);
    ListViewItem(list, 0, 0, LanguageString(text), kListIconNotice, nullptr);
}

// The session dialog's or the given texts packed into the working session name.
void PackWorkName(const char* title, const char* level, const char* reserved) {
    char player[kNetTextSlots];
    NetTextFromUtf16(Work.playerName.data(), player, sizeof player);
    PackedSessionName packed;
    PackSessionName(packed, title, player, level, reserved);
    // The packed name brings its terminator along, 41 slots in all, so kNetTextSlots must not be
    // smaller than that. The fill clears what a longer earlier name left behind.
    Work.sessionName.fill(0);
    std::copy(packed.begin(), packed.end(), Work.sessionName.begin());
}

// A client that was given no title connects under the name its host published, as CopyHost left it
// in appDesc. At most size - 1 characters are copied, so the last zero of the fill remains as the
// terminator.
void KeepCopiedName(NetSession& s) {
    Work.sessionName.fill(0);
    const std::u16string& name = s.appDesc.sessionName;
    std::copy_n(name.begin(), std::min(name.size(), Work.sessionName.size() - 1),
                Work.sessionName.begin());
}

int CreateHost(NetSession& s, uint32_t key, int limit, int provider, uint16_t port) {
    return DP_Create(s, true, key, PlayerLimit(limit), Work.playerName.data(), provider, port);
}

}  // namespace

// With the present widths the title starts at 0, the host name at 24, the level at 37, the
// reserved character at 39, and the terminator stands at 40. UnpackSessionName reads the same
// offsets, so a changed width or order must be changed in both.
void PackSessionName(PackedSessionName& out, const char* title, const char* hostName,
                     const char* level, const char* reserved) {
    char16_t* p = out.data();
    PackField(p, title, kPackedTitleChars);
    PackField(p + kPackedTitleChars, hostName, kPackedHostNameChars);
    PackField(p + kPackedTitleChars + kPackedHostNameChars, level, kPackedLevelChars);
    PackField(p + kPackedTitleChars + kPackedHostNameChars + kPackedLevelChars, reserved,
              kPackedReservedChars);
    out[kPackedSessionNameChars] = 0;
}

void UnpackSessionName(std::u16string_view name, SessionNameFields& out) {
    std::u16string padded(name.substr(0, kPackedSessionNameChars));
    // Makes every fixed offset readable whatever length the host sent. A name of 30 characters
    // gains 10 blanks: the host name gets its six real characters and seven blanks, and the level
    // and reserved fields come out blank.
    padded.resize(kPackedSessionNameChars, u' ');
    const char16_t* p = padded.data();
    UnpackField(p, kPackedTitleChars, out.title);
    UnpackField(p + kPackedTitleChars, kPackedHostNameChars, out.hostName);
    UnpackField(p + kPackedTitleChars + kPackedHostNameChars, kPackedLevelChars, out.level);
    UnpackField(p + kPackedTitleChars + kPackedHostNameChars + kPackedLevelChars,
                kPackedReservedChars, out.reserved);
}

int OpenNetOptionsDialog() {
    const char* texts[kNetOptionTextCount];
    for (int i = 0; i < kNetOptionTextCount; ++i) texts[i] = LanguageString(kOptionTextStrings[i]);
    return Dialogs.ShowNetOptions(LanguageString(kStringOptionsTitle), texts);
}

bool ListViewItem(const ListView& list, int row, int column, const char* text, int image,
                  void* data) {
    return ListSetItem(list.dialog, list.control, row, column, text, image, data);
}

NetHostEntry* GetListViewItemData(const ListView& list, int row) {
    return static_cast<NetHostEntry*>(ListGetData(list.dialog, list.control, row));
}

// Works in two passes: the texts are copied under the list lock, then the rows are drawn after it
// is released, so the lock is not held during calls into the list control. Each row still keeps
// the entry's pointer as its data, so rows must be cleared, or their dialog destroyed, before
// FreeHostList frees the entries.
int FillHostListView(const ListView* list, NetSession& s, std::atomic<NetHostEntry*>& hosts) {
    struct RowText {
        NetHostEntry* entry;
        SessionNameFields name;
        bool password;
        uint32_t roundTrip, current, max;
        std::string address;
    };
    std::vector<RowText> rows;
    int count = 0;
    {
        std::lock_guard<std::mutex> g(s.listLock);
        for (NetHostEntry* e = hosts.load(std::memory_order_acquire); e;
             e = e->next.load(std::memory_order_acquire)) {
            if (!e->valid.load()) continue;
            ++count;
            if (!list) continue;
            RowText r{e,
                      {},
                      (e->desc.flags & sys::kNetFlagPasswordRequired) != 0,
                      e->roundTrip,
                      e->desc.currentPlayers,
                      e->desc.maxPlayers,
                      {}};
            UnpackSessionName(e->desc.sessionName, r.name);
            std::string url;
            // An address that cannot be written as a URL still gets a row, with its bare host
            // text.
            if (!sys::NetAddressToUrl(e->hostAddress, url)) url = e->hostAddress.host;
            r.address = HostPortText(url.substr(0, kHostTextMax));
            rows.push_back(std::move(r));
        }
    }
    if (!list) return count;
    for (const RowText& r : rows) {
        // The row count is the index of the first free row, so writing column 0 there inserts a
        // row and the later columns fill it. Rows are appended to what is already shown; the
        // caller clears the list beforehand.
        const int row = ListRowCount(list->dialog, list->control);
        char number[32];
        ListViewItem(*list, row, 0, r.name.title.data(),
                     r.password ? kListIconPassword : kListIconOpenGame, r.entry);
        ListViewItem(*list, row, 1, r.name.level.data(), 0, nullptr);
        std::snprintf(number, sizeof number, "%u", r.roundTrip);
        ListViewItem(*list, row, 2, number, 0, nullptr);
        std::snprintf(number, sizeof number, "%u/%u", r.current, r.max);
        ListViewItem(*list, row, 3, number, 0, nullptr);
        const std::string who = std::string(r.name.hostName.data()) + " " + r.address;
        ListViewItem(*list, row, 4, who.c_str(), 0, nullptr);
    }
    return count;
}

int CopyHost(NetHostEntry* host, NetSession& s) {
    if (!host) return -2;
    std::lock_guard<std::mutex> g(s.listLock);
    // The entry may have lost its validity since the caller picked it, so the flag is read again
    // under the same lock that covers the copy.
    if (!host->valid.load()) return -2;
    if (host->hostAddress.host.empty()) return -1;
    s.appDesc = host->desc;
    s.hostAddress = host->hostAddress;
    s.deviceAddress = host->deviceAddress;
    return 0;
}

void StopHostSearch(NetSession& s, DialogHandle dialog) {
    DialogCheckButton(dialog, kSearchButton, false);
    s.searching = 0;
    // Comes before FreeHostList wherever a running search is ended, so that no late answer is
    // added to a list being freed.
    DP_StopAsync(s, s.asyncHandle, 0);
}

namespace {

// The search dialog without a command: hosts that stopped answering leave the list, and the
// list is filled again when it changed.
void RefreshHostList(NetSession& s, const ListView& list) {
    // Hosts expire only while a search runs. After the player stops it no more answers come, and
    // expiry would then empty a list from which he can still join.
    if (s.searching && ExpireHosts(s, s.hosts, kNetHostExpiryMs)) s.hostsChanged = 1;
    // Taken before the list is read: an answer that comes while it is filled marks it again,
    // where clearing the mark afterwards would leave that host out until something else changed.
    if (!s.hostsChanged.exchange(0)) return;
    ListClear(list.dialog, list.control);
    const int listed = FillHostListView(&list, s, s.hosts);
    DialogEnableControl(list.dialog, kSearchJoinButton, listed > 0);
}

// The search button: stops a running search, or starts one at the address typed.
void ToggleHostSearch(NetSession& s, const ListView& list) {
    if (s.searching) {
        StopHostSearch(s, list.dialog);
        return;
    }
    s.searching = 1;
    DialogEnableControl(list.dialog, kSearchJoinButton, false);
    DialogCheckButton(list.dialog, kSearchButton, true);
    // The rows point to host entries, so they go before FreeHostList frees those entries below.
    ListClear(list.dialog, list.control);
    char address[kNetAddressTextMax + 1];
    DialogGetText(list.dialog, kSearchAddressEdit, address, sizeof address);
    FreeHostList(s, s.hosts);
    // With the mark down, RefreshHostList leaves the control alone until something raises it
    // again. A mark left over from the earlier search would make it wipe the "unreachable" notice
    // on the next frame.
    s.hostsChanged = 0;
    if (DP_EnumHosts(s, address, false, 0, s.hosts, s.asyncHandle, kNetEnumTimeoutMs) != 0) {
        StopHostSearch(s, list.dialog);
        DialogSetText(list.dialog, kSearchAddressEdit, "");
        ShowNotice(list, kStringUnreachable);
    }
}

// The join button: the selected host, unless it is full or cannot be copied.
int JoinSelectedHost(NetSession& s, const ListView& list, int* step) {
    const int row = ListSelectedRow(list.dialog, list.control);
    NetHostEntry* entry = GetListViewItemData(list, row);
    bool valid = false;
    bool full = false;
    if (entry) {
        std::lock_guard<std::mutex> g(s.listLock);
        valid = entry->valid.load() != 0;
        // A response may claim more players than the game holds.
        full = entry->desc.currentPlayers >= entry->desc.maxPlayers;
    }
    if (!valid) return 0;
    if (full) {
        // The row keeps its entry and the search goes on, so the player can try the same game
        // again. The text stays until the list is next filled.
        ListViewItem(list, row, 0, LanguageString(kStringGameFull), kListIconNotice, entry);
        return 0;
    }
    // The enumeration ends before the copy, so the list no longer changes between copying the host
    // and freeing it. If the copy fails, the list is emptied all the same and the player has to
    // search again.
    StopHostSearch(s, list.dialog);
    if (CopyHost(entry, s) == 0) {
        ListClear(list.dialog, list.control);
        FreeHostList(s, s.hosts);
        Dialogs.Destroy(DialogSearchHost);
        *step = -1;
        return kSearchChosen;
    }
    ListClear(list.dialog, list.control);
    FreeHostList(s, s.hosts);
    DialogEnableControl(list.dialog, kSearchJoinButton, false);
    ShowNotice(list, kStringConnectionFailed);
    return 0;
}

}  // namespace

int HostSearchStep(NetSession& s, const char* initialAddress, int* step) {
    // The handle is fetched at the start of the call. In kSearchOpen the dialog does not exist yet
    // at this point, which is why that step asks DialogOf again once the dialog is shown.
    const ListView list{DialogOf(DialogSearchHost), kGameListView};
    switch (*step) {
        case kSearchOpen:
            if (Dialogs.ShowSearchHost(LanguageString(kStringSearchTitle), initialAddress) != 0) {
                *step = -1;
                return kSearchNoDialog;
            }
            s.searching = 0;
            // A client on the lobby provider can only join from this dialog, so hosting and its
            // options are switched off.
            if (!s.host && s.provider == kLobbyProvider) {
                DialogEnableControl(DialogOf(DialogSearchHost), kSearchCreateButton, false);
                DialogEnableControl(DialogOf(DialogSearchHost), kSearchOptionsButton, false);
            }
            *step = kSearchRun;
            return 0;
        case kSearchRun:
            break;
        case kOptionsOpen:
            if (OpenNetOptionsDialog() != 0) {
                Dialogs.Show(DialogSearchHost);
                *step = kSearchRun;
                return 0;
            }
            DialogEnableControl(DialogOf(DialogNetOptions), kNetOptionsControl1074, false);
            *step = kOptionsWait;
            return 0;
        case kOptionsWait:
            // Waits while there is no result and the dialog is open. Confirming, cancelling and
            // closing the window all lead back to the search dialog, which was only hidden in the
            // meantime.
            if (Dialogs.GetNetOptionsResult() == 0 && DialogOpenNow(DialogNetOptions)) return 0;
            Dialogs.Show(DialogSearchHost);
            *step = kSearchRun;
            return 0;
        default:
            return 0;
    }

    if (!DialogExists(list.dialog)) {
        StopHostSearch(s, list.dialog);
        FreeHostList(s, s.hosts);
        *step = -1;
        return kSearchClosed;
    }
    const int command = Dialogs.commands[DialogSearchHost];
    // Cleared before it is acted on, so one click runs once. Left in place, the search command
    // would start and stop the search on alternate frames.
    Dialogs.commands[DialogSearchHost] = kDialogCommandNone;
    switch (command) {
        case kDialogCommandNone:
            RefreshHostList(s, list);
            return 0;
        case kSearchCommandSearch:
            ToggleHostSearch(s, list);
            return 0;
        case kSearchCommandJoin:
            return JoinSelectedHost(s, list, step);
        case kSearchCommandCreate:
            StopHostSearch(s, list.dialog);
            Dialogs.Destroy(DialogSearchHost);
            FreeHostList(s, s.hosts);
            *step = -1;
            return kSearchCreate;
        case kSearchCommandOptions:
            StopHostSearch(s, list.dialog);
            ListClear(list.dialog, list.control);
            FreeHostList(s, s.hosts);
            // Raised though the list is now empty: on the return from the options, RefreshHostList
            // then counts no hosts and disables the join button.
            s.hostsChanged = 1;
            Dialogs.Hide(DialogSearchHost);
            *step = kOptionsOpen;
            return 0;
        default:
            return 0;
    }
}

namespace {

// ConnectStep's kName: the session's name packed from the title, or a dialog that asks for
// it (the host's) or for the password (a locked game's).
int NameStep(NetSession& s, const char* title, const char* password, const char* reserved,
             const char* level, int* step) {
    // While the throttle holds, the step does nothing and is repeated on the next call, so the
    // test has to stand before any work.
    if (NetThrottle(kThrottleBeforeDialog)) return 0;
    NetTextToUtf16(password, Work.password.data(), Work.password.size());
    // A given title skips the dialog for hosts and clients alike. A client then connects under a
    // name packed from these arguments, not under the one copied from the host.
    if (title && *title) {
        PackWorkName(title, level, reserved);
        *step = kOpenConnecting;
        return 0;
    }
    if (s.host) {
        if (Dialogs.ShowSession(LanguageString(kStringSessionTitle), "", "", 0) != 0)
            return End(step, kConnectNoDialogOrHost);
        *step = kSessionDialog;
        return 0;
    }
    KeepCopiedName(s);
    if ((s.appDesc.flags & sys::kNetFlagPasswordRequired) && Work.password[0] == 0) {
        SessionNameFields fields;
        UnpackSessionName(s.appDesc.sessionName, fields);
        // The prompt is captioned with the game it unlocks.
        std::string caption = fields.title.data();
        // The title field comes padded to 24 characters: for "Arena" the last non-blank is at 4,
        // so the 19 blanks from 5 on are erased. For an all-blank title the search gives npos, and
        // npos + 1 wraps to 0, which empties the caption.
        caption.erase(caption.find_last_not_of(' ') + 1);
        if (Dialogs.ShowSession(caption.c_str(), fields.title.data(), "", kSessionNameDisabled) !=
            0)
            return End(step, kConnectNoDialogOrHost);
        *step = kSessionDialog;
        return 0;
    }
    *step = kOpenConnecting;
    return 0;
}

// ConnectStep's kSessionDialog: the name and password the dialog gave.
int SessionDialogStep(NetSession& s, const char* reserved, const char* level, int* step) {
    char name[kSessionNameReadChars + 1];
    char pass[kSessionPasswordReadChars + 1];
    const int r = Dialogs.GetSessionResult(name, sizeof name, pass, sizeof pass);
    if (r == 0 && DialogOpenNow(DialogSession)) return 0;
    if (r != kDialogConfirmed) return End(step, kConnectCancelled);
    char levelText[16];
    if (level && *level) {
        NetStrCopy(levelText, level, sizeof levelText);
    } else {
        // The options store the level one lower than it is shown: a stored 4 is published as "5".
        // PackSessionName later cuts the text to two characters.
        std::snprintf(levelText, sizeof levelText, "%d",
                      Dialogs.NetOptionsBlock[kNetOptionLevel].value + 1);
    }
    // Only a host takes the name from the dialog. A client keeps the one KeepCopiedName stored and
    // takes just the password.
    if (s.host) PackWorkName(name, levelText, reserved);
    NetTextToUtf16(pass, Work.password.data(), Work.password.size());
    *step = kOpenConnecting;
    return 0;
}

// ConnectStep's kWaitConnect: the connection made, failed or given up; a client sends its
// own name.
int WaitConnectStep(NetSession& s, int* step) {
    // A state of -1 means still pending, any other negative value a failure, and zero or more a
    // connection. If time runs out or the dialog is closed while pending, the test below reports a
    // failure; a connection made in that same frame still counts as made.
    if (s.state == -1 && DialogOpenNow(DialogConnecting) &&
        NetNowMs() - s.timestamp < static_cast<uint32_t>(kWaitMs))
        return 0;
    Dialogs.Destroy(DialogConnecting);
    if (s.state < 0) return End(step, kConnectFailed);
    if (!s.host) {
        std::u16string own;
        {
            // The name is copied out under the lock and sent after its release, so the lock is not
            // held during the transport call. The length is bounded by the array, whether or not a
            // terminator is found.
            std::lock_guard<std::mutex> g(s.listLock);
            own.assign(s.ownName.data(), NetStrLength(s.ownName.data(), s.ownName.size()));
        }
        if (sys::NetSetClientInfo(s.client, own) != sys::NetResult::Ok) {
            s.state = -2;
            return End(step, kConnectNoDialogOrHost);
        }
    }
    // Takes back the DP_SetClosed(s, true) made in kConnect, now that the connection stands and a
    // client has sent its name.
    DP_SetClosed(s, false);
    *step = kConnected;
    return 0;
}

}  // namespace

// Each call runs one case, and 0 with a changed *step means go on next time. The arguments are
// read by different steps, so the caller passes the same ones every time: key, limit, provider and
// port are used again in kBecomeHost, title and level only from kName on. playerName alone is kept
// from the first call.
int ConnectStep(NetSession& s, bool host, uint32_t key, int limit, const char* title,
                const char* playerName, const char* password, const char* reserved,
                const char* level, const char* address, bool isUrl, int provider, bool searchDialog,
                int* step, uint16_t port) {
    const bool hasAddress = address && *address;
    switch (*step) {
        case kCreate: {
            ResetConnectFlowState();
            NetThrottleReset();
            NetTextToUtf16(playerName, Work.playerName.data(), Work.playerName.size());
            // Opened this early only for a client that goes straight to an address; kWaitHost
            // takes its closing as the user giving up.
            if (!host && !searchDialog && hasAddress &&
                Dialogs.ShowConnecting(LanguageString(kStringWaitForHost)) != 0)
                return End(step, kConnectNoDialogOrHost);
            const int made =
                host ? CreateHost(s, key, limit, provider, port)
                     : DP_Create(s, false, key, 1, Work.playerName.data(), provider, port);
            if (made != 0) return End(step, kConnectFailed);
            *step = host ? kName : kFindHost;
            return 0;
        }
        case kFindHost: {
            if (searchDialog || !hasAddress) {
                const int r = HostSearchStep(s, address, &Work.subStep);
                // The search's -2 and -3 equal kConnectNoDialogOrHost and kConnectClosed, so they
                // are passed on as they are. These numbers must stay in step.
                if (r == kSearchNoDialog || r == kSearchClosed) return End(step, r);
                // HostSearchStep has already copied the host into the session, so the waiting and
                // copying steps are skipped.
                if (r == kSearchChosen) *step = kName;
                if (r == kSearchCreate) {
                    Work.subStep = 0;
                    *step = kBecomeHost;
                }
                return 0;
            }
            s.hostsChanged = 0;
            if (DP_EnumHosts(s, address, isUrl, 1, s.hosts, s.asyncHandle, kNetEnumTimeoutMs) != 0)
                return End(step, kConnectFailed);
            s.timestamp = NetNowMs();
            *step = kWaitHost;
            return 0;
        }
        case kWaitHost: {
            const bool answered = FirstValidHost(s, s.hosts) != nullptr;
            const bool open = DialogOpenNow(DialogConnecting);
            if (!answered && open && NetNowMs() - s.timestamp < static_cast<uint32_t>(kWaitMs))
                return 0;
            // An answer wins even if the dialog was closed. When time runs out with the dialog
            // open, kHostFound finds no host and ends with -2; a dialog closed without an answer
            // ends here with -3.
            if (open || answered) {
                *step = kHostFound;
                return 0;
            }
            DP_StopAsync(s, s.asyncHandle, 0);
            return End(step, kConnectClosed);
        }
        case kHostFound: {
            Dialogs.Destroy(DialogConnecting);
            // No response may reach the list once it is copied and freed.
            DP_StopAsync(s, s.asyncHandle, 0);
            NetHostEntry* found = FirstValidHost(s, s.hosts);
            if (!found) return End(step, kConnectNoDialogOrHost);
            const int copied = CopyHost(found, s);
            FreeHostList(s, s.hosts);
            // CopyHost's -1 and -2 have the same values as kConnectFailed and
            // kConnectNoDialogOrHost, so they serve directly as the flow's result.
            if (copied != 0) return End(step, copied);
            *step = kName;
            return 0;
        }
        case kName:
            return NameStep(s, title, password, reserved, level, step);
        case kSessionDialog:
            return SessionDialogStep(s, reserved, level, step);
        case kOpenConnecting:
            if (NetThrottle(kThrottleBeforeDialog)) return 0;
            if (Dialogs.ShowConnecting(LanguageString(kStringConnecting)) != 0)
                return End(step, kConnectNoDialogOrHost);
            *step = kConnect;
            return 0;
        case kConnect:
            if (NetThrottle(kThrottleBeforeConnect)) return 0;
            DP_SetClosed(s, true);
            if (DP_Conect(s, Work.sessionName.data(), Work.password.data()) != 0)
                return End(step, kConnectFailed);
            s.timestamp = NetNowMs();
            *step = kWaitConnect;
            return 0;
        case kWaitConnect:
            return WaitConnectStep(s, step);
        case kConnected:
            *step = -1;
            return kConnectDone;
        case kBecomeHost:
            // The client session made in kCreate has to be shut down before the same object can
            // host. This is called once a frame until it returns something other than 0. The host
            // argument is still false here, so the later steps go by s.host.
            if (DP_Shutdown(s, Work.subStep, kNetShutdownLimitMs) == 0) return 0;
            if (CreateHost(s, key, limit, provider, port) != 0) return End(step, kConnectFailed);
            *step = kName;
            return 0;
        default:
            return 0;
    }
}

void ResetConnectFlowState() {
    // Drops the names, password and inner step of an earlier run, so that a password typed for one
    // game is not offered to the next. The session and the dialogs are left as they are.
    Work = ConnectWork{};
}
