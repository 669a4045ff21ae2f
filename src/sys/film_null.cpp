#include "sys/film.h"

#include "sys/backend.h"
#include "sys/film_internal.h"

namespace sys {
namespace {

struct NullFilmState {
    std::vector<NullFilm> script;
    std::vector<std::string> attempts;
    bool open = false;
    bool paused = false;
    int callsLeft = 0;
    int volume = 0;
};
NullFilmState g_null;

bool NullOpen(const char* path, int volume) {
    g_null.attempts.push_back(path);
    for (const NullFilm& film : g_null.script) {
        if (film.path != path) continue;
        if (film.calls < 0) return false;
        g_null.open = true;
        g_null.paused = false;
        g_null.callsLeft = film.calls;
        g_null.volume = volume;
        return true;
    }
    return false;
}

}  // namespace

bool FilmOpen(const char* path, int volume) {
    FilmStop();
    if (path == nullptr) return false;
    if (detail::AvFilmChosen()) return detail::AvFilmOpen(path, nullptr, 0, volume);
    if (UsingNullBackend()) return NullOpen(path, volume);
    return false;
}

bool FilmOpenMemory(const uint8_t* data, size_t size, int volume) {
    FilmStop();
    if (data == nullptr || !detail::AvFilmChosen()) return false;
    return detail::AvFilmOpen(nullptr, data, size, volume);
}

bool FilmIsOpen() {
    if (detail::AvFilmChosen()) return detail::AvFilmIsOpen();
    return UsingNullBackend() && g_null.open;
}

void FilmSetPaused(bool paused) {
    if (detail::AvFilmChosen()) {
        detail::AvFilmSetPaused(paused);
    } else if (FilmIsOpen()) {
        g_null.paused = paused;
    }
}

void FilmStop() {
    detail::AvFilmStop();
    g_null.open = false;
    g_null.paused = false;
    g_null.callsLeft = 0;
}

int FilmNextEvent() {
    if (detail::AvFilmChosen()) return detail::AvFilmNextEvent();
    if (!FilmIsOpen()) return FilmEventNone;
    // A paused film does not run towards its end.
    if (g_null.paused) return FilmEventNone;
    if (g_null.callsLeft > 0) g_null.callsLeft -= 1;
    return g_null.callsLeft == 0 ? FilmEventComplete : FilmEventNone;
}

bool FilmNativeSize(int* width, int* height) {
    return detail::AvFilmChosen() && detail::AvFilmNativeSize(width, height);
}

void FilmService() {
    if (detail::AvFilmChosen()) detail::AvFilmService();
}

void NullFilmSetScript(const std::vector<NullFilm>& films) { g_null.script = films; }
const std::vector<std::string>& NullFilmOpenAttempts() { return g_null.attempts; }
int NullFilmVolume() { return g_null.volume; }
bool NullFilmPaused() { return g_null.paused; }
void NullFilmReset() { g_null = NullFilmState{}; }

}  // namespace sys
