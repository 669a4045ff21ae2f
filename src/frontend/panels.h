// The post-level panels, the game-over screen and the demo cycle.
#pragma once

#include <cstdint>

extern uint8_t HighScoreBoardShown;
extern uint8_t LevelStatsActive;
extern uint8_t WeaponChooserOpen;
extern uint8_t LevelEndLock;

void PollHighScoreBoard();
void PollScreenPanels();
void PollLevelStats();
void OpenGameOver();
void CloseWeaponChooser();
void CycleDemoPanels();
void DrawActivePanel();
void ReturnToMenuFromNetGame();
