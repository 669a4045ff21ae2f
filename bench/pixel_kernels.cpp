// The software pixel kernels at 800 x 600, beside SDL's keyed blit and memcpy as references.
// Run by hand: build/release/bench/bench_pixel_kernels
#include "graphics/pixel_kernels.h"

#include <SDL.h>
#include <benchmark/benchmark.h>

#include <cstring>
#include <vector>

#include "graphics/rgb565.h"
#include "graphics/sprite_frame.h"
#include "qftool/image_writers.h"

namespace {

// kRow is the length of a destination row in pixels. It is wider than the picture, so the blits
// have to step over 224 pixels after each row.
constexpr int kW = 800, kH = 600, kRow = 1024;
// The product is formed in 64 bits because it is later multiplied by the iteration count. One
// picture is 480000 pixels.
constexpr int64_t kPixels = int64_t{kW} * kH;

// Sprite-like: stretches of transparent pixels between runs and literal colours.
uint16_t SpritePixel(int x, int y) {
    // Cells of 40 x 30 pixels form diagonal bands. At x = 85, y = 35 the sum is 2 + 1, so the
    // pixel falls in band 3.
    int band = (x / 40 + y / 30) % 4;
    if (band == 0) return 0;
    if (band == 1) return 0xF800;
    // 0x0841 holds red 1, green 2 and blue 1. The factor runs from 1 to 31, so the largest product
    // is 0xFFDF: no channel carries into the next, and the result is never the transparent 0.
    if (band == 2) return static_cast<uint16_t>(0x0841 * ((x * 7 + y * 3) % 31 + 1));
    // Five green pixels, then four transparent ones, repeated by x and cut off at the cell's edge.
    // These short runs are the costly case for code that works run by run.
    return (x % 9 < 5) ? 0x07E0 : 0;
}

std::vector<uint16_t> SpriteImage() {
    // Two words for width and height come before the pixels. BlendImage16 is handed the whole
    // block, while the other users skip the header with data() + 2.
    std::vector<uint16_t> img(2 + kPixels);
    img[0] = kW;
    img[1] = kH;
    for (int y = 0; y < kH; ++y)
        for (int x = 0; x < kW; ++x) img[2 + static_cast<size_t>(y) * kW + x] = SpritePixel(x, y);
    return img;
}

// Gives the same picture as SpriteImage in four bytes per pixel, the form WriteSpr takes, so the
// decoders work on the same pattern as the blits.
qftool::RgbaImage SpriteRgba(uint8_t alpha) {
    qftool::RgbaImage img{kW, kH, std::vector<uint8_t>(static_cast<size_t>(kPixels) * 4)};
    for (int y = 0; y < kH; ++y)
        for (int x = 0; x < kW; ++x) {
            uint16_t c = SpritePixel(x, y);
            uint8_t* p = &img.rgba[(static_cast<size_t>(y) * kW + x) * 4];
            p[0] = static_cast<uint8_t>(RedTo8(c));
            p[1] = static_cast<uint8_t>(GreenTo8(c));
            p[2] = static_cast<uint8_t>(BlueTo8(c));
            // Colour 0 stays fully transparent whatever alpha is asked for; the other colours take
            // the given value.
            p[3] = c ? alpha : 0;
        }
    return img;
}

void Rate(benchmark::State& state) {
    // Transparent pixels count too, so the rates of keyed, decoded and copied pictures can be
    // compared directly: 480000 items per iteration.
    state.SetItemsProcessed(state.iterations() * kPixels);
}

void BM_BlitRectKeyed16(benchmark::State& state) {
    std::vector<uint16_t> src = SpriteImage();
    // At offset 100, 100 the picture ends at column 900 and row 700, inside the 1024 x 1024
    // target.
    std::vector<uint16_t> dst(static_cast<size_t>(kRow) * kRow, 0x1234);
    for (auto _ : state) {
        BlitRectKeyed16(0, 0, kW, kH, kW, src.data() + 2, 100, 100, kRow, dst.data(), 0);
        // Makes the compiler assume that memory is read here, so it can't drop the writes of a
        // pass whose pixels nobody looks at.
        benchmark::ClobberMemory();
    }
    Rate(state);
}
BENCHMARK(BM_BlitRectKeyed16);

void BM_SDL_BlitSurfaceKeyed(benchmark::State& state) {
    std::vector<uint16_t> src = SpriteImage();
    // The surface uses the vector's memory without copying it, so src has to outlive s. The pitch
    // is in bytes, hence kW * 2.
    SDL_Surface* s = SDL_CreateRGBSurfaceWithFormatFrom(src.data() + 2, kW, kH, 16, kW * 2,
                                                        SDL_PIXELFORMAT_RGB565);
    SDL_Surface* d = SDL_CreateRGBSurfaceWithFormat(0, kRow, kRow, 16, SDL_PIXELFORMAT_RGB565);
    SDL_SetColorKey(s, SDL_TRUE, 0);
    SDL_Rect at{100, 100, kW, kH};
    for (auto _ : state) {
        // SDL_BlitSurface writes the clipped rectangle back into its argument, so each pass starts
        // from a fresh copy.
        SDL_Rect dstRect = at;
        SDL_BlitSurface(s, nullptr, d, &dstRect);
        benchmark::ClobberMemory();
    }
    SDL_FreeSurface(s);
    SDL_FreeSurface(d);
    Rate(state);
}
BENCHMARK(BM_SDL_BlitSurfaceKeyed);

void BM_Memcpy(benchmark::State& state) {
    std::vector<uint16_t> src = SpriteImage();
    std::vector<uint16_t> dst(src.size());
    for (auto _ : state) {
        std::memcpy(dst.data(), src.data() + 2, static_cast<size_t>(kPixels) * 2);
        benchmark::ClobberMemory();
    }
    Rate(state);
}
BENCHMARK(BM_Memcpy);

void DecodeBench(benchmark::State& state, int encoding) {
    // Encoding happens once, before the timed loop. With alpha 255 each pixel is either fully
    // opaque or fully transparent.
    std::vector<uint8_t> spr = qftool::WriteSpr(SpriteRgba(255), qftool::SprOptions{encoding});
    std::vector<uint16_t> dst(static_cast<size_t>(kRow) * kH);
    for (auto _ : state) {
        int r =
            encoding == 3
                ? DecodeRle16(spr.data() + 32, spr.size() - 32, kRow, kH, dst.data(), 128)
                : DecodePalettedRle16(spr.data() + 32, spr.size() - 32, kRow, kH, dst.data(), 128);
        benchmark::DoNotOptimize(r);
        benchmark::ClobberMemory();
    }
    Rate(state);
}
void BM_DecodeRle16(benchmark::State& state) {
    DecodeBench(state, 3);
}
void BM_DecodePalettedRle16(benchmark::State& state) {
    DecodeBench(state, 5);
}
BENCHMARK(BM_DecodeRle16);
BENCHMARK(BM_DecodePalettedRle16);

void BM_BlendImage16(benchmark::State& state) {
    std::vector<uint16_t> src = SpriteImage();
    std::vector<uint16_t> dst(static_cast<size_t>(kPixels), 0x8410);
    for (auto _ : state) {
        BlendImage16(16, src.data(), dst.data());
        benchmark::ClobberMemory();
    }
    Rate(state);
}
BENCHMARK(BM_BlendImage16);

void BM_DrawAlphaSprite(benchmark::State& state) {
    // Every pixel half transparent: a record on each pixel the row layout can address.
    // One colour keeps the image block small enough for the 16-bit alpha offset.
    qftool::RgbaImage img{kW, kH, std::vector<uint8_t>(static_cast<size_t>(kPixels) * 4)};
    // Steps by four bytes, one RGBA pixel at a time.
    for (size_t i = 0; i < img.rgba.size(); i += 4) {
        img.rgba[i] = 200;
        img.rgba[i + 1] = 100;
        img.rgba[i + 2] = 50;
        img.rgba[i + 3] = 128;
    }
    qftool::SprOptions o{5, qftool::AlphaLayout::Rows, 16};
    std::vector<uint8_t> spr = qftool::WriteSpr(img, o);
    // The alpha data is obtained through the frame, so the frame is released only after the last
    // draw.
    SpriteFrame* frame = CreateSpriteFrame(spr.data(), static_cast<uint32_t>(spr.size()));
    size_t alphaSize;
    const uint8_t* alpha = SpriteFrameAlpha(frame, alphaSize);
    std::vector<uint16_t> bg(static_cast<size_t>(kRow) * kRow, 0x4208);
    std::vector<uint16_t> pixels(static_cast<size_t>(kPixels));
    for (auto _ : state) {
        DrawAlphaSprite(0, alpha, alphaSize, 100, 100, kRow, bg.data(), kW, pixels.data(), kW, kH,
                        0, 0, 0);
        benchmark::ClobberMemory();
    }
    FreeSpriteFrame(frame);
    Rate(state);
}
BENCHMARK(BM_DrawAlphaSprite);

}  // namespace

BENCHMARK_MAIN();
