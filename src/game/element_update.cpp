/*
 * Runs one tick of the level's elements: removed ones are hidden, a looping sound is kept up where
 * the actor has one, and the action state picks a handler from ElementStateHandlers. The first
 * UpdateAllElements fills that table, built-in entries first and then the modules' registrations
 * over them. UpdateElement does not install anything, so until then it reaches only the built-in
 * entries. The remaining functions are the delay, frame and sprite steps that handlers share.
 */
#include "game/element_update.h"

#include "game/camera.h"
#include "game/step_clocks.h"
#include "graphics/sprite.h"
#include "level/actors.h"
#include "level/element_loop_sound.h"
#include "level/elements.h"
#include "level/level_resources.h"
#include "sound/positional_sound.h"

namespace {

// Keeps later ticks from installing again, which would overwrite handlers placed in the table
// since.
bool HandlersInstalled = false;

std::array<ElementStateHandler, kActionNameCount> BuiltInHandlers() {
    std::array<ElementStateHandler, kActionNameCount> table{};
    table.fill(IdleState);
    table[kActionNothing] = ParkInNothingState;
    return table;
}

int AtLeastOne(int d) {
    return d < 1 ? 1 : d;
}

// How many elements ahead a loop over the elements fetches their sprites.
constexpr int kSpritePrefetchAhead = 4;

bool ValidElement(int e) {
    return e >= 0 && e < kElementCount;
}

int CheckedFrame(long frame) {
    return UsableFrameSlot(frame) ? static_cast<int>(frame) : -1;
}

}  // namespace

std::array<ElementStateHandler, kActionNameCount> ElementStateHandlers = BuiltInHandlers();
ElementUpdateState ElementUpdate;

void ResetElementUpdateState() {
    ElementUpdate = ElementUpdateState{};
}

namespace {

// One tick of a valid element; inline in the loop over all of them.
inline void StepElement(int element) {
    Element& el = ElementTables.Elements[element];
    if (el.actorIndex < 0) return;
    if (el.removed) {
        HideElementSprite(element);
        return;
    }
    // An actor index past the table gives nullptr: the loop sound is skipped, but the state
    // handler still runs.
    const ActorDef* actor = ActorOfElement(el);
    if (actor && actor->SoundCount[SoundListPerm] > 0)
        UpdateElementLoopSound(element, StepClocks.GameTick);
    // States come from data and from peers: only the table's own range is dispatched.
    const int state = el.actionState;
    if (state < 0 || state >= kActionNameCount) return;
    if (ElementStateHandler handler = ElementStateHandlers[state]) handler(element);
}

}  // namespace

void InstallElementStateHandlers() {
    ElementStateHandlers = BuiltInHandlers();
    RegisterFlightHandlers();
    RegisterFallHandlers();
    RegisterSpriteHolderHandlers();
    RegisterRecipeObjectHandlers();
    RegisterShotDrivenHandlers();
    RegisterPoolObjectHandlers();
    HandlersInstalled = true;
}

void UpdateAllElements() {
    if (!HandlersInstalled) InstallElementStateHandlers();
    for (int i = 0; i < ElementTables.ElementCount && i < kElementCount; ++i) {
        PrefetchElementSprite(i + kSpritePrefetchAhead);
        StepElement(i);
    }
}

// Base 4 at tempo 150 gives 6 ticks; base 1 at tempo 50 divides down to 0 and is raised to 1.
int RecipeDelay(int baseDelay, int tempo) {
    return AtLeastOne(tempo == 100 ? baseDelay : baseDelay * tempo / 100);
}

// Above 1000 only the excess counts, so 1150 acts as 150; exactly 1000 stays 1000.
int ScriptObjectDelay(int baseDelay, int tempo) {
    return RecipeDelay(baseDelay, tempo > 1000 ? tempo - 1000 : tempo);
}

// The base is fixed at 6 ticks: tempo 50 gives 3, tempo 10 gives 0 and so 1.
int FallDelay(int tempo) {
    return AtLeastOne(tempo == 100 ? 6 : tempo * 6 / 100);
}

void IdleState(int) {}

void UpdateElement(int element) {
    if (ValidElement(element)) StepElement(element);
}

void ParkInNothingState(int element) {
    if (!ValidElement(element)) return;
    Element& el = ElementTables.Elements[element];
    el.x = 10000.0f;
    el.y = 10000.0f;
    HideElementSprite(element);
}

int RecipeFrame(int element, const int16_t* frames, int count, int entry) {
    if (!ValidElement(element) || frames == nullptr || entry < 0 || entry >= count) return -1;
    Element& el = ElementTables.Elements[element];
    const ActorDef* actor = ActorOfElement(el);
    if (!actor) return -1;
    long frame = frames[entry];
    // The sign is only a marker and must go before the size stride is added, or the sum would name
    // another slot.
    if (frame < 0) frame = -frame;
    return CheckedFrame(frame + SizeStrideTerm(el, *actor));
}

void HideElementSprite(int element) {
    if (Sprite* sprite = ElementSprite(element)) sprite->visible = 0;
}

void InvalidateElementSprite(int element) {
    // FlyState also takes the null frame as its cue to set the mirroring from the speed again.
    if (Sprite* sprite = ElementSprite(element)) sprite->lastDecodedFrame = nullptr;
}

void MoveAvoiderHorizontally(int element) {
    if (!ValidElement(element) || StepClocks.WorldFrozen.load()) return;
    Element& el = ElementTables.Elements[element];
    el.x += static_cast<float>(el.horizontalSpeed) * StepClocks.TimeScale;
}
