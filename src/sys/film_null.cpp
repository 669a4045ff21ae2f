#include <deque>

#include "sys/backend.h"
#include "sys/film.h"
#include "sys/film_internal.h"
#include "sys/film_manual.h"
#include "sys/timer.h"
#include "sys/window.h"

namespace sys {
namespace {

struct NullFilmState {
    std::vector<NullFilm> script;
    std::vector<std::string> attempts;
    NullFilmRecord record;
    NullFilm film;  // the open one
    bool open = false;
    bool paused = false;
    bool ended = false;
    bool failNow = false;
    int callsLeft = 0;
    int volume = 0;
    uint64_t ranNs = 0;
    uint64_t lastNs = 0;
    std::deque<int> events;
};
NullFilmState g_null;

bool NullOpen(const char* path, int volume) {
    g_null.attempts.push_back(path);
    for (const NullFilm& film : g_null.script) {
        if (film.path != path) continue;
        if (film.calls < 0) return false;
        g_null.film = film;
        g_null.open = true;
        g_null.paused = false;
        g_null.ended = false;
        g_null.failNow = false;
        g_null.callsLeft = film.calls;
        g_null.volume = volume;
        g_null.ranNs = 0;
        g_null.lastNs = MonotonicNs();
        g_null.events.clear();
        g_null.record.runs += 1;
        return true;
    }
    return false;
}

// The end of the film, queued and notified as the real back end does.
void NullEnd() {
    if (g_null.ended) return;
    g_null.ended = true;
    g_null.events.push_back(FilmEventComplete);
    PostMessage(WM_FILMNOTIFY, 0, 0);
}

void NullService() {
    if (!g_null.open) return;
    const uint64_t now = MonotonicNs();
    if (!g_null.paused) g_null.ranNs += now - g_null.lastNs;
    g_null.lastNs = now;
    if (g_null.film.width > 0 && g_null.film.height > 0 && !g_null.paused && !g_null.ended)
        g_null.record.presents += 1;
    const uint64_t endNs = static_cast<uint64_t>(g_null.film.endMs) * 1'000'000;
    if (g_null.failNow || (g_null.film.endMs > 0 && g_null.ranNs >= endNs)) NullEnd();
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

const char* FilmOpenFailure() {
    if (detail::AvFilmChosen()) return detail::AvFilmOpenFailure();
    return "not a film of the null back end's script";
}

bool FilmIsOpen() {
    if (detail::AvFilmChosen()) return detail::AvFilmIsOpen();
    return UsingNullBackend() && g_null.open;
}

void FilmSetPaused(bool paused) {
    if (detail::AvFilmChosen()) {
        detail::AvFilmSetPaused(paused);
    } else if (FilmIsOpen()) {
        NullService();  // the time so far counts
        if (paused != g_null.paused) (paused ? g_null.record.pauses : g_null.record.runs) += 1;
        g_null.paused = paused;
    }
}

void FilmStop() {
    detail::AvFilmStop();
    if (g_null.open) g_null.record.stops += 1;
    g_null.open = false;
    g_null.paused = false;
    g_null.callsLeft = 0;
    g_null.events.clear();
}

int FilmNextEvent() {
    if (detail::AvFilmChosen()) return detail::AvFilmNextEvent();
    if (!FilmIsOpen()) return FilmEventNone;
    if (!g_null.events.empty()) {
        const int event = g_null.events.front();
        g_null.events.pop_front();
        return event;
    }
    // A paused film does not run towards its end.
    if (g_null.paused || g_null.callsLeft <= 0) return FilmEventNone;
    g_null.callsLeft -= 1;
    return g_null.callsLeft == 0 ? FilmEventComplete : FilmEventNone;
}

bool FilmNativeSize(int* width, int* height) {
    if (detail::AvFilmChosen()) return detail::AvFilmNativeSize(width, height);
    if (!FilmIsOpen() || g_null.film.width <= 0 || g_null.film.height <= 0) return false;
    *width = g_null.film.width;
    *height = g_null.film.height;
    return true;
}

void FilmService() {
    if (detail::AvFilmChosen())
        detail::AvFilmService();
    else if (UsingNullBackend())
        NullService();
}

void NullFilmSetScript(const std::vector<NullFilm>& films) {
    g_null.script = films;
}
const std::vector<std::string>& NullFilmOpenAttempts() {
    return g_null.attempts;
}
int NullFilmVolume() {
    return g_null.volume;
}
bool NullFilmPaused() {
    return g_null.paused;
}
const NullFilmRecord& NullFilmRecorded() {
    return g_null.record;
}

void NullFilmFailNow() {
    g_null.failNow = true;
}
void NullFilmReset() {
    g_null = NullFilmState{};
}

}  // namespace sys
