// The application state machine and the fixed-rate logic step: GameLogicFrame, the clocks
// that keep it in line with the 17 ms timer, the fade actions, fire mapping and the keys
// handled outside the menus.
#pragma once

#include <array>
#include <atomic>
#include <cstdint>

#include "platform/input.h"

// AppState values.
constexpr int kStateMainMenu = 0;
constexpr int kStateIntroFilms = 1;
constexpr int kStatePlaying = 2;
constexpr int kStateGameOver = 4;
constexpr int kStateLoading = 5;
constexpr int kStateLevelLoaded = 7;
constexpr int kStateLevelPanels = 8;
constexpr int kStateFading = 9;
constexpr int kStateBossKey = 11;

extern int AppState;
extern int FadeTarget;
// The fade's action that ends the program.
constexpr int kFadeTargetQuit = 7;
// Set by the quit command: from then on every logic call puts the fade to the exit back, so
// nothing that runs later (the start-up after the films, a load that was under way, a panel)
// can turn the quit into another state.
extern uint8_t QuitRequested;

extern uint64_t LogicCallCount;
extern uint64_t KeyDebounceCount;
extern uint64_t GameTick;
extern uint64_t UiTick;
// Advanced by the 17 ms timer thread.
extern std::atomic<uint64_t> TimerTicks;
// Read by the timer thread.
extern std::atomic<uint8_t> WorldFrozen;
extern float TimeScale;
extern uint8_t CatchUp;
extern int StepCount;
extern int StepsLeft;
extern uint8_t HoldingStep;
extern uint8_t HeldLastCall;
extern uint64_t LastStepTick;
extern uint8_t FrameAdvanced;
// The camera position the star fields were last moved to (the STARS command sets it too).
extern int StarCameraX;
extern int StarCameraY;
extern uint8_t LogicGuard;
extern int NetFrameCounter;
extern uint8_t StatusCheckDue;
// FrameRateApplied, QuitConfirmed, DisplayResetPending and IntroFilmsDone: platform/window_proc.h.

extern uint8_t DisplayChanging;

extern uint8_t SessionBuilt;
extern int BootstrapDelay;
extern uint8_t LoadingScreenStarted;

extern uint64_t PauseKeyDeadline;
extern uint8_t WasPausedBeforeBossKey;
extern uint8_t DebugKeysOn;
extern uint8_t EggDamageOn;
extern uint8_t SoundsPausedByFreeze;
extern int FilmSkipAfter;
extern uint8_t FilmsSkipped;
extern std::array<int, 2> FireInputs;
extern uint8_t FireLatch;
extern uint8_t ReloadLatch;
extern uint8_t PrimaryFireIsKey;
extern uint8_t SecondaryFireIsKey;

// Key-table slots of the settings read here.
constexpr int kKeySlotBossKey = 6;
constexpr int kKeySlotPause = 7;
constexpr int kKeySlotPrimaryFire = 11;
constexpr int kKeySlotSecondaryFire = 12;
constexpr int kKeySlotWeapon1 = 13;
constexpr int kKeySlotWeaponChooser = 19;

// The key of a key-table slot (the settings' codes).
int BoundKey(int slot);

// The fixed keys: platform/input.h. The debug chord: Q, F and D held together.
constexpr std::array<int, 3> kDebugChordKeys = {kKeyLetterQ, kKeyLetterF, kKeyLetterD};

void GameLogicFrame();
// Sets the level's clocks back to 0 (a level loads, play or a demo begins, the main menu).
void ResetLevelTicks();
// Level start: no sounds held paused by a freeze.
void ResetFreezeSoundPause();
// Level start, once the players are in: the network frame count begins again at 1.
void RestartNetFrameCounter();

// The most catch-up steps one call runs.
constexpr int kMaxStepsPerCall = 60;

// The catch-up decision of one call, on its inputs.
struct CatchUpDecision {
    uint8_t catchUp = 0;
    int stepCount = 1;
    uint8_t holding = 0;
    float timeScale = 1.0f;
};
CatchUpDecision DecideCatchUp(uint64_t timerTicks, uint64_t gameTick, bool frozen,
                              bool heldLastCall);

// The input queries the step makes, as one table so tests can script the keyboard.
struct LogicStepInput {
    uint8_t (*keyDown)(int code);
    uint8_t (*keyPressed)(int code);
    void (*pollInput)();
};
extern LogicStepInput LogicInput;
LogicStepInput DefaultLogicInput();

// Runs once after every logic call (the input script feeds the next call's events).
using LogicCallHook = void (*)();
extern LogicCallHook AfterLogicCall;
// Runs first in every logic call: the program's trace of the clocks, bound by start-up.
extern LogicCallHook BeforeLogicCall;

// Back to the start-up state (tests).
void ResetLogicStepState();
