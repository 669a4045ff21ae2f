#include "level/combos.h"

std::array<ComboDef, kComboCount> ComboDefs;
int ComboCount = 0;
std::array<BkgSound, kBkgSoundCount> BkgSounds;
int BkgSoundCount = 0;

// minimal until its module lands
void ParseComboSection(int) {}
// minimal until its module lands
void ParseBkgSfxSection(int) { BkgSoundCount = 0; }
