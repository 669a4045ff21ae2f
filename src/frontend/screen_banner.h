// The screen banner that flies in and out over play, and the score popups.
#pragma once

struct ScorePopupShown {
    int x = 0;
    int y = 0;
    int points = 0;
    int kind = 0;
};

class ScreenBanner {
public:
    static int Run(int input);
    // A rising "%d" at (x, y).
    static void SpawnScorePopup(int x, int y, int points, int kind);

    // minimal until its module lands: what the popups were asked to show.
    static int PopupCount();
    static ScorePopupShown LastPopup();
    static void ResetPopups();
};
