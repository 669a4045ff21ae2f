/*
 * Plays the recipes of scripted level elements: lists of frames whose entries carry points, sounds
 * and a command, with motion and shot rules per recipe. UpdateRecipeObject drives each update: it
 * places the sprite, lets the object's scripts step in, applies motion, and only when the tempo
 * gate opens handles shots, payment and the entry's command before moving recipeFrame on. The
 * recipe found at the start, seq0, stays the base for jumps and commands even after sequenceNumber
 * changes within the update. Elements share one MoveVelocity in RecipeObjects, so the order in
 * which they move matters to throws.
 */
#include "game/recipe_objects.h"

#include <algorithm>
#include <cmath>
#include <cstddef>

#include "game/element_sounds.h"
#include "game/element_update.h"
#include "game/flight.h"
#include "game/gameplay_assets.h"
#include "game/gift_carriers.h"
#include "game/hit_tests.h"
#include "game/level_flow.h"
#include "game/level_scripts.h"
#include "game/level_start.h"
#include "game/recipe_commands.h"
#include "game/respawn.h"
#include "game/scene_effects.h"
#include "game/scoring.h"
#include "game/step_clocks.h"
#include "game/world_transforms.h"
#include "graphics/sprite.h"
#include "level/elements.h"
#include "level/level_layers.h"
#include "level/level_objects.h"
#include "level/level_resources.h"
#include "net/session.h"
#include "platform/game_random.h"
#include "platform/profile_store.h"
#include "sound/positional_sound.h"
#include "sound/sound_engine.h"

RecipeObjectsState RecipeObjects;

