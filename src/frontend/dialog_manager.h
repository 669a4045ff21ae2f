// The modeless dialogs of the network features: one global DialogManager opens them, keeps
// their handles, records what the player pressed (command per slot) and hands the entered
// values back once (completion per slot). The step machines of net/ poll them each frame.
//
// The dialogs are sys/dialog's; their layouts are in dialog_layouts.cpp, their procedures
// (what each button does) here. frontend/dialog_testing.h drives them as a player would.
//
// Main thread only, except the Post... functions, which the network threads call.
#pragma once

#include <array>
#include <cstddef>
#include <cstdint>

#include "sys/dialog.h"
#include "sys/window.h"

// Dialog slots.
enum DialogId : int {
    DialogTextInput = 0,
    DialogHiScoreSend = 1,
    DialogNetOptions = 2,
    DialogSession = 3,
    DialogSearchHost = 4,
    DialogLocalChat = 5,
    DialogInternetChat = 6,
    DialogConnecting = 7,
    DialogMessage = 9,
};
constexpr int kDialogSlotCount = 10;
static_assert(kDialogSlotCount <= sys::kDialogMaxSlots);

// A dialog's window; 0 is none (the dialog is gone).
using sys::DialogHandle;

// Completions.
constexpr uint8_t kDialogOpen = 0;
constexpr uint8_t kDialogConfirmed = 1;
constexpr uint8_t DialogCancelled = 2;

// Commands: 0 none; Cancel in every dialog.
constexpr int kDialogCommandNone = 0;
constexpr int kDialogCommandCancel = -1;
constexpr int kDialogCommandOk = 1;
// The search host dialog's buttons.
constexpr int kSearchCommandSearch = 1;
constexpr int kSearchCommandJoin = 2;
constexpr int kSearchCommandCreate = 3;
constexpr int kSearchCommandOptions = 4;
// The local chat's.
constexpr int kChatCommandSend = 1;
constexpr int kChatCommandStartGame = 2;
// The internet chat's.
constexpr int kLobbyCommandRefresh = 1;
constexpr int kLobbyCommandJoin = 2;
constexpr int kLobbyCommandCreate = 3;
constexpr int kLobbyCommandOptions = 4;
constexpr int kLobbyCommandWhisper = 5;
constexpr int kLobbyCommandSend = 6;

// Control ids.
constexpr int kDialogButtonOk = sys::kDialogIdOk;
constexpr int kDialogButtonCancel = sys::kDialogIdCancel;
constexpr int kTextInputEdit = 1056;
constexpr int kHiScoreNameEdit = 1072;
constexpr int kHiScoreAddressEdit = 1058;
constexpr int kHiScoreEmailEdit = 1057;
constexpr int kHiScoreFirstText = 1096;
constexpr int kHiScoreSecondText = 1098;
constexpr int kOptionGameTimeList = 1076;
constexpr int kOptionChickensList = 1077;
constexpr int kOptionAmmunitionList = 1079;
constexpr int kOptionSpeedSlider = 1097;
constexpr int kOptionLevelList = 1080;
constexpr int kOptionMaxPlayersList = 1081;
constexpr int kChatEdit = 1009;
constexpr int kChatList = 1010;
constexpr int kUserListView = 1011;
constexpr int kStartGameButton = 1015;
constexpr int kRefreshButton = 1115;
constexpr int kWhisperButton = 1062;
constexpr int kSessionNameEdit = 1072;
constexpr int kSessionPasswordEdit = 1061;
constexpr int kSearchButton = 1059;
constexpr int kSearchJoinButton = 11004;
constexpr int kSearchCreateButton = 11005;
constexpr int kSearchOptionsButton = 1058;
constexpr int kSearchAddressEdit = 1005;
constexpr int kGameListView = 11003;
constexpr int kConnectingText = 1035;
constexpr int kNetOptionsControl1074 = 1074;

// What a field takes and what is read back from it.
constexpr int kSessionNameFieldChars = 24;
constexpr int kSessionNameReadChars = 31;
constexpr int kSessionPasswordFieldChars = 16;
constexpr int kSessionPasswordReadChars = 15;
constexpr int kSearchAddressFieldChars = 32;
constexpr int kNetOptionTextCount = 7;
constexpr int kNetOptionTextChars = 39;
constexpr int kTextInputReadChars = 39;
constexpr int kHiScoreFieldChars = 31;
constexpr int kChatEditChars = 64;
// Lines a chat list keeps.
constexpr int kChatListLines = 99;
constexpr int kChatListExtent = 800;

// ShowSession flags.
constexpr int kSessionNameDisabled = 1;
constexpr int kSessionPasswordDisabled = 2;

// The game-list icons.
constexpr int kListIconOpenGame = 0;
constexpr int kListIconPassword = 1;
constexpr int kListIconUser = 2;
constexpr int kListIconBusyUser = 3;
constexpr int kListIconNotice = 4;
constexpr int kGameListColumns = 5;

// Icons of the dialogs' captions.
constexpr int kIconTextInput = 204;
constexpr int kIconHiScore = 216;
constexpr int kIconNetOptions = 219;
constexpr int kIconSession = 187;
constexpr int kIconSearch = 202;
constexpr int kIconChat = 183;
constexpr int kIconConnecting = 232;
// A message tells that something failed: the notice sign of the lists, not the waiting box's.
constexpr int kIconMessage = 199;

