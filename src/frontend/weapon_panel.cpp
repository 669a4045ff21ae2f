#include "frontend/weapon_panel.h"

// minimal until its module lands.
int WeaponPanel::Update(int) { return 0; }
void WeaponPanel::SetClips(int, int) {}
// minimal until its module lands
void WeaponPanel::Draw() {}
