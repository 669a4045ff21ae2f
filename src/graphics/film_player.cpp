#include "graphics/film_player.h"

// minimal until its module lands: no film opens, so every film has ended at once.
namespace {
int FilmState = 3;
}

int FilmPlay(const char*, int) {
    FilmClose();
    return -1;
}
void FilmClose() { FilmState = 3; }
int FilmGetState() { return FilmState; }
void FilmOnActivate(int) {}
void FilmHandleEvents() {}
