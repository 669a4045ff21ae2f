// The .MUZ writer, its checks and its refusals, against the player's reader.
#include "qftool/muz_tool.h"

#include <gtest/gtest.h>
#include <unistd.h>

#include <algorithm>
#include <cmath>
#include <cstdio>
#include <cstdlib>
#include <fstream>
#include <string>
#include <vector>

#include "qftool/wav_writer.h"
#include "sound/muz_format.h"

namespace {

// Samples are interleaved and each channel gets the same value, so Tone(44100, 2, 1.0) holds 44100
// frames in 88200 samples. Keep the amplitude within 32767: the product is cast to int16_t with no
// clamping.
qftool::PcmAudio Tone(int rate, int channels, double seconds, int amplitude = 8000) {
    qftool::PcmAudio pcm;
    pcm.rate = rate;
    pcm.channels = channels;
    int frames = int(rate * seconds);
    for (int i = 0; i < frames; ++i)
        for (int c = 0; c < channels; ++c)
            pcm.samples.push_back(int16_t(amplitude * std::sin(2 * M_PI * 440.0 * i / rate)));
    return pcm;
}

// The range counts samples, not frames, so a stereo second is 88200 long. The second loop
// condition stops at the end of the data, and an empty range gives 0. Widening to int first lets
// -32768 have an absolute value.
int Peak(const qftool::PcmAudio& pcm, size_t from, size_t to) {
    int peak = 0;
    for (size_t i = from; i < to && i < pcm.samples.size(); ++i)
        peak = std::max(peak, std::abs(int(pcm.samples[i])));
    return peak;
}

TEST(MuzFormat, StoredHeaderBytesAreFixed) {
    // Every shipped piece depends on these bytes: a change of a mask breaks them all.
    MuzHeader h;
    // Every byte within a field has a different value, so a changed byte order shows as well as a
    // changed mask. The fields not set here keep the defaults of MuzHeader.
    h.decodedLength = 0x01020304;
    h.loopFrames = 0x0102;
    h.pieceFrames = 0x0304;
    uint8_t bytes[20];
    WriteMuzHeader(h, bytes);
    const uint8_t expected[20] = {0xED, 0xC0, 0x15, 0x5B, 0xE9, 0xC3, 0x17, 0x5A, 0xE9, 0xC3,
                                  0x17, 0x5A, 0xE9, 0xC3, 0x17, 0x5A, 0x29, 0x6C, 0xE5, 0xB7};
    EXPECT_EQ(std::vector<uint8_t>(bytes, bytes + 20),
              std::vector<uint8_t>(expected, expected + 20));
    // The fixed bytes pin the writer; reading them back pins the reader as its inverse. A mask
    // changed alike in both would pass this half and fail the one above.
    MuzHeader back = ReadMuzHeader(bytes);
    EXPECT_EQ(back.decodedLength, h.decodedLength);
    EXPECT_EQ(back.loopFrames, h.loopFrames);
    EXPECT_EQ(back.pieceFrames, h.pieceFrames);
}

TEST(MuzFormat, WriterHeaderReadsBackAndStreamIsKeyed) {
    std::vector<uint8_t> frames = qftool::MakeSilentFrames(10, 9, false);
    // Frames of two sizes, so the loop offset is a real walk.
    std::vector<uint8_t> padded = qftool::MakeSilentFrames(1, 9, true);
    // The padded frame goes in after the first 417-byte frame and so becomes frame 1 of 11. Every
    // loop point from frame 2 on then lies one byte later than a plain multiple of 417.
    frames.insert(frames.begin() + 417, padded.begin(), padded.end());
    std::vector<uint8_t> muz;
    std::string error;
    ASSERT_TRUE(qftool::BuildMuz(frames, 4, &muz, &error)) << error;
    MuzHeader h = ReadMuzHeader(muz.data());
    // A frame decodes to 1152 samples in 2 channels of 2 bytes, which is 4608 bytes. With the loop
    // at frame 4 of 11, the start is 4 frames in and the remaining 7 frames are the loop.
    EXPECT_EQ(h.decodedLength, 11u * 4608);
    EXPECT_EQ(h.pieceFrames, 11);
    EXPECT_EQ(h.loopStart, 4u * 4608);
    EXPECT_EQ(h.loopLength, 7u * 4608);
    EXPECT_EQ(h.loopFrames, 7);
    // The offset counts from the start of the stream, not of the file: frames of 417, 418, 417 and
    // 417 bytes give 1669, without the 20 header bytes.
    EXPECT_EQ(h.loopOffset, 4u * 417 + 1);
    ASSERT_EQ(muz.size(), 20 + frames.size());
    // The stream follows the header at byte 20 with each byte XORed by the same key. ASSERT stops
    // at the first differing byte instead of reporting thousands.
    for (size_t i = 0; i < frames.size(); ++i) ASSERT_EQ(muz[20 + i], frames[i] ^ 0x9C) << i;

    // A loop frame of -1 means no loop: all four loop fields are 0 while the piece length stays.
    // The vector still holds the looped piece, so this also shows that BuildMuz replaces its
    // output rather than appending to it.
    ASSERT_TRUE(qftool::BuildMuz(frames, -1, &muz, &error));
    h = ReadMuzHeader(muz.data());
    EXPECT_EQ(h.pieceFrames, 11);
    EXPECT_EQ(h.loopStart, 0u);
    EXPECT_EQ(h.loopLength, 0u);
    EXPECT_EQ(h.loopOffset, 0u);
    EXPECT_EQ(h.loopFrames, 0);
}

TEST(MuzTool, WavAndMp3SourcesGiveCheckedPiecesThatSound) {
    std::vector<uint8_t> wav = qftool::WriteWavPcm(Tone(22050, 1, 1.0));
    // The two sources differ in rate and channels as well as in format. The mono 22050 Hz WAV has
    // to come out as 44100 Hz stereo frames for the shared expectations below to hold for both.
    qftool::PcmAudio mp3Source = Tone(44100, 2, 1.0);
    std::vector<uint8_t> mp3;
    std::string error;
    ASSERT_TRUE(qftool::EncodeMusicMp3(mp3Source, &mp3, &error)) << error;
    for (const std::vector<uint8_t>* source : {&wav, &mp3}) {
        std::vector<uint8_t> muz;
        // The loop point is in seconds here, whereas BuildMuz takes a frame index. At 44100 Hz,
        // 0.5 s is 22050 / 1152 = 19.14 frames, hence frame 19 below.
        ASSERT_TRUE(qftool::MuzFromSource(*source, 0.5, &muz, &error)) << error;
        MuzHeader h;
        std::string report;
        EXPECT_TRUE(qftool::MuzInfo(muz, &h, &report)) << report;
        EXPECT_GE(h.pieceFrames, 38);        // a second of music, plus the encoder's delay
        EXPECT_EQ(h.loopStart, 19u * 4608);  // 0.5 s rounded to a frame
        qftool::PcmAudio decoded;
        ASSERT_TRUE(qftool::MuzToPcm(muz, &decoded, &error)) << error;
        // decodedLength is in bytes and the samples are 16-bit, hence the factor 2.
        EXPECT_EQ(decoded.samples.size() * 2, size_t(h.decodedLength));
        // Samples 20000 to 60000 are about 0.23 s to 0.68 s of the stereo output, well past the
        // encoder's delay. Half of the tone's amplitude of 8000 is enough, which leaves room for
        // lossy coding.
        EXPECT_GT(Peak(decoded, 20000, 60000), 4000);
    }
}

TEST(MuzTool, InfoFindsHeadersThatDisagreeWithTheStream) {
    std::vector<uint8_t> muz;
    std::string error;
    // Eight equal frames with the loop at frame 2 make a piece whose header and stream agree; the
    // steps below then damage it in place.
    ASSERT_TRUE(qftool::BuildMuz(qftool::MakeSilentFrames(8), 2, &muz, &error));
    MuzHeader h;
    std::string report;
    ASSERT_TRUE(qftool::MuzInfo(muz, &h, &report)) << report;
    EXPECT_NE(report.find("whole-piece frames 8"), std::string::npos) << report;
    MuzHeader wrong = h;
    // One byte further on, the offset no longer falls on the start of a frame. Only the header is
    // rewritten; the stream after it stays as built.
    wrong.loopOffset += 1;
    WriteMuzHeader(wrong, muz.data());
    EXPECT_FALSE(qftool::MuzInfo(muz, &h, &report));
    muz.resize(muz.size() - 5);
    EXPECT_FALSE(qftool::MuzInfo(muz, &h, &report));
    // Ten bytes are fewer than the 20 of a header, so MuzInfo must give up before it reads the
    // fields.
    muz.resize(10);
    EXPECT_FALSE(qftool::MuzInfo(muz, &h, &report));
}

TEST(MuzTool, Refusals) {
    std::vector<uint8_t> muz;
    std::string error;
    // Too many frames for the 16-bit counts (the smallest frames keep this quick).
    EXPECT_FALSE(qftool::BuildMuz(qftool::MakeSilentFrames(65536, 1), -1, &muz, &error));
    EXPECT_NE(error.find("65535"), std::string::npos) << error;
    // 65535 frames is the largest count that fits, so this and the refusal above fix the limit
    // from both sides.
    EXPECT_TRUE(qftool::BuildMuz(qftool::MakeSilentFrames(65535, 1), -1, &muz, &error)) << error;
    EXPECT_FALSE(qftool::BuildMuz({}, -1, &muz, &error));
    // Loop frames count from 0, so in a piece of 3 frames the last valid one is 2; a loop at 3
    // would have no frames.
    EXPECT_FALSE(qftool::BuildMuz(qftool::MakeSilentFrames(3), 3, &muz, &error));
    std::vector<uint8_t> cut = qftool::MakeSilentFrames(3);
    // One byte short is enough: the last frame must be whole.
    cut.resize(cut.size() - 1);
    EXPECT_FALSE(qftool::BuildMuz(cut, -1, &muz, &error));
    std::vector<uint8_t> tagged = qftool::MakeSilentFrames(3);
    // Bytes after the last frame that do not form a frame are refused, not skipped or copied into
    // the stream.
    tagged.insert(tagged.end(), {'T', 'A', 'G', 0});
    EXPECT_FALSE(qftool::BuildMuz(tagged, -1, &muz, &error));

    qftool::PcmAudio eightBit = Tone(22050, 1, 0.1);
    std::vector<uint8_t> wav = qftool::WriteWavPcm(eightBit);
    // Tone gives 16-bit samples. Only the header field at byte 34 changes, so the refusal rests on
    // the declared depth and not on the sample data.
    wav[34] = 8;  // bits per sample
    EXPECT_FALSE(qftool::MuzFromSource(wav, -1, &muz, &error));
    // 0x55 repeated holds neither a RIFF tag nor the run of set bits that begins an MPEG frame, so
    // neither kind of source matches.
    std::vector<uint8_t> garbage(5000, 0x55);
    EXPECT_FALSE(qftool::MuzFromSource(garbage, -1, &muz, &error));
    EXPECT_FALSE(qftool::MuzFromSource({}, -1, &muz, &error));
}

// What an author gets for the sources and files the player would not take: each reason, word
// for word.
TEST(MuzTool, SlipsAreNamedWithTheirReason) {
    const std::vector<uint8_t> samples(4000, 1);
    // The tag is the format code of the fmt chunk: 1 is PCM and 3 is IEEE float. All of these WAVs
    // share the same 4000 data bytes, and only the description of them varies.
    auto pcmWav = [&](int bits, uint16_t tag) {
        return qftool::WavRiff(
            {{"fmt ", qftool::WavFmtBody(2, 44100, bits, tag)}, {"data", samples}});
    };
    struct SourceCase {
        const char* name;
        std::vector<uint8_t> source;
        double loop;
        const char* error;  // nullptr writes
    };
    // The strings built from this must outlive the table below, since SourceCase keeps only their
    // c_str() pointers.
    const std::string convert = "; convert it to 16-bit PCM with qftool wav convert";
    const std::vector<uint8_t> sixSeconds = qftool::WriteWavPcm(Tone(22050, 1, 6.0));
    const std::string deep = "24-bit samples (muz write takes 16 bits only)" + convert;
    const std::string eight = "8-bit samples (muz write takes 16 bits only)" + convert;
    const std::string flt = "format 0x0003 (IEEE float), not PCM" + convert;
    // The extensible WAV carries its PCM tag in the longer fmt body and must give the same text as
    // the plain 24-bit one. The last loop cases set the limit: 6.0 s into a 6.000 s piece is
    // accepted, 6.01 s is not.
    const SourceCase sources[] = {
        {"24-bit", pcmWav(24, 1), -1, deep.c_str()},
        {"24-bit extensible",
         qftool::WavRiff(
             {{"fmt ", qftool::WavExtensibleFmtBody(2, 44100, 24, 1)}, {"data", samples}}),
         -1, deep.c_str()},
        {"8-bit", pcmWav(8, 1), -1, eight.c_str()},
        {"float", pcmWav(32, 3), -1, flt.c_str()},
        {"loop past the end", sixSeconds, 99,
         "loop point 99 s past the end of the piece (6.000 s)"},
        {"loop just past the end", sixSeconds, 6.01,
         "loop point 6.01 s past the end of the piece (6.000 s)"},
        {"loop at the end", sixSeconds, 6.0, nullptr},
        {"16-bit", pcmWav(16, 1), -1, nullptr},
    };
    for (const SourceCase& c : sources) {
        SCOPED_TRACE(c.name);
        std::vector<uint8_t> muz;
        std::string error;
        const bool made = qftool::MuzFromSource(c.source, c.loop, &muz, &error);
        EXPECT_EQ(made, c.error == nullptr) << error;
        if (c.error) EXPECT_EQ(error, c.error);
    }

    std::vector<uint8_t> whole;
    std::string error;
    ASSERT_TRUE(qftool::BuildMuz(qftool::MakeSilentFrames(40), -1, &whole, &error));
    const size_t frame = qftool::MakeSilentFrames(1).size();
    std::vector<uint8_t> cut = whole;
    // Keeps the header, 10 whole frames and 100 bytes of the eleventh, while the header still
    // claims 40. That gives 10 * 4608 = 46080 of 184320 bytes, or 0.261 s of 1.045 s at 176400
    // bytes a second.
    cut.resize(kMuzHeaderSize + 10 * frame + 100);
    struct FileCase {
        const char* name;
        std::vector<uint8_t> file;
        std::string info;   // the whole report for what is no MUZ, else its last line
        // An empty string also means that MuzInfo must return true, so one field decides both
        // expected results.
        std::string toWav;  // "" decodes
    };
    const std::string notMuz =
        "not a MUZ file: its stream does not begin with an MPEG-1 Layer III 44100 Hz frame";
    const FileCase files[] = {
        {"a WAV", pcmWav(16, 1), notMuz + "\n", notMuz},
        {"header only", std::vector<uint8_t>(whole.begin(), whole.begin() + kMuzHeaderSize),
         "not a MUZ file: no stream after the header\n",
         "not a MUZ file: no stream after the header"},
        {"cut", cut,
         "stream: stream ends inside a frame at byte " + std::to_string(10 * frame) +
             " (cut or damaged: 10 whole frames of the header's 40)\n",
         "the file is cut: its stream decodes to 0.261 s of the 1.045 s its header gives (46080 "
         "of 184320 bytes)"},
        {"whole", whole, "stream frames 40\n", ""},
    };
    for (const FileCase& c : files) {
        SCOPED_TRACE(c.name);
        MuzHeader h;
        std::string report;
        EXPECT_EQ(qftool::MuzInfo(c.file, &h, &report), c.toWav.empty());
        // rfind at position 0 tests for a prefix. For other reports the search starts before the
        // final newline to find the last line: in "a\nb\n" it starts at index 2, finds the newline
        // at 1 and leaves "b\n".
        if (c.info.rfind("not a MUZ", 0) == 0)
            EXPECT_EQ(report, c.info);
        else
            EXPECT_EQ(report.substr(report.rfind('\n', report.size() - 2) + 1), c.info);
        qftool::PcmAudio pcm;
        EXPECT_EQ(qftool::MuzToPcm(c.file, &pcm, &error), c.toWav.empty());
        if (!c.toWav.empty()) EXPECT_EQ(error, c.toWav);
    }
}

// Damage in the middle of an MP3 is decoded through, as the game's decoder does, and named by
// its byte offset; a file in which MPEG frames are found only by chance is refused.
TEST(MuzTool, DamagedMp3DecodesOnAndStrayFramesAreRefused) {
    std::vector<uint8_t> mp3;
    std::string error;
    ASSERT_TRUE(qftool::EncodeMusicMp3(Tone(44100, 2, 4.0), &mp3, &error)) << error;
    std::vector<uint8_t> whole, muz;
    // The undamaged piece is the measure for the length that the damaged one must keep.
    ASSERT_TRUE(qftool::MuzFromSource(mp3, -1, &whole, &error)) << error;
    MuzHeader clean;
    std::string report;
    ASSERT_TRUE(qftool::MuzInfo(whole, &clean, &report)) << report;

    const size_t middle = mp3.size() / 2;
    std::vector<uint8_t> damaged(mp3.begin(), mp3.begin() + static_cast<long>(middle));
    // A fixed seed gives the same damage on every run. The byte comes from bits 16 to 23 because
    // the low bits of such a generator repeat after short periods.
    uint32_t seed = 7;
    for (int i = 0; i < 3000; ++i) {
        seed = seed * 1103515245u + 12345u;
        damaged.push_back(static_cast<uint8_t>(seed >> 16));
    }
    // The noise is inserted, not written over the music, so all the original bytes are still there
    // and the decoder has to find the next frame 3000 bytes on.
    damaged.insert(damaged.end(), mp3.begin() + static_cast<long>(middle), mp3.end());
    std::vector<std::string> warnings;
    ASSERT_TRUE(qftool::MuzFromSource(damaged, -1, &muz, &error, &warnings)) << error;
    MuzHeader h;
    ASSERT_TRUE(qftool::MuzInfo(muz, &h, &report)) << report;
    // At most the frames around the damage are lost, never the rest of the piece.
    EXPECT_GT(h.decodedLength, clean.decodedLength * 9 / 10);
    ASSERT_FALSE(warnings.empty());
    // Reads the number that follows "byte " in the first warning. It is an offset into the source,
    // near the insertion point; the tolerance covers a frame that began before it.
    const size_t at = std::stoul(warnings[0].substr(warnings[0].find("byte ") + 5));
    EXPECT_NEAR(static_cast<double>(at), static_cast<double>(middle), 2000.0) << warnings[0];

    // A few good frames lost in other data, as an AAC file can hold by chance.
    std::vector<uint8_t> stray(60000, 0);
    std::copy(mp3.begin(), mp3.begin() + 2000, stray.begin() + 20000);
    warnings.clear();
    EXPECT_FALSE(qftool::MuzFromSource(stray, -1, &muz, &error, &warnings));
    EXPECT_NE(error.find("not MPEG audio"), std::string::npos) << error;
}

TEST(MuzTool, CommandLineWritesAndRefuses) {
    // The process id keeps test processes that share the temporary directory from using each
    // other's files.
    std::string dir = ::testing::TempDir() + std::to_string(getpid()) + "_";
    std::string wav = dir + "muz_cli_src.wav", out = dir + "muz_cli.muz",
                back = dir + "muz_cli_back.wav";
    std::vector<uint8_t> bytes = qftool::WriteWavPcm(Tone(44100, 2, 0.3));
    std::ofstream(wav, std::ios::binary)
        .write(reinterpret_cast<const char*>(bytes.data()), std::streamsize(bytes.size()));
    // The arguments are taken by value so that argv can point at writable strings that live
    // through the call. argv[0] is the subcommand, not a program name.
    auto run = [](std::vector<std::string> args) {
        std::vector<char*> argv;
        for (std::string& a : args) argv.push_back(a.data());
        return qftool::MuzCommand(int(argv.size()), argv.data());
    };
    // The order matters: info and to-wav read the file this call writes.
    EXPECT_EQ(run({"write", wav, out, "--loop", "0.1"}), 0);
    EXPECT_EQ(run({"info", out}), 0);
    EXPECT_EQ(run({"to-wav", out, back}), 0);
    EXPECT_NE(run({"write", dir + "no_such_source.wav", out}), 0);
    // A negative loop is refused on the command line, although MuzFromSource itself takes -1 as no
    // loop.
    EXPECT_NE(run({"write", wav, out, "--loop", "-1"}), 0);
    EXPECT_NE(run({"write", wav, out, "--loop", "x"}), 0);
    EXPECT_NE(run({"info", dir + "no_such.muz"}), 0);
    EXPECT_NE(run({"bogus"}), 0);
    std::remove(wav.c_str());
    std::remove(out.c_str());
    std::remove(back.c_str());
}

}  // namespace

