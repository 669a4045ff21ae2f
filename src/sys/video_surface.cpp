// Memory surfaces: the same code on both back ends. Pitch is the width; the pixel memory is
// allocated once and stays where it is until the surface is released.
#include <algorithm>
#include <array>
#include <atomic>
#include <cstddef>
#include <cstring>
#include <memory>
#include <new>
#include <type_traits>
#include <vector>

#include "sys/video.h"
#include "sys/video_internal.h"
#include "sys/video_manual.h"

namespace sys {

// The opaque runs of a surface, for keyed blits of surfaces that stay unchanged between blits
// (layer tiles, sprites): transparent pixels are then neither read nor written. Consecutive
// rows with the same runs share one band. Built on the second keyed blit after a change (or
// when a cover asks for them), dropped by every change.
struct RunBand {
    int first = 0, end = 0;             // rows first .. end - 1
    uint32_t runFirst = 0, runEnd = 0;  // their runs in the block
};
struct OpaqueRuns {
    // The bands (four words each), their runs (start | end << 16) and each row's band (two rows
    // a word), in one block: a frame blits and covers hundreds of surfaces, and three blocks
    // apart cost three misses of the cache each.
    std::vector<uint32_t> block;
    uint32_t bandCount = 0;
    uint32_t rowBands = 0;  // where the rows' bands start in block
    int keyedBlits = 0;     // since the last change
    bool built = false;
    bool fragmented = false;  // too many runs to pay off: blit pixel by pixel

    RunBand Band(uint32_t k) const {
        const uint32_t* b = block.data() + size_t{4} * k;
        return RunBand{static_cast<int>(b[0]), static_cast<int>(b[1]), b[2], b[3]};
    }
    int RunStart(uint32_t r) const { return static_cast<int>(block[r] & 0xFFFF); }
    int RunEnd(uint32_t r) const { return static_cast<int>(block[r] >> 16); }
    uint32_t BandOfRow(int y) const {
        return (block[rowBands + static_cast<uint32_t>(y) / 2] >> (16 * (y & 1))) & 0xFFFF;
    }
};

// Pixel memory starts on a cache line: a row's run of 64 bytes then takes one line, not two.
constexpr std::align_val_t kPixelAlignment{64};

// On a cache line of its own: a frame's blits and covers meet hundreds of surfaces, each a miss,
// and a surface across two lines would be two.
struct alignas(64) VideoSurface {
    // First, and the whole struct of standard layout: sys/video.h reads the size inline.
    VideoSurfaceSize size;
    uint16_t* pixels = nullptr;  // aligned to kPixelAlignment, owned
    bool videoMemory = false;
    bool locked = false;
    OpaqueRuns opaque;

