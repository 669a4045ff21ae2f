// RIFF/WAVE sound effects into sample slots.
#pragma once

#include <cstddef>
#include <cstdint>

#include "sound/sound_engine.h"

// Why an image is refused; None plays.
enum class WaveProblem {
    None,
    Empty,
    NotRiffWave,
    NoFmt,
    ShortFmt,
    NotPcm,
    BitDepth,
    Channels,
    Rate,
    NoData
};

// What the chunk walk found. Chunks may come in any order; the data runs to the end of the
// image when its size reaches past it (a truncated file, or a tool writing to a pipe).
struct WaveLayout {
    WaveProblem problem = WaveProblem::None;
    uint16_t formatTag = 0;  // an extensible header's sub-format
    bool extensible = false;
    uint16_t channels = 0;  // from the block alignment
    uint16_t blockAlign = 0;
    uint16_t bits = 0;
    uint32_t rate = 0;
    uint32_t dataStart = 0, dataSize = 0;
    bool dataCut = false;  // dataSize is what the image holds, in whole frames
    uint32_t loopLength = 0;
};

// The one rule of what the game plays: 8- or 16-bit PCM, mono or stereo, at a rate the sound
// buffers take (sys::kAudioMinRate..kAudioMaxRate Hz), with sample data.
WaveLayout ReadWaveLayout(const uint8_t* image, uint32_t size);
bool WaveRateAllowed(uint32_t rate);
// The reason for a refusal as one short line ("" when there is none); it fits this size.
constexpr size_t kWaveReasonChars = 64;
void DescribeWaveProblem(const WaveLayout& layout, char* text, size_t size);

// WaveParse for sample slot `slot` (channel 0x200 | slot).
int SampleLoadWave(int slot, const uint8_t* image, uint32_t size, SoundFlags flags);

// 0 for an image it does not accept (nothing created), else SampleCreateBuffer's result.
// Every read stays inside both `size` and the RIFF size; the image is only read during the call.
int WaveParse(SoundChannelId channel, const uint8_t* image, uint32_t size, int volume, int pan,
              SoundFlags flags);
