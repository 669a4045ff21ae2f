// One stream channel of the sound engine (7 of them, SoundStreamTable in sound/sound_engine.h).
// Channel 0 holds the primary buffer and its format flags; 5 and 6 carry music.
#pragma once

#include <cstdint>

#include "sound/music_decoder.h"

struct SoundStream {
    uint8_t pan = 0;
    uint16_t frequency = 0;
    uint16_t flags = 0;  // SoundFlags

    // Memory source (any stream channel).
    uint32_t sourcePlayPosition = 0;   // source byte matching the device cursor at the last step
    const uint8_t* source = nullptr;   // for music, the ring
    uint32_t deviceWritePosition = 0;  // device bytes written up to here
    uint32_t windowStart = 0;
    uint32_t windowLength = 0;
    uint32_t loopStart = 0;
    uint32_t loopLength = 0;
    uint32_t sourceReadPosition = 0;  // next source byte for the device

    // Music only.
    uint32_t loopOffset = 0;  // stream offset of the loop frame, after the header
    uint16_t pieceFrames = 0;
    uint16_t loopFrames = 0;
    MusicDecodeStatus decoderStatus = MusicDecodeStatus::InputLeft;  // last DecodeMusicFrame result
    uint32_t decodedPending = 0;
    uint32_t decodedReadOffset = 0;
    uint32_t pieceWindowStart = 0;
    uint32_t pieceWindowLength = 0;
    uint32_t pieceLoopStart = 0;
    uint32_t pieceLoopLength = 0;  // 0: the piece plays once
    uint32_t sourcePosition = 0;   // decoded bytes of the piece so far, within the piece window
    uint32_t ringWritePosition = 0;
    uint32_t endCountdown = 0;
    uint8_t* ring = nullptr;         // owned
    uint8_t* blockBuffer = nullptr;  // owned
    int blockSize = 0;               // 0 for a channel that is not music
    int fileSlot = -1;
    int fileSize = 0;
    uint32_t passOutput = 0;  // decoded bytes since the decoder's last start

    int deviceBuffer = 0;  // sys/audio handle, 0 none
};