    VideoSurface() = default;
    VideoSurface(const VideoSurface&) = delete;
    VideoSurface& operator=(const VideoSurface&) = delete;
    ~VideoSurface() { ::operator delete[](pixels, kPixelAlignment); }
};
static_assert(std::is_standard_layout_v<VideoSurface> && offsetof(VideoSurface, size) == 0,
              "a surface's pointer is its size's");

namespace {

bool RectInside(const VideoRect& r, int width, int height) {
    return r.left >= 0 && r.top >= 0 && r.left < r.right && r.top < r.bottom && r.right <= width &&
           r.bottom <= height;
}

void SurfaceChanged(VideoSurface* surface) {
    OpaqueRuns& o = surface->opaque;
    o.keyedBlits = 0;
    o.built = false;
    o.fragmented = false;
    o.block.clear();
    o.bandCount = o.rowBands = 0;
}

// A surface whose runs average under this many pixels is cheaper to blit pixel by pixel.
constexpr int kMinAverageRun = 16;

void BuildOpaqueRuns(VideoSurface* surface) {
    OpaqueRuns& o = surface->opaque;
    o.built = true;
    std::vector<uint16_t> rowBand(static_cast<size_t>(surface->size.height), 0);
    std::vector<uint32_t> runs;  // start | end << 16
    std::vector<RunBand> bands;
    // Counted over every row, shared or not: the blit copies each row's runs.
    const size_t maxRuns =
        static_cast<size_t>(surface->size.width) * surface->size.height / kMinAverageRun;
    size_t totalRuns = 0;
    for (int y = 0; y < surface->size.height; ++y) {
        const uint32_t rowFirst = static_cast<uint32_t>(runs.size());
        const uint16_t* row = surface->pixels + static_cast<size_t>(y) * surface->size.width;
        int x = 0;
        while (x < surface->size.width) {
            while (x < surface->size.width && row[x] == 0) ++x;
            if (x == surface->size.width) break;
            const int start = x;
            while (x < surface->size.width && row[x] != 0) ++x;
            if (++totalRuns > maxRuns) {
                o.fragmented = true;
                return;
            }
            runs.push_back(static_cast<uint32_t>(start) | static_cast<uint32_t>(x) << 16);
        }
        const uint32_t rowEnd = static_cast<uint32_t>(runs.size());
        if (!bands.empty()) {
            RunBand& last = bands.back();
            if (last.runEnd - last.runFirst == rowEnd - rowFirst &&
                std::equal(runs.begin() + last.runFirst, runs.begin() + last.runEnd,
                           runs.begin() + rowFirst)) {
                runs.resize(rowFirst);
                last.end = y + 1;
                rowBand[y] = static_cast<uint16_t>(bands.size() - 1);
                continue;
            }
        }
        rowBand[y] = static_cast<uint16_t>(bands.size());
        bands.push_back(RunBand{y, y + 1, rowFirst, rowEnd});
    }
    const uint32_t runBase = static_cast<uint32_t>(4 * bands.size());
    o.bandCount = static_cast<uint32_t>(bands.size());
    o.rowBands = runBase + static_cast<uint32_t>(runs.size());
    o.block.assign(o.rowBands + (rowBand.size() + 1) / 2, 0);
    for (size_t k = 0; k < bands.size(); ++k) {
        uint32_t* b = o.block.data() + 4 * k;
        b[0] = static_cast<uint32_t>(bands[k].first);
        b[1] = static_cast<uint32_t>(bands[k].end);
        b[2] = runBase + bands[k].runFirst;
        b[3] = runBase + bands[k].runEnd;
    }
    std::copy(runs.begin(), runs.end(), o.block.begin() + runBase);
    for (size_t y = 0; y < rowBand.size(); ++y)
        o.block[o.rowBands + y / 2] |= uint32_t{rowBand[y]} << (16 * (y & 1));
}

// True when the runs serve this blit; builds them once the surface proved to stay unchanged.
bool UseOpaqueRuns(VideoSurface* src) {
    OpaqueRuns& o = src->opaque;
    if (!o.built && ++o.keyedBlits >= 2) BuildOpaqueRuns(src);
    return o.built && !o.fragmented;
}

}  // namespace

VideoSurface* CreateVideoSurface(int width, int height, bool videoMemory, int* result) {
    int dummy = 0;
    int& res = result ? *result : dummy;
    if (width < 1 || height < 1 || width > kVideoMaxSurfaceSide || height > kVideoMaxSurfaceSide) {
        res = kVideoErrGeneric;
        return nullptr;
    }
    int fault =
        video_internal::TakeFault(videoMemory ? VideoFault::VideoMemory : VideoFault::SystemMemory);
    if (fault != 0) {
        res = fault;
        return nullptr;
    }
    auto surface = std::make_unique<VideoSurface>();
    const size_t count = static_cast<size_t>(width) * static_cast<size_t>(height);
    surface->pixels = static_cast<uint16_t*>(
        ::operator new[](count * sizeof(uint16_t), kPixelAlignment, std::nothrow));
    if (!surface->pixels) {
        res = kVideoErrOutOfVideoMemory;
        return nullptr;
    }
    std::fill_n(surface->pixels, count, uint16_t{0});
    surface->size.width = width;
    surface->size.height = height;
    surface->videoMemory = videoMemory;
    res = 0;
    video_internal::SurfaceCountChanged(1);
    return surface.release();
}

void ReleaseVideoSurface(VideoSurface* surface) {
    if (!surface) return;
    video_internal::SurfaceCountChanged(-1);
    delete surface;
}

bool SurfaceInVideoMemory(const VideoSurface* surface) {
    return surface && surface->videoMemory;
}

int LockVideoSurface(VideoSurface* surface, uint16_t** pixels, int* bytePitch) {
    if (!surface) return kVideoErrGeneric;
    if (surface->locked) return kVideoErrBusy;
    if (int fault = video_internal::TakeFault(VideoFault::Lock)) return fault;
    surface->locked = true;
    SurfaceChanged(surface);
    if (pixels) *pixels = surface->pixels;
    if (bytePitch) *bytePitch = surface->size.width * 2;
    return 0;
}

int UnlockVideoSurface(VideoSurface* surface) {
    if (!surface || !surface->locked) return kVideoErrGeneric;
    if (int fault = video_internal::TakeFault(VideoFault::Unlock)) return fault;
    surface->locked = false;
    return 0;
}

int FillVideoSurface(VideoSurface* surface, const VideoRect* rect, uint16_t value) {
    if (!surface) return kVideoErrGeneric;
    if (surface->locked) return kVideoErrBusy;
    VideoRect r{0, 0, surface->size.width, surface->size.height};
    if (rect) {
        if (!RectInside(*rect, surface->size.width, surface->size.height)) return kVideoErrBadRect;
        r = *rect;
    }
    if (int fault = video_internal::TakeFault(VideoFault::Fill)) return fault;
    SurfaceChanged(surface);
    for (int y = r.top; y < r.bottom; ++y) {
        uint16_t* row = surface->pixels + static_cast<size_t>(y) * surface->size.width;
        std::fill(row + r.left, row + r.right, value);
    }
    return 0;
}

// The pixel kernels of keyed blits and covers, built twice where the compiler can: for the base
// instruction set and for AVX2, which moves 32 bytes in one step where the base one takes two.
// The processor's set is chosen once, when the program loads (sys/video_manual.h lets a test
// choose the base one). Each body is written once, inlined into both builds.
#if defined(__x86_64__) && (defined(__GNUC__) || defined(__clang__))
#define QF_WIDE_KERNELS 1
#define QF_KERNEL_BODY inline __attribute__((always_inline))
#define QF_WIDE __attribute__((target("avx2")))
#else
#define QF_WIDE_KERNELS 0
#define QF_KERNEL_BODY inline
#endif

namespace {

using PixelLanes = uint16_t __attribute__((vector_size(32)));  // sixteen pixels
using RowWords = uint64_t __attribute__((vector_size(32)));    // four cover rows
constexpr int kLanes = static_cast<int>(sizeof(PixelLanes) / sizeof(uint16_t));
constexpr int kRowStep = static_cast<int>(sizeof(RowWords) / sizeof(uint64_t));

// The compiler does not vectorise the select at -O2 by itself, and tile blits without runs make
// this a hot loop.
QF_KERNEL_BODY void KeyedRowCopyBody(uint16_t* dst, const uint16_t* src, int count) {
    int i = 0;
    for (; i + kLanes <= count; i += kLanes) {
        PixelLanes s, d;
        std::memcpy(&s, src + i, sizeof s);
        std::memcpy(&d, dst + i, sizeof d);
        const PixelLanes hole = reinterpret_cast<PixelLanes>(s == 0);
        d = (s & ~hole) | (d & hole);
        std::memcpy(dst + i, &d, sizeof d);
    }
    for (; i < count; ++i)
        if (src[i]) dst[i] = src[i];
}

QF_KERNEL_BODY void Copy32(uint16_t* d, const uint16_t* s) {
    PixelLanes v;
    std::memcpy(&v, s, sizeof v);
    std::memcpy(d, &v, sizeof v);
}

// One opaque run of a row: runs are a few dozen pixels long, where a call of memcpy costs as
// much as the copy. Overlapping stores cover the tail; the pixels are the same either way.
QF_KERNEL_BODY void CopyRun(uint16_t* d, const uint16_t* s, int n) {
    constexpr int kLong = 256;
    if (n >= kLong) {
        std::memcpy(d, s, static_cast<size_t>(n) * 2);
    } else if (n >= kLanes) {
        int i = 0;
        for (; i + kLanes <= n; i += kLanes) Copy32(d + i, s + i);
        if (i < n) Copy32(d + n - kLanes, s + n - kLanes);
    } else if (n >= 8) {
        std::memcpy(d, s, 16);
        std::memcpy(d + n - 8, s + n - 8, 16);
    } else if (n >= 4) {
        std::memcpy(d, s, 8);
        std::memcpy(d + n - 4, s + n - 4, 8);
    } else if (n >= 2) {
        std::memcpy(d, s, 4);
        std::memcpy(d + n - 2, s + n - 2, 4);
    } else if (n == 1) {
        d[0] = s[0];
    }
}

// What one band copies on rows whose cover word is the same, in source x: its runs clipped to
// the rectangle and cut by the covered cells, gathered once and copied on every such row.
struct CopySegment {
    int x, count;
};

// Copies seg[0 .. n - 1] on the rows y0 .. y1 - 1, where src + y * srcPitch + x is source pixel
// (x, y) and out + y * outPitch + x its destination. Most bands copy one segment: its length is
// then the same on every row and the copy's branches follow it.
QF_KERNEL_BODY void CopySegmentRowsBody(const CopySegment* seg, int n, const uint16_t* src,
                                        int64_t srcPitch, uint16_t* out, int64_t outPitch, int y0,
                                        int y1) {
    if (n == 1) {
        const int x = seg[0].x, count = seg[0].count;
        const uint16_t* s = src + y0 * srcPitch + x;
        uint16_t* d = out + y0 * outPitch + x;
        for (int y = y0; y < y1; ++y, s += srcPitch, d += outPitch) CopyRun(d, s, count);
        return;
    }
    for (int y = y0; y < y1; ++y) {
        const uint16_t* s = src + y * srcPitch;
        uint16_t* d = out + y * outPitch;
        for (int i = 0; i < n; ++i) CopyRun(d + seg[i].x, s + seg[i].x, seg[i].count);
    }
}

// Copies runs[0 .. count - 1] (start | end << 16, as a surface keeps them) clipped to left ..
// right - 1 on the rows y0 .. y1 - 1, with src and out as for CopySegmentRowsBody: the blit of
// rows no cell of which is covered, clipped as it goes (a band is often one row).
QF_KERNEL_BODY void CopyRunRowsBody(const uint32_t* runs, int count, int left, int right,
                                    const uint16_t* src, int64_t srcPitch, uint16_t* out,
                                    int64_t outPitch, int y0, int y1) {
    const auto clip = [&](uint32_t run, int& a, int& b) {
        a = std::max(static_cast<int>(run & 0xFFFF), left);
        b = std::min(static_cast<int>(run >> 16), right);
    };
    if (count == 1) {
        int a, b;
        clip(runs[0], a, b);
        if (a >= b) return;
        const CopySegment one{a, b - a};
        CopySegmentRowsBody(&one, 1, src, srcPitch, out, outPitch, y0, y1);
        return;
    }
    for (int y = y0; y < y1; ++y) {
        const uint16_t* s = src + y * srcPitch;
        uint16_t* d = out + y * outPitch;
        for (int k = 0; k < count; ++k) {
            int a, b;
            clip(runs[k], a, b);
            if (a < b) CopyRun(d + a, s + a, b - a);
        }
    }
}

// rows[0 .. count - 1] |= bits, four rows a step: thirty layers of tiles each mark a few hundred
// rows, and the compiler leaves this loop one word at a time at -O2.
QF_KERNEL_BODY void OrIntoRowsBody(uint64_t* rows, int count, uint64_t bits) {
    const RowWords b = {bits, bits, bits, bits};
    int y = 0;
    for (; y + kRowStep <= count; y += kRowStep) {
        RowWords w;
        std::memcpy(&w, rows + y, sizeof w);
        w |= b;
        std::memcpy(rows + y, &w, sizeof w);
    }
    for (; y < count; ++y) rows[y] |= bits;
}

// runEnd[0 .. n - 1] = value, sixteen rows a store: the compiler leaves a fill of 16-bit words
// one at a time at -O2, and thirty layers fill a few hundred rows each.
QF_KERNEL_BODY void FillRunEnds(uint16_t* runEnd, int n, uint16_t value) {
    PixelLanes lanes;
    for (int k = 0; k < kLanes; ++k) lanes[k] = value;
    int i = 0;
    for (; i + kLanes <= n; i += kLanes) std::memcpy(runEnd + i, &lanes, sizeof lanes);
    for (; i < n; ++i) runEnd[i] = value;
}

// Forwards, each run filled once it ends: no row waits for the one after it. Runs are as long as
// the tiles' bands, so rows are compared four at a time until one differs.
QF_KERNEL_BODY void SummariseCoverRowsBody(const uint64_t* cover, int first, int end,
                                           uint16_t* runEnd) {
    for (int start = first; start < end;) {
        const uint64_t word = cover[start];
        const RowWords same = {word, word, word, word};
        int y = start + 1;
        for (; y + kRowStep <= end; y += kRowStep) {
            RowWords rows;
            std::memcpy(&rows, cover + y, sizeof rows);
            const RowWords differs = rows ^ same;
            if ((differs[0] | differs[1] | differs[2] | differs[3]) != 0) break;
        }
        while (y < end && cover[y] == word) ++y;
        FillRunEnds(runEnd + start, y - start, static_cast<uint16_t>(y));
        start = y;
    }
}

struct Kernels {
    void (*keyedRowCopy)(uint16_t* dst, const uint16_t* src, int count);
    void (*copySegmentRows)(const CopySegment* seg, int n, const uint16_t* src, int64_t srcPitch,
                            uint16_t* out, int64_t outPitch, int y0, int y1);
    void (*copyRunRows)(const uint32_t* runs, int count, int left, int right, const uint16_t* src,
                        int64_t srcPitch, uint16_t* out, int64_t outPitch, int y0, int y1);
    void (*orIntoRows)(uint64_t* rows, int count, uint64_t bits);
    void (*summariseCoverRows)(const uint64_t* cover, int first, int end, uint16_t* runEnd);
};

#define QF_KERNEL_SET(attributes, suffix)                                                       \
    attributes void KeyedRowCopy##suffix(uint16_t* dst, const uint16_t* src, int count) {       \
        KeyedRowCopyBody(dst, src, count);                                                      \
    }                                                                                           \
    attributes void CopySegmentRows##suffix(const CopySegment* seg, int n, const uint16_t* src, \
                                            int64_t srcPitch, uint16_t* out, int64_t outPitch,  \
                                            int y0, int y1) {                                   \
        CopySegmentRowsBody(seg, n, src, srcPitch, out, outPitch, y0, y1);                      \
    }                                                                                           \
    attributes void CopyRunRows##suffix(const uint32_t* runs, int count, int left, int right,   \
                                        const uint16_t* src, int64_t srcPitch, uint16_t* out,   \
                                        int64_t outPitch, int y0, int y1) {                     \
        CopyRunRowsBody(runs, count, left, right, src, srcPitch, out, outPitch, y0, y1);        \
    }                                                                                           \
    attributes void OrIntoRows##suffix(uint64_t* rows, int count, uint64_t bits) {              \
        OrIntoRowsBody(rows, count, bits);                                                      \
    }                                                                                           \
    attributes void SummariseCoverRows##suffix(const uint64_t* cover, int first, int end,       \
                                               uint16_t* runEnd) {                              \
        SummariseCoverRowsBody(cover, first, end, runEnd);                                      \
    }                                                                                           \
    constexpr Kernels k##suffix##Kernels{KeyedRowCopy##suffix, CopySegmentRows##suffix,         \
                                         CopyRunRows##suffix, OrIntoRows##suffix,               \
                                         SummariseCoverRows##suffix};

