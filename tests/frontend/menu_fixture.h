// Shared by the menu element and menu screen tests: a synthetic font family whose glyphs are
// boxes of one size per font (so every width is exact), text pictures of known sizes, and the
// render target in memory.
#pragma once

#include <gtest/gtest.h>

#include <array>
#include <cstdint>
#include <cstring>
#include <vector>

#include "common/box_font.h"
#include "common/game_state_reset.h"
#include "frontend/menu_text.h"
#include "game/gameplay_assets.h"
#include "graphics/display.h"
#include "graphics/sprite.h"

namespace menutest {

inline FontTable Table() {
    return FontTable(&Fonts());
}

// The render target: the 1024 x 1024 work surface in memory, the view of a 640 x 480 screen.
class RenderTargetFixture : public ::testing::Test {
protected:
    void SetUp() override {
        ResetGameState();
        pixels_.assign(static_cast<size_t>(kWorkSurfaceSize) * kWorkSurfaceSize, kBackground);
        Video.RenderTargetPixels = pixels_.data();
        Video.RenderTargetPitch = kWorkSurfaceSize;
        Video.ViewOffsetX = (kWorkSurfaceSize - 640) / 2;
        Video.ViewOffsetY = (kWorkSurfaceSize - 480) / 2;
        for (auto& p : GameplayAssets.TextPictureTable) p.clear();
    }
    void TearDown() override {
        Video.RenderTargetPixels = nullptr;
        Video.RenderTargetPitch = 0;
        for (auto& p : GameplayAssets.TextPictureTable) p.clear();
        ResetGameState();
    }
    // The pixel at screen (x, y).
    uint16_t At(int x, int y) const {
        return pixels_[static_cast<size_t>(Video.ViewOffsetY + y) * kWorkSurfaceSize +
                       static_cast<size_t>(Video.ViewOffsetX + x)];
    }
    int CountNot(uint16_t colour) const {
        int n = 0;
        for (uint16_t p : pixels_) n += p != colour;
        return n;
    }

    static constexpr uint16_t kBackground = 0x4208;
    std::vector<uint16_t> pixels_;
};

}  // namespace menutest
