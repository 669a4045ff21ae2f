// The menus' commands as a player uses them with the mouse: a game started, played, paused,
// resumed and quit from the menus, the program ended by the main menu's quit item, options
// that persist into the next start, and the resolution item.
#include <gtest/gtest.h>

#include <algorithm>
#include <sstream>
#include <string>
#include <vector>

#include "game_process.h"
#include "qftool/image_writers.h"

using namespace e2e;

namespace {

// Caption n of the shown menu clicked, the script's calls counted from call.
std::string ClickItem(int& call, int n) {
    std::string s = std::to_string(call) + " menuitem " + std::to_string(n) + "\n";
    s += std::to_string(call + 2) + " down left\n" + std::to_string(call + 4) + " up left\n";
    call += 10;
    return s;
}
std::string Press(int& call, const char* key) {
    std::string s = std::to_string(call) + " keydown " + key + "\n" + std::to_string(call + 2) +
                    " keyup " + key + "\n";
    call += 10;
    return s;
}
std::string Fire(int& call, int shots) {
    std::string s;
    for (int i = 0; i < shots; ++i, call += 30)
        s += std::to_string(call) + " aim\n" + std::to_string(call) + " down left\n" +
             std::to_string(call + 3) + " up left\n";
    return s;
}
std::string Screenshot(int& call) {
    std::string s =
        std::to_string(call) + " keydown F12\n" + std::to_string(call + 2) + " keyup F12\n";
    call += 10;
    return s;
}

// Whether want appears among the lines in this order (other lines between).
bool InOrder(const std::vector<std::string>& lines, const std::vector<std::string>& want) {
    size_t next = 0;
    for (const std::string& l : lines)
        if (next < want.size() && l.rfind(want[next], 0) == 0) ++next;
    return next == want.size();
}

TEST_F(GameTest, AMouseOnlyGameStartsPlaysPausesAndQuitsThroughTheMenus) {
    struct Case {
        int item;  // of the new-game section
        const char* code;
        int mode;
    };
    for (const Case& c : {Case{0, "menu code 0x10000011", 0}, Case{1, "menu code 0x10000012", 1}}) {
        SCOPED_TRACE(c.code);
        int call = 0;
        std::string script = ClickItem(call, 0);  // NEW GAME
        script += ClickItem(call, c.item);        // ARCADE or CLASSIC
        script += std::to_string(call) + " wait state 2\n";
        call += 200;
        script += Fire(call, 4);
        script += Press(call, "Escape");  // the in-game menu
        script += ClickItem(call, 1);     // OPTIONS
        script += ClickItem(call, 5);     // BACK: saves the settings
        script += ClickItem(call, 0);     // RESUME
        call += 30;
        script += Fire(call, 3);
        script += Press(call, "Escape");
        script += ClickItem(call, 2);  // QUIT GAME: back to the main menu
        script += ClickItem(call, 4);  // QUIT: the program ends
        GameProcess game;
        game.Start(dir_, script);
        ASSERT_EQ(game.Wait(kRunTimeout), 0) << game.Output();
        const std::vector<std::string> lines = game.TraceLines();
        EXPECT_TRUE(
            InOrder(lines, {"menu rest Menu_00", "menu code 0x10000001", c.code, "flow play",
                            "menu open iMenu_00", "menu code 0x10000002", "menu code 0x10000026",
                            "menu code 0x10000001", "menu open iMenu_00", "menu code 0x10000003",
                            "flow main menu", "menu rest Menu_00", "menu code 0x10000005"}))
            << game.Output();
        const std::vector<ClockSample> samples = ClockSamples(lines);
        ASSERT_FALSE(samples.empty());
        const auto played = std::find_if(samples.begin(), samples.end(), [&](const ClockSample& s) {
            return s.state == 2 && s.mode == c.mode;
        });
        EXPECT_NE(played, samples.end()) << game.Output();
        int best = 0;
        for (const ClockSample& s : samples) best = std::max(best, s.score);
        EXPECT_GT(best, 0) << "the birds aimed at were hit\n" << game.Output();
        // The quit item saved the settings.
        EXPECT_TRUE(fs::exists(dir_ / "config" / "quillfray2" / "profile"));
    }
}

// The values of an options page as the trace shows them whenever the page is written: the
// last line of page p, and the value of one item in such a line (-1 when it has none).
std::string LastPageLine(const std::vector<std::string>& lines, int p) {
    const std::string prefix = "menu page " + std::to_string(p) + " ";
    std::string last;
    for (const std::string& l : lines)
        if (l.rfind(prefix, 0) == 0) last = l;
    return last;
}
int PageValue(const std::string& line, int item) {
    std::istringstream words(line);
    std::string menu, page;
    int p = 0, v = -1;
    words >> menu >> page >> p;
    for (int i = 0; i <= item; ++i)
        if (!(words >> v)) return -1;
    return v;
}

TEST_F(GameTest, AMusicVolumeRaisedOnTheOptionsPageIsThereAtTheNextStart) {
    int call = 0;
    std::string first = ClickItem(call, 1);           // OPTIONS
    first += std::to_string(call) + " menuitem 3\n";  // MUSIC VOLUME: the right button held
    first += std::to_string(call + 2) + " down right\n" + std::to_string(call + 40) + " up right\n";
    call += 50;
    first += ClickItem(call, 8);  // BACK: accepted and saved
    first += ClickItem(call, 4);  // QUIT
    game_.Start(dir_, first);
    ASSERT_EQ(game_.Wait(kRunTimeout), 0) << game_.Output();
    const std::vector<std::string> lines = game_.TraceLines();
    // The options page shows the volume in item 3; the in-game page follows it live (item 0).
    const int before = PageValue(LastPageLine(lines, 3), 3);
    const int raised = PageValue(LastPageLine(lines, 5), 0);
    EXPECT_GT(raised, before + 10) << game_.Output();

    call = 0;
    std::string second = ClickItem(call, 1);
    second += ClickItem(call, 8);
    second += ClickItem(call, 4);
    GameProcess again;
    again.Start(dir_, second);
    ASSERT_EQ(again.Wait(kRunTimeout), 0) << again.Output();
    const std::vector<std::string> next = again.TraceLines();
    EXPECT_EQ(PageValue(LastPageLine(next, 3), 3), raised)
        << "the page opens with the raised volume\n"
        << again.Output();
}

TEST_F(GameTest, TheResolutionItemSwitchesTo800x600) {
    int call = 0;
    std::string script = ClickItem(call, 1);           // OPTIONS
    script += std::to_string(call) + " menuitem 1\n";  // RESOLUTION: a right click raises it
    script += std::to_string(call + 2) + " down right\n" + std::to_string(call + 4) + " up right\n";
    call += 10;
    script += ClickItem(call, 8);  // BACK: saved, then the switch
    script += std::to_string(call) + " menuitem 0\n";
    call += 5;
    script += Screenshot(call);
    script += ClickItem(call, 4);
    game_.Start(dir_, script);
    ASSERT_EQ(game_.Wait(kRunTimeout), 0) << game_.Output();
    const std::vector<qftool::RgbaImage> shots = ScreenshotsIn(dir_);
    ASSERT_EQ(shots.size(), 1u);
    EXPECT_EQ(shots[0].width, 800);
    EXPECT_EQ(shots[0].height, 600);
    EXPECT_TRUE(
        InOrder(game_.TraceLines(), {"menu code 0x10000029", "display", "menu open Menu_00"}))
        << game_.Output();
}

}  // namespace
