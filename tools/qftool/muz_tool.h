// .MUZ music: writer (from WAV or MP3 sources), reader checks and decoding as the player does,
// and synthetic silent frames for tests.
#pragma once

#include <cstdint>
#include <string>
#include <vector>

#include "sound/muz_format.h"

namespace qftool {

struct PcmAudio {
    std::vector<int16_t> samples;  // interleaved
    int rate = 0;
    int channels = 0;
};

// `count` MPEG-1 Layer III 44100 Hz frames whose zeroed side information decodes to silence.
std::vector<uint8_t> MakeSilentFrames(int count, int bitrateIndex = 9, bool padded = false,
                                      bool mono = false);

// Walks raw (unscrambled) frames and makes the .MUZ image; loopFrame < 0: no loop.
// false with a message for a stream that is not all valid frames, no frames or too many.
bool BuildMuz(const std::vector<uint8_t>& frames, int loopFrame, std::vector<uint8_t>* muz,
              std::string* error);

// 16-bit PCM to a 44100 Hz stereo CBR stream the player accepts (no tag frames, no reservoir).
bool EncodeMusicMp3(const PcmAudio& pcm, std::vector<uint8_t>* mp3, std::string* error);

// RIFF/WAVE 16-bit PCM in and out.
bool ReadWavPcm(const std::vector<uint8_t>& wav, PcmAudio* pcm, std::string* error);
std::vector<uint8_t> WriteWavPcm(const PcmAudio& pcm);

// Source (WAV or MP3, told by its content) to .MUZ; loopSeconds < 0: no loop. An MP3 is
// decoded through damage, each place named in `warnings`; a file that is mostly not MPEG audio
// is refused.
bool MuzFromSource(const std::vector<uint8_t>& source, double loopSeconds,
                   std::vector<uint8_t>* muz, std::string* error,
                   std::vector<std::string>* warnings = nullptr);

// Header unmasked and the frame walk checked against it; false with a message on mismatch.
bool MuzInfo(const std::vector<uint8_t>& muz, MuzHeader* header, std::string* report);

// The first pass decoded through the player's adapter: 44100 Hz stereo.
bool MuzToPcm(const std::vector<uint8_t>& muz, PcmAudio* pcm, std::string* error);

// A short tune from a text: "BPM|melody|bass", each voice notes like C5/2 (name, optional #,
// octave, length in eighths) or R/4 for a rest; the bass repeats under the melody.
bool SynthesiseTune(const std::string& desc, PcmAudio* pcm, std::string* error);

// The command line: qftool muz <write|info|to-wav|silent> ...
int MuzCommand(int argc, char** argv);

}  // namespace qftool
