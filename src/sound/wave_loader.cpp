/*
 * Turns a RIFF/WAVE image in memory into a playable sample slot. ReadWaveLayout walks the chunks
 * and records where the samples lie, their format, any loop and the first problem found, without
 * copying sample data. WaveParse acts on that layout: it derives the sound flags, widens 8-bit
 * samples to 16 and hands the result to SampleCreateBuffer. DescribeWaveProblem puts the same
 * layout's problem into words, so a caller can report a file without loading it.
 */
#include "sound/wave_loader.h"

#include <algorithm>
#include <climits>
#include <cstdio>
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

constexpr uint16_t kFormatPcm = 1;
constexpr uint16_t kFormatExtensible = 0xFFFE;
// An extensible header: 22 more bytes after the 16, its sub-format GUID from byte 24.
constexpr uint64_t kExtensibleFmtBytes = 40;
constexpr uint64_t kSubFormatOffset = 24;
// Bytes 2..15 of every sub-format GUID that carries a plain format tag in bytes 0..1.
constexpr uint8_t kSubFormatTail[14] = {0x00, 0x00, 0x00, 0x00, 0x10, 0x00, 0x80,
                                        0x00, 0x00, 0xAA, 0x00, 0x38, 0x9B, 0x71};

uint32_t ReadU32(const uint8_t* p) {
    // Built byte by byte because the fields are little-endian and may lie at any alignment in the
    // image.
    return static_cast<uint32_t>(p[0]) | static_cast<uint32_t>(p[1]) << 8 |
           static_cast<uint32_t>(p[2]) << 16 | static_cast<uint32_t>(p[3]) << 24;
}

uint16_t ReadU16(const uint8_t* p) {
    return static_cast<uint16_t>(p[0] | p[1] << 8);
}

bool IsId(const uint8_t* p, const char* id) {
    return std::memcmp(p, id, 4) == 0;
}

// The fields of a "fmt " body of `bytes` bytes, all inside the image.
void ReadFmt(const uint8_t* fmt, uint64_t bytes, WaveLayout* out) {
    // The channel count stored at byte 2 is not read; CheckFormat works it out from the block
    // alignment.
    out->formatTag = ReadU16(fmt);
    out->rate = ReadU32(fmt + 4);
    out->blockAlign = ReadU16(fmt + 12);
    out->bits = ReadU16(fmt + 14);
    if (out->formatTag != kFormatExtensible) return;
    out->extensible = true;
    if (bytes < kExtensibleFmtBytes) return;  // stays 0xFFFE: no sub-format to go by
    const uint8_t* guid = fmt + kSubFormatOffset;
    // Only a GUID with the standard tail replaces the tag. Any other leaves 0xFFFE, which
    // CheckFormat reports as NotPcm.
    if (std::memcmp(guid + 2, kSubFormatTail, sizeof kSubFormatTail) == 0)
        out->formatTag = ReadU16(guid);
}

// The problem of a complete "fmt ", or None.
WaveProblem CheckFormat(WaveLayout* layout) {
    if (layout->formatTag != kFormatPcm) return WaveProblem::NotPcm;
    // This test must come before the division: a depth below 8 would make sampleBytes 0.
    if (layout->bits != 8 && layout->bits != 16) return WaveProblem::BitDepth;
    const uint16_t sampleBytes = layout->bits / 8;
    layout->channels = layout->blockAlign / sampleBytes;
    // A block of 4 bytes at 16 bits gives 2 channels. A block of 3 also divides to 1, so the
    // remainder is tested to reject it.
    if (layout->blockAlign % sampleBytes != 0 || layout->channels < 1 || layout->channels > 2)
        return WaveProblem::Channels;
    // The buffer is made at the file's rate; one the device cannot play would stay silent.
    if (!WaveRateAllowed(layout->rate)) return WaveProblem::Rate;
    return WaveProblem::None;
}

const char* FormatName(uint16_t tag) {
    switch (tag) {
        case 0x0002:
            return "MS ADPCM";
        case 0x0003:
            return "IEEE float";
        case 0x0006:
            return "A-law";
        case 0x0007:
            return "mu-law";
        case 0x0011:
            return "IMA ADPCM";
        case 0x0031:
            return "GSM 6.10";
        case 0x0055:
            return "MPEG layer III";
        case kFormatExtensible:
            return "extensible, no sub-format";
        default:
            return "unknown";
    }
}

}  // namespace

