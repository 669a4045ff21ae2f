// An ".FNT" file through the load check, then measuring and the four drawers over every code,
// both signs of x, into a small buffer they must clip to.
#include <cstddef>
#include <cstdint>
#include <string>
#include <vector>

#include "graphics/outlined_text.h"

namespace {

constexpr int kW = 48, kH = 24;

// "/d" spacing first, then every code but the zero that ends the text.
const std::string& EveryCode() {
    static const std::string text = [] {
        std::string t = "/3";
        for (int code = 1; code < 256; ++code) t += static_cast<char>(code);
        return t;
    }();
    return text;
}

}  // namespace

// The first two bytes place the text; the rest is the file.
extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
    if (size < 3) return 0;
    const int x = static_cast<int8_t>(data[0]);
    const int y = static_cast<int8_t>(data[1]) / 4;
    // The file in a buffer of its own size, so a read past it is caught.
    const std::vector<uint8_t> file(data + 2, data + size);
    if (CheckOutlinedFont(file.data(), file.size()) != 0) return 0;
    const OutlinedFont font{file.data()};
    const std::string& text = EveryCode();
    int width = 0, height = 0;
    OutlinedTextMeasure(&width, &height, font, text.c_str());
    if (width < 0 || height < 0 || (width & 1)) __builtin_trap();
    std::vector<uint16_t> pixels(static_cast<size_t>(kW) * kH, 0x4208);
    for (const int sx : {x, -x}) {
        OutlinedTextDraw(0x0000, 0xFFFF, font, sx, y, kW, kH, pixels.data(), text.c_str());
        OutlinedTextDrawShadow(8, 6, font, sx, y, kW, kH, pixels.data(), text.c_str());
    }
    // A single glyph of the font is a record the picture drawers take too.
    const uint8_t* table = file.data();
    for (int code = 0; code < OutlinedFont::kEntryCount; ++code) {
        const size_t at = 4 * static_cast<size_t>(code);
        const uint32_t offset = (table[at] | table[at + 1] << 8 | table[at + 2] << 16);
        if (offset == 0) continue;
        const TextPicture glyph{file.data() + offset};
        TextPictureDraw(0xF800, 0x001F, glyph, x, y, kW, kH, pixels.data(), 0, kW);
        TextPictureDrawShadow(8, 6, glyph, -x, y, kW, kH, pixels.data(), 2, kW / 2);
        break;
    }
    return 0;
}
