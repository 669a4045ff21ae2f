// Level resources: the frame table, the level sound registry and the recipe block list,
// which live from one LoadLevel to the next; the fatal-error box and the level's random
// number.
#pragma once

#include <array>
#include <cstddef>
#include <cstdint>
#include <string>
#include <vector>

#include "graphics/frame_table.h"
#include "sound/wave_loader.h"

constexpr int kLevelFrameSlotCount = 2400;

// Sound file names by sound id; ids below FirstLevelSoundId are the global sounds.
constexpr int kLevelSoundNameCount = 1000;
constexpr int kSoundNameField = 32;
constexpr int kSoundWorkBuffer = 128;
// The id under which the global bomb sound plays once the gameplay assets are loaded.
constexpr int kBombSoundId = 999;
// The sound engine keeps samples for ids 1..199 only.
constexpr int kLastSoundId = 199;

constexpr size_t kLoadBufferSize = 3000000;
// The loaders' scratch buffer, outside LevelResources: it keeps nothing from one load to the
// next, and in a struct with initial values its 3 MB would move into the program file.
extern std::array<uint8_t, kLoadBufferSize> LoadBuffer;
constexpr int kLoadFileNameSize = 64;

constexpr int kLevelBlockCount = 20000;

// Loading progress: every file a load reads counts against the level's expected number.
constexpr int kProgressLevelCount = 23;
extern const std::array<int, kProgressLevelCount> kExpectedFileCounts;

struct LevelResourcesState {
    // The level fills the frame table (graphics/frame_table.h); the highest slot handed out:
    int FrameSlotHighWater = 0;
    // The frame table slot of each frame number of the actor being read.
    std::array<int, kLevelFrameSlotCount> LevelFrameSlot{};

    std::array<std::array<char, kSoundNameField>, kLevelSoundNameCount> LevelSoundNames{};
    // Why the WAV of a sound id was refused ("" for one that loaded); cleared with the names.
    std::array<std::array<char, kWaveReasonChars>, kLastSoundId + 1> LevelSoundRefusals{};
    int HighestSoundId = 0;
    int NextSoundId = 1;
    int FirstLevelSoundId = 1;
    const char* BombSoundName = "XXX";

    char LoadFileName[kLoadFileNameSize] = {};

    std::array<void*, kLevelBlockCount> LevelBlocks{};
    int LevelBlockCount = 0;

    uint8_t LevelProgressOn = 0;
    int LoadingFileCount = 0;
    int LoadingPercent = 0;
    // The names counted since the last level reset (what the level tests look at).
    std::vector<std::string> LoadingProgressNames;
};
extern LevelResourcesState LevelResources;

// A message box with an OK button and no owner window; returns when it is closed.
void ShowMessageBox(const char* text, const char* caption);
// Between the two bounds: a + GameRand() mod (b - a + 1) in a single-player game, the
// smaller bound in a network game (every peer builds the same level).
int RandomRange(int a, int b);

// Copies a name read from content into a field of size bytes; one that does not fit is a
// fatal error naming it (cutting it could make two names equal).
void CopyCheckedName(char* field, size_t size, const char* name);

int FindFreeFrameSlot();
// Loads an entry of `archive` as the frame `number` of the actor being read; bytes, width
// and height of its picture come back. Any failure is a fatal content error.
int LoadFrame(int archive, int number, const char* name, bool stream, int& bytes, int& width,
              int& height);
// The whole entry into buffer (at most capacity bytes), counted for the loading progress.
int LoadPakFileCounted(int archive, const char* name, void* buffer, int capacity);
// A new buffer (size / 2 x 2 + 4 bytes, zero tail) holding the global archive's entry;
// answers its size. The caller frees it with delete[].
int LoadGlobalPakFileAlloc(const char* name, uint8_t*& out);

int LoadSound(int archive, const char* name);
int LoadSoundFrom(int archive, const char* name);
int FindLevelSound(const char* name);
void SetLevelSoundName(int id, const char* name);
int RegisterSound(const uint8_t* image, uint32_t size, bool frequencyControl);

// Blocks made with new uint8_t[] for recipes.
void TrackLevelBlock(uint8_t* block, const char* caption = nullptr);
void FreeLevelBlocks();
void AdvanceLoadingProgress(const char* fileName);
// Every field back to its start-up value, in place (tests).
void ResetLevelResourcesState();
