/*
 * Carries each dialog from opening to result through one global object. A Show method fills the
 * buffers it needs, has Open create the window from its layout, then sets the controls. Events
 * come back through Dispatch to the slot's procedure, which stores command, completion and field
 * texts in Dialogs and destroys the window. A getter polled later takes the completion and copies
 * the stored values out, so results outlive the window. The Post functions instead pack a change
 * into an operation and hand it to the dialog in a slot.
 */
#include "frontend/dialog_manager.h"

#include <algorithm>
#include <array>
#include <cstdint>
#include <cstdio>
#include <cstring>
#include <string>
#include <vector>

#include "frontend/language_strings.h"
#include "platform/diagnostics.h"
#include "sys/dialog_manual.h"

// Open and the procedures reach this object by name rather than through this, so the Show methods
// work only on this one instance.
DialogManager Dialogs;

namespace {

// The game list's first header is padded so the column starts wide.
constexpr const char* kGameListHeadPad = "          ";
// Language string ids, indexed by column; GameListColumnsOf reads exactly kGameListColumns of
// them.
constexpr int kGameListHeaders[kGameListColumns] = {138, 140, 141, 142, 143};
constexpr const char* kUserListHeader = "Player Name";
// The position in this list is the stored option value: 0 is "1:00", 4 is "5:00".
constexpr const char* kGameTimes[] = {"1:00", "2:00", "3:00", "4:00", "5:00"};
// Option texts 5, 6 and 7 fill the chickens and ammunition lists.
constexpr int kFirstChoiceText = 4;
constexpr int kSpeedLow = 50;
constexpr int kSpeedHigh = 200;
constexpr int kSpeedTick = 10;
// Counted from kNetOptionMaxPlayersBase, so the list offers 2, 3 and 4 and stores 0, 1 and 2.
constexpr int kMaxPlayersChoices = 3;
constexpr int kLevelRangeMask = 0xFF;

// Copies at most N - 1 characters; the fill beforehand supplies the terminator that strncpy leaves
// out when the text is too long. Null gives an empty buffer. The text must not lie inside out,
// because the fill would wipe it before the copy.
template <size_t N>
void CopyTo(std::array<char, N>& out, const char* text) {
    out.fill(0);
    if (text) std::strncpy(out.data(), text, N - 1);
}

// Cuts the text to the caller's buffer and terminates it: with size 4, "abcdef" becomes "abc". The
// size test comes first because size - 1 would wrap around at 0. Unlike CopyTo, text must not be
// null here.
void CopyOut(char* out, size_t size, const char* text) {
    if (!out || size == 0) return;
    const size_t n = std::min(std::strlen(text), size - 1);
    std::memcpy(out, text, n);
    out[n] = 0;
}

// A field read back as the dialog closes, within what the buffer and the read take.
template <size_t N>
void ReadField(std::array<char, N>& out, DialogHandle d, int control, size_t readChars) {
    out.fill(0);
    // The extra one is the terminator's place. For the session password this is min(20, 16), so 15
    // characters are kept although the buffer could hold more.
    DialogGetText(d, control, out.data(), std::min(N, readChars + 1));
}

// What closing a dialog does with its fields.
void Close(int slot, int command, uint8_t completion) {
    // Both results are stored before Destroy, which traces the completion and leads to the
    // procedure's Destroy event. They stay in the arrays after the window is gone, for the
    // getters.
    Dialogs.commands[slot] = command;
    Dialogs.completions[slot] = completion;
    Dialogs.Destroy(slot);
}

// --- Procedures: what each button does ------------------------------------------------------

void TextInputProc(DialogHandle d, sys::DialogEvent e, int control, void*) {
    // Closing the window is turned into a press of Cancel, so both take the same path below.
    if (e == sys::DialogEvent::Close)
        control = kDialogButtonCancel;
    else if (e != sys::DialogEvent::Command)
        return;
    // The text is read here and not on the Destroy event, since an empty one has to stop the
    // dialog from closing.
    if (control == kDialogButtonOk) {
        char text[kTextInputReadChars + 1];
        DialogGetText(d, kTextInputEdit, text, sizeof text);
        // An empty name keeps the dialog open.
        if (text[0] == 0) return;
        CopyTo(Dialogs.inputText, text);
        Close(DialogTextInput, 1, kDialogConfirmed);
    } else if (control == kDialogButtonCancel) {
        // Cancel also completes as confirmed: GetTextInputResult uses the completion just to see
        // that the dialog has ended and tells OK from Cancel by the command.
        Close(DialogTextInput, kDialogCommandCancel, kDialogConfirmed);
    }
}

void HiScoreProc(DialogHandle d, sys::DialogEvent e, int control, void*) {
    switch (e) {
        case sys::DialogEvent::Command:
            if (control == kDialogButtonOk) Close(DialogHiScoreSend, 1, kDialogConfirmed);
            if (control == kDialogButtonCancel)
                Close(DialogHiScoreSend, kDialogCommandCancel, DialogCancelled);
            return;
        // Closing the window sets the completion but no command, so commands keeps
        // kDialogCommandNone from Open; the Cancel button stores kDialogCommandCancel as well.
        case sys::DialogEvent::Close:
            Dialogs.completions[DialogHiScoreSend] = DialogCancelled;
            Dialogs.Destroy(DialogHiScoreSend);
            return;
        // Runs for every way of closing, cancelling included. That does no harm to the caller's
        // texts, because GetHiScoreSendResult copies these buffers out on a confirmed completion
        // alone.
        case sys::DialogEvent::Destroy:
            ReadField(Dialogs.hiscoreName, d, kHiScoreNameEdit, kHiScoreFieldChars);
            ReadField(Dialogs.hiscoreAddress, d, kHiScoreAddressEdit, kHiScoreFieldChars);
            ReadField(Dialogs.hiscoreEmail, d, kHiScoreEmailEdit, kHiScoreFieldChars);
            return;
        default:
            return;
    }
}

NetOption& Work(int item) {
    return Dialogs.NetOptionsWork[item];
}

void NetOptionsProc(DialogHandle d, sys::DialogEvent e, int control, void*) {
    switch (e) {
        case sys::DialogEvent::Command:
            if (control == kDialogButtonOk) Close(DialogNetOptions, 1, kDialogConfirmed);
            if (control == kDialogButtonCancel)
                Close(DialogNetOptions, kDialogCommandCancel, DialogCancelled);
            return;
        case sys::DialogEvent::Close:
            Dialogs.completions[DialogNetOptions] = DialogCancelled;
            Dialogs.Destroy(DialogNetOptions);
            return;
        case sys::DialogEvent::Destroy: {
            // A list without a selection reports a negative index; the working value then keeps
            // what it had when the dialog opened.
            const auto keep = [&](int item, int control) {
                const int s = sys::DialogSelectedItem(d, control);
                if (s >= 0) Work(item).value = s;
            };
            keep(kNetOptionGameTime, kOptionGameTimeList);
            keep(kNetOptionChickens, kOptionChickensList);
            keep(kNetOptionAmmunition, kOptionAmmunitionList);
            keep(kNetOptionLevel, kOptionLevelList);
            keep(kNetOptionMaxPlayers, kOptionMaxPlayersList);
            // All values go to the working copy, even after Cancel. GetNetOptionsResult decides
            // whether they reach NetOptionsBlock, and the next ShowNetOptions overwrites whatever
            // was left here.
            Work(kNetOptionSpeed).value = sys::DialogSliderPosition(d, kOptionSpeedSlider);
            return;
        }
        default:
            return;
    }
}

void SessionProc(DialogHandle d, sys::DialogEvent e, int control, void*) {
    if (e == sys::DialogEvent::Close) {
        Dialogs.completions[DialogSession] = DialogCancelled;
        Dialogs.Destroy(DialogSession);
        return;
    }
    if (e != sys::DialogEvent::Command) return;
    if (control == kDialogButtonCancel) {
        Close(DialogSession, kDialogCommandCancel, DialogCancelled);
        return;
    }
    if (control != kDialogButtonOk) return;
    // Name and password are both taken before Close, because OK may still be refused. The name is
    // checked first, so a refused OK leaves the stored name and password as they were.
    char name[kSessionNameReadChars + 1];
    DialogGetText(d, kSessionNameEdit, name, sizeof name);
    // An empty name keeps the dialog open.
    if (name[0] == 0) return;
    CopyTo(Dialogs.sessionName, name);
    ReadField(Dialogs.sessionPassword, d, kSessionPasswordEdit, kSessionPasswordReadChars);
    Close(DialogSession, kDialogCommandOk, kDialogConfirmed);
}

// Buttons to commands of a dialog that stays open (search host, the chats).
struct CommandOf {
    // Control ids are unique just within one dialog: 1058 is the options button here but the
    // address field of the high score dialog. Each dialog therefore has its own table.
    int control;
    int command;
};

template <size_t N>
void PollableProc(int slot, const CommandOf (&table)[N], sys::DialogEvent e, int control) {
    // Cancel and closing the window end the dialog before the table is looked at, so a table needs
    // no entry for Cancel.
    if (e == sys::DialogEvent::Close) {
        Dialogs.completions[slot] = DialogCancelled;
        Dialogs.Destroy(slot);
        return;
    }
    if (e != sys::DialogEvent::Command) return;
    if (control == kDialogButtonCancel) {
        Close(slot, kDialogCommandCancel, DialogCancelled);
        return;
    }
    // A listed button leaves its command in the slot and the window open. The slot holds one
    // command, not a queue, so a second press before the first is read replaces it. A button
    // missing from the table changes nothing.
    for (const CommandOf& c : table)
        if (c.control == control) Dialogs.commands[slot] = c.command;
}

constexpr CommandOf kSearchCommands[] = {{kSearchButton, kSearchCommandSearch},
                                         {kSearchJoinButton, kSearchCommandJoin},
                                         {kSearchCreateButton, kSearchCommandCreate},
                                         {kSearchOptionsButton, kSearchCommandOptions}};
// OK means send in the chats and does not close them. Command numbers repeat between dialogs (1 is
// send here, refresh in the lobby), so a command has meaning only together with its slot.
constexpr CommandOf kLocalChatCommands[] = {{kDialogButtonOk, kChatCommandSend},
                                            {kStartGameButton, kChatCommandStartGame}};
constexpr CommandOf kLobbyCommands[] = {
    {kRefreshButton, kLobbyCommandRefresh},     {kSearchJoinButton, kLobbyCommandJoin},
    {kSearchCreateButton, kLobbyCommandCreate}, {kSearchOptionsButton, kLobbyCommandOptions},
    {kWhisperButton, kLobbyCommandWhisper},     {kDialogButtonOk, kLobbyCommandSend}};

void SearchProc(DialogHandle, sys::DialogEvent e, int control, void*) {
    PollableProc(DialogSearchHost, kSearchCommands, e, control);
}
void LocalChatProc(DialogHandle, sys::DialogEvent e, int control, void*) {
    PollableProc(DialogLocalChat, kLocalChatCommands, e, control);
}
void LobbyChatProc(DialogHandle, sys::DialogEvent e, int control, void*) {
    PollableProc(DialogInternetChat, kLobbyCommands, e, control);
}

// The connecting and message boxes: any way out closes them.
void BoxProc(int slot, sys::DialogEvent e, int control) {
    if (e == sys::DialogEvent::Close)
        control = kDialogButtonCancel;
    else if (e != sys::DialogEvent::Command)
        return;
    // Both buttons complete as confirmed, because the getters of these boxes report just that the
    // box has gone. Which button it was can be read from commands.
    if (control == kDialogButtonOk) Close(slot, kDialogCommandOk, kDialogConfirmed);
    if (control == kDialogButtonCancel) Close(slot, kDialogCommandCancel, kDialogConfirmed);
}
void ConnectingProc(DialogHandle, sys::DialogEvent e, int control, void*) {
    BoxProc(DialogConnecting, e, control);
}
void MessageProc(DialogHandle, sys::DialogEvent e, int control, void*) {
    BoxProc(DialogMessage, e, control);
}

// The slot of an open dialog, or -1.
int SlotOf(DialogHandle d) {
    // Empty slots hold 0, so without the test for 0 a null handle would match the first empty
    // slot.
    for (int i = 0; i < kDialogSlotCount; ++i)
        if (d != 0 && Dialogs.windows[i] == d) return i;
    return -1;
}

// The trace's view of the lists: what a player sees arrive (no edit's text is ever traced).
void TraceNote(DialogHandle d, sys::DialogNote note, int, const char* text) {
    // Open stores the handle after DialogCreate returns and Destroy clears it before
    // DialogDestroy, so notes sent during creation or destruction find no slot and are not traced.
    const int slot = SlotOf(d);
    if (slot >= 0)
        Trace("dialog %s %d %s", note == sys::DialogNote::Line ? "line" : "row", slot, text);
}

// Every dialog's procedure goes through here, which traces the buttons pressed.
std::array<sys::DialogProc, kDialogSlotCount> Procs{};

void Dispatch(DialogHandle d, sys::DialogEvent e, int control, void* user) {
    // The slot travels in the user pointer and is not looked up in windows. Destroy has already
    // emptied that entry when the Destroy event arrives, and the procedures that read their fields
    // then would otherwise miss it. A negative value becomes a huge size_t and fails the range
    // test.
    const auto slot = static_cast<size_t>(reinterpret_cast<intptr_t>(user));
    if (slot >= Procs.size() || !Procs[slot]) return;
    if (e == sys::DialogEvent::Command) Trace("dialog command %zu %d", slot, control);
    Procs[slot](d, e, control, nullptr);
}

// The common start of every opener: the dialog from its layout with its texts, its handle
// in the slot, the slot's command and completion cleared, centred and shown. 0 when the
// slot is taken or the dialog cannot be made.
DialogHandle Open(int slot, const char* title, sys::DialogProc proc) {
    const DialogLayout* layout = DialogLayoutFor(slot);
    // The layout is tested first: it is null for a slot out of range, which keeps windows from
    // being indexed with one. A taken slot returns here, before the running dialog's procedure,
    // command or completion is touched.
    if (!layout || Dialogs.windows[slot] != 0) return 0;
    std::vector<sys::DialogControlDef> controls;
    for (size_t i = 0; i < layout->controlCount; ++i) {
        const DialogLayoutControl& c = layout->controls[i];
        controls.push_back({c.id, c.kind, c.x, c.y, c.width, c.height,
                            c.stringId >= 0 ? LanguageString(c.stringId) : "", c.limit, c.password,
                            c.hidden});
    }
    // The definition points into the vector, so it is built after the last push_back; growing the
    // vector later could move the data.
    const sys::DialogDef def{layout->width, layout->height, layout->icon, controls.data(),
                             controls.size()};
    sys::DialogSetObserver(TraceNote);
    // Set before the creation so that events sent while the window is being made already reach the
    // right procedure.
    Procs[slot] = proc;
    const DialogHandle d = sys::DialogCreate(slot, def, title, Dispatch,
                                             reinterpret_cast<void*>(static_cast<intptr_t>(slot)));
    if (d == 0) return 0;
    Trace("dialog open %d %s", slot, title ? title : "");
    Dialogs.windows[slot] = d;
    // Clears what an earlier dialog in this slot left behind; a completion nobody fetched would
    // otherwise end the new dialog at the first poll.
    Dialogs.commands[slot] = kDialogCommandNone;
    Dialogs.completions[slot] = kDialogOpen;
    // Needs the handle stored above, since CenterDialog finds the window through the slot. The two
    // zeros ask for the current view size.
    Dialogs.CenterDialog(slot, 0, 0);
    return d;
}

void GameListColumnsOf(DialogHandle d) {
    for (int i = 0; i < kGameListColumns; ++i) {
        std::string head = LanguageString(kGameListHeaders[i]);
        if (i == 0) head += kGameListHeadPad;
        // Columns 1 to 3 are centred; the first and the last of the five stay left-aligned.
        const bool centred = i >= 1 && i <= 3;
        AddListColumn(d, kGameListView, i, head.c_str(),
                      centred ? sys::DialogColumnAlign::Centre : sys::DialogColumnAlign::Left);
    }
}

void ChatListsOf(DialogHandle d) {
    sys::DialogSetHorizontalExtent(d, kChatList, kChatListExtent);
    AddListColumn(d, kUserListView, 0, kUserListHeader, sys::DialogColumnAlign::Left);
}

std::string ScoreLine(int stringId, int score) {
    std::string line = LanguageString(stringId);
    line += ' ';
    // A score of 0 or less leaves the number out, so the line ends with the space after its label;
    // 1200 gives the label, a space and "1200".
    if (score > 0) line += std::to_string(score);
    return line;
}

// A getter's outcome once: 0 while open, then what closing left, cleared.
uint8_t TakeCompletion(int slot) {
    // The reset makes a second call return 0 again, so 0 can mean still open or already fetched. A
    // caller has to act on the first other value.
    const uint8_t c = Dialogs.completions[slot];
    Dialogs.completions[slot] = kDialogOpen;
    return c;
}

void Post(int slot, sys::DialogPostOp op) {
    // Asks the dialog layer for the handle instead of reading Dialogs.windows, a plain array that
    // the main thread changes while network threads may be posting. An empty slot drops the
    // operation.
    const DialogHandle d = sys::DialogInSlot(slot);
    if (d != 0) sys::DialogPost(d, op);
}

sys::DialogPostOp Op(sys::DialogPostKind kind, int control, const char* text = nullptr) {
    sys::DialogPostOp op;
    op.kind = kind;
    op.control = control;
    // The text is copied into the operation and cut to its size, so the caller may reuse its own
    // buffer as soon as the call returns.
    if (text) std::snprintf(op.text, sizeof op.text, "%s", text);
    return op;
}

}  // namespace

