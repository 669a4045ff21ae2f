// AVI films from RGB pictures and 16-bit PCM with libav's own encoders and muxer, for qftool
// and tests: raw BGR or MPEG-4 Part 2 video, PCM sound at any rate, mono or stereo.
#pragma once

#include <cstdint>
#include <string>
#include <vector>

namespace sys {

enum class FilmCodec { RawBgr, Mpeg4 };

struct FilmWriterInput {
    int width = 0, height = 0;
    int framesPerSecond = 15;
    FilmCodec codec = FilmCodec::Mpeg4;
    // Each picture: width x height RGB24 rows, top first.
    std::vector<std::vector<uint8_t>> pictures;
    // The sound track (none when empty): interleaved samples, soundChannels of them a frame.
    int soundRate = 22050;
    int soundChannels = 1;
    std::vector<int16_t> sound;
};

// False with a message when the film cannot be written. A film needs pictures or sound.
bool WriteFilmAvi(const std::string& path, const FilmWriterInput& film, std::string* error);

}  // namespace sys
