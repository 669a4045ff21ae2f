// Combos, layout bonuses, the arcade level-complete test, the mascot and the alarm.
#pragma once

#include <array>
#include <cstdint>

// The mascot: a face on the arcade HUD whose animation and voice follow a mood, and a meter
// beside it that shows the power lost. Both are recipe objects found by the level scripts.
constexpr int kMascotMoodCount = 12;
constexpr int kMascotLookLeft = 3;
constexpr int kMascotLookRight = 4;
constexpr int kMascotCheers = 7;
constexpr int kMascotDown = 11;  // final for the level
constexpr int kMascotLookSteps = 3;
constexpr int kMascotMeterFull = 90;

struct MascotMoodEntry {
    int faceSequence;  // the face's INS recipe for the mood
    int voiceLine;     // index into MascotSounds, -1 none
};
extern const std::array<MascotMoodEntry, kMascotMoodCount> kMascotMoods;

struct CombosState {
    int MascotLookTimer = 0;
    int MascotMood = -1;  // -1 at level start
    int MascotFaceElement = -1;
    int MascotMeterElement = -1;
    // The alarm clock sound has been started and not stopped.
    uint8_t AlarmPlaying = 0;
    // Lowers the mascot's face on the HUD once it has gone down.
    int MascotSinkCounter = 0;
    int FrankPower = 100;
    uint8_t LevelOver = 0;
    // Tuning (GAME.CFG): the mascot's starting power and the combo rule.
    int FrankPowerStart = 100;
    int ComboKillCount = 10;
    int ComboWindowTicks = 300;
};
extern CombosState Combos;

// The mascot as a level starts: no mood, no face or meter element, the sink counter wound back.
void ResetMascot();
// Level start: no alarm sounding, the level not over, the mascot as a level starts.
void ResetCombosLevelState();
// Back to the start-up state, the tuning's built-in values too (tests).
void ResetCombosState();

// A combo is paid this many ticks after it was found complete.
constexpr int kComboAwardDelay = 20;

void StartAlarm();
void StopAlarm();
void SetMascotMood(int mood);
void UpdateMascotLook();
void UpdateMascotMeter(int power);
// The meter brought to its value for FrankPower at once.
void SettleMascotMeter();
// The menu scene's "FRANK" starts its sequence 1 (which leads into a new game).
void ShowMascot();
void AwardDelayedCombos();
void CheckComboGroups();
void CheckBonusGroups();
void CheckLevelComplete();
