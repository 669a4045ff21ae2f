#include "graphics/pixel_kernels.h"

#include <algorithm>
#include <cstddef>
#include <cstdlib>
#include <cstring>

#include "graphics/display.h"
#include "sys/video.h"

namespace {

// Pixels are split with rgb565.h's constants in place, as the lane code has to be.

constexpr int FloorDiv32(int q) {
    return q >= 0 ? q / 32 : -((-q + 31) / 32);
}

// q / 32 to the nearest integer, ties to the even one.
constexpr int RoundHalfEvenDiv32(int q) {
    int floorQ = FloorDiv32(q);
    int rem = q - floorQ * 32;
    if (rem > 16) return floorQ + 1;
    if (rem < 16) return floorQ;
    return (floorQ % 2 == 0) ? floorQ : floorQ + 1;
}

constexpr BlendTableSet MakeBlendTables() {
    static_assert(kBlueMax == kRedMax, "blue and red share one range of differences");
    BlendTableSet t{};
    for (int level = 0; level < kBlendLevels; ++level) {
        for (int d = -kRedMax; d <= kRedMax; ++d) {
            t.blue[level][127 + d] = static_cast<int8_t>(RoundHalfEvenDiv32(d * level));
            t.red[level][63 + d] = static_cast<int16_t>(
                static_cast<uint16_t>(RoundHalfEvenDiv32(d * level) * (1 << kRedShift)));
        }
        for (int d = -kGreenMax; d <= kGreenMax; ++d)
            t.green[level][63 + d] =
                static_cast<int16_t>(RoundHalfEvenDiv32(d * level) * (1 << kGreenShift));
    }
    return t;
}

constexpr std::array<uint8_t, kShiftTableSize> MakeShiftTable() {
    std::array<uint8_t, kShiftTableSize> t{};
    for (int n = 2, bits = 1; n <= 1024; n *= 2, ++bits) t[n] = static_cast<uint8_t>(bits);
    return t;
}

constexpr BrightnessTableSet MakeBrightnessTables() {
    BrightnessTableSet t{};
    for (int level = 0; level < kBlendLevels; ++level) {
        for (int v = 0; v < kBrightnessEntries; ++v) {
            int dark = (v * (32 - level) + 16) / 32;
            t.blue[level][v] = static_cast<uint8_t>(dark < 1 ? 1 : dark);
            t.green[level][v] = static_cast<uint16_t>(dark << kGreenShift);
            t.red[level][v] = v <= kRedMax ? static_cast<uint16_t>(dark << kRedShift) : 0;
        }
    }
    return t;
}

inline int16_t AsShort(int v) {
    return static_cast<int16_t>(v);
}

// One output pixel of the box filter: per-channel mean in field units, rounded, so that no
// channel can spill into its neighbour.
struct ChannelSums {
    uint32_t r = 0, g = 0, b = 0, count = 0;
    void Add(uint16_t p) {
        r += p >> kRedShift;
        g += (p >> kGreenShift) & kGreenMax;
        b += (p >> kBlueShift) & kBlueMax;
        ++count;
    }
    uint16_t Mean() const {
        if (count == 0) return 0;
        auto round = [this](uint32_t sum) { return (sum * 2 + count) / (count * 2); };
        return static_cast<uint16_t>((round(r) << kRedShift) | (round(g) << kGreenShift) |
                                     (round(b) << kBlueShift));
    }
};

// The 16.16 box walk shared by the scaler and the shrinker: how many source rows or columns
// the next output row or column covers. A box of none (upscaling) repeats the current one.
struct BoxWalk {
    uint32_t step;
    uint32_t acc = 0;
    int next = 0;
    explicit BoxWalk(uint32_t s) : step(s) {}
    // Start and count of the next box, clipped to limit.
    void Next(int limit, int& start, int& count) {
        acc += step;
        int n = static_cast<int>(acc >> 16);
        acc &= 0xFFFF;
        start = next;
        if (n == 0) {
            count = 1;
        } else {
            count = n;
            next += n;
        }
        if (start >= limit) {
            count = 0;
        } else if (start + count > limit) {
            count = limit - start;
        }
    }
};

// BlendPixel565 on eight pixels at once (sixteen in the AVX2 build of BlendPalettedImage), by
// arithmetic instead of its tables (the same rounding: a channel moves by d x level / 32, ties to
// the even result). The blending kernels run it over whole rows; the compiler does not vectorise
// the table lookups. Every helper is inlined, so that each build keeps its own vector width.
using BlendLanes = uint16_t __attribute__((vector_size(16)));
using SignedLanes = int16_t __attribute__((vector_size(16)));
using WideLanes = uint64_t __attribute__((vector_size(16)));
constexpr int kBlendLanes = static_cast<int>(sizeof(BlendLanes) / sizeof(uint16_t));
static_assert(sizeof(WideLanes) == sizeof(BlendLanes) && kBlendLanes == 8 &&
                  __BYTE_ORDER__ == __ORDER_LITTLE_ENDIAN__,
              "two words hold the eight lanes, the first in the low bits");
// The same sixteen at a time.
using BlendLanes16 = uint16_t __attribute__((vector_size(32)));
using SignedLanes16 = int16_t __attribute__((vector_size(32)));
using WideLanes16 = uint64_t __attribute__((vector_size(32)));

#define QF_LANES_INLINE [[gnu::always_inline]] inline
// The helpers pass sixteen-lane vectors by value only where they are inlined into the AVX2 build,
// never across a call: the compilers' note that such a call would change the ABI does not apply
// (g++ gives it at the end of the file, for the whole of it).
#pragma GCC diagnostic ignored "-Wpsabi"

// round(d x level / 32) per lane, ties to even; |d x level| <= 63 x 32 fits 16 bits.
template <typename S>
QF_LANES_INLINE S MoveBy(S d, S level) {
    const S q = d * level;
    const S floorQ = q >> 5, rem = q & 31;
    // A true comparison is all ones (-1): subtracting it adds one.
    return floorQ - ((rem > 16) | ((rem == 16) & ((floorQ & 1) == 1)));
}

// The move of one channel, in place.
template <typename U, typename S>
QF_LANES_INLINE U ChannelMove(U from, U towards, S level, int shift, uint16_t mask) {
    const S f = reinterpret_cast<S>((from >> shift) & mask);
    const S t = reinterpret_cast<S>((towards >> shift) & mask);
    return reinterpret_cast<U>(MoveBy(t - f, level)) << shift;
}

// Called once per eight pixels, it is a few instructions on registers.
template <typename U, typename S>
QF_LANES_INLINE U BlendLanes565(U from, U towards, S level) {
    const U b = (from & kBlueMask) + ChannelMove(from, towards, level, kBlueShift, kBlueMax);
    const U g = (from & kGreenMask) + ChannelMove(from, towards, level, kGreenShift, kGreenMax);
    const U r = (from & kRedMask) + ChannelMove(from, towards, level, kRedShift, kRedMax);
    return (r & kRedMask) | (g & kGreenMask) | (b & kBlueMask);
}

template <typename U = BlendLanes>
QF_LANES_INLINE U LoadLanes(const uint16_t* p) {
    U v;
    std::memcpy(&v, p, sizeof v);
    return v;
}

template <typename U>
QF_LANES_INLINE void StoreLanes(uint16_t* p, U v) {
    std::memcpy(p, &v, sizeof v);
}

// The lanes where `moved` is non-zero take `blended`, the others keep `from`.
template <typename U>
QF_LANES_INLINE U Where(U moved, U blended, U from) {
    const U keep = reinterpret_cast<U>(moved == 0);
    return (blended & ~keep) | (from & keep);
}

// A pixel's level is the blue of its palette colour (read from the colour's low byte). A level of
// 0 leaves a pixel as it is, so only transparent pixels need keeping. One run of n pixels of the
// picture; whole vectors only: answers how many it blended.
template <typename U, typename S, typename W>
QF_LANES_INLINE size_t BlendPalettedLanes(uint16_t colour, const uint8_t* palette,
                                          const uint8_t* indices, uint16_t* pixels, size_t n) {
    constexpr size_t kLanes = sizeof(U) / sizeof(uint16_t);
    const U towards = U{} + colour;
    const auto levelAt = [&](size_t at) -> uint64_t {
        return palette[indices[at] * 2] & kBlueMask;
    };
    const auto word = [&](size_t at) -> uint64_t {
        return levelAt(at) | levelAt(at + 1) << 16 | levelAt(at + 2) << 32 | levelAt(at + 3) << 48;
    };
    size_t i = 0;
    for (; i + kLanes <= n; i += kLanes) {
        // The levels gathered in words: set lane by lane, the vector would be written to memory
        // and read back whole, which waits for the narrow writes.
        W words;
        if constexpr (kLanes == 8)
            words = W{word(i), word(i + 4)};
        else
            words = W{word(i), word(i + 4), word(i + 8), word(i + 12)};
        const S levels = reinterpret_cast<S>(words);
        const U from = LoadLanes<U>(pixels + i);
        StoreLanes(pixels + i, Where(from, BlendLanes565(from, towards, levels), from));
    }
    return i;
}

QF_LANES_INLINE void BlendPalettedTail(uint16_t colour, const uint8_t* palette,
                                       const uint8_t* indices, uint16_t* pixels, size_t n) {
    for (size_t i = 0; i < n; ++i) {
        int level = palette[indices[i] * 2] & kBlueMask;
        if (level != 0 && pixels[i] != 0) pixels[i] = BlendPixel565(pixels[i], colour, level);
    }
}

QF_LANES_INLINE void BlendPalettedRunNarrow(uint16_t colour, const uint8_t* palette,
                                            const uint8_t* indices, uint16_t* pixels, size_t n) {
    const size_t i =
        BlendPalettedLanes<BlendLanes, SignedLanes, WideLanes>(colour, palette, indices, pixels, n);
    BlendPalettedTail(colour, palette, indices + i, pixels + i, n - i);
}

// Rows of a picture blended into rows of rowLength pixels: height runs of width pixels, the
// first from index first, each the next stride indices on. A whole picture laid out as it is
// is one run.
struct PalettedRuns {
    size_t first, width, stride;
    int height;
    ptrdiff_t rowLength;
};

size_t Image8Width(const uint8_t* image8) {
    return image8[0] | (image8[1] << 8);
}
size_t Image8Height(const uint8_t* image8) {
    return image8[2] | (image8[3] << 8);
}

// Rows far apart, as those of a rectangle of a large picture are, are fetched a few rows ahead:
// the blend keeps too few loads in flight to hide their misses.
constexpr int kRowsAhead = 6;

QF_LANES_INLINE void PrefetchRow(const PalettedRuns& r, const uint16_t* row) {
    constexpr size_t kLinePixels = 64 / sizeof(uint16_t);
    for (size_t i = 0; i < r.width; i += kLinePixels) __builtin_prefetch(row + i, 1);
    __builtin_prefetch(row + r.width - 1, 1);
}

// Before row k: the first rows at the start, then the one kRowsAhead on.
QF_LANES_INLINE void PrefetchRowsAhead(const PalettedRuns& r, int k, const uint16_t* row) {
    if (r.height == 1) return;
    if (k == 0)
        for (int a = 0; a < kRowsAhead && a < r.height; ++a) PrefetchRow(r, row + a * r.rowLength);
    if (k + kRowsAhead < r.height) PrefetchRow(r, row + kRowsAhead * r.rowLength);
}

void BlendPalettedNarrow(uint16_t colour, const uint8_t* image8, const PalettedRuns& r,
                         uint16_t* pixels) {
    const uint8_t* palette = image8 + 4;
    const uint8_t* indices = image8 + 516 + r.first;
    for (int k = 0; k < r.height; ++k) {
        uint16_t* out = pixels + k * r.rowLength;
        PrefetchRowsAhead(r, k, out);
        BlendPalettedRunNarrow(colour, palette, indices + k * r.stride, out, r.width);
    }
}

#if defined(__x86_64__)
__attribute__((target("avx2"))) void BlendPalettedWide(uint16_t colour, const uint8_t* image8,
                                                       const PalettedRuns& r, uint16_t* pixels) {
    const uint8_t* palette = image8 + 4;
    const uint8_t* indices = image8 + 516 + r.first;
    const size_t n = r.width;
    for (int k = 0; k < r.height; ++k) {
        const uint8_t* in = indices + k * r.stride;
        uint16_t* out = pixels + k * r.rowLength;
        PrefetchRowsAhead(r, k, out);
        const size_t i = BlendPalettedLanes<BlendLanes16, SignedLanes16, WideLanes16>(
            colour, palette, in, out, n);
        BlendPalettedTail(colour, palette, in + i, out + i, n - i);
    }
}
#endif

void BlendPalettedRuns(uint16_t colour, const uint8_t* image8, const PalettedRuns& r,
                       uint16_t* pixels) {
#if defined(__x86_64__)
    if (sys::VideoWideKernels()) {
        BlendPalettedWide(colour, image8, r, pixels);
        return;
    }
#endif
    BlendPalettedNarrow(colour, image8, r, pixels);
}

uint32_t ComposeStep(int stepInteger, int stepFraction) {
    return static_cast<uint32_t>(std::abs(stepInteger)) * 65536u +
           static_cast<uint32_t>(stepFraction);
}

}  // namespace