bool WaveRateAllowed(uint32_t rate) {
    return rate >= static_cast<uint32_t>(sys::kAudioMinRate) &&
           rate <= static_cast<uint32_t>(sys::kAudioMaxRate);
}

WaveLayout ReadWaveLayout(const uint8_t* image, uint32_t size) {
    WaveLayout layout;
    if (image == nullptr || size == 0) {
        layout.problem = WaveProblem::Empty;
        return layout;
    }
    if (size < kRiffHeaderBytes || !IsId(image, "RIFF") || !IsId(image + 8, "WAVE")) {
        layout.problem = WaveProblem::NotRiffWave;
        return layout;
    }
    // The size field counts from byte 8, so a field of 136 puts the end at 144, which is limit
    // unless the image is shorter. riffEnd, at 140, only bounds where a chunk may begin. The sums
    // are 64-bit so that a huge size field cannot wrap.
    const uint64_t riffEnd = static_cast<uint64_t>(ReadU32(image + 4)) + 4;
    const uint64_t limit = std::min<uint64_t>(riffEnd + 4, size);
    bool haveFmt = false, shortFmt = false, haveData = false, haveLoop = false;
    uint32_t loopStart = 0, loopEnd = 0;
    for (uint64_t pos = kRiffHeaderBytes; pos < riffEnd;) {
        if (pos + kChunkHeaderBytes > limit) break;
        const uint8_t* chunk = image + pos;
        const uint64_t chunkSize = ReadU32(chunk + 4);
        const uint64_t body = pos + kChunkHeaderBytes;
        if (IsId(chunk, "data")) {
            // Past the end: the tool never came back to write the size, or the file was cut.
            const uint64_t there = std::min(chunkSize, limit - body);
            layout.dataStart = static_cast<uint32_t>(body);
            layout.dataSize = static_cast<uint32_t>(there);
            layout.dataCut = there < chunkSize;
            haveData = true;
            if (layout.dataCut) break;
        } else if (body + chunkSize > limit) {
            // Any other chunk that runs past the end stops the walk, but what was found before it
            // still counts.
            break;
        } else if (IsId(chunk, "fmt ") && !haveFmt) {
            if (chunkSize < kFmtFieldBytes) {
                // Only remembered: a later complete "fmt " chunk is still accepted. The first
                // complete one wins, whereas a later "data" chunk replaces an earlier one.
                shortFmt = true;
            } else {
                ReadFmt(image + body, chunkSize, &layout);
                haveFmt = true;
            }
        } else if (IsId(chunk, "smpl") && chunkSize > kSmplMinLoopSize && !haveLoop) {
            // The size test lets a 41-byte chunk through, but the loop end takes bytes 48..51, so
            // the range is checked against the image as well.
            if (body + kSmplLoopEndOffset + 4 > limit) break;
            loopStart = ReadU32(image + body + kSmplLoopStartOffset);
            loopEnd = ReadU32(image + body + kSmplLoopEndOffset);
            haveLoop = true;
        }
        pos = body + chunkSize;  // no pad byte after an odd size
    }

    if (!haveFmt) {
        layout.problem = shortFmt ? WaveProblem::ShortFmt : WaveProblem::NoFmt;
        return layout;
    }
    // Format problems are settled before missing data, so NoData implies a valid format. WaveParse
    // relies on that.
    layout.problem = CheckFormat(&layout);
    if (layout.problem != WaveProblem::None) return layout;
    // A cut file may end inside a block: 1003 bytes with 4-byte blocks become 1000. CheckFormat
    // has ruled out a block alignment of 0.
    if (layout.dataCut) layout.dataSize -= layout.dataSize % layout.blockAlign;
    if (!haveData || layout.dataSize == 0) layout.problem = WaveProblem::NoData;
    // The loop points count whole blocks, so 100 to 600 with 4-byte blocks is 2000 bytes. Equal
    // points give 0, which means no loop.
    if (haveLoop) layout.loopLength = (loopEnd - loopStart) * layout.blockAlign;
    return layout;
}

