// The connect flow: one step machine (ConnectStep) for hosting, joining a found or named host
// and connecting to the lobby or high-score server; the Search Host dialog's step machine; and
// the session name that hosts publish.
//
// Main thread only, one step per call (per frame); the limits run on the session layer's
// millisecond clock. Host lists are walked, copied, refilled and freed under the session's list
// lock, and freed only once their enumeration has been cancelled or has ended.
#pragma once

#include <array>
#include <atomic>
#include <cstddef>
#include <cstdint>
#include <string_view>

#include "frontend/dialog_manager.h"
#include "net/session.h"

// The session name of a hosted game: title, host player's name, level text and a reserved
// character, each padded with blanks and cut to its width.
constexpr int kPackedTitleChars = 24;
constexpr int kPackedHostNameChars = 13;
constexpr int kPackedLevelChars = 2;
constexpr int kPackedReservedChars = 1;
constexpr int kPackedSessionNameChars =
    kPackedTitleChars + kPackedHostNameChars + kPackedLevelChars + kPackedReservedChars;
using PackedSessionName = std::array<char16_t, kPackedSessionNameChars + 1>;  // terminated

// The unpacked fields, terminated, trailing blanks kept.
struct SessionNameFields {
    std::array<char, kPackedTitleChars + 1> title{};
    std::array<char, kPackedHostNameChars + 1> hostName{};
    std::array<char, kPackedLevelChars + 1> level{};
    std::array<char, kPackedReservedChars + 1> reserved{};
};

void PackSessionName(PackedSessionName& out, const char* title, const char* hostName,
                     const char* level, const char* reserved);
// A name of any length is first padded with blanks or cut to the packed length.
void UnpackSessionName(std::u16string_view name, SessionNameFields& out);

// Session providers: the servers' (lobby and high scores) and the game's.
constexpr int kLobbyProvider = 0;
constexpr int kGameProvider = 1;

// ConnectStep results.
constexpr int kConnectContinue = 0;
constexpr int kConnectDone = 1;
constexpr int kConnectFailed = -1;
constexpr int kConnectNoDialogOrHost = -2;
constexpr int kConnectClosed = -3;
constexpr int kConnectCancelled = -4;

// 0 continue, 1 connected (or hosting), -1 the session creation or the connection failed, -2 a
// dialog did not open or no host answered in time, -3 the user closed the connecting or search
// dialog, -4 the session dialog was cancelled. *step becomes -1 when it ends; every end leaves
// no dialog of the flow open, and the session created (the caller shuts it down).
int ConnectStep(NetSession& session, bool host, uint32_t key, int limit, const char* title,
                const char* playerName, const char* password, const char* reserved,
                const char* level, const char* address, bool isUrl, int provider, bool searchDialog,
                int* step, uint16_t port);

// HostSearchStep results.
constexpr int kSearchChosen = 1;
constexpr int kSearchCreate = 2;
constexpr int kSearchNoDialog = -2;
constexpr int kSearchClosed = -3;

// 0 continue, 1 a host was chosen and copied into the session, 2 the user chose Create, -2 the
// dialog did not open, -3 the dialog was closed.
int HostSearchStep(NetSession& session, const char* initialAddress, int* step);

// 0, -1 (the host's address cannot be copied), -2 (no host): the host's description, session
// name and addresses into the session, for DP_Conect. Takes the session's list lock.
int CopyHost(NetHostEntry* host, NetSession& session);
// Search button unchecked, searching off, the enumeration cancelled.
void StopHostSearch(NetSession& session, DialogHandle dialog);

// The network options dialog with its title and texts; 0, or -1 when it did not open.
int OpenNetOptionsDialog();

// A list-view control of a dialog.
struct ListView {
    DialogHandle dialog = 0;
    int control = kGameListView;
};
// One row per valid host of hosts (none drawn without a list view); the number of valid hosts.
int FillHostListView(const ListView* list, NetSession& session, std::atomic<NetHostEntry*>& hosts);
// Inserts (row = the row count) or changes a row: column 0 with its image and data.
bool ListViewItem(const ListView& list, int row, int column, const char* text, int image,
                  void* data);
NetHostEntry* GetListViewItemData(const ListView& list, int row);

// The working state back to its start (between tests; step 0 does it too).
void ResetConnectFlowState();