const BlendTableSet BlendTables = MakeBlendTables();
const std::array<uint8_t, kShiftTableSize> ShiftTable = MakeShiftTable();
const BrightnessTableSet BrightnessTables = MakeBrightnessTables();

void BlitRect16(int srcX, int srcY, int width, int height, int srcRowLength, const uint16_t* src,
                int dstX, int dstY, int dstRowLength, uint16_t* dst, int flags) {
    int w = AsShort(width), h = AsShort(height);
    if (w < 1 || h < 1) return;
    if (srcX < 0) srcX = 0;
    if (srcY < 0) srcY = 0;
    if (dstX < 0) dstX = 0;
    if (dstY < 0) dstY = 0;
    for (int row = 0; row < h; ++row) {
        int sy = (flags & 2) ? srcY + h - 1 - row : srcY + row;
        const uint16_t* s = src + static_cast<std::ptrdiff_t>(sy) * srcRowLength + srcX;
        uint16_t* d = dst + static_cast<std::ptrdiff_t>(dstY + row) * dstRowLength + dstX;
        if (flags & 1) {
            for (int col = 0; col < w; ++col) d[col] = s[w - 1 - col];
        } else {
            std::memmove(d, s, static_cast<size_t>(w) * sizeof(uint16_t));
        }
    }
}