namespace {

// In InsMoveTo[2] this value selects a throw instead of a speed; MoveTo ignores anything lower.
constexpr int kThrowSpeed = -1;
constexpr float kThrowFloor = 450.0f;
// Added to a SHOOT_JMP distance to keep the entry index across the jump; exactly 1000 still counts
// as a plain distance.
constexpr int kSyncForward = 1000;
constexpr int kNoTranslucency = 1;  // NOTRANSPARENT
constexpr int kFullDetail = 2;
constexpr int kBurnPuffEvery = 6;

size_t At(int i) {
    return static_cast<size_t>(i);
}

// Limits the stored count to the table size; ValidInsRecipe and EndRecipe take their upper bound
// from here.
int InsCount(const ActorDef& a) {
    return std::clamp<int>(a.InsRecipeCount, 0, kInsRecipeCount);
}

// Entry k of recipe r's column, or `none` outside the recipe.
template <typename T>
int EntryOf(const ActorDef& a, T* const* columns, int r, int k, int none) {
    if (!ValidInsRecipe(a, r)) return none;
    const T* column = columns[r];
    // A jump can leave recipeFrame beyond the end of the recipe being read, and a recipe may have
    // no such column; both answer `none`.
    if (!column || k < 0 || k >= a.InsCount[At(r)]) return none;
    return column[k];
}

// Jump by d from the recipe of this update's start.
void JumpBy(int element, int seq0, int d) {
    // A target the actor lacks leaves sequenceNumber unchanged, yet callers still do their own
    // resets.
    SetRecipe(element, seq0 + d);
}

// Step 8: MOVETO, on ticks where the frame advanced.
void MoveTo(int element, Element& el, const ActorDef& a, int seq0) {
    // Motion follows the current recipe, which scripts may have changed since seq0 was taken,
    // while the arrival jump still counts from seq0.
    const int r = el.sequenceNumber;
    if (!ValidInsRecipe(a, r)) return;
    const int v = a.InsMoveTo[2][At(r)];
    if (v == 0 || v < kThrowSpeed || !StepClocks.FrameAdvanced) return;
    const int target = a.InsMoveTo[3][At(r)];
    // The target is a distance, not an index: with seq0 2 and target 1 the element starts recipe 3
    // at entry 0.
    auto arrive = [&] {
        JumpBy(element, seq0, target);
        el.recipeFrame = 0;
        ResetShots(element);
    };
    // A throw continues from whatever MoveVelocity holds, left by an earlier move or drift. From a
    // y velocity of 0 it rises 4, then 3.6, and stops rising once the velocity has grown to 4, ten
    // ticks later.
    if (v == kThrowSpeed) {
        el.x += RecipeObjects.MoveVelocity.x * 0.7f;
        el.y += RecipeObjects.MoveVelocity.y - 4.0f;
        RecipeObjects.MoveVelocity.y += 0.4f;
        if (el.y > kThrowFloor) arrive();
        return;
    }
    // Cutting to whole units makes an element less than one unit away on both axes count as
    // arrived.
    const float dx = std::trunc(static_cast<float>(a.InsMoveTo[0][At(r)]) - el.x);
    const float dy = std::trunc(static_cast<float>(a.InsMoveTo[1][At(r)]) - el.y);
    const float d = std::sqrt(dx * dx + dy * dy);
    // Speed is in fifteenths of a unit per tick: 30 gives a step of 2, and with dx 3 and dy 4 the
    // element moves by 1.2 and 1.6.
    const float step = static_cast<float>(v) / 15.0f;
    // The test for d above 0 also guards the division. When the step exceeds the distance left,
    // the element jumps recipe where it stands and is not snapped to the target.
    if (d > 0.0f && std::isfinite(d) && step <= d) {
        RecipeObjects.MoveVelocity.x = dx * step / d;
        RecipeObjects.MoveVelocity.y = dy * step / d;
        el.x += RecipeObjects.MoveVelocity.x;
        el.y += RecipeObjects.MoveVelocity.y;
    } else {
        arrive();
    }
}

// Step 9: steady drift.
void Drift(Element& el, const ActorDef& a) {
    const int r = el.sequenceNumber;
    if (!ValidInsRecipe(a, r) || !StepClocks.FrameAdvanced) return;
    // The horizontal drift is also stored as velocity, so a later throw carries on sideways at
    // this speed.
    if (const int v = a.InsShx[At(r)]) {
        el.x += static_cast<float>(v);
        RecipeObjects.MoveVelocity.x = static_cast<float>(v);
    }
    if (const int v = a.InsShy[At(r)]) el.y += static_cast<float>(v);
    // These two columns hold tenths of a unit, for drifts slower than the whole-unit ones above: 5
    // moves by 0.5 a tick.
    if (const int v = a.InsShxd[At(r)]) el.x += static_cast<float>(v) / 10.0f;
    if (const int v = a.InsShyd[At(r)]) el.y += static_cast<float>(v) / 10.0f;
}

// Step 10's motion by the recipe flags; answers F as it is treated from here.
int MotionByFlags(int element, Element& el, int seq0, int flags) {
    const LevelObject* object = ElementObject(el);
    if (flags & kInsFallDownUp) {
        // Loads the starting speed once. Replacing the recipe's kind keeps later updates from
        // reloading it, so the growth of motionY at the tempo gate can build up. The actor
        // definition is shared by the elements that use it.
        ActorDef& def = ActorTables.ActorDefs[At(el.actorIndex)];
        el.motionY = def.FallDownUp;
        def.InsKind[At(seq0)] = kInsFallDownRnd;  // for the rest of the level
        // Other bits of F are dropped here, so EndRecipe will take the falling branch even if the
        // recipe also had the cycle flag.
        flags = kInsFallDownRnd;
    }
    if (flags & kInsFallDown) {
        const int cartridge = object ? object->cartridge : -1;
        if (cartridge >= 50 && cartridge <= 52)
            RunPipeFall(element);
        else
            el.y += static_cast<float>(el.motionY) * el.fallFactor;
    } else if (flags & kInsFallDownRnd) {
        // motionY grows by one per tempo step, so the fall speeds up: motionY 3 with fallFactor
        // 0.5 moves 1.5 units in this update.
        el.y += static_cast<float>(el.motionY) * el.fallFactor;
        el.x += static_cast<float>(el.randomDrift) * el.fallFactor;
    } else if (flags & kInsAngel) {
        Sprite* sprite = ElementSprite(el);
        if (sprite && Profile.SettingsBlock.detailLevel == kFullDetail &&
            !(object && object->transparency == kNoTranslucency)) {
            sprite->translucent = 1;
            // Fades from 31 by one level every three updates and stops at 22, reached when
            // sinkCounter is 27.
            sprite->translucencyLevel = std::max(31 - el.sinkCounter / 3, 22);
        }
        el.sinkCounter = static_cast<int16_t>(std::min(el.sinkCounter + 1, kSinkCounterLimit));
        // Lower depth values rise faster: sinkCounter 30, fallFactor 1 and depth 20 give 30 * 60 /
        // 100 / 3 = 6 units.
        const float sink = static_cast<float>(el.sinkCounter) * el.fallFactor *
                           static_cast<float>(80 - el.depth) / 100.0f / 3.0f;
        const float t = std::trunc(sink);
        // At least one unit each update, so an element at depth 80 or more still leaves the screen
        // and EndRecipe can finish it.
        el.y -= std::isfinite(t) ? std::max(1.0f, t) : 1.0f;
    }
    return flags;
}

// Step 13: SHOOT_JMP and its cry.
void ShootJump(int element, Element& el, const ActorDef& a, int seq0) {
    const int limit = a.InsShootJmp[At(seq0)][0];
    if (el.shotsReceived < limit) return;
    int t = a.InsShootJmp[At(seq0)][1];
    // With seq0 1, a value of 2 goes to recipe 3 at entry 0, while 1002 goes to recipe 3 and keeps
    // recipeFrame, so the new recipe continues at the same entry. -1002 does the same backwards.
    if (t > kSyncForward) {
        t -= kSyncForward;
        if (Play.LevelNumber == kBonusLevel) StartSyncJumpSpecial(element);
    } else if (t < -kSyncForward) {
        t += kSyncForward;
    } else {
        el.recipeFrame = 0;
    }
    JumpBy(element, seq0, t);
    // Without this the same shots could at once satisfy the limit of the recipe just entered.
    ResetShots(element);
    // The next recipe's fall starts from rest.
    el.motionY = 0;
    const LevelObject* object = ElementObject(el);
    const bool bossCry =
        (Play.LevelNumber == kLastCampaignLevel || Play.LevelNumber == kSecondBossLevel) &&
        el.objUp && object && object->energyThirdValue == 3;
    if (bossCry)
        PlayRandomOfRange(LevelStart.BossShotSoundFirst, LevelStart.BossShotSoundLast,
                          ElementScreenX(el));
    else if (a.InsSoundOn[At(seq0)])
        PlayRandomOfRange(LevelStart.ShotSoundFirst, LevelStart.ShotSoundLast, ElementScreenX(el));
}

// Step 14: KILL, on the deciding machine.
void KillAround(const Element& el) {
    const LevelObject* object = ElementObject(el);
    // Only one machine of a session decides the hits, so they are not applied once per player.
    if (!object || object->kill != 1 || !IsDecidingMachine()) return;
    const Sprite* s = ElementSprite(el);
    if (!s) return;
    const int sx = s->screenX, sy = s->screenY;
    if (Play.LevelNumber == kBonusGateLevel)
        ApplyAreaKill(sx - 50, sy - 50, sx + 50, sy + 50, 3);
    else
        ApplyAreaHit(sx - 80, sy - 80, sx + 80, sy + 80, 3, SessionRoles.LocalPlayerSlot);
}

int ShiftOf(int frame, bool y) {
    // An update without a frame slot passes -1, which counts as no shift, so callers can add the
    // result unchecked.
    if (frame < 0 || frame >= kFrameTableSize) return 0;
    return y ? FrameStore.FrameShiftY[At(frame)] : FrameStore.FrameShiftX[At(frame)];
}

// Step 18: the entry's points.
void PayEntryPoints(int element, const Element& el, const ActorDef& a, int frame) {
    // Reads the current recipe, so after a shot jump in this update the new recipe's entry pays.
    const int points = EntryOf(a, a.InsPoints.data(), el.sequenceNumber, el.recipeFrame, 0);
    if (points == 0) return;
    float lx = 0.0f, ly = 0.0f;
    AnchorScroll(element, lx, ly);
    const float sx = static_cast<float>(ShiftOf(frame, false));
    const float sy = static_cast<float>(ShiftOf(frame, true));
    if (Play.LevelNumber == kBonusLevel) {
        // Scroll counts in tenths: x 200, scroll 500 and shift 4 put the score at 200 - 50 + 4 +
        // 30 = 184.
        AddScore(points, TruncClamped(el.x - lx / 10.0f + sx + 30.0f),
                 TruncClamped(el.y - ly / 10.0f + sy + 65.0f));
    } else if (Play.SinglePlayerFlag && el.ownerPlayer == SessionRoles.LocalPlayerSlot) {
        AddScore(points, TruncClamped(el.x - lx / 10.0f + sx),
                 TruncClamped(el.y - ly / 10.0f + sy - 30.0f));
    }
}

// Step 19: the entry's sound.
void PlayEntrySound(Element& el, const ActorDef& a) {
    const int r = el.sequenceNumber, k = el.recipeFrame;
    int sound = EntryOf(a, a.InsSound.data(), r, k, -1);
    // The bomb has two sounds; the second is used while the first still plays, so close explosions
    // overlap instead of cutting each other off.
    if (sound == kBombSoundId)
        sound = SoundStillPlays(GameplayAssets.BombSounds[0]) ? GameplayAssets.BombSounds[1]
                                                              : GameplayAssets.BombSounds[0];
    if (sound < 0) return;
    el.soundPlaying = 1;
    el.soundId = ClampToShort(sound);
    el.soundVolume = ClampToShort(EntryOf(a, a.InsSoundP1.data(), r, k, 100));
    el.soundWidth = ClampToShort(EntryOf(a, a.InsSoundP2.data(), r, k, 0));
    // Up to 3999 is added at random so that repeated sounds differ in pitch.
    const int frequency = 20000 + GameRand() % 4000;
    PlayPositional(sound, el.soundVolume, el.soundWidth, ElementScreenX(el), frequency);
}

// The end of a recipe, by F.
void EndRecipe(int element, Element& el, const ActorDef& a, int seq0, int flags) {
    const int count = a.InsCount[At(seq0)];
    const int n = InsCount(a);
    // The first matching flag wins. A cycle only rewinds, leaving shots and the armed state as
    // they are.
    if (flags & kInsCycle) {
        el.recipeFrame = 0;
    } else if (flags & kInsAngel) {
        el.recipeFrame = 0;
        // Until it has risen past the layer's upper edge the element just loops its frames.
        if (el.y < static_cast<float>(LayerMinY(200, el.depth))) {  // risen out of sight
            el.sequenceNumber = 0;
            el.pointsToAward = kFinishedPoints;
            el.shotsReceived = 0;
            if (el.takeOnlyEntry < 0)
                el.flagBits = 0;
            else
                ActivateGroupChain(element);
        }
    } else if (flags & (kInsFallDown | kInsFallDownRnd)) {
        // Holds the last entry while the fall goes on; the lower bound covers a recipe with no
        // entries.
        el.recipeFrame = ClampToShort(std::max(count - 1, 0));
        if (el.y > static_cast<float>(LayerMaxY(200, el.depth))) {  // fallen out of sight
            const int next = el.sequenceNumber + 1;
            // The recipe after the fall is left ready, wrapping to 0 after the last: with 4
            // recipes, 3 is followed by 0.
            el.sequenceNumber = ClampToShort(next < n ? next : 0);
            el.recipeFrame = 0;
            el.pointsToAward = kFinishedPoints;
            el.shotsReceived = 0;
            el.depthMode = el.fallMode = 0;
            el.takeOnlyEntry = -1;
            const LevelObject* object = ElementObject(el);
            if (a.Santa >= 0) {
                PlaceInFreeSlot(element);
                SamplePlay(GameplayAssets.PackageSound, ScaleEffectsVolume(100), kCentrePan, 0);
            }
            if (object && object->cartridge >= 0)
                SamplePlay(GameplayAssets.PackageSound, ScaleEffectsVolume(100), kCentrePan, 0);
        }
    } else if (seq0 < n - 1) {
        // Counts from the current recipe, which a shot or a command may have moved away from seq0.
        SetRecipe(element, el.sequenceNumber + 1);
        el.recipeFrame = 0;
        // Being armed makes the next recipe wait at its first entry, unless the element plays by
        // itself.
        el.pointsToAward = kArmedPoints;
        ResetShots(element);
    } else {
        // After the last recipe the element either rearms at recipe 0 or stays finished on its
        // last frame, moved to kUsedUpX if it is to vanish. Linked objects are triggered in both
        // cases.
        if (!el.holdAtEnd) {
            el.sequenceNumber = 0;
            el.pointsToAward = kArmedPoints;
            el.recipeFrame = 0;
        } else {
            el.pointsToAward = kFinishedPoints;
            el.recipeFrame = ClampToShort(std::max(count - 1, 0));
            if (el.hideAfterUse) el.x = kUsedUpX;
        }
        ResetShots(element);
        TriggerLinked(el.joinedEndAnima);
    }
}

}  // namespace

