#include "frontend/panels.h"

#include "game/logic_step.h"

// minimal until its module lands: no panel is ever open.
uint8_t HighScoreBoardShown = 0;
uint8_t LevelStatsActive = 0;
uint8_t WeaponChooserOpen = 0;
uint8_t LevelEndLock = 0;

void PollHighScoreBoard() {}
void PollScreenPanels() {}
void PollLevelStats() {}
// minimal until its module lands: the game-over screen is the state alone.
void OpenGameOver() { AppState = StateGameOver; }
void CloseWeaponChooser() {}
// minimal until its module lands
void CycleDemoPanels() {}
void DrawActivePanel() {}
void ReturnToMenuFromNetGame() {}