void BlitRectKeyed16(int srcX, int srcY, int width, int height, int srcRowLength,
                     const uint16_t* src, int dstX, int dstY, int dstRowLength, uint16_t* dst,
                     int flags) {
    int w = AsShort(width), h = AsShort(height);
    if (w < 1 || h < 1) return;
    if (srcX < 0) srcX = 0;
    if (srcY < 0) srcY = 0;
    if (dstX < 0) dstX = 0;
    if (dstY < 0) dstY = 0;
    for (int row = 0; row < h; ++row) {
        int sy = (flags & 2) ? srcY + h - 1 - row : srcY + row;
        const uint16_t* s = src + static_cast<std::ptrdiff_t>(sy) * srcRowLength + srcX;
        uint16_t* d = dst + static_cast<std::ptrdiff_t>(dstY + row) * dstRowLength + dstX;
        if (flags & 1) {
            for (int col = 0; col < w; ++col) {
                uint16_t p = s[w - 1 - col];
                d[col] = p ? p : d[col];
            }
        } else {
            sys::KeyedRowCopy(d, s, w);
        }
    }
}

void ClearRect16(int x, int y, int width, int height, int rowLength, uint16_t* pixels) {
    if (width < 1 || height < 1) return;
    if (x < 0) x = 0;
    if (y < 0) y = 0;
    for (int row = 0; row < height; ++row)
        std::memset(pixels + static_cast<std::ptrdiff_t>(y + row) * rowLength + x, 0,
                    static_cast<size_t>(width) * sizeof(uint16_t));
}

