// RIFF/WAVE sound effects into sample slots.
#pragma once

#include <cstdint>

#include "sound/sound_engine.h"

// WaveParse for sample slot `slot` (channel 0x200 | slot).
int SampleLoadWave(int slot, const uint8_t* image, uint32_t size, SoundFlags flags);

// 0 for an image it does not accept (nothing created), else SampleCreateBuffer's result.
// Every read stays inside both `size` and the RIFF size; the image is only read during the call.
int WaveParse(SoundChannelId channel, const uint8_t* image, uint32_t size, int volume, int pan,
              SoundFlags flags);
