// Presenting without a GPU: the RGB565 view scaled (nearest neighbour) and widened into a
// 32-bit XRGB8888 destination, such as a window's own surface. The layout is worked out once per
// change of sizes; each frame then only reads it.
#pragma once

#include <cstdint>
#include <vector>

namespace sys {

struct ScaleLayout {
    int srcW = 0, srcH = 0, dstW = 0, dstH = 0;
    // dstW / srcW when that is a whole number, else 0 (the column map is used).
    int repeatX = 0;
    // The source column of each destination column and the source row of each destination row.
    std::vector<int32_t> columns, rows;
    // Across, as runs: how many destination columns each source column fills (its column map
    // read as counts), the most of any, and how many leading source columns may store that
    // many without passing the row's end (the next column's store covers the excess).
    std::vector<uint8_t> repeats;
    int mostRepeats = 0, freeColumns = 0;
    // The first destination column of each source column.
    std::vector<int32_t> starts;
    // One source row widened, and one destination row built, reused from row to row.
    std::vector<uint32_t> line, wide;
};

// Destination pixel i samples the source at the centre of its own cell: (2i + 1) * src / (2 dst).
void MakeScaleLayout(int srcW, int srcH, int dstW, int dstH, ScaleLayout* layout);

// Pitches in pixels. The alpha byte is set, so the result also serves as ARGB8888.
void ScaleRgb565ToXrgb8888(ScaleLayout* layout, const uint16_t* src, int srcPitch, uint32_t* dst,
                           int dstPitch);

// One pixel, each channel widened by repeating its top bits, so that full scale stays full
// (white is 0xFFFFFF, as a GPU's texture shows it).
uint32_t WidenRgb565(uint16_t pixel);

}  // namespace sys
