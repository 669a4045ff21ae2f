// A classic game in the running program whose clock runs out: the tuning file of the global
// archive gives the first level a few seconds, and play ends in the time-up panel.
#include <gtest/gtest.h>

#include <cstdio>
#include <string>
#include <vector>

#include "game_process.h"

using namespace e2e;

namespace {

struct StateLine {
    int state = 0, level = 0, mode = 0, score = 0;
};

std::vector<StateLine> StateLines(const std::vector<std::string>& lines) {
    std::vector<StateLine> out;
    for (const std::string& l : lines) {
        StateLine s;
        if (std::sscanf(l.c_str(), "state %d level=%d mode=%d score=%d", &s.state, &s.level,
                        &s.mode, &s.score) == 4)
            out.push_back(s);
    }
    return out;
}

TEST_F(GameTest, AClassicGameWhoseClockRunsOutEndsInTheTimeUpPanel) {
    ReplaceTextEntry(
        dir_ / "global.pak", "GAME.CFG",
        "; a short first level\r\nFRANKPOWER power 100\r\nSTARTTIME seconds 3 3 3\r\nEOF\r\n");
    // Play waits for its state; the panel's state is waited for too, then a few calls more.
    const std::string script = "60 newgame classic\n61 wait state 2\n62 wait state 8\n120 quit\n";
    game_.Start(dir_, script);
    ASSERT_EQ(game_.Wait(kRunTimeout), 0) << game_.Output();
    const std::string& out = game_.Output();
    EXPECT_EQ(out.find("I/O Error"), std::string::npos) << out;
    EXPECT_EQ(out.find("BAD COMMAND"), std::string::npos) << out;

    // Play on level 5 in classic mode, then the panels' state without a score: the clock ended
    // the level, not the score target.
    const std::vector<StateLine> states = StateLines(game_.TraceLines());
    size_t play = states.size(), panels = states.size();
    for (size_t i = 0; i < states.size(); ++i) {
        if (states[i].state == 2 && states[i].level == 5 && play == states.size()) play = i;
        if (states[i].state == 8 && play < states.size() && panels == states.size()) panels = i;
    }
    ASSERT_LT(play, states.size()) << out;
    EXPECT_EQ(states[play].mode, 1);
    ASSERT_LT(panels, states.size()) << out;
    EXPECT_EQ(states[panels].level, 5);
    EXPECT_EQ(states[panels].mode, 1);
    EXPECT_EQ(states[panels].score, 0);
    // Nothing left the panel but the quit's fade.
    for (size_t i = panels + 1; i < states.size(); ++i) EXPECT_EQ(states[i].state, 9) << out;
    // The clock ran its three seconds of timer calls first.
    for (const ClockSample& c : ClockSamples(game_.TraceLines()))
        if (c.state == 8) {
            EXPECT_GE(c.timer, 3 * 60) << out;
            break;
        }
}

}  // namespace
