// The modeless dialogs of the network features: one global DialogManager opens them, keeps
// their handles, records what the player pressed (command per slot) and hands the entered
// values back once (completion per slot). The step machines of net/ poll them each frame.
//
// The dialogs are sys/dialog's; their layouts are in dialog_layouts.cpp, their procedures
// (what each button does) here. frontend/dialog_test.h drives them as a player would.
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
constexpr int DialogSlotCount = 10;
static_assert(DialogSlotCount <= sys::kDialogMaxSlots);

// A dialog's window; 0 is none (the dialog is gone).
using sys::DialogHandle;

// Completions.
constexpr uint8_t DialogOpen = 0;
constexpr uint8_t DialogConfirmed = 1;
constexpr uint8_t DialogCancelled = 2;

// Commands: 0 none; Cancel in every dialog.
constexpr int DialogCommandNone = 0;
constexpr int DialogCommandCancel = -1;
constexpr int DialogCommandOk = 1;
// The search host dialog's buttons.
constexpr int SearchCommandSearch = 1;
constexpr int SearchCommandJoin = 2;
constexpr int SearchCommandCreate = 3;
constexpr int SearchCommandOptions = 4;
// The local chat's.
constexpr int ChatCommandSend = 1;
constexpr int ChatCommandStartGame = 2;
// The internet chat's.
constexpr int LobbyCommandRefresh = 1;
constexpr int LobbyCommandJoin = 2;
constexpr int LobbyCommandCreate = 3;
constexpr int LobbyCommandOptions = 4;
constexpr int LobbyCommandWhisper = 5;
constexpr int LobbyCommandSend = 6;

// Control ids.
constexpr int DialogButtonOk = sys::kDialogIdOk;
constexpr int DialogButtonCancel = sys::kDialogIdCancel;
constexpr int TextInputEdit = 1056;
constexpr int HiScoreNameEdit = 1072;
constexpr int HiScoreAddressEdit = 1058;
constexpr int HiScoreEmailEdit = 1057;
constexpr int HiScoreFirstText = 1096;
constexpr int HiScoreSecondText = 1098;
constexpr int OptionGameTimeList = 1076;
constexpr int OptionChickensList = 1077;
constexpr int OptionAmmunitionList = 1079;
constexpr int OptionSpeedSlider = 1097;
constexpr int OptionLevelList = 1080;
constexpr int OptionMaxPlayersList = 1081;
constexpr int ChatEdit = 1009;
constexpr int ChatList = 1010;
constexpr int UserListView = 1011;
constexpr int StartGameButton = 1015;
constexpr int RefreshButton = 1115;
constexpr int WhisperButton = 1062;
constexpr int SessionNameEdit = 1072;
constexpr int SessionPasswordEdit = 1061;
constexpr int SearchButton = 1059;
constexpr int SearchJoinButton = 11004;
constexpr int SearchCreateButton = 11005;
constexpr int SearchOptionsButton = 1058;
constexpr int SearchAddressEdit = 1005;
constexpr int GameListView = 11003;
constexpr int ConnectingText = 1035;
constexpr int NetOptionsControl1074 = 1074;

// What a field takes and what is read back from it.
constexpr int SessionNameFieldChars = 24;
constexpr int SessionNameReadChars = 31;
constexpr int SessionPasswordFieldChars = 16;
constexpr int SessionPasswordReadChars = 15;
constexpr int SearchAddressFieldChars = 32;
constexpr int NetOptionTextCount = 7;
constexpr int NetOptionTextChars = 39;
constexpr int TextInputReadChars = 39;
constexpr int HiScoreFieldChars = 31;
constexpr int ChatEditChars = 64;
// Lines a chat list keeps.
constexpr int ChatListLines = 99;
constexpr int ChatListExtent = 800;

// ShowSession flags.
constexpr int SessionNameDisabled = 1;
constexpr int SessionPasswordDisabled = 2;

// The game-list icons.
constexpr int ListIconOpenGame = 0;
constexpr int ListIconPassword = 1;
constexpr int ListIconUser = 2;
constexpr int ListIconBusyUser = 3;
constexpr int ListIconNotice = 4;
constexpr int GameListColumns = 5;

// Icons of the dialogs' captions.
constexpr int IconTextInput = 204;
constexpr int IconHiScore = 216;
constexpr int IconNetOptions = 219;
constexpr int IconSession = 187;
constexpr int IconSearch = 202;
constexpr int IconChat = 183;
constexpr int IconConnecting = 232;

// One item of the network options: its value and its range.
struct NetOption {
    int value = 0;
    int range = 0;
};
constexpr int NetOptionCount = 10;
using NetOptionSet = std::array<NetOption, NetOptionCount>;
// Items of the network options.
constexpr int NetOptionGameTime = 1;
constexpr int NetOptionChickens = 2;
constexpr int NetOptionSpeed = 3;
constexpr int NetOptionAmmunition = 4;
constexpr int NetOptionLevel = 5;
constexpr int NetOptionMaxPlayers = 6;
// The maximum-players item counts from this many players.
constexpr int NetOptionMaxPlayersBase = 2;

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
    int ShowNetOptions(const char* title, const char* const texts[NetOptionTextCount]);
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
    std::array<DialogHandle, DialogSlotCount> windows{};
    std::array<int, DialogSlotCount> imageLists{};
    std::array<int, DialogSlotCount> commands{};
    std::array<uint8_t, DialogSlotCount> completions{};
    int editLimit = 0;
    std::array<int, 2> scores{};
    std::array<char, 100> inputText{};
    std::array<char, 100> messageText{};
    std::array<char, 32> hiscoreName{};
    std::array<char, 32> hiscoreAddress{};
    std::array<char, 32> hiscoreEmail{};
    std::array<std::array<char, NetOptionTextChars + 1>, NetOptionTextCount> optionTexts{};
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
// A chat line: the list keeps the newest ChatListLines, the newest selected.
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
