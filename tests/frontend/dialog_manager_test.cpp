// The dialog model: openers, the command rules of each dialog and getters that answer once.
#include "frontend/dialog_manager.h"

#include <gtest/gtest.h>

#include <string>
#include <thread>

#include "common/dialog_testing.h"
#include "common/game_state_reset.h"
#include "frontend/language_strings.h"
#include "sys/dialog.h"
#include "sys/dialog_manual.h"

namespace {

// Drives the dialog manager on the null dialog backend, with test helpers and key presses standing
// in for the user. A test opens a dialog with a Show call, which fills its slot in the global
// Dialogs, then types or presses and asks that dialog's getter for the outcome. The getter gives 0
// while the dialog is open, a non-zero answer once after it closes, then 0 again. Window handles,
// commands and completions are indexed by slot and shared through Dialogs, so the fixture resets
// them around every test. Posts from other threads take effect only when they are applied.
class DialogModel : public ::testing::Test {
protected:
    void SetUp() override {
        ResetGameState();
        sys::SetDialogBackend(sys::Backend::Null);
    }
    // Several tests finish with a dialog still open. Its slot would stay occupied, and a later
    // Show for the same slot would return -1, so the manager is cleared here.
    void TearDown() override {
        ResetDialogManagerState();
        sys::SetDialogBackend(sys::Backend::Null);
    }
};

TEST_F(DialogModel, SessionDialogReadsWithinItsFieldsAndAnswersOnce) {
    ASSERT_EQ(Dialogs.ShowSession("T", "", "", 0), 0);
    // A slot holds one dialog.
    EXPECT_EQ(Dialogs.ShowSession("T", "", "", 0), -1);
    // Both buffers are larger than what the fields accept, so any shortening seen below comes from
    // the dialog and not from the size passed to the getter.
    char name[40];
    char password[20];
    // OK with an empty name keeps the dialog open.
    DialogTestPress(DialogSession, kDialogButtonOk);
    // The 0 means no answer yet: OK was refused, so the window handle stays non-zero and nothing
    // has been consumed.
    EXPECT_EQ(Dialogs.GetSessionResult(name, sizeof name, password, sizeof password), 0);
    EXPECT_NE(Dialogs.windows[DialogSession], 0u);
    // The name field keeps 24 of these 30 characters.
    DialogTestType(DialogSession, kSessionNameEdit, std::string(30, 'n').c_str());
    // Sixteen characters are typed and fifteen are read back, so the final f is lost.
    DialogTestType(DialogSession, kSessionPasswordEdit, "0123456789abcdef");
    EXPECT_EQ(DialogTestControl(DialogSession, kSessionNameEdit).text, std::string(24, 'n'));
    DialogTestPress(DialogSession, kDialogButtonOk);
    EXPECT_EQ(Dialogs.windows[DialogSession], 0u);
    EXPECT_EQ(Dialogs.GetSessionResult(name, sizeof name, password, sizeof password), 1);
    EXPECT_EQ(std::string(name), std::string(24, 'n'));
    EXPECT_EQ(std::string(password), "0123456789abcde");
    // The answer was taken by the previous call. A caller that needs it later has to keep it.
    EXPECT_EQ(Dialogs.GetSessionResult(name, sizeof name, password, sizeof password), 0);
    // A disabled name field cannot be typed into; the close box cancels.
    ASSERT_EQ(Dialogs.ShowSession("T", "Room", "", kSessionNameDisabled), 0);
    DialogTestType(DialogSession, kSessionNameEdit, "Other");
    EXPECT_EQ(DialogTestControl(DialogSession, kSessionNameEdit).text, "Room");
    DialogTestCloseBox(DialogSession);
    // Cancelling answers 2, which a caller can tell apart from both OK (1) and no answer (0).
    EXPECT_EQ(Dialogs.GetSessionResult(name, sizeof name, password, sizeof password), 2);
}

TEST_F(DialogModel, OptionsConnectingAndStaleHandles) {
    // NetOptionsBlock holds the settings in force and NetOptionsWork the copy being edited.
    // Opening copies the 3 across; the edit to 1 touches only the copy, so after Cancel the block
    // still reads 3.
    Dialogs.NetOptionsBlock[kNetOptionLevel].value = 3;
    const char* texts[kNetOptionTextCount] = {"a", "b", "c", "d", "e", "f", "g"};
    ASSERT_EQ(Dialogs.ShowNetOptions("O", texts), 0);
    EXPECT_EQ(Dialogs.NetOptionsWork[kNetOptionLevel].value, 3);
    Dialogs.NetOptionsWork[kNetOptionLevel].value = 1;
    DialogTestPress(DialogNetOptions, kDialogButtonCancel);
    EXPECT_EQ(Dialogs.GetNetOptionsResult(), 2);
    EXPECT_EQ(Dialogs.NetOptionsBlock[kNetOptionLevel].value, 3);
    EXPECT_EQ(Dialogs.GetNetOptionsResult(), 0);

    ASSERT_EQ(Dialogs.ShowConnecting("C"), 0);
    // Kept past the close, to show below that a handle names one dialog and not its slot.
    const DialogHandle first = Dialogs.windows[DialogConnecting];
    EXPECT_EQ(Dialogs.GetConnectingClosed(), 0);
    DialogTestPress(DialogConnecting, kDialogButtonCancel);
    // The command can still be read after the dialog has closed.
    EXPECT_EQ(Dialogs.commands[DialogConnecting], kDialogCommandCancel);
    EXPECT_EQ(Dialogs.GetConnectingClosed(), 1);
    // A 0 here does not mean the dialog is open: the close was already reported. Code that polls
    // this must act on the first 1.
    EXPECT_EQ(Dialogs.GetConnectingClosed(), 0);
    // The next dialog in the slot is not reached through the old handle.
    ASSERT_EQ(Dialogs.ShowConnecting("C"), 0);
    EXPECT_FALSE(DialogExists(first));
    EXPECT_TRUE(DialogExists(Dialogs.windows[DialogConnecting]));
    // A window that cannot be created gives the same -1 as an occupied slot, and leaves the slot
    // at 0 so that it can be used again.
    DialogTestFailNextOpen(DialogSearchHost);
    EXPECT_EQ(Dialogs.ShowSearchHost("S", ""), -1);
    EXPECT_EQ(Dialogs.windows[DialogSearchHost], 0u);
}

TEST_F(DialogModel, ListRowsInsertChangeAndReadBack) {
    ASSERT_EQ(Dialogs.ShowSearchHost("S", "an address longer than thirty-two characters"), 0);
    const DialogHandle d = Dialogs.windows[DialogSearchHost];
    // Text passed in by the opener is cut to the field's limit just as typed text is.
    EXPECT_EQ(DialogTestControl(DialogSearchHost, kSearchAddressEdit).text.size(),
              static_cast<size_t>(kSearchAddressFieldChars));
    int data = 0;
    // Column 0 creates a row; the other columns only fill in a row that exists. With the list
    // empty, setting column 1 of row 0 is therefore refused.
    EXPECT_FALSE(ListSetItem(d, kGameListView, 0, 1, "sub", 0, nullptr));  // no row yet
    EXPECT_TRUE(ListSetItem(d, kGameListView, 0, 0, "row", 1, &data));
    // This call passes image 0 and no data, yet the row keeps image 1 and &data from its creation:
    // a call for a later column changes only that column's text.
    EXPECT_TRUE(ListSetItem(d, kGameListView, 0, 4, "last", 0, nullptr));
    // Only row 0 exists, so the next row that may be added is 1. Row 2 would leave a hole and is
    // refused.
    EXPECT_FALSE(ListSetItem(d, kGameListView, 2, 0, "gap", 0, nullptr));
    // Columns count from 0, so kGameListColumns is one past the last.
    EXPECT_FALSE(ListSetItem(d, kGameListView, 0, kGameListColumns, "x", 0, nullptr));
    EXPECT_EQ(ListRowCount(d, kGameListView), 1);
    EXPECT_EQ(ListGetData(d, kGameListView, 0), &data);
    // A row past the end or below zero gives null, so the -1 that ListSelectedRow returns for no
    // selection can be passed on directly.
    EXPECT_EQ(ListGetData(d, kGameListView, 1), nullptr);
    EXPECT_EQ(ListGetData(d, kGameListView, -1), nullptr);
    const auto rows = DialogTestRows(DialogSearchHost, kGameListView);
    ASSERT_EQ(rows.size(), 1u);
    EXPECT_EQ(rows[0].columns[0], "row");
    EXPECT_EQ(rows[0].columns[4], "last");
    EXPECT_EQ(rows[0].image, 1);
    EXPECT_EQ(ListSelectedRow(d, kGameListView), -1);
    Dialogs.Destroy(DialogSearchHost);
    // The handle is stale now, and the count through it is 0 rather than an error.
    EXPECT_EQ(ListRowCount(d, kGameListView), 0);
}

TEST_F(DialogModel, TextInputKeepsAnEmptyNameAndAnswersEachWayOnce) {
    char text[40];
    // One way of closing the dialog: the text typed first, the action, the getter's result and the
    // text it hands back. The action is a plain function pointer, so its lambdas cannot capture
    // and reach the dialog through the global Dialogs.
    struct Case {
        const char* what;
        const char* typed;
        void (*act)();
        int result;
        const char* read;
    };
    // Cancelling answers -1 here, not the 2 of the session dialog, and hands back the opener's
    // text: Cy is typed but Nick is read.
    const Case cases[] = {
        {"OK", "Ann", [] { DialogTestPress(DialogTextInput, kDialogButtonOk); }, 1, "Ann"},
        {"Enter", "Bob",
         [] { sys::DialogPressKey(Dialogs.windows[DialogTextInput], sys::DialogKey::Enter); }, 1,
         "Bob"},
        {"Cancel", "Cy", [] { DialogTestPress(DialogTextInput, kDialogButtonCancel); }, -1, "Nick"},
        {"Esc", "Cy",
         [] { sys::DialogPressKey(Dialogs.windows[DialogTextInput], sys::DialogKey::Escape); }, -1,
         "Nick"},
        {"close box", "Cy", [] { DialogTestCloseBox(DialogTextInput); }, -1, "Nick"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        // The same slot is opened again on each pass, which succeeds only because the previous
        // pass really closed its dialog.
        ASSERT_EQ(Dialogs.ShowTextInput("Name", "Nick", 10), 0);
        EXPECT_EQ(DialogTestControl(DialogTextInput, kTextInputEdit).text, "Nick");
        DialogTestType(DialogTextInput, kTextInputEdit, c.typed);
        c.act();
        EXPECT_EQ(Dialogs.windows[DialogTextInput], 0u);
        EXPECT_EQ(Dialogs.GetTextInputResult(text, sizeof text), c.result);
        EXPECT_STREQ(text, c.read);
        EXPECT_EQ(Dialogs.GetTextInputResult(text, sizeof text), 0);
    }
    // The field takes the maximum length; OK with it empty keeps the dialog open.
    ASSERT_EQ(Dialogs.ShowTextInput("Name", "", 10), 0);
    // Sixteen letters against a limit of 10 leave the first ten.
    DialogTestType(DialogTextInput, kTextInputEdit, "abcdefghijklmnop");
    EXPECT_EQ(DialogTestControl(DialogTextInput, kTextInputEdit).text, "abcdefghij");
    // Typing replaces the whole content, so an empty string clears the field.
    DialogTestType(DialogTextInput, kTextInputEdit, "");
    DialogTestPress(DialogTextInput, kDialogButtonOk);
    EXPECT_EQ(Dialogs.GetTextInputResult(text, sizeof text), 0);
    EXPECT_NE(Dialogs.windows[DialogTextInput], 0u);
}

TEST_F(DialogModel, HighScoreFormReadsItsFieldsBackWithinTheirLimits) {
    ASSERT_EQ(Dialogs.ShowHiScoreSend("Send", "Ann", "Town", "a@b", 1250, 0), 0);
    // The score is appended to language string 122 after a space. The second line, checked next,
    // has nothing after the space that follows string 123.
    EXPECT_EQ(DialogTestControl(DialogHiScoreSend, kHiScoreFirstText).text,
              std::string(LanguageString(122)) + " 1250");
    EXPECT_EQ(DialogTestControl(DialogHiScoreSend, kHiScoreSecondText).text,
              std::string(LanguageString(123)) + " ");
    DialogTestType(DialogHiScoreSend, kHiScoreNameEdit, std::string(40, 'n').c_str());
    DialogTestType(DialogHiScoreSend, kHiScoreEmailEdit, "new@mail");
    DialogTestPress(DialogHiScoreSend, kDialogButtonOk);
    char name[40], address[40], email[40];
    EXPECT_EQ(Dialogs.GetHiScoreSendResult(name, sizeof name, address, sizeof address, email,
                                           sizeof email),
              1);
    EXPECT_EQ(std::string(name), std::string(kHiScoreFieldChars, 'n'));
    // A field nobody typed in returns the text the opener gave it.
    EXPECT_STREQ(address, "Town");
    EXPECT_STREQ(email, "new@mail");
    EXPECT_EQ(Dialogs.GetHiScoreSendResult(name, sizeof name, address, sizeof address, email,
                                           sizeof email),
              0);
    // Cancel and the close box must be indistinguishable to the caller, even when the form was
    // opened with empty fields.
    for (const bool closeBox : {false, true}) {
        ASSERT_EQ(Dialogs.ShowHiScoreSend("Send", "", "", "", 0, 0), 0);
        if (closeBox)
            DialogTestCloseBox(DialogHiScoreSend);
        else
            DialogTestPress(DialogHiScoreSend, kDialogButtonCancel);
        EXPECT_EQ(Dialogs.GetHiScoreSendResult(name, sizeof name, address, sizeof address, email,
                                               sizeof email),
                  2);
    }
}

TEST_F(DialogModel, OptionsDialogWritesItsChoicesBackIntoTheWorkingCopy) {
    Dialogs.NetOptionsBlock[kNetOptionGameTime].value = 2;
    Dialogs.NetOptionsBlock[kNetOptionSpeed].value = 120;
    // The first number is the chosen level, the second its range. The low byte of 0x0105 is 5,
    // which gives the list six entries, 0 to 5.
    Dialogs.NetOptionsBlock[kNetOptionLevel] = {1, 0x0105};
    Dialogs.NetOptionsBlock[kNetOptionMaxPlayers].value = 2;
    const char* texts[kNetOptionTextCount] = {"", "", "", "", "Few", "Some", "Many"};
    ASSERT_EQ(Dialogs.ShowNetOptions("O", texts), 0);
    const DialogHandle d = Dialogs.windows[DialogNetOptions];
    EXPECT_EQ(sys::DialogItemCount(d, kOptionGameTimeList), 5);
    // The last three texts fill this list in order, so item 2 is texts[6].
    EXPECT_EQ(sys::DialogItemText(d, kOptionChickensList, 2), "Many");
    EXPECT_EQ(sys::DialogItemCount(d, kOptionLevelList), 6);  // the range's low byte + 1
    EXPECT_EQ(sys::DialogItemText(d, kOptionMaxPlayersList, 0), "2");
    EXPECT_EQ(sys::DialogSelectedItem(d, kOptionGameTimeList), 2);
    EXPECT_EQ(sys::DialogSliderPosition(d, kOptionSpeedSlider), 120);
    EXPECT_TRUE(sys::DialogControlHidden(d, kNetOptionsControl1074));
    // The picks differ from the opening values, and the two list picks are the last entries: 4 of
    // five game times and 5 of six levels. An off-by-one in reading the selection back would show.
    sys::DialogPick(d, kOptionGameTimeList, 4);
    sys::DialogPick(d, kOptionSpeedSlider, 170);
    sys::DialogPick(d, kOptionLevelList, 5);
    DialogTestPress(DialogNetOptions, kDialogButtonOk);
    EXPECT_EQ(Dialogs.GetNetOptionsResult(), 1);
    // OK is what carries the choices into the block; the cancelled dialog in the earlier test left
    // it alone.
    EXPECT_EQ(Dialogs.NetOptionsBlock[kNetOptionGameTime].value, 4);
    EXPECT_EQ(Dialogs.NetOptionsBlock[kNetOptionSpeed].value, 170);
    EXPECT_EQ(Dialogs.NetOptionsBlock[kNetOptionLevel].value, 5);
    // This control was not touched, and its value survives the trip into the dialog and back.
    EXPECT_EQ(Dialogs.NetOptionsBlock[kNetOptionMaxPlayers].value, 2);
    ASSERT_EQ(Dialogs.ShowNetOptions("O", texts), 0);
    DialogTestCloseBox(DialogNetOptions);
    EXPECT_EQ(Dialogs.GetNetOptionsResult(), 2);
}

TEST_F(DialogModel, ChatDialogsGiveTheirCommandsAndStayOpen) {
    struct Case {
        int slot;
        int control;  // 0: Enter
        int command;
    };
    const Case cases[] = {
        {DialogLocalChat, 0, kChatCommandSend},
        {DialogLocalChat, kStartGameButton, kChatCommandStartGame},
        {DialogInternetChat, 0, kLobbyCommandSend},
        {DialogInternetChat, kRefreshButton, kLobbyCommandRefresh},
        {DialogInternetChat, kSearchJoinButton, kLobbyCommandJoin},
        {DialogInternetChat, kSearchCreateButton, kLobbyCommandCreate},
        {DialogInternetChat, kSearchOptionsButton, kLobbyCommandOptions},
        {DialogInternetChat, kWhisperButton, kLobbyCommandWhisper},
    };
    // Two dialogs can be open together because they occupy different slots.
    ASSERT_EQ(Dialogs.ShowLocalChat("Room"), 0);
    ASSERT_EQ(Dialogs.ShowInternetChat("Lobby"), 0);
    for (const Case& c : cases) {
        SCOPED_TRACE(c.command);
        const DialogHandle d = Dialogs.windows[c.slot];
        if (c.control == 0) {
            // Enter is tested as the send key of the edit field, so the focus is placed there
            // first.
            sys::DialogSetFocus(d, kChatEdit);
            sys::DialogPressKey(d, sys::DialogKey::Enter);
        } else {
            DialogTestPress(c.slot, c.control);
        }
        // The slot holds the latest command, and each case expects a different one from the case
        // before it in that slot, so a press that did nothing would be noticed.
        EXPECT_EQ(Dialogs.commands[c.slot], c.command);
        EXPECT_TRUE(DialogExists(d));
    }
    const DialogHandle room = Dialogs.windows[DialogLocalChat];
    EXPECT_EQ(sys::DialogEditLimit(room, kChatEdit), static_cast<size_t>(kChatEditChars));
    EXPECT_EQ(sys::DialogHorizontalExtent(room, kChatList), kChatListExtent);
    EXPECT_EQ(sys::ListColumnCount(room, kUserListView), 1);
    EXPECT_EQ(sys::ListColumnCount(Dialogs.windows[DialogInternetChat], kGameListView),
              kGameListColumns);
    // Cancel is the exception among the chat buttons: it records its command and also closes the
    // dialog and frees the slot.
    DialogTestPress(DialogLocalChat, kDialogButtonCancel);
    EXPECT_EQ(Dialogs.commands[DialogLocalChat], kDialogCommandCancel);
    EXPECT_EQ(Dialogs.completions[DialogLocalChat], DialogCancelled);
    EXPECT_EQ(Dialogs.windows[DialogLocalChat], 0u);
}

TEST_F(DialogModel, NetworkThreadsPostToTheDialogNowInTheSlot) {
    ASSERT_EQ(Dialogs.ShowLocalChat("Room"), 0);
    const DialogHandle room = Dialogs.windows[DialogLocalChat];
    // Only the addresses matter. They identify the list rows, and the values are not read.
    int ann = 0, bob = 0;
    std::thread network([&] {
        // More lines than the list keeps. The count stops at kChatListLines and the last line is
        // still 119, so older lines make room for newer ones.
        for (int i = 0; i < 120; ++i) PostChatLine(DialogLocalChat, std::to_string(i).c_str());
        PostListRow(DialogLocalChat, kUserListView, "Ann", kListIconUser, &ann);
        PostListRow(DialogLocalChat, kUserListView, "Bob", kListIconUser, &bob);
        // The row is found by its data pointer, not its index. Bob is in row 1 at this point and
        // moves to row 0 once Ann is deleted.
        PostListRowText(DialogLocalChat, kUserListView, &bob, 0, "Bobby", kListIconBusyUser);
        PostListRowDelete(DialogLocalChat, kUserListView, &ann);
        PostEnableControl(DialogLocalChat, kStartGameButton, false);
        // No dialog is open in this slot, and the post has to pass without effect.
        PostChatLine(DialogSearchHost, "nobody there");
    });
    network.join();
    // Joining first guarantees that every post is queued before this call applies them on the
    // test's own thread.
    sys::DialogApplyPosts();
    EXPECT_EQ(sys::DialogItemCount(room, kChatList), kChatListLines);
    EXPECT_EQ(sys::DialogItemText(room, kChatList, kChatListLines - 1), "119");
    EXPECT_EQ(ListRowCount(room, kUserListView), 1);
    EXPECT_EQ(sys::ListItemText(room, kUserListView, 0, 0), "Bobby");
    EXPECT_EQ(sys::ListItemImage(room, kUserListView, 0), kListIconBusyUser);
    EXPECT_FALSE(sys::DialogControlEnabled(room, kStartGameButton));
    // Posts for a dialog closed before they were applied are dropped.
    PostChatLine(DialogLocalChat, "late");
    // The line was posted for the dialog destroyed here. The new one in the same slot must stay
    // empty, so a post belongs to the dialog present when it was made, not to the slot.
    Dialogs.Destroy(DialogLocalChat);
    ASSERT_EQ(Dialogs.ShowLocalChat("Room"), 0);
    sys::DialogApplyPosts();
    EXPECT_EQ(sys::DialogItemCount(Dialogs.windows[DialogLocalChat], kChatList), 0);
}

TEST_F(DialogModel, MessageBoxClosesEveryWayAndDialogsRecentreOnADisplayChange) {
    // Its one button, Enter and the close box all close it.
    for (int way = 0; way < 3; ++way) {
        ASSERT_EQ(Dialogs.ShowMessage("Quillfray 2", "lost"), 0);
        EXPECT_EQ(DialogTestControl(DialogMessage, kConnectingText).text, "lost");
        if (way == 0) DialogTestPress(DialogMessage, kDialogButtonCancel);
        if (way == 1) sys::DialogPressKey(Dialogs.windows[DialogMessage], sys::DialogKey::Enter);
        if (way == 2) DialogTestCloseBox(DialogMessage);
        // The box has only one outcome, so even its Cancel button answers 1.
        EXPECT_EQ(Dialogs.GetMessageResult(), 1);
        EXPECT_EQ(Dialogs.GetMessageResult(), 0);
    }
    ASSERT_EQ(Dialogs.ShowConnecting("Wait"), 0);
    const DialogHandle d = Dialogs.windows[DialogConnecting];
    int x = 0, y = 0, w = 0, h = 0;
    sys::DialogPosition(d, &x, &y, &w, &h);
    EXPECT_EQ(x, (640 - w) / 2);
    EXPECT_EQ(y, (480 - h) / 2);
    // The new size is stored before the message is sent, because the dialogs are centred from
    // these two fields. A dialog 200 wide would move from x 220 to x 300.
    Dialogs.width = 800;
    Dialogs.height = 600;
    // The result is false although the open dialog was moved, so it must not be taken to mean that
    // nothing happened.
    EXPECT_FALSE(Dialogs.ForwardMessage({nullptr, sys::WM_DISPLAYCHANGE, 16, 0}));
    sys::DialogPosition(d, &x, &y, &w, &h);
    EXPECT_EQ(x, (800 - w) / 2);
    EXPECT_EQ(y, (600 - h) / 2);
}

}  // namespace
