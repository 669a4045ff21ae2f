// [ACTORS]: the actor definitions of a level, with their recipes, sound lists and frames.
#pragma once

#include <array>
#include <cstdint>

#include "graphics/anim_stream.h"

// Fixed capacities for the tables below. An actor's data sits in one ActorDef, with recipes stored
// as parallel arrays rather than as records: one recipe number picks the matching entry in each
// column of its family (Tbk, Ins, Avo or Ded). A change to a count resizes those columns in every
// definition.
constexpr int kActorDefCount = 450;  // 449 usable: the 450th NAME ends the process
constexpr int kActorNameField = 32;
constexpr int kFlyFrameCount = 100;
constexpr int kTbkRecipeCount = 2;
constexpr int kInsRecipeCount = 150;  // 149 usable
constexpr int kAvoRecipeCount = 3;
constexpr int kDedRecipeCount = 16;
constexpr int kActorSoundLists = 5;
constexpr int kActorSoundListSize = 5;
constexpr int kSequenceCount = 30;
constexpr int kSequenceNameField = 16;
// SmokeX of an actor that leaves no smoke trail.
constexpr int kNoSmoke = 10000;

// The actor's five sound lists, in this order.
enum ActorSoundListKind {
    // These values are the first index into SoundIds, SoundCount, SoundP1 and SoundP2, so they
    // must run from 0 to kActorSoundLists - 1. A new list needs a new value here and a larger
    // kActorSoundLists.
    SoundListAvo = 0,
    SoundListHit,
    SoundListDed,
    SoundListSht,
    SoundListPerm
};

