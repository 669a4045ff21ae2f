// MenuImage: an animated picture of HudSpriteTable on a front-end screen. Its flag bits
// 0x1..0x400 and 29-30 mean what they mean for MenuText (menu_text.h); pictures have no
// pulses or colour effects and are never cut at the screen's edges. Main thread only.
#pragma once

#include <cstdint>

struct SpriteFrame;

class MenuImage {
public:
    MenuImage();
    virtual ~MenuImage();

    void Init(int screenWidth, int screenHeight);
    void Show(int x, int y, uint32_t flags, int spriteIndex);
    void SetTarget(int targetX, int targetY, int startDelay, int alignment);
    void SetSpeed(int xSpeed, int ySpeed);
    void SetPicture(int spriteIndex, int keepRightEdge);
    void SetMargins(int x, int y);
    bool HitTest(int px, int py) const;
    void Update();
    void Draw();

    int32_t screenWidth = 640, screenHeight = 480;
    int32_t marginX = 130, marginY = 90;
    uint32_t flags = 0;
    SpriteFrame* picture = nullptr;
    uint16_t frameCounter = 0;
    uint16_t alignment = 0;
    // Non-zero draws the picture mirrored; the owning screen sets it.
    uint16_t mirrored = 0;
    int32_t width = 0, height = 0;
    int32_t startDelay = 0;
    int32_t x = 0, y = 0;
    int32_t ySpeed = 0, xSpeed = 0;
    int32_t targetX = 0, targetY = 0;
};
