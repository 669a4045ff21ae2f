// Test-only controls of sys/audio: the null back end's recording fake (every call it took, the
// buffers' contents and cursors, failures on request). Not for the game.
#pragma once

#include <cstddef>
#include <cstdint>
#include <vector>

#include "sys/audio.h"

namespace sys {

enum class AudioCallKind {
    Create,
    Release,
    Play,
    Stop,
    SetPosition,
    SetVolume,
    SetPan,
    SetFrequency,
    Lock,
    Unlock,
    Push,
    Clear,
};

struct AudioCall {
    AudioCallKind kind;
    int handle;  // the new handle for Create
    int64_t
        a;  // Create: bytes; Play: loop; SetPosition: byte; Set*: value; Lock: offset; Push: bytes
    int64_t b;  // Create: channels; Lock: count
    int64_t c;  // Create: rate
    int64_t d;  // Create: caps
    int result;
};

// The next AudioOpen on the null back end fails with `code` (0: succeeds again).
void AudioNullFailOpen(int code);
// The next `count` locks fail with `code`; AudioRestore then succeeds.
void AudioNullFailLocks(int count, int code);
// The calls since the last clear, at most the latest kAudioNullMaxCalls (older ones are
// dropped, half the record at a time).
constexpr size_t kAudioNullMaxCalls = 1 << 18;
std::vector<AudioCall> AudioNullCalls();
void AudioNullClearCalls();
int AudioNullLiveBuffers();
// Mixes `frames` output frames and drops them: cursors, ends and loops move as on a device.
void AudioNullAdvance(int frames);
// Puts the cursor straight at a byte (rounded down to a frame); false for a bad handle.
bool AudioNullSetCursor(int h, uint32_t byte);
std::vector<uint8_t> AudioNullContents(int h);
// The rate a buffer is played at now (0 for a bad handle).
int AudioNullRate(int h);

}  // namespace sys
