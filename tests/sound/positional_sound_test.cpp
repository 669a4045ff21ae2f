#include "sound/positional_sound.h"

#include <gtest/gtest.h>

#include <climits>

#include "positional_sound_fixture.h"
#include "sound/sound_engine.h"
#include "sys/audio_manual.h"

namespace {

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
        Video.DisplayWidth = c.width;
        int volume = -1, pan = -1;
        ComputePositionalSound(c.volumePercent, c.x, c.widthPercent, &volume, &pan);
        EXPECT_EQ(volume, c.volume) << "x " << c.x << " width% " << c.widthPercent;
        EXPECT_EQ(pan, c.pan) << "x " << c.x << " width% " << c.widthPercent;
        EXPECT_EQ(PositionalSound.PositionalVolume, volume);
        EXPECT_EQ(PositionalSound.PositionalPan, pan);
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
    Profile.SettingsBlock.effectsVolume = 100;
    EXPECT_EQ(ScaleEffectsVolume(100), 128);
    EXPECT_EQ(GetEffectsVolume(), 100);
}

TEST_F(LoopSoundTest, FallingPitchStepsThroughTheTableEveryTenTicks) {
    source.action = 5;  // FALL_DOWN
    source.dedFlags = 0x1000;
    for (int64_t tick = 0; tick < 200; tick += 7)
        EXPECT_EQ(LoopSoundPitch(state, source, tick),
                  ElementLoopPitchTable[size_t(tick / 10 % 10)] + 8000)
            << tick;
    source.dedFlags = 0x1001;  // any other DED flags word glides like a flier
    state.lastX = 300;
    source.screenX = 300;
    EXPECT_EQ(LoopSoundPitch(state, source, 0), 22050);
}

TEST_F(LoopSoundTest, GlideByMotionAndSide) {
    struct Case {
        int lastX, x, pitch;
    } cases[] = {
        {400, 403, 22050 - 600},   // right half, moving right: away from the centre
        {403, 400, 22050 + 600},   // right half, moving left
        {200, 195, 22050 - 1000},  // left half, moving left: away
        {195, 200, 22050 + 1000}, {320, 320, 22050},
        {319, 320, 22050 + 200},  // at the centre neither side counts as away
    };
    for (const Case& c : cases) {
        state.lastX = int16_t(c.lastX);
        source.screenX = c.x;
        EXPECT_EQ(LoopSoundPitch(state, source, 0), c.pitch) << c.lastX << " -> " << c.x;
        EXPECT_EQ(state.lastX, c.x);
    }
    source.actorName = "ROBIN";
    state.lastX = 320;
    source.screenX = 320;
    EXPECT_EQ(LoopSoundPitch(state, source, 0), 22050 + 20000);
}

TEST_F(LoopSoundTest, StartUpdateAndStop) {
    source.screenX = 320;
    state.lastX = 310;
    UpdateLoopSound(state, source, 0);
    EXPECT_EQ(state.playing, 1);
    EXPECT_EQ(state.slot, 9);
    EXPECT_EQ(SoundGetStatus(kSampleChannel | 9), SoundPlaying);
    EXPECT_EQ(Rate(), 22050);  // started at the sample's own frequency
    source.screenX = 330;
    UpdateLoopSound(state, source, 1);
    EXPECT_EQ(Rate(), 22050 - 10 * 200);
    EXPECT_EQ(SampleSlotTable[9].pan, uint8_t(PositionalSound.PositionalPan));
    // Out of hearing: stopped.
    source.screenX = 5000;
    UpdateLoopSound(state, source, 2);
    EXPECT_EQ(state.playing, 0);
    EXPECT_EQ(SoundGetStatus(kSampleChannel | 9), 0);
    // Back in hearing, then NOTHING stops it too; StopLoopSound stops a playing one.
    source.screenX = 320;
    UpdateLoopSound(state, source, 3);
    EXPECT_EQ(state.playing, 1);
    source.action = 0;
    UpdateLoopSound(state, source, 4);
    EXPECT_EQ(state.playing, 0);
    source.action = 1;
    UpdateLoopSound(state, source, 5);
    StopLoopSound(state);
    EXPECT_EQ(state.playing, 0);
    EXPECT_EQ(SoundGetStatus(kSampleChannel | 9), 0);
}

}  // namespace
