// HUD sprite frames of chosen sizes, written as archive sprite frames and made into the frames
// GetHudSprite answers: weapon icons (highlighted ones a little taller), clip digits and the
// bullet frames of the weapon panel.
#pragma once

#include <cstddef>
#include <cstdint>
#include <vector>

#include "game/gameplay_assets.h"
#include "game/level_flow.h"
#include "graphics/sprite.h"
#include "qftool/image_writers.h"

namespace hudframes {

constexpr int kIconW = 40, kIconH = 30, kHighlightGrow = 4;
constexpr int kDigitW = 12, kDigitH = 16;
constexpr int kBulletW = 10, kBulletH = 24;
constexpr int kFirstDigit = 12, kFirstBullet = 22, kFirstClock = 148;

// One opaque white frame.
inline std::vector<uint8_t> Frame(int w, int h) {
    qftool::RgbaImage image;
    image.width = w;
    image.height = h;
    image.rgba.assign(static_cast<size_t>(w) * static_cast<size_t>(h) * 4, 255);
    qftool::SprOptions options;
    options.encoding = 3;
    return qftool::WriteSpr(image, options);
}

inline void WritePanelFrames() {
    for (int i = 0; i < kFirstDigit; ++i)
        GameplayAssets.HudSpriteTable[i] = Frame(kIconW, kIconH + (i >= 6 ? kHighlightGrow : 0));
    for (int i = kFirstDigit; i < kFirstBullet; ++i)
        GameplayAssets.HudSpriteTable[i] = Frame(kDigitW, kDigitH);
    for (int i = kFirstBullet; i < kFirstClock; ++i)
        GameplayAssets.HudSpriteTable[i] = Frame(kBulletW, kBulletH);
    MakeHudSpriteFrames();
}

// The scratch sprite MenuImage decodes its pictures into, as the game sets it up.
inline void SetUpPictureSprite() {
    ResetMenuPictureSprite();
}

inline void ClearFrames() {
    for (auto& f : GameplayAssets.HudSpriteTable) f.clear();
    MakeHudSpriteFrames();
}

}  // namespace hudframes
