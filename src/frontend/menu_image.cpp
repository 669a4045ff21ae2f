/*
 * Moves and draws one picture of a front-end screen. Show puts it at its start, off the edge that
 * a fly-in flag names, and runs the first Update. From then on one Update per logic step counts
 * down the delay, slides the picture to its target and carries out fly-outs, with the flag bits as
 * the state. Draw paints it at x, y through the global MenuPictureSprite.
 */
#include "frontend/menu_image.h"

#include "frontend/menu_motion.h"
#include "frontend/menu_text.h"
#include "game/gameplay_assets.h"
#include "game/level_flow.h"
#include "graphics/display.h"
#include "graphics/sprite.h"

namespace {

constexpr int kSlideInSpeed = 0x40000;
constexpr int kDropInSpeed = 0x30000;
constexpr int kVerticalBraking = 130;
constexpr int kHorizontalBraking = 30;
constexpr int kPictureDepth = 10;

}  // namespace

MenuImage::MenuImage() {
    Init(640, 480);
}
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

// Call SetTarget first: targetY and startDelay are read here, and the Update at the end may
// already move the picture.
void MenuImage::Show(int px, int py, uint32_t fl, int spriteIndex) {
    x = px;
    y = py;
    picture = GetHudSprite(spriteIndex, &width, &height);
    if (fl & kMenuFromRight) {
        x = screenWidth;
        xSpeed = kSlideInSpeed;
    }
    if (fl & kMenuFromLeft) {
        x = -marginX;
        xSpeed = kSlideInSpeed;
    }
    // Below by the screen's width, as the screens have always started it.
    if (fl & kMenuFromBelow) {
        y = screenWidth;
        ySpeed = kDropInSpeed;
    }
    if (fl & kMenuFromAbove) {
        y = -height;
        ySpeed = kDropInSpeed;
    }
    if (fl & kMenuCentred) {
        // The target is worked out as a left edge, so alignment goes back to 0: a picture 200 wide
        // on a 640 screen stops at x 220.
        if (fl & kMenuFromRight) SetTarget((screenWidth - width) / 2, targetY, startDelay, 0);
        if (fl & kMenuFromLeft) SetTarget(screenWidth / 2 - width / 2, targetY, startDelay, 0);
        if (fl & (kMenuFromBelow | kMenuFromAbove)) x = (screenWidth - width) / 2;
        if (!(fl & kMenuFlyInMask)) {
            x -= width / 2;
            y -= height / 2;
        }
    }
    // The requested place is tested, not the off-screen start. Too far right or down, flags keep
    // their old value and Update is not run.
    if (px > screenWidth + marginX + width || py > screenHeight + marginY + height) return;
    flags = fl | (startDelay == 0 ? kMenuVisible : 0u);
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
    // Going from 100 to 80 wide moves x right by 20.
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
    using namespace menu_motion;
    // Steps spent hidden end here, so frameCounter, which paces the braking, does not count them.
    if (!CountDelay(*this)) return;
    SlideIn(*this, kVerticalBraking, kHorizontalBraking);
    // From the left the whole picture moves.
    if (flags & kMenuFromLeft) {
        if (startDelay == 0) {
            x += Step(flags, xSpeed);
            BrakeFromLeft(*this, targetX - x, kHorizontalBraking);
        }
        ArriveX(*this, kMenuFromLeft, false);
    }
    if (!FlyOutVertically(*this, false)) return;
    // No cutting at the edges: a picture flying out sideways ends whole. Only a picture flying
    // out ends at the right edge, since one sliding in starts beyond it.
    FlySideways(*this, kMenuOutLeft, -1);
    if ((flags & kMenuOutLeft) && x + marginX < 0) flags &= ~(kMenuOutLeft | kMenuVisible);
    FlySideways(*this, kMenuOutRight, 1);
    if ((flags & kMenuOutRight) && x + width > screenWidth + marginX)
        flags &= ~(kMenuOutRight | kMenuVisible);
    frameCounter = static_cast<uint16_t>(frameCounter + 1);
}

void MenuImage::Draw() {
    if (!Video.RenderTargetPixels || !(flags & (kMenuVisible | kMenuDrawn)) || !picture) return;
    // Decoded into memory and drawn with the kernels: the scratch sprite has no surface.
    const uint8_t softwareBefore = Sprites.SoftwareDrawMode;
    Sprites.SoftwareDrawMode = 1;
    // The sprite is global, so its mirroring is set anew for each picture.
    MenuPictureSprite.mirrored = mirrored ? 1 : 0;
    MenuPictureSprite.Place(x, y, kPictureDepth, picture, -1, false);
    MenuPictureSprite.Draw();
    Sprites.SoftwareDrawMode = softwareBefore;
}
