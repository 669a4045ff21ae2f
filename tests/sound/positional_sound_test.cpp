#include <gtest/gtest.h>

#include <climits>

#include "graphics/display.h"
#include "platform/profile_store.h"
#include "sound/positional_sound.h"

namespace {

class PositionalSoundTest : public ::testing::Test {
protected:
    void SetUp() override {
        savedWidth = DisplayWidth;
        savedSettings = SettingsBlock;
        DisplayWidth = 640;
        SettingsBlock.effectsVolume = 75;
    }
    void TearDown() override {
        DisplayWidth = savedWidth;
        SettingsBlock = savedSettings;
    }
    int savedWidth = 0;
    SettingsRecord savedSettings;
};

TEST_F(PositionalSoundTest, VolumeAndPanByPlace) {
    struct Case {
        int width, volumePercent, x, widthPercent, volume, pan;
    } cases[] = {
        // Centre of a 640 screen: V = 1600, pan 128, volume v x (127 x 75 / 128) / 100.
        {640, 100, 320, 0, 74, 128},
        {640, 50, 320, 100, 37, 128},
        // Screen edges, still well inside the heard width.
        {640, 100, 0, 0, 45, 76},
        {640, 100, 639, 0, 44, 179},
        // More than three quarters of a screen beyond either side.
        {640, 100, -490, 0, 0, 0},
        {640, 100, 640 + 490, 0, 0, 255},
        // A wider heard width: 400 % of 800 is 3200.
        {800, 100, 400, 400, 74, 128},
        {800, 100, -1200, 400, 0, 0},
        {800, 100, -1190, 400, 0, 0},
        // Just inside the minimum width's left end: pan 0 but not beyond it.
        {640, 100, -480, 249, 0, 0},
        {640, 100, -474, 250, 0, 0},
    };
    for (const Case& c : cases) {
        DisplayWidth = c.width;
        int volume = -1, pan = -1;
        ComputePositionalSound(c.volumePercent, c.x, c.widthPercent, &volume, &pan);
        EXPECT_EQ(volume, c.volume) << "x " << c.x << " width% " << c.widthPercent;
        EXPECT_EQ(pan, c.pan) << "x " << c.x << " width% " << c.widthPercent;
        EXPECT_EQ(PositionalVolume, volume);
        EXPECT_EQ(PositionalPan, pan);
    }
}

TEST_F(PositionalSoundTest, HugeScriptPercentagesDoNotOverflow) {
    int volume = 0, pan = 0;
    ComputePositionalSound(INT_MAX, 320, INT_MAX, &volume, &pan);
    EXPECT_EQ(pan, 128);
    EXPECT_GT(volume, 127);  // the engine counts it as 127
    ComputePositionalSound(100, 320, INT_MIN, &volume, &pan);
    EXPECT_EQ(pan, 128);
    EXPECT_EQ(volume, 74);
    EXPECT_EQ(ScaleEffectsVolume(INT_MAX), 2061584301);  // computed wide, no wrap
    EXPECT_EQ(ScaleEffectsVolume(INT_MIN), -2061584301);
}

TEST_F(PositionalSoundTest, PanFromScreenXAndEffectsScaling) {
    struct {
        int x, pan;
    } pans[] = {{-5, 0}, {0, 0}, {320, 128}, {639, 255}, {640, 255}, {100000, 255}};
    for (const auto& c : pans) EXPECT_EQ(PanFromScreenX(c.x), c.pan) << c.x;
    EXPECT_EQ(ScaleEffectsVolume(100), 96);
    EXPECT_EQ(ScaleEffectsVolume(50), 48);
    EXPECT_EQ(ScaleEffectsVolume(0), 0);
    SettingsBlock.effectsVolume = 100;
    EXPECT_EQ(ScaleEffectsVolume(100), 128);
    EXPECT_EQ(GetEffectsVolume(), 100);
}

}  // namespace
