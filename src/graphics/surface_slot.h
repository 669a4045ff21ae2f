// Surface slots: off-screen surfaces in the display's pixel format, blitted onto the work
// surface with or without the transparent colour 0. Slots live for the whole program; their
// surfaces are released whenever the display is re-created or shut down.
#pragma once

#include <array>
#include <cstdint>

#include "sys/video.h"

struct SurfaceSlotsState {
    // Cleared by the command-line switch "sys": every slot surface then lives in system memory.
    uint8_t UseVideoMemory = 1;
};
extern SurfaceSlotsState SurfaceSlots;

class SurfaceSlot {
public:
    SurfaceSlot() = default;
    SurfaceSlot(const SurfaceSlot&) = delete;
    SurfaceSlot& operator=(const SurfaceSlot&) = delete;
    virtual ~SurfaceSlot();

    int Create(int width, int height, bool videoMemory);
    int Lock();
    int Unlock();
    void Release();
    int BltKeyed(int dstX, int dstY, int srcLeft, int srcTop, int srcRight, int srcBottom);
    int BltOpaque(int dstX, int dstY, int srcLeft, int srcTop, int srcRight, int srcBottom);
    // The keyed blit leaving out the cells that cover (one word per work-surface row, see
    // sys/video.h) marks as overwritten later in the frame.
    int BltKeyedUncovered(int dstX, int dstY, int srcLeft, int srcTop, int srcRight, int srcBottom,
                          const sys::VideoCover& cover);
    // Whether BltKeyedUncovered with these arguments would leave out every pixel and change
    // nothing (the slot not locked, the rectangle not empty, inside the work surface and wholly
    // in covered cells), so that it may be skipped. The same rows of cover must be valid.
    bool HiddenUnder(int dstX, int dstY, int srcLeft, int srcTop, int srcRight, int srcBottom,
                     const sys::VideoCover& cover) const;
    // Marks in cover (when not null) the cells that BltKeyed with these arguments would fill
    // whole, and answers true when BltKeyedUncovered with them and `under` would draw nothing.
    bool AddCoverUnder(int dstX, int dstY, int srcLeft, int srcTop, int srcRight, int srcBottom,
                       uint64_t* cover, int coverRows, const sys::VideoCover& under);

    sys::VideoSurface* surface = nullptr;
    uint16_t* pixels = nullptr;  // set only while locked
    int16_t pitch = 0;           // pixels per row, from the last successful lock

private:
    int Blt(int dstX, int dstY, int srcLeft, int srcTop, int srcRight, int srcBottom, bool keyed,
            const sys::VideoCover& cover = {});
};

constexpr int kSurfaceSlotCount = 1536;
constexpr int kSurfaceTableSize = kSurfaceSlotCount;
// Sizes come from content; this keeps the 16-bit pitch safe.
constexpr int kSurfaceSlotMaxSide = 4096;

// Their own globals: the slots hold surfaces, which only their release lets go of.
extern std::array<SurfaceSlot, kSurfaceSlotCount> SurfaceTable;
extern SurfaceSlot BackgroundSurface;

// Releases the surfaces of BackgroundSurface and of every table slot; the slots stay.
void ReleaseAllSlotSurfaces();
