// A player aims at the birds of a sample level and fires: the score goes up.
#include <gtest/gtest.h>

#include <algorithm>
#include <string>
#include <vector>

#include "game_process.h"

using namespace e2e;

namespace {

// Level 6 starts at the left end of its meadow, where the hens fly in.
TEST_F(GameTest, AimingAtBirdsAndFiringScores) {
    struct Case {
        const char* start;
        int mode;
        int level;
        int hold;  // logic calls between press and release: 0 a touchpad tap
    };
    const Case cases[] = {{"newgame arcade level06", 0, 6, 3}, {"newgame arcade level06", 0, 6, 0}};
    for (const Case& c : cases) {
        SCOPED_TRACE(std::string(c.start) + " hold " + std::to_string(c.hold));
        // "aim" waits for a bird in view, so the calls after it count from there. Hens are in
        // view from the start: the first aim waits until the clock has shown the new game.
        std::string script = std::string("60 ") + c.start + "\n61 wait state 2\n";
        int call = 200;
        for (int i = 0; i < 5; ++i, call += 30) {
            script += std::to_string(call) + " aim\n";
            script += std::to_string(call) + " down left\n" + std::to_string(call + c.hold) +
                      " up left\n";
        }
        script += std::to_string(call + 120) + " quit\n";
        GameProcess game;
        game.Start(dir_, script);
        ASSERT_EQ(game.Wait(kRunTimeout), 0) << game.Output();
        const std::string& out = game.Output();
        EXPECT_EQ(out.find("I/O Error"), std::string::npos) << out;

        const std::vector<ClockSample> samples = ClockSamples(game.TraceLines());
        ASSERT_FALSE(samples.empty()) << out;
        EXPECT_EQ(samples.back().mode, c.mode);
        EXPECT_EQ(samples.back().level, c.level);
        // A new game starts from nothing; the birds hit score.
        const auto play = std::find_if(samples.begin(), samples.end(),
                                       [](const ClockSample& s) { return s.state == 2; });
        ASSERT_NE(play, samples.end()) << out;
        EXPECT_EQ(play->score, 0) << out;
        EXPECT_GT(samples.back().score, 0) << out;
    }
}

}  // namespace
