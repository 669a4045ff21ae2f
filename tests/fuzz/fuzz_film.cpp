// The input is an AVI film, decoded to its end through the memory reader on the null back
// ends, the manual clock and the sound output moved a frame per service call.
#include <cstddef>
#include <cstdint>
#include <cstdlib>

#include "sys/audio.h"
#include "sys/audio_manual.h"
#include "sys/backend.h"
#include "sys/film.h"
#include "sys/film_manual.h"
#include "sys/timer_manual.h"
#include "sys/window.h"
#include "sys/window_manual.h"

namespace {

constexpr int kServiceCalls = 2000;
constexpr int kFrameMs = 17;

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
    sys::SetBackend(sys::Backend::Null);
    sys::ResetManualClock();
    sys::ResetMainWindow();
    sys::UseAvFilmOnNullBackend(true);
    sys::FilmQuietLog(true);
    if (!sys::AudioIsOpen()) sys::AudioOpen(sys::kAudioOutputRate);
    if (sys::FilmOpenMemory(data, size, 0)) {
        // A film without a picture plays its sound over a black view.
        int width = 0, height = 0;
        if (sys::FilmNativeSize(&width, &height) &&
            (width <= 0 || height <= 0 || width > sys::kFilmMaxPicture ||
             height > sys::kFilmMaxPicture))
            std::abort();
        for (int call = 0; call < kServiceCalls; ++call) {
            sys::FilmService();
            if (sys::FilmNextEvent() == sys::FilmEventComplete) break;
            sys::AdvanceManualClockMs(kFrameMs);
            sys::AudioNullAdvance(sys::kAudioOutputRate * kFrameMs / 1000);
        }
        sys::FilmStop();
    }
    if (sys::AudioNullLiveBuffers() != 0) std::abort();
    sys::UseAvFilmOnNullBackend(false);
    return 0;
}
