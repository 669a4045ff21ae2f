/*
 * Carries out the commands written into element recipes. RunRecipeCommand looks the code up in
 * kCommands and calls the handler with the element index and the RecipeStep. Handlers change that
 * element, start other elements found by name, or leave marks in shared records such as PlayRules,
 * Scoring and Respawn for the play rules to act on. They report back to the caller through
 * endRecipe and endUpdate in the step. Handlers that pick a recipe or an element at random in
 * single player make a fixed choice or do nothing in a network game.
 */
#include "game/recipe_commands.h"

#include <algorithm>
#include <array>
#include <cmath>
#include <cstddef>
#include <cstring>

#include "frontend/game_hud.h"
#include "frontend/panels.h"
#include "game/camera.h"
#include "game/element_sounds.h"
#include "game/element_update.h"
#include "game/flight.h"
#include "game/game_clock.h"
#include "game/gift_carriers.h"
#include "game/hidden_targets.h"
#include "game/level_flow.h"
#include "game/level_scripts.h"
#include "game/level_start.h"
#include "game/logic_step.h"
#include "game/play_rules.h"
#include "game/recipe_objects.h"
#include "game/respawn.h"
#include "game/scoring.h"
#include "game/star_fields.h"
#include "game/step_clocks.h"
#include "game/world_transforms.h"
#include "graphics/frame_pacing.h"
#include "graphics/sprite.h"
#include "level/combos.h"
#include "level/elements.h"
#include "level/level_layers.h"
#include "level/level_objects.h"
#include "level/level_params.h"
#include "level/level_resources.h"
#include "net/session.h"
#include "platform/game_random.h"
#include "sound/music_manager.h"

