// The sound engine: the audio device, the stream channels music plays on and the sample
// slots sound effects play from. Everything runs on the main thread except SoundPumpTick
// (timer slot 0's worker), which refills the streams under SoundPumpLock.
#pragma once

#include <array>
#include <atomic>
#include <cstdint>
#include <mutex>

#include "platform/module_state.h"
#include "sound/sound_stream.h"

// 0..6 stream channels; 0x200 | n sample slot n (1..199).
using SoundChannelId = int;
using SoundFlags = uint16_t;

enum : SoundFlags {
    SoundMono = 0x1,
    SoundStereo = 0x2,
    SoundCompressed = 0x4,
    Sound8Bit = 0x8,
    Sound16Bit = 0x10,
    SoundLoops = 0x20,
    SoundPlaying = 0x40,
    SoundPaused = 0x80,
    SoundMusicEnded = 0x200,
    SoundFrequencyControl = 0x400,
    SoundPanControl = 0x800,
    SoundVolumeControl = 0x1000,
    SoundToResume = 0x2000,
};

constexpr SoundChannelId kSampleChannel = 0x200;
constexpr int kSampleSlotCount = 200;  // slot 0 is never used
constexpr int kSoundStreamCount = 7;
// The two stream channels that carry music.
constexpr int kMusicChannelA = 5;
constexpr int kMusicChannelB = 6;

// Pan bytes run from 1 (left) to 255 (right); kBufferCentrePan maps to the buffer's centre.
// kCentrePan, which the game passes for a centred sound, maps there too.
constexpr int kBufferCentrePan = 128;
constexpr int kCentrePan = 127;

struct SampleSlot {
    uint8_t pan = 0;  // 1..255
    uint16_t frequency = 0;
    SoundFlags flags = 0;
    int deviceBuffer = 0;  // sys/audio handle, 0 none
};

struct SoundEngineState {
    // True while the device is open; without it every operation returns at once.
    SharedValue<bool> SoundDevice{false};
    SharedValue<int> SoundReady{0};
    SharedValue<int> SoundSuspended{0};
};
extern SoundEngineState SoundEngine;
// Their own globals: the slots and streams hold the device's buffers, which only their
// release lets go of.
extern std::array<SampleSlot, kSampleSlotCount> SampleSlotTable;
extern std::array<SoundStream, kSoundStreamCount> SoundStreamTable;
// The main thread may nest its holds; the pump only try-locks. A mutex cannot be copied.
extern std::recursive_timed_mutex SoundPumpLock;

// Volume 0..127 to hundredths of a dB; pan byte 1..255 to -7750..7750.
int SoundVolumeToBuffer(int volume);
int SoundPanToBuffer(uint8_t pan);

int SoundInit(void* window, int rate);
void SoundShutdown();
void SoundSuspendAll(int resume);

int SampleCreateBuffer(int slot, const uint8_t* data, uint32_t length, SoundFlags flags,
                       int frequency);
void SampleFree(int slot);
int SamplePlay(int slot, int volume, int pan, int frequency);

void SoundStop(SoundChannelId id);
void SoundSetVolume(SoundChannelId id, int volume);
void SoundSetPan(SoundChannelId id, int pan);
void SoundSetFrequency(SoundChannelId id, int frequency);
void SoundRewind(SoundChannelId id, uint32_t position);
int SoundGetStatus(SoundChannelId id);
void SoundTogglePause(SoundChannelId id);
void SoundHalt(SoundChannelId id);
void SoundResume(SoundChannelId id);

// Timer slot 0's callback, every 50 ms on the timer service's worker thread.
void SoundPumpTick();
