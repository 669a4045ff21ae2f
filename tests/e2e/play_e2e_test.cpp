// A new game played on the sample content with scripted aim and fire, as a player would.
#include <gtest/gtest.h>

#include <algorithm>
#include <cstdio>
#include <filesystem>
#include <set>
#include <string>
#include <vector>

#include "game_process.h"
#include "qftool/image_writers.h"

using namespace e2e;

namespace {

// Aim across the middle band of the screen, clicking at each stop; call numbers count from
// the moment the level's play state began (the script's clock waits with the wait event).
std::string SweepAndFire(int firstCall, int shots) {
    std::string script;
    for (int i = 0; i < shots; ++i) {
        const int call = firstCall + i * 8;
        const int x = 40 + (i * 37) % 560;
        const int y = 120 + (i * 53) % 260;
        script +=
            std::to_string(call) + " move " + std::to_string(x) + " " + std::to_string(y) + "\n";
        script +=
            std::to_string(call + 2) + " down left\n" + std::to_string(call + 4) + " up left\n";
    }
    return script;
}

// The trace's state-change lines, as "state N".
std::vector<int> StatesEntered(const std::vector<std::string>& lines) {
    std::vector<int> states;
    for (const std::string& l : lines) {
        int state = 0;
        if (std::sscanf(l.c_str(), "state %d", &state) == 1) states.push_back(state);
    }
    return states;
}

struct Case {
    const char* start;
    int mode;
    int level;
};

// Starts a new game as the case says, plays it with a sweep of shots, takes an F12 screenshot
// and quits; checks what a player would see on the way.
void PlayAndCheck(const fs::path& dir, const Case& c, int shots) {
    SCOPED_TRACE(c.start);
    for (const auto& item : fs::directory_iterator(dir))
        if (item.path().extension() == ".BMP") fs::remove(item.path());
    std::string script = std::string("60 ") + c.start + "\n61 wait state 2\n";
    script += SweepAndFire(100, shots);
    const int shotAt = 100 + shots * 8 + 20;
    script +=
        std::to_string(shotAt) + " keydown F12\n" + std::to_string(shotAt + 2) + " keyup F12\n";
    script += std::to_string(100 + shots * 8 + 60) + " quit\n";
    GameProcess game;
    game.Start(dir, script);
    ASSERT_EQ(game.Wait(kRunTimeout), 0) << game.Output();
    const std::string& out = game.Output();
    EXPECT_EQ(out.find("I/O Error"), std::string::npos) << out;
    EXPECT_EQ(out.find("fatal content error"), std::string::npos) << out;

    // Intro and menu, then the fade, the loading screen and play.
    const std::vector<int> states = StatesEntered(game.TraceLines());
    ASSERT_FALSE(states.empty()) << out;
    EXPECT_NE(std::find(states.begin(), states.end(), 5), states.end()) << out;
    EXPECT_NE(std::find(states.begin(), states.end(), 2), states.end()) << out;
    const std::vector<ClockSample> samples = ClockSamples(game.TraceLines());
    ASSERT_FALSE(samples.empty());
    EXPECT_EQ(samples.back().mode, c.mode);
    EXPECT_EQ(samples.back().level, c.level);

    // The F12 shot shows the level's scene: many colours, not one flat fill.
    fs::path shot;
    for (const auto& item : fs::directory_iterator(dir))
        if (item.path().extension() == ".BMP") shot = item.path();
    ASSERT_FALSE(shot.empty()) << out;
    const qftool::RgbaImage image = qftool::ReadBmp(qftool::ReadBytes(shot.string()));
    ASSERT_EQ(image.width, 640);
    ASSERT_EQ(image.height, 480);
    std::set<uint32_t> colours;
    for (size_t i = 0; i + 3 < image.rgba.size(); i += 4)
        colours.insert(image.rgba[i] | image.rgba[i + 1] << 8 | image.rgba[i + 2] << 16);
    EXPECT_GT(colours.size(), 8u);
}

TEST_F(GameTest, ANewGameOnEachCampaignLevelPlaysWithoutAnErrorBoxAndShowsTheScene) {
    // Classic play starts on level 5 (level 6 has no time of its own: the campaign carries
    // the clock into it); arcade on level 6 keeps both levels covered.
    for (const Case& c :
         {Case{"newgame arcade level06", 0, 6}, Case{"newgame classic level05", 1, 5}})
        PlayAndCheck(dir_, c, 60);
}

TEST_F(GameTest, TheLaterCampaignLevelsAndTheBonusLevelLoadAndPlay) {
    for (const Case& c :
         {Case{"newgame arcade level07", 0, 7}, Case{"newgame arcade level08", 0, 8},
          Case{"newgame arcade level09", 0, 9}, Case{"newgame arcade level10", 0, 10},
          Case{"newgame arcade level21", 0, 21}})
        PlayAndCheck(dir_, c, 20);
}

}  // namespace
