// Boss phases, level scripts and the boss key.
#pragma once

void UpdateBossPhases();
void EnterBossKey();
void LeaveBossKey();
void RunLevelScripts();
