// The element update: one tick of every element of a level, the table that sends each ACTION
// state to its handler, and the steps that many states share.
#pragma once

#include <array>
#include <climits>
#include <cmath>
#include <cstdint>
#include <cstring>

#include "game/game_events.h"
#include "game/respawn.h"
#include "game/scene_effects.h"
#include "game/step_clocks.h"
#include "graphics/frame_table.h"
#include "level/actors.h"
#include "level/elements.h"
#include "level/level_layers.h"
#include "level/level_objects.h"
#include "net/session.h"
#include "platform/profile_store.h"
#include "platform/window_proc.h"

// The ACTION states: level/level_objects.h.

// One handler per ACTION state; a state outside the table does nothing.
using ElementStateHandler = void (*)(int element);
// Its own global: the dispatch table the behaviour modules fill at start-up, not state.
extern std::array<ElementStateHandler, kActionNameCount> ElementStateHandlers;

// Registration: every behaviour module assigns its own entries of ElementStateHandlers in one
// function of its own, declared here and defined in the module's file. The table starts with
// the built-in entries (NOTHING parks, every other state does nothing) and
// InstallElementStateHandlers runs each registration once, in the order below; a later module
// adds its function here and to that call list. Tests call it again to undo their stubs.
void RegisterFlightHandlers();        // game/flight.cpp: FLY, INSERTION, AVOID, TURN_BACK
void RegisterFallHandlers();          // game/element_fall.cpp: FALL_DOWN, ANGEL
void RegisterSpriteHolderHandlers();  // game/sprite_holders.cpp: SIGHT, SIGHTMASK, SNOW, ...
void RegisterRecipeObjectHandlers();  // game/recipe_objects.cpp: BY_SHOOT_ONE
void RegisterShotDrivenHandlers();    // game/shot_driven.cpp: STAY, STAY_CYCLE, BY_SHOOT_...
void RegisterPoolObjectHandlers();    // game/pool_objects.cpp: EGG, SPECIAL
void InstallElementStateHandlers();

// Every element in index order, 0 .. ElementCount - 1.
void UpdateAllElements();
// One tick of one element.
void UpdateElement(int element);

// --- Shared steps ---------------------------------------------------------------------------

// The deciding machine (host or single player): only it draws random numbers for the flight
// logic and queues events for the game's logic.
inline bool IsDecidingMachine() {
    return SessionRoles.NetIsHost != 0 || Play.SinglePlayerFlag != 0;
}

// Frame choice. Both answer a FrameTable slot, or -1 when the list index or the frame number
// is out of range or the slot is empty (then nothing is placed and the sprite keeps its last
// placement). In depth mode the size group is recomputed first (depth / 10, 0..9).
// Flyers: FLY list at the sequence number + size stride x size group (depth mode) + FLY
// frame count x frame variant.
inline int FlyerFrame(int element);
// The same at FLY list index `index` instead of the sequence number.
inline int FlyerFrameAt(int element, int index);
// Recipes (INS, TBK, AVO, DED): entry `entry` of a frame list of `count` entries + the size
// stride term in depth mode; no variant term. A negative entry counts by its magnitude
// (throw frames).
int RecipeFrame(int element, const int16_t* frames, int count, int entry);

// Placement: Sprite::Place(trunc(x), trunc(y), depth, FrameTable[frame], frame, mirror
// hotspot); the answer (the element can still appear as the camera scrolls) is kept for the
// leaving test and returned. Nothing for frame -1 or a missing sprite (answers the kept one).
inline bool PlaceElement(int element, int frame, bool mirrorHotspot);
struct ElementUpdateState {
    // The kept answer of the element's last placement, one per element.
    std::array<uint8_t, kElementCount> ElementPlacedInRange{};
};
extern ElementUpdateState ElementUpdate;
// Back to the start-up state (tests).
void ResetElementUpdateState();
inline bool ElementInRange(int element) {
    if (element < 0 || element >= kElementCount) return false;
    return ElementUpdate.ElementPlacedInRange[static_cast<size_t>(element)] != 0;
}
void HideElementSprite(int element);        // visible flag cleared
void InvalidateElementSprite(int element);  // the next placement decodes again

// Horizontal flight movement, unless the world is frozen. FLY and INSERTION: speed x speed
// multiplier x TimeScale (x network speed percentage / 100 in a network game); AVOID: speed
// x TimeScale.
inline void MoveFlyerHorizontally(int element);
void MoveAvoiderHorizontally(int element);

