// The screen banner that flies in and out over play.
#pragma once

#include <cstdint>

// The banner that waits for the other players of a network game is up.
extern uint8_t WaitBannerShown;

class ScreenBanner {
public:
    static int Run(int input);
    // Moves the score popups by (dx, dy) and draws the banner and the popups.
    static void ScrollDraw(int dx, int dy);
};
