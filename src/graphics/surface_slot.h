// Off-screen surfaces of sprites and layer tiles.
#pragma once

#include <array>

// minimal until its module lands
class SurfaceSlot {
public:
    virtual ~SurfaceSlot();
    void Release();
    bool created = false;
};

constexpr int SurfaceSlotCount = 1536;
extern std::array<SurfaceSlot, SurfaceSlotCount> SurfaceTable;
