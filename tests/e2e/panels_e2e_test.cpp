// The panels between and after levels as a player meets them: the statistics after a classic
// level, the chain from the time-up banner to the board with a new high score, the idle demo's
// banner and boards, and the credits from the main menu.
#include <gtest/gtest.h>

#include <algorithm>
#include <cstdio>
#include <string>
#include <tuple>
#include <vector>

#include "frontend/menu_text.h"
#include "game_process.h"
#include "profile_setup.h"

using namespace e2e;

namespace {

// Generous: the idle demo starts 45 seconds after the menu comes to rest.
constexpr auto kDemoRunTimeout = std::chrono::seconds(170);

uint16_t Hsv(uint32_t hue, uint32_t saturation, uint32_t value) {
    uint16_t c = 0;
    HsvToRgb565(hue << 16 | saturation << 8 | value, &c);
    return c;
}

// Pixels of the 565 colour in rows y0..y1 of the shot.
int CountColour(const qftool::RgbaImage& shot, uint16_t colour, int y0, int y1) {
    int n = 0;
    for (int y = std::max(0, y0); y < std::min(y1, shot.height); ++y)
        for (int x = 0; x < shot.width; ++x) n += Pixel565(shot.At(x, y)) == colour;
    return n;
}

// A tuning file of the lines given and the power; every other value its default.
std::string Tuning(const std::string& line) {
    return "FRANKPOWER power 100\r\n" + line + "\r\nEOF\r\n";
}

// The panel numbers traced, in order, each change once.
std::vector<int> Panels(const std::vector<std::string>& lines) {
    std::vector<int> out;
    for (const std::string& l : LinesStarting(lines, "panel "))
        out.push_back(std::stoi(l.substr(6)));
    return out;
}

// Index of the first line starting with prefix after index from, or lines.size().
size_t Find(const std::vector<std::string>& lines, const std::string& prefix, size_t from = 0) {
    for (size_t i = from; i < lines.size(); ++i)
        if (lines[i].rfind(prefix, 0) == 0) return i;
    return lines.size();
}

// Pixels of the 565 colour in the box x0..x1, y0..y1 of the shot.
int CountColourIn(const qftool::RgbaImage& shot, uint16_t colour, int x0, int y0, int x1, int y1) {
    int n = 0;
    for (int y = std::max(0, y0); y < std::min(y1, shot.height); ++y)
        for (int x = std::max(0, x0); x < std::min(x1, shot.width); ++x)
            n += Pixel565(shot.At(x, y)) == colour;
    return n;
}

// Near-black pixels (the dark body of the HUD's texts) in the box x0..x1, y0..y1 of the shot.
int DarkPixelsIn(const qftool::RgbaImage& shot, int x0, int y0, int x1, int y1) {
    int n = 0;
    for (int y = std::max(0, y0); y < std::min(y1, shot.height); ++y)
        for (int x = std::max(0, x0); x < std::min(x1, shot.width); ++x) {
            const uint8_t* p = shot.At(x, y);
            n += p[0] < 8 && p[1] < 8 && p[2] < 16;
        }
    return n;
}

// One hit ends a classic level whose target is 20 points: the statistics and their music, and
// a click goes on to the next level; at both screen sizes.
TEST_F(GameTest, AClassicLevelsScoreTargetShowsTheStatisticsAndAClickLoadsTheNextLevel) {
    ReplaceTextEntry(dir_ / "global.pak", "GAME.CFG", Tuning("LEVELPOINTS points 20 20 20"));
    for (const auto& [W, H, resolution] : {std::tuple{640, 480, 0}, std::tuple{800, 600, 1}}) {
        SCOPED_TRACE(W);
        UseResolution(dir_, resolution);

        // A hen placed in the starting view, shot until it is down.
        std::string script = "60 newgame classic\n61 wait state 2\n70 shoot HEN12\n";
        script += "75 wait state 8\n" + ScriptScreenshot(200) + ScriptClick(260);
        script += "264 wait state 2\n300 quit\n";
        game_.Start(dir_, script);
        ASSERT_EQ(game_.Wait(kRunTimeout), 0) << game_.Output();
        const std::vector<std::string> lines = game_.TraceLines();

        const size_t stats = Find(lines, "panel 3");
        ASSERT_LT(stats, lines.size());
        EXPECT_LT(Find(lines, "music 6 STATS.MUZ", stats), lines.size());
        const size_t played = Find(lines, "flow play LEVEL05");
        ASSERT_LT(played, stats);
        // The next level of the campaign after level 5 is loaded and played.
        const size_t next = Find(lines, "flow level ", stats);
        ASSERT_LT(next, lines.size());
        EXPECT_EQ(lines[next].find("LEVEL05"), std::string::npos) << lines[next];
        EXPECT_LT(Find(lines, "flow play ", next), lines.size());

        // The screenshot: the five rows in their outline colours (hue 67 i), each label at the
        // left and its value, outlined yellow, at the right of the same row.
        const std::vector<qftool::RgbaImage> shots = ScreenshotsIn(dir_);
        SetShotsAside(dir_, "stats" + std::to_string(W));
        ASSERT_EQ(shots.size(), 1u);
        const qftool::RgbaImage& shot = shots[0];
        ASSERT_EQ(shot.width, W);
        const int y0 = (H - 255) / 2, left = (W - 530) / 2, right = (W + 530) / 2;
        for (int i = 0; i < 5; ++i) {
            SCOPED_TRACE(i);
            const int top = y0 + 35 * i - 5, bottom = y0 + 35 * i + 40;
            EXPECT_GT(CountColour(shot, Hsv(67 * i, 96, 96), top, bottom), 20);
            EXPECT_GT(CountColourIn(shot, Hsv(67 * i, 96, 96), left, top, W / 2, bottom), 20)
                << "the label";
            EXPECT_GT(CountColourIn(shot, 0xFFE0, W / 2, top, right + 4, bottom), 20)
                << "the value";
        }
        EXPECT_GT(CountColour(shot, 0xFFE0, y0, y0 + 5 * 35), 50);
        // The title above them, filled dark (its outline glows through the colours).
        EXPECT_GT(CountColour(shot, 3, 0, y0), 50) << "the title";
        // The HUD is hidden while the statistics run (their SCORE row says it): no score at
        // the top right, although the hit came while the level-start fade still showed the
        // level's first frame, whose HUD read 0.
        EXPECT_LT(DarkPixelsIn(shot, W - 80, 0, W, 40), 10) << "the HUD's score";
    }
}

// A 3-second clock and a classic table whose lowest row one hit beats: time up, results, name
// entry, the board with the new row over the demo; the profile keeps the entry.
TEST_F(GameTest, AClassicTimeUpWithATableScoreLeadsThroughTheNameToTheBoard) {
    const fs::path profile = dir_ / "config" / "quillfray2" / "profile";
    UseClassicTableOpenToAnyScore(dir_);
    ReplaceTextEntry(dir_ / "global.pak", "GAME.CFG",
                     Tuning("STARTTIME seconds 3 3 3\r\nLEVELPOINTS points 2500 3000 4000"));
    // Each banner is clicked once it rests; the board is shot while it steps through its rows.
    // The first birds fly in view at the start: a few shots at them before the clock runs out.
    std::string script = "60 newgame classic\n61 wait state 2\n";
    for (int call : {70, 85}) script += std::to_string(call) + " aim\n" + ScriptClick(call + 1);
    // Each banner is shot too, at rest before its click.
    script += "90 wait state 8\n" + ScriptScreenshot(210) + ScriptClick(230);
    script += ScriptScreenshot(410) + ScriptClick(430);
    // The name dialog, answered as a player does: a name typed, then Return.
    script += "600 dialog 0 type ACE\n601 dialog 0 enter\n";
    script += ScriptScreenshot(830);
    script += "930 quit\n";
    game_.Start(dir_, script);
    ASSERT_EQ(game_.Wait(kRunTimeout), 0) << game_.Output();
    const std::vector<std::string> lines = game_.TraceLines();

    const std::vector<int> panels = Panels(lines);
    const std::vector<int> chain = {5, 6, 4, 2};
    EXPECT_TRUE(std::search(panels.begin(), panels.end(), chain.begin(), chain.end()) !=
                panels.end())
        << game_.Output();
    EXPECT_LT(Find(lines, "music 6 ENTRY.MUZ"), lines.size());
    // The end of the game, then the results, each in the words of its use.
    const size_t end = Find(lines, "banner 1 shown 88 89");
    ASSERT_LT(end, lines.size()) << game_.Output();
    EXPECT_LT(Find(lines, "banner 3 shown 102 103 104", end), lines.size()) << game_.Output();

    // The board: each row in its rainbow outline (hue 36 i), the last one the new entry's.
    std::vector<qftool::RgbaImage> shots = ScreenshotsIn(dir_);
    ASSERT_EQ(shots.size(), 3u);
    // The results' two red-outlined lines under their title.
    EXPECT_GT(CountColour(shots[1], 0xF800, 480 / 2 - 40, 480 / 2 + 40), 200);
    shots.erase(shots.begin(), shots.begin() + 2);
    const int y0 = (480 - 310) / 2;
    for (int i = 0; i < 10; ++i) {
        SCOPED_TRACE(i);
        EXPECT_GT(CountColour(shots[0], Hsv(36 * i, 96, 96), y0 + 35 * i - 5, y0 + 35 * i + 35),
                  10);
    }

    // The new row took the lowest place, under the name typed into the dialog.
    std::string text, error;
    ASSERT_TRUE(qftool::DescribeProfileFile(profile.string(), &text, &error)) << error;
    const size_t row = text.find("table B 9 ");
    ASSERT_NE(row, std::string::npos) << text;
    const std::string line = text.substr(row, text.find('\n', row) - row);
    int score = 0;
    ASSERT_EQ(std::sscanf(line.c_str(), "table B 9 %d", &score), 1) << line;
    EXPECT_GT(score, 0) << line;
    EXPECT_EQ(line.substr(line.size() - 4), " ACE") << line;
    EXPECT_EQ(text.find("NOBODY"), std::string::npos) << text;
}

// The main menu left alone: the demo's banner and boards take turns; a click ends the demo.
TEST_F(GameTest, TheIdleMainMenuAlternatesTheDemoBannerAndTheBoardsUntilAClick) {
    game_.Start(dir_, ScriptClick(5200) + "5204 wait state 0\n5300 quit\n");
    ASSERT_EQ(game_.Wait(kDemoRunTimeout), 0) << game_.Output();
    const std::vector<std::string> lines = game_.TraceLines();
    const std::vector<int> panels = Panels(lines);
    const std::vector<int> turns = {7, 2, 7};
    EXPECT_TRUE(std::search(panels.begin(), panels.end(), turns.begin(), turns.end()) !=
                panels.end())
        << game_.Output();
    // The click leads back to the main menu.
    const size_t demo = Find(lines, "panel 7");
    ASSERT_LT(demo, lines.size());
    EXPECT_LT(Find(lines, "flow main menu", demo), lines.size()) << game_.Output();
}

// The credits item: every sample page in turn, then the menu again.
TEST_F(GameTest, TheCreditsItemRollsEveryPageAndReturnsToTheMenu) {
    std::string script = "100 menuitem 0\n";
    for (int i = 0; i < 3; ++i) script += ScriptKey(110 + 10 * i, "Down");
    script += ScriptKey(150, "Return") + "2000 quit\n";
    game_.Start(dir_, script);
    ASSERT_EQ(game_.Wait(kRunTimeout), 0) << game_.Output();
    const std::vector<std::string> lines = game_.TraceLines();
    const size_t open = Find(lines, "panel 8");
    ASSERT_LT(open, lines.size()) << game_.Output();
    size_t at = Find(lines, "credits Credit_00");
    ASSERT_LT(at, lines.size());
    for (const char* page :
         {"credits Credit_01", "credits Credit_02", "credits Credit_03", "credits Credit_04"}) {
        at = Find(lines, page, at);
        ASSERT_LT(at, lines.size()) << page;
    }
    EXPECT_EQ(Find(lines, "credits Credit_05"), lines.size());
    const size_t back = Find(lines, "panel 1", at);
    ASSERT_LT(back, lines.size());
    EXPECT_LT(Find(lines, "menu open Menu_00", back), lines.size());
}

}  // namespace
