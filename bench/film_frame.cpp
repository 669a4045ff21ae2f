// One picture of a 640 x 480 MPEG-4 film, written by the writer: the film layer's whole path
// (demux, decode, conversion to RGB, upload to an SDL texture under the dummy video driver)
// against libavcodec's bare demux and decode of the same file. Items are pictures.
#include <benchmark/benchmark.h>
#include <unistd.h>

#include <cstdio>
#include <cstdlib>
#include <string>

#include "graphics/display.h"
#include "platform/timers.h"
#include "qftool/film_tool.h"
#include "sys/backend.h"
#include "sys/film.h"
#include "sys/film_manual.h"
#include "sys/film_writer.h"
#include "sys/timer.h"
#include "sys/video_manual.h"
#include "sys/video_sdl.h"

namespace {

constexpr int kW = 640, kH = 480, kFps = 15;
constexpr int kSeconds = 4;
constexpr uint64_t kFrameNs = sys::kNanosecondsPerSecond / kFps;

struct Film {
    std::string path;
    int pictures = 0;
    SDL_Window* window = nullptr;

    Film() {
        setenv("SDL_VIDEODRIVER", "dummy", 0);
        char pattern[] = "/tmp/qf_film_bench_XXXXXX";
        if (!mkdtemp(pattern)) std::abort();
        path = std::string(pattern) + "/bench.avi";
        sys::FilmWriterInput input = qftool::DrawSampleFilm(kW, kH, kFps, kSeconds, "F2EEE4");
        input.sound.clear();  // the picture's path alone
        std::string error;
        if (!sys::WriteFilmAvi(path, input, &error)) {
            std::fprintf(stderr, "film_frame: %s\n", error.c_str());
            std::abort();
        }
        pictures = static_cast<int>(input.pictures.size());
        // The real back end's display in a dummy window: the film draws through its renderer.
        sys::SetBackend(sys::Backend::Real);
        sys::UseNanosecondCounter();
        Timers.TscTicksPerSecond = 1000000000;
        window = sys::VideoCreateTestWindow(kW, kH);
        if (!window || InitDisplay(window, nullptr) != 0 ||
            CreateDisplay(1, kW, kH, 16, 1024, 1024, 0) != 0)
            std::abort();
    }
};

Film& TheFilm() {
    static Film film;
    return film;
}

void BM_FilmLayerPicture(benchmark::State& state) {
    Film& film = TheFilm();
    for (auto _ : state) {
        if (!sys::FilmOpen(film.path.c_str(), 0)) std::abort();
        // One picture falls due at each call.
        for (int i = 0; i < film.pictures; ++i) {
            sys::FilmService();
            sys::FilmSkipTime(kFrameNs);
        }
        benchmark::DoNotOptimize(sys::FilmPicturesShown());
        if (sys::FilmPicturesShown() != film.pictures) state.SkipWithError("pictures were dropped");
        sys::FilmStop();
    }
    state.SetItemsProcessed(state.iterations() * film.pictures);
}
BENCHMARK(BM_FilmLayerPicture)->Unit(benchmark::kMillisecond);

void BM_BareDecodePicture(benchmark::State& state) {
    Film& film = TheFilm();
    for (auto _ : state) {
        const int decoded = sys::FilmBareDecode(film.path.c_str());
        if (decoded != film.pictures) state.SkipWithError("the bare decode lost pictures");
        benchmark::DoNotOptimize(decoded);
    }
    state.SetItemsProcessed(state.iterations() * film.pictures);
}
BENCHMARK(BM_BareDecodePicture)->Unit(benchmark::kMillisecond);

}  // namespace

BENCHMARK_MAIN();
