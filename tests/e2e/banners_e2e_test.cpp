// The banners a player meets at the ends of a game, each with the text pictures of its use:
// a lost classic game (its end, then the idle demo's banner), an arcade game whose mascot
// sinks, and the pause; and the options page after the control pages, by every way back.
#include <gtest/gtest.h>

#include <algorithm>
#include <string>
#include <vector>

#include "game_process.h"

using namespace e2e;

namespace {

// A tuning file of the lines given; every other value its default.
std::string Tuning(const std::string& lines) {
    return lines + "\r\nEOF\r\n";
}

bool Traced(const std::vector<std::string>& lines, const std::string& line) {
    return std::find(lines.begin(), lines.end(), line) != lines.end();
}

// The two lines of the end and demo banners rest 60 pixels above the middle.
constexpr int kLineTop = 480 / 2 - 60, kLineBottom = kLineTop + 70;

// A classic game whose clock runs out without a table score: the end of the game in its
// words, then the idle demo under its own banner.
TEST_F(GameTest, ALostClassicGameShowsItsEndThenTheDemosOwnBanner) {
    ReplaceTextEntry(dir_ / "global.pak", "GAME.CFG",
                     Tuning("FRANKPOWER power 100\r\nSTARTTIME seconds 3 3 3"));
    std::string script = "60 newgame classic\n61 wait state 2\n90 wait state 8\n";
    script += ScriptScreenshot(210) + ScriptClick(230);
    script += "240 wait state 2\n" + ScriptScreenshot(360) + "400 quit\n";
    game_.Start(dir_, script);
    ASSERT_EQ(game_.Wait(kRunTimeout), 0) << game_.Output();
    const std::vector<std::string> lines = game_.TraceLines();
    EXPECT_TRUE(Traced(lines, "banner 1 shown 88 89")) << game_.Output();
    EXPECT_TRUE(Traced(lines, "banner 2 shown 86 87 105")) << game_.Output();
    const std::vector<qftool::RgbaImage> shots = ScreenshotsIn(dir_);
    ASSERT_EQ(shots.size(), 2u);
    for (const qftool::RgbaImage& shot : shots)
        EXPECT_GT(DarkPixels(shot, kLineTop, kLineBottom), 1500);
}

// An arcade game: the pause shows its word; the first egg that reaches the glass sinks a
// mascot of one power point, and the game ends in the words of an ended game, not a clock's.
TEST_F(GameTest, AnArcadeGamesPauseAndItsEndShowTheirOwnBanners) {
    ReplaceTextEntry(dir_ / "global.pak", "GAME.CFG", Tuning("FRANKPOWER power 1"));
    std::string script = "60 newgame arcade\n61 wait state 2\n";
    script += ScriptKey(100, "P") + ScriptScreenshot(220) + ScriptKey(240, "P");
    script += "400 wait state 8\n" + ScriptScreenshot(520) + "560 quit\n";
    game_.Start(dir_, script);
    ASSERT_EQ(game_.Wait(kRunTimeout), 0) << game_.Output();
    const std::vector<std::string> lines = game_.TraceLines();
    EXPECT_TRUE(Traced(lines, "banner 5 shown 106")) << game_.Output();
    EXPECT_TRUE(Traced(lines, "banner 1 shown 88 89")) << game_.Output();
    const std::vector<qftool::RgbaImage> shots = ScreenshotsIn(dir_);
    ASSERT_EQ(shots.size(), 2u);
    // The pause word rests 40 pixels above the middle.
    EXPECT_GT(DarkPixels(shots[0], 480 / 2 - 40, 480 / 2 + 30), 800);
    EXPECT_GT(DarkPixels(shots[1], kLineTop, kLineBottom), 1500);
}

// OPTIONS, CONTROLS, then back by the BACK item (Return), by a click on it and by Escape:
// each time the options page reads its own values, as the settings hold them. The main menu's
// options page and the one of the menu that Escape opens in play.
TEST_F(GameTest, TheOptionsPageShowsItsOwnValuesAfterTheControlsByEveryWayBack) {
    struct Page {
        const char* name;
        std::string start;  // the script up to the menu holding OPTIONS
        int first;          // the call that goes on from there
        int controls;       // the CONTROLS item of the options page
        std::string wanted;
    };
    // The factory detail follows the time-stamp counter's rate, which the script clock makes
    // 1 GHz on every machine: medium.
    const Page pages[] = {
        {"main menu", "", 100, 7, "menu values Options NORMAL|640 X 480|MEDIUM|50%|75%|FIRST SET"},
        {"in play", "60 newgame arcade\n61 wait state 2\n" + ScriptKey(200, "Escape"), 300, 4,
         "menu values iOptions 50%|75%|FIRST SET|MEDIUM"},
    };
    for (const Page& page : pages) {
        SCOPED_TRACE(page.name);
        // Item 1 (OPTIONS) and the page's CONTROLS clicked; the control page's BACK (item 7)
        // by Return, by a click, then Escape. The pointer first, the key or click once the
        // highlight has moved to the item.
        const auto choose = [](int call, int item, const std::string& key) {
            return std::to_string(call) + " menuitem " + std::to_string(item) + "\n" +
                   (key.empty() ? ScriptClick(call + 30) : ScriptKey(call + 30, key));
        };
        std::string script = page.start + choose(page.first, 1, "");
        int call = page.first;
        for (const char* back : {"Return", "", "Escape"}) {
            script += choose(call + 60, page.controls, "");
            script += choose(call + 120, 7, back);
            call += 120;
        }
        script += std::to_string(call + 60) + " menuitem 0\n" + ScriptScreenshot(call + 90);
        script += std::to_string(call + 120) + " quit\n";
        // The trace of this run alone (the output of every run is kept).
        const size_t earlier = game_.TraceLines().size();
        game_.Start(dir_, script);
        ASSERT_EQ(game_.Wait(kRunTimeout), 0) << game_.Output();
        const std::vector<std::string> all = game_.TraceLines();
        const std::vector<std::string> lines(all.begin() + std::min(earlier, all.size()),
                                             all.end());
        const std::string section = page.wanted.substr(0, page.wanted.find(' ', 12));
        std::vector<std::string> shown = LinesStarting(lines, section + " ");
        ASSERT_EQ(shown.size(), 4u) << game_.Output();
        for (const std::string& l : shown) EXPECT_EQ(l, page.wanted);
        EXPECT_EQ(LinesStarting(lines, "menu values Keys").size(), 3u) << game_.Output();
        const std::vector<qftool::RgbaImage> shots = ScreenshotsIn(dir_);
        ASSERT_EQ(shots.size(), 1u);
        std::string tag = page.name;
        std::replace(tag.begin(), tag.end(), ' ', '-');
        SetShotsAside(dir_, tag);
    }
}

}  // namespace
