/*
 * Carries out the rules that objects and single levels need beyond plain motion: EXTRA sub-codes,
 * the classic time bonus, the boss change, the HUD meter parts and the scripts of particular
 * levels. Entry points given an element index first turn it into a record with Live and do nothing
 * when that fails. Effects that last several steps have no loop of their own: they pay one step
 * and move the recipe back, so that the recipe runs the same entry again. What must survive
 * between runs sits in LevelScripts and one counter array, both cleared by ResetLevelScriptState.
 */
#include "game/level_scripts.h"

#include <algorithm>
#include <cstddef>
#include <cstdio>
#include <cstring>

#include "frontend/game_hud.h"
#include "frontend/panels.h"
#include "frontend/screen_banner.h"
#include "game/boss_phase.h"
#include "game/combos.h"
#include "game/element_update.h"
#include "game/gameplay_assets.h"
#include "game/gift_carriers.h"
#include "game/hidden_targets.h"
#include "game/level_flow.h"
#include "game/play_rules.h"
#include "game/recipe_objects.h"
#include "game/render_frame.h"
#include "game/respawn.h"
#include "game/scene_effects.h"
#include "game/scoring.h"
#include "game/step_clocks.h"
#include "graphics/sprite.h"
#include "level/elements.h"
#include "level/level_objects.h"
#include "level/level_params.h"
#include "net/session.h"
#include "platform/diagnostics.h"
#include "platform/game_random.h"
#include "platform/input.h"
#include "platform/profile_store.h"
#include "platform/setup_state.h"
#include "platform/window_proc.h"
#include "sound/positional_sound.h"
#include "sound/sound_engine.h"

LevelScriptsState LevelScripts;

