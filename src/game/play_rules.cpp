#include "game/play_rules.h"

#include "frontend/game_hud.h"
#include "frontend/panels.h"
#include "game/boss_phase.h"
#include "game/combos.h"
#include "game/gameplay_assets.h"
#include "game/hidden_targets.h"
#include "game/level_flow.h"
#include "game/level_start.h"
#include "game/logic_step.h"
#include "game/respawn.h"
#include "game/scene_draw.h"
#include "game/scoring.h"
#include "level/elements.h"
#include "level/level_layers.h"
#include "level/level_objects.h"
#include "level/level_params.h"
#include "net/session.h"
#include "platform/game_random.h"
#include "platform/profile_store.h"
#include "platform/setup_state.h"
#include "sound/positional_sound.h"
#include "sound/sound_engine.h"

uint8_t BossDefeated = 0;
uint8_t BonusLevelOver = 0;
uint8_t LevelTargetReached = 0;
int LevelScoreBase = 0;
uint8_t StatsPending = 0;
int ClassicEndSteps = 0;
int ArcadeEndSteps = 0;
int StatsClock = 0;
int CarriedClock = 0;
uint8_t LevelEndDecided = 0;
uint8_t LevelTimeUp = 0;
uint8_t DriftRight = 0;
uint8_t RespawnDue = 0;
uint64_t RespawnDeadline = 0;
int16_t MinFlyers = 0;
int16_t FlyersLeft = 0;
int TargetsListed = 0;
int CountedInPlay = 0;
int TargetsLeftShown = 110;
int ExtraTargets = 0;
int ExtraTargetsDown = 0;
uint8_t HudCountMinusOne = 0;
uint8_t FewTargetsLeft = 0;
int16_t ThirtyTickCount = 0;
uint64_t DoublePointsEnd = 0;
int LevelPoints = 3000;

std::array<int16_t, kLevelKindCount> LevelKindTable = {1, 1, 2, 3, 4, 1, 3, 2, 4, 5, 6, 5,
                                                       0, 0, 0, 0, 0, 0, 0, 0, 2, 2, 1};

