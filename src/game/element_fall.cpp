/*
 * Carries a downed element through its DED recipe, either falling or rising as an angel, until it
 * is parked, respawned or sent to another action. RegisterFallHandlers puts both states into the
 * handler table. Each call places the current frame, stops there if the world is frozen, and then
 * moves the element; sounds, recipe commands, exit tests and the frame advance wait for an
 * animation step. The element's record carries position, speeds and frame between calls, while the
 * recipe columns belong to its actor and can be rewritten by commands as they run.
 */
#include "game/element_fall.h"

#include <cmath>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <string>

#include "game/element_sounds.h"
#include "game/element_update.h"
#include "game/flight.h"
#include "game/game_events.h"
#include "game/hidden_targets.h"
#include "game/level_start.h"
#include "game/respawn.h"
#include "game/scene_effects.h"
#include "game/step_clocks.h"
#include "graphics/sprite.h"
#include "level/actors.h"
#include "level/elements.h"
#include "level/level_layers.h"
#include "level/level_objects.h"
#include "level/level_params.h"
#include "level/level_resources.h"
#include "level/recipes.h"
#include "platform/game_random.h"
#include "sound/positional_sound.h"
#include "sound/sound_engine.h"

ElementFallState ElementFall;

void ResetElementFallState() {
    ElementFall = ElementFallState{};
}

