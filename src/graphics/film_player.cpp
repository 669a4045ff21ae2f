#include "graphics/film_player.h"

#include <cmath>
#include <cstring>
#include <string>

#include "graphics/display.h"
#include "platform/diagnostics.h"
#include "platform/file_table.h"
#include "sys/film.h"
#include "sys/window.h"

FilmPlayerState FilmPlayer;

namespace {

// The name of the film open or last opened, for the trace.
std::string g_filmName;

void SetFilmState(int state) {
    if (state != FilmPlayer.FilmState) Trace("film %d %s", state, g_filmName.c_str());
    FilmPlayer.FilmState = state;
}

int VolumeToHundredthsDb(int volume) {
    if (volume > 127) volume = 127;
    if (volume <= 0) return -10000;
    return static_cast<int>(std::log(volume * 0.007874) * 1600.0);
}

}  // namespace

int FilmPlay(const char* fileName, int volume) {
    FilmPlayer.FilmVolume = VolumeToHundredthsDb(volume);
    g_filmName = fileName ? fileName : "";
    SetFilmState(kFilmStarting);
    if (FilmOpen(fileName) != 0) {
        FilmClose();
        return -1;
    }
    return 0;
}

int FilmOpen(const char* fileName) {
    // A cut name would open another file.
    if (fileName == nullptr || std::strlen(fileName) > kFilmNameMax) return -1;
    const std::string path = ResolveLoosePath(fileName);
    // The layer posts the notification message itself whenever it queues an event.
    if (!sys::FilmOpen(path.c_str(), FilmPlayer.FilmVolume)) return -1;
    FilmFitWindow();
    sys::RaiseMainWindow();
    SetFilmState(kFilmRunning);
    return 0;
}

void FilmFitWindow() {
    int width = 0, height = 0;
    if (!sys::FilmNativeSize(&width, &height)) return;
    // The picture fills the game view's output rectangle; the window keeps its size, which
    // the window procedure pins for a windowed game.
    if (DisplayMode.DisplayModeFlags == kFullScreen) {
        width = Video.DisplayWidth;
        height = Video.DisplayHeight;
    }
    FilmPlayer.FilmFitWidth = width;
    FilmPlayer.FilmFitHeight = height;
}

void FilmService() {
    if (sys::FilmIsOpen()) sys::FilmService();
}

void FilmClose() {
    sys::FilmStop();
    FilmPlayer.FilmVolume = 0;
    SetFilmState(kFilmStarting);
    SetFilmState(kFilmClosed);
    // The next present shows the work surface; the window is repainted.
    sys::PostMessage(sys::WM_ERASEBKGND, 0, 0);
}

int FilmGetState() {
    return FilmPlayer.FilmState;
}

int FilmTogglePause() {
    if (!sys::FilmIsOpen()) return 0;
    if (FilmPlayer.FilmState != kFilmStarting && FilmPlayer.FilmState != kFilmPaused) {
        sys::FilmSetPaused(true);
        SetFilmState(kFilmPaused);
    } else {
        sys::FilmSetPaused(false);
        SetFilmState(kFilmRunning);
    }
    return 0;
}

void FilmOnActivate(int activation) {
    if (activation == 0) {
        if (FilmPlayer.FilmState != kFilmPaused) FilmTogglePause();
    } else if (activation == 1 || activation == 2) {
        if (FilmPlayer.FilmState == kFilmPaused) FilmTogglePause();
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