QF_KERNEL_SET(, Base)
#if QF_WIDE_KERNELS
QF_KERNEL_SET(QF_WIDE, Wide)
#endif

bool WideKernelsRunHere() {
#if QF_WIDE_KERNELS
    __builtin_cpu_init();  // may run before the run-time library's own initialisers
    return __builtin_cpu_supports("avx2");
#else
    return false;
#endif
}

const Kernels& ChosenKernels() {
#if QF_WIDE_KERNELS
    if (WideKernelsRunHere()) return kWideKernels;
#endif
    return kBaseKernels;
}

// The base set until the program's initialisers have run: a blit before then is still right.
// Atomic because a test may choose while another thread of it blits.
std::atomic<const Kernels*> g_kernels{&kBaseKernels};
[[maybe_unused]] const bool g_kernelsChosen = (g_kernels = &ChosenKernels(), true);

const Kernels& K() {
    return *g_kernels.load(std::memory_order_relaxed);
}

}  // namespace

void KeyedRowCopy(uint16_t* dst, const uint16_t* src, int count) {
    K().keyedRowCopy(dst, src, count);
}

void VideoSetKernels(VideoKernels kernels) {
    g_kernels.store(kernels == VideoKernels::Base ? &kBaseKernels : &ChosenKernels(),
                    std::memory_order_relaxed);
}