namespace {

constexpr int kFollowWidth = 300;
// These kinds only drift sideways until the entry number reaches DedParam and fall from then on;
// the ballistic kinds below fall from the first entry.
constexpr int kFallDriftKinds = kDedUnfeather0 | kDedShaken0 | kDedNormal0;
constexpr int kBallisticKinds = kDedNormal | kDedAngel | kDedUnfeather | kDedShaken;

bool Frozen() {
    return StepClocks.WorldFrozen.load() != 0;
}

// Saturates instead of wrapping: 32760 + 20 gives 32767, where a wrapped value would turn negative
// and reverse the motion.
int16_t Clamp16(int64_t v) {
    return static_cast<int16_t>(v < -32768 ? -32768 : v > 32767 ? 32767 : v);
}

// A recipe may lack a column, and the given default then stands for each entry. The caller must
// keep k inside the recipe.
int16_t At(const int16_t* list, int k, int16_t none) {
    return list ? list[k] : none;
}

// One DED recipe of the element's actor, with its per-entry columns checked.
struct DedRecipe {
    ActorDef* actor = nullptr;
    int index = -1;
    int count = 0;
    const int16_t* frames = nullptr;
};

// A null actor in the result means there is nothing to play; otherwise the frames exist and count
// is at least 1.
DedRecipe DedOf(int element, int r) {
    DedRecipe d;
    ActorDef* a = ElementActor(element);
    if (!a || r < 0 || r >= a->DedRecipeCount || r >= kDedRecipeCount) return d;
    const size_t i = static_cast<size_t>(r);
    if (!a->DedFrames[i] || a->DedCount[i] <= 0) return d;
    d.actor = a;
    d.index = r;
    d.count = a->DedCount[i];
    d.frames = a->DedFrames[i];
    return d;
}

// The entry's own sound starts and then follows the falling bird across the screen.
void EntrySound(Element& e, const DedRecipe& d, int k) {
    const size_t r = static_cast<size_t>(d.index);
    const int16_t sound = At(d.actor->DedSound[r], k, -1);
    // An entry with -1 starts nothing, but a sound begun by an earlier entry keeps its volume and
    // pan in step with the element until it ends.
    if (sound != -1) {
        e.soundPlaying = 1;
        e.soundVolume = At(d.actor->DedSoundP1[r], k, 100);
        ComputePositionalSound(e.soundVolume, ElementScreenX(e), kFollowWidth, nullptr, nullptr);
        e.soundId = sound;
        SamplePlay(sound, PositionalSound.PositionalVolume, PositionalSound.PositionalPan, 0);
    } else if (e.soundPlaying == 1) {
        const SoundChannelId id = e.soundId | kSampleChannel;
        if (!(SoundGetStatus(id) & SoundPlaying)) {
            e.soundPlaying = 0;
        } else {
            ComputePositionalSound(e.soundVolume, ElementScreenX(e), kFollowWidth, nullptr,
                                   nullptr);
            SoundSetVolume(id, PositionalSound.PositionalVolume);
            SoundSetPan(id, PositionalSound.PositionalPan);
        }
    }
}

// Starts another element in this one's place, finding it by a name built from a stem and the
// current size.
void RunAt(int element, int a, int b) {
    Element& e = ElementRecord(element);
    if (a < 0 || a >= kRecipeRunNameCount) return;
    const auto& base = RecipeTables.RecipeRunNames[a];
    const std::string stem(base.data(), strnlen(base.data(), base.size()));
    // Half the scale in percent, written with at least two digits: scale 0.5 gives 25, and 0.1
    // gives 5, which becomes "05".
    const int n = static_cast<int>(std::trunc((e.scale * 100.0f + 0.5f) / 2.0f));
    char digits[16];
    std::snprintf(digits, sizeof digits, "%.2d", n);
    const std::string name = stem + digits;
    if (std::strncmp(name.c_str(), "ROCKET", 6) == 0) {
        // Set by the name alone, even if no such element is then found.
        ElementFall.RocketLaunched = 1;
        RaiseHiddenTarget(HiddenTargetSource::RocketStart);
    }
    // A name too long for an element matches none.
    if (name.size() >= static_cast<size_t>(kElementNameSize)) return;
    const int it = FindElementByName(name.c_str());
    if (it < 0) return;
    // One argument packs both offsets, x in the high byte and y in the low: 2580 means 10 and 20.
    const int dx = b / 256, dy = b & 0xFF;
    // The position is queued ahead of the action so that the flight begins from the new place.
    QueueEvent(NEW_POSITION, it, static_cast<int32_t>(std::trunc(e.x + static_cast<float>(dx))),
               static_cast<int32_t>(std::trunc(e.y + static_cast<float>(dy))));
    QueueEvent(ACTION, it, kActionFly, e.horizontalSpeed * 100 / 70);
}

// Runs the entry's command. k is passed by reference because a jump changes which entry the caller
// goes on to.
void DedCommand(int element, const DedRecipe& d, int& k) {
    Element& e = ElementRecord(element);
    const size_t r = static_cast<size_t>(d.index);
    const int op = At(d.actor->DedOp[r], k, 0);
    const int a = At(d.actor->DedArg1[r], k, 0);
    const int b = At(d.actor->DedArg2[r], k, 0);
    switch (static_cast<RecipeOp>(op)) {
        case RecipeOp::ACTIVE: {
            if (e.frameVariant != 0) break;
            // Offsets shrink with depth: at depth 40 near is 60, so an offset of 50 becomes 30. A
            // mirrored sprite flips the x offset to stay on the same part of the picture.
            const int near = 100 - e.depth;
            const int z = e.depthMode ? near / 2 : d.actor->TakeScale;
            int dx = a * near / 100;
            const Sprite* s = ElementSprite(e);
            if (s && s->mirrored) dx = -dx;
            const int dy = b * near / 100;
            LaunchSpecial(static_cast<int>(std::trunc(e.x + static_cast<float>(dx))),
                          static_cast<int>(std::trunc(e.y + static_cast<float>(dy))), e.depth, z,
                          0);
            break;
        }
        case RecipeOp::RUN_AT:
            RunAt(element, a, b);
            break;
        case RecipeOp::JMP:
            // Never below the first entry once step 6 adds its 1.
            k = k + a < -1 ? -1 : (k + a > 32766 ? 32766 : k + a);
            break;
        case RecipeOp::HIDE:
            e.y = 50000.0f;
            break;
        // These rewrite the actor's recipe until the next level load.
        case RecipeOp::STAY:
            // This replaces the whole flag value rather than adding a bit, and reaches every
            // element that uses the same actor.
            d.actor->DedFlags[r] = kDedStay;
            break;
        case RecipeOp::UNFEATHER:
            d.actor->DedFlags[r] = kDedUnfeather;
            break;
        case RecipeOp::CONST:
            d.actor->DedFlags[r] = kDedConst;
            break;
        default:
            break;
    }
}

// A steady drop that shrinks with depth: with fall 4 and g 0 it is 8 at depth 20 and 4 at depth
// 60.
int ConstDescent(const Element& e, int g) {
    return (LevelParams.fall + g) * (100 - e.depth) / 40;
}

// Moves the element once per call, not once per animation step, so one entry k usually spans
// several moves. The flags are tested independently, so a recipe with several of them adds their
// motions up.
void FallMotion(Element& e, const ActorDef& a, int r, int k) {
    const size_t ri = static_cast<size_t>(r);
    const int F = a.DedFlags[ri];
    const int p = a.DedParam[ri];
    const int g = a.DedGravityAdd[ri];
    const float vx = static_cast<float>(e.motionX);
    const bool drifting = (F & kFallDriftKinds) && k < p;
    // Taken by recipes that are not falling yet or never fall this way: a drifting kind before
    // entry p gets its sideways motion, and the others wait for the flag tests below.
    if (!(F & kBallisticKinds) && !((F & kFallDriftKinds) && k >= p)) {
        if (drifting) e.x += vx * StepClocks.TimeScale;
    } else {
        switch (a.DedFallKind[ri]) {
            case kFallKindDefault:
            case kFallKindGravity: {
                e.x += vx * StepClocks.TimeScale;
                e.y += static_cast<float>(e.motionY) * StepClocks.TimeScale *
                       static_cast<float>(100 - e.depth) / 100.0f;
                // The move above used the speed stored by the previous call. With
                // fallSpeedInTenths 40 and a gravity sum of 10, this stores 4 for the next call
                // and 50 in tenths for the one after.
                e.motionY = static_cast<int16_t>(e.fallSpeedInTenths / 10);
                e.fallSpeedInTenths =
                    Clamp16(int64_t{e.fallSpeedInTenths} + LevelParams.gravity + g);
                break;
            }
            case kFallKindConst:
                e.y += static_cast<float>(ConstDescent(e, g));
                break;
            default:
                break;
        }
    }
    if (F & kDedConst) e.y += static_cast<float>(ConstDescent(e, g));
    if ((F & kDedConst0) && k >= p) e.y += static_cast<float>(ConstDescent(e, g));
    if ((F & kDedGlassFall) && k > p) e.y += 2.0f;
    const int speed = e.horizontalSpeed;
    if (F & kDedGlider) {
        e.x += static_cast<float>(speed) * StepClocks.TimeScale;
        const bool smoke = a.SmokeX != kNoSmoke;
        // With smoke, the climb alternates: past entry p a speed of 20 lifts it 10 on even ticks
        // and only 2 on odd ones, which also puff. Without smoke it lifts 10 on each call.
        if (!smoke || StepClocks.GameTick % 2 == 0) {
            if (k > p) e.y -= static_cast<float>(std::abs(speed / 2));
        } else {
            if (k > p) e.y -= static_cast<float>(std::abs(speed)) * 0.1f;
            const int w = static_cast<int>(std::trunc(e.scale * 140.0f));
            // The smoke offset changes sign with the direction of travel, so a positive SmokeX
            // lies behind the element either way.
            const float sx =
                speed < 0 ? static_cast<float>(a.SmokeX) : -static_cast<float>(a.SmokeX);
            // Scatters the puff by -10 to 9 on each axis.
            const int rx = GameRand() % 20 - 10;
            const int ry = GameRand() % 20 - 10;
            SpawnSmokePuff(static_cast<int>(std::trunc(e.x + sx + static_cast<float>(rx))),
                           static_cast<int>(std::trunc(e.y + static_cast<float>(a.SmokeY) + 15.0f +
                                                       static_cast<float>(ry))),
                           e.depth, true, speed < 0 ? w : -w, 0);
        }
    }
    if (F & kDedPlane) {
        e.x += static_cast<float>(speed) * StepClocks.TimeScale;
        if (k > p) e.y += static_cast<float>(std::abs(speed / 4));
        if (StepClocks.GameTick % 6 == 0)
            SpawnSmokePuff(static_cast<int>(std::trunc(e.x)),
                           static_cast<int>(std::trunc(e.y + 30.0f)), e.depth, false, 0, 0);
    }
    // Sideways speed dies away by 1 on every fifth tick and stops exactly at 0: 3 becomes 2, 1, 0,
    // and -3 becomes -2, -1, 0.
    if (StepClocks.GameTick % 5 == 0 && e.motionX != 0)
        e.motionX = static_cast<int16_t>(e.motionX + (e.motionX > 0 ? -1 : 1));
}

void BurntSmoke(const Element& e, int frame) {
    const Sprite* s = ElementSprite(e);
    if (!s || !s->darkened || StepClocks.GameTick % 2 != 0) return;
    // A frame outside the table has no shift, and the puff then starts at the element's own
    // position.
    const bool slot = frame >= 0 && frame < kFrameTableSize;
    const float shiftX = slot ? static_cast<float>(FrameStore.FrameShiftX[frame]) : 0.0f;
    const float shiftY = slot ? static_cast<float>(FrameStore.FrameShiftY[frame]) : 0.0f;
    const float x = e.horizontalSpeed > 0 ? e.x - shiftX : e.x + shiftX;
    SpawnSmokePuff(static_cast<int>(std::trunc(x)), static_cast<int>(std::trunc(e.y + shiftY)),
                   e.depth, false, 0, 0);
}

// Plays up to two sounds: one from the actor's own DED list and, where the recipe allows it, one
// from the level's stay or fall range.
void FallSounds(const Element& e, const ActorDef& a, int r) {
    const int screenX = ElementScreenX(e);
    const int n = a.SoundCount[SoundListDed];
    if (n > 0) {
        const int count = n < kActorSoundListSize ? n : kActorSoundListSize;
        const int id = a.SoundIds[SoundListDed][GameRand() % count];
        SamplePlay(id, ScaleEffectsVolume(100), PanFromScreenX(screenX), 0);
    }
    if (!a.DedSoundOn[r]) return;
    if (a.DedFlags[r] & kDedStay)
        PlayRandomOfRange(LevelStart.StaySoundFirst, LevelStart.StaySoundLast, screenX);
    else
        PlayRandomOfRange(LevelStart.FallSoundFirst, LevelStart.FallSoundLast, screenX);
}

// Settles the target count and then watches for the element leaving the layer. fallingMarks[1]
// means the count has not been asked yet; it is cleared before asking, so one fall takes at most
// one place.
void FallExit(int element, int F) {
    Element& e = ElementRecord(element);
    const float maxY = static_cast<float>(LayerMaxY(200, e.depth));
    const float minY = static_cast<float>(LayerMinY(200, e.depth));
    if (!e.renewable) {
        const bool glassInDepth = e.depthMode && (F & kDedGlassFall);
        if (e.fallingMarks[1]) {
            e.fallingMarks[1] = 0;
            // The answer is kept because it is needed only later, when the element leaves: yes
            // respawns it, no parks it. Glass falls with depth mode skip the question and always
            // respawn.
            if (!glassInDepth) e.fallingMarks[0] = ConsumeTargetCount(element) ? 1 : 0;
        }
        if (e.y > maxY + 100.0f || e.y < minY) {
            if (glassInDepth || e.fallingMarks[0])
                RespawnElement(element, 0);
            else
                ParkElement(element);
        }
        return;
    }
    if (e.fallingMarks[1]) {
        e.fallingMarks[1] = 0;
        // The answer is not used here: a renewable element gets the same queued action either way.
        ConsumeTargetCount(element);
    }
    if (e.y > maxY + 200.0f || e.y < minY) QueueEvent(ACTION, element, kActionNothing, kKeepY);
}

}  // namespace