namespace {

// After ten rejected draws SeqChooseRnd uses the last value drawn all the same, so the loop always
// ends.
constexpr int kChooseTries = 10;
constexpr int kRunAtBusyLimit = 30;
constexpr int kRunAtStartFrames = 5;
constexpr int16_t kStartedMotionY = -5;
constexpr float kArcadeOverX = 16000.0f;
constexpr float kOffStageY = 10000.0f;
constexpr int kQuakeTicks = 60;
constexpr int kScrollRight = 2;

size_t At(int i) {
    return static_cast<size_t>(i);
}

Element& El(int e) {
    return ElementRecord(e);
}

// The element a command's name argument names, or -1 (also for an index outside the names).
int NamedElement(int nameIndex) {
    if (nameIndex < 0 || nameIndex >= kRecipeRunNameCount) return -1;
    const auto& name = RecipeTables.RecipeRunNames[At(nameIndex)];
    char buffer[kRecipeRunNameSize + 1] = {};
    // A stored name may fill its array with no terminator; the extra zero byte in buffer ends the
    // copy.
    std::memcpy(buffer, name.data(), strnlen(name.data(), name.size()));
    const int e = FindElementByName(buffer);
    return e >= 0 && e < ElementTables.ElementCount && e < kElementCount ? e : -1;
}

const ChooseList* ChooseListAt(int t) {
    if (t < 0 || t >= kChooseListCount) return nullptr;
    const ChooseList& list = RecipeTables.ChooseTable[At(t)];
    return list.count > 0 ? &list : nullptr;
}
// Needs a list with at least one value, as ChooseListAt hands out, because clamp has no valid
// range for an empty one.
int ListValue(const ChooseList& list, int k) {
    const int count = std::min<int>(list.count, kChooseListValues);
    return list.values[At(std::clamp(k, 0, count - 1))];
}
// The last value, or a random one of all but the last ("rand() % (count - 1)"; the first of a
// table of one).
int LastOrRandomValue(const ChooseList& list, bool last) {
    // The last value is kept apart for the end case: with 5 values a random pick takes index 0 to
    // 3, and index 4 comes only when last is set.
    const int count = std::min<int>(list.count, kChooseListValues);
    if (last) return ListValue(list, count - 1);
    return ListValue(list, count > 1 ? GameRand() % (count - 1) : 0);
}

// Recipe numbers in jumps are offsets from seq0: with seq0 10 and d 3 the element goes to recipe
// 13. recipeFrame is not reset here, which the synchronised jumps rely on.
void Jump(int e, const RecipeStep& s, int d) {
    SetRecipe(e, s.seq0 + d);
}

// The common tail of the jumping commands.
void JumpToStart(int e, const RecipeStep& s, int d) {
    Jump(e, s, d);
    El(e).recipeFrame = 0;
    ResetShots(e);
}

void FlipElement(int e) {
    Element& el = El(e);
    el.flipped = el.flipped ? 0 : 1;
    if (Sprite* sprite = ElementSprite(el)) {
        sprite->mirrored = el.flipped;
        // Forgets the last decoded frame, which was made with the old mirroring.
        sprite->lastDecodedFrame = nullptr;
    }
}

void ShiftByScale(Element& el, int a, int b) {
    el.x += static_cast<float>(a) * el.scale;
    el.y += static_cast<float>(b) * el.scale;
}

// Another element started by a command (its points still to award := 0, motion y := -5).
void StartOther(int other) {
    Element& o = El(other);
    o.pointsToAward = 0;
    o.motionY = kStartedMotionY;
}

// An armed element put onto recipe s from its entry 0.
void StartOtherAt(int other, int s) {
    // Unlike StartOther, this passes over an element with no points left to award, so one that has
    // been hit or set off keeps its recipe.
    Element& o = El(other);
    if (o.pointsToAward <= 0) return;
    SetRecipe(other, s);
    o.recipeFrame = 0;
    o.motionY = kStartedMotionY;
}

int FrameShift(int frame, bool y) {
    if (frame < 0 || frame >= kFrameTableSize) return 0;
    return y ? FrameStore.FrameShiftY[At(frame)] : FrameStore.FrameShiftX[At(frame)];
}

// The scroll is held in tenths and is taken off to turn level coordinates into screen ones.
// Network games award nothing here.
void PointsAt(int e, const RecipeStep& s, bool withShift) {
    if (!Play.SinglePlayerFlag) return;
    const Element& el = El(e);
    float lx = 0.0f, ly = 0.0f;
    AnchorScroll(e, lx, ly);
    const float sx = withShift ? static_cast<float>(FrameShift(s.frame, false)) : 0.0f;
    const float sy = withShift ? static_cast<float>(FrameShift(s.frame, true)) : 0.0f;
    AddScore(s.a, TruncClamped(el.x - lx / 10.0f + sx + static_cast<float>(s.b)),
             TruncClamped(el.y - ly / 10.0f + sy + static_cast<float>(s.c)));
}

// --- The commands ----------------------------------------------------------------------------

void Seq(int e, RecipeStep& s) {
    JumpToStart(e, s, s.a);
}

void SeqRnd(int e, RecipeStep& s) {
    // The single-player test comes first, so a network game takes s.a without drawing a random
    // number.
    const int d = Play.SinglePlayerFlag && GameRand() % 2 == 0 ? s.b : s.a;
    JumpToStart(e, s, d);
}

// Whether a choice must be drawn again: the chosen recipe throws eggs where none may come.
bool RejectedChoice(int e, int target) {
    const ActorDef* a = RecipeActor(e);
    if (!a || !ValidInsRecipe(*a, target) || !(a->InsKind[At(target)] & kInsThrowsEggs))
        return false;
    const Element& el = El(e);
    const bool inside = InsideThrowArea(ElementScreenX(el), ElementScreenY(el));
    return ((!Play.SinglePlayerFlag || inside) && EggLimitReached()) ||
           (Play.SinglePlayerFlag && !inside);
}

void SeqChooseRnd(int e, RecipeStep& s) {
    if (ChooseList* list =
            s.a >= 0 && s.a < kChooseListCount && RecipeTables.ChooseTable[At(s.a)].count > 0
                ? &RecipeTables.ChooseTable[At(s.a)]
                : nullptr) {
        const int count = std::min<int>(list->count, kChooseListValues);
        int value = 0;
        for (int tries = 0; tries < kChooseTries; ++tries) {
            int k;
            if (Play.SinglePlayerFlag) {
                k = GameRand() % count;
            } else {
                // Kept reduced, so that it never wraps: every machine walks the same order.
                k = ((list->state % count) + count) % count;
                list->state = static_cast<int16_t>((k + 1) % count);
            }
            value = list->values[At(k)];
            if (!RejectedChoice(e, s.seq0 + value)) break;
        }
        Jump(e, s, value);
    }
    // The restart happens even when there is no list to choose from.
    El(e).recipeFrame = 0;
    ResetShots(e);
    El(e).motionY = 0;
}

// While energy lasts one of the earlier values is taken at random, and the last value once it is
// below 1. A network game leaves the element wholly unchanged.
void SeqChooseRndDed(int e, RecipeStep& s) {
    if (!Play.SinglePlayerFlag) return;
    if (const ChooseList* list = ChooseListAt(s.a))
        Jump(e, s, LastOrRandomValue(*list, El(e).energy < 1));
    El(e).recipeFrame = 0;
    ResetShots(e);
    El(e).motionY = 0;
}

void IfShootSeq(int e, RecipeStep& s) {
    if (El(e).shotsReceived < s.a) return;
    JumpToStart(e, s, s.b);
    El(e).motionY = 0;
}

void ZeroShoots(int e, RecipeStep&) {
    El(e).shotsReceived = 0;
}

void Reset(int e, RecipeStep&) {
    Element& el = El(e);
    // Recipe 0 is absolute here, not counted from seq0 as in the jumps.
    el.sequenceNumber = 0;
    el.recipeFrame = 0;
    ResetShots(e);
    el.pointsToAward = kArmedPoints;
}

void ResetSeq(int e, RecipeStep& s) {
    JumpToStart(e, s, s.a);
    El(e).pointsToAward = kArmedPoints;
    El(e).randomDrift = ClampToShort(RandomRange(-50, 50));
}

// Jump by b with pos kept.
bool SyncJump(int e, RecipeStep& s) {
    if (El(e).shotsReceived < s.a) return false;
    Jump(e, s, s.b);
    ResetShots(e);
    return true;
}

void IfShootSeqSync(int e, RecipeStep& s) {
    SyncJump(e, s);
}

void Run(int, RecipeStep& s) {
    const int other = NamedElement(s.a);
    if (other >= 0) StartOther(other);
}

void RunRec(int, RecipeStep& s) {
    const int other = NamedElement(s.a);
    if (other >= 0) StartOtherAt(other, s.b);
}

void RunRecIfl(int, RecipeStep& s) {
    const int other = NamedElement(s.a);
    // Recipe 0 counts as idle here, so repeating the command does not restart an element already
    // on another recipe.
    if (other >= 0 && El(other).sequenceNumber == 0) StartOtherAt(other, s.b);
}

void MultiRunRec(int, RecipeStep& s) {
    if (s.a < 0 || s.a >= kMultiRunCount) return;
    const MultiRunList& list = RecipeTables.MultiRunDef[At(s.a)];
    const int count = std::clamp<int>(list.count, 0, kMultiRunEntries);
    for (int i = 0; i < count; ++i) {
        char name[kMultiRunNameSize + 1] = {};
        std::memcpy(name, list.names[i], strnlen(list.names[i], kMultiRunNameSize));
        const int other = FindElementByName(name);
        if (other < 0 || other >= ElementTables.ElementCount || other >= kElementCount) continue;
        // Elements without kFlagPlaysByItself are only set going; the others are put on the listed
        // recipe, if still armed. A name that is not found is skipped and the rest still run.
        if (!(El(other).flagBits & kFlagPlaysByItself))
            StartOther(other);
        else
            StartOtherAt(other, list.numbers[At(i)]);
    }
}

void IfShootSeqSyncRun(int e, RecipeStep& s) {
    if (!SyncJump(e, s)) return;
    const int other = NamedElement(s.c);
    if (other >= 0) {
        El(other).pointsToAward = 0;
        // The owner is handed on, so the element set off counts for the same player. BOJA2_D is
        // moved away below even when the name in s.c is not found.
        El(other).ownerPlayer = El(e).ownerPlayer;
    }
    const int boja = FindElementByName("BOJA2_D");
    if (boja >= 0 && boja < ElementTables.ElementCount && boja < kElementCount)
        El(boja).y = kOffStageY;
}

void Earthquake(int, RecipeStep&) {
    CameraMotion.QuakeActive = 1;
    CameraMotion.QuakeTicks = kQuakeTicks;
}

void Jmp(int e, RecipeStep& s) {
    // s.a counts from the current entry, so a negative value goes back. endRecipe reports the move
    // to the caller.
    El(e).recipeFrame = ClampToShort(El(e).recipeFrame + s.a);
    s.endRecipe = true;
}

void Thregg(int e, RecipeStep& s) {
    const Element& el = El(e);
    const Sprite* sprite = ElementSprite(el);
    if (!sprite) return;
    if (Play.SinglePlayerFlag && !InsideThrowArea(sprite->screenX, sprite->screenY)) return;
    const ScreenPoint w = SpriteToWorld(el.spriteIndex, el.depth);
    // The offset follows scale and mirroring: s.a 40 at scale 0.5 on a mirrored sprite gives -20.
    int dx = TruncClamped(static_cast<float>(s.a) * el.scale);
    if (sprite->mirrored) dx = -dx;
    const LevelObject* object = ElementObject(el);
    const bool boss = el.objUp && object && object->energyThirdValue == 3;
    // The flag is up only during LaunchEgg; left set, it would mark the next ordinary throw as the
    // boss's.
    if (boss) Respawn.BossEggThrow = 1;
    // The sum is made in 64 bits and held to the int range, so a far position cannot overflow.
    const int x = static_cast<int>(std::clamp<int64_t>(int64_t{w.x} + dx, INT32_MIN, INT32_MAX));
    LaunchEgg(x, TruncClamped(static_cast<float>(w.y) + static_cast<float>(s.b) * el.scale),
              el.depth, false);
    if (boss) Respawn.BossEggThrow = 0;
}

void DedArea(int e, RecipeStep&) {
    const Element& el = El(e);
    // Only the machine whose local player made the hit applies the area hit, so it is not repeated
    // on each machine.
    if (el.hitValue != SessionRoles.LocalPlayerSlot) return;
    const int sx = ElementScreenX(el), sy = ElementScreenY(el);
    // The box is 640 by 800 around the element: from 500, 400 it covers 180 to 820 across and 0 to
    // 800 down.
    ApplyAreaHit(sx - 320, sy - 400, sx + 320, sy + 400, 1, SessionRoles.LocalPlayerSlot);
}

void Hide(int e, RecipeStep&) {
    Element& el = El(e);
    el.x = kHiddenX;
    if (el.chNr >= 0) el.flagBits = 0;
}

// Takes the element out of the must-kill count and adds to ExtraTargetsDown, which
// CountTargetsLeft subtracts. A counted target puts the next automatic hit 240 ticks off; any
// other puts it 600 off and resets the penalty index.
void IsDead(int e, RecipeStep& s) {
    Element& el = El(e);
    el.mustBeKilled = 0;
    PlayRules.ExtraTargetsDown += 1;
    if (el.countedTarget) {
        Scoring.AutoHitDeadline = StepClocks.GameTick + 240;
        el.countedTarget = 0;
    } else {
        Scoring.AutoHitDeadline = StepClocks.GameTick + 600;
        Scoring.PenaltyIndex = 0;
    }
    if (el.takeOnlyEntry >= 0 && !(s.flags & kInsAngel)) ActivateGroupChain(e);
    // A negative delay is raised to 0 before the cast, as it would become a huge unsigned number.
    // A killerStartDelay of 2 gives 240 ticks here, but 120 in DecEnergy.
    if (Play.SinglePlayerFlag)
        Respawn.KillerDeadline =
            StepClocks.GameTick +
            static_cast<uint64_t>(std::max(LevelParams.killerStartDelay, 0)) * 120;
}

void Shift(int e, RecipeStep& s) {
    ShiftByScale(El(e), s.a, s.b);
}

void SetDestroyable(int, RecipeStep& s) {
    const int other = NamedElement(s.a);
    if (other >= 0) El(other).destroyable = 1;
}

void Scrr(int, RecipeStep&) {
    CameraMotion.CameraScrollRequest = kScrollRight;
}

void EndOfIntro(int, RecipeStep& s) {
    NewCampaignGame();
    // A new game has just been started, so the caller is told to end its update.
    s.endUpdate = true;
}

void Extra(int e, RecipeStep& s) {
    RunExtraCommand(e, s.a, s.b, s.c);
}
void ClassicOver(int e, RecipeStep&) {
    RunClassicOver(e);
}

void ArcadeOver(int e, RecipeStep&) {
    if (Play.GameMode != kGameModeArcade) return;
    // On the last campaign level RunLevelEndTest opens the arcade statistics only after this is
    // set.
    PlayRules.BossDefeated = 1;
    El(e).x = kArcadeOverX;
}

void DecEnergy(int e, RecipeStep&) {
    Element& el = El(e);
    el.energy = static_cast<int16_t>(std::max(el.energy - 1, 0));
    Respawn.KillerDeadline =
        StepClocks.GameTick + static_cast<uint64_t>(std::max(LevelParams.killerStartDelay, 0)) * 60;
}

void Chimney(int e, RecipeStep& s) {
    // Four codes share this handler, so the code itself is passed on to tell them apart.
    RunChimneyCommand(e, s.code);
}

void Flip(int e, RecipeStep&) {
    FlipElement(e);
}

void FlipSeq(int e, RecipeStep& s) {
    JumpToStart(e, s, s.a);
    FlipElement(e);
}

void FlipShift(int e, RecipeStep& s) {
    FlipElement(e);
    ShiftByScale(El(e), s.a, s.b);
}

void IfFlipSeq(int e, RecipeStep& s) {
    // The recipe is chosen by the side before the flip, so the flip must come last.
    JumpToStart(e, s, El(e).flipped ? s.b : s.a);
    FlipElement(e);
}

void Dist(int e, RecipeStep& s) {
    El(e).depth = ClampToShort(El(e).depth + s.a);
}

void SetDist(int e, RecipeStep& s) {
    // An unknown layer leaves the depth as it was, while SetBaseDist falls back to layer 0.
    if (s.a < 0 || s.a >= LayerTables.LayerCount || s.a >= kLevelLayerCount) return;
    El(e).depth = ClampToShort(LayerTables.LevelLayers[At(s.a)].depth + s.b);
}

void SetBaseDist(int e, RecipeStep& s) {
    const int m = LayerTables.MainLayer >= 0 && LayerTables.MainLayer < kLevelLayerCount
                      ? LayerTables.MainLayer
                      : 0;
    El(e).depth = ClampToShort(LayerTables.LevelLayers[At(m)].depth + s.a);
    El(e).sortKey = 0;
}

void SetSort(int e, RecipeStep& s) {
    El(e).sortKey = ClampToShort(s.a);
}
void SetDy(int e, RecipeStep& s) {
    El(e).motionY = ClampToShort(s.a);
}
void BonusOver(int, RecipeStep&) {
    // RunLevelEndTest takes this as a pass in a classic game, whatever the score.
    PlayRules.BonusLevelOver = 1;
}

void PlayIntro(int, RecipeStep&) {
    PlayMusic("INTMUS2.PCM");
    SetFrameRate(60);
    Panels.LevelEndLock = 1;
    ArmIntroStartPrompt();
}

void BossDead(int, RecipeStep&) {
    // CountTargetsLeft then shows one target fewer, but never less than 0.
    PlayRules.HudCountMinusOne = 1;
}

void SetPos(int e, RecipeStep& s) {
    El(e).x = static_cast<float>(s.a);
    El(e).y = static_cast<float>(s.b);
}

void PointsXy(int e, RecipeStep& s) {
    PointsAt(e, s, true);
}
void PointsXyAbs(int e, RecipeStep& s) {
    PointsAt(e, s, false);
}
void StartTimer1(int, RecipeStep& s) {
    GameClock.RecipeTimer1 = s.a;
}

void SeqChooseRndTimer1(int e, RecipeStep& s) {
    if (!Play.SinglePlayerFlag) return;
    // The earlier values apply while the timer is at 1 or more, and the last one below that.
    if (const ChooseList* list = ChooseListAt(s.a))
        Jump(e, s, LastOrRandomValue(*list, GameClock.RecipeTimer1.load() < 1));
    El(e).recipeFrame = 0;
    ResetShots(e);
    El(e).motionY = 0;
}

// Marks this element as fallen, then looks over its combo. A completed combo leaves its payment to
// the pending award; in all other cases the element's own base points are paid at once.
void DedForCombo(int e, RecipeStep&) {
    Element& el = El(e);
    float lx = 0.0f, ly = 0.0f;
    AnchorScroll(e, lx, ly);
    bool payBase = true;
    const int c = el.comboIndex;
    if (c >= 0 && c < ComboTables.ComboCount && c < kComboCount) {
        ComboDef& combo = ComboTables.ComboDefs[At(c)];
        RaiseHiddenTarget(HiddenTargetSource::ComboOnLevel6);
        // Set before the loop, so that this element counts as down in the scan.
        el.comboMemberDown = 1;
        combo.x = ClampToShort(TruncClamped(el.x + 50.0f));
        combo.y = ClampToShort(TruncClamped(el.y + 30.0f));
        const int members = std::clamp<int>(combo.count, 0, kComboMembers);
        bool complete = true;
        int lastHitter = -1;
        for (int i = 0; i < members; ++i) {
            const Element& m = El(combo.elements[At(i)]);
            if (!m.comboMemberDown) complete = false;
            // hitTick only shows that there was a hit: the last such member in list order is
            // taken, not the latest by time.
            if (m.hitTick > 0) lastHitter = m.hitValue;
        }
        if (complete) {
            combo.awardPending = 1;
            combo.awardTick = StepClocks.GameTick;
            // Where the chosen hitter is not the local player, a network game closes the combo
            // without an award on this machine, and the base points are paid instead.
            if (!Play.SinglePlayerFlag && lastHitter != SessionRoles.LocalPlayerSlot) {
                combo.closed = 1;
                combo.awardPending = 0;
            }
        }
        payBase = !complete || combo.awardPending == 0;
    }
    if (payBase)
        AddScore(el.basePoints, TruncClamped(el.x + 50.0f - lx / 10.0f),
                 TruncClamped(el.y + 30.0f - ly / 10.0f));
}

void RunRecAt(int e, RecipeStep& s) {
    const int named = NamedElement(s.a);
    if (named < 0) return;
    int target = named;
    int passed = 0;
    // The walk starts at the named element and passes those already on recipe s.b. The count is
    // tested first, so it stops before reading beyond the elements.
    while (target < ElementTables.ElementCount && El(target).sequenceNumber == s.b &&
           passed < kRunAtBusyLimit) {
        ++target;
        ++passed;
    }
    if (target >= ElementTables.ElementCount || passed >= kRunAtBusyLimit) {
        // All busy: a random one near the named element; a network game takes the first.
        const int last = std::min(named + kRunAtBusyLimit, ElementTables.ElementCount - 1);
        target = Play.SinglePlayerFlag ? named + GameRand() % (last - named + 1) : named;
    }
    Element& o = El(target);
    if (o.pointsToAward <= 0) return;
    SetRecipe(target, s.b);
    // A random start entry from 0 to 4 keeps several elements started together from moving in
    // step.
    o.recipeFrame =
        static_cast<int16_t>(Play.SinglePlayerFlag ? GameRand() % kRunAtStartFrames : 0);
    o.motionY = kStartedMotionY;
    o.x = El(e).x;
    o.y = El(e).y;
    o.depth = ClampToShort(El(e).depth + 1);
}

void Stars(int, RecipeStep& s) {
    const int m = LayerTables.MainLayer >= 0 && LayerTables.MainLayer < kLevelLayerCount
                      ? LayerTables.MainLayer
                      : 0;
    const LevelLayer& main = LayerTables.LevelLayers[At(m)];
    const int x0 = TruncClamped(static_cast<float>(s.a) - main.scrollX / 10.0f - 100.0f);
    const float y = static_cast<float>(s.b) - main.scrollY / 10.0f - 300.0f;
    const int y0 = TruncClamped(y);
    if (s.c >= 0 && s.c <= 2) {
        StarFieldSet.StarFields[At(s.c)].StarFieldRestart(x0, y0);
    } else if (s.c == 3) {
        // With s.c 3 two fields take turns: an odd turn restarts field 3 with 30 added to y, an
        // even one field 4, so turn 0 begins with field 4.
        if (LevelStart.StarFieldTurn % 2 != 0)
            StarFieldSet.StarFields[3].StarFieldRestart(x0, TruncClamped(y + 30.0f));
        else
            StarFieldSet.StarFields[4].StarFieldRestart(x0, y0);
        LevelStart.StarFieldTurn += 1;
    }
    LogicStep.StarCameraX = TruncClamped(main.scrollX / 10.0f);
    LogicStep.StarCameraY = TruncClamped(main.scrollY / 10.0f);
}

void HideInterface(int, RecipeStep&) {
    if (Play.GameMode == kGameModeArcade) EnterLevelEndHud(0);
}

constexpr RecipeCommandRow Here(RecipeCommand run) {
    return {CommandPlace::Here, run};
}
// Such rows carry no function, so RunRecipeCommand passes over them and the caller has to look at
// the place.
constexpr RecipeCommandRow kElsewhere{CommandPlace::Elsewhere, nullptr};
constexpr RecipeCommandRow kNoEffect{CommandPlace::NoEffect, nullptr};
constexpr RecipeCommandRow kUnassigned{CommandPlace::Unassigned, nullptr};

// Code -> command, in code order.
constexpr std::array<RecipeCommandRow, kRecipeCommandCount> kCommands = {
    kUnassigned,               // 0
    Here(Seq),                 // 1 SEQ
    Here(SeqRnd),              // 2 SEQ_RND
    Here(SeqChooseRnd),        // 3 SEQ_CHOOSE_RND
    Here(SeqChooseRndDed),     // 4 SEQ_CHOOSE_RND_DED
    kElsewhere,                // 5 ACTIVE
    Here(IfShootSeq),          // 6 IF_SHOOT_SEQ
    Here(ZeroShoots),          // 7 ZERO_SHOOTS
    Here(Reset),               // 8 RESET
    Here(ResetSeq),            // 9 RESETSEQ
    Here(IfShootSeqSync),      // 10 IF_SHOOT_SEQ_SYNC
    Here(Run),                 // 11 RUN
    Here(RunRec),              // 12 RUN_REC
    Here(RunRecIfl),           // 13 RUN_REC_IFL
    kElsewhere,                // 14 RUN_AT
    Here(MultiRunRec),         // 15 MULTI_RUN_REC
    Here(IfShootSeqSyncRun),   // 16 IF_SHOOT_SEQ_SYNC_RUN
    Here(Earthquake),          // 17 EARTHQUAKE
    Here(Jmp),                 // 18 JMP
    Here(Thregg),              // 19 THREGG
    kNoEffect,                 // 20 DEDALL
    Here(DedArea),             // 21 DEDAREA
    Here(Hide),                // 22 HIDE
    Here(IsDead),              // 23 IS_DEAD
    kElsewhere,                // 24 STAY
    kElsewhere,                // 25 UNFEATHER
    kUnassigned,               // 26
    kNoEffect,                 // 27 SCALE
    Here(Shift),               // 28 SHIFT
    kElsewhere,                // 29 CONST
    Here(SetDestroyable),      // 30 SETDESTROYABLE
    Here(Scrr),                // 31 SCRR
    Here(EndOfIntro),          // 32 END_OF_INTRO
    Here(Extra),               // 33 EXTRA
    Here(ClassicOver),         // 34 CLASSIC_OVER
    Here(ArcadeOver),          // 35 ARCADE_OVER
    Here(DecEnergy),           // 36 DEC_ENERGY
    Here(Chimney),             // 37 CHBUSY
    Here(Chimney),             // 38 CHFREE
    Here(Chimney),             // 39 CHBUSY2
    Here(Chimney),             // 40 CHFREE2
    Here(Flip),                // 41 FLIP
    Here(FlipSeq),             // 42 FLIP|SEQ
    Here(FlipShift),           // 43 FLIP|SHIFT
    Here(IfFlipSeq),           // 44 IF_FLIP|SEQ
    Here(Dist),                // 45 DIST
    Here(SetDist),             // 46 SETDIST
    Here(SetBaseDist),         // 47 SETBASEDIST
    Here(SetSort),             // 48 SETSORT
    Here(SetDy),               // 49 SETDY
    Here(BonusOver),           // 50 BONUS_OVER
    Here(PlayIntro),           // 51 PLAY_INTRO
    Here(BossDead),            // 52 BOSS_DEAD
    Here(SetPos),              // 53 SETPOS
    Here(PointsXy),            // 54 POINTSXY
    Here(PointsXyAbs),         // 55 POINTSXYABS
    Here(StartTimer1),         // 56 STARTTIMER1
    Here(SeqChooseRndTimer1),  // 57 SEQ_CHOOSE_RND_TIMER1
    Here(DedForCombo),         // 58 DEDFORCOMBO
    Here(RunRecAt),            // 59 RUN_REC_AT
    Here(Stars),               // 60 STARS
    Here(HideInterface),       // 61 HIDE_INTERFACE
    kNoEffect,                 // 62 ANGEL
};

}  // namespace

RecipeCommandRow RecipeCommandFor(int code) {
    // An unknown code reads as unassigned, so a bad recipe entry does nothing instead of reading
    // past the table.
    if (code < 0 || code >= kRecipeCommandCount) return kUnassigned;
    return kCommands[At(code)];
}

void RunRecipeCommand(int element, RecipeStep& step) {
    const RecipeCommandRow row = RecipeCommandFor(step.code);
    if (row.place == CommandPlace::Here && row.run) row.run(element, step);
}
