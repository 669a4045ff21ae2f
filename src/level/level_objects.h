// [LEVEL] objects, take lists, groups, layouts and parameters; [COMBO] and [BKG_RND_SFX].
#pragma once

// minimal until its module lands
extern int ComboCount;

void ParseLevelSection(int script);
void ApplyTakeOnly();
void ParseComboSection(int script);
void ParseBkgSfxSection(int script);
// The running state a level load starts from: killer count, CARRYMULTI list, group members.
void ClearLevelRunningState();
// The first TAKE list current again.
void ResetTakeSelection();
// Layout count, INCLUDE object range, TAKE list and TAKEONLY counts.
void ResetLevelObjectCounts();
// The level parameters' defaults.
void ResetLevelParams();
