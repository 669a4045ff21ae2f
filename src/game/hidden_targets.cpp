/*
 * Counts hits on hidden targets and turns complete sets into bonus flags. A source or an EXTRA
 * code is looked up in kMappings, and each match raises its entry of HiddenTargetHits if the level
 * fits. EvalHitBonusesLevels5To7 then compares the entries with kBonusRules and sets the flag of
 * each complete set. It does not take a flag down again; ResetHiddenTargetState clears hits and
 * flags together.
 */
#include "game/hidden_targets.h"

#include <climits>
#include <cstddef>

#include "game/level_flow.h"

HiddenTargetsState HiddenTargets;

namespace {

constexpr int kAnyLevel = 0;
constexpr int kLevel5 = kFirstCampaignLevel;
constexpr int kLevel6 = kFirstCampaignLevel + 1;
constexpr int kLevel7 = kFirstCampaignLevel + 2;
constexpr int kNoExtra = -1;

enum class Raise { Flag, Count };

struct Mapping {
    HiddenTargetSource source;
    int extraCode;  // the EXTRA sub-code that raises it, kNoExtra for none
    int level;      // counted only on this level, kAnyLevel for all
    int entry;
    Raise raise;
};

// Which source raises which entry of HiddenTargetHits. Entries 0 and 1 are the extra set,
// 2..4 level 5's, 5..6 level 6's and 7..10 level 7's (see EvalHitBonusesLevels5To7).
constexpr Mapping kMappings[] = {
    {HiddenTargetSource::LayoutBonus, kNoExtra, kAnyLevel, 0, Raise::Flag},
    {HiddenTargetSource::Extra20, 20, kAnyLevel, 1, Raise::Flag},
    {HiddenTargetSource::RocketStart, kNoExtra, kAnyLevel, 1, Raise::Flag},
    {HiddenTargetSource::Extra25, 25, kAnyLevel, 2, Raise::Flag},
    {HiddenTargetSource::Extra26, 26, kAnyLevel, 3, Raise::Flag},
    {HiddenTargetSource::Extra27, 27, kAnyLevel, 4, Raise::Flag},
    {HiddenTargetSource::ComboOnLevel6, kNoExtra, kLevel6, 5, Raise::Count},
    {HiddenTargetSource::AreaKillLevel6, kNoExtra, kLevel6, 6, Raise::Flag},
    {HiddenTargetSource::Extra28, 28, kAnyLevel, 7, Raise::Count},
    {HiddenTargetSource::Extra29, 29, kAnyLevel, 8, Raise::Count},
    {HiddenTargetSource::Extra30, 30, kAnyLevel, 9, Raise::Count},
    {HiddenTargetSource::Extra31, 31, kAnyLevel, 10, Raise::Count},
};

// A Flag entry stays at 1 however often it is raised, while a Count entry adds up and stops at
// INT_MAX instead of overflowing.
void Apply(const Mapping& m) {
    if (m.level != kAnyLevel && m.level != Play.LevelNumber) return;
    int& hits = HiddenTargets.HiddenTargetHits[m.entry];
    if (m.raise == Raise::Flag)
        hits = 1;
    else if (hits < INT_MAX)
        hits += 1;
}

// A set is found when each of its entries is above its threshold.
struct Need {
    int entry;
    int above;
};
struct BonusRule {
    int level;
    uint8_t* flag;
    int needCount;
    Need needs[4];
};

// The threshold must be exceeded, so {10, 4} asks for five hits and {7, 2} for three. The rules
// point into HiddenTargets itself; the reset assigns to that same object, so the pointers stay
// valid.
const BonusRule kBonusRules[] = {
    {kLevel5, &HiddenTargets.BonusFlagL5, 3, {{2, 0}, {3, 0}, {4, 0}}},
    {kLevel6, &HiddenTargets.BonusFlagL6, 2, {{5, 2}, {6, 0}}},
    {kLevel7, &HiddenTargets.BonusFlagL7, 4, {{7, 2}, {8, 2}, {9, 2}, {10, 4}}},
    {kAnyLevel, &HiddenTargets.BonusFlagExtra, 2, {{0, 0}, {1, 0}}},
};

}  // namespace

void RaiseHiddenTarget(HiddenTargetSource source) {
    for (const Mapping& m : kMappings)
        if (m.source == source) Apply(m);
}

void RaiseHiddenTargetForExtra(int k) {
    for (const Mapping& m : kMappings)
        if (m.extraCode == k) Apply(m);
}

void EvalHitBonusesLevels5To7() {
    for (const BonusRule& rule : kBonusRules) {
        // The extra set carries kAnyLevel and is tested on every level, the other three on their
        // own level only.
        if (rule.level != kAnyLevel && rule.level != Play.LevelNumber) continue;
        bool found = true;
        // needCount has to bound the loop: the unused needs are zero-filled and would otherwise
        // ask for a hit on entry 0.
        for (int n = 0; n < rule.needCount; ++n) {
            const Need& need = rule.needs[n];
            if (HiddenTargets.HiddenTargetHits[need.entry] <= need.above) found = false;
        }
        if (found) *rule.flag = 1;
    }
}

bool AllBonusFlagsSet() {
    return HiddenTargets.BonusFlagL5 && HiddenTargets.BonusFlagL6 && HiddenTargets.BonusFlagL7 &&
           HiddenTargets.BonusFlagExtra;
}

void ResetHiddenTargetState() {
    HiddenTargets = HiddenTargetsState{};
}
