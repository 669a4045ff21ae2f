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

struct VideoSurface {
    std::unique_ptr<uint16_t[]> pixels;
    int width = 0;
    int height = 0;
    bool videoMemory = false;
    bool locked = false;
};

namespace {

bool RectInside(const VideoRect& r, int width, int height) {
    return r.left >= 0 && r.top >= 0 && r.left < r.right && r.top < r.bottom && r.right <= width &&
           r.bottom <= height;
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
    for (int y = r.top; y < r.bottom; ++y) {
        uint16_t* row = surface->pixels.get() + static_cast<size_t>(y) * surface->width;
        std::fill(row + r.left, row + r.right, value);
    }
    return 0;
}

void KeyedRowCopy(uint16_t* dst, const uint16_t* src, int count) {
    for (int i = 0; i < count; ++i) dst[i] = src[i] ? src[i] : dst[i];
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
uint16_t* MutablePixelsOf(VideoSurface* surface) { return surface->pixels.get(); }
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