namespace {

bool Deciding() {
    return SessionRoles.NetIsHost || Play.SinglePlayerFlag;
}

int LevelKind() {
    if (Play.LevelNumber < 0 || Play.LevelNumber >= kLevelKindCount) return 0;
    return LevelKindTable[Play.LevelNumber];
}

void OpenLevelStatistics() {
    OpenStatistics();
    GameHud::SetMode(2);
    StatsPending = 0;
}

// A period of 0 or less never matches its modulo rule.
bool OnPeriod(uint64_t tick, int64_t period) {
    return period > 0 && tick % static_cast<uint64_t>(period) == 0;
}

int SoundOk(int id) {
    return id >= 1 && id <= 199;
}

void PlayWhistle() {
    if (SoundOk(WhistleSound)) SamplePlay(WhistleSound, GetEffectsVolume() * 3 / 4, kCentrePan, 0);
}

void RespawnPacing() {
    const int32_t wanted =
        static_cast<int32_t>(ElementTables.QueuedFlyerCount) * LevelParams.waitStart[0] / 100;
    MinFlyers = static_cast<int16_t>(wanted);
    if (MinFlyers < 1) MinFlyers = 1;
    const int queued = ElementTables.RespawnQueueLength;
    if (Play.GameMode == kGameModeClassic) {
        FlyersLeft = static_cast<int16_t>(ElementTables.QueuedFlyerCount - queued);
        if (FlyersLeft <= MinFlyers) RespawnDue = 1;
        if (queued == 0) RespawnDue = 0;
        if (RespawnDue) {
            RespawnDeadline = GameTick + 3600;
        } else if (GameTick > RespawnDeadline) {
            RespawnDue = 1;
            RespawnDeadline = GameTick + 3600;
        }
    } else {
        TargetsListed = TargetsStillListed() - queued;
        const int inPlay = ElementTables.QueuedFlyerCount - queued;
        FlyersLeft = static_cast<int16_t>(inPlay < TargetsListed ? inPlay : TargetsListed);
        if (FlyersLeft < MinFlyers) RespawnDue = 1;
        if (queued == 0) RespawnDue = 0;
        if (RespawnDue) {
            RespawnDeadline = GameTick + (ElementTables.QueuedFlyerCount < 15 ? 600 : 1800);
        } else if (GameTick > RespawnDeadline) {
            RespawnDue = 1;
            RespawnDeadline = GameTick + (ElementTables.QueuedFlyerCount < 6 ? 600 : 1800);
        }
    }
    const bool onRound = OnPeriod(GameTick, static_cast<int64_t>(LevelParams.goTime) * 60);
    if ((onRound || GameTick > RespawnDeadline) && (RespawnDue || FewTargetsLeft) && Deciding())
        ProcessRespawns();
}

void ThirtyTickRules() {
    AwardDelayedCombos();
    CheckComboGroups();
    CheckBonusGroups();

    if (Play.LevelNumber < kAfterBonusLevel) {  // the hidden-target levels
        if (!AllBonusFlagsSet()) {
            EvalHitBonusesLevels5To7();
            if (AllBonusFlagsSet() && SoundOk(JiggleSound))
                SamplePlay(JiggleSound, GetEffectsVolume(), kCentrePan, 0);
        }
    }

    if (Play.SinglePlayerFlag) {
        if (Score > HighScoreEntryThreshold) PlayHighScoreEntryJingle();
        if (Score > HighScoreTopThreshold) PlayHighScoreTopJingle();
    }

    if (Play.GameMode == kGameModeArcade && GameTick > 120 && !LevelEndDecided)
        CheckLevelComplete();

    if (ThirtyTickCount % 3 == 0 && Deciding()) UpdateElementTimers();

    UpdateMascotLook();

    if (GameHud::BonusMeter() > 8 && !DoublePointsActive) {
        DoublePointsActive = 1;
        PlayWhistle();
        DoublePointsEnd = GameTick + 900;
        if (PointsMultiplier < 3) PointsMultiplier += 1;
    }
    if (DoublePointsActive && GameTick > DoublePointsEnd) {
        DoublePointsActive = 0;
        GameHud::DrainBonus();
        if (SoundOk(WhistleSound)) SoundStop(SoundChannelId(kSampleChannel | WhistleSound));
    }

    ThirtyTickCount = static_cast<int16_t>(ThirtyTickCount + 1);
}

int CountMustKillInPlay() {
    int n = 0;
    for (int i = 0; i < ElementTables.ElementCount && i < kElementCount; ++i) {
        const Element& e = ElementTables.Elements[i];
        if (e.mustBeKilled && e.active && (!e.objUp || BossPhase10 != 0)) n += 1;
    }
    return n;
}

void DriftLayer(LevelLayer& layer) {
    if (layer.cloud && OnPeriod(GameTick, layer.driftPeriod)) {
        if (DriftRight) {
            layer.offsetX += 1;
            if (layer.offsetX > 900) layer.offsetX = -layer.imageWidth;
        } else {
            layer.offsetX -= 1;
            if (layer.offsetX < -layer.imageWidth - 10) layer.offsetX = 900;
        }
    }
    if (layer.sky && OnPeriod(GameTick, layer.driftPeriod)) {
        if (DriftRight) {
            layer.offsetX += 1;
            if (layer.offsetX >= 901) layer.offsetX -= 2 * layer.imageWidth;
        } else {
            layer.offsetX -= 1;
            if (layer.offsetX < -layer.imageWidth - 10) layer.offsetX += 2 * layer.imageWidth;
        }
    }
}

int Layers() {
    return LayerTables.LayerCount < 0                  ? 0
           : LayerTables.LayerCount > kLevelLayerCount ? kLevelLayerCount
                                                       : LayerTables.LayerCount;
}

}  // namespace

void RunLevelEndTest() {
    if (Play.GameMode == kGameModeClassic) {
        int64_t target = static_cast<int64_t>(LevelKind()) * LevelPoints + LevelScoreBase;
        if (BossPhase10 != 0) target += 1000000;
        const bool passed = (Score >= target && Play.LevelNumber != kMenuSceneLevel &&
                             Play.LevelNumber != kBonusLevel) ||
                            BonusLevelOver;
        if (!passed) {
            ClassicEndSteps = 0;
            return;
        }
        if (Play.LevelNumber != kLastCampaignLevel) LevelTargetReached = 1;
        if (Play.LevelNumber == kLastCampaignLevel) {
            if (BossPhase10 == 0) StartBossPhase();
            return;
        }
        if (ClassicEndSteps < 10) {
            EnterLevelEndHud(0);
            ClassicEndSteps += 1;
        } else if (!LevelStatsActive && StatsPending) {
            OpenStatistics();
            StatsClock = LevelClock.load();
            if (LevelKind() == 3) CarriedClock = LevelClock.load();
            GameHud::SetMode(2);
            StatsPending = 0;
            BonusLevelOver = 0;
        }
        return;
    }
    if (!LevelOver) {
        ArcadeEndSteps = 0;
        return;
    }
    if (ArcadeEndSteps < 10 && Play.LevelNumber != kLastCampaignLevel) {
        EnterLevelEndHud(0);
        ArcadeEndSteps += 1;
    } else if (!LevelStatsActive && StatsPending) {
        if (Play.LevelNumber == kLastCampaignLevel && !BossDefeated) {
            if (BossPhase10 == 0) StartBossPhase();
        } else {
            OpenLevelStatistics();
        }
    }
}

