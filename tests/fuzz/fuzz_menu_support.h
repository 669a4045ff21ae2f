// Shared by the fuzz targets of the menu screens: the work surface in memory as the render
// target of a 640 x 480 or 800 x 600 screen, and the text pictures a file's texts may name.
#pragma once

#include <cstdint>
#include <vector>

#include "../common/box_font.h"
#include "graphics/display.h"
#include "graphics/sprite.h"

namespace fuzz {

// Pictures 110 and up empty but large enough for any rendered text, 3 and 120 boxes.
inline void MenuPictures() {
    static const bool once = [] {
        for (int i = 110; i < kTextPictureCount; ++i)
            GameplayAssets.TextPictureTable[i].assign(10510, 0);
        menutest::SetPicture(3, 90, 20);
        menutest::SetPicture(120, 700, 30);
        return true;
    }();
    (void)once;
}

// The render target for a screen of 800 x 600 (large) or 640 x 480; answers the width.
inline int DrawIntoWorkSurface(bool large) {
    static std::vector<uint16_t> surface(static_cast<size_t>(kWorkSurfaceSize) * kWorkSurfaceSize);
    Video.RenderTargetPixels = surface.data();
    Video.RenderTargetPitch = kWorkSurfaceSize;
    Video.ViewOffsetX = large ? 112 : 192;
    Video.ViewOffsetY = large ? 212 : 272;
    return large ? 800 : 640;
}

}  // namespace fuzz
