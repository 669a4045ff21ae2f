#include "frontend/high_score_board.h"

// minimal until its module lands.
void NameKeyboard::SetSoundCallback(MenuSoundCallback) {}
void PlayMenuClickSound(int) {}
// minimal until its module lands
void HighScoreBoard::Draw() {}
