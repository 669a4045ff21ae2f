#include "sound/wave_loader.h"

#include <algorithm>
#include <climits>
#include <cstring>
#include <memory>
#include <new>

#include "sys/audio.h"

namespace {

constexpr uint64_t kRiffHeaderBytes = 12;
constexpr uint64_t kChunkHeaderBytes = 8;
constexpr uint64_t kFmtFieldBytes = 16;
// A "smpl" chunk carries a loop only above this size; its first loop's start and end follow.
constexpr uint32_t kSmplMinLoopSize = 40;
constexpr uint64_t kSmplLoopStartOffset = 44;
constexpr uint64_t kSmplLoopEndOffset = 48;

uint32_t ReadU32(const uint8_t* p) {
    return static_cast<uint32_t>(p[0]) | static_cast<uint32_t>(p[1]) << 8 |
           static_cast<uint32_t>(p[2]) << 16 | static_cast<uint32_t>(p[3]) << 24;
}

uint16_t ReadU16(const uint8_t* p) {
    return static_cast<uint16_t>(p[0] | p[1] << 8);
}

bool IsId(const uint8_t* p, const char* id) {
    return std::memcmp(p, id, 4) == 0;
}

}  // namespace

int SampleLoadWave(int slot, const uint8_t* image, uint32_t size, SoundFlags flags) {
    // A slot above a byte cannot be named by a sample id; -1 is no valid id.
    const SoundChannelId id = slot >= 0 && slot <= 0xFF ? (kSampleChannel | slot) : -1;
    return WaveParse(id, image, size, 0, 0, flags);
}

int WaveParse(SoundChannelId channel, const uint8_t* image, uint32_t size, int, int,
              SoundFlags flags) {
    if (image == nullptr || size < kRiffHeaderBytes + kChunkHeaderBytes + kFmtFieldBytes) return 0;
    if (!IsId(image, "RIFF") || !IsId(image + 8, "WAVE") || !IsId(image + 12, "fmt ")) return 0;
    const uint64_t riffEnd = static_cast<uint64_t>(ReadU32(image + 4)) + 4;
    const uint64_t limit = std::min<uint64_t>(riffEnd + 4, size);
    const uint64_t fmtSize = ReadU32(image + 16);
    if (fmtSize < kFmtFieldBytes || limit < 20 + kFmtFieldBytes) return 0;
    const uint8_t* fmt = image + 20;
    if (ReadU16(fmt) != 1) return 0;
    const uint32_t rate = ReadU32(fmt + 4);
    const uint16_t blockAlign = ReadU16(fmt + 12);
    const uint16_t bits = ReadU16(fmt + 14);

    uint64_t dataStart = 0, dataSize = 0;
    uint32_t loopLength = 0;
    for (uint64_t pos = 20 + fmtSize; pos < riffEnd;) {
        if (pos + kChunkHeaderBytes > limit) break;
        const uint8_t* chunk = image + pos;
        const uint64_t chunkSize = ReadU32(chunk + 4);
        const uint64_t body = pos + kChunkHeaderBytes;
        if (body + chunkSize > limit) break;
        if (IsId(chunk, "data")) {
            dataStart = body;
            dataSize = chunkSize;
        } else if (IsId(chunk, "smpl") && chunkSize > kSmplMinLoopSize) {
            if (body + kSmplLoopEndOffset + 4 <= limit) {
                const uint32_t start = ReadU32(image + body + kSmplLoopStartOffset);
                const uint32_t end = ReadU32(image + body + kSmplLoopEndOffset);
                loopLength = (end - start) * blockAlign;
            }
            break;  // nothing after a loop record is read, a later "data" included
        }
        pos = body + chunkSize;  // no pad byte after an odd size
    }

    flags |= SoundVolumeControl | SoundPanControl;
    if (bits == 16)
        flags |= Sound16Bit | (blockAlign == 4 ? SoundStereo : SoundMono);
    else
        flags |= blockAlign == 2 ? SoundStereo : SoundMono;
    if (loopLength != 0) flags |= SoundLoops;

    if ((channel & ~0xFF) != kSampleChannel) return 1;  // no valid sample slot
    const int slot = channel & 0xFF;
    const int frequency = static_cast<int>(std::min<uint32_t>(rate, INT_MAX));
    const uint8_t* data = image + dataStart;
    const uint32_t length = static_cast<uint32_t>(dataSize);
    if (bits != 8 || length == 0) return SampleCreateBuffer(slot, data, length, flags, frequency);

    // 8-bit PCM is unsigned; the device buffers are 16-bit.
    if (!SoundDevice) return 1;
    if (static_cast<uint64_t>(length) * 2 > sys::kAudioMaxBufferBytes)
        return sys::AudioErrInvalidParam;
    std::unique_ptr<uint8_t[]> wide(new (std::nothrow) uint8_t[static_cast<size_t>(length) * 2]);
    if (!wide) return 1;
    for (uint32_t i = 0; i < length; ++i) {
        const uint16_t v = static_cast<uint16_t>((data[i] - 128) * 256);
        wide[2 * i] = static_cast<uint8_t>(v & 0xFF);
        wide[2 * i + 1] = static_cast<uint8_t>(v >> 8);
    }
    return SampleCreateBuffer(slot, wide.get(), length * 2, flags, frequency);
}
