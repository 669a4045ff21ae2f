// Off-screen surfaces: SurfaceSlot wraps one surface in the display's pixel format;
// SurfaceTable holds the slots of sprites and layer tiles.
#pragma once

#include <array>
#include <cstdint>
#include <vector>

constexpr int kSurfaceTableSize = 1536;

// minimal until its module lands: surfaces in memory, blits into the locked work surface.
// 0 keeps off-screen surfaces in system memory.
extern uint8_t UseVideoMemory;

class SurfaceSlot {
public:
    virtual ~SurfaceSlot();
    int Create(int width, int height, bool videoMemory);
    int Lock();
    int Unlock();
    void Release();
    int BltKeyed(int dstX, int dstY, int srcLeft, int srcTop, int srcRight, int srcBottom);
    int BltOpaque(int dstX, int dstY, int srcLeft, int srcTop, int srcRight, int srcBottom);

    std::vector<uint16_t> surface;
    int width = 0;
    int height = 0;
    uint16_t* pixels = nullptr;
    int16_t pitch = 0;
};

extern std::array<SurfaceSlot, kSurfaceTableSize> SurfaceTable;