// Tempo gate. tempo is the recipe's or actor's value (100 = normal), baseDelay the element's
// base animation delay. Every delay is at least 1. A speed multiplier that is not a positive
// finite number counts as 1.0. Inline, as the other steps of every flyer in every step.
inline int FlightDelay(int baseDelay, int tempo, float speedMultiplier) {  // FLY, TURN_BACK
    // A multiplier that is not a positive finite number would make the quotient infinite.
    const float m =
        std::isfinite(speedMultiplier) && speedMultiplier > 0.0f ? speedMultiplier : 1.0f;
    const int scaled = tempo == 100 ? baseDelay : baseDelay * tempo / 100;
    // A quotient by 1 is the dividend itself: most flyers fly at their own speed.
    const float q = static_cast<float>(scaled);
    const float d = m == 1.0f ? q : q / m;
    if (!(d < static_cast<float>(INT_MAX))) return INT_MAX;
    const int delay = static_cast<int>(d);
    return delay < 1 ? 1 : delay;
}
int RecipeDelay(int baseDelay, int tempo);        // INSERTION, AVOID
int ScriptObjectDelay(int baseDelay, int tempo);  // BY_SHOOT_ONE
int FallDelay(int tempo);                         // FALL_DOWN
constexpr int kAngelDelay = 2;
// True on a step where GameTick mod delay = 0 and FrameAdvanced is set.
inline bool AnimationStepDue(int delay) {
    if (StepClocks.FrameAdvanced == 0) return false;
    // Every step is due at a delay of 1, the most common one: no division.
    if (delay <= 1) return true;
    return StepClocks.GameTick % static_cast<uint64_t>(delay) == 0;
}

// Crosshair speed-up on an animation step: with the crosshair inside the sprite's screen
// rectangle (widened 50 left and right, 30 above and below, strict edges, for FLY), the
// multiplier below 1.4 and not a layout member: CHANGE_STATE kActionSpeedMlt through
// QueueLocalEvent.
inline void CrosshairSpeedUp(int element, bool widened);
// A speed multiplier above 1.0 is multiplied by 0.98.
inline void DecaySpeedMultiplier(int element) {
    if (element < 0 || element >= kElementCount) return;
    Element& el = ElementTables.Elements[static_cast<size_t>(element)];
    if (el.speedMultiplier > 1.0f) el.speedMultiplier = el.speedMultiplier * 0.98f;
}
// One smoke puff behind the flyer when its actor has a SMOKE offset; doubled drift for
// "ROCK..." names when rockDoubles (FLY only).
inline void EmitSmokeTrail(int element, bool rockDoubles);
// FLY's exit, on an animation step of the deciding machine: out of range and moving away
// (outside fall mode), or below LayerMaxY(200, depth) in fall mode: RespawnElement(e, 0).
inline void LeavingTest(int element);

// The handlers of the built-in entries (also for tests and registrations to reuse).
void ParkInNothingState(int element);  // NOTHING: x = y = 10000, sprite invisible
void IdleState(int element);           // states that leave the element as it is

// --- Inline bodies of the steps every flyer takes every step --------------------------------
// Out of line, each was a call that checked the index again and read the record anew.

// The element's actor, or nullptr when its index lies outside the actor table.
inline const ActorDef* ActorOfElement(const Element& el) {
    if (el.actorIndex < 0 || el.actorIndex >= kActorDefCount) return nullptr;
    return &ActorTables.ActorDefs[static_cast<size_t>(el.actorIndex)];
}

// A FrameTable slot that holds a frame (the last slot is never one).
inline bool UsableFrameSlot(long frame) {
    return frame >= 0 && frame < kLastFrameSlot &&
           FrameStore.FrameTable[static_cast<size_t>(frame)];
}

// The size-stride term of depth mode; the size group is recomputed first.
inline int SizeStrideTerm(Element& el, const ActorDef& actor) {
    if (!el.depthMode) return 0;
    int group = el.depth / 10;
    group = group < 0 ? 0 : (group > 9 ? 9 : group);
    el.sizeGroup = static_cast<int16_t>(group);
    return actor.ModelFrameCount * group;
}

inline int FlyerFrameAt(int element, int seq) {
    if (element < 0 || element >= kElementCount) return -1;
    Element& el = ElementTables.Elements[static_cast<size_t>(element)];
    const ActorDef* actor = ActorOfElement(el);
    if (!actor) return -1;
    if (seq < 0 || seq >= kFlyFrameCount || seq >= actor->FlyFrameCount) return -1;
    const long frame = static_cast<long>(actor->FlyFrames[static_cast<size_t>(seq)]) +
                       SizeStrideTerm(el, *actor) +
                       static_cast<long>(actor->FlyFrameCount) * el.frameVariant;
    return UsableFrameSlot(frame) ? static_cast<int>(frame) : -1;
}