// Element fields are 16 bits wide; 40000 becomes 32767 instead of wrapping to a negative number.
int16_t ClampToShort(long v) {
    return static_cast<int16_t>(std::clamp<long>(v, INT16_MIN, INT16_MAX));
}

// Answers nullptr when the element or its actor index is outside the tables. The pointer refers
// into ActorTables, so writes to the definition show through it.
const ActorDef* RecipeActor(int element) {
    if (element < 0 || element >= kElementCount) return nullptr;
    const Element& el = ElementTables.Elements[At(element)];
    if (el.actorIndex < 0 || el.actorIndex >= kActorDefCount) return nullptr;
    return &ActorTables.ActorDefs[At(el.actorIndex)];
}

bool ValidInsRecipe(const ActorDef& a, int r) {
    return r >= 0 && r < InsCount(a);
}

// On failure nothing changes. recipeFrame is left alone even on success, so a caller that wants
// the recipe from its start must clear it.
bool SetRecipe(int element, int target) {
    const ActorDef* a = RecipeActor(element);
    if (!a || !ValidInsRecipe(*a, target)) return false;
    ElementTables.Elements[At(element)].sequenceNumber = static_cast<int16_t>(target);
    return true;
}

void ResetShots(int element) {
    Element& el = ElementRecord(element);
    // Without the flag the shots add up across recipes, and later limits count from the first
    // shot.
    if (el.shotResetPerSequence) el.shotsReceived = 0;
}

