// The menus as a player walks them: the main menu's captions in their rows, the options page
// opened by keys and by clicks, its values, and the way back; each step in the trace and in a
// screenshot.
#include <gtest/gtest.h>

#include <algorithm>
#include <filesystem>
#include <string>
#include <tuple>
#include <utility>
#include <vector>

#include "game_process.h"
#include "profile_setup.h"
#include "qftool/image_writers.h"

using namespace e2e;

namespace {

// The captions' outline colour (0xFFE0).
bool Yellow(const uint8_t* p) {
    return p[0] > 200 && p[1] > 200 && p[2] < 60;
}

int YellowIn(const qftool::RgbaImage& image, int x0, int x1, int y0, int y1) {
    int n = 0;
    for (int y = std::max(0, y0); y < std::min(image.height, y1); ++y)
        for (int x = std::max(0, x0); x < std::min(image.width, x1); ++x)
            n += Yellow(image.At(x, y));
    return n;
}

// The band of row i of a section of count items (rows 34 pixels apart, centred, the back row
// and those below it 10 lower).
int RowTop(int count, int i, int backRow = 99) {
    return (480 - count * 34) / 2 + 34 * i + 30 + (i >= backRow ? 10 : 0);
}
constexpr int kBand = 26;

// The menu steps of the trace, in order.
std::vector<std::string> MenuSteps(const std::vector<std::string>& lines) {
    std::vector<std::string> steps;
    for (const std::string& l : lines)
        if (l.rfind("menu ", 0) == 0 || l.rfind("menuitem ", 0) == 0) steps.push_back(l);
    return steps;
}

// Whether want appears in steps in this order (other lines between).
bool InOrder(const std::vector<std::string>& steps, const std::vector<std::string>& want) {
    size_t next = 0;
    for (const std::string& s : steps)
        if (next < want.size() && s.rfind(want[next], 0) == 0) ++next;
    return next == want.size();
}

std::string Screenshot(int call) {
    return std::to_string(call) + " keydown F12\n" + std::to_string(call + 2) + " keyup F12\n";
}
std::string Key(int call, const char* name) {
    return std::to_string(call) + " keydown " + name + "\n" + std::to_string(call + 2) + " keyup " +
           name + "\n";
}
std::string Click(int call) {
    return std::to_string(call) + " down left\n" + std::to_string(call + 2) + " up left\n";
}

void ExpectMainMenu(const qftool::RgbaImage& shot) {
    ASSERT_EQ(shot.width, 640);
    ASSERT_EQ(shot.height, 480);
    const int top = (480 - 5 * 34) / 2;
    EXPECT_GT(YellowIn(shot, 0, 640, top - 40, top - 40 + 30), 40) << "the title";
    int rich = 0, highlighted = -1;
    for (int i = 0; i < 5; ++i) {
        const int n = YellowIn(shot, 100, 540, RowTop(5, i), RowTop(5, i) + kBand);
        if (n > 40)
            ++rich;
        else
            highlighted = i;
    }
    EXPECT_EQ(rich, 4) << "four captions in their outline colour";
    EXPECT_GE(highlighted, 0) << "and one highlighted";
    // Nothing yellow between the title and the first row, or below the last.
    EXPECT_LT(YellowIn(shot, 100, 540, RowTop(5, 4) + kBand + 4, 480), 40);
}

void ExpectOptionsValues(const qftool::RgbaImage& shot) {
    ASSERT_EQ(shot.width, 640);
    // Six option rows with their values in the right-hand column.
    for (int i = 0; i < 6; ++i)
        EXPECT_GT(YellowIn(shot, 400, 620, RowTop(9, i, 8), RowTop(9, i, 8) + kBand), 20)
            << "value of row " << i;
}

TEST_F(GameTest, TheOptionsPageOpensByKeysShowsItsValuesAndEscapeReturns) {
    std::string script = "0 menuitem 0\n" + Screenshot(2);
    script += Key(10, "Down") + Key(20, "Return");
    script += "30 menuitem 0\n" + Screenshot(32);
    script += Key(40, "Escape");
    script += "50 menuitem 0\n" + Screenshot(52);
    script += "60 quit\n";
    game_.Start(dir_, script);
    ASSERT_EQ(game_.Wait(kRunTimeout), 0) << game_.Output();

    const std::vector<std::string> steps = MenuSteps(game_.TraceLines());
    EXPECT_TRUE(InOrder(steps, {"menu open Menu_00", "menu rest Menu_00", "menuitem 0",
                                "menu code 0x10000002", "menu open Options", "menu rest Options",
                                "menu code 0x10000029", "menu open Menu_00", "menu rest Menu_00"}))
        << game_.Output();
    const std::vector<qftool::RgbaImage> shots = ScreenshotsIn(dir_);
    ASSERT_EQ(shots.size(), 3u);
    ExpectMainMenu(shots[0]);
    ExpectOptionsValues(shots[1]);
    ExpectMainMenu(shots[2]);
}

// Item 1 opens the options, their item 8 goes back, and the pointer is put on item 0.
const std::vector<std::string> kOptionsThereAndBack = {
    "menu rest Menu_00", "menuitem 1", "menu code 0x10000002", "menu open Options",
    "menu rest Options", "menuitem 8", "menu code 0x10000029", "menu open Menu_00",
    "menu rest Menu_00", "menuitem 0"};

TEST_F(GameTest, TheOptionsPageOpensAndClosesByClicksOnItsItems) {
    std::string script = "0 menuitem 1\n" + Click(2);
    script += "10 menuitem 8\n" + Screenshot(12) + Click(20);
    script += "30 menuitem 0\n" + Screenshot(32);
    script += "40 quit\n";
    game_.Start(dir_, script);
    ASSERT_EQ(game_.Wait(kRunTimeout), 0) << game_.Output();

    const std::vector<std::string> steps = MenuSteps(game_.TraceLines());
    EXPECT_TRUE(InOrder(steps, kOptionsThereAndBack)) << game_.Output();
    const std::vector<qftool::RgbaImage> shots = ScreenshotsIn(dir_);
    ASSERT_EQ(shots.size(), 2u);
    ExpectOptionsValues(shots[0]);
    ExpectMainMenu(shots[1]);
}

// A touchpad tap: the press and the release reach the window before the same logic call.
std::string QuickClick(int call) {
    return std::to_string(call) + " down left\n" + std::to_string(call) + " up left\n";
}
std::string Tap(int call, const char* name) {
    return std::to_string(call) + " keydown " + name + "\n" + std::to_string(call) + " keyup " +
           name + "\n";
}

TEST_F(GameTest, QuickClicksAndKeyTapsCountAsHeldOnesDo) {
    std::string script = "0 menuitem 1\n" + QuickClick(2);
    script += "10 menuitem 8\n" + Tap(12, "F12") + Tap(20, "Escape");
    script += "30 menuitem 0\n" + Tap(32, "F12") + QuickClick(40);
    script += "50 menuitem 0\n60 quit\n";
    game_.Start(dir_, script);
    ASSERT_EQ(game_.Wait(kRunTimeout), 0) << game_.Output();

    const std::vector<std::string> steps = MenuSteps(game_.TraceLines());
    std::vector<std::string> want = kOptionsThereAndBack;
    want.insert(want.end(), {"menu code 0x10000001", "menu open NewGame"});
    EXPECT_TRUE(InOrder(steps, want)) << game_.Output();
    // Each tap is one press: one screenshot each, on the page it was tapped on.
    const std::vector<qftool::RgbaImage> shots = ScreenshotsIn(dir_);
    ASSERT_EQ(shots.size(), 2u);
    ExpectOptionsValues(shots[0]);
    ExpectMainMenu(shots[1]);
    // One click activates once: the first item's code comes once.
    EXPECT_EQ(std::count(steps.begin(), steps.end(), "menu code 0x10000001"), 1) << game_.Output();
}

// The rows of yellow ink (the items' outline) in a box: the first and the last, -1 when none.
std::pair<int, int> YellowRows(const qftool::RgbaImage& image, int x0, int x1, int y0, int y1) {
    int top = -1, bottom = -1;
    for (int y = std::max(0, y0); y < std::min(image.height, y1); ++y)
        if (YellowIn(image, x0, x1, y, y + 1) > 0) {
            if (top < 0) top = y;
            bottom = y;
        }
    return {top, bottom};
}

// The leftmost column of the product notice's white letters in the bottom band, -1 if none.
int NoticeLeft(const qftool::RgbaImage& image) {
    for (int x = 0; x < image.width; ++x)
        for (int y = image.height - 32; y < image.height; ++y) {
            const uint8_t* p = image.At(x, y);
            if (p[0] > 245 && p[1] > 245 && p[2] > 245) return x;
        }
    return -1;
}

// The controls page as a player opens it (OPTIONS, then CONTROLS) at both sizes: each key
// name is written as large as its label and on the label's line, and the product notice
// stands at the left edge.
TEST_F(GameTest, TheControlsPageShowsEachKeyNameInTheLineOfItsLabel) {
    for (const auto& [w, h, resolution] : {std::tuple{640, 480, 0}, std::tuple{800, 600, 1}}) {
        SCOPED_TRACE(w);
        for (const auto& item : fs::directory_iterator(dir_))
            if (item.path().extension() == ".BMP") fs::remove(item.path());
        UseResolution(dir_, resolution);
        std::string script = "0 menuitem 1\n" + Click(2);
        script += "10 menuitem 7\n" + Click(12);
        script += "20 menuitem 0\n" + Screenshot(22) + "30 quit\n";
        game_.Start(dir_, script);
        ASSERT_EQ(game_.Wait(kRunTimeout), 0) << game_.Output();
        const std::vector<std::string> lines = game_.TraceLines();
        EXPECT_NE(std::find(lines.begin(), lines.end(), "menu values Keys UP|DOWN|LEFT|RIGHT|B|P"),
                  lines.end())
            << game_.Output();

        const std::vector<qftool::RgbaImage> shots = ScreenshotsIn(dir_);
        ASSERT_EQ(shots.size(), 1u);
        const qftool::RgbaImage& shot = shots[0];
        ASSERT_EQ(shot.width, w);
        // The six binding rows of the eight; the first is under the pointer, highlighted.
        const int centre = w / 2, top = (h - 8 * 34) / 2;
        for (int i = 1; i < 6; ++i) {
            SCOPED_TRACE("row " + std::to_string(i));
            const int y = top + 34 * i + 30;
            const auto label = YellowRows(shot, centre - 290, centre - 40, y - 8, y + 34);
            const auto name = YellowRows(shot, centre + 40, centre + 290, y - 8, y + 34);
            ASSERT_GE(label.first, 0);
            ASSERT_GE(name.first, 0);
            EXPECT_NEAR(name.first, label.first, 1) << "the tops of the capitals";
            EXPECT_NEAR(name.second, label.second, 1) << "the line they stand on";
        }
        const int left = NoticeLeft(shot);
        EXPECT_GE(left, 0) << "the product notice";
        EXPECT_LE(left, 16) << "the notice at the left edge";
    }
}

// The right button's press and release before the same logic call, as a touchpad's tap.
std::string QuickRightClick(int call) {
    return std::to_string(call) + " down right\n" + std::to_string(call) + " up right\n";
}

// The yellow ink of the value in row i of a section of count items (the back row and those
// below it 10 lower), in the right-hand column: its rows and its columns.
struct Ink {
    int top = -1, bottom = -1, left = -1, right = -1;
};
Ink ValueInk(const qftool::RgbaImage& shot, int count, int i, int backRow) {
    const int y = RowTop(count, i, backRow);
    Ink ink;
    std::tie(ink.top, ink.bottom) = YellowRows(shot, 360, 620, y - 8, y + 34);
    for (int x = 360; x < 620; ++x)
        if (YellowIn(shot, x, x + 1, y - 8, y + 34) > 0) {
            if (ink.left < 0) ink.left = x;
            ink.right = x;
        }
    return ink;
}

// A binding that waits takes a key tapped and a button clicked between two logic calls: PAUSE
// on CONTROLS a key, SECOND FIRE and FIRE on MOUSE AND WEAPONS a key and the right button
// (which SECOND FIRE gave up). Each new name shows at once in its row as a name, not the "..."
// of a wait, and the pages hold them when they open again.
TEST_F(GameTest, AWaitingBindingTakesATappedKeyAndAQuickClick) {
    std::string script = "0 menuitem 1\n" + QuickClick(2);
    script += "10 menuitem 7\n" + QuickClick(12);  // CONTROLS
    script += "20 menuitem 5\n" + QuickClick(22);  // PAUSE waits
    script += Tap(40, "K") + Tap(50, "F12");
    script += "60 menuitem 6\n" + QuickClick(62);  // MOUSE AND WEAPONS
    script += "70 menuitem 1\n" + QuickClick(72);  // SECOND FIRE waits
    script += Tap(90, "R");
    script += "100 menuitem 0\n" + QuickClick(102);  // FIRE waits
    script += QuickRightClick(120) + Tap(130, "F12");
    script += "140 menuitem 9\n" + QuickClick(142);  // BACK, to the options
    script += "150 menuitem 7\n" + QuickClick(152);
    script += "160 menuitem 6\n" + QuickClick(162);
    script += "170 menuitem 0\n180 quit\n";
    game_.Start(dir_, script);
    ASSERT_EQ(game_.Wait(kRunTimeout), 0) << game_.Output();

    const std::vector<std::string> lines = game_.TraceLines();
    EXPECT_TRUE(InOrder(lines, {"menu values Keys UP|DOWN|LEFT|RIGHT|B|P",
                                "menu values Buttons LEFT BUTTON|RIGHT BUTTON|1|2|3|4|5|6|TAB",
                                "menu values Keys UP|DOWN|LEFT|RIGHT|B|K",
                                "menu values Buttons RIGHT BUTTON|R|1|2|3|4|5|6|TAB"}))
        << game_.Output();
    // Five pages opened, and no diagnostic line on stderr for any of them.
    EXPECT_EQ(game_.Output().find("INFO:"), std::string::npos) << game_.Output();

    const std::vector<qftool::RgbaImage> shots = ScreenshotsIn(dir_);
    ASSERT_EQ(shots.size(), 2u);
    // Each new name as tall as an untouched one of its page (B, 1), not three dots on the line.
    struct Row {
        const char* name;
        int shot, count, row, backRow, like;
        int minWidth;
    };
    const Row rows[] = {{"PAUSE: K", 0, 8, 5, 7, 4, 6},
                        {"SECOND FIRE: R", 1, 10, 1, 9, 2, 6},
                        {"FIRE: RIGHT BUTTON", 1, 10, 0, 9, 2, 120}};
    for (const Row& r : rows) {
        SCOPED_TRACE(r.name);
        const qftool::RgbaImage& shot = shots[r.shot];
        ASSERT_EQ(shot.width, 640);
        const Ink ink = ValueInk(shot, r.count, r.row, r.backRow);
        const Ink like = ValueInk(shot, r.count, r.like, r.backRow);
        ASSERT_GE(ink.top, 0);
        ASSERT_GE(like.top, 0);
        EXPECT_GE(ink.bottom - ink.top, like.bottom - like.top - 1) << "a name's height";
        EXPECT_NEAR(ink.right, like.right, 2) << "right-aligned in the column";
        EXPECT_GE(ink.right - ink.left, r.minWidth);
    }
}

// The hens' white bodies above the bottom band (the product notice's white letters).
int WhiteAboveNotice(const qftool::RgbaImage& image) {
    int n = 0;
    for (int y = 0; y < image.height - 32; ++y)
        for (int x = 0; x < image.width; ++x) {
            const uint8_t* p = image.At(x, y);
            n += p[0] > 220 && p[1] > 220 && p[2] > 200;
        }
    return n;
}

// The menu scene keeps its hens while a player stays in the main menu (the pointer moving, so
// no idle demo begins), and they fly over the pointer without a queue running over: their
// re-entries and the pointer's effect on them are applied in the menu as in play.
TEST_F(GameTest, TheMenuSceneKeepsItsHensWhileThePlayerStaysInTheMenu) {
    std::string script = "0 menuitem 0\n";
    for (int call = 10; call < 2700; call += 60) {
        script += std::to_string(call) + " move " + std::to_string(400 + (call / 60 % 2) * 200) +
                  " 420\n";
        if (call == 250) script += Screenshot(260);
    }
    script += Screenshot(2700) + "2720 quit\n";
    game_.Start(dir_, script);
    ASSERT_EQ(game_.Wait(kRunTimeout), 0) << game_.Output();
    EXPECT_EQ(game_.Output().find("queue full"), std::string::npos) << game_.Output();
    const std::vector<std::string> lines = game_.TraceLines();
    EXPECT_EQ(std::count(lines.begin(), lines.end(), "panel 7"), 0) << "no idle demo";
    const std::vector<qftool::RgbaImage> shots = ScreenshotsIn(dir_);
    ASSERT_EQ(shots.size(), 2u);
    EXPECT_GT(WhiteAboveNotice(shots[0]), 300) << "hens at first";
    EXPECT_GT(WhiteAboveNotice(shots[1]), 300) << "and 40 seconds later";
}

// The dark fill of a board title's letters (colour 3), which the sky and the hens lack.
int DarkIn(const qftool::RgbaImage& image, int x0, int x1, int y0, int y1) {
    int n = 0;
    for (int y = std::max(0, y0); y < std::min(image.height, y1); ++y)
        for (int x = std::max(0, x0); x < std::min(image.width, x1); ++x) {
            const uint8_t* p = image.At(x, y);
            n += p[0] < 40 && p[1] < 40 && p[2] < 60;
        }
    return n;
}

// HIGH SCORES, then each of its four boards: each opens with a title of its own (the network
// boards not with the local ones'), and the title stands over the rows at rest.
TEST_F(GameTest, EachHighScoreBoardOpensWithATitleOfItsOwn) {
    std::string script = "0 menuitem 2\n" + Click(2);
    int call = 10;
    for (int board = 0; board < 4; ++board, call += 20) {
        script += std::to_string(call) + " menuitem " + std::to_string(board) + "\n";
        script += Click(call + 2) + Screenshot(call + 400);
        // A click closes the board; the page flies in again.
        call += 420;
        script += Click(call);
    }
    script += std::to_string(call) + " menuitem 0\n" + std::to_string(call + 10) + " quit\n";
    game_.Start(dir_, script);
    ASSERT_EQ(game_.Wait(kRunTimeout), 0) << game_.Output();
    const std::vector<std::string> lines = game_.TraceLines();
    const std::vector<std::string> want = {"board 0 title 83", "board 1 title 84",
                                           "board 2 title 85", "board 3 title 81"};
    EXPECT_TRUE(InOrder(lines, want)) << game_.Output();
    const std::vector<qftool::RgbaImage> shots = ScreenshotsIn(dir_);
    ASSERT_EQ(shots.size(), 4u);
    // The title above the first row ((480 - 310) / 2 = 85), its letters across the middle.
    for (const qftool::RgbaImage& shot : shots) EXPECT_GT(DarkIn(shot, 80, 560, 0, 80), 500);
}

}  // namespace