bool VideoWideKernels() {
#if QF_WIDE_KERNELS
    return g_kernels.load(std::memory_order_relaxed) == &kWideKernels;
#else
    return false;
#endif
}

namespace {

// The checks of the arguments every blit makes: 0 or the blit's result.
int BlitArgumentsRefused(const VideoSurface* dst, int dstX, int dstY, const VideoSurface* src,
                         const VideoRect& srcRect) {
    if (!dst || !src) return kVideoErrGeneric;
    if (dst->locked || src->locked) return kVideoErrBusy;
    if (!RectInside(srcRect, src->size.width, src->size.height)) return kVideoErrBadRect;
    // 64-bit: the destination point comes from content and may be anything.
    if (dstX < 0 || dstY < 0 ||
        static_cast<int64_t>(dstX) + (srcRect.right - srcRect.left) > dst->size.width ||
        static_cast<int64_t>(dstY) + (srcRect.bottom - srcRect.top) > dst->size.height)
        return kVideoErrBadRect;
    return 0;
}

int BlitRefusal(const VideoSurface* dst, int dstX, int dstY, const VideoSurface* src,
                const VideoRect& srcRect) {
    if (int refused = BlitArgumentsRefused(dst, dstX, dstY, src, srcRect)) return refused;
    return video_internal::TakeFault(VideoFault::StillDrawing);
}

constexpr int kCell = kVideoCoverCellWidth;

// The cells c0 .. c1 - 1 of a cover word.
uint64_t CellBits(int c0, int c1) {
    if (c1 <= c0) return 0;
    const uint64_t ones = c1 - c0 >= 64 ? ~uint64_t{0} : (uint64_t{1} << (c1 - c0)) - 1;
    return ones << c0;
}

// Calls copy(x0, x1) for every stretch of [a, b) outside the covered cells (b <= 1024).
template <typename Copy>
void ForUncovered(uint64_t cover, int a, int b, Copy copy) {
    int x = a;
    while (x < b) {
        const int c = x / kCell;
        const uint64_t open = ~cover >> c;
        if (open == 0) return;
        if (!(open & 1)) {
            x = (c + __builtin_ctzll(open)) * kCell;
            continue;
        }
        const uint64_t shut = cover >> c;
        const int end = shut == 0 ? b : std::min(b, (c + __builtin_ctzll(shut)) * kCell);
        copy(x, end);
        x = end;
    }
}

// Calls f(band, firstRow, endRow) for the rows top .. bottom - 1, band by band. Most blits start
// in the first band, which lies beside its runs.
template <typename F>
void ForEachBand(const OpaqueRuns& o, int top, int bottom, F f) {
    for (uint32_t k = o.Band(0).end > top ? 0 : o.BandOfRow(top); k < o.bandCount; ++k) {
        const RunBand band = o.Band(k);
        if (band.first >= bottom) break;
        f(band, std::max(band.first, top), std::min(band.end, bottom));
    }
}

// A band's segments are gathered this many runs at a time.
constexpr int kSegmentsGathered = 64;
// One run cut by a cover leaves at most half of its 64 cells.
constexpr int kSegmentCapacity = kSegmentsGathered + 32;

// Copies the rows y0 .. y1 - 1 of band (all sharing the cover word covered) from src to out,
// where out + y * outPitch + x is the destination of source pixel (x, y); shift is the
// destination x of source x 0.
void CopyBandRows(const OpaqueRuns& o, const RunBand& band, const uint16_t* src, int srcPitch,
                  uint16_t* out, int64_t outPitch, int left, int right, int shift, uint64_t covered,
                  int y0, int y1) {
    if (covered == 0) {
        K().copyRunRows(o.block.data() + band.runFirst,
                        static_cast<int>(band.runEnd - band.runFirst), left, right, src, srcPitch,
                        out, outPitch, y0, y1);
        return;
    }
    std::array<CopySegment, kSegmentCapacity> seg;  // left uninitialised: gathered anew
    uint32_t k = band.runFirst;
    while (k < band.runEnd) {
        int n = 0;
        for (; k < band.runEnd && n < kSegmentsGathered; ++k) {
            const int a = std::max(o.RunStart(k), left);
            const int b = std::min(o.RunEnd(k), right);
            if (a >= b) continue;
            ForUncovered(covered, a + shift, b + shift, [&](int x0, int x1) {
                seg[n++] = CopySegment{x0 - shift, x1 - x0};
            });
        }
        if (n > 0) K().copySegmentRows(seg.data(), n, src, srcPitch, out, outPitch, y0, y1);
    }
}

// The row after the last one from y on (before end) that shares y's cover word.
int CoverRunEnd(const VideoCover& cover, int64_t rowShift, int y, int end) {
    if (!cover.runEnd) return y + 1;
    const int64_t e = int64_t{cover.runEnd[y + rowShift]} - rowShift;
    return static_cast<int>(std::clamp<int64_t>(e, y + 1, end));
}

// The keyed blit from the source's opaque runs, leaving out what cover marks (nothing without
// cells): each band is met once per run of equal cover words, and skipped whole where the
// cells its runs touch are all covered.
void CopyRunsUncovered(VideoSurface* dst, int dstX, int dstY, const VideoSurface* src,
                       const VideoRect& srcRect, const VideoCover& cover) {
    const OpaqueRuns& o = src->opaque;
    // Destination row and x of source row and x 0.
    const int64_t rowShift = static_cast<int64_t>(dstY) - srcRect.top;
    const int shift = dstX - srcRect.left;
    const int64_t outPitch = dst->size.width;
    uint16_t* out = dst->pixels + rowShift * outPitch + shift;
    const uint16_t* from = src->pixels;
    ForEachBand(o, srcRect.top, srcRect.bottom, [&](const RunBand& band, int y0, int y1) {
        if (!cover.cells) {
            CopyBandRows(o, band, from, src->size.width, out, outPitch, srcRect.left, srcRect.right,
                         shift, 0, y0, y1);
            return;
        }
        // The cells this band's runs touch.
        uint64_t need = 0;
        for (uint32_t k = band.runFirst; k < band.runEnd; ++k) {
            const int a = std::max(o.RunStart(k), srcRect.left) + shift;
            const int b = std::min(o.RunEnd(k), srcRect.right) + shift;
            if (a < b) need |= CellBits(a / kCell, (b + kCell - 1) / kCell);
        }
        if (need == 0) return;
        for (int y = y0; y < y1;) {
            const int end = CoverRunEnd(cover, rowShift, y, y1);
            const uint64_t covered = cover.cells[y + rowShift] & need;
            if (covered != need)
                CopyBandRows(o, band, from, src->size.width, out, outPitch, srcRect.left,
                             srcRect.right, shift, covered, y, end);
            y = end;
        }
    });
}

void CopyRect(VideoSurface* dst, int dstX, int dstY, VideoSurface* src, const VideoRect& srcRect,
              bool keyed) {
    const int w = srcRect.right - srcRect.left;
    const int h = srcRect.bottom - srcRect.top;
    if (keyed && src != dst && UseOpaqueRuns(src)) {
        CopyRunsUncovered(dst, dstX, dstY, src, srcRect, VideoCover{});
        return;
    }
    const uint16_t* from = src->pixels;
    size_t fromPitch = static_cast<size_t>(src->size.width);
    size_t fromX = static_cast<size_t>(srcRect.left), fromY = static_cast<size_t>(srcRect.top);
    std::vector<uint16_t> copy;
    if (src == dst) {
        // Overlapping rectangles of one surface: read from a snapshot of the source.
        copy.resize(static_cast<size_t>(w) * h);
        for (int y = 0; y < h; ++y)
            std::memcpy(copy.data() + static_cast<size_t>(y) * w,
                        from + (fromY + y) * fromPitch + fromX, static_cast<size_t>(w) * 2);
        from = copy.data();
        fromPitch = static_cast<size_t>(w);
        fromX = fromY = 0;
    }
    for (int y = 0; y < h; ++y) {
        const uint16_t* s = from + (fromY + y) * fromPitch + fromX;
        uint16_t* d = dst->pixels + (static_cast<size_t>(dstY) + y) * dst->size.width + dstX;
        if (keyed)
            K().keyedRowCopy(d, s, w);
        else
            std::memcpy(d, s, static_cast<size_t>(w) * 2);
    }
}

}  // namespace