DialogManager::DialogManager() = default;
DialogManager::~DialogManager() = default;

bool DialogManager::ForwardMessage(const sys::Message& message) {
    // The new size is packed in lParam, width in the low 16 bits and height in the high ones:
    // 0x04000500 is 1280 by 1024. The message is still passed on afterwards.
    if (message.message == sys::WM_DISPLAYCHANGE) {
        const int w = static_cast<int>(static_cast<uint32_t>(message.lParam) & 0xFFFF);
        const int h = static_cast<int>((static_cast<uint32_t>(message.lParam) >> 16) & 0xFFFF);
        for (int slot = 0; slot < kDialogSlotCount; ++slot) CenterDialog(slot, w, h);
    }
    return sys::DialogForwardMessage(message);
}

void DialogManager::Setup(int w, int h) {
    // The size serves CenterDialog as a fallback. A back end that does not start is reported on
    // stderr only; the caller gets no error from here.
    width = w;
    height = h;
    sys::DialogSetCodePage(LanguageCodePage());
    if (!sys::DialogStartBackend()) std::fprintf(stderr, "dialogs: cannot be shown\n");
}

// The game view is what the dialogs stand on; the display shows it scaled and centred,
// so the middle of the game is the middle of the view in every mode.
void DialogManager::CenterDialog(int slot, int newWidth, int newHeight) {
    if (slot < 0 || slot >= kDialogSlotCount) return;
    const DialogHandle d = windows[slot];
    if (!DialogExists(d)) return;
    // Each dimension falls back by itself when it is not positive, but the back end is asked for
    // the view size just when both are missing.
    int w = newWidth > 0 ? newWidth : width;
    int h = newHeight > 0 ? newHeight : height;
    // The view as the display now shows it, when the back end knows it.
    if (newWidth <= 0 && newHeight <= 0) sys::DialogViewSize(&w, &h);
    int dw = 0, dh = 0;
    sys::DialogPosition(d, nullptr, nullptr, &dw, &dh);
    // Half of the space left over on each axis: a dialog 300 wide in a view of 640 goes to x =
    // 170. One larger than the view gets a negative position.
    sys::DialogMove(d, (w - dw) / 2, (h - dh) / 2);
}

