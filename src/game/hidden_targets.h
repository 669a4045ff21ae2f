// The hidden-target bonuses of the campaign levels: the sources that raise them.
#pragma once

// DEDFORCOMBO on level 6.
constexpr int kHiddenTargetComboLevel6 = 0;

// One raise of the hidden target counted by `source`.
void RaiseHiddenTarget(int source);
