#include "game/level_scripts.h"

#include "game/boss_phase.h"

// minimal until its module lands: no level rules yet.
void UpdateHudMeterObject(int) {}
// minimal until its module lands
bool RunObjectScriptsBeforeMotion(int) { return false; }
// minimal until its module lands
void RunPipeFall(int) {}
// minimal until its module lands
void RunExtraCommand(int, int, int, int) {}
// minimal until its module lands
void RunClassicOver(int) {}
// minimal until its module lands
void RunChimneyCommand(int, int) {}
// minimal until its module lands
void StartSyncJumpSpecial(int) {}
// minimal until its module lands: the prompt's flag alone.
void ArmIntroStartPrompt() { IntroStartPrompt = 1; }
// minimal until its module lands
bool RunJajoRule(int) { return false; }
// minimal until its module lands
void RunBossTransition(int) {}