int DialogManager::ShowTextInput(const char* title, const char* text, int maxLength) {
    editLimit = maxLength;
    CopyTo(inputText, text);
    const DialogHandle d = Open(DialogTextInput, title, TextInputProc);
    if (d == 0) return -1;
    // A negative length becomes 0 first, as the cast to size_t would turn it into a huge limit.
    // Whatever the limit, TextInputProc reads back at most kTextInputReadChars characters.
    sys::DialogSetEditLimit(d, kTextInputEdit, static_cast<size_t>(std::max(0, maxLength)));
    DialogSetText(d, kTextInputEdit, text);
    return 0;
}

int DialogManager::ShowHiScoreSend(const char* title, const char* name, const char* address,
                                   const char* email, int firstScore, int secondScore) {
    CopyTo(hiscoreName, name);
    CopyTo(hiscoreAddress, address);
    CopyTo(hiscoreEmail, email);
    scores = {firstScore, secondScore};
    const DialogHandle d = Open(DialogHiScoreSend, title, HiScoreProc);
    if (d == 0) return -1;
    // The fields are filled from the stored copies, so they show at most 31 characters, as many as
    // are read back at the end.
    DialogSetText(d, kHiScoreNameEdit, hiscoreName.data());
    DialogSetText(d, kHiScoreAddressEdit, hiscoreAddress.data());
    DialogSetText(d, kHiScoreEmailEdit, hiscoreEmail.data());
    DialogSetText(d, kHiScoreFirstText, ScoreLine(122, firstScore).c_str());
    DialogSetText(d, kHiScoreSecondText, ScoreLine(123, secondScore).c_str());
    return 0;
}

