// The film player: one film at a time in the main window.
#pragma once

#include <cstddef>

// The film states (the trace shows their numbers).
constexpr int kFilmStarting = 0;  // before any film and while one starts
constexpr int kFilmPaused = 1;
constexpr int kFilmRunning = 2;
constexpr int kFilmClosed = 3;
struct FilmPlayerState {
    int FilmState = kFilmStarting;
    // The film's sound volume in hundredths of a decibel (-10000 silence).
    int FilmVolume = 0;
    // The size FilmFitWindow chose: the film's native size, or the display's in full screen.
    int FilmFitWidth = 0;
    int FilmFitHeight = 0;
};
extern FilmPlayerState FilmPlayer;
// Longest film name that opens.
constexpr size_t kFilmNameMax = 260;

// volume 0..127 (more counts as 127); 0 when the film runs, -1 when it cannot be opened.
int FilmPlay(const char* fileName, int volume);
// Resolves the name like every loose file, opens and runs the film: 0, or -1 when it cannot.
int FilmOpen(const char* fileName);
void FilmFitWindow();
// Run by the main loop on every pass: the open film decodes what is due and shows its newest
// due picture (the platform's film ran on threads of its own).
void FilmService();
void FilmClose();
int FilmGetState();
int FilmTogglePause();
void FilmOnActivate(int activation);
// The window procedure's film notification: closes the film once it has completed.
void FilmHandleEvents();