void DrawImage16(int x, int y, const uint16_t* image) {
    if (x < 0 || y < 0 || Video.RenderTargetPixels == nullptr) return;
    int w = Image16Width(image), h = Image16Height(image);
    const uint16_t* s = Image16Pixels(image);
    for (int row = 0; row < h; ++row) {
        uint16_t* d = Video.RenderTargetPixels +
                      static_cast<std::ptrdiff_t>(y + row) * Video.RenderTargetPitch + x;
        const uint16_t* sr = s + static_cast<std::ptrdiff_t>(row) * w;
        if (Video.Is555Display) {
            for (int col = 0; col < w; ++col) {
                uint16_t p = sr[col];
                d[col] = static_cast<uint16_t>((((p >> 6) << 5) & 0x7FFF) | (p & 0x1F));
            }
        } else {
            std::memcpy(d, sr, static_cast<size_t>(w) * sizeof(uint16_t));
        }
    }
}

void TintRect16(uint16_t colour, int level, int width, int height, int rowLength,
                uint16_t* pixels) {
    level = ClampLevel(level);
    const BlendLanes towards = BlendLanes{} + colour;
    const SignedLanes levels = SignedLanes{} + static_cast<int16_t>(level);
    for (int row = 0; row < height; ++row) {
        uint16_t* d = pixels + static_cast<std::ptrdiff_t>(row) * rowLength;
        int col = 0;
        for (; col + kBlendLanes <= width; col += kBlendLanes) {
            const BlendLanes from = LoadLanes(d + col);
            StoreLanes(d + col, Where(from, BlendLanes565(from, towards, levels), from));
        }
        for (; col < width; ++col)
            if (d[col] != 0) d[col] = BlendPixel565(d[col], colour, level);
    }
}

