// A synthetic outlined font family for the menu tests and fuzz targets: every glyph of font k
// is a box of one size (so every width is exact), with one edge pixel that shows the edge rule.
#pragma once

#include <array>
#include <cstdint>
#include <cstring>
#include <vector>

#include "game/gameplay_assets.h"
#include "platform/setup_state.h"

namespace menutest {

constexpr size_t kFontBytes = 4096;
using TestFontFamily = std::array<std::array<uint8_t, kFontBytes>, kFontsPerTable>;

// Font k: every code but 0 a glyph of advance 10 + 2k, a body box two pixels narrower and
// 12 + 2k rows, no bearing; the top-right pixel of the box is an edge pixel of background
// weight 4 instead of body, so the edge rule shows in what is drawn.
constexpr int Advance(int font) {
    return 10 + 2 * font;
}
constexpr int GlyphHeight(int font) {
    return 12 + 2 * font;
}
// The measured width of n characters at letter spacing d.
constexpr int TextWidth(int font, int n, int d = 0) {
    return n == 0 ? 0 : ((Advance(font) + d) * n - d) & ~1;
}

inline void Put16(std::vector<uint8_t>& b, int v) {
    b.push_back(static_cast<uint8_t>(v & 0xFF));
    b.push_back(static_cast<uint8_t>((v >> 8) & 0xFF));
}

// A record of width x height, body everywhere but (width - 1, 0) when edge is set.
inline std::vector<uint8_t> BoxRecord(int width, int height, int advanceWord, bool edge) {
    std::vector<uint8_t> b;
    const int words = (width + 15) / 16;
    Put16(b, width);
    Put16(b, height);
    Put16(b, advanceWord);
    Put16(b, words);
    for (int row = 0; row < height; ++row)
        for (int w = 0; w < words; ++w) {
            uint16_t bits = 0;
            for (int bit = 0; bit < 16; ++bit) {
                const int col = w * 16 + bit;
                if (col < width && !(edge && row == 0 && col == width - 1))
                    bits |= static_cast<uint16_t>(0x8000 >> bit);
            }
            Put16(b, bits);
        }
    for (int i = 0; i < words * height; ++i) Put16(b, 0);  // no outline pixels
    if (edge) {
        Put16(b, 4);                                   // T
        b.push_back(static_cast<uint8_t>(width - 1));  // skip to the pixel
        b.push_back(4);                                // background weight
        b.push_back(0);                                // outline weight
        b.push_back(0);
        Put16(b, 0);
    } else {
        Put16(b, 0);
        b.push_back(0);
        Put16(b, 0);
        b.push_back(0);
    }
    return b;
}

inline TestFontFamily& Fonts() {
    static TestFontFamily fonts = [] {
        TestFontFamily f{};
        for (int k = 0; k < kFontsPerTable; ++k) {
            std::array<uint8_t, kFontBytes>& bytes = f[k];
            const std::vector<uint8_t> glyph =
                BoxRecord(Advance(k) - 2, GlyphHeight(k), Advance(k), true);
            constexpr uint32_t kGlyphOffset = 1024;
            for (int code = 1; code < 256; ++code) {
                bytes[4 * code] = kGlyphOffset & 0xFF;
                bytes[4 * code + 1] = (kGlyphOffset >> 8) & 0xFF;
            }
            std::memcpy(bytes.data() + kGlyphOffset, glyph.data(), glyph.size());
        }
        return f;
    }();
    return fonts;
}

// A text picture of width x height in slot n.
inline void SetPicture(int n, int width, int height) {
    GameplayAssets.TextPictureTable[n] = BoxRecord(width, height, width, false);
}

}  // namespace menutest
