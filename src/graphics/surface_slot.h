// Off-screen surfaces.
#pragma once

#include <cstdint>

// 0 keeps off-screen surfaces in system memory.
extern uint8_t UseVideoMemory;

class SurfaceSlot {
public:
    virtual ~SurfaceSlot() = default;
    int Create(int width, int height, int videoMemory);
};