namespace {

constexpr int kEscapeKey = 1;
// Points codes of the HUD meter objects.
constexpr int kMeterBackCode = 851;
constexpr int kMeterFrameCode = 852;
constexpr int kMeterCode = 853;
constexpr int kFaceCode = 854;
constexpr float kHudHiddenY = 10502.0f;
constexpr float kClassicHiddenY = 10002.0f;
constexpr int kHudLeftOfCentre = 30;
constexpr int kHudAboveBottom = 72;
constexpr int kSunkBelowBottom = 1240;
constexpr int kLevelEndHudSteps = 10;
// The shaker.
constexpr int kShakeResetSeq = 10;
// Sequences above this one shake, so the first is 5.
constexpr int kShakeFromSeq = 4;
constexpr int kShakePhaseStep = 3;
// The menu scene's mascot shows its close-up on this recipe.
constexpr int kCloseUpRecipe = 2;
constexpr int kFlagJajo = 4;
constexpr int kMotherHenRecipe = 14;
// CLASSIC_OVER: the time bonus per second by difficulty, paid in steps of 10, 5 and 1 seconds.
constexpr std::array<int, 3> kSecondBonus = {10, 20, 35};
// Nests that a count-down popup may rise from lie in this screen range.
constexpr int kNestLeft = 51;
constexpr int kNestRightMargin = 101;
// Level 10's script runs on every seventh logic step.
constexpr int kLevel10ScriptTicks = 7;
constexpr int kChickenSlots = 8;
constexpr int kBossBar = 2;  // the bar of the object whose ENERGY third value is 3
constexpr int kShakerStartRecipe = 1;
constexpr int kJajoFieldOpenRecipe = 4;

size_t At(int i) {
    return static_cast<size_t>(i);
}

bool Named(const Element& el, const char* name) {
    return std::strncmp(el.name, name, kElementNameSize) == 0;
}

// Checks the index against both the number of elements in use and the table's size. The -1 of a
// failed name search gives null too, which lets Find pass its result straight in.
Element* Live(int e) {
    return e >= 0 && e < ElementTables.ElementCount && e < kElementCount ? &ElementRecord(e)
                                                                         : nullptr;
}

Element* Find(const char* name) {
    return Live(FindElementByName(name));
}

void PlayBonusSound() {
    if (GameplayAssets.BonusSound >= 0)
        SamplePlay(GameplayAssets.BonusSound, ScaleEffectsVolume(100), kCentrePan, 0);
}

void StopWhistle() {
    if (GameplayAssets.WhistleSound >= 0)
        SoundStop(SoundChannelId(kSampleChannel | GameplayAssets.WhistleSound));
}

// Held so that the update's own + 1 never reads an entry before the recipe's first.
void StepBack(Element& el, int entries) {
    // With recipeFrame 2 and 5 entries, 2 - 5 = -3 is held at -1, and the update's + 1 then lands
    // on entry 0.
    el.recipeFrame = ClampToShort(std::max(el.recipeFrame - entries, -1));
}

// The sprite a popup rises from: the named element's, else the element's own.
const Sprite* PopupSprite(const Element* named, const Element& own) {
    // Can still be null when neither element has a sprite; callers must check before they read a
    // position.
    const Sprite* s = named ? ElementSprite(*named) : nullptr;
    return s ? s : ElementSprite(own);
}

void Hide(Element& el, float y) {
    el.y = y;
    if (Sprite* s = ElementSprite(el)) s->visible = 0;
}

// --- HUD meter objects --------------------------------------------------------------------

void SinkWithMascot(Element& el) {
    el.x = static_cast<float>(Startup.ScreenWidth / 2 - kHudLeftOfCentre);
    const int c = Combos.MascotSinkCounter;
    // The fall grows with the square of the counter: 20 gives 20 pixels, 40 gives 80. The limit
    // below is first passed at 163, where 163 * 163 / 20 = 1328 puts y at 1256 below the screen's
    // bottom edge.
    const int y = Startup.ScreenHeight - kHudAboveBottom + (c >= 1 ? c * c / 20 : 0);
    el.y = static_cast<float>(y);
    if (y <= Startup.ScreenHeight + kSunkBelowBottom) {
        LevelScripts.MeterSinkSteps = 0;
    } else if (LevelScripts.MeterSinkSteps < kLevelEndHudSteps) {
        // Past the limit, ten calls go to the level-end HUD before the time-up panel opens. The
        // count is shared by the objects that sink, so it counts calls and not logic steps.
        LevelScripts.MeterSinkSteps += 1;
        EnterLevelEndHud(1);
    } else if (!Panels.TimeUpPanelShown) {
        PlayRules.LevelTimeUp = 1;
        OpenTimeUpPanel();
    }
}

// --- EXTRA sub-codes ------------------------------------------------------------------------

using ExtraHandler = void (*)(int element, int k);

void Nothing(int, int) {}

void CarrierExtra(int e, int k) {
    RunCarrierExtra(e, k);
}

// The popup of a count-down step: EXTRA 9 from a nest in view, EXTRA 19 from "NAK1".
void CountDownPopup(const Element& el, int k, int points) {
    const Sprite* s = nullptr;
    int dx = 60, dy = 60;
    if (k == 9) {
        // Only nests whose sprite lies in view are gathered, on a screen 800 wide those from 51 to
        // 699. The draw is made only when there is one, as a count of 0 would divide by zero.
        std::array<const Sprite*, kChTableSize> nests{};
        int count = 0;
        for (int i = 0; i < kChimneyCount; ++i) {
            const Element* nest = Live(ElementTables.ChIdxTable[At(i)]);
            const Sprite* ns = nest ? ElementSprite(*nest) : nullptr;
            if (ns && ns->screenX >= kNestLeft &&
                ns->screenX <= Startup.ScreenWidth - kNestRightMargin)
                nests[At(count++)] = ns;
        }
        if (count > 0) s = nests[At(GameRand() % count)];
        dx = 30;
        dy = -50;
    } else {
        s = PopupSprite(Find(kCountDownNestName), el);
    }
    // Without a nest in view the popup rises from the element itself. With no sprite at all the
    // points are still paid, at position 0, 0.
    if (!s) s = ElementSprite(el);
    const int x = s ? s->screenX + dx : 0, y = s ? s->screenY + dy : 0;
    AddScore(points, x, y);
}

// Pays the score up to its next thousand in falling steps, one per run of the entry.
void CountDown(int e, int k) {
    Element& el = ElementRecord(e);
    // Doubling must be off before the step is paid, or the award could overshoot the thousand that
    // the distance was measured to.
    Scoring.DoublePointsActive = 0;
    GameHud::DrainBonus();
    StopWhistle();
    // The double remainder keeps the distance within 1 to 1000 for negative scores too: -250
    // becomes 750, so 250 are left to 0. A score already on a thousand has distance 1000 and
    // starts on the next one.
    const int distance = 1000 - ((Scoring.Score % 1000) + 1000) % 1000;
    // An award pays at least 5: below that the thousand cannot be met exactly.
    if (distance < 5) return;
    // The largest step that still fits. From 12340 the distance is 660: six steps of 100 reach
    // 12940, one of 50 makes 12990 and one of 10 ends on 13000.
    LevelScripts.BonusStep = distance >= 100 ? 100 : distance >= 50 ? 50 : distance >= 10 ? 10 : 5;
    const int before = Scoring.Score;
    CountDownPopup(el, k, LevelScripts.BonusStep);
    PlayBonusSound();
    // Stepping back three entries brings the recipe round to this command again. It stops on a
    // full thousand, and also when AddScore changed nothing, since the count-down would otherwise
    // never end.
    if (Scoring.Score % 1000 != 0 && Scoring.Score != before) StepBack(el, 3);
}

void Pipes(int e, int) {
    const LevelObject* object = ElementObject(ElementRecord(e));
    const int v = object ? object->hen : -1;
    if (v < 1 || v > 24) return;
    // Values 1 to 24 form four groups of six, and every second group runs backwards. 9 gives group
    // 2 and sequence 13 - 9 = 4; 20 gives group 4 and sequence 25 - 20 = 5.
    const int group = (v - 1) / 6 + 1;
    const int seq = v <= 6 ? v : v <= 12 ? 13 - v : v <= 18 ? v - 12 : 25 - v;
    int chosen = -1;
    for (const char letter : {'A', 'B', 'C'}) {
        char name[16];
        std::snprintf(name, sizeof name, "PIPE%d%c", group, letter);
        chosen = FindElementByName(name);
        // Takes the first pipe of the group that rests at sequence 0. If none does, the last name
        // looked up stays chosen: a busy C pipe is started over, and a missing one leaves nothing
        // to start.
        if (chosen >= 0 && ElementRecord(chosen).sequenceNumber == 0) break;
    }
    if (Live(chosen) && SetRecipe(chosen, seq)) ElementRecord(chosen).recipeFrame = 0;
}

void Ring(int, int k) {
    auto& ring = k == 11 ? LevelScripts.ExtraRing11 : LevelScripts.ExtraRing12;
    // Marks the entry of the current tick, or the nearest earlier one that is still free, wrapping
    // from entry 0 to the last. When all are taken the call has no effect.
    const int position = static_cast<int>(StepClocks.GameTick % kExtraRingSize);
    for (int back = 0; back < kExtraRingSize; ++back) {
        uint8_t& flag = ring[At((position - back + kExtraRingSize) % kExtraRingSize)];
        if (!flag) {
            flag = 1;
            return;
        }
    }
}

void NestEggs(int, int k) {
    char names[3][16];
    const char* digit = k == 13 ? "" : nullptr;
    // Sub-code 13 uses the names without a digit, EGG_HHA to EGG_HHC; 14 gives digit 2, as in
    // EGG_HH2A, and so on up to 18 with digit 6.
    char d[2] = {static_cast<char>('0' + k - 12), 0};
    if (!digit) digit = d;
    for (int i = 0; i < 3; ++i)
        std::snprintf(names[i], sizeof names[i], "EGG_HH%s%c", digit, 'A' + i);
    // Every machine of a network game takes the same order.
    const int turn = Play.SinglePlayerFlag ? GameRand() % 3 : 0;
    // The turn only shifts where the three names begin; their cyclic order stays. Turn 1 passes B,
    // C, A.
    StartNextOfThree(names[turn], names[(turn + 1) % 3], names[(turn + 2) % 3]);
}

void Hidden(int, int k) {
    RaiseHiddenTargetForExtra(k);
}

void ComboGroups(int, int) {
    CheckComboGroups();
}

// The mother hen's energy in percent of her maximum; false without a maximum.
bool MotherHenPercent(const Element& hen, int& p) {
    if (hen.energyMaximum <= 0) return false;
    // Whole percent, rounded down: 1 of 300 counts as 0. The caller's value is left alone when the
    // function returns false.
    p = hen.energy * 100 / hen.energyMaximum;
    return true;
}

// One call counter per element, used in network games only.
std::array<int, kElementCount> RandomHealCalls{};

bool RandomHeal(int e) {
    const int b = LevelParams.mamaPar[1];
    if (b <= 0) return false;
    if (Play.SinglePlayerFlag) return GameRand() % b == 0;
    // No draw of its own in a network game: every b-th call, the same on every machine.
    int& calls = RandomHealCalls[At(e)];
    // With b = 4 the counter runs 1, 2, 3, 0, so the fourth call returns true. The single-player
    // draw above has the same rate on average.
    calls = (calls + 1) % b;
    return calls == 0;
}

void MotherHenChoice(int e, int) {
    Element& el = ElementRecord(e);
    const int m = FindElementByName(kMotherHenName);
    Element* hen = Live(m);
    int p = 0;
    if (!hen || !MotherHenPercent(*hen, p)) return;
    const auto& par = LevelParams.mamaPar;
    // RandomHeal is asked only below par[0], so calls made while her energy is higher do not move
    // its counter or draw a number.
    const bool low = p < par[0] && RandomHeal(e);
    // Mode is 0 until this branch has been taken, so the first choice always comes here, whatever
    // her energy. Later ones need energy below par[3] or the chance above. The element goes two
    // sequences on and the hen starts her own recipe; otherwise it goes one sequence on and she is
    // left as she is.
    if (low || p < par[3] || el.mode == 0) {
        SetRecipe(e, el.sequenceNumber + 2);
        el.mode = 1;
        if (SetRecipe(m, kMotherHenRecipe)) hen->recipeFrame = 0;
    } else {
        SetRecipe(e, el.sequenceNumber + 1);
    }
    el.recipeFrame = 0;
    ResetShots(e);
}

void MotherHenHeals(int, int) {
    Element* hen = Find(kMotherHenName);
    int p = 0;
    if (!hen || !MotherHenPercent(*hen, p)) return;
    const auto& par = LevelParams.mamaPar;
    // Below par[3] percent she gains par[4], otherwise par[2]. The sum is made in a wider type and
    // cut at her maximum before it goes back into the short field: 280 + 30 with a maximum of 300
    // stores 300.
    const long energy = static_cast<long>(hen->energy) + (p < par[3] ? par[4] : par[2]);
    hen->energy = ClampToShort(std::min<long>(energy, hen->energyMaximum));
}

// Sub-code -> handler; EXTRA 2 acts only in BY_SHOOT_BY_STEP.
constexpr int kExtraCount = 32;
// The position in the list is the sub-code, so entries cannot be moved or dropped. One missing at
// the end would be a null pointer, which RunExtraCommand would call.
constexpr std::array<ExtraHandler, kExtraCount> kExtraHandlers = {
    Nothing,          // 0
    Nothing,          // 1
    Nothing,          // 2 the boss transition
    CarrierExtra,     // 3 a gift of the first kind delivered
    CarrierExtra,     // 4 a gift of the second kind delivered
    CarrierExtra,     // 5 wait for the chimney
    CarrierExtra,     // 6 behind the chimney
    CarrierExtra,     // 7 away from the chimney
    CarrierExtra,     // 8 a wrong delivery
    CountDown,        // 9
    Pipes,            // 10
    Ring,             // 11
    Ring,             // 12
    NestEggs,         // 13
    NestEggs,         // 14
    NestEggs,         // 15
    NestEggs,         // 16
    NestEggs,         // 17
    NestEggs,         // 18
    CountDown,        // 19
    Hidden,           // 20
    ComboGroups,      // 21
    MotherHenChoice,  // 22
    MotherHenHeals,   // 23
    Nothing,          // 24
    Hidden,           // 25
    Hidden,           // 26
    Hidden,           // 27
    Hidden,           // 28
    Hidden,           // 29
    Hidden,           // 30
    Hidden,           // 31
};

void StartAt(int e, int recipe) {
    // The frame goes back to 0 only if the recipe was accepted; a refused one leaves the element
    // where it was.
    if (Live(e) && SetRecipe(e, recipe)) ElementRecord(e).recipeFrame = 0;
}

// Pairs of poles at sequence 1 release the prize between them; when all five are out, the
// golden egg's field opens once.
void RunLevel10Script() {
    Element* shaker = Live(BossPhase.ShakerElement);
    // Only a shaker resting at sequence 0 is started, so one already under way is not restarted
    // every seventh tick.
    if (shaker && shaker->sequenceNumber == 0 &&
        RecipeObjects.EnergyBarPercent[At(kBossBar)] < LevelParams.mamaPar[0])
        StartAt(BossPhase.ShakerElement, kShakerStartRecipe);
    struct Pair {
        int a, b, prize;
    };
    // Poles a and b, then the index of the prize they release. Poles 2 and 3 at sequence 1, for
    // example, set the points of prize 4 to 0.
    static constexpr Pair kPairs[] = {{0, 1, 1}, {1, 2, 0}, {2, 3, 4}, {3, 4, 3}, {0, 4, 2}};
    auto up = [](int k) {
        const Element* pole = Live(BossPhase.GaugeElements[At(k)]);
        return pole && pole->sequenceNumber == 1;
    };
    for (const Pair& p : kPairs)
        if (up(p.a) && up(p.b))
            if (Element* prize = Live(BossPhase.GaugeProgressElements[At(p.prize)]))
                prize->pointsToAward = 0;
    // Zero points mark a prize as released, and nothing here takes that back, so the pairs may
    // come up in different runs. A prize element that does not exist counts as not released and
    // keeps the field shut.
    for (int k = 0; k < 5; ++k) {
        const Element* prize = Live(BossPhase.GaugeProgressElements[At(k)]);
        if (!prize || prize->pointsToAward != 0) return;
    }
    Element* last = Live(BossPhase.GaugeProgressElements[4]);
    // The mode of the last prize serves as the latch: it is set to 1 below, and later runs leave
    // here.
    if (!last || last->mode != 0) return;
    StartAt(FindElementByName(kJajoFieldName), kJajoFieldOpenRecipe);
    if (Element* jajo = Live(BossPhase.JajoElement)) {
        jajo->destroyable = 1;
        jajo->flagBits = 0;
    }
    last->mode = 1;
}

}  // namespace

