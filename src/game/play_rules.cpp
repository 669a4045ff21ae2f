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
    return NetIsHost || SinglePlayerFlag;
}

int LevelKind() {
    if (LevelNumber < 0 || LevelNumber >= kLevelKindCount) return 0;
    return LevelKindTable[LevelNumber];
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
    const int32_t wanted = static_cast<int32_t>(QueuedFlyerCount) * LevelParams.waitStart[0] / 100;
    MinFlyers = static_cast<int16_t>(wanted);
    if (MinFlyers < 1) MinFlyers = 1;
    const int queued = RespawnQueueLength;
    if (GameMode == kGameModeClassic) {
        FlyersLeft = static_cast<int16_t>(QueuedFlyerCount - queued);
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
        const int inPlay = QueuedFlyerCount - queued;
        FlyersLeft = static_cast<int16_t>(inPlay < TargetsListed ? inPlay : TargetsListed);
        if (FlyersLeft < MinFlyers) RespawnDue = 1;
        if (queued == 0) RespawnDue = 0;
        if (RespawnDue) {
            RespawnDeadline = GameTick + (QueuedFlyerCount < 15 ? 600 : 1800);
        } else if (GameTick > RespawnDeadline) {
            RespawnDue = 1;
            RespawnDeadline = GameTick + (QueuedFlyerCount < 6 ? 600 : 1800);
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

    if (LevelNumber < kAfterBonusLevel) {  // the hidden-target levels
        if (!AllBonusFlagsSet()) {
            EvalHitBonusesLevels5To7();
            if (AllBonusFlagsSet() && SoundOk(JiggleSound))
                SamplePlay(JiggleSound, GetEffectsVolume(), kCentrePan, 0);
        }
    }

    if (SinglePlayerFlag) {
        if (Score > BossPhase.HighScoreEntryThreshold) PlayHighScoreEntryJingle();
        if (Score > BossPhase.HighScoreTopThreshold) PlayHighScoreTopJingle();
    }

    if (GameMode == kGameModeArcade && GameTick > 120 && !LevelEndDecided) CheckLevelComplete();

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
    for (int i = 0; i < ElementCount && i < kElementCount; ++i) {
        const Element& e = Elements[i];
        if (e.mustBeKilled && e.active && (!e.objUp || BossPhase.BossPhase10 != 0)) n += 1;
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
    return LayerCount < 0 ? 0 : LayerCount > kLevelLayerCount ? kLevelLayerCount : LayerCount;
}

}  // namespace

void RunLevelEndTest() {
    if (GameMode == kGameModeClassic) {
        int64_t target = static_cast<int64_t>(LevelKind()) * LevelPoints + LevelScoreBase;
        if (BossPhase.BossPhase10 != 0) target += 1000000;
        const bool passed =
            (Score >= target && LevelNumber != kMenuSceneLevel && LevelNumber != kBonusLevel) ||
            BonusLevelOver;
        if (!passed) {
            ClassicEndSteps = 0;
            return;
        }
        if (LevelNumber != kLastCampaignLevel) LevelTargetReached = 1;
        if (LevelNumber == kLastCampaignLevel) {
            if (BossPhase.BossPhase10 == 0) StartBossPhase();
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
    if (ArcadeEndSteps < 10 && LevelNumber != kLastCampaignLevel) {
        EnterLevelEndHud(0);
        ArcadeEndSteps += 1;
    } else if (!LevelStatsActive && StatsPending) {
        if (LevelNumber == kLastCampaignLevel && !BossDefeated) {
            if (BossPhase.BossPhase10 == 0) StartBossPhase();
        } else {
            OpenLevelStatistics();
        }
    }
}

void DriftSkyLayers() {
    if (WorldFrozen.load()) return;
    for (int i = 0; i < Layers(); ++i) {
        LevelLayer& layer = LevelLayers[i];
        if (layer.sky) DriftLayer(layer);
    }
}

void MoveLayers() {
    if (WorldFrozen.load()) return;
    for (int i = 0; i < Layers(); ++i) {
        LevelLayer& layer = LevelLayers[i];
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
    if (SinglePlayerFlag && GameMode == kGameModeArcade && TargetsLeftShown < 11 &&
        BossPhase.BossPhase10 == 0 && !LevelTimeUp && GameTick > AutoHitDeadline) {
        AutoHitDeadline = GameTick + 240;
        AutoHitTick();
    }
    if (GameTick % 7 == 0 && GameMode == kGameModeArcade && !LevelStatsActive)
        UpdateMascotMeter(FrankPower);
    // Lowers the mascot's face and meter off the HUD once it has gone down.
    if (MascotMood == kMascotDown) MascotSinkCounter += 1;
}

int TargetsStillListed() {
    if (!CurrentTakeList || !CurrentTakeListCount) return 0;
    int sum = 0;
    const int count = *CurrentTakeListCount < kTakeListSize ? *CurrentTakeListCount : kTakeListSize;
    for (int i = 0; i < count; ++i) sum += CurrentTakeList[i].remaining;
    return sum;
}

int ElementsInPlay() {
    return CountMustKillInPlay();
}

void CountTargetsLeft() {
    TargetsListed = (LevelNumber == kLastCampaignLevel && BossPhase.BossPhase10 != 0)
                        ? 0
                        : TargetsStillListed();
    CountedInPlay = CountMustKillInPlay();
    TargetsLeftShown = TargetsListed + ExtraTargets - ExtraTargetsDown - 3;
    if (TargetsLeftShown < 0) TargetsLeftShown = 0;
    if (!(LevelNumber == kLastCampaignLevel &&
          (BossPhase.BossPhase10 == 2 || BossPhase.BossPhase10 == 3))) {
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
    for (int t = 0; t < TakeOnlyCount && t < kTakeOnlyCount; ++t)
        if (TakeOnly[t].mustKillPresent) ExtraTargets += TakeOnly[t].wanted;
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
