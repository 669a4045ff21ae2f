// [LEVEL] objects: the placed objects of a level, the TAKE lists that say which of them are
// targets, the TAKEONLY entries that pick a subset of like objects, and the object groups.
#pragma once

#include <array>
#include <cstddef>
#include <cstdint>

#include "level/script_check.h"

constexpr int kLevelObjectCount = 1000;
constexpr int kObjectNameField = 64;
constexpr int kObjectShortNameField = 32;  // actor, take and JOINED names
constexpr int kSynchroNameField = 16;
constexpr int kTakeListSize = 10;
constexpr int kTakeNameSize = 32;
constexpr int kTakeOnlyCount = 40;
constexpr int kTakeOnlyPickRoom = 50;
constexpr int kObjectGroupCount = 20;
constexpr int kObjectGroupMembers = 20;

// Values that mean "not given" in a record.
constexpr int kPowerOfActor = -1;
constexpr int kDistanceAddOfActor = 102;
constexpr int16_t kNotGiven = 30001;  // FLYY, MAXN (unlimited), CARRYPOS x
constexpr int16_t kFlyYCurrent = 30002;
constexpr int16_t kNoAngel = 256;

// DISTANCE values with a layer.
constexpr int16_t kDistanceMainLayer = 103;
constexpr int16_t kDistanceNamedLayer = 105;

// One placed object. The defaults are what OBJECT writes; fields without one are 0.
struct LevelObject {
    char name[kObjectNameField] = {};  // first letter 'X' once another object carries it
    char actorName[kObjectShortNameField] = {};
    char takeName[kObjectShortNameField] = {};
    int actionState = 0;  // index into ActionNameTable
    int power = kPowerOfActor;
    int speed = 1;         // its sign is the facing
    int positionKind = 0;  // index into PositionNameTable
    uint8_t spawnFlag = 1;
    uint8_t destroyable = 1;
    uint8_t smoothEdge = 1;
    uint8_t shown = 1;
    uint8_t holdAtEnd = 1;
    uint8_t water = 0;
    uint8_t hideAfterUse = 0;
    uint8_t killer = 0;
    int loops = 0;
    int startRepeatFrame = 0;
    int period = 0;  // seconds between renewals; above 0 makes the element renewable
    int joinedStartAnimaGiven = 0;
    int joinedStartAnima2Given = 0;
    int joinedEndAnimaGiven = 0;
    int distanceAdd = kDistanceAddOfActor;
    int flyLevel = -1;  // -1: the actor's
    int energy = 0;
    int group = -1;
    uint8_t scaleGiven = 0;
    uint8_t newPosGiven = 0;
    uint8_t flip = 0;
    uint8_t countShots = 1;
    float scale = 1.0f;
    float fdSens = 1.0f;
    int16_t distance =
        -1;  // -1: the actor's; kDistanceMainLayer, kDistanceNamedLayer; else a depth
    int16_t distanceLayer = 0;
    int16_t startFlyFrame = 0;
    int16_t sort = 0;
    int16_t takeCounter = -1;
    int16_t flyY = kNotGiven;
    int16_t energyThirdValue = 0;
    int gunAllow = -1;
    int16_t newPosX = 0;
    int16_t newPosY = 0;
    int16_t kill = 0;
    int16_t cartridge = -1;
    int16_t maxN = kNotGiven;
    int16_t carryPosX = kNotGiven;
    int16_t carryPosY = 0;
    int16_t hen = -1;
    int joinedStartAnimaObject = -1;
    int joinedStartAnima2Object = -1;
    int joinedEndAnimaObject = -1;
    int rndDestroyable = 1;
    int flagBits = 0;
    char joinedStartAnimaName[kObjectShortNameField] = {};
    char joinedStartAnima2Name[kObjectShortNameField] = {};
    char joinedEndAnimaName[kObjectShortNameField] = {};
    int joinedAnimaObject = -1;
    char joinedAnimaName[kObjectShortNameField] = {};
    char synchroToName[kSynchroNameField] = {};
    int synchroToElement = 0;
    int joinedAnimaGiven = 0;
    int joinedAnimaNumber = 0;
    uint8_t takeOnlyChosen = 1;
    uint8_t carryGiven = 0;
    uint8_t pointsOn = 1;
    int carriedObject = -1;
    char carriedName[kObjectNameField] = {};
    int carryMultiNumber = -1;
    uint8_t mustBeKill = 0;
    uint8_t counted = 0;
    uint8_t objUp = 0;
    uint8_t bombGo = 0;
    uint8_t layoutMember = 0;
    uint8_t layoutCopy = 0;
    int layoutIndex = 0;
    int layoutCell = 0;
    int16_t takeOnlyEntry = -1;
    int16_t chNr = -1;
    int16_t chIdx = -1;
    int16_t transparency = 0;  // 1 NOTRANSPARENT, 2 TRANSPARENT
    int16_t angel = kNoAngel;  // ANGEL n x 8
    float setScale = 1.0f;
    float depthFactor = 1.0f;
};

