#include "frontend/high_score_board.h"

#include <cstdio>

std::array<HighScoreBoardRow, HighScoreBoardRows> HighScoreBoardRowsShown{};

// minimal until its module lands.
void NameKeyboard::SetSoundCallback(MenuSoundCallback) {}
void PlayMenuClickSound(int) {}
// minimal until its module lands
void HighScoreBoard::Draw() {}

// minimal until its module lands: stored as given.
void HighScoreBoard::SetEntry(int row, const char* name, int level, int score) {
    HighScoreBoardRow& r = HighScoreBoardRowsShown[static_cast<size_t>(((row % HighScoreBoardRows) + HighScoreBoardRows) % HighScoreBoardRows)];
    std::snprintf(r.name.data(), r.name.size(), "%s", name);
    r.level = level;
    r.score = score;
}
