/*
 * Builds WAV images in memory and generates test signals to fill them. Chunk bodies are made as
 * byte vectors by small little-endian helpers, and WavRiff joins them under one header. WriteWav
 * checks the format and fixes the chunk order, while MakeTone supplies mono samples that a caller
 * may interleave first. Nothing here touches a file or keeps state between calls.
 */
#include "qftool/wav_writer.h"

#include <cmath>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <fstream>
#include <stdexcept>

#include "sys/audio.h"
#include "sys/audio_decode.h"

namespace qftool {
namespace {

// Shifts rather than copying memory, so the byte order does not depend on the host: 0x1234 gives
// 34 12. Higher bits are dropped.
void PutU16(std::vector<uint8_t>& out, uint32_t v) {
    out.push_back(static_cast<uint8_t>(v & 0xFF));
    out.push_back(static_cast<uint8_t>((v >> 8) & 0xFF));
}

void PutU32(std::vector<uint8_t>& out, uint32_t v) {
    PutU16(out, v & 0xFFFF);
    PutU16(out, v >> 16);
}

// A shorter or longer id would shift the size field and all that follows, so it throws.
void PutId(std::vector<uint8_t>& out, const std::string& id) {
    if (id.size() != 4) throw std::invalid_argument("chunk id must have four characters: " + id);
    out.insert(out.end(), id.begin(), id.end());
}

}  // namespace

std::vector<uint8_t> WavFmtBody(int channels, int rate, int bits, uint16_t tag) {
    std::vector<uint8_t> b;
    // Bytes per frame: 16-bit stereo gives 2 * 16 / 8 = 4, and at 22050 Hz a byte rate of 88200.
    const uint32_t align = static_cast<uint32_t>(channels * bits / 8);
    PutU16(b, tag);
    PutU16(b, static_cast<uint32_t>(channels));
    PutU32(b, static_cast<uint32_t>(rate));
    PutU32(b, static_cast<uint32_t>(rate) * align);
    PutU16(b, align);
    PutU16(b, static_cast<uint32_t>(bits));
    return b;
}

std::vector<uint8_t> WavExtensibleFmtBody(int channels, int rate, int bits, uint16_t subFormat) {
    std::vector<uint8_t> b = WavFmtBody(channels, rate, bits, 0xFFFE);
    // Counts the bytes after this field: 2 + 4 + 2 + 14 = 22.
    PutU16(b, 22);                                            // extension size
    PutU16(b, static_cast<uint32_t>(bits));                   // valid bits
    PutU32(b, channels == 2 ? 3u : channels == 1 ? 4u : 0u);  // speaker mask
    PutU16(b, subFormat);
    const uint8_t tail[14] = {0x00, 0x00, 0x00, 0x00, 0x10, 0x00, 0x80,
                              0x00, 0x00, 0xAA, 0x00, 0x38, 0x9B, 0x71};
    b.insert(b.end(), tail, tail + sizeof tail);
    return b;
}

std::vector<uint8_t> WavSmplBody(uint32_t start, uint32_t end) {
    std::vector<uint8_t> b(36, 0);  // manufacturer .. sampler data
    // Low byte of the little-endian loop count at offset 28. The six fields below add 24 bytes to
    // these 36.
    b[28] = 1;                      // one loop
    PutU32(b, 0);                   // cue point id
    PutU32(b, 0);                   // loop type: forward
    PutU32(b, start);
    PutU32(b, end);
    PutU32(b, 0);  // fraction
    PutU32(b, 0);  // play count: forever
    return b;
}

std::vector<uint8_t> WavPcmBytes(const std::vector<int16_t>& samples) {
    std::vector<uint8_t> b;
    b.reserve(samples.size() * 2);
    // The cast keeps the two's complement bits: -2 becomes 0xFFFE, written FE FF.
    for (int16_t s : samples) PutU16(b, static_cast<uint16_t>(s));
    return b;
}

std::vector<uint8_t> WavRiff(const std::vector<WavChunk>& chunks) {
    std::vector<uint8_t> out;
    PutId(out, "RIFF");
    // Placeholder, patched below once the total is known.
    PutU32(out, 0);
    PutId(out, "WAVE");
    for (const WavChunk& c : chunks) {
        PutId(out, c.id);
        PutU32(out, static_cast<uint32_t>(c.body.size()));
        out.insert(out.end(), c.body.begin(), c.body.end());
    }
    // The size leaves out the id and the size field itself. One mono sample from WriteWav makes 46
    // bytes, so 38 is stored.
    const uint32_t riff = static_cast<uint32_t>(out.size() - 8);
    for (int i = 0; i < 4; ++i)
        out[4 + static_cast<size_t>(i)] = static_cast<uint8_t>(riff >> (8 * i));
    return out;
}

std::vector<uint8_t> WriteWav(const WavInput& desc) {
    if (desc.channels != 1 && desc.channels != 2)
        throw std::invalid_argument("channels must be 1 or 2");
    if (desc.rate <= 0) throw std::invalid_argument("rate must be positive");
    std::vector<WavChunk> chunks{{"fmt ", WavFmtBody(desc.channels, desc.rate, 16)}};
    chunks.insert(chunks.end(), desc.extra.begin(), desc.extra.end());
    chunks.push_back({"data", WavPcmBytes(desc.samples)});
    if (desc.loop) {
        // Loop points count frames, not samples: 8 stereo samples are 4 frames.
        const uint32_t frames =
            static_cast<uint32_t>(desc.samples.size() / static_cast<size_t>(desc.channels));
        chunks.push_back({"smpl", WavSmplBody(0, frames)});
    }
    return WavRiff(chunks);
}

std::vector<int16_t> MakeTone(ToneKind kind, double hz, int ms, int rate, int amplitude,
                              uint32_t seed) {
    // Widened because 48000 * 60000 exceeds a 32-bit int. If this comes to 0 the loop is skipped,
    // and with it the division by `n`.
    const int n = static_cast<int>(static_cast<int64_t>(rate) * ms / 1000);
    std::vector<int16_t> out(static_cast<size_t>(n));
    const double pi = 3.14159265358979323846;
    double phase = 0;
    uint32_t state = seed ? seed : 1;
    for (int i = 0; i < n; ++i) {
        const double t = static_cast<double>(i) / n;
        double v = 0;
        switch (kind) {
            case ToneKind::Sine:
                v = std::sin(phase);
                break;
            case ToneKind::Square:
                v = std::sin(phase) >= 0 ? 0.6 : -0.6;
                break;
            case ToneKind::Sweep:
                v = std::sin(phase);
                break;
            case ToneKind::Noise:
                state = state * 1103515245u + 12345u;
                // Maps 0..32767 onto -1..1.
                v = static_cast<double>((state >> 16) & 0x7FFF) / 16383.5 - 1.0;
                break;
        }
        // A sweep falls towards a quarter of `hz`: 440 is at 275 halfway. Adding up the phase
        // keeps the wave continuous while the frequency changes.
        const double f = kind == ToneKind::Sweep ? hz * (1.0 - 0.75 * t) : hz;
        phase += 2 * pi * f / rate;
        // Meets 1.0 at t = 0.75 and falls linearly; t = 0.9 gives 0.4.
        const double envelope = t < 0.75 ? 1.0 : (1.0 - t) * 4;
        out[i] = static_cast<int16_t>(std::lround(v * envelope * amplitude));
    }
    return out;
}

}  // namespace qftool
