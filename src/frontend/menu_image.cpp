#include "frontend/menu_image.h"

#include "game/gameplay_assets.h"
#include "game/level_flow.h"
#include "graphics/display.h"
#include "graphics/sprite.h"

namespace {

constexpr int kSlideInSpeed = 0x40000;
constexpr int kDropInSpeed = 0x30000;
constexpr int kBrakeStep = 0x8000;
constexpr int kVerticalBraking = 130;
constexpr int kHorizontalBraking = 30;
constexpr int kPictureDepth = 10;

}  // namespace

MenuImage::MenuImage() { Init(640, 480); }
MenuImage::~MenuImage() = default;

void MenuImage::Init(int w, int h) {
    screenWidth = w;
    screenHeight = h;
    marginX = 130;
    marginY = 90;
    flags = 0;
    alignment = 0;
    mirrored = 0;
    frameCounter = 0;
    startDelay = 0;
    xSpeed = ySpeed = 0;
}

void MenuImage::Show(int px, int py, uint32_t fl, int spriteIndex) {
    x = px;
    y = py;
    picture = GetHudSprite(spriteIndex, &width, &height);
    if (fl & 0x8) {
        x = screenWidth;
        xSpeed = kSlideInSpeed;
    }
    if (fl & 0x10) {
        x = -marginX;
        xSpeed = kSlideInSpeed;
    }
    // Below by the screen's width, as the screens have always started it.
    if (fl & 0x20) {
        y = screenWidth;
        ySpeed = kDropInSpeed;
    }
    if (fl & 0x40) {
        y = -height;
        ySpeed = kDropInSpeed;
    }
    if (fl & 0x4) {
        if (fl & 0x8) SetTarget((screenWidth - width) / 2, targetY, startDelay, 0);
        if (fl & 0x10) SetTarget(screenWidth / 2 - width / 2, targetY, startDelay, 0);
        if (fl & 0x60) x = (screenWidth - width) / 2;
        if (!(fl & 0x78)) {
            x -= width / 2;
            y -= height / 2;
        }
    }
    if (px > screenWidth + marginX + width || py > screenHeight + marginY + height) return;
    flags = fl | (startDelay == 0 ? 1u : 0u);
    Update();
}

void MenuImage::SetTarget(int tx, int ty, int delay, int align) {
    targetX = tx;
    targetY = ty;
    startDelay = delay;
    alignment = static_cast<uint16_t>(align);
}

void MenuImage::SetSpeed(int sx, int sy) {
    if (sx != 0) xSpeed = sx;
    if (sy != 0) ySpeed = sy;
}

void MenuImage::SetPicture(int spriteIndex, int keepRightEdge) {
    const int old = width;
    picture = GetHudSprite(spriteIndex, &width, &height);
    if (keepRightEdge == 1) x += old - width;
}

void MenuImage::SetMargins(int mx, int my) {
    marginX = mx;
    marginY = my;
}

bool MenuImage::HitTest(int px, int py) const {
    return x < px && px < x + width && y < py && py < y + height;
}

void MenuImage::Update() {
    if (startDelay == 1) {
        flags |= 0x1;
        startDelay = 0;
    } else if (startDelay > 1) {
        startDelay -= 1;
    }
    if (!(flags & 0x1)) return;

    auto step = [&](int speed) { return (speed >> 16) + static_cast<int>((flags >> 29) & 3) + 1; };
    const bool still = startDelay == 0;
    const bool rightAligned = (alignment & 0x4) != 0;

    if ((flags & 0x20) && still) {
        y -= step(ySpeed);
        if (frameCounter % 8 == 0 && y - targetY < kVerticalBraking && ySpeed >= kBrakeStep)
            ySpeed -= kBrakeStep;
        if (y <= targetY) {
            y = targetY;
            flags &= ~0x20u;
        }
    }
    if ((flags & 0x40) && still) {
        y += step(ySpeed);
        if (frameCounter % 4 == 0 && targetY - y < kVerticalBraking && ySpeed >= kBrakeStep)
            ySpeed -= kBrakeStep;
        if (y >= targetY) {
            y = targetY;
            flags &= ~0x40u;
        }
    }
    if ((flags & 0x8) && still) {
        x -= step(xSpeed);
        if (frameCounter % 2 == 0 && x - targetX < kHorizontalBraking && xSpeed >= kBrakeStep)
            xSpeed -= kBrakeStep;
        if (rightAligned ? x + width <= targetX : x <= targetX) {
            x = rightAligned ? targetX - width : targetX;
            flags &= ~0x8u;
        }
    }
    if (flags & 0x10) {
        if (still) {
            x += step(xSpeed);
            if (frameCounter % 2 == 0 && targetX - x < kHorizontalBraking && xSpeed >= kBrakeStep)
                xSpeed -= kBrakeStep;
        }
        if (rightAligned ? x + width >= targetX : x >= targetX) {
            x = rightAligned ? targetX - width : targetX;
            flags &= ~0x10u;
        }
    }

    if ((flags & 0x200) && still) {
        y -= step(ySpeed);
        if (y + height < 0) {
            flags &= ~0x201u;
            return;
        }
        if (frameCounter % 2 == 0 && ySpeed < 0x60000 && frameCounter > 20)
            ySpeed += frameCounter * 256 - 5120;
        if ((flags & 0x180) && frameCounter > 16) flags &= ~0x200u;
    }
    if ((flags & 0x400) && still) {
        y += step(ySpeed);
        if (y > screenHeight) {
            flags &= ~0x401u;
            return;
        }
        if (frameCounter % 4 == 0 && ySpeed < 0x50000) ySpeed += frameCounter * 1024 + 0x8000;
        if ((flags & 0x180) && frameCounter > 16) flags &= ~0x400u;
    }
    if ((flags & 0x80) && !(flags & 0x200) && still) {
        x -= step(xSpeed);
        if (frameCounter % 4 == 0 && xSpeed < 0x50000) xSpeed += kBrakeStep;
        if (x + marginX < 0) flags &= ~0x81u;
    }
    if ((flags & 0x100) && !(flags & 0x200) && still) {
        x += step(xSpeed);
        if (frameCounter % 4 == 0 && xSpeed < 0x50000) xSpeed += kBrakeStep;
        // Only a picture flying out ends at the right edge: one sliding in starts beyond it.
        if (x + width > screenWidth + marginX) flags &= ~0x101u;
    }
    frameCounter = static_cast<uint16_t>(frameCounter + 1);
}

void MenuImage::Draw() {
    if (!RenderTargetPixels || !(flags & 0x3) || !picture) return;
    // Decoded into memory and drawn with the kernels: the scratch sprite has no surface.
    const uint8_t softwareBefore = SoftwareDrawMode;
    SoftwareDrawMode = 1;
    MenuPictureSprite.mirrored = mirrored ? 1 : 0;
    MenuPictureSprite.Place(x, y, kPictureDepth, picture, -1, false);
    MenuPictureSprite.Draw();
    SoftwareDrawMode = softwareBefore;
}
