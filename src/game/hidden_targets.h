// The hidden targets: counters raised by the element behaviour and the scoring, paid as
// bonuses on the statistics screen.
#pragma once

// The source counted by DEDFORCOMBO on level 6.
constexpr int kHiddenTargetComboLevel6 = 1;

// One hit of hidden target `source` (0..10).
void RaiseHiddenTarget(int source);
