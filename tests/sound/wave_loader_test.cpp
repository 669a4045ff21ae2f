// The WAV walker against what reaches SampleCreateBuffer (the null audio back end records it).
#include "sound/wave_loader.h"

#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "platform/timers.h"
#include "qftool/wav_writer.h"
#include "sound/sound_engine.h"
#include "sys/audio.h"
#include "sys/audio_manual.h"

namespace {

using qftool::WavChunk;
using qftool::WavFmtBody;
using qftool::WavRiff;
using qftool::WavSmplBody;

// Passed as a bare number to SampleLoadWave, but WaveParse takes it combined with kSampleChannel.
constexpr int kSlot = 12;

// Neighbouring bytes differ by 7 and, 7 being odd, the pattern repeats only after 256 bytes, so a
// buffer filled from the wrong offset does not compare equal. It starts 1, 8, 15.
std::vector<uint8_t> Data(size_t bytes) {
    std::vector<uint8_t> d(bytes);
    for (size_t i = 0; i < bytes; ++i) d[i] = static_cast<uint8_t>(i * 7 + 1);
    return d;
}

WavChunk Fmt(int channels, int rate, int bits) {
    return {"fmt ", WavFmtBody(channels, rate, bits)};
}

// Overwrites four bytes in little-endian order, as RIFF stores its numbers: 36 becomes 24 00 00 00
// in hex. There is no bounds check, so at + 4 must not exceed the image size. In an image that
// starts with a 16-byte fmt chunk, the RIFF size is at 4, the fmt body at 20, the next chunk's
// size at 40 and its body at 44.
void PutU32(std::vector<uint8_t>& image, size_t at, uint32_t v) {
    for (int i = 0; i < 4; ++i)
        image[at + static_cast<size_t>(i)] = static_cast<uint8_t>(v >> (8 * i));
}

// Starts the sound engine for each test and shuts it down afterwards, so no slot or buffer is
// carried over from one test to the next.
class WaveLoaderTest : public ::testing::Test {
protected:
    void SetUp() override {
        sys::AudioNullFailOpen(0);
        // The timers outlive a single test, so they are set up only when no earlier test has done
        // it.
        if (!Timers.TimersInitialised) InitTimers();
        ASSERT_EQ(SoundInit(nullptr, 44100), 0);
        StopTimer(0);
        // Comes last so that whatever the start-up above recorded is not taken for the work of a
        // load.
        sys::AudioNullClearCalls();
    }
    void TearDown() override { SoundShutdown(); }

