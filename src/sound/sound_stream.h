// One stream channel of the sound engine (7 of them, SoundStreamTable in sound/sound_engine.h).
// Channel 0 holds the primary buffer and its format flags; 5 and 6 carry music.
#pragma once

#include <cstdint>

struct SoundStream {
    uint8_t pan = 0;
    uint16_t frequency = 0;
    uint16_t flags = 0;  // SoundFlags

    // The music player's fields (memory source, ring, decoder state) go here.

    int deviceBuffer = 0;  // sys/audio handle, 0 none
};
