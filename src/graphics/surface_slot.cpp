/*
 * Keeps one display surface per slot: Create allocates and clears it, Lock exposes its 16-bit
 * pixels, and the blits copy a rectangle of it onto RenderTarget. The public blits share Blt,
 * which unlocks a locked slot before copying. HiddenUnder and AddCoverUnder draw nothing; they
 * tell the caller whether a blit would be lost under later drawing, and answer false for a locked
 * slot. Failures come back as -1, and a released slot can be created again.
 */
#include "graphics/surface_slot.h"

#include <algorithm>
#include <cstdint>

#include "graphics/display.h"
#include "graphics/shared_frames.h"
#include "sys/video.h"

SurfaceSlotsState SurfaceSlots;
std::array<SurfaceSlot, kSurfaceSlotCount> SurfaceTable;
SurfaceSlot BackgroundSurface;

SurfaceSlot::~SurfaceSlot() {
    Release();
}

// A failed display test returns before Release and keeps the old surface; a refused size or a
// failed allocation comes after it and leaves the slot empty.
int SurfaceSlot::Create(int width, int height, bool videoMemory) {
    const bool inVideoMemory = videoMemory && SurfaceSlots.UseVideoMemory != 0;
    if (TestCooperativeLevel() != 0) return -1;
    Release();
    if (width < 1 || height < 1 || width > kSurfaceSlotMaxSide || height > kSurfaceSlotMaxSide)
        return -1;
    int result = 0;
    surface = sys::CreateVideoSurface(width, height, inVideoMemory, &result);
    // Video memory that runs out only moves the surface to system memory.
    if (!surface) surface = sys::CreateVideoSurface(width, height, false, &result);
    if (!surface) return -1;
    // Colour 0 is the transparent one, so a fresh slot shows nothing in a keyed blit until it is
    // painted.
    sys::FillVideoSurface(surface, nullptr, 0);
    Lock();  // so that pitch is known
    Unlock();
    return 0;
}

// Locks do not nest: a second Lock before Unlock returns -1 and leaves pixels and pitch as they
// were.
int SurfaceSlot::Lock() {
    if (!surface || pixels) return -1;
    int bytePitch = 0;
    if (sys::LockVideoSurface(surface, &pixels, &bytePitch) != 0) {
        pitch = 0;
        pixels = nullptr;
        return -1;
    }
    // The lock reports bytes and a pixel takes two, so 1280 bytes give a pitch of 640.
    pitch = static_cast<int16_t>(bytePitch / 2);
    return 0;
}

int SurfaceSlot::Unlock() {
    if (!surface) return -1;
    const int result = sys::UnlockVideoSurface(surface);
    // Cleared even when the unlock fails; otherwise the next Lock would be refused.
    pixels = nullptr;
    return result == 0 ? 0 : -1;
}

void SurfaceSlot::Release() {
    Unlock();
    sys::ReleaseVideoSurface(surface);
    surface = nullptr;
}

int SurfaceSlot::Blt(int dstX, int dstY, int srcLeft, int srcTop, int srcRight, int srcBottom,
                     bool keyed, const sys::VideoCover& cover) {
    if (!surface || !RenderTarget) return -1;
    if (pixels) Unlock();
    const sys::VideoRect rect{srcLeft, srcTop, srcRight, srcBottom};
    int result;
    // A busy surface is tried again without limit; any other error ends the loop and becomes -1.
    // The cover branch ignores keyed, so only the keyed caller passes a cover.
    do {
        result =
            cover.cells
                ? sys::BlitVideoSurfaceUncovered(RenderTarget, dstX, dstY, surface, rect, cover)
                : sys::BlitVideoSurface(RenderTarget, dstX, dstY, surface, rect, keyed);
    } while (result == sys::kVideoErrStillDrawing);
    return result == 0 ? 0 : -1;
}

int SurfaceSlot::BltKeyedUncovered(int dstX, int dstY, int srcLeft, int srcTop, int srcRight,
                                   int srcBottom, const sys::VideoCover& cover) {
    return Blt(dstX, dstY, srcLeft, srcTop, srcRight, srcBottom, true, cover);
}

bool SurfaceSlot::HiddenUnder(int dstX, int dstY, int srcLeft, int srcTop, int srcRight,
                              int srcBottom, const sys::VideoCover& cover) const {
    // A locked slot the blit would unlock; a target wider than a cover word is blitted whole.
    if (!cover.cells || !surface || !RenderTarget || pixels) return false;
    // 64-bit sums keep extreme coordinates from overflowing. The right and bottom edges are
    // exclusive: at dstX 600 a width of 64 gives x1 = 664, which a 640-pixel target rejects.
    const int64_t w = int64_t{srcRight} - srcLeft, h = int64_t{srcBottom} - srcTop;
    if (w <= 0 || h <= 0 || dstX < 0 || dstY < 0) return false;
    const int64_t x1 = dstX + w, y1 = dstY + h;
    const int64_t targetW = sys::SurfaceWidth(RenderTarget);
    if (targetW > sys::kVideoCoverWidth || x1 > targetW || y1 > sys::SurfaceHeight(RenderTarget))
        return false;
    return sys::CoverHidesRect(cover, dstX, dstY, x1, y1);
}

bool SurfaceSlot::AddCoverUnder(int dstX, int dstY, int srcLeft, int srcTop, int srcRight,
                                int srcBottom, uint64_t* cover, int coverRows,
                                const sys::VideoCover& under) {
    // A locked slot would be unlocked by the blit; counting it out only draws more.
    if (!surface || !RenderTarget || pixels) return false;
    return sys::AddOpaqueCoverUnder(RenderTarget, surface,
                                    sys::VideoRect{srcLeft, srcTop, srcRight, srcBottom}, dstX,
                                    dstY, cover, coverRows, under);
}

int SurfaceSlot::BltKeyed(int dstX, int dstY, int srcLeft, int srcTop, int srcRight,
                          int srcBottom) {
    return Blt(dstX, dstY, srcLeft, srcTop, srcRight, srcBottom, true);
}

int SurfaceSlot::BltOpaque(int dstX, int dstY, int srcLeft, int srcTop, int srcRight,
                           int srcBottom) {
    return Blt(dstX, dstY, srcLeft, srcTop, srcRight, srcBottom, false);
}

void ReleaseAllSlotSurfaces() {
    ReleaseSharedFrameSurfaces();
    BackgroundSurface.Release();
    for (SurfaceSlot& slot : SurfaceTable) slot.Release();
}
