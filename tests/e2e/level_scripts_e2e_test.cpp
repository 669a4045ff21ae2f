// The level scripts as a player sees them: on the rooftop bonus level the gift carriers walk
// along the roofs; in the menu scene the mascot's close-up arms the start prompt, and one
// click starts one game.
#include <gtest/gtest.h>

#include <cstdlib>
#include <sstream>
#include <string>
#include <vector>

#include "game_process.h"
#include "qftool/image_writers.h"

using namespace e2e;

namespace {

// The carriers' red coat (D02020), apart from the hens' combs and the chimneys' brick.
bool CoatRed(const uint8_t* p) {
    return std::abs(p[0] - 0xD0) < 8 && p[1] < 48 && p[2] < 48;
}

// The mean x of the coat pixels, -1 without enough of them to be a carrier.
int CoatX(const qftool::RgbaImage& shot) {
    long sum = 0, n = 0;
    for (int y = 0; y < shot.height; ++y)
        for (int x = 0; x < shot.width; ++x)
            if (CoatRed(shot.At(x, y))) {
                sum += x;
                ++n;
            }
    return n >= 150 ? static_cast<int>(sum / n) : -1;
}

// Lines that a message box printed (its caption in brackets).
std::vector<std::string> BoxCaptions(const std::string& output) {
    std::vector<std::string> boxes;
    std::istringstream in(output);
    for (std::string line; std::getline(in, line);)
        if (line.size() > 2 && line.front() == '[' && line.back() == ']') boxes.push_back(line);
    return boxes;
}

TEST_F(GameTest, OnTheBonusLevelTheGiftCarriersWalkAlongTheRoofs) {
    std::string script = "10 newgame classic level21\n11 wait state 2\n";
    for (int call : {120, 240, 360, 480}) {
        script +=
            std::to_string(call) + " keydown F12\n" + std::to_string(call + 2) + " keyup F12\n";
    }
    script += "500 quit\n";
    game_.Start(dir_, script);
    ASSERT_EQ(game_.Wait(kRunTimeout), 0) << game_.Output();
    EXPECT_NE(game_.Output().find("flow level level21 loaded"), std::string::npos);
    EXPECT_TRUE(BoxCaptions(game_.Output()).empty()) << game_.Output();

    const std::vector<qftool::RgbaImage> shots = ScreenshotsIn(dir_);
    ASSERT_EQ(shots.size(), 4u) << game_.Output();
    std::vector<int> xs;
    for (const qftool::RgbaImage& s : shots) xs.push_back(CoatX(s));
    int seen = 0, moved = 0;
    for (size_t i = 0; i < xs.size(); ++i) {
        seen += xs[i] >= 0;
        if (i > 0 && xs[i] >= 0 && xs[i - 1] >= 0 && std::abs(xs[i] - xs[i - 1]) >= 20) ++moved;
    }
    EXPECT_GE(seen, 2) << "a carrier in view";
    EXPECT_GE(moved, 1) << "and walking: " << xs[0] << " " << xs[1] << " " << xs[2] << " " << xs[3];
}

TEST_F(GameTest, TheMenuScenesStartPromptStartsOneGameOnAClick) {
    // New game, then arcade: the mascot flies off and shows its close-up with the prompt.
    // Clicks come every second from the start of the flight (the script's calls stand still
    // while the game waits for the menu); only one after the prompt may start the game.
    // The main menu comes once the loading screen's animation has ended.
    const std::string script =
        "1 wait state 0\n10 menuitem 0\n12 down left\n14 up left\n"
        "20 menuitem 0\n22 down left\n24 up left\n";
    std::string clicks = script;
    for (int call = 300; call <= 600; call += 60)
        clicks += std::to_string(call) + " down left\n" + std::to_string(call + 2) + " up left\n";
    clicks += "900 quit\n";
    game_.Start(dir_, clicks);
    ASSERT_EQ(game_.Wait(kRunTimeout), 0) << game_.Output();
    const std::vector<std::string> lines = game_.TraceLines();
    size_t prompt = lines.size(), loads = 0;
    for (size_t i = 0; i < lines.size(); ++i) {
        if (lines[i] == "intro prompt" && prompt == lines.size()) prompt = i;
        if (lines[i] == "flow level LEVEL05 loaded") {
            ++loads;
            EXPECT_GT(i, prompt) << "the game starts after the prompt";
        }
    }
    EXPECT_LT(prompt, lines.size());
    EXPECT_EQ(loads, 1u) << game_.Output();
}

}  // namespace
