/*
 * Runs the boss fight of the last campaign level as a sequence of phases, and holds the boss key
 * and the high-score jingles. StartBossPhase freezes the world and begins the entry;
 * UpdateBossPhases then scrolls the camera on each call until ScrollCameraRight itself sets the
 * arrival phase. After a counted pause EndBossPhase switches the elements and limits to the boss
 * stage and the world runs again. The state is shared with the camera code through BossPhase.
 */
#include "game/boss_phase.h"

#include <cstddef>
#include <cstdio>

#include "frontend/menu_commands.h"
#include "frontend/panels.h"
#include "game/app_state.h"
#include "game/camera.h"
#include "game/element_update.h"
#include "game/game_events.h"
#include "game/level_flow.h"
#include "game/level_scripts.h"
#include "game/play_rules.h"
#include "game/recipe_objects.h"
#include "game/respawn.h"
#include "game/step_clocks.h"
#include "level/elements.h"
#include "level/level_objects.h"
#include "level/level_params.h"
#include "platform/profile_store.h"
#include "sound/music_manager.h"
#include "sound/sound_engine.h"

namespace {

constexpr int kBossTakeList = 1;
constexpr float kOutOfViewY = -10000.0f;
constexpr int kBossEnergyKind = 3;  // the ENERGY third value of the boss
constexpr int kBossExtraTargets = 8;

size_t At(int i) {
    return static_cast<size_t>(i);
}

}  // namespace

// The field is cleared again on each entry call, so elements that take off during the scroll
// vanish too.
void UpdateBossPhases() {
    // The phases wait while the game is not played: behind the boss picture, a menu, a pause
    // or the weapon chooser that holds a single player's field.
    if (Play.LevelNumber != kLastCampaignLevel || App.AppState != kStatePlaying ||
        MenuCommands.MainMenuShown || AnyPlayerPaused() ||
        (Panels.WeaponChooserOpen && Play.SinglePlayerFlag))
        return;
    if (BossPhase.BossPhase10 == BossPhaseEntry) {
        ScrollCameraRight();
        ClearFieldForBoss();
    } else if (BossPhase.BossPhase10 == BossPhaseArrived) {
        BossPhase.BossPhaseTicks += 1;
        // With the count started at 0 and a limit of 60, the stage begins on the 61st counted
        // call; calls turned away above do not count.
        if (BossPhase.BossPhaseTicks > kBossArrivalCalls) {
            SelectTakeList(kBossTakeList);
            BossPhase.BossPhase10 = BossPhaseStage;
            EndBossPhase();
            StepClocks.WorldFrozen = 0;
        }
    }
}

void StartBossPhase() {
    ClearFieldForBoss();
    BossPhase.BossPhase10 = BossPhaseEntry;
    StepClocks.WorldFrozen = 1;
}

// Only y changes. The flying test needs the action constants from kActionFly to kActionEscapeBack
// to stay in one unbroken range.
void ClearFieldForBoss() {
    for (int i = 0; i < ElementTables.ElementCount && i < kElementCount; ++i) {
        Element& e = ElementRecord(i);
        const LevelObject* object = ElementObject(e);
        const bool flying = e.actionState >= kActionFly && e.actionState <= kActionEscapeBack;
        if (flying || (object && object->cartridge >= 0)) e.y = kOutOfViewY;
    }
}

// Raised elements go over to playing by themselves, those without an object included. The egg and
// wait parameters take their second values, overwriting the first ones in LevelParams.
void EndBossPhase() {
    for (int i = 0; i < ElementTables.ElementCount && i < kElementCount; ++i) {
        Element& e = ElementRecord(i);
        const LevelObject* object = ElementObject(e);
        // The boss itself enters by its own recipes.
        if (e.objUp && !(object && object->energyThirdValue == kBossEnergyKind))
            e.flagBits |= kFlagPlaysByItself;
    }
    LevelParameters& p = LevelParams;
    p.eggLimit[0] = p.eggLimit[1];
    p.eggSpeed[0] = p.eggSpeed[1];
    p.eggMinTime[0] = p.eggMinTime[1];
    p.waitStart[0] = p.waitStart[1];
    // The boss stage asks for eight targets beyond krgbUp: 10 there makes 18, counted from zero
    // again.
    PlayRules.ExtraTargets = p.krgbUp + kBossExtraTargets;
    PlayRules.ExtraTargetsDown = 0;
    ResetElementTimers();
}

