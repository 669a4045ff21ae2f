// Conventions shared by the level script readers: sections, number scaling and look-ups.
#pragma once

#include <array>
#include <cstdint>

// minimal until its module lands
constexpr int kScriptWordSize = 128;
constexpr int kScriptLabelSize = 64;
extern char ScriptWord[kScriptWordSize];
extern char ScriptLabel[kScriptLabelSize];

// The size number of the most recent TAKEGLOBALACTOR (0 before the first).
extern int GlobalActorSizeNumber;

bool FindSection(int script, const char* header);
int ScaleForEasy(int n);
int ScaleForHard(int n);

constexpr int kSoundListRoom = 10;
struct SoundList {
    int count = 0;
    std::array<int16_t, kSoundListRoom> ids{};
    std::array<int16_t, kSoundListRoom> p1{};
    std::array<int16_t, kSoundListRoom> p2{};
};
void ParseSoundList(int script, SoundList& list);
int LayerIndexByName(const char* name);
int SequenceStartFrame(int actor, const char* name);
bool IsCountedActorName(const char* name);
int FindActorByName(const char* name);