namespace {

TEST(MuzTool, TunesFromTextAndTheirRefusals) {
    qftool::PcmAudio pcm;
    std::string error;
    // 120 BPM: an eighth is 11025 frames; the melody sets the length, the bass repeats.
    ASSERT_TRUE(qftool::SynthesiseTune("120|C5/2,R/1,F#4/1|C3/1", &pcm, &error)) << error;
    EXPECT_EQ(pcm.channels, 2);
    // The melody lasts 2 + 1 + 1 = 4 eighths, a rest included, and each frame has two samples. The
    // bass of one eighth is played four times to fill it.
    EXPECT_EQ(pcm.samples.size(), size_t(4 * 11025 * 2));
    EXPECT_GT(Peak(pcm, 0, 11025 * 2), 1000);
    // Each text breaks one rule, in order: no bass part, a tempo of 10, an unknown note letter, a
    // length of 0, no length, no octave, an empty melody and an empty bass.
    const char* bad[] = {"120|C5/2",    "10|C5/2|C3/2", "120|H5/2|C3/2", "120|C5/0|C3/2",
                         "120|C5|C3/2", "120|C/2|C3/2", "120||C3/2",     "120|C5/2|"};
    for (const char* desc : bad) EXPECT_FALSE(qftool::SynthesiseTune(desc, &pcm, &error)) << desc;
}

}  // namespace
