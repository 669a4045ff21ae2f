// Sound buffers and our own mixer on one audio device (44100 Hz, s16 stereo).
// Buffers are small int handles (above 0) into a fixed table. Results are 0 or a
// negative AudioErr code. Until AudioOpen succeeds every call fails harmlessly.
//
// Threads: any thread may call the layer (on different buffers, or serialised by the
// caller) while the device callback mixes. One mutex guards the table; it is held only
// for copies and parameter changes, and the layer never calls out while holding it.
#pragma once

#include <cstdint>

namespace sys {

constexpr int kAudioOutputRate = 44100;
constexpr int kAudioChunkFrames = 1024;
// 199 samples, 7 streams, the film's queued buffer.
constexpr int kAudioMaxBuffers = 199 + 7 + 1;
constexpr uint32_t kAudioMaxBufferBytes = 32u * 1024u * 1024u;
constexpr int kAudioMinRate = 100;
constexpr int kAudioMaxRate = 200000;
constexpr int kAudioVolumeSilent = -10000;
constexpr int kAudioPanLeft = -10000;
constexpr int kAudioPanRight = 10000;

enum AudioErr : int {
    AudioErrBufferLost = -1,
    AudioErrInvalidCall = -2,
    AudioErrInvalidParam = -3,
    AudioErrPrioLevelNeeded = -4,
    AudioErrNoDevice = -5,
    AudioErrOutOfMemory = -6,
};

// Buffer capabilities.
enum AudioCaps : uint32_t {
    AudioCapVolume = 0x1,
    AudioCapPan = 0x2,
    AudioCapFrequency = 0x4,
    // Stands for the device output: holds no data and is never mixed.
    AudioCapPrimary = 0x8,
    // A queued buffer (AudioCreateQueue): PCM pushed in order, each frame played once.
    AudioCapQueued = 0x10,
};

// What AudioLock hands out: the second region is at the buffer's start when the range wraps.
struct AudioRegions {
    uint8_t* first = nullptr;
    uint32_t firstBytes = 0;
    uint8_t* second = nullptr;
    uint32_t secondBytes = 0;
};

// Opens the device (real back end: the default SDL device). Only 44100 Hz is offered.
int AudioOpen(int rate);
// Releases every buffer and closes the device.
void AudioClose();
bool AudioIsOpen();
// Silences the output at once without taking any lock (crash path). AudioOpen clears it.
void AudioMute();

int AudioCreateBuffer(uint32_t bytes, int channels, int rate, uint32_t caps);
int AudioReleaseBuffer(int h);
int AudioPlay(int h, bool loop);
int AudioStop(int h);
int AudioSetPosition(int h, uint32_t byte);
int AudioGetPosition(int h, uint32_t* play);
// 1 playing, 0 not, or an error.
int AudioIsPlaying(int h);
int AudioSetVolume(int h, int hundredthsDb);
int AudioSetPan(int h, int pan);
// 0 restores the rate the buffer was created with.
int AudioSetFrequency(int h, int hz);
int AudioLock(int h, uint32_t offset, uint32_t count, AudioRegions* regions);
int AudioUnlock(int h, const AudioRegions& regions);
int AudioRestore(int h);

// The queued buffer (the film's sound): PCM pushed in order and played once, at most
// kAudioQueueSeconds of it waiting. Play, stop (which keeps the queue), volume and release as
// for the other buffers; no position, lock, pan or frequency. An empty queue plays silence.
constexpr int kAudioQueueSeconds = 2;
int AudioCreateQueue(int channels, int rate);
// Appends whole frames; AudioErrOutOfMemory (nothing appended) when they do not fit.
int AudioQueuePush(int h, const void* pcm, uint32_t bytes);
int AudioQueueClear(int h);
// Bytes waiting to be played.
int AudioQueuedBytes(int h, uint32_t* bytes);
// Frames of pushed PCM played since the buffer was created (silence does not count).
int AudioQueuePlayedFrames(int h, uint64_t* frames);

// The mixer core: `frames` stereo frames of s16 into out (2 x frames values).
void AudioMix(int16_t* out, int frames);

}  // namespace sys
