// Presenting without a GPU: our kernel scaling a 640 x 480 or 800 x 600 RGB565 view into the
// largest centred 4:3 rectangle of a 1024 x 768, 1280 x 960 or 1920 x 1080 XRGB8888 destination,
// against SDL's scaled blit from an RGB565 surface, SDL_ConvertPixels to XRGB8888 followed by a
// scaled blit, and a memcpy of the whole destination.
// Arguments: view index (0: 640 x 480, 1: 800 x 600), destination index.
// Repetitions run in random order unless the command line says otherwise: on a busy machine the
// load drifts, and the ratios of one run should not depend on which benchmark ran when.
#include <SDL.h>
#include <benchmark/benchmark.h>

#include <cstdint>
#include <cstring>
#include <random>
#include <string>
#include <vector>

#include "sys/video.h"
#include "sys/video_scale.h"

namespace {

// Both views are 4:3. The first benchmark argument indexes this table.
constexpr int kViews[2][2] = {{640, 480}, {800, 600}};
// The first two sizes are 4:3 and are filled completely. In 1920 x 1080 the largest 4:3 rectangle
// is 1440 x 1080, which leaves 240 columns free on each side.
constexpr int kDestinations[3][2] = {{1024, 768}, {1280, 960}, {1920, 1080}};

struct Sizes {
    int sw, sh, dw, dh;
    sys::VideoRect out;
};

// The arguments are used as indexes without a check, so what Sizes3x2 registers has to stay within
// the two tables.
Sizes SizesOf(const benchmark::State& state) {
    const int* v = kViews[state.range(0)];
    const int* d = kDestinations[state.range(1)];
    return Sizes{v[0], v[1], d[0], d[1], sys::FitViewRect(d[0], d[1], v[0], v[1])};
}

std::vector<uint16_t> View(int w, int h) {
    std::vector<uint16_t> view(static_cast<size_t>(w) * h);
    // The fixed seed gives each benchmark the same pixels for a given size. Noise keeps
    // neighbouring pixels different, so no scaler gains from flat areas.
    std::mt19937 rng(1);
    for (uint16_t& p : view) p = static_cast<uint16_t>(rng());
    return view;
}

void Label(benchmark::State& state, const Sizes& s) {
    state.SetLabel(std::to_string(s.sw) + "x" + std::to_string(s.sh) + " -> " +
                   std::to_string(s.dw) + "x" + std::to_string(s.dh));
    // Counts the whole destination, side bars included, to match the memcpy reference: 1920 x 1080
    // gives 8294400 bytes per pass. The product starts with the 64-bit iteration count, so it
    // doesn't overflow an int.
    state.SetBytesProcessed(state.iterations() * s.dw * s.dh * 4);
}

void BM_OurKernel(benchmark::State& state) {
    const Sizes s = SizesOf(state);
    std::vector<uint16_t> view = View(s.sw, s.sh);
    std::vector<uint32_t> dst(static_cast<size_t>(s.dw) * s.dh);
    sys::ScaleLayout layout;
    // The layout depends on the sizes alone, so it is made once and its cost stays out of the
    // timing.
    sys::MakeScaleLayout(s.sw, s.sh, s.out.right - s.out.left, s.out.bottom - s.out.top, &layout);
    // Points at the rectangle's top left pixel. With top 0 and left 240 that is 240 pixels into
    // the buffer; the row step stays the full s.dw.
    uint32_t* at = dst.data() + static_cast<size_t>(s.out.top) * s.dw + s.out.left;
    for (auto _ : state) {
        // Both strides are passed in pixels, whereas the SDL calls below take bytes.
        sys::ScaleRgb565ToXrgb8888(&layout, view.data(), s.sw, at, s.dw);
        benchmark::DoNotOptimize(dst.data());
        benchmark::ClobberMemory();
    }
    Label(state, s);
}

void BM_SdlBlitScaled(benchmark::State& state) {
    const Sizes s = SizesOf(state);
    std::vector<uint16_t> view = View(s.sw, s.sh);
    SDL_Surface* src = SDL_CreateRGBSurfaceWithFormatFrom(view.data(), s.sw, s.sh, 16, s.sw * 2,
                                                          SDL_PIXELFORMAT_RGB565);
    // SDL's RGB888 is the 32-bit format with an unused top byte, the same layout as XRGB8888.
    SDL_Surface* dst = SDL_CreateRGBSurfaceWithFormat(0, s.dw, s.dh, 32, SDL_PIXELFORMAT_RGB888);
    SDL_Rect out{s.out.left, s.out.top, s.out.right - s.out.left, s.out.bottom - s.out.top};
    for (auto _ : state) {
        // SDL may write the clipped rectangle back into out. It lies inside dst, so it stays the
        // same from pass to pass and can be reused.
        SDL_BlitScaled(src, nullptr, dst, &out);
        benchmark::DoNotOptimize(dst->pixels);
        benchmark::ClobberMemory();
    }
    // The surfaces go before view is destroyed, since src points into its pixels.
    SDL_FreeSurface(dst);
    SDL_FreeSurface(src);
    Label(state, s);
}

void BM_SdlConvertThenBlitScaled(benchmark::State& state) {
    const Sizes s = SizesOf(state);
    std::vector<uint16_t> view = View(s.sw, s.sh);
    // An intermediate picture at the view's own size: the conversion changes the format and the
    // blit then does the scaling.
    SDL_Surface* wide = SDL_CreateRGBSurfaceWithFormat(0, s.sw, s.sh, 32, SDL_PIXELFORMAT_RGB888);
    SDL_Surface* dst = SDL_CreateRGBSurfaceWithFormat(0, s.dw, s.dh, 32, SDL_PIXELFORMAT_RGB888);
    SDL_Rect out{s.out.left, s.out.top, s.out.right - s.out.left, s.out.bottom - s.out.top};
    for (auto _ : state) {
        // Conversion stays inside the loop because a new frame would need it each time, so both
        // steps are timed.
        SDL_ConvertPixels(s.sw, s.sh, SDL_PIXELFORMAT_RGB565, view.data(), s.sw * 2,
                          SDL_PIXELFORMAT_RGB888, wide->pixels, wide->pitch);
        SDL_BlitScaled(wide, nullptr, dst, &out);
        benchmark::DoNotOptimize(dst->pixels);
        benchmark::ClobberMemory();
    }
    SDL_FreeSurface(dst);
    SDL_FreeSurface(wide);
    Label(state, s);
}

void BM_MemcpyDestination(benchmark::State& state) {
    const Sizes s = SizesOf(state);
    std::vector<uint32_t> a(static_cast<size_t>(s.dw) * s.dh, 1), b(a.size());
    for (auto _ : state) {
        std::memcpy(b.data(), a.data(), a.size() * sizeof(uint32_t));
        benchmark::DoNotOptimize(b.data());
        benchmark::ClobberMemory();
    }
    Label(state, s);
}

void Sizes3x2(benchmark::internal::Benchmark* b) {
    // Registers the six pairs of view and destination, from (0, 0) to (1, 2). A row added to
    // either table needs its index here to be run.
    b->ArgsProduct({{0, 1}, {0, 1, 2}})->Unit(benchmark::kMicrosecond);
}

BENCHMARK(BM_OurKernel)->Apply(Sizes3x2);
BENCHMARK(BM_SdlBlitScaled)->Apply(Sizes3x2);
BENCHMARK(BM_SdlConvertThenBlitScaled)->Apply(Sizes3x2);
BENCHMARK(BM_MemcpyDestination)->Apply(Sizes3x2);

}  // namespace

int main(int argc, char** argv) {
    // A copy of the argument list, because an option may have to be inserted.
    std::vector<char*> args(argv, argv + argc);
    bool ordered = false;
    for (char* a : args)
        ordered = ordered || std::strncmp(a, "--benchmark_enable_random_interleaving", 38) == 0;
    // A writable array, since the list holds char* and not const char*. It lives until main ends,
    // as long as the list that points to it.
    char interleave[] = "--benchmark_enable_random_interleaving=true";
    // Goes in behind the program name, which has to stay first.
    if (!ordered) args.insert(args.begin() + 1, interleave);
    int n = static_cast<int>(args.size());
    // Initialize takes out the options it knows and lowers n, so whatever remains is unknown and
    // ends the program with 1.
    benchmark::Initialize(&n, args.data());
    if (benchmark::ReportUnrecognizedArguments(n, args.data())) return 1;
    benchmark::RunSpecifiedBenchmarks();
    benchmark::Shutdown();
    return 0;
}