void PlaceScriptedElement(int element, int frameSlot) {
    const Element& el = ElementRecord(element);
    if (el.flipped)
        PlaceElementSpriteMirrored(element, el.spriteIndex, frameSlot);
    else
        PlaceElementSprite(element, el.spriteIndex, frameSlot);
}

void AnchorScroll(int element, float& x, float& y) {
    x = y = 0.0f;
    const Element& el = ElementRecord(element);
    int layer = -1;
    if (el.anchorKind == kAnchorCamera)
        layer = LayerTables.MainLayer;
    else if (el.anchorKind == kAnchorLayer)
        layer = el.anchorLayer;
    // Checks both the loaded layers and the table size; an element without a valid anchor gets a
    // scroll of 0.
    if (layer < 0 || layer >= LayerTables.LayerCount || layer >= kLevelLayerCount) return;
    x = LayerTables.LevelLayers[At(layer)].scrollX;
    y = LayerTables.LevelLayers[At(layer)].scrollY;
}

void ResetRecipeObjectState() {
    RecipeObjects = RecipeObjectsState{};
}

void RegisterRecipeObjectHandlers() {
    ElementStateHandlers[kActionByShootOne] = UpdateRecipeObject;
}

void UpdateRecipeObject(int element) {
    if (element < 0 || element >= kElementCount) return;
    Element& el = ElementTables.Elements[At(element)];
    const ActorDef* actor = RecipeActor(element);
    if (!el.active || !actor) return;
    const ActorDef& a = *actor;
    // Taken before scripts, shots or commands can change sequenceNumber; jumps in this update
    // count from here.
    const int seq0 = el.sequenceNumber;
    // A recipe index set elsewhere that this actor lacks: nothing to play.
    if (!ValidInsRecipe(a, seq0)) return;
    const bool stream = a.FrameStreams != 0;

    // 1-3: frame and placement.
    const int frame =
        stream ? RecipeFrame(element, a.InsFrames[0], a.InsCount[0], 0)
               : RecipeFrame(element, a.InsFrames[At(seq0)], a.InsCount[At(seq0)], el.recipeFrame);
    if (el.flagBits & kFlagHudMeter) UpdateHudMeterObject(element);
    // Placed before the freeze test, so a frozen object keeps its picture on screen.
    PlaceScriptedElement(element, frame);

    // 4: a boss bar.
    const LevelObject* object = ElementObject(el);
    // energyThirdValue 1 fills the first bar, and so on. The percentage is a whole number: energy
    // 30 of 40 gives 75.
    if (el.energy > 0 && el.energyMaximum > 0 && object && object->energyThirdValue >= 1 &&
        object->energyThirdValue <= kEnergyBarCount)
        RecipeObjects.EnergyBarPercent[At(object->energyThirdValue - 1)] =
            el.energy * 100 / el.energyMaximum;

    // Nothing moves while the world is frozen or the level fades in; the object's scripts may end
    // the step.
    if (StepClocks.WorldFrozen.load() || SceneEffects.LevelStartFadeTicks.load() != 0) return;
    if (RunObjectScriptsBeforeMotion(element)) return;
    if (Sprite* s = ElementSprite(el);
        s && s->darkened && StepClocks.GameTick % kBurnPuffEvery == 0 && el.burnMark > 0) {
        // Finds the sprite's centre on screen, then converts it at the element's own depth so the
        // puff appears over it. burnMark counts the puffs still to come.
        const int cx = s->screenX + ShiftOf(frame, false) + s->width / 2;
        const int cy = s->screenY + ShiftOf(frame, true) + s->height / 2;
        const ScreenPoint w = ScreenToWorld(cx, cy, el.depth);
        SpawnSmokePuff(w.x, w.y, el.depth, true, 0, 0);
        el.burnMark = static_cast<int16_t>(el.burnMark - 1);
    }

    // 8-9: motion that runs also for an armed object.
    MoveTo(element, el, a, seq0);
    Drift(el, a);

    // 10: an armed or finished object stands on its entry.
    if (el.pointsToAward != 0 && !(el.flagBits & kFlagPlaysByItself)) return;
    // Motion runs on each update, before the tempo gate, so a slow animation still moves smoothly.
    // EndRecipe must get the returned flags, not InsKind.
    const int flags = MotionByFlags(element, el, seq0, a.InsKind[At(seq0)]);

    // 11: the tempo gate.
    if (!AnimationStepDue(ScriptObjectDelay(el.baseAnimationDelay, a.InsTempo[At(seq0)]))) return;
    el.motionY = ClampToShort(el.motionY + 1);

    ShootJump(element, el, a, seq0);
    KillAround(el);
    if (object && object->joinedAnimaGiven && el.recipeFrame == object->joinedAnimaNumber)
        TriggerLinked(object->joinedAnimaObject);
    if (el.recipeFrame == 1)
        PlayFromList(el, a, el.sequenceNumber == 0 ? SoundListHit : SoundListDed);

    // 17: a frame stream plays through by itself.
    if (stream) {
        el.recipeFrame = ClampToShort(el.recipeFrame + 1);
        // The stream reports its own end; this path returns before any entry's points, sounds or
        // commands.
        if (AdvanceStreamFrame(element, el.actorIndex, el.spriteIndex)) {
            el.pointsToAward = kFinishedPoints;
            if (el.hideAfterUse) el.x = kUsedUpX;
            TriggerLinked(el.joinedEndAnima);
        }
        return;
    }

    // 18-20: the entry of the current recipe pays and sounds; the command is recipe seq0's.
    PayEntryPoints(element, el, a, frame);
    PlayEntrySound(el, a);
    RecipeStep step;
    step.seq0 = seq0;
    step.flags = flags;
    step.frame = frame;
    // The recipe is seq0's but the entry index is the current one: after a plain shot jump this
    // reads entry 0 of the old recipe. A missing column gives code 0, which does nothing.
    step.code = EntryOf(a, a.InsOp.data(), seq0, el.recipeFrame, 0);
    step.a = EntryOf(a, a.InsArg1.data(), seq0, el.recipeFrame, 0);
    step.b = EntryOf(a, a.InsArg2.data(), seq0, el.recipeFrame, 0);
    step.c = EntryOf(a, a.InsArg3.data(), seq0, el.recipeFrame, 0);
    RunRecipeCommand(element, step);
    // Leaves recipeFrame as the command left it, so the entry is not stepped past.
    if (step.endUpdate) return;

    // The next frame of the recipe; its end ends the recipe.
    el.recipeFrame = ClampToShort(el.recipeFrame + 1);
    if (el.recipeFrame >= a.InsCount[At(seq0)] || step.endRecipe)
        EndRecipe(element, el, a, seq0, flags);
}
