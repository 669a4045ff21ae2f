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

inline uint32_t Widen(uint16_t p) {
    return kWiden.high[p >> 8] | kWiden.low[p & 0xFF];
}

void MapAxis(int src, int dst, std::vector<int32_t>* map) {
    map->resize(static_cast<size_t>(dst));
    for (int i = 0; i < dst; ++i)
        (*map)[static_cast<size_t>(i)] = static_cast<int32_t>(
            (2 * static_cast<int64_t>(i) + 1) * src / (2 * static_cast<int64_t>(dst)));
}

constexpr int kLanes = 8;
using Lanes32 = uint32_t __attribute__((vector_size(kLanes * 4)));

// Rows are widened sixteen pixels a step, in 16-bit lanes: each channel's top bits repeated
// below it as one multiplication (r * 33 >> 2 is r << 3 | r >> 2, and g * 1040 masked to the
// high byte is (g << 2 | g >> 4) << 8), the same bits as the tables give. The blue and green
// half and the red and alpha half then interleave into 32-bit pixels.
constexpr int kWidenLanes = 16;
using Lanes16 = uint16_t __attribute__((vector_size(kWidenLanes * 2)));

inline __attribute__((always_inline)) void Widen16(const uint16_t* in, uint32_t* out) {
    Lanes16 p;
    std::memcpy(&p, in, sizeof p);
    const Lanes16 r = p >> 11, g = (p >> 5) & 0x3F, b = p & 0x1F;
    const Lanes16 redAlpha = ((r * 33) >> 2) | 0xFF00;
    const Lanes16 greenBlue = ((g * 1040) & 0xFF00) | ((b * 33) >> 2);
    const Lanes16 low = __builtin_shufflevector(greenBlue, redAlpha, 0, 16, 1, 17, 2, 18, 3, 19, 4,
                                                20, 5, 21, 6, 22, 7, 23);
    const Lanes16 high = __builtin_shufflevector(greenBlue, redAlpha, 8, 24, 9, 25, 10, 26, 11, 27,
                                                 12, 28, 13, 29, 14, 30, 15, 31);
    std::memcpy(out, &low, sizeof low);
    std::memcpy(out + kWidenLanes / 2, &high, sizeof high);
}

inline __attribute__((always_inline)) void WidenRow(const uint16_t* in, uint32_t* out, int n) {
    int x = 0;
    for (; x + kWidenLanes <= n; x += kWidenLanes) Widen16(in + x, out + x);
    for (; x < n; ++x) out[x] = Widen(in[x]);
}

// A widened row spread across copies destination rows pitch apart: each block is one load of
// eight widened pixels and one shuffle of them, stored on every row (no row is read back); the
// rest by the column map.
template <int kCopies>
inline __attribute__((always_inline)) void SpreadRows(const ScaleLayout& layout,
                                                      const uint32_t* line, uint32_t* out,
                                                      ptrdiff_t pitch, int copies) {
    const int n = kCopies > 0 ? kCopies : copies;
    const int32_t* first = layout.blockFirst.data();
    const uint32_t* lanes = layout.blockLanes.data();
    // Read once: the stores below might alias the layout for all the compiler knows.
    const int blocks = layout.blocks;
    for (int j = 0; j < blocks; ++j) {
        Lanes32 s, m;
        std::memcpy(&s, line + first[j], sizeof s);
        std::memcpy(&m, lanes + static_cast<ptrdiff_t>(j) * kLanes, sizeof m);
#if defined(__clang__)
        // Clang has no variable-mask shuffle builtin: lane by lane (only the fuzz build).
        Lanes32 d;
        for (int k = 0; k < kLanes; ++k) d[k] = s[m[k] & (kLanes - 1)];
#else
        const Lanes32 d = __builtin_shuffle(s, m);
#endif
        for (int c = 0; c < n; ++c)
            std::memcpy(out + c * pitch + static_cast<ptrdiff_t>(j) * kLanes, &d, sizeof d);
    }
    const int32_t* columns = layout.columns.data();
    for (int x = blocks * kLanes, end = layout.dstW; x < end; ++x)
        for (int c = 0; c < n; ++c) out[c * pitch + x] = line[columns[x]];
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
    // The leading blocks whose sources lie within the row and within eight columns.
    const int blocks = dstW / kLanes;
    layout->blockFirst.assign(static_cast<size_t>(blocks), 0);
    layout->blockLanes.assign(static_cast<size_t>(blocks) * kLanes, 0);
    layout->blocks = 0;
    for (int j = 0; j < blocks; ++j) {
        const int32_t* c = layout->columns.data() + static_cast<ptrdiff_t>(j) * kLanes;
        if (c[0] + kLanes > srcW || c[kLanes - 1] - c[0] >= kLanes) break;
        layout->blockFirst[static_cast<size_t>(j)] = c[0];
        for (int i = 0; i < kLanes; ++i)
            layout->blockLanes[static_cast<size_t>(j) * kLanes + i] =
                static_cast<uint32_t>(c[i] - c[0]);
        layout->blocks = j + 1;
    }
}

// Chosen when the program loads: AVX2 shuffles a block in one instruction.
#if defined(__x86_64__) && defined(__linux__)
__attribute__((target_clones("avx2", "default")))
#endif
void ScaleRgb565ToXrgb8888(ScaleLayout* layout, const uint16_t* src, int srcPitch, uint32_t* dst,
                           int dstPitch) {
    const int sw = layout->srcW, dw = layout->dstW, dh = layout->dstH;
    const int32_t* rows = layout->rows.data();
    uint32_t* line = layout->line.data();
    for (int y = 0; y < dh;) {
        const int row = rows[y];
        // A source row shown on several destination rows is built once for all of them.
        int copies = 1;
        while (y + copies < dh && rows[y + copies] == row) ++copies;
        uint32_t* out = dst + static_cast<ptrdiff_t>(y) * dstPitch;
        const uint16_t* in = src + static_cast<ptrdiff_t>(row) * srcPitch;
        if (layout->repeatX == 1) {
            WidenRow(in, out, sw);
            for (int c = 1; c < copies; ++c)
                std::memcpy(out + static_cast<ptrdiff_t>(c) * dstPitch, out,
                            static_cast<size_t>(dw) * sizeof(uint32_t));
        } else {
            WidenRow(in, line, sw);
            if (copies == 1)
                SpreadRows<1>(*layout, line, out, dstPitch, copies);
            else if (copies == 2)
                SpreadRows<2>(*layout, line, out, dstPitch, copies);
            else
                SpreadRows<0>(*layout, line, out, dstPitch, copies);
        }
        y += copies;
    }
}

}  // namespace sys
