// AVI films from RGB pictures with libav's own encoders and muxer, for qftool and tests:
// raw BGR or MPEG-4 Part 2 video.
#pragma once

#include <cstdint>
#include <string>
#include <vector>

namespace sys {

enum class FilmCodec { RawBgr, Mpeg4 };

struct FilmWriterSpec {
    int width = 0, height = 0;
    int framesPerSecond = 15;
    FilmCodec codec = FilmCodec::Mpeg4;
    // Each picture: width x height RGB24 rows, top first.
    std::vector<std::vector<uint8_t>> pictures;
};

// False with a message when the film cannot be written.
bool WriteFilmAvi(const std::string& path, const FilmWriterSpec& film, std::string* error);

}  // namespace sys
