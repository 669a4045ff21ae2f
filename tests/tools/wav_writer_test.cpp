// The WAV writer and `qftool wav tone`.
#include "qftool/wav_writer.h"

#include <gtest/gtest.h>

#include <cstdio>
#include <fstream>
#include <iterator>
#include <string>
#include <vector>

namespace {

// Checks the WAV writer byte by byte at fixed offsets, the tone generator by its sample values,
// and the tone command by its exit status and the file it leaves. U32 and Id read sizes and chunk
// names straight from the bytes, so the tests do not lean on a WAV parser. A chunk added or
// resized moves every later offset.
uint32_t U32(const std::vector<uint8_t>& b, size_t at) {
    // The top byte is widened to unsigned first, because shifting a value of 128 or more by 24
    // would overflow int.
    return b[at] | b[at + 1] << 8 | b[at + 2] << 16 | static_cast<uint32_t>(b[at + 3]) << 24;
}

std::string Id(const std::vector<uint8_t>& b, size_t at) {
    return std::string(b.begin() + at, b.begin() + at + 4);
}

int RunWav(std::vector<std::string> args) {
    std::vector<char*> argv;
    for (std::string& a : args) argv.push_back(a.data());
    return qftool::WavCommand(static_cast<int>(argv.size()), argv.data());
}

std::vector<uint8_t> ReadAll(const std::string& path) {
    std::ifstream in(path, std::ios::binary);
    return std::vector<uint8_t>(std::istreambuf_iterator<char>(in),
                                std::istreambuf_iterator<char>());
}

TEST(WavWriter, LayoutOfAStereoLoopingFile) {
    const std::vector<int16_t> samples{1, -1, 2, -2, 3, -3};
    const std::vector<uint8_t> b =
        qftool::WriteWav({2, 32000, samples, true, {{"LIST", {9, 9, 9}}}});
    EXPECT_EQ(Id(b, 0), "RIFF");
    EXPECT_EQ(U32(b, 4), b.size() - 8);
    EXPECT_EQ(Id(b, 8), "WAVE");
    EXPECT_EQ(Id(b, 12), "fmt ");
    EXPECT_EQ(U32(b, 16), 16u);
    EXPECT_EQ(U32(b, 24), 32000u);
    // Bytes per second: 32000 frames of 2 channels with 2 bytes each.
    EXPECT_EQ(U32(b, 28), 128000u);
    EXPECT_EQ(b[32], 4);   // block alignment
    EXPECT_EQ(b[34], 16);  // bits
    EXPECT_EQ(Id(b, 36), "LIST");
    EXPECT_EQ(U32(b, 40), 3u);
    EXPECT_EQ(Id(b, 47), "data");  // no pad after the odd chunk
    EXPECT_EQ(U32(b, 51), 12u);
    // The data body starts at 55 and holds 6 samples of 2 bytes, so the next chunk is at 55 + 12 =
    // 67.
    EXPECT_EQ(Id(b, 67), "smpl");
    EXPECT_EQ(U32(b, 71), 60u);
    EXPECT_EQ(U32(b, 75 + 44), 0u);  // loop over the whole data: 3 frames
    EXPECT_EQ(U32(b, 75 + 48), 3u);
    EXPECT_THROW(qftool::WriteWav({3, 8000, {}, false, {}}), std::invalid_argument);
}

TEST(WavWriter, TonesAreAudibleAndFadeOut) {
    for (qftool::ToneKind kind : {qftool::ToneKind::Sine, qftool::ToneKind::Square,
                                  qftool::ToneKind::Noise, qftool::ToneKind::Sweep}) {
        // 100 ms at 8000 Hz gives 800 samples. The peak is sought in the first 600, ahead of the
        // faded end.
        const std::vector<int16_t> t = qftool::MakeTone(kind, 440, 100, 8000, 10000);
        ASSERT_EQ(t.size(), 800u);
        int peak = 0;
        for (size_t i = 0; i < 600; ++i) peak = std::max(peak, std::abs(static_cast<int>(t[i])));
        EXPECT_GT(peak, 5000);
        EXPECT_LT(std::abs(static_cast<int>(t.back())), 100);
    }
}

TEST(WavTool, ToneCommandWritesAndRefuses) {
    const std::string path = ::testing::TempDir() + "tone.wav";
    ASSERT_EQ(RunWav({"tone", path, "--kind", "noise", "--ms", "50", "--rate", "11025", "--stereo",
                      "--loop"}),
              0);
    const std::vector<uint8_t> b = ReadAll(path);
    ASSERT_GT(b.size(), 44u);
    EXPECT_EQ(U32(b, 24), 11025u);
    EXPECT_EQ(b[32], 4);
    // 50 ms at 11025 Hz is 551.25 frames, cut to 551; a stereo frame takes 4 bytes.
    EXPECT_EQ(U32(b, 40), 551u * 4);
    EXPECT_EQ(Id(b, 44 + 551 * 4), "smpl");
    std::remove(path.c_str());
    const std::vector<std::vector<std::string>> bad = {
        {},
        {"tone"},
        {"mix", path},
        {"tone", path, "--kind", "chirp"},
        {"tone", path, "--rate", "50"},
        {"tone", path, "--ms"},
        {"tone", path, "--freq", "12x"},
        {"tone", path, "--what"},
    };
    // Status 2 marks a wrong command line, and 1 below a file that cannot be written. The empty
    // list needs its own case because back() must not be called on it.
    for (const auto& args : bad) EXPECT_EQ(RunWav(args), 2) << (args.empty() ? "" : args.back());
    EXPECT_EQ(RunWav({"tone", "/nonexistent-dir/x.wav"}), 1);
}

}  // namespace
