#include "game/weapons.h"

// minimal until its module lands: nothing fires.
int CurrentWeapon = 1;
uint64_t WeaponSwitchDeadline = 0;

void RequestWeaponSwitch(int) {}
void RunWeaponStage() {}
void RunTriggerLatches() {}
void PlayWeaponSelectSound(int) {}