void FallDownState(int element) {
    if (element < 0 || element >= kElementCount) return;
    Element& e = ElementRecord(element);
    const DedRecipe d = DedOf(element, e.fallDownRecipeIndex);
    if (!d.actor) return;
    const ActorDef& a = *d.actor;
    const size_t ri = static_cast<size_t>(d.index);
    int k = e.fallDownFrame < 0 ? 0 : e.fallDownFrame;
    if (k >= d.count) {
        // The last entry is held while the fall goes on. A staying recipe, or one too short to
        // reach DedParam (5 entries with a parameter of 8), would never drop, so it is moved far
        // down instead.
        k = d.count - 1;
        if ((a.DedFlags[ri] & kDedStay) || k < a.DedParam[ri]) e.y = 50000.0f;
    }
    e.fallDownFrame = static_cast<int16_t>(k);
    const int frame = RecipeFrame(element, d.frames, d.count, k);
    // Placed before the freeze test, so a frozen world still shows the element.
    PlaceElement(element, frame, e.horizontalSpeed > 0);
    if (Frozen()) return;

    if (a.DedFlags[ri] & kDedAngel) {
        const LevelObject* o = ElementObject(e);
        // An object whose transparency is 1 stays solid even on an angel recipe.
        const bool opaque = o && o->transparency == 1;
        if (Sprite* s = ElementSprite(e); s && !opaque) s->translucent = 1;
    }
    FallMotion(e, a, d.index, k);

    if (!AnimationStepDue(FallDelay(a.DedTempo[ri]))) return;
    // Runs before the command, since a jump would make k point at another entry.
    EntrySound(e, d, k);
    DedCommand(element, d, k);
    BurntSmoke(e, frame);
    // k is read after the command, so a jump that lands on 2 also sets off these sounds.
    if (k == 2) FallSounds(e, a, d.index);
    // The command may have rewritten the flags.
    if (IsDecidingMachine()) FallExit(element, a.DedFlags[ri]);
    e.fallDownFrame = static_cast<int16_t>(k + 1);
}