void ResetLevelScriptState() {
    LevelScripts.MeterSinkSteps = 0;
    LevelScripts.ShakePhase = 0;
    LevelScripts.BonusStep = 0;
    LevelScripts.BossTransition = 0;
    LevelScripts.IntroStartPrompt = 0;
    LevelScripts.ClassicOverSeen = 0;
    LevelScripts.ExtraRing11.fill(0);
    LevelScripts.ExtraRing12.fill(0);
    // Must be cleared with the rest: machines of a network game agree on the counted heals only if
    // they start from the same count.
    RandomHealCalls.fill(0);
    ResetGiftCarrierState();
}

void UpdateHudMeterObject(int element) {
    Element* live = Live(element);
    if (!live) return;
    Element& el = *live;
    if (Play.GameMode == kGameModeClassic) {
        Hide(el, kClassicHiddenY);
        return;
    }
    const int m = Combos.MascotMood;
    const int code = el.basePoints;
    if (Sprite* s = ElementSprite(el)) s->parallax = 0;
    if (code == kMeterBackCode || code == kMeterFrameCode) {
        el.recipeFrame = m == kMascotDown ? 1 : 0;
        if (code == kMeterBackCode && HudData.LevelEndHudActive) {
            Hide(el, kHudHiddenY);
            return;
        }
    } else if (code == kMeterCode && Combos.MascotMeterElement == -1) {
        // The first meter object seen registers itself and is settled once; the face below
        // registers on every call.
        Combos.MascotMeterElement = element;
        SettleMascotMeter();
    } else if (code == kFaceCode) {
        Combos.MascotFaceElement = element;
    }
    // Once the mascot is down the meter itself vanishes, while its frame and the face go on to
    // sink below.
    if (LevelFlow.DemoActive || Combos.LevelOver || (code == kMeterCode && m == kMascotDown)) {
        Hide(el, kHudHiddenY);
        return;
    }
    // Has to come before the usual placement, which would move the sinking parts to kHudHiddenY at
    // once when the level-end HUD is active.
    if (m == kMascotDown && (code == kMeterFrameCode || element == Combos.MascotFaceElement)) {
        SinkWithMascot(el);
        return;
    }
    el.x = static_cast<float>(Startup.ScreenWidth / 2 - kHudLeftOfCentre);
    el.y = HudData.LevelEndHudActive ? kHudHiddenY
                                     : static_cast<float>(Startup.ScreenHeight - kHudAboveBottom);
}

