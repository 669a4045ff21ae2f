#include "graphics/surface_slot.h"

#include <cstddef>

#include "graphics/display.h"

// minimal until its module lands: memory surfaces; blits go to the work surface memory.
std::array<SurfaceSlot, kSurfaceTableSize> SurfaceTable;

SurfaceSlot::~SurfaceSlot() { Release(); }

int SurfaceSlot::Create(int w, int h, bool) {
    surface.assign(static_cast<std::size_t>(w) * h, 0);
    width = w;
    height = h;
    pitch = static_cast<int16_t>(w);
    pixels = nullptr;
    return 0;
}

int SurfaceSlot::Lock() {
    if (pixels != nullptr || surface.empty()) return -1;
    pixels = surface.data();
    return 0;
}

int SurfaceSlot::Unlock() {
    if (surface.empty()) return -1;
    pixels = nullptr;
    return 0;
}

void SurfaceSlot::Release() {
    surface.clear();
    pixels = nullptr;
}

namespace {
int Blit(SurfaceSlot& slot, bool keyed, int dstX, int dstY, int l, int t, int r, int b) {
    if (slot.surface.empty()) return -1;
    bool wasLocked = RenderTargetPixels != nullptr;
    if (!wasLocked && LockRenderTarget() != 0) return -1;
    uint16_t* target = RenderTargetPixels;
    for (int y = t; y < b; ++y)
        for (int x = l; x < r; ++x) {
            uint16_t p = slot.surface[static_cast<std::size_t>(y) * slot.width + x];
            if (!keyed || p != 0) target[static_cast<std::size_t>(dstY + y - t) * RenderTargetPitch + dstX + x - l] = p;
        }
    if (!wasLocked) UnlockRenderTarget();
    return 0;
}
}  // namespace

int SurfaceSlot::BltKeyed(int dstX, int dstY, int l, int t, int r, int b) {
    if (pixels) Unlock();
    return Blit(*this, true, dstX, dstY, l, t, r, b);
}

int SurfaceSlot::BltOpaque(int dstX, int dstY, int l, int t, int r, int b) {
    if (pixels) Unlock();
    return Blit(*this, false, dstX, dstY, l, t, r, b);
}

// minimal until its module lands
uint8_t UseVideoMemory = 1;
