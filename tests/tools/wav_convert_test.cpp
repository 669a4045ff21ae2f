// `qftool wav convert` against the game's own WAV reader, and files of real tools where the
// machine has them.
#include <gtest/gtest.h>

#include <algorithm>
#include <cmath>
#include <cstdlib>
#include <cstring>
#include <string>
#include <vector>

#include "common/io_fixture.h"
#include "qftool/pak_tool.h"
#include "qftool/wav_writer.h"
#include "sound/wave_loader.h"

namespace {

using qftool::WavRiff;

std::vector<int16_t> Wave(size_t frames, int channels) {
    std::vector<int16_t> s(frames * channels);
    for (size_t i = 0; i < s.size(); ++i)
        s[i] = static_cast<int16_t>(20000 * std::sin(0.05 * static_cast<double>(i)) + (i % 7));
    return s;
}

// The samples of an image the game plays; fails the test when the game refuses it.
std::vector<int16_t> GameSamples(const std::vector<uint8_t>& image, int* channels, int* rate) {
    const WaveLayout layout = ReadWaveLayout(image.data(), static_cast<uint32_t>(image.size()));
    char reason[kWaveReasonChars];
    DescribeWaveProblem(layout, reason, sizeof reason);
    EXPECT_STREQ(reason, "");
    EXPECT_EQ(layout.bits, 16);
    *channels = layout.channels;
    *rate = static_cast<int>(layout.rate);
    std::vector<int16_t> s(layout.dataSize / 2);
    std::memcpy(s.data(), image.data() + layout.dataStart, s.size() * 2);
    return s;
}

void Append(std::vector<uint8_t>& b, uint32_t v, int bytes) {
    for (int i = 0; i < bytes; ++i) b.push_back(static_cast<uint8_t>(v >> (8 * i)));
}

// Each kind of file the game refuses comes back as 16-bit PCM with the same samples, within
// the conversion's rounding.
TEST(WavConvert, EveryKindReadsBackInTheGame) {
    const std::vector<int16_t> want = Wave(300, 2);
    std::vector<uint8_t> s24, s32, f32, u8;
    for (int16_t v : want) {
        Append(s24, static_cast<uint32_t>(v) << 8 | 0x7F, 3);
        Append(s32, static_cast<uint32_t>(v) << 16 | 0x7FFF, 4);
        float f = static_cast<float>(v) / 32768.0f;
        uint32_t bits;
        std::memcpy(&bits, &f, 4);
        Append(f32, bits, 4);
    }
    struct Case {
        const char* name;
        std::vector<uint8_t> image;
    } cases[] = {
        {"24-bit", WavRiff({{"fmt ", qftool::WavFmtBody(2, 22050, 24)}, {"data", s24}})},
        {"32-bit", WavRiff({{"fmt ", qftool::WavFmtBody(2, 22050, 32)}, {"data", s32}})},
        {"float", WavRiff({{"fmt ", qftool::WavFmtBody(2, 22050, 32, 3)}, {"data", f32}})},
        {"extensible 24-bit",
         WavRiff({{"fmt ", qftool::WavExtensibleFmtBody(2, 22050, 24, 1)}, {"data", s24}})},
        {"16-bit as it is", qftool::WriteWav({2, 22050, want, false, {}})},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        std::string report;
        const std::vector<uint8_t> out = qftool::ConvertWav(c.image, 0, 0, &report);
        int channels = 0, rate = 0;
        const std::vector<int16_t> got = GameSamples(out, &channels, &rate);
        EXPECT_EQ(channels, 2);
        EXPECT_EQ(rate, 22050);
        ASSERT_EQ(got.size(), want.size()) << report;
        for (size_t i = 0; i < want.size(); ++i) ASSERT_NEAR(got[i], want[i], 1) << i;
    }

    // The content names the rate and the channels.
    const std::vector<uint8_t> image =
        WavRiff({{"fmt ", qftool::WavFmtBody(2, 44100, 24)}, {"data", s24}});
    int channels = 0, rate = 0;
    const std::vector<int16_t> mono =
        GameSamples(qftool::ConvertWav(image, 22050, 1), &channels, &rate);
    EXPECT_EQ(channels, 1);
    EXPECT_EQ(rate, 22050);
    EXPECT_NEAR(static_cast<double>(mono.size()), 150.0, 2.0);
}

// A rate outside what the game plays is named as the game names it, whether no decoder takes
// it or the converted file would keep it.
TEST(WavConvert, WhatDoesNotDecodeIsRefusedWithAReason) {
    auto atRate = [](uint32_t rate) {
        std::vector<uint8_t> fmt = qftool::WavFmtBody(1, 22050, 16);
        for (int i = 0; i < 4; ++i) fmt[4 + i] = static_cast<uint8_t>(rate >> (8 * i));
        return WavRiff({{"fmt ", fmt}, {"data", std::vector<uint8_t>(4000, 1)}});
    };
    struct Case {
        const char* name;
        std::vector<uint8_t> image;
        int rate;            // asked for; 0 keeps the file's
        const char* reason;  // nullptr: any reason
    } cases[] = {
        {"not a WAV", std::vector<uint8_t>(200, 'x'), 0, nullptr},
        {"no data", WavRiff({{"fmt ", qftool::WavFmtBody(1, 22050, 16)}}), 0, nullptr},
        {"empty", {}, 0, "empty file"},
        {"rate 0", atRate(0), 0, "sample rate 0 Hz (100 to 200000 Hz only)"},
        {"rate 0, another asked for", atRate(0), 22050, "sample rate 0 Hz (100 to 200000 Hz only)"},
        {"rate 4000000000", atRate(4000000000u), 0,
         "sample rate 4000000000 Hz (100 to 200000 Hz only)"},
        {"rate 250000 kept", atRate(250000), 0,
         "the converted sound: the game would not play it: sample rate 250000 Hz (100 to 200000 "
         "Hz only) (choose one with --rate)"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        // libav's own lines ("[wav @ 0x...] Invalid sample rate") are left to the trace.
        testing::internal::CaptureStderr();
        try {
            qftool::ConvertWav(c.image, c.rate, 0);
            ADD_FAILURE() << "converted";
        } catch (const std::runtime_error& error) {
            if (c.reason)
                EXPECT_STREQ(error.what(), c.reason);
            else
                EXPECT_STRNE(error.what(), "");
        }
        EXPECT_EQ(testing::internal::GetCapturedStderr(), "");
    }
    setenv("QF_TRACE", "1", 1);
    testing::internal::CaptureStderr();
    EXPECT_THROW(qftool::ConvertWav(atRate(0), 0, 0), std::runtime_error);
    EXPECT_NE(testing::internal::GetCapturedStderr().find("[wav @ "), std::string::npos);
    unsetenv("QF_TRACE");
    int channels = 0, rate = 0;
    GameSamples(qftool::ConvertWav(atRate(250000), 44100, 0), &channels, &rate);
    EXPECT_EQ(rate, 44100);
}

class RealToolWavTest : public IoFixture {
protected:
    static bool Have(const char* tool) {
        return std::system((std::string("command -v ") + tool + " >/dev/null 2>&1").c_str()) == 0;
    }
    bool Run(const std::string& command) {
        return std::system((command + " 2>/dev/null").c_str()) == 0;
    }
};

// A content author's files: sox and espeak-ng write them, the game plays them or qftool
// converts them into files it plays.
TEST_F(RealToolWavTest, SoxAndEspeakFilesPlay) {
    if (!Have("sox") || !Have("espeak-ng"))
        GTEST_SKIP() << "sox or espeak-ng is not installed; the real-tool check did not run";
    struct Case {
        const char* name;
        std::string command;  // writes OUT
        bool plays;           // as it is; else after wav convert
    } cases[] = {
        {"sox 16-bit", "sox -n -r 22050 -b 16 -c 1 OUT synth 0.4 sine 440", true},
        {"sox 16-bit to a pipe", "sox -n -r 22050 -b 16 -c 2 -t wav - synth 0.4 sine 440 > OUT",
         true},
        {"espeak-ng --stdout", "espeak-ng --stdout hello > OUT", true},
        {"sox 24-bit", "sox -n -r 22050 -b 24 -c 1 OUT synth 0.4 sine 440", false},
        {"sox float", "sox -n -r 44100 -e floating-point -b 32 OUT synth 0.4 sine 440", false},
        {"sox IMA ADPCM", "sox -n -r 22050 -e ima-adpcm OUT synth 0.4 sine 440", false},
        {"sox MS ADPCM", "sox -n -r 22050 -e ms-adpcm OUT synth 0.4 sine 440", false},
        {"sox mu-law", "sox -n -r 8000 -e u-law OUT synth 0.4 sine 440", false},
        {"sox A-law", "sox -n -r 8000 -e a-law OUT synth 0.4 sine 440", false},
        {"sox 4 channels", "sox -n -r 22050 -b 16 -c 4 OUT synth 0.4 sine 440", false},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        std::string command = c.command;
        command.replace(command.find("OUT"), 3, "'" + Path("in.wav") + "'");
        ASSERT_TRUE(Run(command));
        std::vector<uint8_t> image = qftool::ReadBytes(Path("in.wav"));
        const WaveLayout as = ReadWaveLayout(image.data(), static_cast<uint32_t>(image.size()));
        EXPECT_EQ(as.problem == WaveProblem::None, c.plays);
        if (!c.plays) image = qftool::ConvertWav(image, 22050, 0);
        int channels = 0, rate = 0;
        const std::vector<int16_t> samples = GameSamples(image, &channels, &rate);
        // Never silence: a tone or a voice reaches well above the noise floor.
        int peak = 0;
        for (int16_t v : samples) peak = std::max(peak, std::abs(static_cast<int>(v)));
        EXPECT_GT(peak, 4000);
        if (std::strncmp(c.name, "sox", 3) == 0) {
            EXPECT_NEAR(static_cast<double>(samples.size()) / channels / rate, 0.4, 0.03);
        }
    }
}

}  // namespace