int DialogManager::ShowNetOptions(const char* title, const char* const texts[kNetOptionTextCount]) {
    for (int i = 0; i < kNetOptionTextCount; ++i)
        CopyTo(optionTexts[i], texts ? texts[i] : nullptr);
    // Editing happens on a copy, so a cancelled dialog leaves NetOptionsBlock unchanged.
    NetOptionsWork = NetOptionsBlock;
    const DialogHandle d = Open(DialogNetOptions, title, NetOptionsProc);
    if (d == 0) return -1;
    for (const char* t : kGameTimes) sys::DialogAddItem(d, kOptionGameTimeList, t);
    // Both lists get optionTexts[4] to [6], so their stored values run from 0 to 2.
    for (int list : {kOptionChickensList, kOptionAmmunitionList})
        for (int i = kFirstChoiceText; i < kNetOptionTextCount; ++i)
            sys::DialogAddItem(d, list, optionTexts[i].data());
    // The low byte of the range is the highest index, not the count: a range of 9 gives ten
    // entries, "1" to "10", stored as 0 to 9.
    const int levels = (Work(kNetOptionLevel).range & kLevelRangeMask) + 1;
    for (int i = 1; i <= levels; ++i)
        sys::DialogAddItem(d, kOptionLevelList, std::to_string(i).c_str());
    for (int i = 0; i < kMaxPlayersChoices; ++i)
        sys::DialogAddItem(d, kOptionMaxPlayersList,
                           std::to_string(i + kNetOptionMaxPlayersBase).c_str());
    // The selections come after the lists are filled, because they refer to entries by index.
    sys::DialogSelectItem(d, kOptionGameTimeList, Work(kNetOptionGameTime).value);
    sys::DialogSelectItem(d, kOptionChickensList, Work(kNetOptionChickens).value);
    sys::DialogSelectItem(d, kOptionAmmunitionList, Work(kNetOptionAmmunition).value);
    sys::DialogSelectItem(d, kOptionLevelList, Work(kNetOptionLevel).value);
    sys::DialogSelectItem(d, kOptionMaxPlayersList, Work(kNetOptionMaxPlayers).value);
    sys::DialogSetSliderRange(d, kOptionSpeedSlider, kSpeedLow, kSpeedHigh, kSpeedTick);
    sys::DialogSetSliderPosition(d, kOptionSpeedSlider, Work(kNetOptionSpeed).value);
    return 0;
}

