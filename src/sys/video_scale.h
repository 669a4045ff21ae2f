// Presenting without a GPU: the RGB565 view scaled (nearest neighbour) and widened into a
// 32-bit XRGB8888 destination, such as a window's own surface. The layout is worked out once per
// change of sizes; each frame then only reads it.
#pragma once

#include <cstdint>
#include <vector>

namespace sys {

struct ScaleLayout {
    int srcW = 0, srcH = 0, dstW = 0, dstH = 0;
    // dstW / srcW when that is a whole number, else 0.
    int repeatX = 0;
    // The source column of each destination column and the source row of each destination row.
    std::vector<int32_t> columns, rows;
    // Across, in blocks of eight destination columns whose sources lie within eight columns of
    // the block's first source column: that column and each lane's offset from it, for the
    // leading blocks that do (none for a shrunk view); the column map serves the rest.
    int blocks = 0;
    std::vector<int32_t> blockFirst;
    std::vector<uint32_t> blockLanes;
    // One source row widened, reused from row to row.
    std::vector<uint32_t> line;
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
