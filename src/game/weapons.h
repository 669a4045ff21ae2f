// Weapons and firing.
#pragma once

#include <cstdint>

extern int CurrentWeapon;
extern uint64_t WeaponSwitchDeadline;

void RequestWeaponSwitch(int weapon);
void RunWeaponStage();
void RunTriggerLatches();
void PlayWeaponSelectSound(int weapon);
