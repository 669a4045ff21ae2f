// The layer's keyed and opaque blits of an 800 x 600 RGB565 picture against SDL_BlitSurface
// of the same picture and against memcpy of the same bytes.
#include <SDL.h>
#include <benchmark/benchmark.h>

#include <cstring>
#include <vector>

#include "platform/game_random.h"
#include "sys/backend.h"
#include "sys/video.h"

namespace {

constexpr int kW = 800;
constexpr int kH = 600;

// Sprite-like: runs of transparent 0 between runs of colour, about 40 % transparent.
std::vector<uint16_t> Picture() {
    std::vector<uint16_t> p(static_cast<size_t>(kW) * kH);
    // The fixed seed makes each call return the same picture, so the layer, SDL and memcpy work on
    // equal data.
    GameSrand(7);
    size_t i = 0;
    while (i < p.size()) {
        // Four of the ten remainders make a transparent run, which gives the share of about 40 %.
        const bool clear = GameRand() % 10 < 4;
        // A run is 4 to 63 pixels long. Runs pass over row ends, and the loop condition below cuts
        // the last one at the end of the picture.
        const size_t run = 4 + GameRand() % 60;
        // Adding 1 keeps a random 0 from turning into a transparent pixel inside a coloured run.
        for (size_t k = 0; k < run && i < p.size(); ++k, ++i)
            p[i] = clear ? 0 : static_cast<uint16_t>(1 + GameRand());
    }
    return p;
}

struct LayerFixture {
    sys::VideoSurface* src = nullptr;
    sys::VideoSurface* dst = nullptr;
    LayerFixture() {
        // The backend is chosen before the first surface is created, so both surfaces belong to
        // the same one.
        sys::SetBackend(sys::Backend::Null);
        int r = 0;
        src = sys::CreateVideoSurface(kW, kH, false, &r);
        dst = sys::CreateVideoSurface(1024, 1024, false, &r);
        uint16_t* px = nullptr;
        int pitch = 0;
        sys::LockVideoSurface(src, &px, &pitch);
        const std::vector<uint16_t> p = Picture();
        std::memcpy(px, p.data(), p.size() * 2);
        // The lock is given back before any blit uses the surface.
        sys::UnlockVideoSurface(src);
    }
    ~LayerFixture() {
        sys::ReleaseVideoSurface(src);
        sys::ReleaseVideoSurface(dst);
    }
};

void LayerBlit(benchmark::State& state, bool keyed) {
    LayerFixture f;
    for (auto _ : state) {
        // 112 and 212 centre the picture: (1024 - 800) / 2 and (1024 - 600) / 2. It ends at 912
        // and 812, so nothing is clipped.
        sys::BlitVideoSurface(f.dst, 112, 212, f.src, sys::VideoRect{0, 0, kW, kH}, keyed);
        benchmark::ClobberMemory();
    }
    state.SetItemsProcessed(state.iterations() * kW * kH);
}

void SdlBlit(benchmark::State& state, bool keyed) {
    std::vector<uint16_t> p = Picture();
    std::vector<uint16_t> target(1024 * 1024);
    // Both surfaces borrow the vectors' memory, so they are freed while p and target still exist.
    // The pitches are bytes: 1600 for the picture, 2048 for the target.
    SDL_Surface* src =
        SDL_CreateRGBSurfaceWithFormatFrom(p.data(), kW, kH, 16, kW * 2, SDL_PIXELFORMAT_RGB565);
    SDL_Surface* dst = SDL_CreateRGBSurfaceWithFormatFrom(target.data(), 1024, 1024, 16, 2048,
                                                          SDL_PIXELFORMAT_RGB565);
    if (keyed) SDL_SetColorKey(src, SDL_TRUE, 0);
    // Pixels are copied without blending; the colour key set above still applies in this mode.
    SDL_SetSurfaceBlendMode(src, SDL_BLENDMODE_NONE);
    for (auto _ : state) {
        // Made anew for each pass because SDL_BlitSurface writes the clipped rectangle back.
        SDL_Rect to{112, 212, kW, kH};
        SDL_BlitSurface(src, nullptr, dst, &to);
        benchmark::ClobberMemory();
    }
    state.SetItemsProcessed(state.iterations() * kW * kH);
    SDL_FreeSurface(src);
    SDL_FreeSurface(dst);
}

void Memcpy(benchmark::State& state) {
    std::vector<uint16_t> p = Picture();
    std::vector<uint16_t> target(1024 * 1024);
    for (auto _ : state) {
        for (int y = 0; y < kH; ++y)
            std::memcpy(target.data() + (212 + y) * 1024 + 112, p.data() + y * kW, kW * 2);
        benchmark::ClobberMemory();
    }
    state.SetItemsProcessed(state.iterations() * kW * kH);
}

}  // namespace

// The second word becomes part of the benchmark's name, as in LayerBlit/keyed, and the last is
// passed as the keyed argument.
BENCHMARK_CAPTURE(LayerBlit, keyed, true);
BENCHMARK_CAPTURE(LayerBlit, opaque, false);
BENCHMARK_CAPTURE(SdlBlit, keyed, true);
BENCHMARK_CAPTURE(SdlBlit, opaque, false);
BENCHMARK(Memcpy);
BENCHMARK_MAIN();
