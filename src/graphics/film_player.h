// The film player: one film at a time in the main window.
#pragma once

// 0 before any film and while one starts, 1 paused, 2 running, 3 closed.
extern int FilmState;
// The film's sound volume in hundredths of a decibel (-10000 silence).
extern int FilmVolume;

// volume 0..127 (more counts as 127); 0 when the film runs, -1 when it cannot be opened.
int FilmPlay(const char* fileName, int volume);
void FilmClose();
int FilmGetState();
int FilmTogglePause();
void FilmOnActivate(int activation);
// The window procedure's film notification: closes the film once it has completed.
void FilmHandleEvents();
