// [LEVEL] block words: single-player and network blocks, repeats, random alternatives,
// DUPLICATE and LAYOUT formations, and the INCLUDE object range.
#pragma once

#include <array>
#include <cstdint>

constexpr int kLayoutCount = 10;
constexpr int kLayoutCells = 15;

struct LayoutDef {
    int cellCount = 0;
    float xFactor = 0.0f;
    float yFactor = 0.0f;
    int anchorColumn = 0;
    int anchorRow = 0;
    std::array<int, kLayoutCells> cellColumn{};
    std::array<int, kLayoutCells> cellRow{};
    std::array<float, kLayoutCells> cellDx{};  // offset from the anchor, level units
    std::array<float, kLayoutCells> cellDy{};
    std::array<uint8_t, kLayoutCells + 1>
        cellFlags{};  // the last is the anchor's; run-time hit marks
    uint8_t secondFlag = 0;
    int hitX = 0;  // run time
    int hitY = 0;
    int bonusPoints = 0;
};

struct LevelBlocksState {
    std::array<LayoutDef, kLayoutCount> LayoutDefs;
    int LayoutCount = 0;

    uint8_t InNetBlock = 0;
    // The objects of the most recent INCLUDE file of [LEVEL]; -1 when none.
    int IncludeFirstObject = -1;
    int IncludeLastObject = -1;
};
extern LevelBlocksState LevelBlockWords;

// Back to the state a reading of [LEVEL] starts from.
void BeginLevelBlocks();
// No layout formations (tests).
void ResetLayouts();
// Every field of LevelBlockWords back to its start-up value (tests).
void ResetLevelBlocksState();
// A block word of [LEVEL] (upper-cased); false for any other word.
bool ParseBlockWord(const char* word);
// Inside EXTRABEGIN ... EXTRAEND, and inside a single-player TEAMBEGIN ... TEAMEND.
bool InExtraBlock();
bool InTeamBlock();
