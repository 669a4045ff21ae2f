// The hidden targets: counters raised by the element behaviour and the scoring, paid as
// bonuses on the statistics screen.
#pragma once

// The source counted by DEDFORCOMBO on level 6.
constexpr int kHiddenTargetComboLevel6 = 1;

// The sources the level scripts' EXTRA commands raise: flags of levels 5 and 6 (one hit
// each is enough) and the counters of level 7.
constexpr int kHiddenTargetLevel5FlagA = 2;
constexpr int kHiddenTargetLevel5FlagB = 3;
constexpr int kHiddenTargetLevel5FlagC = 4;
constexpr int kHiddenTargetLevel6Flag = 6;
constexpr int kHiddenTargetLevel7First = 7;  // 7..10 by EXTRA 28..31

// One hit of hidden target `source` (0..10).
void RaiseHiddenTarget(int source);
