#include "game/element_update.h"

#include <gtest/gtest.h>

#include <climits>
#include <cmath>
#include <limits>

#include "game/logic_step.h"

namespace {

struct DelayCase {
    const char* what;
    int baseDelay;
    int tempo;
    float multiplier;
    int expected;
};

TEST(TempoGate, FlightDelayTable) {
    const float raisedOnce = 1.0f + 0.2f;         // one crosshair speed-up
    const float raisedTwice = raisedOnce + 0.2f;  // two
    const float inf = std::numeric_limits<float>::infinity();
    const DelayCase cases[] = {
        {"normal", 6, 100, 1.0f, 6},
        {"speed-up 1.2 in single precision", 6, 100, raisedOnce, 5},
        {"speed-up 1.4", 6, 100, raisedTwice, 4},
        {"literal 1.4", 6, 100, 1.4f, 4},
        {"tempo scales first, integer division", 7, 50, 1.0f, 3},
        {"tempo then multiplier", 10, 150, 1.2f, 12},
        {"delay 0 becomes 1", 0, 100, 1.0f, 1},
        {"tempo rounding to 0 becomes 1", 1, 10, 1.0f, 1},
        {"multiplier 0 counts as 1", 6, 100, 0.0f, 6},
        {"negative multiplier counts as 1", 6, 100, -2.0f, 6},
        {"NaN multiplier counts as 1", 6, 100, std::nanf(""), 6},
        {"infinite multiplier counts as 1", 6, 100, inf, 6},
        {"tiny multiplier stays in int range", 6, 100, 1e-30f, INT_MAX},
    };
    for (const DelayCase& c : cases)
        EXPECT_EQ(FlightDelay(c.baseDelay, c.tempo, c.multiplier), c.expected) << c.what;
}

TEST(TempoGate, SinglePrecisionMatters) {
    // In double the raised multiplier would give 4.9999998 and a delay of 4.
    const float m = 1.0f + 0.2f;
    EXPECT_EQ(static_cast<int>(6.0 / static_cast<double>(m)), 4);
    EXPECT_EQ(FlightDelay(6, 100, m), 5);
}

TEST(TempoGate, RecipeFallAndScriptDelays) {
    EXPECT_EQ(RecipeDelay(5, 100), 5);
    EXPECT_EQ(RecipeDelay(5, 50), 2);
    EXPECT_EQ(RecipeDelay(0, 100), 1);
    EXPECT_EQ(RecipeDelay(3, 20), 1);  // 60 / 100 = 0
    EXPECT_EQ(ScriptObjectDelay(8, 1050), 4);
    EXPECT_EQ(ScriptObjectDelay(8, 1000), 80);  // only above 1000 loses its offset
    EXPECT_EQ(ScriptObjectDelay(8, 100), 8);
    EXPECT_EQ(FallDelay(100), 6);
    EXPECT_EQ(FallDelay(50), 3);
    EXPECT_EQ(FallDelay(10), 1);
    EXPECT_EQ(FallDelay(200), 12);
}

TEST(TempoGate, StepDueOnlyWhenTheTickMovedAndDivides) {
    GameTick = 10;
    FrameAdvanced = 1;
    EXPECT_TRUE(AnimationStepDue(5));
    EXPECT_TRUE(AnimationStepDue(1));
    EXPECT_FALSE(AnimationStepDue(3));
    EXPECT_TRUE(AnimationStepDue(0));  // treated as 1
    FrameAdvanced = 0;
    EXPECT_FALSE(AnimationStepDue(5));
    GameTick = 0;
}

TEST(StateTable, InstallKeepsEveryEntrySet) {
    InstallElementStateHandlers();
    for (ElementStateHandler h : ElementStateHandlers) EXPECT_NE(h, nullptr);
    EXPECT_EQ(ElementStateHandlers[ActionNothing], &ParkInNothingState);
}

}  // namespace
