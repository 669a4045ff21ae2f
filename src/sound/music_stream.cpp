#include "sound/music_stream.h"

#include "sound/sound_engine.h"
#include "sys/audio.h"

// minimal until its module lands
void StreamFree(int channel) {
    if (channel < 0 || channel >= SoundStreamCount) return;
    SoundStream& s = SoundStreamTable[static_cast<size_t>(channel)];
    if (s.deviceBuffer != 0) {
        sys::AudioStop(s.deviceBuffer);
        sys::AudioReleaseBuffer(s.deviceBuffer);
    }
    s = SoundStream{};
}

// minimal until its module lands
void StreamPumpMemory(int) {}

// minimal until its module lands
void MusicPumpAll() {}