void AngelState(int element) {
    if (element < 0 || element >= kElementCount) return;
    Element& e = ElementRecord(element);
    const ActorDef* actor = ElementActor(element);
    if (!actor || actor->DedRecipeCount <= 0) return;
    // An actor with one DED recipe rises on it.
    const DedRecipe d = DedOf(element, actor->DedRecipeCount >= 2 ? 1 : 0);
    if (!d.actor) return;
    // The recipe loops while the angel rises, so a frame left over from a longer recipe starts
    // again at 0.
    if (e.fallDownFrame < 0 || e.fallDownFrame >= d.count) e.fallDownFrame = 0;
    PlaceElement(element, RecipeFrame(element, d.frames, d.count, e.fallDownFrame),
                 e.horizontalSpeed > 0);
    if (Sprite* s = ElementSprite(e)) s->translucent = 1;
    if (Frozen()) return;

    e.x += static_cast<float>(e.motionX) * StepClocks.TimeScale;
    e.y -= (static_cast<float>(e.motionY) / 3.0f) * StepClocks.TimeScale;
    if (!AnimationStepDue(kAngelDelay)) return;
    // The climb quickens by 4 with each step. The limit matters because a wrapped value would send
    // the angel downwards.
    e.motionY = Clamp16(int64_t{e.motionY} + 4);
    if (e.angelTick == 10)
        PlayRandomOfRange(LevelStart.FallSoundFirst, LevelStart.FallSoundLast, ElementScreenX(e));
    // Stopping at the 16-bit limit keeps the count from coming round to 10 and repeating the
    // sound.
    e.angelTick = Clamp16(int64_t{e.angelTick} + 1);
    // One question per angel: each answer takes a place of the kind's count.
    if (IsDecidingMachine() && e.y < -1700.0f && e.fallingMarks[1]) {
        e.fallingMarks[1] = 0;
        // If no place is left the angel simply goes on rising, with its mark already cleared.
        if (ConsumeTargetCount(element)) RespawnElement(element, 0);
    }
    e.fallDownFrame =
        static_cast<int16_t>(e.fallDownFrame + 1 >= d.count ? 0 : e.fallDownFrame + 1);
}

// Both states are reached through this table, so it must be filled before elements enter either
// action.
void RegisterFallHandlers() {
    ElementStateHandlers[kActionFallDown] = FallDownState;
    ElementStateHandlers[kActionAngel] = AngelState;
}