// Returns true only when the call has started a new campaign game; the gift carrier is then not
// walked. In all other cases the result is false.
bool RunObjectScriptsBeforeMotion(int element) {
    Element* live = Live(element);
    if (!live) return false;
    Element& el = *live;
    if (Named(el, kShakerName)) {
        // Sequence 10 is also above the shaking limit, so it restarts the phase and still shakes
        // in the same call, from phase 0.
        if (el.sequenceNumber == kShakeResetSeq) LevelScripts.ShakePhase = 0;
        if (el.sequenceNumber > kShakeFromSeq) {
            // The offsets are added to the position, not set, so they build up from call to call.
            // The x index runs at double speed: phase 90 reads entry 180 for x and 90 for y. In
            // steps of 3 the phase comes round after 120 calls.
            el.x += static_cast<float>(
                        SceneEffects.SineTable[At((2 * LevelScripts.ShakePhase) % 360)]) /
                    40.0f;
            el.y += static_cast<float>(SceneEffects.SineTable[At(LevelScripts.ShakePhase % 360)]) /
                    10.0f;
            LevelScripts.ShakePhase = (LevelScripts.ShakePhase + kShakePhaseStep) % 360;
        }
    }
    if (Play.LevelNumber == kMenuSceneLevel) {
        if (Named(el, kMenuMascotName))
            Rendering.MenuSceneCloseUp = el.sequenceNumber == kCloseUpRecipe ? 1 : 0;
        // The prompt must have been armed by ArmIntroStartPrompt; before that, Escape and the
        // mouse button do nothing here.
        if (LevelScripts.IntroStartPrompt &&
            (KeyPressed(kEscapeKey) || MainWindow.LeftButtonHeld)) {
            NewCampaignGame();
            return true;
        }
    }
    WalkGiftCarrier(element);
    return false;
}

