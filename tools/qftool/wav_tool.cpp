// The wav command (tone, convert) and the game's rule on which WAV images it plays: beside the
// writers (wav_writer.cpp), over the game's sound reader.
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <fstream>
#include <stdexcept>

#include "qftool/pak_tool.h"
#include "qftool/wav_writer.h"
#include "sound/wave_loader.h"
#include "sys/audio.h"
#include "sys/audio_decode.h"

namespace qftool {

// Relies on DescribeWaveProblem leaving `reason` empty when the layout has no problem, so an empty
// result means the game plays the image. ConvertWav runs it on its own output too.
std::string WavRefusal(const std::vector<uint8_t>& data) {
    char reason[kWaveReasonChars];
    DescribeWaveProblem(ReadWaveLayout(data.data(), static_cast<uint32_t>(data.size())), reason,
                        sizeof reason);
    if (reason[0] == '\0') return {};
    return std::string("the game would not play it: ") + reason;
}

namespace {

int WavUsage() {
    std::fprintf(
        stderr,
        "usage: qftool wav tone <out.wav> [--kind sine|square|noise|sweep] [--freq hz] [--ms n]\n"
        "                      [--rate hz] [--amp n] [--stereo] [--loop] [--seed n]\n"
        "       qftool wav convert <in.wav> <out.wav> [--rate hz] [--mono|--stereo]\n");
    return 2;
}

// Succeeds only when the whole text is a decimal number within `low` to `high`, both included:
// "12x" fails because parsing stops at the x, and "" because nothing was read. On failure `*value`
// keeps what it held. An overflowing number comes back from strtol as its nearest limit and is
// then judged by the range, so a 30-digit --freq fails against 20000.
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
    // Options apply from left to right, so a repeated one overrides the earlier.
    for (size_t i = 0; i < options.size(); ++i) {
        const std::string& opt = options[i];
        const bool hasValue = i + 1 < options.size();
        bool ok = true;
        // The two flags are tested before `hasValue` because they may end the list; whatever
        // follows in the chain needs a next element, which makes reading `options[++i]` valid.
        // That `++i` also keeps the loop from taking the value for an option.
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
            ok = ParseInt(options[++i].c_str(), sys::kAudioMinRate, sys::kAudioMaxRate, &rate);
        else if (opt == "--amp")
            ok = ParseInt(options[++i].c_str(), 0, 32767, &amp);
        else if (opt == "--seed")
            ok = ParseInt(options[++i].c_str(), 0, 0x7FFFFFFF, &seed);
        else
            ok = false;
        // `opt` still refers to the option's name after `++i`, so a bad value is reported under
        // its option: "--freq 0" gives "bad tone option '--freq'".
        if (!ok) throw std::runtime_error("bad tone option '" + opt + "'");
    }
    WavInput desc;
    desc.rate = static_cast<int>(rate);
    desc.channels = stereo ? 2 : 1;
    desc.loop = loop;
    const std::vector<int16_t> mono =
        MakeTone(kind, static_cast<double>(freq), static_cast<int>(ms), desc.rate,
                 static_cast<int>(amp), static_cast<uint32_t>(seed));
    // Interleaves the mono signal into frames: with stereo, a sample of 1000 becomes the pair
    // 1000, 500. The defaults give 22050 * 250 / 1000 = 5512 mono samples, hence 11024 entries in
    // stereo.
    for (int16_t s : mono) {
        desc.samples.push_back(s);
        // The right side at half level: a stereo file is not just mono twice.
        if (stereo) desc.samples.push_back(static_cast<int16_t>(s / 2));
    }
    return WriteWav(desc);
}

// Decodes to 16-bit samples, wraps them with WriteWav, then tests the result with WavRefusal.
// Failure at either end throws, so a returned image has passed the game's rule.
std::vector<uint8_t> ConvertWav(const std::vector<uint8_t>& in, int rate, int channels,
                                std::string* report) {
    sys::DecodedSound sound;
    std::string error;
    if (!sys::DecodeSoundFile(in.data(), in.size(), rate, channels, &sound, &error)) {
        // A header rate no decoder takes is named as the game names it.
        WaveLayout layout = ReadWaveLayout(in.data(), static_cast<uint32_t>(in.size()));
        // With these four problems the decoder's own message stands. Otherwise a rate that
        // WaveRateAllowed rejects takes over: `problem` is overwritten so that DescribeWaveProblem
        // speaks of the rate, whatever the layout reader had found.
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
    // Must come before the WriteWav call below, which moves `sound.samples` away; the frame count
    // needs their size. 44100 stereo samples are reported as 22050 frames.
    if (report)
        *report = sound.codec + " -> 16-bit PCM, " + std::to_string(sound.rate) + " Hz, " +
                  (sound.channels == 2 ? "stereo" : "mono") + ", " +
                  std::to_string(sound.samples.size() / sound.channels) + " frames";
    // The fields are channels, rate, samples, loop and extra chunks, in that order. Loop is false
    // and extra is empty, so loop points or other chunks of the input are not carried over.
    std::vector<uint8_t> out =
        WriteWav({sound.channels, sound.rate, std::move(sound.samples), false, {}});
    // The game's own rule on what it writes: a rate kept from the file may lie outside it.
    const std::string refusal = WavRefusal(out);
    if (!refusal.empty())
        throw std::runtime_error("the converted sound: " + refusal + " (choose one with --rate)");
    return out;
}

namespace {

// Here argv[0] is "convert", argv[1] the input and argv[2] the output. Without options `rate` and
// `channels` stay 0, which ConvertWav takes as keeping the file's own; of --mono and --stereo the
// last one wins.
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
            // Also reached by a --rate whose value is absent, malformed or out of range, since the
            // condition above parses it.
            return WavUsage();
        }
    }
    try {
        std::string report;
        // The arguments are evaluated before WriteBytes runs, so a failed read or conversion
        // throws before the output is touched.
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

// Returns 0 on success, 1 when the work fails and 2 for wrong usage, a bad tone option included.
int WavCommand(int argc, char** argv) {
    if (argc >= 1 && std::strcmp(argv[0], "convert") == 0) return ConvertCommand(argc, argv);
    if (argc < 2 || std::strcmp(argv[0], "tone") != 0) return WavUsage();
    const char* out = argv[1];
    std::vector<uint8_t> image;
    try {
        // With argc == 2 the range is empty and ToneWav uses its defaults. The image is built
        // before the file is opened, because opening truncates: a bad option leaves an existing
        // file as it was.
        image = ToneWav(std::vector<std::string>(argv + 2, argv + argc));
    } catch (const std::exception& error) {
        std::fprintf(stderr, "qftool wav: %s\n", error.what());
        return WavUsage();
    }
    std::ofstream file(out, std::ios::binary | std::ios::trunc);
    file.write(reinterpret_cast<const char*>(image.data()),
               static_cast<std::streamsize>(image.size()));
    // A failed open leaves the stream in an error state in which write does nothing, so this test
    // covers the open as well.
    if (!file) {
        std::fprintf(stderr, "qftool wav: cannot write '%s'\n", out);
        return 1;
    }
    return 0;
}

}  // namespace qftool