void DescribeWaveProblem(const WaveLayout& layout, char* text, size_t size) {
    switch (layout.problem) {
        case WaveProblem::None:
            std::snprintf(text, size, "%s", "");
            break;
        case WaveProblem::Empty:
            std::snprintf(text, size, "empty file (0 bytes)");
            break;
        case WaveProblem::NotRiffWave:
            std::snprintf(text, size, "not a RIFF/WAVE file");
            break;
        case WaveProblem::NoFmt:
            std::snprintf(text, size, "no \"fmt \" chunk");
            break;
        case WaveProblem::ShortFmt:
            std::snprintf(text, size, "\"fmt \" chunk shorter than 16 bytes");
            break;
        case WaveProblem::NotPcm:
            // The prefix appears only if a sub-format was resolved, as in "extensible format
            // 0x0003 (IEEE float), not PCM".
            std::snprintf(
                text, size, "%sformat 0x%04X (%s), not PCM",
                layout.extensible && layout.formatTag != kFormatExtensible ? "extensible " : "",
                layout.formatTag, FormatName(layout.formatTag));
            break;
        case WaveProblem::BitDepth:
            std::snprintf(text, size, "%d-bit samples (8 or 16 bits only)", layout.bits);
            break;
        case WaveProblem::Channels:
            // Repeats CheckFormat's division to tell its two failures apart: at 16 bits, a block
            // of 6 bytes is 3 channels, while a block of 3 or 0 does not fit. The depth is 8 or 16
            // by this point, so the divisor is not 0.
            if (layout.blockAlign % (layout.bits / 8) == 0 && layout.channels > 2)
                std::snprintf(text, size, "%d channels (mono or stereo only)", layout.channels);
            else
                std::snprintf(text, size, "block alignment %d does not fit %d-bit samples",
                              layout.blockAlign, layout.bits);
            break;
        case WaveProblem::Rate:
            std::snprintf(text, size, "sample rate %u Hz (%d to %d Hz only)", layout.rate,
                          sys::kAudioMinRate, sys::kAudioMaxRate);
            break;
        case WaveProblem::NoData:
            std::snprintf(text, size, "no sample data");
            break;
    }
}

int SampleLoadWave(int slot, const uint8_t* image, uint32_t size, SoundFlags flags) {
    // A slot above a byte cannot be named by a sample id; -1 is no valid id.
    const SoundChannelId id = slot >= 0 && slot <= 0xFF ? (kSampleChannel | slot) : -1;
    return WaveParse(id, image, size, 0, 0, flags);
}

int WaveParse(SoundChannelId channel, const uint8_t* image, uint32_t size, int, int,
              SoundFlags flags) {
    const WaveLayout layout = ReadWaveLayout(image, size);
    // An unusable file returns 0 and leaves the slot alone, so 0 does not prove that a sample was
    // loaded. NoData goes on, and its zero length makes SampleCreateBuffer return 1.
    if (layout.problem != WaveProblem::None && layout.problem != WaveProblem::NoData) return 0;
    const uint16_t bits = layout.bits;

    flags |= SoundVolumeControl | SoundPanControl;
    if (bits == 16)
        flags |= Sound16Bit | (layout.channels == 2 ? SoundStereo : SoundMono);
    else
        flags |= layout.channels == 2 ? SoundStereo : SoundMono;
    if (layout.loopLength != 0) flags |= SoundLoops;

    if ((channel & ~0xFF) != kSampleChannel) return 1;  // no valid sample slot
    // The slot can still be 0 or above 199 here; SampleCreateBuffer refuses those.
    const int slot = channel & 0xFF;
    const int frequency = static_cast<int>(std::min<uint32_t>(layout.rate, INT_MAX));
    const uint8_t* data = image + layout.dataStart;
    const uint32_t length = layout.dataSize;
    if (bits != 8 || length == 0) return SampleCreateBuffer(slot, data, length, flags, frequency);

    // 8-bit PCM is unsigned; the device buffers are 16-bit.
    if (!SoundEngine.SoundDevice) return 1;
    // Compared in 64 bits because doubling the length could wrap in 32.
    if (static_cast<uint64_t>(length) * 2 > sys::kAudioMaxBufferBytes)
        return sys::AudioErrInvalidParam;
    std::unique_ptr<uint8_t[]> wide(new (std::nothrow) uint8_t[static_cast<size_t>(length) * 2]);
    if (!wide) return 1;
    for (uint32_t i = 0; i < length; ++i) {
        // Moves the midpoint 128 to 0 and scales up: 0 becomes -32768 and 255 becomes 32512,
        // stored low byte first as 00 7F.
        const uint16_t v = static_cast<uint16_t>((data[i] - 128) * 256);
        wide[2 * i] = static_cast<uint8_t>(v & 0xFF);
        wide[2 * i + 1] = static_cast<uint8_t>(v >> 8);
    }
    // The temporary array may go on return, because SampleCreateBuffer copies the bytes into the
    // device buffer.
    return SampleCreateBuffer(slot, wide.get(), length * 2, flags, frequency);
}
