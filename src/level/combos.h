// [COMBO] and [BKG_RND_SFX]: combos of named elements and the level's ambient sounds.
#pragma once

#include <array>
#include <cstdint>

constexpr int kComboCount = 10;
constexpr int kComboMembers = 10;
constexpr int kComboNameField = 32;

struct ComboDef {
    char name[kComboNameField] = {};  // upper-cased
    std::array<int16_t, kComboMembers> elements{};
    int16_t count = 0;
    int16_t layer = 0;   // DISTANCE
    int16_t points = 0;  // scaled by difficulty and rounded
    int16_t sound = 0;   // from the global archive
    int16_t soundP1 = 0;
    int16_t soundP2 = 0;
    int16_t x = 0;  // where the bonus is shown
    int16_t y = 0;
    uint8_t closed = 0;  // run-time state
    uint8_t awardPending = 0;
    uint64_t awardTick = 0;
};

constexpr int kBkgSoundCount = 20;
struct BkgSound {
    int16_t sound = 0;
    int16_t volume = 0;  // percentage
    int16_t x = 0;       // level pixels
    int16_t width = 0;   // percentage
};

struct ComboTablesState {
    std::array<ComboDef, kComboCount> ComboDefs;
    int ComboCount = 0;
    std::array<BkgSound, kBkgSoundCount> BkgSounds;
    int BkgSoundCount = 0;
};
extern ComboTablesState ComboTables;

void ParseComboSection(int script);
// No combos (tests).
void ResetComboTables();
// Every field of ComboTables back to its start-up value (tests).
void ResetComboTablesState();
void ParseBkgSfxSection(int script);