    // The Create call the image led to, if any.
    static bool Created(sys::AudioCall* create) {
        for (const sys::AudioCall& c : sys::AudioNullCalls()) {
            if (c.kind == sys::AudioCallKind::Create) {
                *create = c;
                return true;
            }
        }
        return false;
    }
};

// One image and what loading it must lead to. A result of 0 alone does not mean success: refused
// files give 0 as well, and 1 stands for a file with a usable format but no sample data. What
// tells them apart is bytes, where 0 means that no buffer may be created.
struct WaveCase {
    std::string name;
    std::vector<uint8_t> image;
    int result;
    SoundFlags flags;  // the slot's flags after a created buffer
    int64_t bytes, channels, rate;
};

// Builds the rows from well-formed images, then damages single fields or cuts the end off. The
// byte offsets used rely on the fmt chunk coming first with a 16-byte body, which puts the second
// chunk's header at 36.
std::vector<WaveCase> Cases() {
    const std::vector<uint8_t> d = Data(400);
    const std::vector<uint8_t> small = Data(40);
    std::vector<WaveCase> cases;
    // The rows are loaded with caller flags of 0, so the loader itself has to add these two to
    // each slot it fills.
    constexpr SoundFlags base = SoundVolumeControl | SoundPanControl;
    cases.push_back({"mono16", WavRiff({Fmt(1, 22050, 16), {"data", d}}), 0,
                     base | Sound16Bit | SoundMono, 400, 1, 22050});
    cases.push_back({"stereo16", WavRiff({Fmt(2, 44100, 16), {"data", d}}), 0,
                     base | Sound16Bit | SoundStereo, 400, 2, 44100});
    cases.push_back({"loop after data",
                     WavRiff({Fmt(1, 11025, 16), {"data", d}, {"smpl", WavSmplBody(0, 200)}}), 0,
                     base | Sound16Bit | SoundMono | SoundLoops, 400, 1, 11025});
    // Start and end are both 50, so there is nothing to repeat and the loop flag must stay off.
    cases.push_back({"empty loop does not loop",
                     WavRiff({Fmt(1, 11025, 16), {"data", d}, {"smpl", WavSmplBody(50, 50)}}), 0,
                     base | Sound16Bit | SoundMono, 400, 1, 11025});
    cases.push_back({"loop before data",
                     WavRiff({Fmt(1, 11025, 16), {"smpl", WavSmplBody(0, 200)}, {"data", d}}), 0,
                     base | Sound16Bit | SoundMono | SoundLoops, 400, 1, 11025});
    // The filler is nonzero, so a loader that read loop fields from this too short body would find
    // values there and might set the loop flag.
    cases.push_back(
        {"smpl of 40 bytes is skipped",
         WavRiff({Fmt(1, 11025, 16), {"smpl", std::vector<uint8_t>(40, 9)}, {"data", d}}), 0,
         base | Sound16Bit | SoundMono, 400, 1, 11025});
    // The last data chunk wins: 40 bytes, not 400. As the first Create call already has to show
    // 40, the buffer can only be made once the walk is over.
    cases.push_back({"later data replaces",
                     WavRiff({Fmt(1, 8000, 16), {"data", d}, {"LIST", small}, {"data", small}}), 0,
                     base | Sound16Bit | SoundMono, 40, 1, 8000});
    cases.push_back({"fmt with extension",
                     WavRiff({{"fmt ",
                               [] {
                                   // Two more bytes make the body 18 long, the form with an empty
                                   // extension. The walker has to step by the chunk's stated size
                                   // and not by a fixed 16.
                                   std::vector<uint8_t> f = WavFmtBody(2, 32000, 16);
                                   f.insert(f.end(), {0, 0});
                                   return f;
                               }()},
                              {"data", d}}),
                     0, base | Sound16Bit | SoundStereo, 400, 2, 32000});
    // An odd chunk's pad byte is not skipped: the next header is read one byte early.
    std::vector<uint8_t> padded = WavRiff({Fmt(1, 8000, 16), {"junk", {1, 2, 3, 0}}, {"data", d}});
    // The junk body stays 4 bytes long but now claims 3. The walk goes on at 44 + 3 = 47 instead
    // of 48, reads an id of a zero byte and "dat", and so finds no data chunk: result 1.
    PutU32(padded, 40, 3);
    cases.push_back({"pad after an odd chunk", padded, 1, 0, 0, 0, 0});
    // The counterpart of the row above: the data header follows directly at 47, where the walker
    // looks for it.
    cases.push_back({"odd chunk without a pad",
                     WavRiff({Fmt(1, 8000, 16), {"junk", {1, 2, 3}}, {"data", d}}), 0,
                     base | Sound16Bit | SoundMono, 400, 1, 8000});
    cases.push_back({"no data", WavRiff({Fmt(1, 8000, 16), {"LIST", small}}), 1, 0, 0, 0, 0});
    // Each 8-bit sample becomes two bytes, so 400 bytes of input ask for an 800-byte buffer and
    // the slot is marked 16-bit.
    cases.push_back({"8-bit mono is widened", WavRiff({Fmt(1, 11025, 8), {"data", d}}), 0,
                     base | Sound16Bit | SoundMono, 800, 1, 11025});
    cases.push_back({"8-bit stereo", WavRiff({Fmt(2, 11025, 8), {"data", d}}), 0,
                     base | Sound16Bit | SoundStereo, 800, 2, 11025});
    // A rate the buffers do not take is refused before any buffer is asked for.
    cases.push_back({"rate 0 is refused", WavRiff({Fmt(1, 0, 16), {"data", d}}), 0, 0, 0, 0, 0});
    cases.push_back(
        {"rate above the range", WavRiff({Fmt(1, 300000, 16), {"data", d}}), 0, 0, 0, 0, 0});

    std::vector<uint8_t> notRiff = WavRiff({Fmt(1, 8000, 16), {"data", d}});
    notRiff[0] = 'X';
    cases.push_back({"not RIFF", notRiff, 0, 0, 0, 0, 0});
    std::vector<uint8_t> notWave = WavRiff({Fmt(1, 8000, 16), {"data", d}});
    notWave[8] = 'A';
    cases.push_back({"not WAVE", notWave, 0, 0, 0, 0, 0});
    // The format is needed only when the buffer is made, so the order of the two chunks must not
    // matter.
    cases.push_back({"fmt after data", WavRiff({{"data", d}, Fmt(1, 8000, 16)}), 0,
                     base | Sound16Bit | SoundMono, 400, 1, 8000});
    std::vector<uint8_t> floatTag = WavRiff({Fmt(1, 8000, 16), {"data", d}});
    // Offset 20 is the low byte of the format tag, the first field of the fmt body; 1 would be
    // PCM.
    floatTag[20] = 3;
    cases.push_back({"format tag 3", floatTag, 0, 0, 0, 0, 0});
    std::vector<uint8_t> shortFmt = WavFmtBody(1, 8000, 16);
    // 14 bytes end just before the bits-per-sample field, so the sample size is unknown and the
    // file is refused.
    shortFmt.resize(14);
    cases.push_back(
        {"fmt below 16 bytes", WavRiff({{"fmt ", shortFmt}, {"data", d}}), 0, 0, 0, 0, 0});

    std::vector<uint8_t> truncated = WavRiff({Fmt(1, 8000, 16), {"data", d}});
    // The image shrinks from 444 to 434 bytes while the chunk still claims 400. What is there gets
    // played: 434 - 44 = 390 bytes, or 195 whole mono samples.
    truncated.resize(truncated.size() - 10);
    cases.push_back(
        {"truncated data chunk", truncated, 0, base | Sound16Bit | SoundMono, 390, 1, 8000});
    std::vector<uint8_t> cutInFmt = WavRiff({Fmt(1, 8000, 16), {"data", d}});
    // Only 10 of the 16 format bytes remain, so there is no usable format and the result is 0, not
    // 1.
    cutInFmt.resize(30);
    cases.push_back({"cut inside fmt", cutInFmt, 0, 0, 0, 0, 0});
    std::vector<uint8_t> cutInHeader = WavRiff({Fmt(1, 8000, 16), {"data", d}});
    // The format is complete and the data id at 36 to 39 is present, but its size field is gone.
    // That counts as a file without data, hence 1.
    cutInHeader.resize(40);
    cases.push_back({"cut inside a chunk header", cutInHeader, 1, 0, 0, 0, 0});
    // The RIFF size bounds the walk as well as the image does.
    std::vector<uint8_t> shortRiff = WavRiff({Fmt(1, 8000, 16), {"data", d}});
    // The RIFF size counts from offset 8, so 36 puts the end at 44: the data header still fits,
    // but none of its samples do.
    PutU32(shortRiff, 4, 36);
    cases.push_back({"RIFF size ends before data", shortRiff, 1, 0, 0, 0, 0});
    std::vector<uint8_t> hugeRiff = WavRiff({Fmt(1, 8000, 16), {"data", d}, {"LIST", small}});
    PutU32(hugeRiff, 4, 0xFFFFFFFF);
    cases.push_back(
        {"RIFF size beyond the image", hugeRiff, 0, base | Sound16Bit | SoundMono, 400, 1, 8000});
    std::vector<uint8_t> hugeChunk = WavRiff({Fmt(1, 8000, 16), {"data", d}, {"LIST", small}});
    // This is the size field of the LIST chunk, whose header follows the samples at 444. Added in
    // 32 bits, its body start 452 plus 0xFFFFFFF0 would wrap round to 436, back inside the data
    // chunk, and the walk could repeat forever. The samples already found must still play.
    PutU32(hugeChunk, 44 + 400 + 4, 0xFFFFFFF0);
    cases.push_back(
        {"chunk size near 4 GiB", hugeChunk, 0, base | Sound16Bit | SoundMono, 400, 1, 8000});
    // A loop record whose fields lie past the image ends the walk without a loop.
    std::vector<uint8_t> shortSmpl =
        WavRiff({Fmt(1, 8000, 16), {"data", d}, {"smpl", std::vector<uint8_t>(44, 0)}});
    cases.push_back(
        {"smpl fields past the image", shortSmpl, 0, base | Sound16Bit | SoundMono, 400, 1, 8000});
    return cases;
}

TEST_F(WaveLoaderTest, ChunkWalkTable) {
    for (const WaveCase& c : Cases()) {
        // Freeing comes before clearing: the slot must not keep the previous row's buffer, and a
        // call recorded by the free must not show up in this row.
        SampleFree(kSlot);
        sys::AudioNullClearCalls();
        const int result =
            SampleLoadWave(kSlot, c.image.data(), static_cast<uint32_t>(c.image.size()), 0);
        EXPECT_EQ(result, c.result) << c.name;
        sys::AudioCall create{};
        if (c.bytes == 0) {
            EXPECT_FALSE(Created(&create)) << c.name;
            EXPECT_EQ(SampleSlotTable[kSlot].deviceBuffer, 0) << c.name;
            // With no buffer in the slot, a play request has to be turned down with 4 instead of
            // starting anything.
            EXPECT_EQ(SamplePlay(kSlot, 127, 128, 0), 4) << c.name;
            continue;
        }
        // An assert, because the comparisons below would otherwise read a call that was never
        // filled in. It ends the whole table, not just this row.
        ASSERT_TRUE(Created(&create)) << c.name;
        EXPECT_EQ(create.a, c.bytes) << c.name;
        EXPECT_EQ(create.b, c.channels) << c.name;
        EXPECT_EQ(create.c, c.rate) << c.name;
        if (c.result == 0)
            EXPECT_EQ(SampleSlotTable[kSlot].flags, c.flags) << c.name;
        else
            EXPECT_EQ(SampleSlotTable[kSlot].deviceBuffer, 0) << c.name;
    }
}

// What other tools write: each file plays its own samples or is refused with its reason.
struct ToolCase {
    std::string name;
    std::vector<uint8_t> image;
    std::string reason;  // "" plays
    int channels = 0, rate = 0;
    std::vector<uint8_t> pcm;  // what the buffer holds when it plays
};

std::vector<ToolCase> ToolCases() {
    const std::vector<uint8_t> d = Data(400);
    // Builds the format for 8000 Hz and then overwrites just the rate at offset 4 of the body.
    // This lets a row use rates beyond the range of int, such as 4000000000; the other fields stay
    // as built for 8000.
    auto tagged = [&](uint16_t tag, int channels, int bits, uint32_t rate = 8000) {
        std::vector<uint8_t> fmt = WavFmtBody(channels, 8000, bits, tag);
        PutU32(fmt, 4, rate);
        return WavRiff({{"fmt ", fmt}, {"data", d}});
    };
    auto extensible = [&](uint16_t sub, int channels, int rate, int bits) {
        return WavRiff(
            {{"fmt ", qftool::WavExtensibleFmtBody(channels, rate, bits, sub)}, {"data", d}});
    };
    std::vector<ToolCase> cases;
    auto refuse = [&](const char* name, std::vector<uint8_t> image, const char* reason) {
        cases.push_back({name, std::move(image), reason, 0, 0, {}});
    };
    refuse("24-bit PCM", tagged(1, 1, 24), "24-bit samples (8 or 16 bits only)");
    refuse("32-bit PCM", tagged(1, 2, 32), "32-bit samples (8 or 16 bits only)");
    refuse("float", tagged(3, 1, 32), "format 0x0003 (IEEE float), not PCM");
    refuse("MS ADPCM", tagged(2, 1, 4), "format 0x0002 (MS ADPCM), not PCM");
    refuse("IMA ADPCM", tagged(0x11, 1, 4), "format 0x0011 (IMA ADPCM), not PCM");
    refuse("mu-law", tagged(7, 1, 8), "format 0x0007 (mu-law), not PCM");
    refuse("A-law", tagged(6, 1, 8), "format 0x0006 (A-law), not PCM");
    refuse("4 channels", tagged(1, 4, 16), "4 channels (mono or stereo only)");
    std::vector<uint8_t> badAlign = tagged(1, 1, 16);
    // Offset 32 is the block alignment, 12 bytes into the fmt body. Mono 16-bit needs 1 * 2 = 2,
    // so 3 contradicts the other fields.
    badAlign[32] = 3;
    refuse("odd block alignment", badAlign, "block alignment 3 does not fit 16-bit samples");
    cases.push_back({"extensible PCM", extensible(1, 2, 96000, 16), "", 2, 96000, d});
    // The contents are left out because the buffer holds the widened samples and not d;
    // EightBitDataIsWidenedToSigned16 checks that conversion.
    cases.push_back({"extensible 8-bit PCM", extensible(1, 1, 8000, 8), "", 1, 8000, {}});
    refuse("extensible float", extensible(3, 2, 48000, 32),
           "extensible format 0x0003 (IEEE float), not PCM");
    refuse("extensible 24-bit", extensible(1, 2, 48000, 24), "24-bit samples (8 or 16 bits only)");
    std::vector<uint8_t> shortExt = WavFmtBody(2, 48000, 16, 0xFFFE);
    // The tag says extensible, but the extension length is 0, so there is no sub-format to read
    // the real encoding from.
    shortExt.insert(shortExt.end(), {0, 0});
    refuse("extensible without sub-format", WavRiff({{"fmt ", shortExt}, {"data", d}}),
           "format 0xFFFE (extensible, no sub-format), not PCM");
    std::vector<uint8_t> otherGuid = extensible(1, 2, 48000, 16);
    // 20 is the start of the fmt body, 24 the GUID's offset in it and 15 its last byte. Only the
    // first bytes of the GUID hold the format number, so a loader that looked at those alone would
    // accept this file as PCM.
    otherGuid[20 + 24 + 15] ^= 1;
    refuse("extensible with a foreign GUID", otherGuid,
           "format 0xFFFE (extensible, no sub-format), not PCM");
    cases.push_back({"JUNK before fmt",
                     WavRiff({{"JUNK", std::vector<uint8_t>(28, 0)},
                              Fmt(2, 44100, 16),
                              {"LIST", std::vector<uint8_t>(26, 'x')},
                              {"data", d}}),
                     "", 2, 44100, d});
    // A pipe writer leaves both sizes at their placeholders.
    std::vector<uint8_t> piped = WavRiff({Fmt(1, 22050, 16), {"data", d}});
    PutU32(piped, 4, 0xFFFFFFFF);
    // A data size that reaches past the image is cut to what is left, here the full 400 bytes.
    PutU32(piped, 40, 0xFFFFFFFF);
    cases.push_back({"open-ended sizes", piped, "", 1, 22050, d});
    std::vector<uint8_t> placeholder = WavRiff({Fmt(1, 22050, 16), {"data", d}});
    PutU32(placeholder, 4, 0x7FFFF024);
    // Unlike the all-ones value above, this size is also positive as a signed number. The RIFF
    // size is 36 larger, for the headers between offset 8 and the samples.
    PutU32(placeholder, 40, 0x7FFFF000);
    cases.push_back({"data size past the end", placeholder, "", 1, 22050, d});
    // Cut in the middle of a stereo frame: the whole frames play.
    std::vector<uint8_t> cut = WavRiff({Fmt(2, 22050, 16), {"data", d}});
    // 398 bytes at 4 bytes per stereo frame make 99 frames and 2 bytes over, so 99 * 4 = 396 bytes
    // must reach the buffer.
    cut.resize(44 + 398);
    cases.push_back({"cut inside a frame", cut, "", 2, 22050,
                     std::vector<uint8_t>(d.begin(), d.begin() + 396)});
    refuse("no fmt", WavRiff({{"data", d}}), "no \"fmt \" chunk");
    refuse("fmt past the end", std::vector<uint8_t>(piped.begin(), piped.begin() + 30),
           "no \"fmt \" chunk");
    // Raw sample bytes starting 1, 8, 15. At 60 bytes the image is longer than a complete header,
    // so it is the missing RIFF id and not the length that refuses it.
    refuse("not RIFF", std::vector<uint8_t>(d.begin(), d.begin() + 60), "not a RIFF/WAVE file");
    refuse("no data", WavRiff({Fmt(1, 8000, 16)}), "no sample data");
    refuse("empty file", {}, "empty file (0 bytes)");
    // The rates a sound buffer takes, and one step past each end.
    refuse("rate 0", tagged(1, 1, 16, 0), "sample rate 0 Hz (100 to 200000 Hz only)");
    refuse("rate 99", tagged(1, 1, 16, 99), "sample rate 99 Hz (100 to 200000 Hz only)");
    cases.push_back({"rate 100", tagged(1, 1, 16, 100), "", 1, 100, d});
    cases.push_back({"rate 200000", tagged(1, 2, 16, 200000), "", 2, 200000, d});
    refuse("rate 200001", tagged(1, 1, 16, 200001),
           "sample rate 200001 Hz (100 to 200000 Hz only)");
    // Above 2147483647, so a rate held or printed as a signed 32-bit number would come out
    // negative in the message.
    refuse("rate 4000000000", tagged(1, 1, 16, 4000000000u),
           "sample rate 4000000000 Hz (100 to 200000 Hz only)");
    refuse("extensible at rate 0", extensible(1, 2, 0, 16),
           "sample rate 0 Hz (100 to 200000 Hz only)");
    return cases;
}

// Checks that the explanation and the loader agree: an image with a reason must not create a
// buffer, and one without must play. The description works on the layout alone and needs no slot.
TEST_F(WaveLoaderTest, FilesOfOtherToolsPlayOrSayWhy) {
    for (const ToolCase& c : ToolCases()) {
        SCOPED_TRACE(c.name);
        SampleFree(kSlot);
        sys::AudioNullClearCalls();
        char reason[128];
        DescribeWaveProblem(ReadWaveLayout(c.image.data(), static_cast<uint32_t>(c.image.size())),
                            reason, sizeof reason);
        EXPECT_EQ(reason, c.reason);
        const int result =
            SampleLoadWave(kSlot, c.image.data(), static_cast<uint32_t>(c.image.size()), 0);
        sys::AudioCall create{};
        if (!c.reason.empty()) {
            // Missing samples are the one refusal reported as 1; the other reasons share 0 with
            // success, so the absence of a Create call is checked too.
            EXPECT_EQ(result, c.reason == "no sample data" ? 1 : 0);
            EXPECT_FALSE(Created(&create));
            continue;
        }
        ASSERT_EQ(result, 0);
        ASSERT_TRUE(Created(&create));
        EXPECT_EQ(create.b, c.channels);
        EXPECT_EQ(create.c, c.rate);
        if (!c.pcm.empty()) {
            EXPECT_EQ(sys::AudioNullContents(SampleSlotTable[kSlot].deviceBuffer), c.pcm);
        }
    }
}

// The caller's flag has to be merged with those the loader derives from the file, and must also
// reach the back end as a capability when the buffer is created.
TEST_F(WaveLoaderTest, CallerFlagsAndFrequencyControl) {
    const std::vector<uint8_t> wav =
        qftool::WriteWav({1, 22050, std::vector<int16_t>(100, 3), false, {}});
    ASSERT_EQ(
        SampleLoadWave(kSlot, wav.data(), static_cast<uint32_t>(wav.size()), SoundFrequencyControl),
        0);
    EXPECT_EQ(SampleSlotTable[kSlot].flags, SoundFrequencyControl | SoundVolumeControl |
                                                SoundPanControl | Sound16Bit | SoundMono);
    sys::AudioCall create{};
    ASSERT_TRUE(Created(&create));
    EXPECT_EQ(create.d, sys::AudioCapVolume | sys::AudioCapPan | sys::AudioCapFrequency);
}

// Unsigned bytes centred on 128 become signed words by (b - 128) * 256: 0x80 gives 0, 0xFF gives
// 127 * 256 = 32512, 0x00 gives -32768 and 0x81 gives 256.
TEST_F(WaveLoaderTest, EightBitDataIsWidenedToSigned16) {
    const std::vector<uint8_t> image =
        WavRiff({Fmt(1, 8000, 8), {"data", {0x80, 0xFF, 0x00, 0x81}}});
    ASSERT_EQ(SampleLoadWave(kSlot, image.data(), static_cast<uint32_t>(image.size()), 0), 0);
    const std::vector<uint8_t> pcm = sys::AudioNullContents(SampleSlotTable[kSlot].deviceBuffer);
    EXPECT_EQ(pcm, qftool::WavPcmBytes({0, 32512, -32768, 256}));
}

TEST_F(WaveLoaderTest, SixteenBitDataIsCopiedAsIsAndTheImageIsNotKept) {
    const std::vector<int16_t> samples{1, -2, 300, -32768, 32767, 0};
    std::vector<uint8_t> wav = qftool::WriteWav({2, 44100, samples, true, {}});
    ASSERT_EQ(SampleLoadWave(kSlot, wav.data(), static_cast<uint32_t>(wav.size()), 0), 0);
    // Overwriting the image after the load shows that the buffer holds its own copy, so a caller
    // may reuse or free the file's memory as soon as the load returns.
    std::fill(wav.begin(), wav.end(), 0xEE);
    EXPECT_EQ(sys::AudioNullContents(SampleSlotTable[kSlot].deviceBuffer),
              qftool::WavPcmBytes(samples));
    EXPECT_TRUE(SampleSlotTable[kSlot].flags & SoundLoops);
}

TEST_F(WaveLoaderTest, StreamChannelsAndShortImagesAreNotAccepted) {
    const std::vector<uint8_t> wav =
        qftool::WriteWav({1, 22050, std::vector<int16_t>(8, 1), false, {}});
    // A channel number without kSampleChannel is turned down with 1 even though the image is
    // valid.
    EXPECT_EQ(WaveParse(5, wav.data(), static_cast<uint32_t>(wav.size()), 127, 128, 0), 1);
    // The sizes sit at the edges: 11 is one short of the RIFF header, 12 is that header with no
    // chunk after it, and 35 is one short of a complete fmt chunk, which ends at 36.
    for (uint32_t size : {0u, 1u, 11u, 12u, 35u})
        EXPECT_EQ(WaveParse(kSampleChannel | kSlot, wav.data(), size, 0, 0, 0), 0) << size;
    EXPECT_EQ(WaveParse(kSampleChannel | kSlot, nullptr, 100, 0, 0, 0), 0);
    sys::AudioCall create{};
    EXPECT_FALSE(Created(&create));
}

}  // namespace
