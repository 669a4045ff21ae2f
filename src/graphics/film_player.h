// The film player: one film at a time in the main window.
#pragma once

int FilmPlay(const char* fileName, int volume);
void FilmClose();
int FilmGetState();
void FilmOnActivate(int activation);
void FilmHandleEvents();