int BlitVideoSurface(VideoSurface* dst, int dstX, int dstY, VideoSurface* src,
                     const VideoRect& srcRect, bool keyed) {
    if (int refused = BlitRefusal(dst, dstX, dstY, src, srcRect)) return refused;
    SurfaceChanged(dst);
    CopyRect(dst, dstX, dstY, src, srcRect, keyed);
    return 0;
}

bool AddOpaqueCoverUnder(const VideoSurface* dst, VideoSurface* src, const VideoRect& srcRect,
                         int dstX, int dstY, uint64_t* cover, int coverRows,
                         const VideoCover& under) {
    if (src == dst || BlitArgumentsRefused(dst, dstX, dstY, src, srcRect) != 0 ||
        dst->size.width > kVideoCoverWidth)
        return false;
    OpaqueRuns& o = src->opaque;
    if (!o.built) BuildOpaqueRuns(src);
    if (o.fragmented) return false;
    const int64_t rowShift = static_cast<int64_t>(dstY) - srcRect.top;
    const int shift = dstX - srcRect.left;  // destination x of source x 0
    // The cells a band's runs fill from edge to edge (the cover takes only those) and the cells
    // they touch (the blit copies every one).
    const auto cellsOf = [&](const RunBand& band, uint64_t& fill, uint64_t& need) {
        fill = need = 0;
        for (uint32_t k = band.runFirst; k < band.runEnd; ++k) {
            const int a = std::max(o.RunStart(k), srcRect.left) + shift;
            const int b = std::min(o.RunEnd(k), srcRect.right) + shift;
            if (a >= b) continue;
            fill |= CellBits((a + kCell - 1) / kCell, b / kCell);
            need |= CellBits(a / kCell, (b + kCell - 1) / kCell);
        }
    };
    // Tested as the blit tests it, once per run of equal cover words, in the same pass that
    // adds to the cover: a blit hidden whole adds nothing there, since under is a part of what
    // cover holds and it holds the cells the blit fills.
    bool hidden = under.cells != nullptr;
    const int64_t coverEnd = cover ? std::min<int64_t>(srcRect.bottom, coverRows - rowShift) : 0;
    ForEachBand(o, srcRect.top, srcRect.bottom, [&](const RunBand& band, int y0, int y1) {
        if (!hidden && y0 >= coverEnd) return;
        uint64_t fill = 0, need = 0;
        cellsOf(band, fill, need);
        for (int y = y0; hidden && need != 0 && y < y1;) {
            hidden = (under.cells[y + rowShift] & need) == need;
            y = CoverRunEnd(under, rowShift, y, y1);
        }
        if (fill != 0 && y0 < coverEnd)
            K().orIntoRows(cover + (rowShift + y0),
                           static_cast<int>(std::min<int64_t>(y1, coverEnd)) - y0, fill);
    });
    return hidden;
}

