#include "game/combos.h"

#include "frontend/panels.h"
#include "game/boss_phase.h"
#include "game/gameplay_assets.h"
#include "game/level_flow.h"
#include "game/play_rules.h"
#include "level/level_objects.h"
#include "sound/positional_sound.h"
#include "sound/sound_engine.h"

int MascotLookTimer = 0;
int MascotMood = -1;
uint8_t AlarmPlaying = 0;
int MascotSinkCounter = 0;
int FrankPower = 100;
uint8_t LevelOver = 0;
int FrankPowerStart = 100;
int ComboKillCount = 10;
int ComboWindowTicks = 300;

namespace {

bool AlarmLoaded() { return AlarmClockSound >= 1 && AlarmClockSound < SampleSlotCount; }

bool TakeListStillWants() {
    if (!CurrentTakeList || !CurrentTakeListCount) return false;
    const int count = *CurrentTakeListCount < TakeListSize ? *CurrentTakeListCount : TakeListSize;
    for (int i = 0; i < count; ++i)
        if (CurrentTakeList[i].wanted > 0) return true;
    return false;
}

}  // namespace

void StartAlarm() {
    if (AlarmLoaded()) SamplePlay(AlarmClockSound, GetEffectsVolume(), 127, 0);
    AlarmPlaying = 1;
}
void StopAlarm() {
    if (AlarmLoaded()) SoundStop(SampleChannel | AlarmClockSound);
    AlarmPlaying = 0;
}
// minimal until its module lands: the mascot, combos and layout bonuses.
void SetMascotMood(int mood) { MascotMood = mood; }
void UpdateMascotLook() {}
void UpdateMascotMeter(int) {}
void AwardDelayedCombos() {}
void CheckComboGroups() {}
void CheckBonusGroups() {}
// Arcade mode: the level is won once its must-kill targets are down and its TAKE list wants
// no more, or the HUD count has run out, or the boss is beaten; never while the mascot has no
// power left.
void CheckLevelComplete() {
    const bool done = ElementsInPlay() == 0 && !TakeListStillWants();
    LevelOver = done || TargetsLeftShown == 0 || BossDefeated ? 1 : 0;
    if (FrankPower == 0) LevelOver = 0;
    if (LevelOver && LevelNumber == LastCampaignLevel && BossPhase10 != 0) LevelEndLock = 1;
}

// minimal until its module lands
void CheckComboGroups(int) {}