void BlendImage16(int level, const uint16_t* src, uint16_t* pixels) {
    level = ClampLevel(level);
    size_t n = static_cast<size_t>(Image16Width(src)) * Image16Height(src);
    const uint16_t* s = Image16Pixels(src);
    const SignedLanes levels = SignedLanes{} + static_cast<int16_t>(level);
    size_t i = 0;
    for (; i + kBlendLanes <= n; i += kBlendLanes) {
        const BlendLanes from = LoadLanes(pixels + i), towards = LoadLanes(s + i);
        StoreLanes(pixels + i, Where(towards, BlendLanes565(from, towards, levels), from));
    }
    for (; i < n; ++i)
        if (s[i] != 0) pixels[i] = BlendPixel565(pixels[i], s[i], level);
}

void BlendPalettedImage(uint16_t colour, const uint8_t* image8, uint16_t* pixels) {
    const size_t n = Image8Width(image8) * Image8Height(image8);
    BlendPalettedRuns(colour, image8, PalettedRuns{0, n, 0, 1, 0}, pixels);
}

void BlendPalettedRect(uint16_t colour, const uint8_t* image8, int col, int row, int width,
                       int height, uint16_t* pixels, int rowLength) {
    if (col < 0 || row < 0 || width < 1 || height < 1) return;
    const size_t w = Image8Width(image8);
    const PalettedRuns r{static_cast<size_t>(row) * w + static_cast<size_t>(col),
                         static_cast<size_t>(width), w, height, rowLength};
    BlendPalettedRuns(colour, image8, r, pixels);
}

void FadeStepTowards(const uint16_t* target, uint16_t* image) {
    size_t n = static_cast<size_t>(Image16Width(image)) * Image16Height(image);
    size_t nt = static_cast<size_t>(Image16Width(target)) * Image16Height(target);
    if (nt < n) n = nt;
    const uint16_t* t = Image16Pixels(target);
    uint16_t* p = Image16Pixels(image);
    for (size_t i = 0; i < n; ++i) {
        if (p[i] == t[i]) continue;
        int r = p[i] >> kRedShift, g = (p[i] >> kGreenShift) & kGreenMax,
            b = (p[i] >> kBlueShift) & kBlueMax;
        int tr = t[i] >> kRedShift, tg = (t[i] >> kGreenShift) & kGreenMax,
            tb = (t[i] >> kBlueShift) & kBlueMax;
        r += (r < tr) - (r > tr);
        b += (b < tb) - (b > tb);
        int dg = tg - g;
        if (dg > 1)
            g += 2;
        else if (dg < -1)
            g -= 2;
        else
            g += dg;
        p[i] = static_cast<uint16_t>((r << kRedShift) | (g << kGreenShift) | (b << kBlueShift));
    }
}

