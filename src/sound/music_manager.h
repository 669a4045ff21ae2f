// The music manager: cross-fades between music channels 5 and 6, ducking under jingles, and
// the pause of the sound effects while the world is frozen. Main thread.
#pragma once

#include <array>
#include <cstdint>

#include "sound/sound_engine.h"

constexpr int kMusicNameSize = 64;  // 63 characters and the terminator

struct MusicChannel {
    char currentName[kMusicNameSize] = {};    // the piece played or last played
    char requestedName[kMusicNameSize] = {};  // the piece wanted; empty: silence
    int volume = 0;
    int fadeOutStep = 4;
    int fadeInStep = 4;
    uint8_t ducked = 0;
    int duckTicks = 0;
    int duckLevel = 0;
};

struct MusicState {
    // Index 0 is channel 5, index 1 channel 6.
    std::array<MusicChannel, 2> MusicChannels{};
    int ActiveMusicChannel = kMusicChannelA;  // kMusicChannelA or kMusicChannelB
    // The alternation of the music sets, seeded at start-up.
    short AltMusicCounter = 0;
};
extern MusicState Music;

// The state of channel 5 or 6.
MusicChannel& MusicChannelFor(int channel);
// Start-up: every name cleared, steps and volumes back to their first values.
void ResetMusicChannels();

void UpdateMusicChannel5();
void UpdateMusicChannel6();
void PlayMusic(const char* name);
void StopMusic();
void PlaySelectedMusic();
void PlayJingle(const char* name);
void DuckMusic(int level, int seconds);
void PauseAllSounds();
void ResumeAllSounds();

// The .MUZ name a request stands for: cut to 63 characters, its first ".PCM" made ".MUZ".
void MusicFileName(const char* request, char (&out)[kMusicNameSize]);
