// Recipe objects: the BY_SHOOT_ONE state, which plays an actor's INS recipes one after
// another, paying each entry's points, playing its sound and running its command.
#pragma once

#include <array>
#include <cstdint>

#include "level/actors.h"

// One velocity shared by every MOVETO object (the last mover's step; a throw's flight).
struct Velocity {
    float x = 0.0f;
    float y = 0.0f;
};
constexpr int kEnergyBarCount = 5;
struct RecipeObjectsState {
    Velocity MoveVelocity;
    // Boss bars 1..5 (index 0..4) in percent, set by objects whose ENERGY third value names a
    // bar.
    std::array<int, kEnergyBarCount> EnergyBarPercent{};
};
extern RecipeObjectsState RecipeObjects;

// Points still to award: the value written back when an object is armed again, and the mark
// of one that has finished.
constexpr int kArmedPoints = 20;
constexpr int kFinishedPoints = -1;
// Object FLAG bits the recipe states read.
constexpr int kFlagPlaysByItself = 8;
constexpr int kFlagHudMeter = 16;
// Where hidden objects go.
constexpr float kHiddenX = 50000.0f;
constexpr float kUsedUpX = -10000.0f;
// A sinking object's counter stops here.
constexpr int kSinkCounterLimit = 120;

// The BY_SHOOT_ONE handler.
void UpdateRecipeObject(int element);

// The level's values back to their start.
void ResetRecipeObjectState();

// --- Shared with the recipe commands and the shot-driven states -----------------------------

// A value held to the 16-bit range of the element fields.
int16_t ClampToShort(long v);
// The element's actor, or nullptr outside the table.
const ActorDef* RecipeActor(int element);
// Whether r names one of the actor's INS recipes with a frame list.
bool ValidInsRecipe(const ActorDef& a, int r);
// seq := target when it names one of the element's INS recipes; answers whether it was taken.
bool SetRecipe(int element, int target);
// The "reset shots" rule: shots received := 0 when the element resets them per sequence.
void ResetShots(int element);
// Anchored placement: mirrored when the element's flip flag is set.
void PlaceScriptedElement(int element, int frameSlot);
// The scroll position (tenths) of the element's anchor layer; (0, 0) without a valid one.
void AnchorScroll(int element, float& x, float& y);
