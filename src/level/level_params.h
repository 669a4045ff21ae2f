// [LEVEL] level parameters: the tuning values of one level, read by the gameplay.
#pragma once

#include <array>
#include <cstdint>

// Stage copies: [0] before STAGEUP (the level's play), [1] after it (the boss stage).
struct LevelParameters {
    int kwtMenu1Window = 75;  // HUD rate window and rate points
    int kwtMenu1Points = 100;
    int kwtMenu2Window = 75;  // HUD bonus window and bonus points
    int kwtMenu2Points = 100;
    std::array<float, 2> eggMinTime{1.5f, 1.5f};
    std::array<int, 2> eggSpeed{5, 5};
    std::array<int, 2> eggLimit{20, 20};
    int bossEggSpeed = 30;
    int16_t gravity = 15;
    int16_t fall = 6;
    std::array<int16_t, 2> waitStart{30, 30};
    int16_t goCh = 5;
    int16_t goTime = 3;
    int clock = 20;
    int cart = 20;
    int16_t killerStartTargets = 5;
    int killerStartDelay = 30;
    std::array<int16_t, 3> eggPoints{5, 10, 15};
    std::array<int16_t, 3> eggPower{5, 10, 15};
    float accuracy = 1.2f;
    // Never reset: these keep their values from one level to the next.
    std::array<int16_t, 3> santa{50, 50, -200};
    int16_t maxChDist = 450;
    std::array<int16_t, 2> chickenOnCh{4, 5};
    std::array<int, 5> mamaPar{};
    // Cleared by every load.
    int16_t bonusTime = 0;
    int16_t krgbUp = 0;
};

extern LevelParameters LevelParams;

// The defaults a level starts from (all but the never-reset values and the two counters).
void ResetLevelParams();
// Every field back to its start-up value (tests).
void ResetLevelParamsState();
// BONUSTIME and KRGB_UP back to 0.
void ClearLevelParamCounters();
// A level parameter keyword of [LEVEL] (upper-cased): its label and numbers are read from the
// script; false when the word is none.
bool ParseLevelParam(const char* word, int script);
