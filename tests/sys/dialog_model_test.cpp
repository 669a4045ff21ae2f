// The dialog layer's model on the null back end: handles, controls, keys, focus and posts.
#include <gtest/gtest.h>

#include <cstdio>
#include <cstring>
#include <string>
#include <thread>
#include <vector>

#include "sys/backend.h"
#include "sys/dialog.h"
#include "sys/dialog_manual.h"
#include "sys/window.h"
#include "sys/window_manual.h"

namespace {

using sys::DialogControlKind;
using sys::DialogEvent;
using sys::DialogHandle;

constexpr int kEdit = 10, kButton = 11, kToggle = 12, kList = 13, kView = 14, kSlider = 15,
              kStatic = 16, kDrop = 17;

const sys::DialogControlDef kControls[] = {
    {kStatic, DialogControlKind::Static, 0, 0, 50, 10, "label"},
    {kEdit, DialogControlKind::Edit, 0, 10, 50, 10, "", 6},
    {kButton, DialogControlKind::Button, 0, 20, 50, 10, "Go"},
    {kToggle, DialogControlKind::Toggle, 0, 30, 50, 10, "Search"},
    {kList, DialogControlKind::ListBox, 0, 40, 50, 10, ""},
    {kView, DialogControlKind::ListView, 0, 50, 50, 10, ""},
    {kSlider, DialogControlKind::Slider, 0, 60, 50, 10, ""},
    {kDrop, DialogControlKind::DropDown, 0, 70, 50, 10, ""},
};
const sys::DialogDef kDef{100, 80, 7, kControls, std::size(kControls)};

struct Seen {
    DialogEvent event;
    int control;
};
std::vector<Seen> Events;
std::vector<uintptr_t> Activations;

void Record(DialogHandle, DialogEvent e, int control, void*) {
    Events.push_back({e, control});
}

void DestroyOnCommand(DialogHandle d, DialogEvent e, int control, void*) {
    Events.push_back({e, control});
    if (e == DialogEvent::Command) sys::DialogDestroy(d);
}

intptr_t Proc(void*, uint32_t message, uintptr_t wParam, intptr_t) {
    if (message == sys::WM_ACTIVATE) Activations.push_back(wParam);
    return 0;
}

class DialogLayer : public ::testing::Test {
protected:
    void SetUp() override {
        sys::SetBackend(sys::Backend::Null);
        sys::ClearDialogBackend();
        sys::ResetDialogState();
        sys::DialogSetCodePage(1252);
        sys::ResetMainWindow();
        sys::CreateMainWindow("t", 640, 480, Proc);
        Events.clear();
        Activations.clear();
    }
    void TearDown() override {
        sys::ResetDialogState();
        sys::ResetMainWindow();
        sys::SetBackend(sys::Backend::Real);
    }
};

TEST_F(DialogLayer, TheBackEndIsChosenAgainWhicheverChoiceComesLast) {
    // The real back end's dialogs need a renderer, which no test has: they cannot be made.
    struct Step {
        const char* what;
        void (*choose)();
        bool made;
    };
    const Step steps[] = {
        {"real", [] { sys::SetBackend(sys::Backend::Real); }, false},
        {"the model, then real",
         [] {
             sys::SetDialogBackend(sys::Backend::Null);
             sys::SetBackend(sys::Backend::Real);
         },
         true},
        {"the choice cleared on real", [] { sys::ClearDialogBackend(); }, false},
        {"null", [] { sys::SetBackend(sys::Backend::Null); }, true},
        {"real, forced", [] { sys::SetDialogBackend(sys::Backend::Real); }, false},
    };
    for (const Step& step : steps) {
        SCOPED_TRACE(step.what);
        step.choose();
        const DialogHandle d = sys::DialogCreate(3, kDef, "Cap", Record, nullptr);
        EXPECT_EQ(d != 0, step.made);
        if (d != 0) sys::DialogDestroy(d);
    }
    sys::ClearDialogBackend();
}

TEST_F(DialogLayer, HandlesSlotsAndProcedureEvents) {
    const DialogHandle d = sys::DialogCreate(3, kDef, "Cap", Record, nullptr);
    ASSERT_NE(d, 0u);
    EXPECT_EQ(sys::DialogInSlot(3), d);
    EXPECT_EQ(sys::DialogCaption(d), "Cap");
    EXPECT_EQ(sys::DialogIcon(d), 7);
    EXPECT_TRUE(sys::DialogVisible(d));
    ASSERT_EQ(Events.size(), 1u);
    EXPECT_EQ(Events[0].event, DialogEvent::Init);
    // An occupied slot refuses; out-of-range slots and a forced failure too.
    EXPECT_EQ(sys::DialogCreate(3, kDef, "", Record, nullptr), 0u);
    EXPECT_EQ(sys::DialogCreate(-1, kDef, "", Record, nullptr), 0u);
    EXPECT_EQ(sys::DialogCreate(sys::kDialogMaxSlots, kDef, "", Record, nullptr), 0u);
    sys::DialogFailNextOpen(4);
    EXPECT_EQ(sys::DialogCreate(4, kDef, "", Record, nullptr), 0u);
    EXPECT_NE(sys::DialogCreate(4, kDef, "", Record, nullptr), 0u);
    // Hide and show keep the controls' state.
    sys::DialogSetText(d, kEdit, "abc");
    sys::DialogShow(d, false);
    EXPECT_FALSE(sys::DialogVisible(d));
    sys::DialogShow(d, true);
    char text[16];
    sys::DialogGetText(d, kEdit, text, sizeof text);
    EXPECT_STREQ(text, "abc");
    // Destroy reaches the procedure while the controls can still be read; a stale handle
    // names nothing, also once the slot holds a new dialog.
    sys::DialogDestroy(d);
    EXPECT_EQ(Events.back().event, DialogEvent::Destroy);
    EXPECT_FALSE(sys::DialogExists(d));
    const DialogHandle again = sys::DialogCreate(3, kDef, "", Record, nullptr);
    EXPECT_NE(again, d);
    sys::DialogSetText(d, kEdit, "stale");
    sys::DialogGetText(again, kEdit, text, sizeof text);
    EXPECT_STREQ(text, "");
    EXPECT_FALSE(sys::DialogClick(d, kButton));
}

TEST_F(DialogLayer, ClicksKeysAndDisabledControls) {
    const DialogHandle d = sys::DialogCreate(0, kDef, "", Record, nullptr);
    Events.clear();
    struct Case {
        const char* what;
        sys::DialogKey key;
        int focusBefore;
        int command;  // 0: none
    };
    const Case cases[] = {
        {"Enter on a focused push button gives its id", sys::DialogKey::Enter, kButton, kButton},
        {"Enter elsewhere gives 1", sys::DialogKey::Enter, kEdit, sys::kDialogIdOk},
        {"Escape gives 2", sys::DialogKey::Escape, kEdit, sys::kDialogIdCancel},
        {"Space presses the focused button", sys::DialogKey::Space, kButton, kButton},
        {"Space in an edit does nothing", sys::DialogKey::Space, kEdit, 0},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        Events.clear();
        sys::DialogSetFocus(d, c.focusBefore);
        sys::DialogPressKey(d, c.key);
        if (c.command == 0) {
            EXPECT_TRUE(Events.empty());
        } else {
            ASSERT_EQ(Events.size(), 1u);
            EXPECT_EQ(Events[0].event, DialogEvent::Command);
            EXPECT_EQ(Events[0].control, c.command);
        }
    }
    // Tab walks the focusable controls in order, skipping the static and disabled ones.
    sys::DialogEnableControl(d, kToggle, false);
    sys::DialogSetFocus(d, kEdit);
    sys::DialogPressKey(d, sys::DialogKey::Tab);
    EXPECT_EQ(sys::DialogFocusedControl(d), kButton);
    sys::DialogPressKey(d, sys::DialogKey::Tab);
    EXPECT_EQ(sys::DialogFocusedControl(d), kList);
    sys::DialogPressKey(d, sys::DialogKey::ShiftTab);
    EXPECT_EQ(sys::DialogFocusedControl(d), kButton);
    // A disabled button neither clicks nor takes typing; a toggle flips before its command.
    Events.clear();
    EXPECT_FALSE(sys::DialogClick(d, kToggle));
    EXPECT_FALSE(sys::DialogClick(d, kStatic));
    EXPECT_TRUE(Events.empty());
    sys::DialogEnableControl(d, kToggle, true);
    EXPECT_TRUE(sys::DialogClick(d, kToggle));
    EXPECT_TRUE(sys::DialogButtonChecked(d, kToggle));
    // A click into an edit gives it the focus and no command; not when it is disabled.
    Events.clear();
    EXPECT_TRUE(sys::DialogClick(d, kEdit));
    EXPECT_EQ(sys::DialogFocusedControl(d), kEdit);
    EXPECT_TRUE(Events.empty());
    sys::DialogSetFocus(d, kButton);
    sys::DialogEnableControl(d, kEdit, false);
    EXPECT_FALSE(sys::DialogClick(d, kEdit));
    EXPECT_EQ(sys::DialogFocusedControl(d), kButton);
    EXPECT_FALSE(sys::DialogType(d, kEdit, "x"));
    // The close box is the procedure's to handle.
    sys::DialogCloseBox(d);
    EXPECT_EQ(Events.back().event, DialogEvent::Close);
    EXPECT_TRUE(sys::DialogExists(d));
}

TEST_F(DialogLayer, AProcedureMayDestroyItsDialogInACommand) {
    const DialogHandle d = sys::DialogCreate(1, kDef, "", DestroyOnCommand, nullptr);
    EXPECT_TRUE(sys::DialogClick(d, kButton));
    EXPECT_FALSE(sys::DialogExists(d));
    EXPECT_EQ(Events.back().event, DialogEvent::Destroy);
    sys::DialogPressKey(d, sys::DialogKey::Enter);  // nothing for the gone dialog
    EXPECT_EQ(Events.back().event, DialogEvent::Destroy);
}

TEST_F(DialogLayer, EditLimitsCountBytesAndNeverSplitACharacter) {
    struct Case {
        int codePage;
        const char* typed;
        const char* kept;
    };
    // Limit 6 bytes. In 932 "\x82\xa0" is one character of two bytes.
    const Case cases[] = {
        {1252, "abcdefgh", "abcdef"},
        {932, "\x82\xa0\x82\xa2\x82\xa4\x82\xa6", "\x82\xa0\x82\xa2\x82\xa4"},
        {932, "a\x82\xa0\x82\xa2\x82\xa4", "a\x82\xa0\x82\xa2"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.typed);
        sys::ResetDialogState();
        sys::DialogSetCodePage(c.codePage);
        const DialogHandle d = sys::DialogCreate(0, kDef, "", Record, nullptr);
        EXPECT_TRUE(sys::DialogType(d, kEdit, c.typed));
        char out[32];
        sys::DialogGetText(d, kEdit, out, sizeof out);
        EXPECT_STREQ(out, c.kept);
        // A short buffer also ends on a whole character.
        char shortOut[5];
        sys::DialogGetText(d, kEdit, shortOut, sizeof shortOut);
        EXPECT_EQ(std::string(c.kept).rfind(shortOut, 0), 0u);
        EXPECT_LE(std::strlen(shortOut), 4u);
    }
}

TEST_F(DialogLayer, ListsSlidersAndPicks) {
    const DialogHandle d = sys::DialogCreate(0, kDef, "", Record, nullptr);
    sys::DialogSetSliderRange(d, kSlider, 50, 200, 10);
    sys::DialogSetSliderPosition(d, kSlider, 20);
    EXPECT_EQ(sys::DialogSliderPosition(d, kSlider), 50);
    EXPECT_TRUE(sys::DialogPick(d, kSlider, 300));
    EXPECT_EQ(sys::DialogSliderPosition(d, kSlider), 200);
    for (const char* t : {"1:00", "2:00"}) sys::DialogAddItem(d, kDrop, t);
    EXPECT_FALSE(sys::DialogPick(d, kDrop, 2));
    EXPECT_TRUE(sys::DialogPick(d, kDrop, 1));
    EXPECT_EQ(sys::DialogSelectedItem(d, kDrop), 1);
    sys::ListAddColumn(d, kView, 0, "Name", sys::DialogColumnAlign::Left);
    sys::ListAddColumn(d, kView, 1, "Ping", sys::DialogColumnAlign::Centre);
    int a = 0, b = 0;
    EXPECT_TRUE(sys::ListSetItem(d, kView, 0, 0, "Ann", 2, &a));
    EXPECT_TRUE(sys::ListSetItem(d, kView, 1, 0, "Bob", 3, &b));
    EXPECT_TRUE(sys::ListSetItem(d, kView, 1, 1, "20", 0, nullptr));
    EXPECT_FALSE(sys::ListSetItem(d, kView, 1, 2, "x", 0, nullptr));  // no such column
    EXPECT_TRUE(sys::DialogPick(d, kView, 1));
    EXPECT_EQ(sys::ListSelectedRow(d, kView), 1);
    EXPECT_EQ(sys::ListFindData(d, kView, &b), 1);
    sys::ListDeleteRow(d, kView, 0);
    EXPECT_EQ(sys::ListSelectedRow(d, kView), 0);
    EXPECT_EQ(sys::ListItemText(d, kView, 0, 1), "20");
    EXPECT_EQ(sys::ListItemImage(d, kView, 0), 3);
}

TEST_F(DialogLayer, FocusStopsTheGamesKeysAndAClickOnTheGameReturnsThem) {
    const DialogHandle d = sys::DialogCreate(0, kDef, "", Record, nullptr);
    sys::DialogMove(d, 100, 100);
    EXPECT_EQ(sys::DialogKeyboardFocus(), d);
    ASSERT_EQ(Activations.size(), 1u);
    EXPECT_EQ(Activations[0], 0u);
    // An Escape typed into the dialog is the dialog's: consumed, a command 2.
    Events.clear();
    sys::Message key{nullptr, sys::WM_KEYDOWN, sys::VK_ESCAPE, 0};
    EXPECT_TRUE(sys::DialogForwardMessage(key));
    ASSERT_EQ(Events.size(), 1u);
    EXPECT_EQ(Events[0].control, sys::kDialogIdCancel);
    // The pointer over the dialog is consumed. A click on the game made before a frame has
    // shown the dialog keeps the keys with it (still pending as it opened); once it has been
    // on screen, a click on the game gives them back.
    const auto at = [](int x, int y) { return static_cast<intptr_t>(x | (y << 16)); };
    EXPECT_TRUE(sys::DialogForwardMessage({nullptr, sys::WM_MOUSEMOVE, 0, at(120, 120)}));
    EXPECT_FALSE(sys::DialogForwardMessage({nullptr, sys::WM_LBUTTONDOWN, 0, at(10, 10)}));
    EXPECT_EQ(sys::DialogKeyboardFocus(), d);
    EXPECT_EQ(Activations.size(), 1u);
    sys::DialogFrameShown();
    EXPECT_FALSE(sys::DialogForwardMessage({nullptr, sys::WM_LBUTTONDOWN, 0, at(10, 10)}));
    EXPECT_EQ(sys::DialogKeyboardFocus(), 0u);
    ASSERT_EQ(Activations.size(), 2u);
    EXPECT_EQ(Activations[1], 1u);
    EXPECT_FALSE(sys::DialogForwardMessage(key));
    // A click on the dialog takes them again; hiding it gives them back.
    EXPECT_TRUE(sys::DialogForwardMessage({nullptr, sys::WM_LBUTTONDOWN, 0, at(150, 150)}));
    EXPECT_EQ(sys::DialogKeyboardFocus(), d);
    sys::DialogShow(d, false);
    EXPECT_EQ(sys::DialogKeyboardFocus(), 0u);
    EXPECT_EQ(Activations.back(), 1u);
    // The window regaining the system's focus while a dialog holds the keyboard leaves the
    // game's keys off.
    sys::DialogShow(d, true);
    Activations.clear();
    EXPECT_TRUE(sys::DialogForwardMessage({nullptr, sys::WM_ACTIVATE, 1, 0}));
    EXPECT_EQ(Activations, std::vector<uintptr_t>{0u});
    sys::DialogShow(d, false);
    EXPECT_FALSE(sys::DialogForwardMessage({nullptr, sys::WM_ACTIVATE, 1, 0}));
    // The newest is on top, and a click raises one.
    sys::DialogShow(d, true);
    const DialogHandle e = sys::DialogCreate(1, kDef, "", Record, nullptr);
    sys::DialogMove(e, 120, 120);
    EXPECT_EQ(sys::DialogAt(130, 130), e);
    sys::DialogPointerDown(105, 105);
    EXPECT_EQ(sys::DialogAt(130, 130), d);
}

sys::DialogPostOp Line(int n) {
    sys::DialogPostOp op;
    op.kind = sys::DialogPostKind::AppendLine;
    op.control = kList;
    op.index = 99;
    std::snprintf(op.text, sizeof op.text, "line %d", n);
    return op;
}

TEST_F(DialogLayer, PostsFromAnotherThreadKeepTheirOrderAndSkipGoneDialogs) {
    const DialogHandle d = sys::DialogCreate(5, kDef, "", Record, nullptr);
    const DialogHandle gone = sys::DialogCreate(6, kDef, "", Record, nullptr);
    sys::DialogDestroy(gone);
    std::thread poster([&] {
        for (int i = 0; i < 150; ++i) sys::DialogPost(d, Line(i));
        sys::DialogPost(gone, Line(-1));
        sys::DialogPost(d + sys::kDialogMaxSlots, Line(-2));  // a later generation's handle
    });
    poster.join();
    // The first post woke the queue once; the wake-up is the dialogs' to eat.
    sys::Message m;
    ASSERT_TRUE(sys::GetMessage(&m));
    EXPECT_EQ(m.message, sys::WM_DIALOGPOSTED);
    EXPECT_FALSE(sys::PeekMessage(&m));
    sys::Message wake{nullptr, sys::WM_DIALOGPOSTED, 0, 0};
    EXPECT_TRUE(sys::DialogForwardMessage(wake));
    // The chat limit: 99 lines, the oldest gone, the newest selected.
    ASSERT_EQ(sys::DialogItemCount(d, kList), 99);
    EXPECT_EQ(sys::DialogItemText(d, kList, 0), "line 51");
    EXPECT_EQ(sys::DialogItemText(d, kList, 98), "line 149");
    EXPECT_EQ(sys::DialogSelectedItem(d, kList), 98);
    EXPECT_EQ(sys::DialogPostsDropped(), 0u);
}

TEST_F(DialogLayer, AFullQueueDropsAndCounts) {
    const DialogHandle d = sys::DialogCreate(5, kDef, "", Record, nullptr);
    for (size_t i = 0; i < sys::kDialogPostCapacity; ++i) EXPECT_TRUE(sys::DialogPost(d, Line(1)));
    EXPECT_FALSE(sys::DialogPost(d, Line(2)));
    EXPECT_FALSE(sys::DialogPost(d, Line(3)));
    EXPECT_EQ(sys::DialogPostsDropped(), 2u);
    sys::DialogApplyPosts();
    EXPECT_TRUE(sys::DialogPost(d, Line(4)));
}

}  // namespace
