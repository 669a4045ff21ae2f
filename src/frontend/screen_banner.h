// The screen banner that flies in and out over play, and the score popups.
#pragma once

#include <cstdint>

// The banner that waits for the other players of a network game is up.
extern uint8_t WaitBannerShown;

struct ScorePopupShown {
    int x = 0;
    int y = 0;
    int points = 0;
    int kind = 0;
};

class ScreenBanner {
public:
    static int Run(int input);
    // minimal until its module lands
    static void Init(int width, int height);
    // The 10 score popups made again for the screen size.
    static void InitScorePopups(int width, int height);
    // Moves the score popups by (dx, dy) and draws the banner and the popups.
    static void ScrollDraw(int dx, int dy);
    // A rising "%d" at (x, y).
    static void SpawnScorePopup(int x, int y, int points, int kind);

    // minimal until its module lands: what the popups were asked to show.
    static int PopupCount();
    static ScorePopupShown LastPopup();
    static void ResetPopups();
    // How often Init and InitScorePopups ran.
    static int InitCount();
    static int PopupInitCount();
};