// One item of the network options: its value and its range.
struct NetOption {
    int value = 0;
    int range = 0;
};
constexpr int kNetOptionCount = 10;
using NetOptionSet = std::array<NetOption, kNetOptionCount>;
// Items of the network options.
constexpr int kNetOptionGameTime = 1;
constexpr int kNetOptionChickens = 2;
constexpr int kNetOptionSpeed = 3;
constexpr int kNetOptionAmmunition = 4;
constexpr int kNetOptionLevel = 5;
constexpr int kNetOptionMaxPlayers = 6;
// The maximum-players item counts from this many players.
constexpr int kNetOptionMaxPlayersBase = 2;

class DialogManager {
public:
    DialogManager();
    virtual ~DialogManager();

    // True when an open dialog consumed the message (then it is not dispatched).
    bool ForwardMessage(const sys::Message& message);
    // Once, after the intro films: the game's size and the language's code page.
    void Setup(int width, int height);
    // Moves the slot's dialog to the middle of the game view; a display change gives the
    // new size (0 x 0: the current one).
    void CenterDialog(int slot, int newWidth, int newHeight);

    // Openers: 0, or -1 when the dialog could not be opened (its slot stays empty).
    int ShowTextInput(const char* title, const char* text, int maxLength);
    int ShowHiScoreSend(const char* title, const char* name, const char* address, const char* email,
                        int firstScore, int secondScore);
    int ShowNetOptions(const char* title, const char* const texts[kNetOptionTextCount]);
    int ShowSession(const char* title, const char* name, const char* password, int flags);
    int ShowSearchHost(const char* title, const char* address);
    int ShowLocalChat(const char* title);
    int ShowInternetChat(const char* title);
    int ShowConnecting(const char* title);
    int ShowMessage(const char* title, const char* text);

    // Getters: 0 while open, then the outcome once.
    // 1 OK or -1 cancelled (copies the text).
    int GetTextInputResult(char* text, size_t size);
    // 1 sent (copies the three texts) or 2 cancelled.
    int GetHiScoreSendResult(char* name, size_t nameSize, char* address, size_t addressSize,
                             char* email, size_t emailSize);
    // 1 OK (NetOptionsBlock := the working copy) or 2 cancelled.
    int GetNetOptionsResult();
    // 1 OK (copies both texts) or 2 cancelled.
    int GetSessionResult(char* name, size_t nameSize, char* password, size_t passwordSize);
    // 1 once the box was closed.
    int GetConnectingClosed();
    int GetMessageResult();

    // Closes the slot's dialog (nothing when none is open).
    void Destroy(int slot);
    void Hide(int slot);
    void Show(int slot);

    int width = 640;
    int height = 480;
    std::array<DialogHandle, kDialogSlotCount> windows{};
    std::array<int, kDialogSlotCount> imageLists{};
    std::array<int, kDialogSlotCount> commands{};
    std::array<uint8_t, kDialogSlotCount> completions{};
    int editLimit = 0;
    std::array<int, 2> scores{};
    std::array<char, 100> inputText{};
    std::array<char, 100> messageText{};
    std::array<char, 32> hiscoreName{};
    std::array<char, 32> hiscoreAddress{};
    std::array<char, 32> hiscoreEmail{};
    std::array<std::array<char, kNetOptionTextChars + 1>, kNetOptionTextCount> optionTexts{};
    std::array<char, 40> sessionName{};
    std::array<char, 20> sessionPassword{};
    std::array<char, 128> searchAddress{};
    NetOptionSet NetOptionsBlock{};
    NetOptionSet NetOptionsWork{};
};

extern DialogManager Dialogs;

// The controls of an open dialog (nothing for a gone one).
using sys::DialogCheckButton;
using sys::DialogEnableControl;
using sys::DialogExists;
using sys::DialogGetText;
using sys::DialogSetText;
using sys::ListClear;
using sys::ListGetData;
using sys::ListRowCount;
using sys::ListSelectedRow;
using sys::ListSetItem;

// Inserts a list view's column, sized to its header.
void AddListColumn(DialogHandle dialog, int list, int column, const char* header,
                   sys::DialogColumnAlign align);

// From any thread, to the dialog now in the slot (nothing when none is open); applied on
// the main thread in order.
// A chat line: the list keeps the newest kChatListLines, the newest selected.
void PostChatLine(int slot, const char* text);
void PostListClear(int slot, int list);
void PostListRow(int slot, int list, const char* text, int image, void* data);
void PostListRowText(int slot, int list, void* data, int column, const char* text, int image);
void PostListRowDelete(int slot, int list, void* data);
void PostEnableControl(int slot, int control, bool enabled);

// Our layouts of the dialogs (dialog_layouts.cpp): placement in dialog pixels, texts by
// language string id (-1: none; the opener sets it).
struct DialogLayoutControl {
    int id;
    sys::DialogControlKind kind;
    int x, y, width, height;
    int stringId;
    size_t limit;
    bool password;
    bool hidden;
};
struct DialogLayout {
    int width, height, icon;
    const DialogLayoutControl* controls;
    size_t controlCount;
};
// Null for slot 8 and out-of-range slots.
const DialogLayout* DialogLayoutFor(int slot);

// Every dialog gone, every field at its start value.
void ResetDialogManagerState();