inline int FlyerFrame(int element) {
    if (element < 0 || element >= kElementCount) return -1;
    return FlyerFrameAt(element,
                        ElementTables.Elements[static_cast<size_t>(element)].sequenceNumber);
}

inline bool PlaceElement(int element, int frame, bool mirrorHotspot) {
    if (element < 0 || element >= kElementCount) return false;
    Element& el = ElementTables.Elements[static_cast<size_t>(element)];
    Sprite* sprite = ElementSprite(el);
    if (!sprite || !UsableFrameSlot(frame)) return ElementInRange(element);
    const bool inRange =
        sprite->Place(static_cast<int>(el.x), static_cast<int>(el.y), el.depth,
                      FrameStore.FrameTable[static_cast<size_t>(frame)], frame, mirrorHotspot);
    ElementUpdate.ElementPlacedInRange[static_cast<size_t>(element)] = inRange ? 1 : 0;
    return inRange;
}

inline void MoveFlyerHorizontally(int element) {
    if (element < 0 || element >= kElementCount || StepClocks.WorldFrozen.load()) return;
    Element& el = ElementTables.Elements[static_cast<size_t>(element)];
    float step = static_cast<float>(el.horizontalSpeed) * el.speedMultiplier * StepClocks.TimeScale;
    if (!Play.SinglePlayerFlag)
        step = step * static_cast<float>(Profile.SettingsBlock.netSpeed) / 100.0f;
    el.x += step;
}

inline void EmitSmokeTrail(int element, bool rockDoubles) {
    if (element < 0 || element >= kElementCount) return;
    const Element& el = ElementTables.Elements[static_cast<size_t>(element)];
    const ActorDef* actor = ActorOfElement(el);
    if (!actor || actor->SmokeX == kNoSmoke) return;
    int drift = static_cast<int>(100.0f * el.scale);
    // The name starts with ROCK: four bytes of a record's name compared at once.
    if (rockDoubles && std::memcmp(el.name, "ROCK", 4) == 0) drift *= 2;
    const int motion = static_cast<int>(el.scale * 100.0f);
    const float sy = el.y + static_cast<float>(actor->SmokeY);
    if (el.horizontalSpeed < 0)
        SpawnSmokePuff(static_cast<int>(el.x + static_cast<float>(actor->SmokeX)),
                       static_cast<int>(sy), el.depth, true, motion, drift);
    else
        SpawnSmokePuff(static_cast<int>(el.x - static_cast<float>(actor->SmokeX)),
                       static_cast<int>(sy), el.depth, true, -motion, drift);
}

constexpr int kSpeedUpParam = 14;
constexpr float kSpeedUpLimit = 1.4f;

inline void CrosshairSpeedUp(int element, bool widened) {
    if (element < 0 || element >= kElementCount) return;
    const Element& el = ElementTables.Elements[static_cast<size_t>(element)];
    const Sprite* sprite = ElementSprite(el);
    if (!sprite || el.layoutMember || !(el.speedMultiplier < kSpeedUpLimit)) return;
    const int wx = widened ? 50 : 0, wy = widened ? 30 : 0;
    const int left = sprite->screenX - wx, right = sprite->screenX + sprite->width + wx;
    const int top = sprite->screenY - wy, bottom = sprite->screenY + sprite->height + wy;
    const bool inside = widened ? (MainWindow.MouseX > left && MainWindow.MouseX < right &&
                                   MainWindow.MouseY > top && MainWindow.MouseY < bottom)
                                : (MainWindow.MouseX >= left && MainWindow.MouseX < right &&
                                   MainWindow.MouseY >= top && MainWindow.MouseY < bottom);
    if (inside) QueueLocalEvent(CHANGE_STATE, element, kActionSpeedMlt, kSpeedUpParam);
}

inline void LeavingTest(int element) {
    if (element < 0 || element >= kElementCount || !IsDecidingMachine()) return;
    const Element& el = ElementTables.Elements[static_cast<size_t>(element)];
    bool leaves;
    if (el.fallMode) {
        leaves = el.y > static_cast<float>(LayerMaxY(200, el.depth));
    } else {
        leaves = !ElementInRange(element) && ((el.x < 0.0f && el.horizontalSpeed < 0) ||
                                              (el.x > 0.0f && el.horizontalSpeed > 0));
    }
    if (leaves) RespawnElement(element, 0);
}
