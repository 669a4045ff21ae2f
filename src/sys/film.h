// Film playback: one film at a time in the game window, with its sound.
// The real back end has no decoder built in yet, so every film counts as undecodable and
// fails to open, which the game treats as a film that has ended. The null back end plays
// films from a script: each ends after a given number of event polls. Main thread only.
#pragma once

#include <string>
#include <vector>

namespace sys {

// Opens and runs the film; false when it is missing or cannot be decoded (nothing is open
// then). volume in hundredths of a decibel, -10000 silence.
bool FilmOpen(const char* path, int volume);
bool FilmIsOpen();
void FilmSetPaused(bool paused);
// Stops and releases the film; nothing when none is open.
void FilmStop();

enum FilmEvent { FilmEventNone = 0, FilmEventComplete = 1 };
// The next pending event of the open film (none when no film is open).
int FilmNextEvent();

// Null back end: films that open; any other name is missing. A film with calls < 0 is
// present but undecodable; otherwise it completes at the calls-th event poll.
struct NullFilm {
    std::string path;
    int calls = 1;
};
void NullFilmSetScript(const std::vector<NullFilm>& films);
// What the null back end saw: the paths opened (or tried), the last volume, paused state.
const std::vector<std::string>& NullFilmOpenAttempts();
int NullFilmVolume();
bool NullFilmPaused();
void NullFilmReset();

}  // namespace sys
