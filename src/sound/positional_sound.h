// Volume and pan of a sound from its place on the screen, and the looping sounds that follow
// an element while it moves. Main thread.
#pragma once

#include <array>
#include <cstdint>

#include "sound/sound_engine.h"

struct PositionalSoundState {
    int PositionalVolume = 0;
    int PositionalPan = kBufferCentrePan;
};
extern PositionalSoundState PositionalSound;
// Back to the start-up values (tests).
void ResetPositionalSoundState();

constexpr int kElementLoopPitchCount = 10;
extern const std::array<int, kElementLoopPitchCount> ElementLoopPitchTable;

// Sets PositionalVolume and PositionalPan (and the out values, when given) for a sound of
// `volumePercent` at screen x, heard over `widthPercent` of the screen width (250 at least).
void ComputePositionalSound(int volumePercent, int x, int widthPercent, int* outVolume,
                            int* outPan);
int PanFromScreenX(int x);
int ScaleEffectsVolume(int percent);
int GetEffectsVolume();

// What the loop sound of one element needs to know each tick.
struct LoopSoundSource {
    int screenX = 0;
    int action = 0;  // ACTION state
    const char* actorName = "";
    int permSound = 0;      // sample slot of the actor's first PERM sound
    int permVolume = 0;     // its volume percentage
    int permWidth = 0;      // its width percentage
    uint32_t dedFlags = 0;  // flags word of the actor's first DED recipe
};
// The element's own loop-sound fields.
struct LoopSoundState {
    int16_t playing = 0;
    int16_t slot = 0;
    int16_t lastX = 0;
};

// One tick of a loop sound; gameTick drives the falling pitch sequence.
void UpdateLoopSound(LoopSoundState& state, const LoopSoundSource& source, int64_t gameTick);
void StopLoopSound(LoopSoundState& state);
// The pitch a loop sound gets this tick (lastX moves on to x where motion sets it).
int LoopSoundPitch(LoopSoundState& state, const LoopSoundSource& source, int64_t gameTick);

// An element's loop sound, from the element tables: level/element_loop_sound.h.