int DialogManager::ShowSession(const char* title, const char* name, const char* password,
                               int flags) {
    const DialogHandle d = Open(DialogSession, title, SessionProc);
    if (d == 0) return -1;
    DialogSetText(d, kSessionNameEdit, name);
    DialogSetText(d, kSessionPasswordEdit, password);
    // The flags are bits: 1 locks the name, 2 the password, 3 both. A caller that locks the name
    // must supply one, as SessionProc ignores OK while the name is empty.
    DialogEnableControl(d, kSessionNameEdit, (flags & kSessionNameDisabled) == 0);
    DialogEnableControl(d, kSessionPasswordEdit, (flags & kSessionPasswordDisabled) == 0);
    return 0;
}

int DialogManager::ShowSearchHost(const char* title, const char* address) {
    CopyTo(searchAddress, address);
    const DialogHandle d = Open(DialogSearchHost, title, SearchProc);
    if (d == 0) return -1;
    DialogSetText(d, kSearchAddressEdit, address);
    GameListColumnsOf(d);
    return 0;
}

int DialogManager::ShowLocalChat(const char* title) {
    editLimit = kChatEditChars;
    const DialogHandle d = Open(DialogLocalChat, title, LocalChatProc);
    if (d == 0) return -1;
    ChatListsOf(d);
    return 0;
}

