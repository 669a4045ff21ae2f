#include "level/level_objects.h"

#include <cstring>

#include "level/level_blocks.h"

std::array<LevelObject, kLevelObjectCount> LevelObjects;
int LevelObjectCount = 0;

const std::array<const char*, kActionNameCount> ActionNameTable = {
    "NOTHING", "FLY", "FLY_DOWN", "INSERTION", "AVOID", "FALL_DOWN", "ANGEL", "TURN_BACK", "ESCAPE_BACK",
    "STAY", "STAY_CYCLE", "BY_SHOOT_ONE", "BY_SHOOT_BY_STEP", "BY_SHOOT_ONE_CYCLE", "BY_SHOOT_CYCLE",
    "BY_SHOOT_FEW_CYCLE_DEC", "BY_SHOOT_SPEEDUP_DEC", "BOMB", "HIT_LAYER", "SIGHT", "SIGHTMASK", "SNOW",
    "EGG", "EXPLODE", "SPEEDMLT", "BURNED", "BURNSMOKE", "WEAPON", "SPECIAL", "BY_SHOOT_DEC_GRAVITY",
    "AIMSIGN", "INTERFACE", "SHOOTED", "BURNED", "SYNCHRO_TO", "", "", "", "", ""};

const std::array<const char*, kPositionNameCount> PositionNameTable = {
    "RND", "MAX_POS", "MIN_POS", "ACTOR_POS", "NEW_POS", "", "", "", "", ""};

std::array<std::array<TakeEntry, TakeListSize>, 2> TakeLists{};
std::array<int, 2> TakeListCount{};
TakeEntry* CurrentTakeList = TakeLists[0].data();
int* CurrentTakeListCount = &TakeListCount[0];

std::array<TakeOnlyEntry, kTakeOnlyCount> TakeOnly;
int TakeOnlyCount = 0;
std::array<ObjectGroupDef, kObjectGroupCount> ObjectGroup;
int KillerCount = 0;
int CarryMultiCount = 0;

namespace {

template <size_t N>
int FirstMatch(const std::array<const char*, N>& table, const char* word) {
    // The empty entries match no word, not even an empty one.
    if (word == nullptr || word[0] == '\0') return -1;
    for (size_t i = 0; i < N; ++i) {
        if (std::strcmp(table[i], word) == 0) return static_cast<int>(i);
    }
    return -1;
}

}  // namespace

int ActionIndexByName(const char* word) { return FirstMatch(ActionNameTable, word); }
int PositionIndexByName(const char* word) { return FirstMatch(PositionNameTable, word); }

int CurrentTakeListIndex() { return CurrentTakeList == TakeLists[1].data() ? 1 : 0; }

void SelectTakeList(int list) {
    int index = list == 1 ? 1 : 0;
    CurrentTakeList = TakeLists[static_cast<size_t>(index)].data();
    CurrentTakeListCount = &TakeListCount[static_cast<size_t>(index)];
}

// minimal until its module lands
void ParseLevelSection(int) { LevelObjectCount = 0; }
// minimal until its module lands
void ApplyTakeOnly() {}

void ClearLevelRunningState() {
    KillerCount = 0;
    CarryMultiCount = 0;
    for (ObjectGroupDef& group : ObjectGroup) group.memberCount = 0;
}

void ResetTakeSelection() { SelectTakeList(0); }

void ResetLevelObjectCounts() {
    LayoutCount = 0;
    IncludeFirstObject = -1;
    IncludeLastObject = -1;
    TakeListCount = {0, 0};
    TakeOnlyCount = 0;
}
