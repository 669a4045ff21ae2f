// Test-only controls of sys/film: the libav decoder on the null back ends (manual clock, null
// video and sound), and what it did.
#pragma once

#include <cstdint>

namespace sys {

void UseAvFilmOnNullBackend(bool use);
// libav's log: errors (the default) or nothing at all (the fuzz target).
void FilmQuietLog(bool quiet);
// Pictures shown since the film opened (the null video back end holds the last one).
int FilmPicturesShown();
// The open film's clock moves on by ns as if that time had passed (the benchmark, on the real
// back end, shows one picture a service call this way).
void FilmSkipTime(uint64_t ns);
// The benchmark's reference: libavcodec's bare demux and decode of the file's picture stream,
// nothing converted or shown; the pictures decoded, or -1 when it does not open.
int FilmBareDecode(const char* path);
// Sound frames (at the mixer's rate) converted since the film opened.
int64_t FilmSoundFrames();

}  // namespace sys
