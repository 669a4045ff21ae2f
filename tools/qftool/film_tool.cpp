#include "qftool/film_tool.h"

#include <algorithm>
#include <cmath>
#include <cstdio>
#include <stdexcept>

#include "qftool/art.h"
#include "qftool/png_io.h"
#include "sys/backend.h"
#include "sys/film.h"
#include "sys/film_manual.h"
#include "sys/timer.h"

namespace qftool {
namespace {

constexpr int kInfoStepMs = 5;
constexpr int kInfoStepLimit = 2'000'000;

std::vector<uint8_t> Flatten(const RgbaImage& image) {
    std::vector<uint8_t> rgb(static_cast<size_t>(image.width) * image.height * 3);
    for (size_t i = 0, n = static_cast<size_t>(image.width) * image.height; i < n; ++i)
        for (int c = 0; c < 3; ++c) rgb[i * 3 + c] = image.rgba[i * 4 + c];
    return rgb;
}

// Draws `top` over `base` with its alpha, its corner at (x, y).
void Over(RgbaImage& base, const RgbaImage& top, int x, int y) {
    for (int v = 0; v < top.height; ++v) {
        for (int u = 0; u < top.width; ++u) {
            const int bx = x + u, by = y + v;
            if (bx < 0 || by < 0 || bx >= base.width || by >= base.height) continue;
            const uint8_t* s = top.At(u, v);
            uint8_t* d = &base.rgba[(static_cast<size_t>(by) * base.width + bx) * 4];
            for (int c = 0; c < 3; ++c) d[c] = static_cast<uint8_t>((s[c] * s[3] + d[c] * (255 - s[3])) / 255);
        }
    }
}

int Number(const char* text, int low, int high) {
    char* end = nullptr;
    const long v = std::strtol(text, &end, 10);
    if (!end || *end != '\0' || v < low || v > high)
        throw std::runtime_error(std::string("bad number '") + text + "'");
    return static_cast<int>(v);
}

}  // namespace

sys::FilmWriterSpec DrawSampleFilm(int width, int height, int framesPerSecond, double seconds,
                                   const std::string& birdColour) {
    sys::FilmWriterSpec spec;
    spec.width = width;
    spec.height = height;
    spec.framesPerSecond = framesPerSecond;
    const RgbaImage sky = DrawArt("sky", {{"width", std::to_string(width)}, {"height", std::to_string(height)}});
    const RgbaImage hills = DrawArt("hills", {{"width", std::to_string(width)}, {"height", std::to_string(height / 2)}});
    const int birdSize = std::max(12, height / 5);
    const int frames = std::max(1, static_cast<int>(std::lround(seconds * framesPerSecond)));
    for (int i = 0; i < frames; ++i) {
        RgbaImage picture = sky;
        Over(picture, hills, 0, height - hills.height);
        const RgbaImage bird = DrawArt("bird", {{"size", std::to_string(birdSize)},
                                                {"pose", std::to_string(i % 3)},
                                                {"body", birdColour}});
        // From beyond the right edge to beyond the left, rising and falling a little.
        const double t = frames > 1 ? static_cast<double>(i) / (frames - 1) : 0.0;
        const int x = static_cast<int>(width - t * (width + bird.width));
        const int y = static_cast<int>(height / 4 + std::sin(t * 6.0) * height / 12);
        Over(picture, bird, x, y);
        spec.pictures.push_back(Flatten(picture));
    }
    return spec;
}

FilmInfo ReadFilmInfo(const std::string& path) {
    const sys::Backend before = sys::CurrentBackend();
    sys::SetBackend(sys::Backend::Null);
    sys::ResetManualClock();
    sys::UseAvFilmOnNullBackend(true);
    FilmInfo info;
    const bool opened = sys::FilmOpen(path.c_str(), 0);
    if (opened) {
        sys::FilmNativeSize(&info.width, &info.height);
        const uint64_t start = sys::MonotonicNs();
        int shown = 0;
        for (int step = 0; step < kInfoStepLimit; ++step) {
            sys::FilmService();
            shown = std::max(shown, sys::FilmPicturesShown());
            if (sys::FilmNextEvent() == sys::FilmEventComplete) break;
            sys::AdvanceManualClockMs(kInfoStepMs);
        }
        info.pictures = shown;
        info.seconds = static_cast<double>(sys::MonotonicNs() - start) / sys::kNanosecondsPerSecond;
        sys::FilmStop();
    }
    sys::UseAvFilmOnNullBackend(false);
    sys::SetBackend(before);
    if (!opened) throw std::runtime_error(path + " does not open as a film");
    return info;
}

int FilmCommand(int argc, char** argv) {
    try {
        const std::string command = argc > 0 ? argv[0] : "";
        if (command == "make" && argc >= 5) {
            sys::FilmWriterSpec spec;
            spec.framesPerSecond = Number(argv[2], 1, 120);
            const std::string codec = argv[3];
            if (codec != "raw" && codec != "mpeg4") throw std::runtime_error("codec is raw or mpeg4");
            spec.codec = codec == "raw" ? sys::FilmCodec::RawBgr : sys::FilmCodec::Mpeg4;
            for (int i = 4; i < argc; ++i) {
                const RgbaImage frame = ReadPng(argv[i]);
                if (spec.pictures.empty()) {
                    spec.width = frame.width;
                    spec.height = frame.height;
                } else if (frame.width != spec.width || frame.height != spec.height) {
                    throw std::runtime_error(std::string(argv[i]) + " differs in size from the first frame");
                }
                spec.pictures.push_back(Flatten(frame));
            }
            std::string error;
            if (!sys::WriteFilmAvi(argv[1], spec, &error)) throw std::runtime_error(error);
            return 0;
        }
        if (command == "scene" && argc == 7) {
            const sys::FilmWriterSpec spec =
                DrawSampleFilm(Number(argv[2], 16, 1024), Number(argv[3], 16, 1024), Number(argv[4], 1, 60),
                               Number(argv[5], 1, 30), argv[6]);
            std::string error;
            if (!sys::WriteFilmAvi(argv[1], spec, &error)) throw std::runtime_error(error);
            return 0;
        }
        if (command == "info" && argc == 2) {
            const FilmInfo info = ReadFilmInfo(argv[1]);
            std::printf("picture %dx%d\npictures %d\nseconds %.3f\n", info.width, info.height, info.pictures,
                        info.seconds);
            return 0;
        }
        std::fprintf(stderr,
                     "usage: qftool film make OUT.avi FPS raw|mpeg4 FRAME.png...\n"
                     "       qftool film scene OUT.avi WIDTH HEIGHT FPS SECONDS BIRDCOLOUR\n"
                     "       qftool film info FILE\n");
        return 2;
    } catch (const std::exception& e) {
        std::fprintf(stderr, "qftool film: %s\n", e.what());
        return 1;
    }
}

}  // namespace qftool
