// The film entry points, each through the table of the back end that plays films.
#include <deque>

#include "sys/backend_internal.h"
#include "sys/film.h"
#include "sys/film_internal.h"
#include "sys/film_manual.h"
#include "sys/timer.h"
#include "sys/window.h"

namespace sys {
namespace {

// Closing a film through FilmStop leaves the script, attempts, record and volume in place, so a
// test can read them afterwards. Only NullFilmReset clears those.
struct NullFilmState {
    std::vector<NullFilm> script;
    std::vector<std::string> attempts;
    NullFilmRecord record;
    NullFilm film;  // the open one
    bool open = false;
    bool paused = false;
    bool ended = false;
    bool failNow = false;
    // Event polls left until completion; 0 means that polling no longer completes the film.
    int callsLeft = 0;
    int volume = 0;
    // Unpaused running time, counted up to lastNs.
    uint64_t ranNs = 0;
    uint64_t lastNs = 0;
    std::deque<int> events;
};
NullFilmState g_null;

// The attempt is recorded before the lookup, so missing and undecodable films appear in it too.
// The first script entry with the path decides.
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
    // The end condition stays true on later service calls, so this latch keeps it to one event and
    // one message.
    if (g_null.ended) return;
    g_null.ended = true;
    g_null.events.push_back(FilmEventComplete);
    PostMessage(WM_FILMNOTIFY, 0, 0);
}

void NullService() {
    if (!g_null.open) return;
    const uint64_t now = MonotonicNs();
    if (!g_null.paused) g_null.ranNs += now - g_null.lastNs;
    // Moves on even while paused, so a pause is not counted after the resume: 30 ms run, 50 ms
    // paused and 20 ms run give 50 ms.
    g_null.lastNs = now;
    if (g_null.film.width > 0 && g_null.film.height > 0 && !g_null.paused && !g_null.ended)
        g_null.record.presents += 1;
    // Widened before multiplying: an endMs of 3000 gives 3,000,000,000 ns, too large for a 32-bit
    // int.
    const uint64_t endNs = static_cast<uint64_t>(g_null.film.endMs) * 1'000'000;
    if (g_null.failNow || (g_null.film.endMs > 0 && g_null.ranNs >= endNs)) NullEnd();
}

void NullSetPaused(bool paused) {
    if (!g_null.open) return;
    // Must come before the flag changes, as the elapsed time belongs to the old state. This call
    // can itself present a picture or end the film.
    NullService();  // the time so far counts
    // Only a change of state counts; pausing twice records one pause.
    if (paused != g_null.paused) (paused ? g_null.record.pauses : g_null.record.runs) += 1;
    g_null.paused = paused;
}

// Queued events go out first, even while paused. Otherwise each poll uses up one call: with
// callsLeft at 3, the polls give none, none, complete, then none.
int NullNextEvent() {
    if (!g_null.open) return FilmEventNone;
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

bool NullNativeSize(int* width, int* height) {
    if (!g_null.open || g_null.film.width <= 0 || g_null.film.height <= 0) return false;
    *width = g_null.film.width;
    *height = g_null.film.height;
    return true;
}

// Who plays films: libav, or the null back end's script. Opened from a file (path) or from
// memory (data).
struct FilmBackendOps {
    bool (*open)(const char* path, const uint8_t* data, size_t size, int volume);
    const char* (*openFailure)();
    bool (*isOpen)();
    void (*setPaused)(bool paused);
    int (*nextEvent)();
    bool (*nativeSize)(int* width, int* height);
    void (*service)();
};

constexpr FilmBackendOps kAvOps = {
    detail::AvFilmOpen,      detail::AvFilmOpenFailure, detail::AvFilmIsOpen,
    detail::AvFilmSetPaused, detail::AvFilmNextEvent,   detail::AvFilmNativeSize,
    detail::AvFilmService,
};

constexpr FilmBackendOps kNullOps = {
    // The script holds named films only.
    [](const char* path, const uint8_t*, size_t, int volume) {
        return path != nullptr && NullOpen(path, volume);
    },
    []() { return "not a film of the null back end's script"; },
    []() { return g_null.open; },
    NullSetPaused,
    NullNextEvent,
    NullNativeSize,
    NullService,
};

// libav plays on the real back end, and on the null one for a test that asks for it.
Backend g_backend = Backend::Real;
bool g_avOnNull = false;
constinit BackendTables<FilmBackendOps> g_ops{kAvOps, kNullOps};

// Must run after either input changes. g_backend keeps the selected back end, so clearing
// g_avOnNull returns to it.
void ChooseOps() {
    g_ops.Select(g_avOnNull ? Backend::Real : g_backend);
}

}  // namespace

void SelectFilmBackend(Backend backend) {
    g_backend = backend;
    ChooseOps();
}

void UseAvFilmOnNullBackend(bool use) {
    detail::AvFilmStop();
    g_avOnNull = use;
    ChooseOps();
}

bool FilmOpen(const char* path, int volume) {
    // Runs before the path check, so a null path still closes the current film.
    FilmStop();
    if (path == nullptr) return false;
    return g_ops->open(path, nullptr, 0, volume);
}

// On the null back end this fails without recording an attempt, since the path passed on is null.
bool FilmOpenMemory(const uint8_t* data, size_t size, int volume) {
    FilmStop();
    if (data == nullptr) return false;
    return g_ops->open(nullptr, data, size, volume);
}

const char* FilmOpenFailure() {
    return g_ops->openFailure();
}

bool FilmIsOpen() {
    return g_ops->isOpen();
}

void FilmSetPaused(bool paused) {
    g_ops->setPaused(paused);
}

// Stops both back ends directly, whichever table is selected. A stop is counted only if a null
// film was open.
void FilmStop() {
    detail::AvFilmStop();
    if (g_null.open) g_null.record.stops += 1;
    g_null.open = false;
    g_null.paused = false;
    g_null.callsLeft = 0;
    g_null.events.clear();
}

int FilmNextEvent() {
    return g_ops->nextEvent();
}

bool FilmNativeSize(int* width, int* height) {
    return g_ops->nativeSize(width, height);
}

void FilmService() {
    g_ops->service();
}

// An open film plays from its own copy of its entry, so a new script affects later opens only.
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

// Takes effect at the next service or pause call, even on a paused film. Opening a film clears the
// flag, so set it after the open.
void NullFilmFailNow() {
    g_null.failNow = true;
}
void NullFilmReset() {
    g_null = NullFilmState{};
}

}  // namespace sys
