// The texts of a full menu page (ten caption/value pairs and a title, each with its drop
// shadow) drawn in the sample A fonts into the work surface, beside memcpy of one 800 x 600
// RGB565 frame; and the text renderer on a 20-character name, for information.
// Run by hand: build/release/bench/bench_text_draw
#include <benchmark/benchmark.h>

#include <array>
#include <cstring>
#include <vector>

#include "graphics/outlined_text.h"
#include "graphics/text_renderer.h"
#include "qftool/font_tool.h"

namespace {

constexpr int kW = 800, kH = 600;
constexpr int kSurface = 1024;  // the work surface's side
// The 800 x 600 view is centred in the work surface, so its corner lies at 112, 212. The positions
// below are relative to that corner.
constexpr int kViewX = (kSurface - kW) / 2, kViewY = (kSurface - kH) / 2;
constexpr int kShadowOffset = 2, kShadowOutlineLevel = 8, kShadowBodyLevel = 6;
// The last of the ten rows starts at 110 + 9 * 44 = 506, still inside the view's 600 lines.
constexpr int kRows = 10, kRowHeight = 44, kFirstRowY = 110;
constexpr int kCaptionX = 90, kValueX = 470, kTitleX = 260, kTitleY = 30;

// As data/language.pak.txt builds A4 (the menu items) and A5 (the titles).
std::vector<uint8_t> SampleAFont(int height) {
    qftool::FontBuildOptions o;
    o.face = "Comic Sans MS";
    o.height = height;
    o.bold = true;
    o.codePage = 1252;
    // Two ranges of 95 and 96 codes, 191 in all. They leave out the control codes and 127 to 159.
    o.codes = qftool::ParseCodeList("32-126,160-255");
    o.softEdges = true;
    return qftool::BuildOutlinedFont(o);
}
const std::vector<uint8_t>& ItemFont() {
    // Built on the first call and kept until the program ends, so the pointer an OutlinedFont
    // takes from it stays valid, and a repeated run of the benchmark doesn't build it again.
    static const std::vector<uint8_t> font = SampleAFont(24);
    return font;
}
const std::vector<uint8_t>& TitleFont() {
    static const std::vector<uint8_t> font = SampleAFont(28);
    return font;
}

constexpr const char* kTitle = "OPTIONS OF PLAY";
// Captions stand at even indexes and their values right after them. The size is tied to kRows, so
// the loop's 2 * i + 1 stays in range.
constexpr std::array<const char*, 2 * kRows> kItems = {
    "SOUND VOLUME",  "85 PERCENT",     "MUSIC VOLUME",  "SIXTY PERCENT", "SCREEN SIZE",
    "800 X 600 PIX", "DETAIL LEVEL",   "HIGHEST SIX",   "DIFFICULTY",    "NORMAL GAME",
    "MOUSE SPEED",   "FAST POINTER",   "LANGUAGE USED", "ENGLISH TEXTS", "FULL SCREEN",
    "IN A WINDOW",   "BLOOD AND GORE", "FEATHERS ONLY", "BACK TO MENU",  "PRESS ESCAPE",
};

void DrawMenuText(const OutlinedFont& font, int x, int y, uint16_t* surface, const char* text) {
    // The shadow is drawn first, two pixels right and down, so that the text covers it where they
    // overlap.
    OutlinedTextDrawShadow(kShadowOutlineLevel, kShadowBodyLevel, font, x + kShadowOffset,
                           y + kShadowOffset, kSurface, kSurface, surface, text);
    OutlinedTextDraw(0x0000, 0xFFE0, font, x, y, kSurface, kSurface, surface, text);
}

void BM_MenuPageTexts(benchmark::State& state) {
    // Fetching the fonts here builds them before the timed loop starts.
    const OutlinedFont item{ItemFont().data()}, title{TitleFont().data()};
    // The surface isn't refilled between passes, so later passes draw over the texts of earlier
    // ones. Clearing it would add its own cost to the figure.
    std::vector<uint16_t> surface(static_cast<size_t>(kSurface) * kSurface, 0x4208);
    for (auto _ : state) {
        DrawMenuText(title, kViewX + kTitleX, kViewY + kTitleY, surface.data(), kTitle);
        for (int i = 0; i < kRows; ++i) {
            // Row 9 lands at 212 + 110 + 396 = 718 on the surface. With the title, a pass draws 21
            // texts, each twice.
            const int y = kViewY + kFirstRowY + i * kRowHeight;
            DrawMenuText(item, kViewX + kCaptionX, y, surface.data(), kItems[2 * i]);
            DrawMenuText(item, kViewX + kValueX, y, surface.data(), kItems[2 * i + 1]);
        }
        benchmark::DoNotOptimize(surface.data());
        benchmark::ClobberMemory();
    }
}
BENCHMARK(BM_MenuPageTexts)->Unit(benchmark::kMicrosecond);

void BM_Memcpy800x600(benchmark::State& state) {
    // Both buffers are filled on creation, so their first use isn't part of the timing. One pass
    // copies 960000 bytes.
    std::vector<uint16_t> from(static_cast<size_t>(kW) * kH, 0x1234), to(from.size());
    for (auto _ : state) {
        std::memcpy(to.data(), from.data(), from.size() * sizeof(uint16_t));
        benchmark::DoNotOptimize(to.data());
        benchmark::ClobberMemory();
    }
}
BENCHMARK(BM_Memcpy800x600)->Unit(benchmark::kMicrosecond);

void BM_RenderName(benchmark::State& state) {
    if (TextRendererInit(nullptr, "Comic Sans MS", 38, 48, 60, true, 1, 1252) != 0) {
        // A failed start is reported as an error of this benchmark alone. The return is needed
        // because SkipWithError doesn't leave the function, and it comes before the loop and the
        // release.
        state.SkipWithError("no face for Comic Sans MS");
        return;
    }
    // One buffer of the largest record size serves each pass, which keeps allocation out of the
    // measurement.
    std::vector<uint8_t> record(kTextRendererMaxRecordBytes);
    for (auto _ : state)
        benchmark::DoNotOptimize(
            TextRendererRender("Henrietta Featherbed", record.data(), record.size(), 1));
    // Pairs with the successful init above, once the last render is done.
    TextRendererRelease();
}
BENCHMARK(BM_RenderName)->Unit(benchmark::kMicrosecond);

}  // namespace

BENCHMARK_MAIN();
