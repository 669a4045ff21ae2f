#include "game/boss_phase.h"

#include <cstddef>
#include <cstdio>

#include "frontend/menu_commands.h"
#include "frontend/panels.h"
#include "game/camera.h"
#include "game/element_update.h"
#include "game/game_events.h"
#include "game/level_flow.h"
#include "game/level_scripts.h"
#include "game/logic_step.h"
#include "game/play_rules.h"
#include "game/recipe_objects.h"
#include "game/respawn.h"
#include "level/elements.h"
#include "level/level_objects.h"
#include "level/level_params.h"
#include "platform/game_random.h"
#include "platform/profile_store.h"
#include "sound/music_manager.h"
#include "sound/sound_engine.h"

namespace {

constexpr int kLevel10ScriptTicks = 7;
constexpr int kBossTakeList = 1;
constexpr float kOutOfViewY = -10000.0f;
constexpr int kBossEnergyKind = 3;  // the ENERGY third value of the boss
constexpr int kBossExtraTargets = 8;
constexpr int kChickenSlots = 8;
constexpr int kBossBar = 2;  // the bar of the object whose ENERGY third value is 3
constexpr int kShakerStartRecipe = 1;
constexpr int kJajoFieldOpenRecipe = 4;

size_t At(int i) {
    return static_cast<size_t>(i);
}

Element* Live(int e) {
    return e >= 0 && e < ElementCount && e < kElementCount ? &ElementRecord(e) : nullptr;
}

void StartAt(int e, int recipe) {
    if (Live(e) && SetRecipe(e, recipe)) ElementRecord(e).recipeFrame = 0;
}

// Pairs of poles at sequence 1 release the prize between them; when all five are out, the
// golden egg's field opens once.
void RunLevel10Script() {
    Element* shaker = Live(ShakerElement);
    if (shaker && shaker->sequenceNumber == 0 &&
        EnergyBarPercent[At(kBossBar)] < LevelParams.mamaPar[0])
        StartAt(ShakerElement, kShakerStartRecipe);
    struct Pair {
        int a, b, prize;
    };
    static constexpr Pair kPairs[] = {{0, 1, 1}, {1, 2, 0}, {2, 3, 4}, {3, 4, 3}, {0, 4, 2}};
    auto up = [](int k) {
        const Element* pole = Live(GaugeElements[At(k)]);
        return pole && pole->sequenceNumber == 1;
    };
    for (const Pair& p : kPairs)
        if (up(p.a) && up(p.b))
            if (Element* prize = Live(GaugeProgressElements[At(p.prize)])) prize->pointsToAward = 0;
    for (int k = 0; k < 5; ++k) {
        const Element* prize = Live(GaugeProgressElements[At(k)]);
        if (!prize || prize->pointsToAward != 0) return;
    }
    Element* last = Live(GaugeProgressElements[4]);
    if (!last || last->mode != 0) return;
    StartAt(FindElementByName(kJajoFieldName), kJajoFieldOpenRecipe);
    if (Element* jajo = Live(JajoElement)) {
        jajo->destroyable = 1;
        jajo->flagBits = 0;
    }
    last->mode = 1;
}

}  // namespace

void UpdateBossPhases() {
    // The phases wait while the game is not played: behind the boss picture, a menu, a pause
    // or the weapon chooser that holds a single player's field.
    if (LevelNumber != kLastCampaignLevel || AppState != kStatePlaying || MainMenuShown ||
        AnyPlayerPaused() || (WeaponChooserOpen && SinglePlayerFlag))
        return;
    if (BossPhase10 == BossPhaseEntry) {
        ScrollCameraRight();
        ClearFieldForBoss();
    } else if (BossPhase10 == BossPhaseArrived) {
        BossPhaseTicks += 1;
        if (BossPhaseTicks > kBossArrivalCalls) {
            SelectTakeList(kBossTakeList);
            BossPhase10 = BossPhaseStage;
            EndBossPhase();
            WorldFrozen = 0;
        }
    }
}

void StartBossPhase() {
    ClearFieldForBoss();
    BossPhase10 = BossPhaseEntry;
    WorldFrozen = 1;
}

void ClearFieldForBoss() {
    for (int i = 0; i < ElementCount && i < kElementCount; ++i) {
        Element& e = ElementRecord(i);
        const LevelObject* object = ElementObject(e);
        const bool flying = e.actionState >= kActionFly && e.actionState <= kActionEscapeBack;
        if (flying || (object && object->cartridge >= 0)) e.y = kOutOfViewY;
    }
}