void RunExtraCommand(int element, int k, int, int) {
    // Sub-codes outside the table are ignored, which also keeps the index below in range.
    if (!Live(element) || k < 0 || k >= kExtraCount) return;
    kExtraHandlers[At(k)](element, k);
}

void RunClassicOver(int element) {
    Element* live = Live(element);
    if (!live) return;
    Element& el = *live;
    const int clock = LevelFlow.LevelClock.load();
    // The end of the pay-out, and in other modes the only path. Classic mode marks the script as
    // seen and takes the element out of play; other modes open the results.
    if (clock < 1 || Play.GameMode != kGameModeClassic) {
        LevelFlow.LevelClockRunning = 1;
        Panels.LevelEndLock = 0;
        InitScreenBanner(Startup.ScreenWidth, Startup.ScreenHeight, kBannerNoName);
        if (Play.GameMode == kGameModeClassic) {
            LevelScripts.ClassicOverSeen = 1;
            el.flagBits = 0;
            el.destroyable = 0;
        } else {
            OpenIntermissionResults();
        }
        return;
    }
    // The clock is stopped while seconds are paid out, or the timer would count down the same
    // seconds that this function subtracts.
    LevelFlow.LevelClockRunning = 0;
    Panels.LevelEndLock = 1;
    if (Combos.AlarmPlaying) StopAlarm();
    Scoring.DoublePointsActive = 0;
    GameHud::DrainBonus();
    StopWhistle();
    const int difficulty = std::clamp(Profile.SettingsBlock.difficulty, 0, 2);
    // Each large step leaves at least one second, so the last is always a step of 1. A clock of 23
    // goes to 13, 3, 2, 1 and 0; at difficulty 1 that pays 200, 200 and three times 20, or 460.
    const int seconds = clock >= 11 ? 10 : clock >= 6 ? 5 : 1;
    LevelFlow.LevelClock.fetch_sub(seconds);
    const Sprite* s = PopupSprite(Find(kJajoName), el);
    const uint8_t reached = PlayRules.LevelTargetReached;
    // AddScore runs with this flag down, and the earlier value is put back right after it; the two
    // lines must stay around the call.
    PlayRules.LevelTargetReached = 0;
    AddScore(kSecondBonus[At(difficulty)] * seconds, s ? s->screenX + 90 : 0, s ? s->screenY : 0);
    PlayRules.LevelTargetReached = reached;
    PlayBonusSound();
    // Brings the recipe back to this command until the clock is below 1.
    StepBack(el, 5);
}

