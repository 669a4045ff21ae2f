// The fixed-rate logic step: GameLogicFrame, the fade actions, fire mapping and the keys
// handled outside the menus (the application state: game/app_state.h; the step's clocks:
// game/step_clocks.h; the fire input: game/fire_input.h).
#pragma once

#include <array>
#include <cstdint>

#include "platform/input.h"

// The step's own state: the keys it handles outside the menus, its guard, the network's
// frame count and the star fields' camera.
struct LogicStepState {
    // The camera position the star fields were last moved to (the STARS command sets it too).
    int StarCameraX = 0;
    int StarCameraY = 0;
    uint8_t LogicGuard = 0;
    int NetFrameCounter = 0;
    uint8_t StatusCheckDue = 0;
    // FrameRateApplied, QuitConfirmed, DisplayResetPending and IntroFilmsDone:
    // platform/window_proc.h.
    uint8_t DisplayChanging = 0;
    uint64_t PauseKeyDeadline = 0;
    uint8_t WasPausedBeforeBossKey = 0;
    uint8_t DebugKeysOn = 0;
    uint8_t EggDamageOn = 0;
    uint8_t SoundsPausedByFreeze = 0;
};
extern LogicStepState LogicStep;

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

// The application state, the clocks, the fire input and the step back to the start-up
// state (tests).
void ResetLogicStepState();
