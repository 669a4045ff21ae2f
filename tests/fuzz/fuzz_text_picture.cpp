// A "PIC\id###.pic" record through the load check, then both picture drawers with a column
// window, a position and shadow levels taken from the input, clipped to a small buffer.
#include <cstddef>
#include <cstdint>
#include <vector>

#include "graphics/outlined_text.h"

namespace {

constexpr int kW = 64, kH = 32;
constexpr size_t kPlacementBytes = 6;

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
    if (size < kPlacementBytes) return 0;
    const int firstColumn = static_cast<int8_t>(data[0]) * 4;
    const int lastOffset = static_cast<int8_t>(data[1]) * 4;
    const int x = static_cast<int16_t>(data[2] | data[3] << 8);
    const int y = static_cast<int8_t>(data[4]);
    const int levels = data[5];
    const std::vector<uint8_t> record(data + kPlacementBytes, data + size);
    if (CheckGlyphRecord(record.data(), record.size()) != 0) return 0;
    const TextPicture picture{record.data()};
    int width = 0, height = 0;
    OutlinedGlyphSize(&width, &height, picture);
    if (width < 0 || height < 0) __builtin_trap();
    std::vector<uint16_t> pixels(static_cast<size_t>(kW) * kH, 0x4208);
    TextPictureDraw(0x0000, 0xFFE0, picture, x, y, kW, kH, pixels.data(), firstColumn, lastOffset);
    TextPictureDraw(0x0000, 0xFFE0, picture, -x, y, kW, kH, pixels.data(), firstColumn, lastOffset);
    // Levels outside 0..32 too: the drawers bound them.
    TextPictureDrawShadow(levels % 40 - 4, levels / 8, picture, x, y, kW, kH, pixels.data(),
                          firstColumn, lastOffset);
    return 0;
}
