// The high-score board and its name keyboard.
#pragma once

#include "frontend/menu_screen.h"

class NameKeyboard {
public:
    static void SetSoundCallback(MenuSoundCallback callback);
};

void PlayMenuClickSound(int event);

class HighScoreBoard {
public:
    static void Draw();
};
