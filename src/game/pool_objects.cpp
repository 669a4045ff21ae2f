/*
 * Carries thrown eggs and dropped specials through their lives one tick at a time, each as an
 * element whose mode is nonzero while its slot is in use. RegisterPoolObjectHandlers enters
 * EggState and SpecialState in the handler table by action. Both check the actor's frame lists,
 * place the sprite and then advance the object, unless the world is frozen. For eggs,
 * EggAnimationStep makes the phase changes: a flying egg splashes on arrival, and pointsToAward at
 * 0 turns it into a broken one. Each life ends in ReturnToPool.
 */
#include "game/pool_objects.h"

#include <cstdint>

#include "frontend/panels.h"
#include "game/combos.h"
#include "game/element_update.h"
#include "game/flight.h"
#include "game/gameplay_assets.h"
#include "game/level_flow.h"
#include "game/logic_step.h"
#include "game/respawn.h"
#include "game/scoring.h"
#include "game/step_clocks.h"
#include "graphics/sprite.h"
#include "level/actors.h"
#include "level/elements.h"
#include "level/level_layers.h"
#include "level/level_resources.h"
#include "platform/game_random.h"
#include "platform/setup_state.h"
#include "sound/positional_sound.h"
#include "sound/sound_engine.h"

namespace {

// An egg passes through sixteen size steps of four turning frames; each colour block of the
// flying frames is 64 frame numbers long, each block of the splash 8.
constexpr int kEggTurnFrames = 4;
constexpr int kEggSizeSteps = 16;
constexpr int kEggFlyBlock = kEggTurnFrames * kEggSizeSteps;
constexpr int kEggSplashBlock = 8;
// An egg arrives once its depth falls below 6, that is at 59 tenths or less.
constexpr int kEggArrivalDepth = 6;
constexpr int kEggSplashDepthTenths = 50;
// The splash keeps cycling from its 16th frame while it slides down the screen.
constexpr int kEggSplashCycleFrame = 15;
constexpr int kEggSlideMargin = 200;
constexpr int kEggSlideDepth = 5;
constexpr int kEggRearmPoints = 20;

constexpr int kSpecialDropTenths = 100;
constexpr float kSpecialBottomTenths = 9000.0f;

// The egg sounds "EGG01.WAV".."EGG05.WAV" by number.
void PlayEggSound(int number) {
    const int k = number - 1;
    if (k >= 0 && k < static_cast<int>(GameplayAssets.EggSounds.size()))
        SamplePlay(GameplayAssets.EggSounds[k], GetEffectsVolume(), kCentrePan, 0);
}

const ActorDef* ActorOf(const Element& e) {
    if (e.actorIndex < 0 || e.actorIndex >= kActorDefCount) return nullptr;
    return &ActorTables.ActorDefs[e.actorIndex];
}

bool HasRecipe(const ActorDef& a, int r) {
    return r >= 0 && r < kInsRecipeCount && r < a.InsRecipeCount && a.InsFrames[r] != nullptr &&
           a.InsCount[r] > 0;
}

// Does no checks of its own: HasRecipe must have passed for the same actor and recipe.
int RecipeCount(const ActorDef& a, int r) {
    return a.InsCount[r];
}

bool UsableSlot(long frame) {
    return frame >= 0 && frame < kLastFrameSlot && FrameStore.FrameTable[frame];
}

// The frame number at entry `entry` of a list, plus `offset`; -1 when there is no such
// entry or frame.
int ListFrame(const int16_t* list, int count, int entry, int offset) {
    if (list == nullptr || entry < 0 || entry >= count) return -1;
    const long frame = static_cast<long>(list[entry]) + offset;
    return UsableSlot(frame) ? static_cast<int>(frame) : -1;
}

int FlyCount(const ActorDef& a) {
    return a.FlyFrameCount < kFlyFrameCount ? a.FlyFrameCount : kFlyFrameCount;
}

// Colour variant of an egg kind: its block of frames.
int EggVariant(int kind) {
    if (kind >= 5 && kind <= 7) return 1;
    if (kind == 8 || kind == 9) return 2;
    return 0;
}

// Size step 0 (far) .. 15 (near) by depth.
int EggSizeStep(int depth) {
    // Depth 100 clamps s to 4 and gives step 15, depth 50 gives 40 and step 9, and depth 5 gives
    // 94 and step 0, so the step falls as the egg comes nearer.
    int s = (100 - depth) * 6 / 5 - 20;
    s = s < 4 ? 4 : (s > 94 ? 94 : s);
    return (94 - s) / 6;
}

// Mode 0 marks the slot as free, and both state handlers leave such an element alone.
void ReturnToPool(Element& e) {
    e.active = 0;
    e.mode = 0;
}

void PlaceInTenths(Element& e, int frame) {
    Sprite* sprite = ElementSprite(e);
    if (!sprite || frame < 0) return;
    sprite->Place(static_cast<int>(e.x / 10.0f), static_cast<int>(e.y / 10.0f), e.depth,
                  FrameStore.FrameTable[frame], frame, false);
}

bool WhollyOffScreen(const Element& e) {
    const Sprite* s = ElementSprite(e);
    if (!s) return true;
    return s->screenX < -s->width || s->screenX > Startup.ScreenWidth || s->screenY < -s->height ||
           s->screenY > Startup.ScreenHeight;
}

void EggSplashes(Element& e) {
    e.loopsCount = kEggSplashed;
    e.frameVariant = kEggSplashDepthTenths;
    switch (GameRand() % 4) {
        case 0:
            PlayEggSound(1);
            SetMascotMood(ElementScreenX(e) < Startup.ScreenWidth / 2 ? 1 : 2);
            break;
        case 1:
            PlayEggSound(2);
            SetMascotMood(5);
            break;
        case 2:
            PlayEggSound(3);
            SetMascotMood(9);
            break;
        default:
            PlayEggSound(3);
            SetMascotMood(10);
            break;
    }
    // A classic game takes points according to the egg kind. Any other mode takes FrankPower
    // instead, down to 0 at the least, and only with EggDamageOn set and no level statistics up.
    if (Play.GameMode == kGameModeClassic) {
        AddScore(-EggPoints(e.eggKind), ElementScreenX(e), ElementScreenY(e));
    } else if (!Panels.LevelStatsActive && LogicStep.EggDamageOn) {
        const int power = Combos.FrankPower - EggPower(e.eggKind);
        Combos.FrankPower = power < 0 ? 0 : power;
    }
}

// A pointsToAward of 0 means the egg was hit, and this is tested before the phase, so a flying egg
// and one on the screen break alike. The first step after the hit changes the phase and plays the
// sound; later ones run through the break recipe.
void EggAnimationStep(Element& e, const ActorDef& a) {
    if (e.pointsToAward == 0) {
        if (e.loopsCount == kEggBroken) {
            e.recipeFrame += 1;
            if (!HasRecipe(a, kEggBreakRecipe) ||
                e.recipeFrame >= RecipeCount(a, kEggBreakRecipe)) {
                ReturnToPool(e);
                // Without this the slot would still read as hit when it is used again.
                e.pointsToAward = kEggRearmPoints;
            }
        } else {
            e.loopsCount = kEggBroken;
            e.recipeFrame = 0;
            PlayEggSound(GameRand() % 2 == 0 ? 5 : 4);
        }
        return;
    }
    if (e.loopsCount == kEggSplashed) {
        // A short splash recipe cycles from its second-to-last entry so that it never runs
        // off its end.
        const int count = RecipeCount(a, kEggSplashRecipe);
        e.recipeFrame += 1;
        if (e.recipeFrame >= count - 1) {
            // With 20 entries position 19 goes back to 15, so 15 to 18 repeat; with 10 entries it
            // stays on 8, and with one it stays on 0.
            int back = count - 2 < kEggSplashCycleFrame ? count - 2 : kEggSplashCycleFrame;
            e.recipeFrame = static_cast<int16_t>(back < 0 ? 0 : back);
        }
        return;
    }
    if (e.loopsCount != kEggFlying) return;
    e.frameVariant = static_cast<int16_t>(e.frameVariant + e.approachStep);
    e.x += static_cast<float>(e.motionX / 10);
    // The division is done in whole numbers, so a motion of 19 moves 1 tenth of a pixel. A
    // negative approachStep brings the egg nearer and also raises motionY, which bends its path
    // downwards.
    e.y += static_cast<float>(e.motionY / 10);
    e.motionY = static_cast<int16_t>(e.motionY - e.approachStep);
    e.sequenceNumber += 1;
    if (e.sequenceNumber >= FlyCount(a)) e.sequenceNumber = 0;
    if (e.frameVariant / 10 >= kEggArrivalDepth) return;
    // An egg that misses the screen, or has no sprite, ends without sound, score or damage.
    if (WhollyOffScreen(e))
        ReturnToPool(e);
    else
        EggSplashes(e);
}

}  // namespace

