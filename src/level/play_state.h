// Which game is played, as the level readers see it: the level number, the game mode, the
// bonus level's origin and single player or not. The level flow and the network session set
// them; the loader picks files, and the readers and spawning pick entries, by them.
#pragma once

#include <cstdint>

#include "platform/module_state.h"

// The level numbers the game tells apart: 5 to 10 are the campaign, its last level the boss
// fight; 12 is the menu scene; 21 the bonus level. The flow never selects 11 and 20, but their
// tables and rules remain.
// The campaign plays 5, 7, 6, then after the bonus branch 8, 9 and 10; 5 to 7 hold the hidden
// targets.
constexpr int kFirstCampaignLevel = 5;
constexpr int kSecondCampaignLevel = 7;
constexpr int kBonusGateLevel = 6;   // a full set of hidden targets opens the bonus level after it
constexpr int kAfterBonusLevel = 8;  // where the campaign goes on after the bonus branch
constexpr int kBeforeBossLevel = 9;
constexpr int kLastCampaignLevel = 10;
constexpr int kSecondBossLevel = 11;
constexpr int kMenuSceneLevel = 12;
constexpr int kSecondBonusLevel = 20;
constexpr int kBonusLevel = 21;

// A level archive's or base name's rules go by the level number's digits anywhere in it.
bool NameHoldsLevelDigits(const char* name, int level);

constexpr int kGameModeArcade = 0;
constexpr int kGameModeClassic = 1;

struct PlayState {
    // Read by the timer thread: atomic.
    SharedValue<int32_t> LevelNumber{-1};
    SharedValue<int32_t> GameMode{0};  // kGameModeArcade or kGameModeClassic
    // The bonus level was reached from an arcade game.
    uint8_t BonusFromArcade = 0;
    // No network session: the game runs alone.
    uint8_t SinglePlayerFlag = 1;
};
extern PlayState Play;
// Every field back to its start-up value (tests).
void ResetPlayState();
