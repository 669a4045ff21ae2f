// Whole sound files of any codec libav decodes (PCM of any depth, float, ADPCM, mu-law,
// A-law, ...) to 16-bit PCM, for qftool. Pure computation on the calling thread.
#pragma once

#include <cstddef>
#include <cstdint>
#include <string>
#include <vector>

namespace sys {

struct DecodedSound {
    std::vector<int16_t> samples;  // interleaved
    int rate = 0;
    int channels = 0;
    std::string codec;  // libav's name of what the file held
};

// A WAV image to interleaved s16 at `rate` (0: the file's own) with `channels` (1 or 2; 0: the
// file's own when mono or stereo, else stereo). False with a message when nothing decodes.
bool DecodeSoundFile(const uint8_t* data, size_t size, int rate, int channels, DecodedSound* out,
                     std::string* error);

}  // namespace sys
