// Film playback: one film at a time in the game view. The real back end decodes AVI files
// with libav on the main thread (FilmService does what is due), presents the picture through
// sys/video, stretched into the view's output rectangle, and plays the sound through a queued
// buffer of sys/audio, the picture keeping time with it. A film that stops for good, at its
// end or early by a failure, queues one completion event and posts WM_FILMNOTIFY; events
// belong to the open film and go with it. The null back end plays films from a script
// (sys/film_manual.h). Main thread only.
#pragma once

#include <cstddef>
#include <cstdint>

namespace sys {

// Limits of a film that opens.
constexpr int kFilmMaxPicture = 4096;
constexpr size_t kFilmMaxPath = 260;

// Opens and runs the film; false when it is missing or cannot be decoded (nothing is open
// then; the reason goes to the trace). volume in hundredths of a decibel, -10000 silence.
bool FilmOpen(const char* path, int volume);
// Why the last FilmOpen or FilmOpenMemory failed, in libav's words where libav refused it.
const char* FilmOpenFailure();
// The same from bytes in memory, which must outlive the film (the fuzz target).
bool FilmOpenMemory(const uint8_t* data, size_t size, int volume);
// The open film's picture size; false without a picture.
bool FilmNativeSize(int* width, int* height);
// Decodes what is due and shows the newest due picture; nothing without an open film.
void FilmService();
bool FilmIsOpen();
void FilmSetPaused(bool paused);
// Stops and releases the film; nothing when none is open.
void FilmStop();

enum FilmEvent { FilmEventNone = 0, FilmEventComplete = 1 };
// The next pending event of the open film (none when no film is open).
int FilmNextEvent();

}  // namespace sys
