#include "graphics/film_player.h"

#include <cmath>

#include "sys/film.h"

int FilmState = 0;
int FilmVolume = 0;

namespace {

int VolumeToHundredthsDb(int volume) {
    if (volume > 127) volume = 127;
    if (volume <= 0) return -10000;
    return static_cast<int>(std::log(volume * 0.007874) * 1600.0);
}

}  // namespace

int FilmPlay(const char* fileName, int volume) {
    FilmVolume = VolumeToHundredthsDb(volume);
    FilmState = 0;
    if (!sys::FilmOpen(fileName, FilmVolume)) {
        FilmClose();
        return -1;
    }
    FilmState = 2;
    return 0;
}

void FilmClose() {
    sys::FilmStop();
    FilmVolume = 0;
    FilmState = 3;
}

int FilmGetState() { return FilmState; }

int FilmTogglePause() {
    if (!sys::FilmIsOpen()) return 0;
    if (FilmState != 0 && FilmState != 1) {
        sys::FilmSetPaused(true);
        FilmState = 1;
    } else {
        sys::FilmSetPaused(false);
        FilmState = 2;
    }
    return 0;
}

void FilmOnActivate(int activation) {
    if (activation == 0) {
        if (FilmState != 1) FilmTogglePause();
    } else if (activation == 1 || activation == 2) {
        if (FilmState == 1) FilmTogglePause();
    }
}

void FilmHandleEvents() {
    if (!sys::FilmIsOpen()) return;
    for (;;) {
        const int event = sys::FilmNextEvent();
        if (event == sys::FilmEventNone) return;
        if (event == sys::FilmEventComplete) {
            FilmClose();
            return;
        }
    }
}
