// Flight: the FLY, TURN_BACK, AVOID and INSERTION states, the flight decisions of the
// deciding machine and the six recipe pickers.
#pragma once

#include <array>
#include <cstdint>

#include "game/play_rules.h"
#include "level/actors.h"
#include "level/level_objects.h"

// INS recipe flags.
constexpr int kInsNormal = 1;
constexpr int kInsUpDown = 2;
constexpr int kInsThrowsEggs = 4;
constexpr int kInsFallDown = 8;
constexpr int kInsFallDownRnd = 16;
constexpr int kInsCycle = 32;
constexpr int kInsAngel = 64;
constexpr int InsUnfeather = 128;
constexpr int kInsFallDownUp = 256;
// DED recipe flag of a fall against the glass.
constexpr int kDedGlass = 0x20;

// The random bit of each picker's mask.
constexpr int kPickInsertionRandom = 0x200;
constexpr int kPickAvoidRandom = 0x100;
constexpr int kPickFallRandom = 0x2000;

// Recipe commands flight runs.
constexpr int kRecipeOpSeq = 1;
constexpr int kRecipeOpActive = 5;

// The throw area in screen pixels, set when a game starts.
struct ThrowArea {
    int left = 0;
    int right = 0;
    int top = 0;
    int bottom = 0;
};

struct FlightWork {
    ThrowArea EggThrowArea;
    uint8_t EggsInPlay = 0;
    // Set by the first SPECIAL update of a level.
    uint8_t SpecialsInPlay = 0;
    // Scratch of the pickers: the matching recipe indices.
    std::array<int16_t, kInsRecipeCount> PickList{};
    int16_t PickListCount = 0;
};
extern FlightWork Flight;
// Back to the start-up state (tests).
void ResetFlightState();

void SetThrowArea(int screenWidth, int screenHeight);
bool InsideThrowArea(int screenX, int screenY);

// No egg and no special in play (level start, tests).
void ResetPoolCounts();

// Each answers a recipe index of the element's actor or -1.
int PickInsertionWithout(int element, int mask);
int PickInsertionWith(int element, int mask);
int PickAvoidWithout(int element, int mask);
int PickAvoidWith(int element, int mask);
int PickFallWithout(int element, int mask);
int PickFallWith(int element, int mask);

// The element the flyer carries (slot + 3 x carry choice), or -1.
int CarriedElementOf(int element);
// The element's actor, or null for a free record or a bad index.
ActorDef* ElementActor(int element);
// A random SFXSHOT cry at the effects volume, panned by the screen x.
void PlayRandomShotCry(int screenX);

void FlyState(int element);
void TurnBackState(int element);
void AvoidState(int element);
void InsertionState(int element);
