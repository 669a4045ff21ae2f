#include "sound/positional_sound.h"

#include <gtest/gtest.h>

#include <climits>

#include "graphics/display.h"
#include "platform/profile_store.h"
#include "sys/audio_manual.h"

namespace {

class PositionalSoundTest : public ::testing::Test {
protected:
    void SetUp() override {
        savedWidth = Video.DisplayWidth;
        savedSettings = Profile.SettingsBlock;
        Video.DisplayWidth = 640;
        Profile.SettingsBlock.effectsVolume = 75;
    }
    void TearDown() override {
        Video.DisplayWidth = savedWidth;
        Profile.SettingsBlock = savedSettings;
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

}  // namespace

#include <cstdio>

#include "game/logic_step.h"
#include "graphics/sprite.h"
#include "level/actors.h"
#include "level/element_loop_sound.h"
#include "level/elements.h"
#include "platform/timers.h"
#include "sound/sound_engine.h"
#include "sys/audio.h"

namespace {

class LoopSoundTest : public PositionalSoundTest {
protected:
    void SetUp() override {
        PositionalSoundTest::SetUp();
        sys::AudioNullFailOpen(0);
        if (!Timers.TimersInitialised) InitTimers();
        ASSERT_EQ(SoundInit(nullptr, 44100), 0);
        StopTimer(0);
        std::vector<uint8_t> pcm(8820, 0x10);
        ASSERT_EQ(SampleCreateBuffer(9, pcm.data(), uint32_t(pcm.size()),
                                     SoundMono | SoundVolumeControl | SoundPanControl |
                                         SoundFrequencyControl | SoundLoops,
                                     22050),
                  0);
        source.permSound = 9;
        source.permVolume = 100;
        source.permWidth = 0;
        source.action = 1;  // FLY
        source.actorName = "CHICKEN";
        sys::AudioNullClearCalls();
    }
    void TearDown() override {
        SoundShutdown();
        PositionalSoundTest::TearDown();
    }
    int Rate() { return sys::AudioNullRate(SampleSlotTable[9].deviceBuffer); }

    LoopSoundSource source;
    LoopSoundState state;
};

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

// The element-level service reads the actor's first PERM sound and the sprite's screen x, and
// keeps its state in the element; the reset stops a playing loop and nothing else.
TEST_F(LoopSoundTest, ElementLoopSoundFollowsItsElement) {
    constexpr int kElement = 7, kActor = 3, kSprite = 5;
    const Element savedElement = Elements[kElement];
    const ActorDef savedActor = ActorDefs[kActor];
    Sprite sprite(0);
    Sprite* const savedSprite = Sprites.SpriteTable[kSprite];
    Sprites.SpriteTable[kSprite] = &sprite;
    Element& el = Elements[kElement];
    el = Element{};
    el.actorIndex = kActor;
    el.spriteIndex = kSprite;
    el.actionState = 1;  // FLY
    ActorDef& actor = ActorDefs[kActor];
    actor = ActorDef{};
    std::snprintf(actor.Name, sizeof actor.Name, "%s", "CHICKEN");
    actor.SoundCount[SoundListPerm] = 1;
    actor.SoundIds[SoundListPerm][0] = 9;
    actor.SoundP1[SoundListPerm][0] = 100;
    actor.SoundP2[SoundListPerm][0] = 0;

    sprite.screenX = 320;
    el.lastSoundX = 310;
    UpdateElementLoopSound(kElement, GameTick);
    EXPECT_EQ(el.loopSoundPlaying, 1);
    EXPECT_EQ(el.loopSoundSlot, 9);
    EXPECT_EQ(SoundGetStatus(kSampleChannel | 9), SoundPlaying);
    sprite.screenX = 330;
    UpdateElementLoopSound(kElement, GameTick);
    EXPECT_EQ(Rate(), 22050 - 10 * 200);
    EXPECT_EQ(el.lastSoundX, 330);

    StopElementLoopSound(kElement);
    EXPECT_EQ(el.loopSoundPlaying, 0);
    EXPECT_EQ(SoundGetStatus(kSampleChannel | 9), 0);
    // A second stop, and indices outside the tables, change nothing.
    sys::AudioNullClearCalls();
    StopElementLoopSound(kElement);
    for (int bad : {-1, kElementCount}) {
        StopElementLoopSound(bad);
        UpdateElementLoopSound(bad, GameTick);
    }
    el.actorIndex = -1;
    UpdateElementLoopSound(kElement, GameTick);
    el.actorIndex = kActorDefCount;
    UpdateElementLoopSound(kElement, GameTick);
    EXPECT_EQ(el.loopSoundPlaying, 0);
    EXPECT_TRUE(sys::AudioNullCalls().empty());

    Sprites.SpriteTable[kSprite] = savedSprite;
    Elements[kElement] = savedElement;
    ActorDefs[kActor] = savedActor;
}

}  // namespace