int DialogManager::ShowInternetChat(const char* title) {
    editLimit = kChatEditChars;
    const DialogHandle d = Open(DialogInternetChat, title, LobbyChatProc);
    if (d == 0) return -1;
    ChatListsOf(d);
    GameListColumnsOf(d);
    return 0;
}

int DialogManager::ShowConnecting(const char* title) {
    return Open(DialogConnecting, title, ConnectingProc) != 0 ? 0 : -1;
}

int DialogManager::ShowMessage(const char* title, const char* text) {
    // The buffer holds 99 characters and a terminator; a longer message is shown and traced cut to
    // that.
    CopyTo(messageText, text);
    const DialogHandle d = Open(DialogMessage, title, MessageProc);
    if (d == 0) return -1;
    DialogSetText(d, kConnectingText, messageText.data());
    Trace("dialog text %d %s", DialogMessage, messageText.data());
    return 0;
}

int DialogManager::GetTextInputResult(char* text, size_t size) {
    if (TakeCompletion(DialogTextInput) == kDialogOpen) return 0;
    // Copied after Cancel too. The buffer then still holds the text the dialog was opened with,
    // because TextInputProc replaces it on OK alone.
    CopyOut(text, size, inputText.data());
    return commands[DialogTextInput] == 1 ? 1 : -1;
}

