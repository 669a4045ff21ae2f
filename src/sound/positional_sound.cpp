/*
 * Places a sound by its screen x: the pan follows x across a span wider than the screen, and the
 * volume falls off towards both ends of that span. UpdateLoopSound runs once per tick for a
 * looping sound: it takes volume and pan from ComputePositionalSound and a pitch from
 * LoopSoundPitch, then starts, adjusts or stops the sample through the sound engine. What must
 * last between ticks is kept in the caller's LoopSoundState.
 */
#include "sound/positional_sound.h"

#include <climits>
#include <cstdlib>

#include "graphics/display.h"
#include "platform/profile_store.h"
#include "sound/sound_engine.h"

PositionalSoundState PositionalSound;

void ResetPositionalSoundState() {
    PositionalSound = PositionalSoundState{};
}

const std::array<int, kElementLoopPitchCount> ElementLoopPitchTable = {
    1000, 8000, 10000, 12000, 14000, 13000, 10000, 8000, 12000, 2000};

namespace {

// Script percentages are unchecked: the arithmetic runs wide and the result is clamped.
int ClampToInt(int64_t v) {
    if (v > INT_MAX) return INT_MAX;
    if (v < INT_MIN) return INT_MIN;
    return int(v);
}

// The channel id of a sample slot; a handle outside a byte names no channel.
SoundChannelId SampleId(int slot) {
    return slot >= 0 && slot <= 0xFF ? kSampleChannel | slot : -1;
}

}  // namespace

void ComputePositionalSound(int volumePercent, int x, int widthPercent, int* outVolume,
                            int* outPan) {
    int64_t w = Video.DisplayWidth;
    // A sound is heard over at least two and a half screen widths, centred on the screen.
    int64_t v = widthPercent >= 250 ? w * widthPercent / 100 : w * 250 / 100;
    int volume = 0;
    int pan = kBufferCentrePan;
    if (v > 0) {
        // With a 640 pixel screen and 250 percent, v is 1600, so x = 0 gives (0 + 480) * 256 /
        // 1600 = pan 76. Outside 0..255 the volume stays 0.
        int64_t p = (int64_t(x) + (v - w) / 2) * 256 / v;
        if (p < 0) {
            pan = 0;
        } else if (p > 255) {
            pan = 255;
        } else {
            pan = int(p);
            // Pan 76 is 51 off 127, so an effects volume of 100 leaves a share of 77 * 100 / 128 =
            // 60.
            int64_t share =
                (128 - std::abs(pan - 127)) * int64_t(Profile.SettingsBlock.effectsVolume) / 128;
            volume = ClampToInt(int64_t(volumePercent) * share / 100);
        }
    }
    PositionalSound.PositionalVolume = volume;
    PositionalSound.PositionalPan = pan;
    if (outVolume != nullptr) *outVolume = volume;
    if (outPan != nullptr) *outPan = pan;
}

int PanFromScreenX(int x) {
    if (Video.DisplayWidth <= 0) return kBufferCentrePan;
    int64_t p = int64_t(x) * 256 / Video.DisplayWidth;
    return p < 0 ? 0 : p > 255 ? 255 : int(p);
}

int ScaleEffectsVolume(int percent) {
    return ClampToInt(int64_t(percent) * 128 / 100 * Profile.SettingsBlock.effectsVolume / 100);
}

int GetEffectsVolume() {
    return Profile.SettingsBlock.effectsVolume;
}

int LoopSoundPitch(LoopSoundState& state, const LoopSoundSource& source, int64_t gameTick) {
    constexpr int FallDown = 5;
    constexpr uint32_t DedRegularFall = 0x1000;
    int64_t pitch;
    if (source.action == FallDown && source.dedFlags == DedRegularFall) {
        // The table moves on every 10 ticks and repeats after 100; tick 25 picks entry 2, giving
        // 10000 + 8000.
        int64_t step = gameTick < 0 ? 0 : gameTick / 10 % kElementLoopPitchCount;
        pitch = ElementLoopPitchTable[size_t(step)] + 8000;
    } else {
        int x = source.screenX;
        int64_t dx = int64_t(x) - state.lastX;
        int half = Video.DisplayWidth / 2;
        // Moving away from the middle lowers the pitch by 200 per pixel, approaching raises it: 5
        // pixels outward give 21050.
        bool away = (dx > 0 && x > half) || (dx < 0 && x < half);
        int64_t glide = (dx < 0 ? -dx : dx) * 200;
        pitch = away ? 22050 - glide : 22050 + glide;
        state.lastX = int16_t(x);
    }
    if (source.actorName != nullptr && source.actorName[0] == 'R') pitch += 20000;
    return ClampToInt(pitch);
}

void UpdateLoopSound(LoopSoundState& state, const LoopSoundSource& source, int64_t gameTick) {
    int volume = 0, pan = 0;
    ComputePositionalSound(source.permVolume, source.screenX, source.permWidth, &volume, &pan);
    if (volume > 0 && source.action != 0) {
        // This also runs on the starting tick, where the pitch goes unused, so that lastX is
        // current for the next tick's distance.
        int pitch = LoopSoundPitch(state, source, gameTick);
        if (!state.playing) {
            state.playing = 1;
            // The slot is kept so that later updates and the stop reach the sample that was
            // started, even if permSound changes.
            state.slot = int16_t(source.permSound);
            SamplePlay(state.slot, volume, pan, 0);  // at the sample's own frequency
        } else {
            SoundChannelId id = SampleId(state.slot);
            SoundSetVolume(id, volume);
            SoundSetPan(id, pan);
            SoundSetFrequency(id, pitch);
        }
    } else if (state.playing) {
        state.playing = 0;
        SoundStop(SampleId(state.slot));
    }
}

void StopLoopSound(LoopSoundState& state) {
    if (state.playing != 1) return;
    state.playing = 0;
    SoundStop(SampleId(state.slot));
}
