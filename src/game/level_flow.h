// The level flow: main menu, demo, loading, play, fades; and the 17 ms clock (the intro films:
// game/intro_films.h; the pump while loading: game/loading_pump.h).
#pragma once

#include <array>
#include <cstdint>

#include "game/game_clock.h"
#include "graphics/sprite.h"
#include "level/play_state.h"
#include "platform/module_state.h"

// LevelNumber, GameMode and BonusFromArcade: level/play_state.h. Read by the timer thread:
// atomic, as are the other values it reads below.
constexpr int kLevelNameSize = 32;
constexpr int kLevelTimeTableSize = 23;
extern const std::array<int, kLevelTimeTableSize> kBuiltInLevelTimeTable;

struct LevelFlowState {
    char LevelNameBuffer[kLevelNameSize] = {};
    int FadeStep = 0;
    uint8_t DemoActive = 0;
    uint8_t DemoEnded = 0;
    uint8_t LevelLoadPending = 0;
    uint8_t LevelFlowBusy = 0;
    int RequestedLevel = 0;
    int LevelStartScore = 0;
    uint64_t StatsEndTick = 0;
    int LevelStatsResult = 0;
    uint8_t EntryJinglePlayed = 0;
    uint8_t TopJinglePlayed = 0;
    uint8_t WaitingNetClose = 0;
    uint8_t LoadingTickDue = 0;
    int LoadingRunnerX = 0;
    // The demo's next high-score table (0 arcade board next, 1 classic).
    int DemoNextTable = 0;
    // Seconds: counts down in classic mode, up in arcade mode.
    SharedValue<int32_t> LevelClock{0};
    SharedValue<uint8_t> LevelClockRunning{0};
    int FilmIndex = 0;
    int FilmStarted = 0;
    uint8_t ComReinitDone = 0;
    // Seconds per level number; the tuning file sets level 5's entry, a network game its
    // level's.
    std::array<int, kLevelTimeTableSize> LevelTimeTable = kBuiltInLevelTimeTable;
    // Timer calls per step of the combo counter's decay; never below 1 (a modulus).
    SharedValue<int32_t> ComboDecayTicks{60};
};
extern LevelFlowState LevelFlow;

// The menu pictures' scratch sprite, decoding into a buffer of its own (beside the flow's
// struct: the sprite points into the buffer, which a reset by copy would not keep).
constexpr size_t kMenuPictureBufferBytes = 104000;
constexpr int kMenuPictureRowLength = 321;
constexpr int kMenuPictureSurfaceHeight = 146;
extern Sprite MenuPictureSprite;
// The menu picture sprite made anew over its buffer, placed in screen pixels.
void ResetMenuPictureSprite();
extern std::array<uint16_t, kMenuPictureBufferBytes / 2> MenuPictureBuffer;

constexpr int kDefaultLevelPoints = 3000;

constexpr int kFadeSteps = 32;

// What the flow loads levels with; tests record the names or load tiny levels instead.
using LevelLoadFn = void (*)(const char* base);
extern LevelLoadFn LoadLevelCall;
// Likewise the session's shared gameplay assets.
extern void (*LoadGameplayAssetsCall)();

void FormatLevelName();
// The fade of AppState 9 towards the action of the target (FadeTarget).
void StartFade(int target);
void ChangeLevelFlow(int kind);
void FinishLevel();
void StartLevelIfPending();
void GoToMainMenu();
void LoadNextDemoLevel();
void LoadAndBeginLevel();
void ReturnToMainMenu();
void StartDemoLevel(int showScores);
void BeginPlay();
void BeginLoadingScreen();
void OnLoadingEvent(int code);
void StartGameSession();
void ResetSessionState();
void NewCampaignGame();
void NewNetworkGame();
void ResetGameProgress();
void AdvanceAfterStatistics();
void RunFadeTransition();
void ClampMaxLevel();

// The network options as the flow uses them: level 5..10, clock seconds and its HUD text.
struct NetworkGameChoice {
    int level = kFirstCampaignLevel;
    int seconds = 0;
    char clockText[16] = {};
};
NetworkGameChoice ChooseNetworkGame(int levelOption, int gameTimeOption);
// Back to the start-up state (tests).
void ResetLevelFlowState();
// Level start: the demo that ran before has not ended this level.
void ClearDemoEnded();