int DialogManager::GetHiScoreSendResult(char* name, size_t nameSize, char* address,
                                        size_t addressSize, char* email, size_t emailSize) {
    const uint8_t c = TakeCompletion(DialogHiScoreSend);
    // On 0 and on cancel the caller's buffers are left untouched.
    if (c == kDialogConfirmed) {
        CopyOut(name, nameSize, hiscoreName.data());
        CopyOut(address, addressSize, hiscoreAddress.data());
        CopyOut(email, emailSize, hiscoreEmail.data());
    }
    return c;
}

int DialogManager::GetNetOptionsResult() {
    const uint8_t c = TakeCompletion(DialogNetOptions);
    // The accepted options become current here, not at the press of OK, so they take effect once
    // the result is polled.
    if (c == kDialogConfirmed) NetOptionsBlock = NetOptionsWork;
    return c;
}

int DialogManager::GetSessionResult(char* name, size_t nameSize, char* password,
                                    size_t passwordSize) {
    const uint8_t c = TakeCompletion(DialogSession);
    if (c == kDialogConfirmed) {
        CopyOut(name, nameSize, sessionName.data());
        CopyOut(password, passwordSize, sessionPassword.data());
    }
    return c;
}

int DialogManager::GetConnectingClosed() {
    return TakeCompletion(DialogConnecting) == kDialogOpen ? 0 : 1;
}

