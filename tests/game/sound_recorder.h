// Gameplay sounds loaded into sample slots of the null audio back end, and the slots that
// played, in order, read back from its recorded calls.
#pragma once

#include <gtest/gtest.h>

#include <vector>

#include "game/gameplay_assets.h"
#include "platform/timers.h"
#include "qftool/wav_writer.h"
#include "sound/sound_engine.h"
#include "sys/audio.h"
#include "sys/audio_manual.h"

// Lets a test ask which gameplay sounds were played, without a real device. Open stores in
// GameplayAssets handles that equal the slot numbers, the code under test plays them, and Played
// turns the recorded device handles back into those slots. The lookup uses the current
// SampleSlotTable, so Played belongs before Close.
class SoundRecorder {
public:
    static constexpr int kEggSlot = 30;     // "EGG01.WAV" .. "EGG05.WAV": 30..34
    static constexpr int kMascotSlot = 40;  // "FRANK01.WAV" .. "FRANK09.WAV": 40..48
    static constexpr int kBonus07Slot = 50;
    static constexpr int kComboSlot = 51;

    void Open() {
        sys::AudioNullFailOpen(0);
        if (!Timers.TimersInitialised) InitTimers();
        ASSERT_EQ(SoundInit(nullptr, 44100), 0);
        ASSERT_EQ(StopTimer(0), 0);
        for (int k = 0; k < 5; ++k) GameplayAssets.EggSounds[k] = Load(kEggSlot + k);
        for (int k = 0; k < 9; ++k) GameplayAssets.MascotSounds[k] = Load(kMascotSlot + k);
        GameplayAssets.Bonus07Sound = Load(kBonus07Slot);
        Load(kComboSlot);
        // Whatever start-up and loading recorded is dropped, so that Played covers only what
        // follows Open.
        sys::AudioNullClearCalls();
    }
    void Close() {
        SoundShutdown();
        sys::AudioNullClearCalls();
        GameplayAssets.EggSounds.fill(-1);
        GameplayAssets.MascotSounds.fill(-1);
        GameplayAssets.Bonus07Sound = -1;
    }
    // The sample slots played since the last Clear.
    std::vector<int> Played() const {
        // A zero handle is skipped, since it would match each slot whose deviceBuffer is 0.
        std::vector<int> out;
        for (const sys::AudioCall& c : sys::AudioNullCalls())
            if (c.kind == sys::AudioCallKind::Play)
                for (int slot = 0; slot < kSampleSlotCount; ++slot)
                    if (SampleSlotTable[slot].deviceBuffer == c.handle && c.handle != 0)
                        out.push_back(slot);
        return out;
    }
    void Clear() { sys::AudioNullClearCalls(); }

private:
    // Fills the slot with 441 equal samples, 10 ms at 44100 Hz. EXPECT is used because ASSERT
    // cannot leave a function that returns a value.
    static int Load(int slot) {
        const std::vector<uint8_t> pcm = qftool::WavPcmBytes(std::vector<int16_t>(441, 100));
        EXPECT_EQ(SampleCreateBuffer(slot, pcm.data(), static_cast<uint32_t>(pcm.size()),
                                     SoundVolumeControl | SoundPanControl | SoundMono, 44100),
                  0);
        return slot;
    }
};