// The ACTION states by name (index = state); a look-up takes the first match, so BURNED is 25.
constexpr int kActionNameCount = 40;
extern const std::array<const char*, kActionNameCount> ActionNameTable;
// The states the code names.
constexpr int kActionNothing = 0;
constexpr int kActionFly = 1;
constexpr int kActionFlyDown = 2;
constexpr int kActionInsertion = 3;
constexpr int kActionAvoid = 4;
constexpr int kActionFallDown = 5;
constexpr int kActionAngel = 6;
constexpr int kActionTurnBack = 7;
constexpr int kActionEscapeBack = 8;
constexpr int kActionStay = 9;
constexpr int kActionStayCycle = 10;
constexpr int kActionByShootOne = 11;
constexpr int kActionByShootByStep = 12;
constexpr int kActionByShootOneCycle = 13;
constexpr int kActionByShootCycle = 14;
constexpr int kActionByShootFewCycleDec = 15;
constexpr int kActionByShootSpeedupDec = 16;
// CHANGE_STATE 18: a layer shot away starts its flight.
constexpr int kActionHitLayer = 18;
constexpr int kActionSight = 19;
constexpr int kActionSightMask = 20;
constexpr int kActionSnow = 21;
constexpr int kActionEgg = 22;
constexpr int kActionExplode = 23;
// CHANGE_STATE 24: the crosshair over a flyer speeds it up.
constexpr int kActionSpeedMlt = 24;
constexpr int kActionBurned = 25;
constexpr int kActionBurnSmoke = 26;
constexpr int kActionSpecial = 28;
constexpr int kActionByShootDecGravity = 29;
constexpr int kActionInterface = 31;
// CHANGE_STATE 32 and 33: a shot's hit, counted; 33 (the second BURNED, which no script
// can name) is a laser's or flamer's and may char the element.
constexpr int kActionShooted = 32;
constexpr int kActionShotBurned = 33;
constexpr int kActionSynchroTo = 34;
constexpr int kPositionNameCount = 10;
extern const std::array<const char*, kPositionNameCount> PositionNameTable;
// The index of the first entry equal to word, -1 when none is.
int ActionIndexByName(const char* word);
int PositionIndexByName(const char* word);

struct TakeEntry {
    char name[kTakeNameSize] = {};  // upper-cased
    int wanted = 0;                 // targets of this kind that the level asks for
    int remaining = 0;              // targets of this kind still listed
};

// 0 while the first TAKE list is current, 1 after STAGEUP (and in a boss phase).
int CurrentTakeListIndex();
// Makes list 0 or 1 current.
void SelectTakeList(int list);

constexpr int16_t kNoReplacements = 32000;
struct TakeOnlyEntry {
    char name[kTakeNameSize] = {};  // as written
    int16_t wanted = 0;
    int16_t replacementCount = 0;  // TAKEONLYMLT: total - wanted (at least 0); else kNoReplacements
    int16_t total = 0;
    uint8_t mustKillPresent = 0;  // one of its objects is MUSTBEKILL and not OBJUP
};

struct ObjectGroupDef {
    int16_t memberCount = 0;
    int16_t chosenMember = 0;  // chosen at level start
    std::array<int16_t, kObjectGroupMembers> members{};
};
struct LevelObjectsState {
    LevelObjectsState() = default;
    // CurrentTakeList points into this struct's own TakeLists: a copy would point into the
    // original, so the state is reset in place and never copied.
    LevelObjectsState(const LevelObjectsState&) = delete;
    LevelObjectsState& operator=(const LevelObjectsState&) = delete;

    std::array<LevelObject, kLevelObjectCount> LevelObjects;
    // Where each object's OBJECT word stands (copies: their original's), for the messages of
    // checks made after the script was read.
    std::array<ScriptPlace, kLevelObjectCount> LevelObjectPlaces;
    // 0 while [LEVEL] is read; the last object number + 1 once it has ended.
    int LevelObjectCount = 0;

    // Two lists; the current one and its count are chosen by CurrentTakeList.
    std::array<std::array<TakeEntry, kTakeListSize>, 2> TakeLists{};
    std::array<int, 2> TakeListCount{};
    TakeEntry* CurrentTakeList = TakeLists[0].data();
    int* CurrentTakeListCount = &TakeListCount[0];

    std::array<TakeOnlyEntry, kTakeOnlyCount> TakeOnly;
    int TakeOnlyCount = 0;

    std::array<ObjectGroupDef, kObjectGroupCount> ObjectGroup;

    int KillerCount = 0;      // objects with KILLER
    int CarryMultiCount = 0;  // CARRYMULTI keywords read in this level
};
extern LevelObjectsState LevelObjectTables;

void ParseLevelSection(int script);
// Copies a name of [LEVEL] or [COMBO] into its field; one that does not fit is a fatal error
// naming it, with the caption given (cutting it could make two names equal).
void StoreLevelName(char* field, size_t size, const char* name, const char* caption);
// For the block words of [LEVEL]: the objects made so far in this reading, the current
// object (a keyword before the first OBJECT is fatal) and a new full copy of it.
int LevelObjectsRead();
LevelObject& CurrentLevelObject(const char* keyword);
int CopyCurrentLevelObject(const char* keyword);
void ApplyTakeOnly();
// The running state a level load starts from: repeat sums, killer count, CARRYMULTI list,
// group members.
void ClearLevelRunningState();
// The first TAKE list current again.
void ResetTakeSelection();
// Layout count, INCLUDE object range, TAKE list and TAKEONLY counts.
void ResetLevelObjectCounts();
// The TAKE and TAKEONLY lists and the object groups emptied, with the counts, and the first
// TAKE list current (tests).
void ResetLevelObjectTables();
// Every field back to its start-up value, in place (tests).
void ResetLevelObjectsState();
