/*
 * Applies the timed rules of play to one shared PlayRules record: when flyers come back, when
 * double points start and stop, how cloud and sky layers drift and whether the level is over. The
 * entry points are called separately, and the record carries results from one to the next.
 * CountTargetsLeft leaves the target count and the few-left mark that RunTickRules reads on a
 * later call, while RunLevelEndTest acts on end flags set by other code. RunTickRules expects one
 * call for each GameTick value, since its modulo tests would fire again on a repeated tick.
 */
#include "game/play_rules.h"

#include "frontend/game_hud.h"
#include "frontend/panels.h"
#include "game/boss_phase.h"
#include "game/combos.h"
#include "game/gameplay_assets.h"
#include "game/hidden_targets.h"
#include "game/level_flow.h"
#include "game/level_start.h"
#include "game/respawn.h"
#include "game/scene_draw.h"
#include "game/scoring.h"
#include "game/step_clocks.h"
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

PlayRulesState PlayRules;

namespace {

// True on the machine that rules on respawns and element timers: the host, or a single-player
// game. A network guest skips those steps.
bool Deciding() {
    return SessionRoles.NetIsHost || Play.SinglePlayerFlag;
}

int LevelKind() {
    if (Play.LevelNumber < 0 || Play.LevelNumber >= kLevelKindCount) return 0;
    return PlayRules.LevelKindTable[Play.LevelNumber];
}

void OpenLevelStatistics() {
    OpenStatistics();
    GameHud::SetMode(2);
    PlayRules.StatsPending = 0;
}

// A period of 0 or less never matches its modulo rule.
bool OnPeriod(uint64_t tick, int64_t period) {
    // Testing the period first keeps the modulo from dividing by zero. Tick 0 matches every
    // positive period.
    return period > 0 && tick % static_cast<uint64_t>(period) == 0;
}

int SoundOk(int id) {
    return id >= 1 && id <= 199;
}

void PlayWhistle() {
    if (SoundOk(GameplayAssets.WhistleSound))
        SamplePlay(GameplayAssets.WhistleSound, GetEffectsVolume() * 3 / 4, kCentrePan, 0);
}

// RespawnDue works as a latch: it is set when the flyers left get down to the minimum and stays
// set over the following calls until the queue is empty. While it is set the deadline is pushed
// ahead on each call; once it is clear, a deadline that passes sets it again.
void RespawnPacing() {
    // waitStart is a percentage and the fraction is dropped: 12 flyers at 30 give 360 / 100 = 3.
    // The floor of 1 below keeps a small level from getting a minimum of 0.
    const int32_t wanted =
        static_cast<int32_t>(ElementTables.QueuedFlyerCount) * LevelParams.waitStart[0] / 100;
    PlayRules.MinFlyers = static_cast<int16_t>(wanted);
    if (PlayRules.MinFlyers < 1) PlayRules.MinFlyers = 1;
    const int queued = ElementTables.RespawnQueueLength;
    if (Play.GameMode == kGameModeClassic) {
        PlayRules.FlyersLeft = static_cast<int16_t>(ElementTables.QueuedFlyerCount - queued);
        if (PlayRules.FlyersLeft <= PlayRules.MinFlyers) PlayRules.RespawnDue = 1;
        if (queued == 0) PlayRules.RespawnDue = 0;
        if (PlayRules.RespawnDue) {
            PlayRules.RespawnDeadline = StepClocks.GameTick + 3600;
        } else if (StepClocks.GameTick > PlayRules.RespawnDeadline) {
            PlayRules.RespawnDue = 1;
            PlayRules.RespawnDeadline = StepClocks.GameTick + 3600;
        }
    } else {
        // Queued flyers are taken off the listed targets here, while CountTargetsLeft writes the
        // same field without that subtraction, so its value depends on which of the two ran last.
        PlayRules.TargetsListed = TargetsStillListed() - queued;
        const int inPlay = ElementTables.QueuedFlyerCount - queued;
        PlayRules.FlyersLeft = static_cast<int16_t>(
            inPlay < PlayRules.TargetsListed ? inPlay : PlayRules.TargetsListed);
        if (PlayRules.FlyersLeft < PlayRules.MinFlyers) PlayRules.RespawnDue = 1;
        if (queued == 0) PlayRules.RespawnDue = 0;
        if (PlayRules.RespawnDue) {
            PlayRules.RespawnDeadline =
                StepClocks.GameTick + (ElementTables.QueuedFlyerCount < 15 ? 600 : 1800);
        } else if (StepClocks.GameTick > PlayRules.RespawnDeadline) {
            PlayRules.RespawnDue = 1;
            PlayRules.RespawnDeadline =
                StepClocks.GameTick + (ElementTables.QueuedFlyerCount < 6 ? 600 : 1800);
        }
    }
    const bool onRound =
        OnPeriod(StepClocks.GameTick, static_cast<int64_t>(LevelParams.goTime) * 60);
    if ((onRound || StepClocks.GameTick > PlayRules.RespawnDeadline) &&
        (PlayRules.RespawnDue || PlayRules.FewTargetsLeft) && Deciding())
        ProcessRespawns();
}

void ThirtyTickRules() {
    AwardDelayedCombos();
    CheckComboGroups();
    CheckBonusGroups();

    if (Play.LevelNumber < kAfterBonusLevel) {  // the hidden-target levels
        // The flags are tested before and after the evaluation, so the jiggle sound plays only on
        // the pass that completes them.
        if (!AllBonusFlagsSet()) {
            EvalHitBonusesLevels5To7();
            if (AllBonusFlagsSet() && SoundOk(GameplayAssets.JiggleSound))
                SamplePlay(GameplayAssets.JiggleSound, GetEffectsVolume(), kCentrePan, 0);
        }
    }

    if (Play.SinglePlayerFlag) {
        if (Scoring.Score > BossPhase.HighScoreEntryThreshold) PlayHighScoreEntryJingle();
        if (Scoring.Score > BossPhase.HighScoreTopThreshold) PlayHighScoreTopJingle();
    }

    if (Play.GameMode == kGameModeArcade && StepClocks.GameTick > 120 && !PlayRules.LevelEndDecided)
        CheckLevelComplete();

    if (PlayRules.ThirtyTickCount % 3 == 0 && Deciding()) UpdateElementTimers();

    UpdateMascotLook();

    // DoublePointsActive keeps a full meter from starting the period again while it runs. The
    // multiplier rises by one, up to 3, and keeps that rise after the period; ResetPlayRules puts
    // it back to 1.
    if (GameHud::BonusMeter() > 8 && !Scoring.DoublePointsActive) {
        Scoring.DoublePointsActive = 1;
        PlayWhistle();
        PlayRules.DoublePointsEnd = StepClocks.GameTick + 900;
        if (Scoring.PointsMultiplier < 3) Scoring.PointsMultiplier += 1;
    }
    // The comparison is strict and comes every 30 ticks: a period started at tick 300 has its end
    // at 1200 and stops on the pass at 1230.
    if (Scoring.DoublePointsActive && StepClocks.GameTick > PlayRules.DoublePointsEnd) {
        Scoring.DoublePointsActive = 0;
        GameHud::DrainBonus();
        if (SoundOk(GameplayAssets.WhistleSound))
            SoundStop(SoundChannelId(kSampleChannel | GameplayAssets.WhistleSound));
    }

    PlayRules.ThirtyTickCount = static_cast<int16_t>(PlayRules.ThirtyTickCount + 1);
}

int CountMustKillInPlay() {
    int n = 0;
    for (int i = 0; i < ElementTables.ElementCount && i < kElementCount; ++i) {
        const Element& e = ElementTables.Elements[i];
        if (e.mustBeKilled && e.active && (!e.objUp || BossPhase.BossPhase10 != 0)) n += 1;
    }
    return n;
}

// A cloud leaving one side re-enters from beyond the other. A sky layer jumps by two image widths
// instead, which keeps two equally wide images joined: at width 800 an offset of 901 becomes -699,
// and a partner at 101 follows on its right edge without a gap.
void DriftLayer(LevelLayer& layer) {
    if (layer.cloud && OnPeriod(StepClocks.GameTick, layer.driftPeriod)) {
        if (PlayRules.DriftRight) {
            layer.offsetX += 1;
            if (layer.offsetX > 900) layer.offsetX = -layer.imageWidth;
        } else {
            layer.offsetX -= 1;
            if (layer.offsetX < -layer.imageWidth - 10) layer.offsetX = 900;
        }
    }
    if (layer.sky && OnPeriod(StepClocks.GameTick, layer.driftPeriod)) {
        if (PlayRules.DriftRight) {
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
        // With kind 2, LevelPoints 3000 and a base of 5000 the target is 11000. During a boss
        // phase the extra million lifts the target, so a score that has just reached it no longer
        // passes.
        int64_t target =
            static_cast<int64_t>(LevelKind()) * PlayRules.LevelPoints + PlayRules.LevelScoreBase;
        if (BossPhase.BossPhase10 != 0) target += 1000000;
        const bool passed = (Scoring.Score >= target && Play.LevelNumber != kMenuSceneLevel &&
                             Play.LevelNumber != kBonusLevel) ||
                            PlayRules.BonusLevelOver;
        if (!passed) {
            PlayRules.ClassicEndSteps = 0;
            return;
        }
        if (Play.LevelNumber != kLastCampaignLevel) PlayRules.LevelTargetReached = 1;
        if (Play.LevelNumber == kLastCampaignLevel) {
            if (BossPhase.BossPhase10 == 0) StartBossPhase();
            return;
        }
        // The first ten passing calls go to EnterLevelEndHud. After that the statistics wait until
        // StatsPending is set and no statistics panel is up, and clearing StatsPending makes them
        // open once.
        if (PlayRules.ClassicEndSteps < 10) {
            EnterLevelEndHud(0);
            PlayRules.ClassicEndSteps += 1;
        } else if (!Panels.LevelStatsActive && PlayRules.StatsPending) {
            OpenStatistics();
            PlayRules.StatsClock = LevelFlow.LevelClock.load();
            if (LevelKind() == 3) PlayRules.CarriedClock = LevelFlow.LevelClock.load();
            GameHud::SetMode(2);
            PlayRules.StatsPending = 0;
            PlayRules.BonusLevelOver = 0;
        }
        return;
    }
    if (!Combos.LevelOver) {
        PlayRules.ArcadeEndSteps = 0;
        return;
    }
    // The last campaign level skips the ten HUD calls. With StatsPending set it goes to the boss
    // phase first and reaches the statistics once BossDefeated is set, as ArcadeOver does.
    if (PlayRules.ArcadeEndSteps < 10 && Play.LevelNumber != kLastCampaignLevel) {
        EnterLevelEndHud(0);
        PlayRules.ArcadeEndSteps += 1;
    } else if (!Panels.LevelStatsActive && PlayRules.StatsPending) {
        if (Play.LevelNumber == kLastCampaignLevel && !PlayRules.BossDefeated) {
            if (BossPhase.BossPhase10 == 0) StartBossPhase();
        } else {
            OpenLevelStatistics();
        }
    }
}

void DriftSkyLayers() {
    if (StepClocks.WorldFrozen.load()) return;
    for (int i = 0; i < Layers(); ++i) {
        LevelLayer& layer = LayerTables.LevelLayers[i];
        if (layer.sky) DriftLayer(layer);
    }
}

void MoveLayers() {
    if (StepClocks.WorldFrozen.load()) return;
    for (int i = 0; i < Layers(); ++i) {
        LevelLayer& layer = LayerTables.LevelLayers[i];
        if (SceneEffects.LevelStartFadeTicks.load() <= 0) DriftLayer(layer);
        if (layer.flightState != 1) continue;
        if (layer.flightSound >= 0) {
            if (SoundOk(layer.flightSound))
                SamplePlay(layer.flightSound, GetEffectsVolume(), kCentrePan, 0);
            layer.flightSound = -1;
        }
        // A positive flightSpeedY lowers offsetY, and the gain of 5 per advanced frame speeds that
        // up until the layer passes -15000 and its flight ends in state 2. The casts drop
        // fractions, so a speed of 3 at TimeScale 0.25 moves nothing.
        layer.offsetY -=
            static_cast<int>(static_cast<float>(layer.flightSpeedY) * StepClocks.TimeScale);
        if (StepClocks.FrameAdvanced) layer.flightSpeedY += 5;
        layer.offsetX +=
            static_cast<int>(static_cast<float>(layer.flightSpeedX) * StepClocks.TimeScale);
        if (layer.offsetY < -15000) layer.flightState = 2;
    }
}

void RunTickRules() {
    RespawnPacing();
    if (StepClocks.GameTick % 30 == 0) ThirtyTickRules();
    // Setting the new deadline before AutoHitTick lets one that is set during that call stand.
    // IsDead also moves this deadline, to 240 or 600 ticks ahead, so a kill holds off the next
    // automatic hit.
    if (Play.SinglePlayerFlag && Play.GameMode == kGameModeArcade &&
        PlayRules.TargetsLeftShown < 11 && BossPhase.BossPhase10 == 0 && !PlayRules.LevelTimeUp &&
        StepClocks.GameTick > Scoring.AutoHitDeadline) {
        Scoring.AutoHitDeadline = StepClocks.GameTick + 240;
        AutoHitTick();
    }
    if (StepClocks.GameTick % 7 == 0 && Play.GameMode == kGameModeArcade &&
        !Panels.LevelStatsActive)
        UpdateMascotMeter(Combos.FrankPower);
    // Lowers the mascot's face and meter off the HUD once it has gone down.
    if (Combos.MascotMood == kMascotDown) Combos.MascotSinkCounter += 1;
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
    PlayRules.TargetsListed = (Play.LevelNumber == kLastCampaignLevel && BossPhase.BossPhase10 != 0)
                                  ? 0
                                  : TargetsStillListed();
    PlayRules.CountedInPlay = CountMustKillInPlay();
    // With 10 listed, 4 extra targets and 2 of them down, the figure is 10 + 4 - 2 - 3 = 9.
    PlayRules.TargetsLeftShown =
        PlayRules.TargetsListed + PlayRules.ExtraTargets - PlayRules.ExtraTargetsDown - 3;
    if (PlayRules.TargetsLeftShown < 0) PlayRules.TargetsLeftShown = 0;
    if (!(Play.LevelNumber == kLastCampaignLevel &&
          (BossPhase.BossPhase10 == 2 || BossPhase.BossPhase10 == 3))) {
        GameHud::SetNumber(PlayRules.HudCountMinusOne && PlayRules.TargetsLeftShown > 0
                               ? PlayRules.TargetsLeftShown - 1
                               : PlayRules.TargetsLeftShown);
    }
    // 3 listed and 2 in play give 5 and set the mark. It then stays, even if the count rises
    // again, until ClearLevelEndFlags.
    if (PlayRules.TargetsListed + PlayRules.CountedInPlay < 6) PlayRules.FewTargetsLeft = 1;
}

void ClearLevelEndFlags() {
    PlayRules.FewTargetsLeft = 0;
    PlayRules.LevelEndDecided = 0;
    PlayRules.LevelTimeUp = 0;
}

void ResetPlayRulesState() {
    // The level-start values include the scoring's double points and multiplier.
    ResetPlayRules();
    // The assignment restores what ResetPlayRules leaves alone, such as LevelScoreBase and
    // StatsPending, while that call is needed for the fields in Scoring.
    PlayRules = PlayRulesState{};
}

void ResetTargetAndDrift() {
    PlayRules.DriftRight = GameRand() % 2 == 0 ? 1 : 0;
    PlayRules.LevelTargetReached = 0;
}

void ResetExtraTargets() {
    PlayRules.ExtraTargetsDown = 0;
    PlayRules.ExtraTargets = 0;
    for (int t = 0; t < LevelObjectTables.TakeOnlyCount && t < kTakeOnlyCount; ++t)
        if (LevelObjectTables.TakeOnly[t].mustKillPresent)
            PlayRules.ExtraTargets += LevelObjectTables.TakeOnly[t].wanted;
}

void ResetPlayRules() {
    PlayRules.BonusLevelOver = 0;
    PlayRules.LevelTargetReached = 0;
    PlayRules.ClassicEndSteps = 0;
    PlayRules.ArcadeEndSteps = 0;
    ClearLevelEndFlags();
    PlayRules.RespawnDue = 0;
    // A deadline of 0 has passed at tick 1, so the first RespawnPacing call from then on sets
    // RespawnDue.
    PlayRules.RespawnDeadline = 0;
    PlayRules.HudCountMinusOne = 0;
    // The start value lies well above the limit of 11 in RunTickRules, which keeps automatic hits
    // off until CountTargetsLeft has put in a real count.
    PlayRules.TargetsLeftShown = 110;
    PlayRules.ThirtyTickCount = 0;
    // A double-points period never runs on into the next level.
    Scoring.DoublePointsActive = 0;
    PlayRules.DoublePointsEnd = 0;
    Scoring.PointsMultiplier = 1;
}