void ScaleImage16(int outWidth, int outHeight, int stepFraction, int stepInteger,
                  const uint16_t* src, uint16_t* out) {
    int srcW = Image16Width(src), srcH = Image16Height(src);
    const uint16_t* s = Image16Pixels(src);
    uint32_t step = ComposeStep(stepInteger, stepFraction);
    bool reversed = stepInteger < 0;
    BoxWalk rows(step);
    for (int oy = 0; oy < outHeight; ++oy) {
        int row0, rowCount;
        rows.Next(srcH, row0, rowCount);
        BoxWalk cols(step);
        uint16_t* o = out + static_cast<std::ptrdiff_t>(oy) * outWidth;
        for (int ox = 0; ox < outWidth; ++ox) {
            int col0, colCount;
            cols.Next(srcW, col0, colCount);
            ChannelSums sums;
            for (int y = row0; y < row0 + rowCount; ++y)
                for (int x = col0; x < col0 + colCount; ++x) {
                    uint16_t p = s[static_cast<std::ptrdiff_t>(y) * srcW + x];
                    if (p != 0) sums.Add(p);
                }
            o[reversed ? outWidth - 1 - ox : ox] = sums.Mean();
        }
    }
}

namespace {

// The shrinker's per-column sums over one output row's source rows, in source column order; a
// box is then the sum of its columns, and each transparent pixel counts as the background
// pixel of its box. 16-bit sums: a box holds at most kShrinkRowsMax rows of 63 at most.
constexpr int kShrinkColumnsMax = 1024;
constexpr uint32_t kShrinkRowsMax = 65535 / 63;
using PixelLanes = uint16_t __attribute__((vector_size(16)));
constexpr int kLanes = static_cast<int>(sizeof(PixelLanes) / sizeof(uint16_t));

struct ShrinkColumns {
    std::array<uint16_t, kShrinkColumnsMax> r, g, b, zeros;

