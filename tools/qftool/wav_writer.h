// RIFF/WAVE writer for sound effects, and the tone and noise generator of the sample content.
#pragma once

#include <cstdint>
#include <string>
#include <vector>

namespace qftool {

struct WavChunk {
    std::string id;  // four characters
    std::vector<uint8_t> body;
};

// The 16-byte "fmt " body; block alignment channels x bits / 8.
std::vector<uint8_t> WavFmtBody(int channels, int rate, int bits, uint16_t tag = 1);
// The 40-byte extensible (0xFFFE) "fmt " body whose sub-format GUID carries `subFormat`.
std::vector<uint8_t> WavExtensibleFmtBody(int channels, int rate, int bits, uint16_t subFormat);
// A 60-byte "smpl" body with one loop from frame `start` to frame `end`.
std::vector<uint8_t> WavSmplBody(uint32_t start, uint32_t end);
// Samples as little-endian 16-bit bytes.
std::vector<uint8_t> WavPcmBytes(const std::vector<int16_t>& samples);
// "RIFF", size, "WAVE" and the chunks as given, without pad bytes (odd sizes stay odd).
std::vector<uint8_t> WavRiff(const std::vector<WavChunk>& chunks);

struct WavInput {
    int channels = 1;
    int rate = 22050;
    std::vector<int16_t> samples;  // interleaved
    bool loop = false;             // adds a "smpl" chunk over the whole data
    std::vector<WavChunk> extra;   // written between "fmt " and "data"
};

// 16-bit PCM, mono or stereo.
std::vector<uint8_t> WriteWav(const WavInput& desc);

enum class ToneKind { Sine, Square, Noise, Sweep };

// `ms` milliseconds of a mono signal at `rate`, fading out over its last quarter.
std::vector<int16_t> MakeTone(ToneKind kind, double hz, int ms, int rate, int amplitude,
                              uint32_t seed = 1);

}  // namespace qftool

namespace qftool {

// Any WAV libav decodes (any bit depth, float, ADPCM, mu-law, A-law) as 16-bit PCM that the
// game reads: at `rate` (0 keeps the file's), mono or stereo (`channels` 0 keeps mono or
// stereo and folds more channels to stereo). Throws with the reason; `report` says what it did.
std::vector<uint8_t> ConvertWav(const std::vector<uint8_t>& in, int rate, int channels,
                                std::string* report = nullptr);

// The command line: qftool wav tone <out.wav> [--kind sine|square|noise|sweep] [--freq hz]
// [--ms n] [--rate hz] [--amp n] [--stereo] [--loop] [--seed n]; qftool wav convert <in.wav>
// <out.wav> [--rate hz] [--mono|--stereo]
int WavCommand(int argc, char** argv);

// The WAV image of `wav tone`'s options (without the output path); throws on a bad option.
std::vector<uint8_t> ToneWav(const std::vector<std::string>& options);

}  // namespace qftool
