// A combo as a player meets it: the three hens of level 9's combo shot down, and the
// combo's bonus paid a moment after the last of them, on top of what the hits paid.
#include <gtest/gtest.h>

#include <algorithm>
#include <string>
#include <vector>

#include "game_process.h"

using namespace e2e;

namespace {

// The combo's points in the level script; a hen pays far less.
constexpr int kComboPoints = 5000;

TEST_F(GameTest, ShootingTheThreeComboHensPaysTheComboBonus) {
    // The three in quick succession, each shot again until it is down: a hen that is turning
    // back as the shot lands flies on.
    std::string script = "60 newgame arcade level09\n61 wait state 2\n";
    script += "120 shoot TRIO1\n121 shoot TRIO2\n122 shoot TRIO3\n";
    // The combo pays at the next periodic check after its delay: a few seconds.
    script += "522 quit\n";
    game_.Start(dir_, script);
    ASSERT_EQ(game_.Wait(kRunTimeout), 0) << game_.Output();

    const std::vector<ClockSample> samples = ClockSamples(game_.TraceLines());
    int biggestStep = 0, last = 0;
    for (const ClockSample& s : samples) {
        if (s.level != 9) continue;
        biggestStep = std::max(biggestStep, s.score - last);
        last = s.score;
    }
    EXPECT_GE(biggestStep, kComboPoints / 2) << "the combo's bonus in one step\n" << game_.Output();
}

}  // namespace
