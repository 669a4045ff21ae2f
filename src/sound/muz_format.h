// The .MUZ music file: a masked 20-byte header, then an MPEG-1 Layer III stream whose every
// byte is XOR-ed with a key. Writer and player share these constants; every stored piece
// depends on them, so they never change.
#pragma once

#include <cstddef>
#include <cstdint>

constexpr uint32_t kMuzHeaderMask = 0x5A17C3E9;   // header words 0..3
constexpr uint16_t kMuzLoopFramesMask = 0x6D2B;   // low half of word 4
constexpr uint16_t kMuzPieceFramesMask = 0xB4E1;  // high half of word 4
constexpr uint8_t kMuzStreamKey = 0x9C;           // every stream byte

constexpr size_t kMuzHeaderSize = 20;
constexpr uint32_t kMuzBytesPerFrame = 4608;  // one decoded stereo 16-bit Layer III frame
constexpr uint32_t kMuzMaxFrames = 65535;     // the frame counts are 16-bit

struct MuzHeader {
    uint32_t decodedLength = 0;  // PCM bytes of the whole piece
    uint32_t loopStart = 0;      // decoded byte position where a loop pass begins
    uint32_t loopLength = 0;     // decoded bytes of one loop pass; 0: no loop
    uint32_t loopOffset = 0;     // stream byte offset (after the header) of the loop frame
    uint16_t loopFrames = 0;     // frames of one loop pass
    uint16_t pieceFrames = 0;    // frames of the first pass
};

namespace muz_detail {
inline uint32_t GetU32(const uint8_t* p) {
    return uint32_t(p[0]) | uint32_t(p[1]) << 8 | uint32_t(p[2]) << 16 | uint32_t(p[3]) << 24;
}
inline void PutU32(uint8_t* p, uint32_t v) {
    p[0] = uint8_t(v);
    p[1] = uint8_t(v >> 8);
    p[2] = uint8_t(v >> 16);
    p[3] = uint8_t(v >> 24);
}
}  // namespace muz_detail

inline MuzHeader ReadMuzHeader(const uint8_t* bytes) {
    using muz_detail::GetU32;
    MuzHeader h;
    h.decodedLength = GetU32(bytes) ^ kMuzHeaderMask;
    h.loopStart = GetU32(bytes + 4) ^ kMuzHeaderMask;
    h.loopLength = GetU32(bytes + 8) ^ kMuzHeaderMask;
    h.loopOffset = GetU32(bytes + 12) ^ kMuzHeaderMask;
    uint32_t counts = GetU32(bytes + 16);
    h.loopFrames = uint16_t(counts) ^ kMuzLoopFramesMask;
    h.pieceFrames = uint16_t(counts >> 16) ^ kMuzPieceFramesMask;
    return h;
}

inline void WriteMuzHeader(const MuzHeader& h, uint8_t* bytes) {
    using muz_detail::PutU32;
    PutU32(bytes, h.decodedLength ^ kMuzHeaderMask);
    PutU32(bytes + 4, h.loopStart ^ kMuzHeaderMask);
    PutU32(bytes + 8, h.loopLength ^ kMuzHeaderMask);
    PutU32(bytes + 12, h.loopOffset ^ kMuzHeaderMask);
    PutU32(bytes + 16, uint32_t(uint16_t(h.loopFrames ^ kMuzLoopFramesMask)) |
                           uint32_t(uint16_t(h.pieceFrames ^ kMuzPieceFramesMask)) << 16);
}

// XORs stream bytes with the key (scrambling and descrambling are the same step).
inline void ScrambleMuzStream(uint8_t* bytes, size_t size) {
    for (size_t i = 0; i < size; ++i) bytes[i] ^= kMuzStreamKey;
}

// MPEG-1 Layer III at 44100 Hz, bitrate index 1..14: the only frames a piece may hold.
// Returns the frame's size in bytes (padding included), or 0 for any other header.
inline int MuzFrameSize(uint32_t header) {
    static constexpr int kKbps[16] = {0,   32,  40,  48,  56,  64,  80,  96,
                                      112, 128, 160, 192, 224, 256, 320, 0};
    if ((header & 0xFFE00000u) != 0xFFE00000u) return 0;  // sync
    if (((header >> 19) & 3) != 3) return 0;              // MPEG-1
    if (((header >> 17) & 3) != 1) return 0;              // Layer III
    int bitrate = int((header >> 12) & 15);
    if (bitrate < 1 || bitrate > 14) return 0;
    if (((header >> 10) & 3) != 0) return 0;  // 44100 Hz
    int padding = int((header >> 9) & 1);
    return 144 * kKbps[bitrate] * 1000 / 44100 + padding;
}
