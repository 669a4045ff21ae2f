// The actor definitions of the level's [ACTORS] section.
#pragma once

#include <array>
#include <cstdint>

constexpr int ActorDefCount = 450;
constexpr int ActorNameSize = 32;
constexpr int ActorSequenceMax = 30;
constexpr int ActorSequenceNameSize = 16;

// minimal until its module lands: the fields the script look-ups read.
struct ActorDef {
    char Name[ActorNameSize] = {};
    int16_t SequenceCount = 0;
    char SequenceNames[ActorSequenceMax][ActorSequenceNameSize] = {};
    int16_t SequenceStart[ActorSequenceMax] = {};
};

extern std::array<ActorDef, ActorDefCount> ActorDefs;
extern int ActorCount;
