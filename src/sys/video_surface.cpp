// Memory surfaces: the same code on both back ends. Pitch is the width; the pixel memory is
// allocated once and stays where it is until the surface is released.
#include <algorithm>
#include <cstring>
#include <memory>
#include <new>
#include <vector>

#include "sys/backend.h"
#include "sys/video.h"
#include "sys/video_internal.h"

namespace sys {

// The opaque runs of a surface, per row, for keyed blits of surfaces that stay unchanged
// between blits (layer tiles, sprites): transparent pixels are then neither read nor written.
// Built on the second keyed blit after a change, dropped by every change.
struct OpaqueRuns {
    std::vector<uint32_t> rowFirst;  // height + 1 indices into runs
    std::vector<uint16_t> runs;      // start, end pairs
    int keyedBlits = 0;              // since the last change
    bool built = false;
    bool fragmented = false;         // too many runs to pay off: blit pixel by pixel
};

struct VideoSurface {
    std::unique_ptr<uint16_t[]> pixels;
    int width = 0;
    int height = 0;
    bool videoMemory = false;
    bool locked = false;
    OpaqueRuns opaque;
};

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
    o.rowFirst.clear();
    o.runs.clear();
}

// A surface whose runs average under this many pixels is cheaper to blit pixel by pixel.
constexpr int kMinAverageRun = 16;

void BuildOpaqueRuns(VideoSurface* surface) {
    OpaqueRuns& o = surface->opaque;
    o.built = true;
    o.rowFirst.assign(static_cast<size_t>(surface->height) + 1, 0);
    const size_t maxRuns = static_cast<size_t>(surface->width) * surface->height / kMinAverageRun;
    for (int y = 0; y < surface->height; ++y) {
        o.rowFirst[static_cast<size_t>(y)] = static_cast<uint32_t>(o.runs.size());
        const uint16_t* row = surface->pixels.get() + static_cast<size_t>(y) * surface->width;
        int x = 0;
        while (x < surface->width) {
            while (x < surface->width && row[x] == 0) ++x;
            if (x == surface->width) break;
            const int start = x;
            while (x < surface->width && row[x] != 0) ++x;
            if (o.runs.size() / 2 >= maxRuns) {
                o.fragmented = true;
                o.runs.clear();
                o.rowFirst.clear();
                return;
            }
            o.runs.push_back(static_cast<uint16_t>(start));
            o.runs.push_back(static_cast<uint16_t>(x));
        }
    }
    o.rowFirst[static_cast<size_t>(surface->height)] = static_cast<uint32_t>(o.runs.size());
}

// True when the runs serve this blit; builds them once the surface proved to stay unchanged.
bool UseOpaqueRuns(VideoSurface* src) {
    OpaqueRuns& o = src->opaque;
    if (!o.built && ++o.keyedBlits >= 2) BuildOpaqueRuns(src);
    return o.built && !o.fragmented;
}

void CopyOpaqueRuns(uint16_t* dst, const VideoSurface* src, int row, int left, int right) {
    const OpaqueRuns& o = src->opaque;
    const uint16_t* s = src->pixels.get() + static_cast<size_t>(row) * src->width;
    for (uint32_t k = o.rowFirst[static_cast<size_t>(row)];
         k < o.rowFirst[static_cast<size_t>(row) + 1]; k += 2) {
        const int a = std::max<int>(o.runs[k], left);
        const int b = std::min<int>(o.runs[k + 1], right);
        if (a < b) std::memcpy(dst + (a - left), s + a, static_cast<size_t>(b - a) * 2);
    }
}

}  // namespace

VideoSurface* CreateVideoSurface(int width, int height, bool videoMemory, int* result) {
    int dummy = 0;
    int& res = result ? *result : dummy;
    if (width < 1 || height < 1 || width > VideoMaxSurfaceSide || height > VideoMaxSurfaceSide) {
        res = VideoErrGeneric;
        return nullptr;
    }
    int fault = video_internal::TakeFault(videoMemory ? VideoFault::VideoMemory
                                                      : VideoFault::SystemMemory);
    if (fault != 0) {
        res = fault;
        return nullptr;
    }
    auto surface = std::make_unique<VideoSurface>();
    const size_t count = static_cast<size_t>(width) * static_cast<size_t>(height);
    surface->pixels.reset(new (std::nothrow) uint16_t[count]());
    if (!surface->pixels) {
        res = VideoErrOutOfVideoMemory;
        return nullptr;
    }
    surface->width = width;
    surface->height = height;
    surface->videoMemory = videoMemory;
    res = 0;
    if (UsingNullBackend()) video_internal::null::SurfaceCountChanged(1);
    return surface.release();
}