int DialogManager::GetMessageResult() {
    return TakeCompletion(DialogMessage) == kDialogOpen ? 0 : 1;
}

// Called directly, without Close, this leaves the completion at kDialogOpen, so the getters go on
// returning 0 as if the dialog were still open.
void DialogManager::Destroy(int slot) {
    if (slot < 0 || slot >= kDialogSlotCount) return;
    const DialogHandle d = windows[slot];
    if (d == 0) return;
    // Emptied before the window is destroyed, so a nested call from an event during the
    // destruction returns at once instead of destroying it twice.
    windows[slot] = 0;
    sys::DialogDestroy(d);
    Trace("dialog close %d %d", slot, completions[slot]);
}

// Changes visibility alone: the handle stays in the slot, so Open still refuses a second dialog
// there.
void DialogManager::Hide(int slot) {
    if (slot >= 0 && slot < kDialogSlotCount) sys::DialogShow(windows[slot], false);
}

void DialogManager::Show(int slot) {
    if (slot >= 0 && slot < kDialogSlotCount) sys::DialogShow(windows[slot], true);
}

void AddListColumn(DialogHandle dialog, int list, int column, const char* header,
                   sys::DialogColumnAlign align) {
    sys::ListAddColumn(dialog, list, column, header, align);
}

void PostChatLine(int slot, const char* text) {
    sys::DialogPostOp op = Op(sys::DialogPostKind::AppendLine, kChatList, text);
    // For this kind of operation index carries the number of lines to keep; in PostListRowText it
    // carries the column.
    op.index = kChatListLines;
    Post(slot, op);
}

void PostListClear(int slot, int list) {
    Post(slot, Op(sys::DialogPostKind::ClearRows, list));
}

void PostListRow(int slot, int list, const char* text, int image, void* data) {
    sys::DialogPostOp op = Op(sys::DialogPostKind::AddRow, list, text);
    op.image = image;
    // The pointer is the row's key: PostListRowText and PostListRowDelete name the row by it, so
    // they do not depend on a row number that may have shifted before they are applied.
    op.data = data;
    Post(slot, op);
}

void PostListRowText(int slot, int list, void* data, int column, const char* text, int image) {
    sys::DialogPostOp op = Op(sys::DialogPostKind::SetRowByData, list, text);
    op.index = column;
    op.image = image;
    op.data = data;
    Post(slot, op);
}

void PostListRowDelete(int slot, int list, void* data) {
    sys::DialogPostOp op = Op(sys::DialogPostKind::DeleteRowByData, list);
    op.data = data;
    Post(slot, op);
}

void PostEnableControl(int slot, int control, bool enabled) {
    sys::DialogPostOp op = Op(sys::DialogPostKind::Enable, control);
    op.flag = enabled;
    Post(slot, op);
}

void ResetDialogManagerState() {
    // The windows go first, while their handles are still known. The assignment comes last,
    // because closing a dialog can write its fields into Dialogs. It also puts the size back to
    // 640 by 480, so Setup has to run again for another one.
    for (int i = 0; i < kDialogSlotCount; ++i) Dialogs.Destroy(i);
    sys::ResetDialogState();
    Dialogs = DialogManager();
}
