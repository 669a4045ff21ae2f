// Positional sound tests: a 640-pixel display and the effects volume at 75, restored after;
// the loop sound tests add the open sound engine and a looping sample in slot 9 heard by a
// flying chicken.
#pragma once

#include <gtest/gtest.h>

#include <cstdint>
#include <vector>

#include "graphics/display.h"
#include "platform/profile_store.h"
#include "platform/timers.h"
#include "sound/positional_sound.h"
#include "sound/sound_engine.h"
#include "sys/audio.h"
#include "sys/audio_manual.h"

// Gives the positional and loop sound cases known inputs: a fixed display width and effects
// volume, with the old width and the whole settings block put back afterwards. LoopSoundTest
// builds on this: it opens the engine with the pump timer stopped and fills in the source that a
// case then changes.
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

class LoopSoundTest : public PositionalSoundTest {
protected:
    void SetUp() override {
        PositionalSoundTest::SetUp();
        sys::AudioNullFailOpen(0);
        if (!Timers.TimersInitialised) InitTimers();
        ASSERT_EQ(SoundInit(nullptr, 44100), 0);
        StopTimer(0);
        // 8820 bytes are 4410 mono frames of 16 bits, 0.2 s at 22050 Hz. The sample loops, so it
        // sounds until something stops it.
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
        // Undoes SetUp in reverse: the engine closes before the display width and settings are
        // restored.
        SoundShutdown();
        PositionalSoundTest::TearDown();
    }
    int Rate() { return sys::AudioNullRate(SampleSlotTable[9].deviceBuffer); }

    LoopSoundSource source;
    LoopSoundState state;
};
