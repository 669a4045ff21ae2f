#include "qftool/wav_writer.h"

#include <cmath>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <fstream>
#include <stdexcept>

#include "qftool/pak_tool.h"
#include "sound/wave_loader.h"
#include "sys/audio.h"
#include "sys/audio_decode.h"

namespace qftool {
namespace {

void PutU16(std::vector<uint8_t>& out, uint32_t v) {
    out.push_back(static_cast<uint8_t>(v & 0xFF));
    out.push_back(static_cast<uint8_t>((v >> 8) & 0xFF));
}

void PutU32(std::vector<uint8_t>& out, uint32_t v) {
    PutU16(out, v & 0xFFFF);
    PutU16(out, v >> 16);
}

void PutId(std::vector<uint8_t>& out, const std::string& id) {
    if (id.size() != 4) throw std::invalid_argument("chunk id must have four characters: " + id);
    out.insert(out.end(), id.begin(), id.end());
}

}  // namespace

std::vector<uint8_t> WavFmtBody(int channels, int rate, int bits, uint16_t tag) {
    std::vector<uint8_t> b;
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
    for (int16_t s : samples) PutU16(b, static_cast<uint16_t>(s));
    return b;
}

std::vector<uint8_t> WavRiff(const std::vector<WavChunk>& chunks) {
    std::vector<uint8_t> out;
    PutId(out, "RIFF");
    PutU32(out, 0);
    PutId(out, "WAVE");
    for (const WavChunk& c : chunks) {
        PutId(out, c.id);
        PutU32(out, static_cast<uint32_t>(c.body.size()));
        out.insert(out.end(), c.body.begin(), c.body.end());
    }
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
        const uint32_t frames =
            static_cast<uint32_t>(desc.samples.size() / static_cast<size_t>(desc.channels));
        chunks.push_back({"smpl", WavSmplBody(0, frames)});
    }
    return WavRiff(chunks);
}

std::vector<int16_t> MakeTone(ToneKind kind, double hz, int ms, int rate, int amplitude,
                              uint32_t seed) {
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
                v = static_cast<double>((state >> 16) & 0x7FFF) / 16383.5 - 1.0;
                break;
        }
        const double f = kind == ToneKind::Sweep ? hz * (1.0 - 0.75 * t) : hz;
        phase += 2 * pi * f / rate;
        const double envelope = t < 0.75 ? 1.0 : (1.0 - t) * 4;
        out[i] = static_cast<int16_t>(std::lround(v * envelope * amplitude));
    }
    return out;
}

}  // namespace qftool