void EggState(int element) {
    Element& e = ElementRecord(element);
    // The first element to arrive here marks the start of the pool, even when its slot is free, so
    // this comes before the mode test.
    if (!Flight.EggsInPlay) {
        Flight.EggsInPlay = 1;
        Respawn.EggPoolStart = element;
    }
    if (e.mode == 0) return;
    const ActorDef* actor = ActorOf(e);
    // An egg whose actor lacks what its phase shows goes back to the pool.
    const int needs = e.loopsCount == kEggSplashed ? kEggSplashRecipe : kEggBreakRecipe;
    if (!actor ||
        (e.loopsCount == kEggFlying ? FlyCount(*actor) <= 0 : !HasRecipe(*actor, needs))) {
        ReturnToPool(e);
        return;
    }
    const ActorDef& a = *actor;
    const int v = EggVariant(e.eggKind);
    int frame;
    if (e.loopsCount == kEggSplashed) {
        frame = ListFrame(a.InsFrames[kEggSplashRecipe], RecipeCount(a, kEggSplashRecipe),
                          e.recipeFrame, kEggSplashBlock * v);
    } else if (e.loopsCount == kEggBroken) {
        frame = ListFrame(a.InsFrames[kEggBreakRecipe], RecipeCount(a, kEggBreakRecipe),
                          e.recipeFrame, 0);
    } else {
        // Variant 1 at depth 50 adds 64 + 9 * 4 = 100 to the listed frame number.
        frame = ListFrame(a.FlyFrames.data(), FlyCount(a), e.sequenceNumber,
                          kEggFlyBlock * v + EggSizeStep(e.depth) * kEggTurnFrames);
    }
    e.depth = static_cast<int16_t>(e.frameVariant / 10);
    PlaceInTenths(e, frame);
    e.active = 1;
    // A frozen world still draws the egg but neither moves nor ages it.
    if (StepClocks.WorldFrozen.load()) return;
    if (e.loopsCount == kEggSplashed) {
        e.y += static_cast<float>(e.verticalSpeed / 10);
        e.verticalSpeed += 1;
        if (e.y / 10.0f > static_cast<float>(LayerMaxY(kEggSlideMargin, kEggSlideDepth))) {
            ReturnToPool(e);
            return;
        }
    }
    if (AnimationStepDue(e.baseAnimationDelay)) EggAnimationStep(e, a);
}

void SpecialState(int element) {
    Element& e = ElementRecord(element);
    if (!Flight.SpecialsInPlay) {
        Flight.SpecialsInPlay = 1;
        Respawn.SpecialPoolStart = element;
    }
    if (e.mode == 0) return;
    const ActorDef* actor = ActorOf(e);
    const int count = actor ? FlyCount(*actor) : 0;
    if (count <= 0) {
        ReturnToPool(e);
        return;
    }
    PlaceInTenths(e, ListFrame(actor->FlyFrames.data(), count, e.sequenceNumber, 0));
    e.active = 1;
    if (StepClocks.WorldFrozen.load() || !AnimationStepDue(e.baseAnimationDelay)) return;
    e.sequenceNumber += 1;
    if (e.sequenceNumber >= count) ReturnToPool(e);
    // Each animation step drops it 10 pixels. From y 2000 it passes 9000 on step 71, unless its
    // frames run out first.
    e.y += static_cast<float>(kSpecialDropTenths);
    if (e.y > kSpecialBottomTenths) ReturnToPool(e);
}

void RegisterPoolObjectHandlers() {
    ElementStateHandlers[kActionEgg] = EggState;
    ElementStateHandlers[kActionSpecial] = SpecialState;
}
