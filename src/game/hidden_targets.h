// The hidden targets of levels 5 to 7 and the extra set: counters and flags raised by the
// element behaviour and the scoring, evaluated into the four bonus flags that open the bonus
// level after level 6 and that the statistics show. Main thread.
#pragma once

#include <array>
#include <cstdint>

constexpr int kHiddenTargetCount = 11;

struct HiddenTargetsState {
    // Raised only through RaiseHiddenTarget; cleared when level 5 starts.
    std::array<int, kHiddenTargetCount> HiddenTargetHits{};
    uint8_t BonusFlagL5 = 0;
    uint8_t BonusFlagL6 = 0;
    uint8_t BonusFlagL7 = 0;
    uint8_t BonusFlagExtra = 0;
};
extern HiddenTargetsState HiddenTargets;

// What can raise a hidden target. The entry each one raises, and whether it sets a flag or
// counts, is the table in hidden_targets.cpp (and data/README.md).
enum class HiddenTargetSource {
    LayoutBonus,  // a layout completed
    Extra20,      // EXTRA 20
    RocketStart,  // a RUN_AT that starts a "ROCKET..." element
    Extra25,
    Extra26,
    Extra27,
    ComboOnLevel6,   // DEDFORCOMBO on level 6
    AreaKillLevel6,  // KILL's area kill on level 6
    Extra28,
    Extra29,
    Extra30,
    Extra31,
};

void RaiseHiddenTarget(HiddenTargetSource source);
// EXTRA k: the hidden target of sub-code k, if any.
void RaiseHiddenTargetForExtra(int k);
// The bonus flags of the current level from the hit counts; a flag once set stays set.
void EvalHitBonusesLevels5To7();
// All four bonus flags: the bonus level opens after level 6.
bool AllBonusFlagsSet();
// Level 5's start: every counter and flag back to 0.
void ResetHiddenTargetState();