void ArmIntroStartPrompt() {
    LevelScripts.IntroStartPrompt = 1;
    Trace("intro prompt");
}

bool RunJajoRule(int element) {
    Element* live = Live(element);
    if (!live || !Named(*live, kJajoName) || !(live->flagBits & kFlagJajo) ||
        live->pointsToAward != 0)
        return false;
    Element* field = Find(kJajoFieldName);
    if (field && field->sequenceNumber == 0) {
        const int f = FindElementByName(kJajoFieldName);
        if (SetRecipe(f, 1)) field->recipeFrame = 0;
    }
    // Giving the points back ends the condition tested above, so the rule acts once each time they
    // drop to 0, as long as basePoints is not 0 itself.
    live->pointsToAward = live->basePoints;
    return true;
}

void RunBossTransition(int element) {
    Element* live = Live(element);
    if (!live) return;
    live->destroyable = 0;
    live->actionState = kActionByShootOne;
    LevelScripts.BossTransition = 1;
    // The flag is added to those she has, so her other flags stay.
    if (Element* hen = Find(kMotherHenName)) hen->flagBits |= kFlagPlaysByItself;
}

void ReenterChNrElement() {
    // The setting times 60 gives the ticks between two attempts: 5 means every 300th tick. Zero or
    // less turns the return off, and is tested first because it would be the divisor.
    const int period = LevelParams.chickenOnCh[1] * 60;
    if (period <= 0 || StepClocks.GameTick % static_cast<uint64_t>(period) != 0) return;
    int inPlay = 0, free = 0;
    std::array<int, kChickenSlots> candidates{};
    for (int k = 0; k < kChickenSlots; ++k) {
        const Element* chicken = Live(ElementTables.ChNrTable[At(k)]);
        if (!chicken) continue;
        if (chicken->flagBits & kFlagPlaysByItself) ++inPlay;
        // A candidate must have no flag at all. A chicken with other flags but not
        // kFlagPlaysByItself is neither counted as in play nor sent back.
        if (chicken->flagBits == 0) candidates[At(free++)] = ElementTables.ChNrTable[At(k)];
    }
    // With no chicken out of play there is nothing to send back in.
    if (inPlay >= LevelParams.chickenOnCh[0] || free == 0) return;
    // One chicken at most returns per period, even when several places are open.
    Element& chicken = ElementRecord(candidates[At(GameRand() % free)]);
    if (const LevelObject* object = ElementObject(chicken)) {
        chicken.x = static_cast<float>(object->newPosX);
        chicken.y = static_cast<float>(object->newPosY);
    }
    // Starts the chosen chicken from its first recipe entry, at its object's newPos if it has an
    // object and otherwise where it stands.
    chicken.sequenceNumber = 0;
    chicken.recipeFrame = 0;
    chicken.insertionRecipeIndex = 0;
    chicken.flagBits = kFlagPlaysByItself;
}

void RunLevelScripts() {
    if (Play.LevelNumber == kBonusLevel)
        ReenterChNrElement();
    else if (Play.LevelNumber == kLastCampaignLevel &&
             StepClocks.GameTick % kLevel10ScriptTicks == 0)
        RunLevel10Script();
}
