// Boss phases, level scripts and the boss key.
#pragma once

#include <cstdint>

// The menu scene's intro sequence waits for a key; the menu is hidden meanwhile.
extern uint8_t IntroStartPrompt;
// The boss fight of level 10: 4 while the boss stage runs.
extern int BossPhase10;

void UpdateBossPhases();
void EnterBossKey();
void LeaveBossKey();
void RunLevelScripts();
