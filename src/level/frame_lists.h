// The frame lists of an actor (FRAMES, MODELFRAMES, MARGEFRAMES): its sprite frames with
// their hotspots and offsets, numbered from 0 across all of its lists.
#pragma once

#include <array>
#include <cstdint>

constexpr int kActorFrameSlotCount = 12008;
constexpr int kModelFrameCount = 300;
constexpr int kModelFrameNameSize = 64;
constexpr int kFrameDirectorySize = 64;
constexpr int kFramePathSize = 128;
constexpr int kSizeTextSize = 16;

// The reading state of the actor of the last NAME.
struct ActorReadState {
    int actor = -1;
    int frameCounter = 0;
    float scale = 1.0f;
    char sizeText[kSizeTextSize] = "00";
    char directory[kFrameDirectorySize] = "";
    bool globalFrames = false;  // DIRGLOBAL: frames from the global archive
    bool anyFrameList = false;  // a frame list was read (MODELFRAMES must come first)
    std::array<uint8_t, kActorFrameSlotCount> loadedByFrames{};
};
// The BGCOLOR tint, on from its keyword to the next level load.
struct PaletteTint {
    bool on = false;
    uint16_t colour = 0;
    int level = 0;
};

struct FrameListsState {
    ActorReadState ActorReading;

    std::array<int, kActorFrameSlotCount> ActorFrameSlots{};
    std::array<std::array<char, kModelFrameNameSize>, kModelFrameCount> ModelFrameNames{};
    std::array<int, kModelFrameCount> ModelFrameSlots{};

    PaletteTint LevelTint;
};
extern FrameListsState FrameLists;

// NAME: a fresh reading state for the new actor.
void BeginActorFrames(int actor);
// A new level: no tint.
void ResetFrameListLevelState();
// Every field of FrameLists back to its start-up value, in place (tests).
void ResetFrameListsState();

// The lists; the keyword has been read, insideInclude tells the hotspot scale rule.
void ParseFramesList(int script, bool insideInclude);
void ParseModelFramesList(int script);
void ParseMargeFrames(int script);

// trunc(v) into the int range (NaN as 0), as the scaled script numbers are stored.
int TruncToInt(double v);
// trunc(v x scale + 0.5), the scaled coordinate of the current actor.
int ScaleCoordinate(int v, float scale);