void DriftSkyLayers() {
    if (WorldFrozen.load()) return;
    for (int i = 0; i < Layers(); ++i) {
        LevelLayer& layer = LayerTables.LevelLayers[i];
        if (layer.sky) DriftLayer(layer);
    }
}

void MoveLayers() {
    if (WorldFrozen.load()) return;
    for (int i = 0; i < Layers(); ++i) {
        LevelLayer& layer = LayerTables.LevelLayers[i];
        if (LevelStartFadeTicks.load() <= 0) DriftLayer(layer);
        if (layer.flightState != 1) continue;
        if (layer.flightSound >= 0) {
            if (SoundOk(layer.flightSound))
                SamplePlay(layer.flightSound, GetEffectsVolume(), kCentrePan, 0);
            layer.flightSound = -1;
        }
        layer.offsetY -= static_cast<int>(static_cast<float>(layer.flightSpeedY) * TimeScale);
        if (FrameAdvanced) layer.flightSpeedY += 5;
        layer.offsetX += static_cast<int>(static_cast<float>(layer.flightSpeedX) * TimeScale);
        if (layer.offsetY < -15000) layer.flightState = 2;
    }
}

void RunTickRules() {
    RespawnPacing();
    if (GameTick % 30 == 0) ThirtyTickRules();
    if (Play.SinglePlayerFlag && Play.GameMode == kGameModeArcade && TargetsLeftShown < 11 &&
        BossPhase10 == 0 && !LevelTimeUp && GameTick > AutoHitDeadline) {
        AutoHitDeadline = GameTick + 240;
        AutoHitTick();
    }
    if (GameTick % 7 == 0 && Play.GameMode == kGameModeArcade && !LevelStatsActive)
        UpdateMascotMeter(FrankPower);
    // Lowers the mascot's face and meter off the HUD once it has gone down.
    if (MascotMood == kMascotDown) MascotSinkCounter += 1;
}

int TargetsStillListed() {
    if (!LevelObjectTables.CurrentTakeList || !LevelObjectTables.CurrentTakeListCount) return 0;
    int sum = 0;
    const int count = *LevelObjectTables.CurrentTakeListCount < kTakeListSize
                          ? *LevelObjectTables.CurrentTakeListCount
                          : kTakeListSize;
    for (int i = 0; i < count; ++i) sum += LevelObjectTables.CurrentTakeList[i].remaining;
    return sum;
}

int ElementsInPlay() {
    return CountMustKillInPlay();
}

void CountTargetsLeft() {
    TargetsListed =
        (Play.LevelNumber == kLastCampaignLevel && BossPhase10 != 0) ? 0 : TargetsStillListed();
    CountedInPlay = CountMustKillInPlay();
    TargetsLeftShown = TargetsListed + ExtraTargets - ExtraTargetsDown - 3;
    if (TargetsLeftShown < 0) TargetsLeftShown = 0;
    if (!(Play.LevelNumber == kLastCampaignLevel && (BossPhase10 == 2 || BossPhase10 == 3))) {
        GameHud::SetNumber(HudCountMinusOne && TargetsLeftShown > 0 ? TargetsLeftShown - 1
                                                                    : TargetsLeftShown);
    }
    if (TargetsListed + CountedInPlay < 6) FewTargetsLeft = 1;
}

void ClearLevelEndFlags() {
    FewTargetsLeft = 0;
    LevelEndDecided = 0;
    LevelTimeUp = 0;
}

void ResetPlayRulesState() {
    ResetPlayRules();
    BossDefeated = 0;
    LevelScoreBase = 0;
    StatsPending = 0;
    StatsClock = 0;
    CarriedClock = 0;
    DriftRight = 0;
    MinFlyers = FlyersLeft = 0;
    TargetsListed = CountedInPlay = 0;
    ExtraTargets = ExtraTargetsDown = 0;
    LevelPoints = kDefaultLevelPoints;
}

void ResetTargetAndDrift() {
    DriftRight = GameRand() % 2 == 0 ? 1 : 0;
    LevelTargetReached = 0;
}

void ResetExtraTargets() {
    ExtraTargetsDown = 0;
    ExtraTargets = 0;
    for (int t = 0; t < LevelObjectTables.TakeOnlyCount && t < kTakeOnlyCount; ++t)
        if (LevelObjectTables.TakeOnly[t].mustKillPresent)
            ExtraTargets += LevelObjectTables.TakeOnly[t].wanted;
}

void ResetPlayRules() {
    BonusLevelOver = 0;
    LevelTargetReached = 0;
    ClassicEndSteps = 0;
    ArcadeEndSteps = 0;
    ClearLevelEndFlags();
    RespawnDue = 0;
    RespawnDeadline = 0;
    HudCountMinusOne = 0;
    TargetsLeftShown = 110;
    ThirtyTickCount = 0;
    // A double-points period never runs on into the next level.
    DoublePointsActive = 0;
    DoublePointsEnd = 0;
    PointsMultiplier = 1;
}