void ReleaseVideoSurface(VideoSurface* surface) {
    if (!surface) return;
    if (UsingNullBackend()) video_internal::null::SurfaceCountChanged(-1);
    delete surface;
}

int SurfaceWidth(const VideoSurface* surface) { return surface ? surface->width : 0; }
int SurfaceHeight(const VideoSurface* surface) { return surface ? surface->height : 0; }
bool SurfaceInVideoMemory(const VideoSurface* surface) {
    return surface && surface->videoMemory;
}

int LockVideoSurface(VideoSurface* surface, uint16_t** pixels, int* bytePitch) {
    if (!surface) return VideoErrGeneric;
    if (surface->locked) return VideoErrBusy;
    if (int fault = video_internal::TakeFault(VideoFault::Lock)) return fault;
    surface->locked = true;
    SurfaceChanged(surface);
    if (pixels) *pixels = surface->pixels.get();
    if (bytePitch) *bytePitch = surface->width * 2;
    return 0;
}

int UnlockVideoSurface(VideoSurface* surface) {
    if (!surface || !surface->locked) return VideoErrGeneric;
    if (int fault = video_internal::TakeFault(VideoFault::Unlock)) return fault;
    surface->locked = false;
    return 0;
}

int FillVideoSurface(VideoSurface* surface, const VideoRect* rect, uint16_t value) {
    if (!surface) return VideoErrGeneric;
    if (surface->locked) return VideoErrBusy;
    VideoRect r{0, 0, surface->width, surface->height};
    if (rect) {
        if (!RectInside(*rect, surface->width, surface->height)) return VideoErrBadRect;
        r = *rect;
    }
    if (int fault = video_internal::TakeFault(VideoFault::Fill)) return fault;
    SurfaceChanged(surface);
    for (int y = r.top; y < r.bottom; ++y) {
        uint16_t* row = surface->pixels.get() + static_cast<size_t>(y) * surface->width;
        std::fill(row + r.left, row + r.right, value);
    }
    return 0;
}

// Eight pixels at a time: the compiler does not vectorise the select at -O2 by itself, and
// tile blits of 30 layers make this the hottest loop of a frame.
using PixelLanes = uint16_t __attribute__((vector_size(16)));

void KeyedRowCopy(uint16_t* dst, const uint16_t* src, int count) {
    constexpr int kLanes = static_cast<int>(sizeof(PixelLanes) / sizeof(uint16_t));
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

int BlitVideoSurface(VideoSurface* dst, int dstX, int dstY, VideoSurface* src,
                     const VideoRect& srcRect, bool keyed) {
    if (!dst || !src) return VideoErrGeneric;
    if (dst->locked || src->locked) return VideoErrBusy;
    if (!RectInside(srcRect, src->width, src->height)) return VideoErrBadRect;
    const int w = srcRect.right - srcRect.left;
    const int h = srcRect.bottom - srcRect.top;
    // 64-bit: the destination point comes from content and may be anything.
    if (dstX < 0 || dstY < 0 || static_cast<int64_t>(dstX) + w > dst->width ||
        static_cast<int64_t>(dstY) + h > dst->height)
        return VideoErrBadRect;
    if (int fault = video_internal::TakeFault(VideoFault::StillDrawing)) return fault;
    SurfaceChanged(dst);

    if (keyed && src != dst && UseOpaqueRuns(src)) {
        for (int y = 0; y < h; ++y)
            CopyOpaqueRuns(dst->pixels.get() + (static_cast<size_t>(dstY) + y) * dst->width + dstX,
                           src, srcRect.top + y, srcRect.left, srcRect.right);
        return 0;
    }
    const uint16_t* from = src->pixels.get();
    size_t fromPitch = static_cast<size_t>(src->width);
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
        uint16_t* d = dst->pixels.get() + (static_cast<size_t>(dstY) + y) * dst->width + dstX;
        if (keyed)
            KeyedRowCopy(d, s, w);
        else
            std::memcpy(d, s, static_cast<size_t>(w) * 2);
    }
    return 0;
}

namespace video_internal {
const uint16_t* PixelsOf(const VideoSurface* surface) { return surface->pixels.get(); }
uint16_t* MutablePixelsOf(VideoSurface* surface) {
    SurfaceChanged(surface);
    return surface->pixels.get();
}
bool SurfaceLockedNow(const VideoSurface* surface) { return surface->locked; }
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

}  // namespace sys