namespace qftool {
namespace {

int WavUsage() {
    std::fprintf(
        stderr,
        "usage: qftool wav tone <out.wav> [--kind sine|square|noise|sweep] [--freq hz] [--ms n]\n"
        "                      [--rate hz] [--amp n] [--stereo] [--loop] [--seed n]\n"
        "       qftool wav convert <in.wav> <out.wav> [--rate hz] [--mono|--stereo]\n");
    return 2;
}

bool ParseInt(const char* text, long low, long high, long* value) {
    char* end = nullptr;
    const long v = std::strtol(text, &end, 10);
    if (end == text || *end != 0 || v < low || v > high) return false;
    *value = v;
    return true;
}

}  // namespace

std::vector<uint8_t> ToneWav(const std::vector<std::string>& options) {
    ToneKind kind = ToneKind::Sine;
    long freq = 440, ms = 250, rate = 22050, amp = 12000, seed = 1;
    bool stereo = false, loop = false;
    for (size_t i = 0; i < options.size(); ++i) {
        const std::string& opt = options[i];
        const bool hasValue = i + 1 < options.size();
        bool ok = true;
        if (opt == "--stereo")
            stereo = true;
        else if (opt == "--loop")
            loop = true;
        else if (!hasValue)
            ok = false;
        else if (opt == "--kind") {
            const std::string& k = options[++i];
            if (k == "sine")
                kind = ToneKind::Sine;
            else if (k == "square")
                kind = ToneKind::Square;
            else if (k == "noise")
                kind = ToneKind::Noise;
            else if (k == "sweep")
                kind = ToneKind::Sweep;
            else
                ok = false;
        } else if (opt == "--freq")
            ok = ParseInt(options[++i].c_str(), 1, 20000, &freq);
        else if (opt == "--ms")
            ok = ParseInt(options[++i].c_str(), 1, 60000, &ms);
        else if (opt == "--rate")
            ok = ParseInt(options[++i].c_str(), 100, 200000, &rate);
        else if (opt == "--amp")
            ok = ParseInt(options[++i].c_str(), 0, 32767, &amp);
        else if (opt == "--seed")
            ok = ParseInt(options[++i].c_str(), 0, 0x7FFFFFFF, &seed);
        else
            ok = false;
        if (!ok) throw std::runtime_error("bad tone option '" + opt + "'");
    }
    WavInput desc;
    desc.rate = static_cast<int>(rate);
    desc.channels = stereo ? 2 : 1;
    desc.loop = loop;
    const std::vector<int16_t> mono =
        MakeTone(kind, static_cast<double>(freq), static_cast<int>(ms), desc.rate,
                 static_cast<int>(amp), static_cast<uint32_t>(seed));
    for (int16_t s : mono) {
        desc.samples.push_back(s);
        // The right side at half level: a stereo file is not just mono twice.
        if (stereo) desc.samples.push_back(static_cast<int16_t>(s / 2));
    }
    return WriteWav(desc);
}

std::vector<uint8_t> ConvertWav(const std::vector<uint8_t>& in, int rate, int channels,
                                std::string* report) {
    sys::DecodedSound sound;
    std::string error;
    if (!sys::DecodeSoundFile(in.data(), in.size(), rate, channels, &sound, &error)) {
        // A header rate no decoder takes is named as the game names it.
        WaveLayout layout = ReadWaveLayout(in.data(), static_cast<uint32_t>(in.size()));
        if (layout.problem != WaveProblem::NotRiffWave && layout.problem != WaveProblem::Empty &&
            layout.problem != WaveProblem::NoFmt && layout.problem != WaveProblem::ShortFmt &&
            !WaveRateAllowed(layout.rate)) {
            layout.problem = WaveProblem::Rate;
            char reason[kWaveReasonChars];
            DescribeWaveProblem(layout, reason, sizeof reason);
            error = reason;
        }
        throw std::runtime_error(error);
    }
    if (report)
        *report = sound.codec + " -> 16-bit PCM, " + std::to_string(sound.rate) + " Hz, " +
                  (sound.channels == 2 ? "stereo" : "mono") + ", " +
                  std::to_string(sound.samples.size() / sound.channels) + " frames";
    std::vector<uint8_t> out =
        WriteWav({sound.channels, sound.rate, std::move(sound.samples), false, {}});
    // The game's own rule on what it writes: a rate kept from the file may lie outside it.
    const std::string refusal = WavRefusal(out);
    if (!refusal.empty())
        throw std::runtime_error("the converted sound: " + refusal + " (choose one with --rate)");
    return out;
}

namespace {

int ConvertCommand(int argc, char** argv) {
    if (argc < 3) return WavUsage();
    long rate = 0;
    int channels = 0;
    for (int i = 3; i < argc; ++i) {
        if (std::strcmp(argv[i], "--mono") == 0) {
            channels = 1;
        } else if (std::strcmp(argv[i], "--stereo") == 0) {
            channels = 2;
        } else if (std::strcmp(argv[i], "--rate") == 0 && i + 1 < argc &&
                   ParseInt(argv[i + 1], sys::kAudioMinRate, sys::kAudioMaxRate, &rate)) {
            ++i;
        } else {
            return WavUsage();
        }
    }
    try {
        std::string report;
        WriteBytes(argv[2],
                   ConvertWav(ReadBytes(argv[1]), static_cast<int>(rate), channels, &report));
        std::printf("%s: %s\n", argv[1], report.c_str());
    } catch (const std::exception& error) {
        std::fprintf(stderr, "qftool wav convert: %s: %s\n", argv[1], error.what());
        return 1;
    }
    return 0;
}

}  // namespace

int WavCommand(int argc, char** argv) {
    if (argc >= 1 && std::strcmp(argv[0], "convert") == 0) return ConvertCommand(argc, argv);
    if (argc < 2 || std::strcmp(argv[0], "tone") != 0) return WavUsage();
    const char* out = argv[1];
    std::vector<uint8_t> image;
    try {
        image = ToneWav(std::vector<std::string>(argv + 2, argv + argc));
    } catch (const std::exception& error) {
        std::fprintf(stderr, "qftool wav: %s\n", error.what());
        return WavUsage();
    }
    std::ofstream file(out, std::ios::binary | std::ios::trunc);
    file.write(reinterpret_cast<const char*>(image.data()),
               static_cast<std::streamsize>(image.size()));
    if (!file) {
        std::fprintf(stderr, "qftool wav: cannot write '%s'\n", out);
        return 1;
    }
    return 0;
}

}  // namespace qftool
