// The menu screen on menu files written in the test: building, the cursor, the pointer,
// activation and its path codes, option values, key capture and the bounds of bad files.
#include "frontend/menu_screen.h"

#include <gtest/gtest.h>

#include <cstring>
#include <string>
#include <vector>

#include "frontend/language_strings.h"
#include "menu_screen_fixture.h"
#include "sys/input.h"

using namespace menutest;

namespace {

const char* const kMenu =
    "[Menu_00]\n"
    "Title = \"TOP\"\n"
    "TitleColor = 0xF800001F\n"
    "Caption_0 = \"PLAY\"\nFlag_0 = 0x7\n"
    "Caption_1 = \"SUB\"\nLink_1 = \"Sub\"\nFlag_1 = 0x83\n"
    "Caption_2 = \"VALUES\"\nLink_2 = \"Values\"\nFlag_2 = 0x83\n"
    "Caption_3 = \"OFF\"\nFlag_3 = 0x41\n"
    "Caption_4 = \"QUIT\"\nFlag_4 = 0x7\n"
    "[Sub]\n"
    "Title = \"SUB\"\n"
    "Caption_0 = \"DEEPER\"\nLink_0 = \"Deep\"\nFlag_0 = 0x83\n"
    "Caption_1 = \"BACK\"\nFlag_1 = 0x483\n"
    "[Deep]\n"
    "Caption_0 = \"X\"\nFlag_0 = 0x7\n"
    "Caption_1 = \"HOME\"\nLink_1 = \"Menu_00\"\nFlag_1 = 0x483\n"
    "[Values]\n"
    "Caption_0 = \"LIST\"\nLink_0 = \"A|B|C\"\nFlag_0 = 0x10B\n"
    "Caption_1 = \"NUM\"\nLink_1 = \"100|0|%\"\nFlag_1 = 0x11B\n"
    "Caption_2 = \"CAPTION\"\nLink_2 = \"RED|GREEN\"\nFlag_2 = 0x1009\n"
    "Caption_3 = \"HIDDEN\"\nLink_3 = \"P|Q\"\nFlag_3 = 0x2009\n"
    "Caption_4 = \"KEY\"\nFlag_4 = 0x90B\n"
    "Caption_5 = \"FIRE\"\nFlag_5 = 0x90B\n"
    "Caption_6 = \"BACK\"\nFlag_6 = 0x483\n"
    "MButton_0 = \"LEFT\"\nMButton_1 = \"RIGHT\"\nMButton_2 = \"OTHER\"\n";

class MenuScreenTest : public MenuScreenFixture {};

TEST_F(MenuScreenTest, BuildingLaysTheItemsOutInRowsUnderTheTitle) {
    Open(kMenu);
    EXPECT_EQ(MenuScreen::ItemCount(), 5);
    const int top = (480 - 5 * 34) / 2;
    for (int i = 0; i < 5; ++i) {
        SCOPED_TRACE(i);
        const MenuText& c = MenuScreen::Caption(i);
        EXPECT_EQ(c.y, top + 34 * i + 30);
        EXPECT_EQ(c.targetY, top + 34 * i + 30);
        // Centred on the row (the spacing pulse keeps a resting centred text centred).
        EXPECT_EQ(c.x, (640 - c.width) / 2);
        EXPECT_EQ(c.edgeBlending, 1);
    }
    EXPECT_EQ(Proper(MenuScreen::Caption(0)), "PLAY");
    EXPECT_EQ(Proper(MenuScreen::Title()), "TOP");
    EXPECT_EQ(MenuScreen::Title().y, top - 40);
    EXPECT_EQ(MenuScreen::Title().fillColour, 0xF800);
    EXPECT_EQ(MenuScreen::Title().outlineColour, 0x001F);
    EXPECT_EQ(MenuScreen::Item(3).outlineColour, 0xFC00);
    EXPECT_EQ(MenuScreen::Item(0).outlineColour, 0xFFE0);

    // The flag words before the first Update: even rows from the right, odd from the left.
    WriteMenu(kMenu);
    MenuScreen::Open(640, 480, "MENU.CFG", Table(), "Menu_00");
    EXPECT_EQ(MenuScreen::Caption(0).flags & 0x7FFFFFFE, 0xAA0000Cu);
    EXPECT_EQ(MenuScreen::Caption(1).flags & 0x7FFFFFFE, 0xAA00014u);
    EXPECT_EQ(MenuScreen::Caption(1).startDelay, 10 - 2);  // Show's and the step's Update
    EXPECT_EQ(MenuScreen::Title().flags, 0xAA00044u);
    EXPECT_EQ(MenuScreen::Title().startDelay, 50 - 2);
    EXPECT_EQ(MenuScreen::State(), 8);
}

TEST_F(MenuScreenTest, ColumnsBackRowsAndBindingValues) {
    const char* menu =
        "[Menu_00]\n"
        "Caption_0 = \"LEFT\"\nLink_0 = \"ONE|TWO\"\nFlag_0 = 0x109\n"
        "Caption_1 = \"RIGHT\"\nLink_1 = \"ONE|TWO\"\nFlag_1 = 0x209\n"
        "Caption_2 = \"KEY\"\nFlag_2 = 0x909\n"
        "Caption_3 = \"BACK\"\nFlag_3 = 0x481\n"
        "Caption_4 = \"BELOW\"\nFlag_4 = 0x1\n"
        "MButton_0 = \"A VERY LONG NAME OF THE LEFT BUTTON\"\n";
    MenuScreen::SetOptionValue(0, 2, 1, 0);
    Open(menu);
    EXPECT_EQ(MenuScreen::Caption(0).x, 320 - 290);
    EXPECT_EQ(MenuScreen::Value(0).x + MenuScreen::Value(0).width, 320 + 290);
    EXPECT_EQ(MenuScreen::Caption(1).x + MenuScreen::Caption(1).width, 320 + 290);
    EXPECT_EQ(MenuScreen::Value(1).x, 320 - 290);
    EXPECT_EQ(MenuScreen::Value(2).maxWidth, 240);
    EXPECT_STREQ(MenuScreen::ValueText(2), "A VERY LONG NAME OF THE LEFT BU");
    const int top = (480 - 5 * 34) / 2;
    EXPECT_EQ(MenuScreen::Caption(2).y, top + 2 * 34 + 30);
    EXPECT_EQ(MenuScreen::Caption(3).y, top + 3 * 34 + 30 + 10);
    EXPECT_EQ(MenuScreen::Caption(4).y, top + 4 * 34 + 30 + 10);
}

TEST_F(MenuScreenTest, TheCursorSkipsDisabledItemsWithTheirSoundsAndStopsWhereNoneIsLeft) {
    const char* menu =
        "[Menu_00]\n"
        "Caption_0 = \"A\"\nFlag_0 = 0x41\n"
        "Caption_1 = \"B\"\nFlag_1 = 0x7\n"
        "Caption_2 = \"C\"\nFlag_2 = 0x41\n"
        "Caption_3 = \"D\"\nFlag_3 = 0x7\n"
        "Caption_4 = \"E\"\nFlag_4 = 0x41\n";
    Open(menu);
    EXPECT_EQ(MenuScreen::Cursor(), 1);
    EXPECT_TRUE(Highlighted(1));
    struct Step {
        int input;
        int cursor;
        std::vector<int> sounds;
    };
    const Step steps[] = {
        {kInputDown, 3, {2}}, {kInputDown, 3, {}},  {kInputUp, 1, {1}},
        {kInputUp, 1, {}},    {kInputDown, 3, {2}},
    };
    for (const Step& s : steps) {
        SCOPED_TRACE(s.input);
        sounds_.clear();
        Input(s.input);
        EXPECT_EQ(MenuScreen::Cursor(), s.cursor);
        EXPECT_EQ(sounds_, s.sounds);
        EXPECT_TRUE(Highlighted(s.cursor));
        for (int i = 0; i < 5; ++i) EXPECT_EQ(Highlighted(i), i == s.cursor) << i;
    }

    // Nothing enabled: no highlight, no move.
    Open("[Menu_00]\nCaption_0 = \"A\"\nFlag_0 = 0x41\nCaption_1 = \"B\"\nFlag_1 = 0x41\n");
    EXPECT_EQ(MenuScreen::Cursor(), 0);
    EXPECT_FALSE(Highlighted(0));
    sounds_.clear();
    Input(kInputDown);
    Input(kInputUp);
    EXPECT_EQ(MenuScreen::Cursor(), 0);
    EXPECT_TRUE(sounds_.empty());
}

TEST_F(MenuScreenTest, ThePointerSelectsAnItemOnlyWhenItMoves) {
    Open(kMenu);
    PointAt(MenuScreen::Caption(2));
    sounds_.clear();
    MenuScreen::Run(0);
    EXPECT_EQ(MenuScreen::Cursor(), 2);
    EXPECT_EQ(sounds_, std::vector<int>{1});
    EXPECT_EQ(MenuScreen::Caption(2).directionBits & 0x3F, 0x38);
    // Keys move on; the pointer standing still does not take the cursor back.
    Input(kInputUp);
    EXPECT_EQ(MenuScreen::Cursor(), 1);
    MenuScreen::Run(0);
    EXPECT_EQ(MenuScreen::Cursor(), 1);
    // Nor onto a disabled item.
    PointAt(MenuScreen::Caption(3));
    MenuScreen::Run(0);
    EXPECT_EQ(MenuScreen::Cursor(), 1);
}

TEST_F(MenuScreenTest, ActivationReportsPathCodesOpensLinksAndGoesBack) {
    Open(kMenu);
    EXPECT_EQ(MenuScreen::Run(0), 0x1);
    struct Step {
        const char* name;
        std::vector<int> inputs;
        std::vector<int> codes;
        const char* section;
        int code;  // what Run answers at rest
    };
    const Step steps[] = {
        {"open Sub", {kInputDown, kInputActivate}, {0x10000002}, "Sub", 0x21},
        {"open Deep", {kInputActivate}, {0x10000021}, "Deep", 0x121},
        {"action in Deep", {kInputActivate}, {0x10000121}, "Deep", 0x121},
    };
    for (const Step& s : steps) {
        SCOPED_TRACE(s.name);
        std::vector<int> codes;
        for (int input : s.inputs) {
            const std::vector<int> got = Input(input);
            codes.insert(codes.end(), got.begin(), got.end());
        }
        EXPECT_EQ(codes, s.codes);
        EXPECT_STREQ(MenuScreen::CurrentSection(), s.section);
        EXPECT_EQ(MenuScreen::Run(0) & ~kMenuActionFired, s.code);
    }
    // The action left the menu flown out; building it again shows Deep.
    EXPECT_EQ(MenuScreen::Caption(0).flags & 0x1, 0u);
    Input(kInputShow);
    EXPECT_TRUE(MenuScreen::Caption(0).flags & 0x1);
    // HOME has a Link: two levels back, to the top.
    Input(kInputDown);
    EXPECT_EQ(Input(kInputActivate), std::vector<int>{0x10000122});
    EXPECT_STREQ(MenuScreen::CurrentSection(), "Menu_00");
    EXPECT_EQ(MenuScreen::Run(0), 0x1);

    // Sub's back item: one level.
    Input(kInputDown);
    Input(kInputActivate);
    Input(kInputDown);
    EXPECT_EQ(Input(kInputActivate), std::vector<int>{0x10000022});
    EXPECT_STREQ(MenuScreen::CurrentSection(), "Menu_00");
    // Escape jumps to Sub's back item from its first row.
    Input(kInputDown);
    Input(kInputActivate);
    EXPECT_EQ(Input(kInputBack), std::vector<int>{0x10000022});
    EXPECT_STREQ(MenuScreen::CurrentSection(), "Menu_00");
    // No back item at the top: Escape does nothing.
    sounds_.clear();
    EXPECT_TRUE(Input(kInputBack).empty());
    EXPECT_TRUE(sounds_.empty());
}

TEST_F(MenuScreenTest, ABackItemAtTheTopLeavesTheMenuFlownOut) {
    Open("[Menu_00]\nCaption_0 = \"BACK\"\nFlag_0 = 0x483\nCaption_1 = \"B\"\nFlag_1 = 0x7\n");
    sounds_.clear();
    EXPECT_EQ(Input(kInputActivate), std::vector<int>{0x10000001});
    EXPECT_EQ(sounds_, std::vector<int>{4});
    EXPECT_EQ(MenuScreen::Caption(0).flags & 0x1, 0u);
    EXPECT_EQ(MenuScreen::Caption(1).flags & 0x1, 0u);
    EXPECT_EQ(MenuScreen::Title().flags & 0x1, 0u);
    EXPECT_STREQ(MenuScreen::CurrentSection(), "Menu_00");
}

TEST_F(MenuScreenTest, AClickActivatesOnlyOnTheCaptionOfAnEnabledItem) {
    Open(kMenu);
    // Off every caption: nothing.
    MainWindow.MouseX = 5;
    MainWindow.MouseY = 5;
    EXPECT_TRUE(Input(kInputActivate | kInputPointer).empty());
    EXPECT_EQ(MenuScreen::State(), 0);
    // On QUIT: hover makes it the cursor item, the click activates it.
    PointAt(MenuScreen::Caption(4));
    MenuScreen::Run(0);
    EXPECT_EQ(Input(kInputActivate | kInputPointer), std::vector<int>{0x10000005});
}

TEST_F(MenuScreenTest, AClickOnARestingPointerActivatesTheItemUnderIt) {
    Open(kMenu);
    PointAt(MenuScreen::Caption(4));
    MenuScreen::Run(0);
    ASSERT_EQ(MenuScreen::Cursor(), 4);
    // The keys take the cursor away; the pointer stays on QUIT.
    Input(kInputUp);
    ASSERT_NE(MenuScreen::Cursor(), 4);
    EXPECT_EQ(Input(kInputActivate | kInputPointer), std::vector<int>{0x10000005});
}

TEST_F(MenuScreenTest, OptionValuesListsNumbersCaptionsAndHiddenOnes) {
    MenuScreen::SetOptionValue(0, 1, 100, 0);
    MenuScreen::SetOptionValue(0, 2, 1, 0);
    Open(kMenu, "Values");
    EXPECT_STREQ(MenuScreen::ValueText(0), "A");
    EXPECT_EQ(MenuScreen::OptionRange(0, 0), 2);
    EXPECT_STREQ(MenuScreen::ValueText(1), "100%%");
    EXPECT_EQ(Proper(MenuScreen::Value(1)), "100%");
    EXPECT_EQ(MenuScreen::OptionRange(0, 1), 100);
    EXPECT_EQ(Proper(MenuScreen::Caption(2)), "GREEN");
    EXPECT_EQ(MenuScreen::Value(3).flags, 0u);  // not shown

    struct Step {
        int item;
        int input;
        int value;
        const char* text;
    };
    const Step steps[] = {
        {0, kInputIncrease, 1, "B"},       {0, kInputIncrease, 2, "C"},
        {0, kInputIncrease, 2, "C"},       {0, kInputDecrease, 1, "B"},
        {0, kInputDecrease, 0, "A"},       {0, kInputDecrease, 0, "A"},
        {1, kInputIncrease, 100, "100%%"}, {1, kInputDecrease, 99, "99%%"},
    };
    for (const Step& s : steps) {
        SCOPED_TRACE(std::to_string(s.item) + " " + std::to_string(s.input));
        while (MenuScreen::Cursor() != s.item)
            Input(MenuScreen::Cursor() < s.item ? kInputDown : kInputUp);
        const int right = MenuScreen::Value(s.item).x + MenuScreen::Value(s.item).width;
        Input(s.input);
        EXPECT_EQ(MenuScreen::GetOptionValue(0, s.item), s.value);
        EXPECT_STREQ(MenuScreen::ValueText(s.item), s.text);
        EXPECT_EQ(MenuScreen::Value(s.item).x + MenuScreen::Value(s.item).width, right);
    }
    // From the pointer, the change needs the pointer on the item's caption or value.
    MainWindow.MouseX = 5;
    MainWindow.MouseY = 5;
    Input(kInputDecrease | kInputPointer);
    EXPECT_EQ(MenuScreen::GetOptionValue(0, 1), 99);
    PointAt(MenuScreen::Value(1));
    Input(kInputDecrease | kInputPointer);
    EXPECT_EQ(MenuScreen::GetOptionValue(0, 1), 98);
    // Values survive opening the file again.
    Open(kMenu, "Values");
    EXPECT_STREQ(MenuScreen::ValueText(1), "98%%");
}

// A key's name is written in the menu's own font when that font has its letters, so it stands
// in its label's line; without them it is the rendered picture's token.
TEST_F(MenuScreenTest, AKeyNameIsTextOfTheMenuFontWhenTheFontHasItsLetters) {
    MenuScreen::SetOptionValue(1, 4, 0x1E1E01, 0);  // A
    char name[64] = {};
    sys::KeyNameText(0x1E1E01, name, sizeof name);
    ASSERT_STREQ(name, "A");
    Open(kMenu, "Values");
    MenuScreen::SetOptionSet(1);
    Input(kInputShow);
    EXPECT_STREQ(MenuScreen::ValueText(4), "A");

    WriteMenu(kMenu);
    MenuScreen::Open(640, 480, "MENU.CFG", FontTable(), "Values");
    Settle();
    MenuScreen::SetOptionSet(1);
    // The string that holds the picture's token.
    const char token[] = {'\xFE', '1', '1', '4', '\0'};
    std::strcpy(Language.LanguageStringTable[kMenuKeyNamePicture + 4].data(), token);
    Input(kInputShow);
    EXPECT_STREQ(MenuScreen::ValueText(4), token);
    Language.LanguageStringTable[kMenuKeyNamePicture + 4].fill(0);
}

TEST_F(MenuScreenTest, KeyCaptureWaitsForAFreshKeyRefusesConflictsAndEscapeCancels) {
    MenuScreen::SetOptionValue(1, 4, 0x1E1E01, 0);  // A, as the key page binds it
    MenuScreen::SetOptionValue(2, 0, 0x300301, 0);  // B on the button page
    MenuScreen::SetOptionValue(1, 5, 1, 0);         // the left button
    Open(kMenu, "Values");
    MenuScreen::SetOptionSet(1);
    Input(kInputShow);
    EXPECT_STREQ(MenuScreen::ValueText(5), "LEFT");
    while (MenuScreen::Cursor() != 4) Input(kInputDown);

    // Enter still held when the capture starts: nothing until it is released.
    MainWindow.MenuKeyCapture = 0x1C1C01;
    MenuScreen::Run(kInputCapture);
    EXPECT_EQ(MenuScreen::State(), 0x200);
    EXPECT_STREQ(MenuScreen::ValueText(4), "...");
    MenuScreen::Run(0);
    EXPECT_EQ(MenuScreen::OptionRange(1, 4), kMenuNoCapture);
    MainWindow.MenuKeyCapture = 0;
    MenuScreen::Run(0);
    EXPECT_EQ(MenuScreen::OptionRange(1, 4), 0);
    // B is bound on the button page: the capture keeps waiting.
    MainWindow.MenuKeyCapture = 0x300301;
    MenuScreen::Run(0);
    EXPECT_EQ(MenuScreen::State(), 0x200);
    // A mouse button in a key-only capture is not taken.
    MainWindow.MenuKeyCapture = 0;
    MainWindow.MouseButtons = 2;
    MenuScreen::Run(0);
    EXPECT_EQ(MenuScreen::State(), 0x200);
    MainWindow.MouseButtons = 0;
    MenuScreen::Run(0);
    // C is free.
    MainWindow.MenuKeyCapture = 0x2E2E01;
    MenuScreen::Run(0);
    EXPECT_EQ(MenuScreen::State(), 0);
    EXPECT_EQ(MenuScreen::GetOptionValue(1, 4), 0x2E2E01);
    EXPECT_EQ(MenuScreen::OptionRange(1, 4), kMenuNoCapture);
    MainWindow.MenuKeyCapture = 0;

    // Escape cancels and keeps the binding.
    MenuScreen::Run(kInputCapture);
    MenuScreen::Run(0);
    MainWindow.MenuKeyCapture = kMenuEscapeKey;
    MenuScreen::Run(0);
    EXPECT_EQ(MenuScreen::State(), 0);
    EXPECT_EQ(MenuScreen::GetOptionValue(1, 4), 0x2E2E01);
    EXPECT_STRNE(MenuScreen::ValueText(4), "...");
    MainWindow.MenuKeyCapture = 0;

    // With mouse buttons: the right button is free, its text is the file's.
    Input(kInputDown);
    MenuScreen::Run(kInputCaptureMouse);
    MenuScreen::Run(0);
    MainWindow.MouseButtons = 2;
    MenuScreen::Run(0);
    EXPECT_EQ(MenuScreen::State(), 0);
    EXPECT_EQ(MenuScreen::GetOptionValue(1, 5), 2);
    EXPECT_STREQ(MenuScreen::ValueText(5), "RIGHT");
    MainWindow.MouseButtons = 0;
}

TEST_F(MenuScreenTest, BadFilesStayInsideTheirBounds) {
    const std::string longName(70, 'S');
    const std::string menu =
        "[Menu_00]\n"
        "Title = \"A TITLE LONGER THAN THIRTY TWO CHARACTERS\"\n"
        "TitleColor = 0xFFFF,0x1234,0x5678\n"
        "Caption_0 = \"LONG LINK\"\nLink_0 = \"" +
        longName +
        "\"\nFlag_0 = 0x83\n"
        "Caption_1 = \"MISSING\"\nLink_1 = \"Nowhere\"\nFlag_1 = 0x83,0x99,0x77\n"
        "Caption_2 = \"LIST\"\nLink_2 = \"0|1|2|3|4|5|6|7|8|9|10|11|12\"\nFlag_2 = 0x9\n"
        "Caption_3 = \"100%% %s %n\"\nLink_3 = \"D1\"\nFlag_3 = 0x83\n"
        "[" +
        longName.substr(0, 63) +
        "]\nCaption_0 = \"CUT\"\nFlag_0 = 0x7\n"
        "[D1]\nCaption_0 = \"GO\"\nLink_0 = \"D2\"\nFlag_0 = 0x83\n"
        "[D2]\nCaption_0 = \"GO\"\nLink_0 = \"D3\"\nFlag_0 = 0x83\n"
        "[D3]\nCaption_0 = \"GO\"\nLink_0 = \"D4\"\nFlag_0 = 0x83\n"
        "[D4]\nCaption_0 = \"GO\"\nLink_0 = \"D5\"\nFlag_0 = 0x83\n"
        "[D5]\nCaption_0 = \"GO\"\nLink_0 = \"D6\"\nFlag_0 = 0x83\n"
        "[D6]\nCaption_0 = \"GO\"\nLink_0 = \"D7\"\nFlag_0 = 0x83\n"
        "[D7]\nCaption_0 = \"TOO DEEP\"\nFlag_0 = 0x7\n";
    MenuScreen::SetOptionValue(0, 2, 12, 0);
    Open(menu);
    EXPECT_EQ(Proper(MenuScreen::Title()),
              std::string("A TITLE LONGER THAN THIRTY TWO CHARACTERS").substr(0, 31));
    EXPECT_EQ(MenuScreen::Title().fillColour, 0);
    EXPECT_EQ(MenuScreen::Title().outlineColour, 0xFFFF);
    EXPECT_EQ(MenuScreen::Item(1).flags, 0x83);
    // Eleven elements counted; a value past them shows nothing.
    EXPECT_EQ(MenuScreen::OptionRange(0, 2), 10);
    EXPECT_STREQ(MenuScreen::ValueText(2), "");
    EXPECT_EQ(Proper(MenuScreen::Caption(3)), "100% %s %n");

    // A link too long for its field, or to a section without items: the section again.
    for (int item : {0, 1}) {
        SCOPED_TRACE(item);
        while (MenuScreen::Cursor() != item)
            Input(MenuScreen::Cursor() < item ? kInputDown : kInputUp);
        Input(kInputActivate);
        EXPECT_STREQ(MenuScreen::CurrentSection(), "Menu_00");
        EXPECT_EQ(MenuScreen::ItemCount(), 4);
    }
    // Depth six is the deepest a path code names; D7 is not opened.
    while (MenuScreen::Cursor() != 3) Input(kInputDown);
    std::vector<int> codes = Input(kInputActivate);
    for (int d = 1; d <= 6; ++d) {
        const std::vector<int> more = Input(kInputActivate);
        codes.insert(codes.end(), more.begin(), more.end());
    }
    EXPECT_STREQ(MenuScreen::CurrentSection(), "D6");
    ASSERT_EQ(codes.size(), 7u);
    EXPECT_EQ(codes.front(), 0x10000004);
    EXPECT_EQ(codes.back(), 0x11111141);
    for (int code : codes) EXPECT_EQ(code >> 28, 1) << std::hex << code;
}

TEST_F(MenuScreenTest, AMissingSectionShowsNoItemsAndDrawingStaysQuiet) {
    Open(kMenu, "Nowhere");
    EXPECT_EQ(MenuScreen::ItemCount(), 0);
    EXPECT_TRUE(Input(kInputActivate).empty());
    EXPECT_TRUE(Input(kInputBack).empty());
    EXPECT_TRUE(Input(kInputFlyOut).empty());
    MenuScreen::Draw();
    for (uint16_t p : pixels_) ASSERT_EQ(p, 0);
}

}  // namespace
