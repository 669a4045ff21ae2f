// The dialog model: openers, the command rules of each dialog and getters that answer once.
#include "frontend/dialog_manager.h"

#include <gtest/gtest.h>

#include <string>

#include "frontend/dialog_test.h"

namespace {

class DialogModel : public ::testing::Test {
protected:
    void SetUp() override { ResetDialogManagerState(); }
    void TearDown() override { ResetDialogManagerState(); }
};

TEST_F(DialogModel, SessionDialogReadsWithinItsFieldsAndAnswersOnce) {
    ASSERT_EQ(Dialogs.ShowSession("T", "", "", 0), 0);
    // A slot holds one dialog.
    EXPECT_EQ(Dialogs.ShowSession("T", "", "", 0), -1);
    char name[40];
    char password[20];
    // OK with an empty name keeps the dialog open.
    DialogTestPress(DialogSession, DialogButtonOk);
    EXPECT_EQ(Dialogs.GetSessionResult(name, sizeof name, password, sizeof password), 0);
    EXPECT_NE(Dialogs.windows[DialogSession], 0u);
    DialogTestType(DialogSession, SessionNameEdit, std::string(30, 'n').c_str());
    DialogTestType(DialogSession, SessionPasswordEdit, "0123456789abcdef");
    EXPECT_EQ(DialogTestControl(DialogSession, SessionNameEdit).text, std::string(24, 'n'));
    DialogTestPress(DialogSession, DialogButtonOk);
    EXPECT_EQ(Dialogs.windows[DialogSession], 0u);
    EXPECT_EQ(Dialogs.GetSessionResult(name, sizeof name, password, sizeof password), 1);
    EXPECT_EQ(std::string(name), std::string(24, 'n'));
    EXPECT_EQ(std::string(password), "0123456789abcde");
    EXPECT_EQ(Dialogs.GetSessionResult(name, sizeof name, password, sizeof password), 0);
    // A disabled name field cannot be typed into; the close box cancels.
    ASSERT_EQ(Dialogs.ShowSession("T", "Room", "", SessionNameDisabled), 0);
    DialogTestType(DialogSession, SessionNameEdit, "Other");
    EXPECT_EQ(DialogTestControl(DialogSession, SessionNameEdit).text, "Room");
    DialogTestCloseBox(DialogSession);
    EXPECT_EQ(Dialogs.GetSessionResult(name, sizeof name, password, sizeof password), 2);
}

TEST_F(DialogModel, OptionsConnectingAndStaleHandles) {
    Dialogs.NetOptionsBlock[NetOptionLevel].value = 3;
    const char* texts[NetOptionTextCount] = {"a", "b", "c", "d", "e", "f", "g"};
    ASSERT_EQ(Dialogs.ShowNetOptions("O", texts), 0);
    EXPECT_EQ(Dialogs.NetOptionsWork[NetOptionLevel].value, 3);
    Dialogs.NetOptionsWork[NetOptionLevel].value = 1;
    DialogTestPress(DialogNetOptions, DialogButtonCancel);
    EXPECT_EQ(Dialogs.GetNetOptionsResult(), 2);
    EXPECT_EQ(Dialogs.NetOptionsBlock[NetOptionLevel].value, 3);
    EXPECT_EQ(Dialogs.GetNetOptionsResult(), 0);

    ASSERT_EQ(Dialogs.ShowConnecting("C"), 0);
    const DialogHandle first = Dialogs.windows[DialogConnecting];
    EXPECT_EQ(Dialogs.GetConnectingClosed(), 0);
    DialogTestPress(DialogConnecting, DialogButtonCancel);
    EXPECT_EQ(Dialogs.commands[DialogConnecting], DialogCommandCancel);
    EXPECT_EQ(Dialogs.GetConnectingClosed(), 1);
    EXPECT_EQ(Dialogs.GetConnectingClosed(), 0);
    // The next dialog in the slot is not reached through the old handle.
    ASSERT_EQ(Dialogs.ShowConnecting("C"), 0);
    EXPECT_FALSE(DialogExists(first));
    EXPECT_TRUE(DialogExists(Dialogs.windows[DialogConnecting]));
    DialogTestFailNextOpen(DialogSearchHost);
    EXPECT_EQ(Dialogs.ShowSearchHost("S", ""), -1);
    EXPECT_EQ(Dialogs.windows[DialogSearchHost], 0u);
}

TEST_F(DialogModel, ListRowsInsertChangeAndReadBack) {
    ASSERT_EQ(Dialogs.ShowSearchHost("S", "an address longer than thirty-two characters"), 0);
    const DialogHandle d = Dialogs.windows[DialogSearchHost];
    EXPECT_EQ(DialogTestControl(DialogSearchHost, SearchAddressEdit).text.size(),
              static_cast<size_t>(SearchAddressFieldChars));
    int data = 0;
    EXPECT_FALSE(ListSetItem(d, GameListView, 0, 1, "sub", 0, nullptr));  // no row yet
    EXPECT_TRUE(ListSetItem(d, GameListView, 0, 0, "row", 1, &data));
    EXPECT_TRUE(ListSetItem(d, GameListView, 0, 4, "last", 0, nullptr));
    EXPECT_FALSE(ListSetItem(d, GameListView, 2, 0, "gap", 0, nullptr));
    EXPECT_FALSE(ListSetItem(d, GameListView, 0, GameListColumns, "x", 0, nullptr));
    EXPECT_EQ(ListRowCount(d, GameListView), 1);
    EXPECT_EQ(ListGetData(d, GameListView, 0), &data);
    EXPECT_EQ(ListGetData(d, GameListView, 1), nullptr);
    EXPECT_EQ(ListGetData(d, GameListView, -1), nullptr);
    const auto rows = DialogTestRows(DialogSearchHost, GameListView);
    ASSERT_EQ(rows.size(), 1u);
    EXPECT_EQ(rows[0].columns[0], "row");
    EXPECT_EQ(rows[0].columns[4], "last");
    EXPECT_EQ(rows[0].image, 1);
    EXPECT_EQ(ListSelectedRow(d, GameListView), -1);
    Dialogs.Destroy(DialogSearchHost);
    EXPECT_EQ(ListRowCount(d, GameListView), 0);
}

}  // namespace
