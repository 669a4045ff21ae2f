// The level scripts inside the element update: rules keyed on levels and element names that
// the recipe executor, BY_SHOOT_BY_STEP and the EXTRA commands call.
#pragma once

// HUD meter objects (FLAG bit 16), before the placement of a recipe object.
void UpdateHudMeterObject(int element);
// The rules that run before a recipe object's motion (the shaker, the menu-scene close-up and
// start prompt, the WALKTO walker); true when the element's update ends here.
bool RunObjectScriptsBeforeMotion(int element);
// The pipe fall of a CARTRIDGE 50..52 object with a FALL_DOWN recipe, in place of the plain fall.
void RunPipeFall(int element);
// Command EXTRA k with its other arguments.
void RunExtraCommand(int element, int k, int b, int c);
// Command CLASSIC_OVER.
void RunClassicOver(int element);
// Commands CHBUSY, CHFREE, CHBUSY2, CHFREE2 (the command code).
void RunChimneyCommand(int element, int code);
// A forward SHOOT_JMP_SYNC on the bonus level.
void StartSyncJumpSpecial(int element);
// PLAY_INTRO arms the menu scene's start prompt.
void ArmIntroStartPrompt();
// BY_SHOOT_BY_STEP: the JAJO rule; true when it took this update.
bool RunJajoRule(int element);
// BY_SHOOT_BY_STEP: the boss transition of EXTRA 2.
void RunBossTransition(int element);