void EndBossPhase() {
    for (int i = 0; i < ElementCount && i < kElementCount; ++i) {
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
    ExtraTargets = p.krgbUp + kBossExtraTargets;
    ExtraTargetsDown = 0;
    ResetElementTimers();
}

bool BossEntryHoldsWorld() {
    return LevelNumber == kLastCampaignLevel &&
           (BossPhase10 == BossPhaseEntry || BossPhase10 == BossPhaseArrived);
}

void ClearBossLevelElements() {
    GaugeElements.fill(-1);
    GaugeProgressElements.fill(-1);
    JajoElement = MamaElement = ShakerElement = -1;
}

void ResetBossPhase() {
    BossPhase10 = BossPhaseNone;
}

void ResetBossPhaseState() {
    ResetBossPhase();
    BossPhaseTicks = 0;
    ClearBossLevelElements();
    SavedAppState = 0;
    SavedWorldFrozen = 0;
    NamedTargetHitCount = 0;
}

void FindBossLevelElements() {
    ClearBossLevelElements();
    if (LevelNumber != kLastCampaignLevel) return;
    char name[kElementNameSize];
    for (int k = 0; k < kBossPoleCount; ++k) {
        std::snprintf(name, sizeof name, "PALW%dE", k + 1);
        GaugeElements[At(k)] = FindElementByName(name);
    }
    JajoElement = FindElementByName(kJajoName);
    MamaElement = FindElementByName(kMotherHenName);
    for (int k = 0; k < kBossPoleCount; ++k) {
        std::snprintf(name, sizeof name, "PALW%dPR", k + 1);
        GaugeProgressElements[At(k)] = FindElementByName(name);
    }
    ShakerElement = FindElementByName(kShakerName);
}

void EnterBossKey() {
    SavedAppState = AppState;
    SavedWorldFrozen = WorldFrozen;
    AppState = kStateBossKey;
    WorldFrozen = 1;
    SoundSetVolume(ActiveMusicChannel, 0);
    SoundTogglePause(kMusicChannelB);
    SoundTogglePause(kMusicChannelA);
}

void LeaveBossKey() {
    WorldFrozen = SavedWorldFrozen;
    AppState = SavedAppState;
    SoundTogglePause(kMusicChannelA);
    SoundTogglePause(kMusicChannelB);
    SoundSetVolume(ActiveMusicChannel, MusicChannelFor(ActiveMusicChannel).volume);
}

void ReenterChNrElement() {
    const int period = LevelParams.chickenOnCh[1] * 60;
    if (period <= 0 || GameTick % static_cast<uint64_t>(period) != 0) return;
    int inPlay = 0, free = 0;
    std::array<int, kChickenSlots> candidates{};
    for (int k = 0; k < kChickenSlots; ++k) {
        const Element* chicken = Live(ChNrTable[At(k)]);
        if (!chicken) continue;
        if (chicken->flagBits & kFlagPlaysByItself) ++inPlay;
        if (chicken->flagBits == 0) candidates[At(free++)] = ChNrTable[At(k)];
    }
    // With no chicken out of play there is nothing to send back in.
    if (inPlay >= LevelParams.chickenOnCh[0] || free == 0) return;
    Element& chicken = ElementRecord(candidates[At(GameRand() % free)]);
    if (const LevelObject* object = ElementObject(chicken)) {
        chicken.x = static_cast<float>(object->newPosX);
        chicken.y = static_cast<float>(object->newPosY);
    }
    chicken.sequenceNumber = 0;
    chicken.recipeFrame = 0;
    chicken.insertionRecipeIndex = 0;
    chicken.flagBits = kFlagPlaysByItself;
}

void RunLevelScripts() {
    if (LevelNumber == kBonusLevel)
        ReenterChNrElement();
    else if (LevelNumber == kLastCampaignLevel && GameTick % kLevel10ScriptTicks == 0)
        RunLevel10Script();
}
std::array<int, kBossPoleCount> GaugeElements = {-1, -1, -1, -1, -1};
std::array<int, kBossPoleCount> GaugeProgressElements = {-1, -1, -1, -1, -1};
int JajoElement = -1;
int MamaElement = -1;
int ShakerElement = -1;
int SavedAppState = 0;
uint8_t SavedWorldFrozen = 0;
int BossPhase10 = BossPhaseNone;
int BossPhaseTicks = 0;
int HighScoreEntryThreshold = 0x7FFFFFFF;
int HighScoreTopThreshold = 0x7FFFFFFF;
int NamedTargetHitCount = 0;
void CountNamedTargetHit(int) {
    NamedTargetHitCount += 1;
}

namespace {

// Once per game each, over the music ducked to a fifth for the jingle's length.
void PlayJingleOnce(uint8_t& played, const char* name, int seconds) {
    if (played) return;
    played = 1;
    PlayJingle(name);
    DuckMusic(SettingsBlock.musicVolume / 5, seconds);
}

}  // namespace

void PlayHighScoreEntryJingle() {
    PlayJingleOnce(EntryJinglePlayed, "HIENTRY.PCM", 8);
}
void PlayHighScoreTopJingle() {
    PlayJingleOnce(TopJinglePlayed, "HIFIRST.PCM", 10);
}
