// Test-only controls of sys/film: the null back end's script and record, and the libav decoder
// on the null back ends (manual clock, null video and sound) with what it did.
#pragma once

#include <cstdint>
#include <string>
#include <vector>

namespace sys {

void UseAvFilmOnNullBackend(bool use);
// libav's log while QF_TRACE is set: errors (the default) or nothing at all (the fuzz target).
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

// Null back end: films that open; any other name is missing. A film with calls < 0 is
// present but undecodable; with calls > 0 it completes at the calls-th event poll; with
// endMs > 0 it ends (one completion event and WM_FILMNOTIFY, as the real back end) once it has
// run that long on the manual clock, or when FilmService runs after NullFilmFailNow.
struct NullFilm {
    std::string path;
    int calls = 1;
    int width = 320, height = 240;  // the native size; 0 x 0 for sound only
    int endMs = 0;
};
void NullFilmSetScript(const std::vector<NullFilm>& films);
// The open film stops early, as by a read or decode failure.
void NullFilmFailNow();
// What the null back end saw: the paths opened (or tried), the last volume, paused state.
const std::vector<std::string>& NullFilmOpenAttempts();
int NullFilmVolume();
bool NullFilmPaused();
struct NullFilmRecord {
    int runs = 0, pauses = 0, stops = 0, presents = 0;
};
// Runs (an open, a resume), pauses, stops of an open film, pictures presented by FilmService.
const NullFilmRecord& NullFilmRecorded();
void NullFilmReset();

}  // namespace sys