    void Clear(int srcW) {
        const size_t n = static_cast<size_t>(srcW);
        std::fill_n(r.begin(), n, uint16_t{0});
        std::fill_n(g.begin(), n, uint16_t{0});
        std::fill_n(b.begin(), n, uint16_t{0});
        std::fill_n(zeros.begin(), n, uint16_t{0});
    }
    // Eight columns a step; the compiler does not vectorise the plain loop at -O2.
    void AddRow(const uint16_t* row, int srcW) {
        int x = 0;
        for (; x + kLanes <= srcW; x += kLanes) {
            PixelLanes p, lr, lg, lb, lz;
            std::memcpy(&p, row + x, sizeof p);
            Load(lr, r, x);
            Load(lg, g, x);
            Load(lb, b, x);
            Load(lz, zeros, x);
            lr += p >> kRedShift;
            lg += (p >> kGreenShift) & kGreenMax;
            lb += (p >> kBlueShift) & kBlueMax;
            lz -= reinterpret_cast<PixelLanes>(p == 0);  // a true lane is all ones
            Store(lr, r, x);
            Store(lg, g, x);
            Store(lb, b, x);
            Store(lz, zeros, x);
        }
        for (; x < srcW; ++x) {
            const uint16_t p = row[x];
            const size_t i = static_cast<size_t>(x);
            r[i] = static_cast<uint16_t>(r[i] + (p >> kRedShift));
            g[i] = static_cast<uint16_t>(g[i] + ((p >> kGreenShift) & kGreenMax));
            b[i] = static_cast<uint16_t>(b[i] + ((p >> kBlueShift) & kBlueMax));
            zeros[i] = static_cast<uint16_t>(zeros[i] + (p == 0));
        }
    }

private:
    static void Load(PixelLanes& v, const std::array<uint16_t, kShrinkColumnsMax>& a, int x) {
        std::memcpy(&v, a.data() + x, sizeof v);
    }
    static void Store(const PixelLanes& v, std::array<uint16_t, kShrinkColumnsMax>& a, int x) {
        std::memcpy(a.data() + x, &v, sizeof v);
    }
};

// The shrinker's box walk at fraction f: the rows' walk, and for each output pixel (index in
// row order) the source box it covers.
BoxWalk ShrinkRows(double f) {
    unsigned step = static_cast<unsigned>(65535 / f);
    return BoxWalk(ComposeStep(static_cast<int>(step / 65535), static_cast<int>(step % 65535)));
}

template <typename Visit>
void WalkShrinkBoxes(BoxWalk rows, int srcW, int srcH, int outW, int outH, Visit visit) {
    for (int oy = 0; oy < outH; ++oy) {
        int row0, rowCount;
        rows.Next(srcH, row0, rowCount);
        BoxWalk cols(rows.step);
        for (int ox = 0; ox < outW; ++ox) {
            int col0, colCount;
            cols.Next(srcW, col0, colCount);
            visit(oy * outW + ox, row0, rowCount, col0, colCount);
        }
    }
}

// A box's sums read pixel by pixel (mirrored, box column x reads source column srcW - 1 - x).
ShrinkBox SumBox(const uint16_t* s, int srcW, int mirror, int row0, int rowCount, int col0,
                 int colCount) {
    ShrinkBox box;
    for (int y = row0; y < row0 + rowCount; ++y)
        for (int x = col0; x < col0 + colCount; ++x) {
            const int sx = mirror ? srcW - 1 - x : x;
            const uint16_t p = s[static_cast<std::ptrdiff_t>(y) * srcW + sx];
            if (p == 0) continue;
            box.r += p >> kRedShift;
            box.g += (p >> kGreenShift) & kGreenMax;
            box.b += (p >> kBlueShift) & kBlueMax;
            box.opaque = static_cast<uint16_t>(box.opaque + 1);
        }
    box.total = static_cast<uint16_t>(rowCount * colCount);
    return box;
}

// Division by a box's doubled size as a multiplication: with m = ceil(2^41 / d) and
// d < 2^17, n x (m x d - 2^41) < n x d < 2^41 for every n < 2^24, so the product's top bits
// are n / d. The boxes of a row mostly share their size, so the reciprocal is made again only
// when it changes, instead of three divisions a pixel.
struct BoxDivisor {
    static constexpr int kShift = 41;
    static constexpr uint32_t kExactBelow = 1u << 24;
    uint32_t d = 0;
    uint64_t m = 0;
    void Use(uint32_t divisor) {
        if (divisor == d) return;
        d = divisor;
        m = ((uint64_t{1} << kShift) + divisor - 1) / divisor;
    }
    uint32_t Divide(uint32_t n) const {
        // A box of more than 65535 pixels wraps its 16-bit size and sums: divided as it is.
        if (n >= kExactBelow) return n / d;
        return static_cast<uint32_t>((static_cast<unsigned __int128>(n) * m) >> kShift);
    }
};

// A box's mean with its transparent pixels taken from the background pixel; 0 for a box
// without an opaque pixel. The rounding of ChannelSums::Mean, per channel.
uint16_t BoxMean(const ShrinkBox& box, uint16_t under, BoxDivisor& divisor) {
    if (box.opaque == 0 || box.total == 0) return 0;
    const uint32_t fill = static_cast<uint32_t>(box.total) - box.opaque;
    const uint32_t count = box.total;
    divisor.Use(count * 2);
    const auto round = [&](uint32_t sum) { return divisor.Divide(sum * 2 + count); };
    const uint32_t r = round(box.r + fill * (under >> kRedShift));
    const uint32_t g = round(box.g + fill * ((under >> kGreenShift) & kGreenMax));
    const uint32_t b = round(box.b + fill * ((under >> kBlueShift) & kBlueMax));
    return static_cast<uint16_t>((r << kRedShift) | (g << kGreenShift) | (b << kBlueShift));
}

bool ShrinkSize(int percent, int srcW, int srcH, int& outW, int& outH) {
    const double f = percent / 100.0;
    outW = static_cast<int>(f * srcW);
    outH = static_cast<int>(f * srcH);
    return outW > 0 && outH > 0;
}

}  // namespace