// Recipe columns are blocks of the recipe block list; nullptr for a recipe not read.
struct ActorDef {
    char Name[kActorNameField];
    std::array<int16_t, kFlyFrameCount> FlyFrames;
    int16_t FlyFrameCount;
    int16_t FlyMovement;
    int16_t FlyTempo;
    // A zeroed record has SmokeX 0, which is an ordinary offset and not kNoSmoke, so the absence
    // of smoke has to be stored explicitly.
    int16_t SmokeX, SmokeY;
    std::array<int16_t*, kTbkRecipeCount> TbkFrames;
    std::array<int16_t, kTbkRecipeCount> TbkCount;
    int16_t TbkRecipeCount;
    std::array<int16_t, kTbkRecipeCount> TbkTempo;
    int16_t Power;
    int16_t TakeScale;
    // First index the recipe, then the step inside its block: InsOp[r][i] goes with
    // InsFrames[r][i]. The element types differ between columns (InsOp and InsSoundP1 hold bytes),
    // so blocks can't be swapped or walked with one pointer type.
    std::array<int16_t*, kInsRecipeCount> InsFrames;
    std::array<int16_t*, kInsRecipeCount> InsPoints;
    std::array<int16_t*, kInsRecipeCount> InsSound;
    std::array<uint8_t*, kInsRecipeCount> InsSoundP1;
    std::array<int16_t*, kInsRecipeCount> InsSoundP2;
    std::array<uint8_t*, kInsRecipeCount> InsOp;
    std::array<int16_t*, kInsRecipeCount> InsArg1;
    std::array<int16_t*, kInsRecipeCount> InsArg2;
    std::array<int16_t*, kInsRecipeCount> InsArg3;
    std::array<int16_t, kInsRecipeCount> InsCount;
    int16_t InsRecipeCount;
    std::array<int16_t, kInsRecipeCount> InsKind;
    std::array<int16_t, kInsRecipeCount> InsUnfeather;
    std::array<int16_t, kInsRecipeCount> InsTempo;
    std::array<int16_t, kInsRecipeCount> InsHitSound;
    std::array<int16_t, kInsRecipeCount> InsHitSoundP1;
    std::array<int16_t, kInsRecipeCount> InsHitSoundP2;
    std::array<int16_t, kInsRecipeCount> InsShootSpeedUp;
    std::array<int16_t, kInsRecipeCount> InsShootLimit;
    std::array<std::array<int16_t, 2>, kInsRecipeCount> InsShootJmp;
    std::array<uint8_t, kInsRecipeCount> InsSoundOn;
    std::array<int16_t, kInsRecipeCount> InsShx, InsShy, InsShxd, InsShyd;
    // Here the recipe is the second index, the reverse of InsShootJmp. InsWalkTo[2][149] is the
    // last entry, while InsWalkTo[149][2] lies outside the array.
    std::array<std::array<int16_t, kInsRecipeCount>, 3> InsWalkTo;
    std::array<std::array<int16_t, kInsRecipeCount>, 4> InsMoveTo;
    int16_t FallDownUp;
    std::array<int16_t*, kAvoRecipeCount> AvoFrames;
    std::array<uint8_t*, kAvoRecipeCount> AvoOp;
    std::array<int16_t*, kAvoRecipeCount> AvoArg1;
    std::array<int16_t*, kAvoRecipeCount> AvoArg2;
    std::array<int16_t, kAvoRecipeCount> AvoCount;
    int16_t AvoRecipeCount;
    std::array<int16_t, kAvoRecipeCount> AvoFlags;
    std::array<int16_t, kAvoRecipeCount> AvoTempo;
    std::array<int16_t*, kDedRecipeCount> DedFrames;
    std::array<int16_t*, kDedRecipeCount> DedSound;
    std::array<int16_t*, kDedRecipeCount> DedSoundP1;
    // Sixteen bits wide, unlike the byte-sized InsOp and AvoOp.
    std::array<int16_t*, kDedRecipeCount> DedOp;
    std::array<int16_t*, kDedRecipeCount> DedArg1;
    std::array<int16_t*, kDedRecipeCount> DedArg2;
    std::array<int16_t, kDedRecipeCount> DedCount;
    int16_t DedRecipeCount;
    std::array<int16_t, kDedRecipeCount> DedFlags;
    std::array<int16_t, kDedRecipeCount> DedParam;
    std::array<int16_t, kDedRecipeCount> DedGravityAdd;
    std::array<int16_t, kDedRecipeCount> DedSoundOn;
    std::array<int16_t, kDedRecipeCount> DedTempo;
    std::array<int16_t, kDedRecipeCount> DedFallKind;
    // Indexed by list kind, then by slot. SoundP1 and SoundP2 use the same pair, so
    // SoundIds[SoundListDed][4] has its parameters at [SoundListDed][4] in both.
    std::array<std::array<int16_t, kActorSoundListSize>, kActorSoundLists> SoundIds;
    std::array<int16_t, kActorSoundLists> SoundCount;
    std::array<std::array<int16_t, kActorSoundListSize>, kActorSoundLists> SoundP1;
    std::array<std::array<int16_t, kActorSoundListSize>, kActorSoundLists> SoundP2;
    uint8_t CutFrames;
    uint8_t FlyBack;
    uint8_t ShtTransp;
    int CutFramesDivisor;
    int Layer;
    int16_t ModelFrameCount;
    int16_t PositionA, PositionB;
    int16_t Distance;
    int16_t FlyLevel;
    int16_t Transparent;
    int16_t TransparentType;
    int16_t SequenceCount;
    char SequenceNames[kSequenceCount][kSequenceNameField];
    std::array<int16_t, kSequenceCount> SequenceStart;
    int CenterX, CenterY;
    int MaxFrameBytes;
    int DistanceAdd;
    int MaxFrameWidth, MaxFrameHeight;
    int16_t TintColour, TintLevel;
    uint8_t FrameStreams;
    uint8_t BombGo;
    // Held by value, one per definition, so elements that share an actor also share this decoding
    // state.
    AnimStream FrameStream;  // decoding state of a frame-stream actor's elements
    uint8_t ShootsCnt;
    uint8_t Burnable;
    int16_t EggPositionX, EggPositionY;
    int16_t Santa;
};

struct ActorsState {
    // Value-initialised, so recipe pointers start null and counts start at zero. Copying an
    // ActorDef copies only the pointers, and both copies then refer to the same blocks. With
    // 8-byte pointers the nine Ins pointer columns alone take 9 * 150 * 8 = 10800 bytes per actor,
    // about 4.9 million for the table, which is too much for a typical stack.
    std::array<ActorDef, kActorDefCount> ActorDefs{};
    int ActorCount = 0;
};
extern ActorsState ActorTables;
// Every field back to its start-up value, in place (tests).
void ResetActorsState();

// Reads [ACTORS] (when the script has it) into ActorDefs.
void ParseActorsSection(int script);