void AddOpaqueCover(const VideoSurface* dst, VideoSurface* src, const VideoRect& srcRect, int dstX,
                    int dstY, uint64_t* cover, int coverRows) {
    if (cover) AddOpaqueCoverUnder(dst, src, srcRect, dstX, dstY, cover, coverRows, VideoCover{});
}

void SummariseCoverRows(const uint64_t* cover, int first, int end, uint16_t* runEnd) {
    if (!cover || !runEnd || end <= first) return;
    K().summariseCoverRows(cover, first, end, runEnd);
}

int BlitVideoSurfaceUncovered(VideoSurface* dst, int dstX, int dstY, VideoSurface* src,
                              const VideoRect& srcRect, const VideoCover& cover) {
    if (int refused = BlitRefusal(dst, dstX, dstY, src, srcRect)) return refused;
    SurfaceChanged(dst);
    if (!cover.cells || src == dst || dst->size.width > kVideoCoverWidth) {
        CopyRect(dst, dstX, dstY, src, srcRect, true);
        return 0;
    }
    if (UseOpaqueRuns(src)) {
        CopyRunsUncovered(dst, dstX, dstY, src, srcRect, cover);
        return 0;
    }
    const int w = srcRect.right - srcRect.left;
    const int64_t rowShift = static_cast<int64_t>(dstY) - srcRect.top;
    const int shift = dstX - srcRect.left;
    uint16_t* out = dst->pixels + rowShift * dst->size.width + shift;
    const uint64_t need = CellBits(dstX / kCell, (dstX + w + kCell - 1) / kCell);
    for (int y = srcRect.top; y < srcRect.bottom;) {
        const int end = CoverRunEnd(cover, rowShift, y, srcRect.bottom);
        const uint64_t covered = cover.cells[y + rowShift];
        if ((covered & need) != need) {
            for (int r = y; r < end; ++r) {
                const uint16_t* s = src->pixels + static_cast<size_t>(r) * src->size.width;
                uint16_t* d = out + static_cast<int64_t>(r) * dst->size.width;
                ForUncovered(covered, dstX, dstX + w, [&](int x0, int x1) {
                    K().keyedRowCopy(d + x0 - shift, s + x0 - shift, x1 - x0);
                });
            }
        }
        y = end;
    }
    return 0;
}