bool BossEntryHoldsWorld() {
    return Play.LevelNumber == kLastCampaignLevel &&
           (BossPhase.BossPhase10 == BossPhaseEntry || BossPhase.BossPhase10 == BossPhaseArrived);
}

void ClearBossLevelElements() {
    BossPhase.GaugeElements.fill(-1);
    BossPhase.GaugeProgressElements.fill(-1);
    BossPhase.JajoElement = BossPhase.MamaElement = BossPhase.ShakerElement = -1;
}

// Leaves the tick count alone; the camera code zeroes it on arrival.
void ResetBossPhase() {
    BossPhase.BossPhase10 = BossPhaseNone;
}

void ResetBossPhaseState() {
    ResetBossPhase();
    BossPhase.BossPhaseTicks = 0;
    ClearBossLevelElements();
    BossPhase.SavedAppState = 0;
    BossPhase.SavedWorldFrozen = 0;
    BossPhase.NamedTargetHitCount = 0;
}

// Indexes start at 0 and names at 1, so GaugeElements[0] is PALW1E. Clearing first leaves -1
// everywhere on other levels.
void FindBossLevelElements() {
    ClearBossLevelElements();
    if (Play.LevelNumber != kLastCampaignLevel) return;
    char name[kElementNameSize];
    for (int k = 0; k < kBossPoleCount; ++k) {
        std::snprintf(name, sizeof name, "PALW%dE", k + 1);
        BossPhase.GaugeElements[At(k)] = FindElementByName(name);
    }
    BossPhase.JajoElement = FindElementByName(kJajoName);
    BossPhase.MamaElement = FindElementByName(kMotherHenName);
    for (int k = 0; k < kBossPoleCount; ++k) {
        std::snprintf(name, sizeof name, "PALW%dPR", k + 1);
        BossPhase.GaugeProgressElements[At(k)] = FindElementByName(name);
    }
    BossPhase.ShakerElement = FindElementByName(kShakerName);
}

// Must be paired with LeaveBossKey: the pauses are toggles, and a second call in a row would save
// kStateBossKey as the state to return to.
void EnterBossKey() {
    BossPhase.SavedAppState = App.AppState;
    BossPhase.SavedWorldFrozen = StepClocks.WorldFrozen;
    App.AppState = kStateBossKey;
    StepClocks.WorldFrozen = 1;
    SoundSetVolume(Music.ActiveMusicChannel, 0);
    SoundTogglePause(kMusicChannelB);
    SoundTogglePause(kMusicChannelA);
}

void LeaveBossKey() {
    StepClocks.WorldFrozen = BossPhase.SavedWorldFrozen;
    App.AppState = BossPhase.SavedAppState;
    SoundTogglePause(kMusicChannelA);
    SoundTogglePause(kMusicChannelB);
    // The volume comes from the channel's own record, since EnterBossKey saved none.
    SoundSetVolume(Music.ActiveMusicChannel, MusicChannelFor(Music.ActiveMusicChannel).volume);
}

BossPhaseState BossPhase;
// The element passed in is ignored; each call adds one.
void CountNamedTargetHit(int) {
    BossPhase.NamedTargetHitCount += 1;
}

namespace {

// Once per game each, over the music ducked to a fifth for the jingle's length.
void PlayJingleOnce(uint8_t& played, const char* name, int seconds) {
    // The caller's flag is set before playing, so later calls return here until something clears
    // it.
    if (played) return;
    played = 1;
    PlayJingle(name);
    // Integer division: a music volume of 80 ducks to 16, and one below 5 to silence.
    DuckMusic(Profile.SettingsBlock.musicVolume / 5, seconds);
}

}  // namespace

void PlayHighScoreEntryJingle() {
    PlayJingleOnce(LevelFlow.EntryJinglePlayed, "HIENTRY.PCM", 8);
}
void PlayHighScoreTopJingle() {
    PlayJingleOnce(LevelFlow.TopJinglePlayed, "HIFIRST.PCM", 10);
}
