#include "game/boss_phase.h"

// minimal until its module lands.
void UpdateBossPhases() {}
void EnterBossKey() {}
void LeaveBossKey() {}
void RunLevelScripts() {}
// minimal until its module lands
uint8_t IntroStartPrompt = 0;
int BossPhase10 = 0;