void ShrinkImage16(int percent, int mirror, const uint16_t* src, const uint16_t* background,
                   uint16_t* out) {
    double f = percent / 100.0;
    int srcW = Image16Width(src), srcH = Image16Height(src);
    int outW = static_cast<int>(f * srcW), outH = static_cast<int>(f * srcH);
    if (outW <= 0 || outH <= 0) return;
    BoxWalk rows = ShrinkRows(f);
    const uint16_t* s = Image16Pixels(src);
    const uint16_t* bg = Image16Pixels(background);
    uint16_t* o = Image16Pixels(out);
    BoxDivisor divisor;
    if (srcW > kShrinkColumnsMax || (rows.step >> 16) + 1 > kShrinkRowsMax) {
        // Sources wider than the column sums take the box walk pixel by pixel.
        WalkShrinkBoxes(rows, srcW, srcH, outW, outH,
                        [&](int i, int row0, int rowCount, int col0, int colCount) {
                            o[i] = BoxMean(SumBox(s, srcW, mirror, row0, rowCount, col0, colCount),
                                           bg[i], divisor);
                        });
    } else {
        // Each source row is read once per output row into column sums, eight columns a step,
        // instead of once per pixel of every box.
        ShrinkColumns columns;
        for (int oy = 0; oy < outH; ++oy) {
            int row0, rowCount;
            rows.Next(srcH, row0, rowCount);
            columns.Clear(srcW);
            for (int y = row0; y < row0 + rowCount; ++y)
                columns.AddRow(s + static_cast<std::ptrdiff_t>(y) * srcW, srcW);
            BoxWalk cols(rows.step);
            uint16_t* outRow = o + static_cast<std::ptrdiff_t>(oy) * outW;
            const uint16_t* underRow = bg + static_cast<std::ptrdiff_t>(oy) * outW;
            for (int ox = 0; ox < outW; ++ox) {
                int col0, colCount;
                cols.Next(srcW, col0, colCount);
                // Mirrored, box column x reads source column srcW - 1 - x.
                const int first = mirror ? srcW - col0 - colCount : col0;
                uint32_t r = 0, g = 0, b = 0, zeros = 0;
                for (int x = first; x < first + colCount; ++x) {
                    const size_t i = static_cast<size_t>(x);
                    r += columns.r[i];
                    g += columns.g[i];
                    b += columns.b[i];
                    zeros += columns.zeros[i];
                }
                const uint32_t count =
                    static_cast<uint32_t>(rowCount) * static_cast<uint32_t>(colCount);
                ShrinkBox box;
                box.r = r;
                box.g = g;
                box.b = b;
                box.opaque = static_cast<uint16_t>(count - zeros);
                box.total = static_cast<uint16_t>(count);
                outRow[ox] = BoxMean(box, underRow[ox], divisor);
            }
        }
    }
    out[0] = static_cast<uint16_t>(outW);
    out[1] = static_cast<uint16_t>(outH);
}

int RecordShrinkBoxes(int percent, const uint16_t* src, ShrinkBox* boxes, int capacity) {
    const int srcW = Image16Width(src), srcH = Image16Height(src);
    int outW = 0, outH = 0;
    if (!ShrinkSize(percent, srcW, srcH, outW, outH)) return 0;
    if (static_cast<int64_t>(outW) * outH > capacity) return -1;
    const uint16_t* s = Image16Pixels(src);
    WalkShrinkBoxes(ShrinkRows(percent / 100.0), srcW, srcH, outW, outH,
                    [&](int i, int row0, int rowCount, int col0, int colCount) {
                        boxes[i] = SumBox(s, srcW, 0, row0, rowCount, col0, colCount);
                    });
    return outW * outH;
}

void ShrinkFromBoxes(int percent, int srcWidth, int srcHeight, const ShrinkBox* boxes,
                     const uint16_t* background, uint16_t* out) {
    int outW = 0, outH = 0;
    if (!ShrinkSize(percent, srcWidth, srcHeight, outW, outH)) return;
    const uint16_t* bg = Image16Pixels(background);
    uint16_t* o = Image16Pixels(out);
    const int n = outW * outH;
    BoxDivisor divisor;
    for (int i = 0; i < n; ++i) o[i] = BoxMean(boxes[i], bg[i], divisor);
    out[0] = static_cast<uint16_t>(outW);
    out[1] = static_cast<uint16_t>(outH);
}

void OutlineMask16(uint16_t value, int width, int height, int rowLength, const uint16_t* src,
                   uint16_t* dst) {
    if (width <= 2 || height <= 2) return;
    for (int y = 1; y < height; ++y)
        for (int x = 1; x < width; ++x) {
            if (src[static_cast<std::ptrdiff_t>(y) * rowLength + x] == 0) continue;
            for (int ny = y - 1; ny <= y + 1 && ny < height; ++ny)
                for (int nx = x - 1; nx <= x + 1 && nx < width; ++nx) {
                    std::ptrdiff_t at = static_cast<std::ptrdiff_t>(ny) * rowLength + nx;
                    if (src[at] == 0) dst[at] = value;
                }
        }
}
