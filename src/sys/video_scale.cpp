#include "sys/video_scale.h"

#include <algorithm>
#include <array>
#include <cstddef>
#include <cstring>

namespace sys {

namespace {

// A pixel's high and low bytes widen independently (green straddles them, but its bits land on
// disjoint positions), so two small tables OR together replace a table of 65536.
struct WideningTables {
    std::array<uint32_t, 256> high{}, low{};
};

constexpr WideningTables MakeWideningTables() {
    WideningTables t;
    for (uint32_t b = 0; b < 256; ++b) {
        const uint32_t hi = b << 8;
        const uint32_t r = hi >> 11, gTop = (hi >> 5) & 0x38;
        t.high[b] = 0xFF000000u | ((r << 3 | r >> 2) << 16) | ((gTop << 2 | gTop >> 4) << 8);
        const uint32_t gLow = (b >> 5) & 0x07, blue = b & 0x1F;
        t.low[b] = ((gLow << 2) << 8) | (blue << 3 | blue >> 2);
    }
    return t;
}

constexpr WideningTables kWiden = MakeWideningTables();

// The run store is unrolled for up to this many copies of a source pixel.
constexpr int kMostRunRepeats = 4;

inline uint32_t Widen(uint16_t p) {
    return kWiden.high[p >> 8] | kWiden.low[p & 0xFF];
}

void MapAxis(int src, int dst, std::vector<int32_t>* map) {
    map->resize(static_cast<size_t>(dst));
    for (int i = 0; i < dst; ++i)
        (*map)[static_cast<size_t>(i)] = static_cast<int32_t>(
            (2 * static_cast<int64_t>(i) + 1) * src / (2 * static_cast<int64_t>(dst)));
}

// Each source pixel stores kMost copies and moves on by its own count, so that a fractional
// factor needs no branch per destination pixel.
template <int kMost>
void RowByRuns(const ScaleLayout& layout, const uint16_t* in, uint32_t* out) {
    const uint8_t* repeats = layout.repeats.data();
    const int32_t* starts = layout.starts.data();
    int x = 0;
    // Each store's place is read, not summed, so that no iteration waits for the last.
    for (; x < layout.freeColumns; ++x) {
        const uint32_t p = Widen(in[x]);
        uint32_t* o = out + starts[x];
        for (int i = 0; i < kMost; ++i) o[i] = p;
    }
    for (; x < layout.srcW; ++x) {
        const uint32_t p = Widen(in[x]);
        uint32_t* o = out + starts[x];
        for (int i = 0; i < repeats[x]; ++i) o[i] = p;
    }
}

}  // namespace

uint32_t WidenRgb565(uint16_t pixel) {
    return Widen(pixel);
}

void MakeScaleLayout(int srcW, int srcH, int dstW, int dstH, ScaleLayout* layout) {
    if (srcW <= 0 || srcH <= 0 || dstW <= 0 || dstH <= 0) srcW = srcH = dstW = dstH = 0;
    layout->srcW = srcW;
    layout->srcH = srcH;
    layout->dstW = dstW;
    layout->dstH = dstH;
    layout->repeatX = srcW > 0 && dstW % srcW == 0 ? dstW / srcW : 0;
    MapAxis(srcW, dstW, &layout->columns);
    MapAxis(srcH, dstH, &layout->rows);
    layout->line.assign(static_cast<size_t>(srcW), 0);
    layout->wide.assign(static_cast<size_t>(dstW), 0);
    layout->repeats.assign(static_cast<size_t>(srcW), 0);
    for (int32_t c : layout->columns) {
        uint8_t& n = layout->repeats[static_cast<size_t>(c)];
        if (n < 255) ++n;
    }
    layout->mostRepeats = 0;
    for (uint8_t n : layout->repeats) layout->mostRepeats = std::max<int>(layout->mostRepeats, n);
    // Too many repeats for a run store (or one that overflowed its count): the column map.
    if (layout->mostRepeats > kMostRunRepeats) layout->mostRepeats = 0;
    layout->starts.assign(static_cast<size_t>(srcW), 0);
    for (int x = 1; x < srcW; ++x)
        layout->starts[static_cast<size_t>(x)] = layout->starts[static_cast<size_t>(x) - 1] +
                                                 layout->repeats[static_cast<size_t>(x) - 1];
    int left = dstW, free = 0;
    for (int x = 0; x < srcW && left >= layout->mostRepeats; ++x) {
        left -= layout->repeats[static_cast<size_t>(x)];
        free = x + 1;
    }
    layout->freeColumns = layout->mostRepeats > 0 ? free : 0;
}

void ScaleRgb565ToXrgb8888(ScaleLayout* layout, const uint16_t* src, int srcPitch, uint32_t* dst,
                           int dstPitch) {
    const int sw = layout->srcW, dw = layout->dstW, k = layout->repeatX;
    const int32_t* columns = layout->columns.data();
    uint32_t* line = layout->line.data();
    const uint32_t* previous = nullptr;
    int previousRow = -1;
    for (int y = 0; y < layout->dstH; ++y) {
        uint32_t* out = dst + static_cast<ptrdiff_t>(y) * dstPitch;
        const int row = layout->rows[static_cast<size_t>(y)];
        // A source row shown on several destination rows is widened once, then copied.
        if (row == previousRow) {
            std::memcpy(out, previous, static_cast<size_t>(dw) * sizeof(uint32_t));
            continue;
        }
        const uint16_t* in = src + static_cast<ptrdiff_t>(row) * srcPitch;
        if (k == 1) {
            for (int x = 0; x < sw; ++x) out[x] = Widen(in[x]);
        } else if (k > 1) {
            uint32_t* o = out;
            for (int x = 0; x < sw; ++x) {
                const uint32_t p = Widen(in[x]);
                for (int i = 0; i < k; ++i) *o++ = p;
            }
        } else {
            // Built where it stays in cache, then sent whole: stores scattered over a row the
            // destination's cache does not hold yet cost more than the copy.
            uint32_t* built = layout->wide.data();
            if (layout->mostRepeats == 1) {
                RowByRuns<1>(*layout, in, built);
            } else if (layout->mostRepeats == 2) {
                RowByRuns<2>(*layout, in, built);
            } else if (layout->mostRepeats == 3) {
                RowByRuns<3>(*layout, in, built);
            } else if (layout->mostRepeats == 4) {
                RowByRuns<4>(*layout, in, built);
            } else {
                for (int x = 0; x < sw; ++x) line[x] = Widen(in[x]);
                for (int x = 0; x < dw; ++x) built[x] = line[columns[x]];
            }
            std::memcpy(out, built, static_cast<size_t>(dw) * sizeof(uint32_t));
            previous = built;
            previousRow = row;
            continue;
        }
        previous = out;
        previousRow = row;
    }
}

}  // namespace sys