namespace video_internal {
const uint16_t* PixelsOf(const VideoSurface* surface) {
    return surface->pixels;
}
uint16_t* MutablePixelsOf(VideoSurface* surface) {
    SurfaceChanged(surface);
    return surface->pixels;
}
bool SurfaceLockedNow(const VideoSurface* surface) {
    return surface->locked;
}
}  // namespace video_internal

VideoRect FitViewRect(int outW, int outH, int viewW, int viewH) {
    if (outW <= 0 || outH <= 0 || viewW <= 0 || viewH <= 0) return VideoRect{};
    // Compare outW / outH with viewW / viewH without rounding.
    int64_t w = outW, h = outH;
    if (static_cast<int64_t>(outW) * viewH > static_cast<int64_t>(outH) * viewW)
        w = static_cast<int64_t>(outH) * viewW / viewH;  // wider output: bars left and right
    else
        h = static_cast<int64_t>(outW) * viewH / viewW;  // taller output: bars top and bottom
    const int x = static_cast<int>((outW - w) / 2);
    const int y = static_cast<int>((outH - h) / 2);
    return VideoRect{x, y, x + static_cast<int>(w), y + static_cast<int>(h)};
}

FullScreenGrant JudgeFullScreen(int windowW, int windowH, int displayW, int displayH,
                                int64_t waitedMs) {
    if (windowW >= displayW && windowH >= displayH) return FullScreenGrant::Granted;
    return waitedMs < kFullScreenGraceMs ? FullScreenGrant::Waiting : FullScreenGrant::Refused;
}

}  // namespace sys
