// The high-score board and its name keyboard.
#pragma once

#include <array>
#include <cstdint>

#include "frontend/menu_screen.h"

class NameKeyboard {
public:
    static void SetSoundCallback(MenuSoundCallback callback);
};

void PlayMenuClickSound(int event);

constexpr int HighScoreBoardRows = 10;
constexpr int HighScoreBoardNameChars = 29;

// One row as the board shows it.
struct HighScoreBoardRow {
    std::array<char, HighScoreBoardNameChars + 1> name{};
    int level = 0;
    int score = 0;
};

class HighScoreBoard {
public:
    static void Draw();
    // Row i mod 10 := the name (at most 29 characters), level and score.
    static void SetEntry(int row, const char* name, int level, int score);
};

// minimal until its module lands: the rows are kept as given (no upper-casing, no text
// pictures), for the board to draw once it is built.
extern std::array<HighScoreBoardRow, HighScoreBoardRows> HighScoreBoardRowsShown;
