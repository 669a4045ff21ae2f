// The modeless dialogs of the network features: one global DialogManager opens them, keeps
// their handles, records what the player pressed (command per slot) and hands the entered
// values back once (completion per slot). The step machines of net/ poll them each frame.
//
// minimal until its module lands: the dialogs are a model in memory (captions, control texts,
// enabled and checked states, list rows), with the command rules of each dialog; nothing is
// drawn. frontend/dialog_test.h drives the model as a player would.
//
// Main thread only.
#pragma once

#include <array>
#include <cstddef>
#include <cstdint>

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

// A dialog's window; 0 is none (the dialog is gone).
using DialogHandle = uint32_t;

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

// Control ids.
constexpr int DialogButtonOk = 1;
constexpr int DialogButtonCancel = 2;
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

    // True when a dialog took the message.
    bool ForwardMessage(const sys::Message& message);
    // Once, after the intro films.
    void Setup(int width, int height);

    // Openers: 0, or -1 when the dialog could not be opened (its slot stays empty).
    // The name input. minimal until its module lands: it cannot open yet (-1), since nothing
    // would draw it.
    int ShowTextInput(const char* title, const char* text, int maxLength);
    int ShowNetOptions(const char* title, const char* const texts[NetOptionTextCount]);
    int ShowSession(const char* title, const char* name, const char* password, int flags);
    int ShowSearchHost(const char* title, const char* address);
    int ShowConnecting(const char* title);

    // Getters: 0 while open, then the outcome once.
    // 1 OK (NetOptionsBlock := the working copy) or 2 cancelled.
    int GetNetOptionsResult();
    // 1 OK or -1 cancelled (copies the text). minimal until its module lands: 0.
    int GetTextInputResult(char* text, size_t size);
    // 1 OK (copies both texts) or 2 cancelled.
    int GetSessionResult(char* name, size_t nameSize, char* password, size_t passwordSize);
    // 1 once the box was closed.
    int GetConnectingClosed();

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

// The controls of an open dialog (stand-ins for the dialog controls; nothing for a gone one).
bool DialogExists(DialogHandle dialog);
void DialogEnableControl(DialogHandle dialog, int control, bool enabled);
void DialogCheckButton(DialogHandle dialog, int control, bool checked);
void DialogSetText(DialogHandle dialog, int control, const char* text);
// The control's text into out, cut to size - 1; its length.
size_t DialogGetText(DialogHandle dialog, int control, char* out, size_t size);

// List views of an open dialog.
void ListClear(DialogHandle dialog, int list);
int ListRowCount(DialogHandle dialog, int list);
// -1 when no row is selected.
int ListSelectedRow(DialogHandle dialog, int list);
// Column 0 sets the row's text, image and data, inserting the row when row is the row count;
// another column sets that column's text of an existing row. False for a row out of range.
bool ListSetItem(DialogHandle dialog, int list, int row, int column, const char* text, int image,
                 void* data);
void* ListGetData(DialogHandle dialog, int list, int row);

// Every dialog gone, every field at its start value.
void ResetDialogManagerState();
