// MPEG audio decoding for the game and its tools. Pure computation: there is no null back end.
#pragma once

#include <cstddef>
#include <cstdint>
#include <vector>

namespace sys {

struct Mp3Decoder;

// Library set-up; once, on the main thread, before any decoder is opened.
void Mp3Init();

// A frame decoder for the game's music: fed frame by frame, 44100 Hz stereo s16 output only
// (mono is doubled), no gapless trimming and no read-ahead, so N fed frames give N frames.
// Null when the library cannot give one.
Mp3Decoder* Mp3Open();
void Mp3Close(Mp3Decoder* decoder);
// Discards all buffered input and decoder state. Returns false when no fresh handle could be had
// (the decoder is then closed and every call on it fails).
bool Mp3Reset(Mp3Decoder* decoder);

// Hands bytes to the decoder. false on failure.
bool Mp3Feed(Mp3Decoder* decoder, const uint8_t* data, size_t size);

enum Mp3FrameResult { Mp3FrameError = -1, Mp3FrameDecoded = 0, Mp3NeedMore = 1 };
// Decodes the next frame into out (at most outSize bytes); outBytes gets its length.
// A frame that does not fit is an error.
int Mp3DecodeFrame(Mp3Decoder* decoder, uint8_t* out, size_t outSize, size_t* outBytes);

// Whole-file decoding for tools: any MPEG audio file to interleaved s16 at its own rate and
// channel count, through damage as the game's decoder goes (mpg123 finds its sync again).
// false when nothing could be decoded.
struct Mp3Pcm {
    std::vector<int16_t> samples;
    int rate = 0;
    int channels = 0;
    std::vector<size_t> damage;  // byte offsets where the stream had to be found again
    size_t frameBytes = 0;       // bytes of the frames that decoded
};
bool Mp3DecodeWhole(const uint8_t* data, size_t size, Mp3Pcm* pcm);

}  // namespace sys
