// The decoder adapter on the real libmpg123, fed synthetic silent frames.
#include "sound/music_decoder.h"

#include <gtest/gtest.h>

#include <vector>

#include "qftool/muz_tool.h"
#include "sound/muz_format.h"

namespace {

// 144 * 128000 / 44100 = 417.96, cut to 417 bytes. A padded frame is one byte longer, 418.
constexpr int kFrame = 417;  // 128 kbit/s, unpadded

// Works on its own copy and scrambles the whole stream in one call. Tests cut the result into
// blocks afterwards, so the pieces join up to the same stream.
std::vector<uint8_t> Scrambled(std::vector<uint8_t> bytes) {
    ScrambleMuzStream(bytes.data(), bytes.size());
    return bytes;
}

// The decoder under test is slot 0 of a global array, so state would outlive a test without the
// init before and the free after. The limit of 1000 frames is far above what the tests feed, which
// keeps it out of play unless a test sets its own.
class MusicDecoderTest : public ::testing::Test {
protected:
    void SetUp() override {
        InitMusicDecoderTables();
        ASSERT_EQ(InitMusicDecoder(dec, 1000), 0);
    }
    void TearDown() override { FreeMusicDecoders(); }

    // An empty vector is passed on as null with size 0, which stands for "no new input, carry on
    // with what is buffered".
    MusicDecodeStatus Decode(const std::vector<uint8_t>& in, int* bytes) {
        return DecodeMusicFrame(dec, in.empty() ? nullptr : in.data(), int(in.size()), out.data(),
                                int(out.size()), bytes);
    }
    // Decodes until the adapter asks for input or ends; returns the last status.
    MusicDecodeStatus Drain(MusicDecodeStatus status, int* frames) {
        int bytes = 0;
        while (status == MusicDecodeStatus::InputLeft) {
            status = Decode({}, &bytes);
            // A call may return without output, so frames are counted by bytes delivered and not
            // by calls made.
            if (bytes > 0) ++*frames;
        }
        return status;
    }

    MusicDecoderState& dec = MusicDecoders[0];
    // Filled with 0xEE because the decoded frames are silent: a zero in the output then proves
    // that the decoder wrote it. 8192 bytes hold one decoded frame of 4608 but not two.
    std::vector<uint8_t> out = std::vector<uint8_t>(8192, 0xEE);
};

TEST_F(MusicDecoderTest, EveryFedFrameComesOutWholeTheFirstIncluded) {
    int bytes = -1;
    MusicDecodeStatus status = Decode(Scrambled(qftool::MakeSilentFrames(5)), &bytes);
    EXPECT_EQ(status, MusicDecodeStatus::InputLeft);
    // One frame is 1152 samples * 2 channels * 2 bytes = 4608 bytes.
    EXPECT_EQ(bytes, 4608);
    EXPECT_EQ(out[0], 0);
    EXPECT_EQ(out[4607], 0);
    // The first Decode has already delivered one frame, so Drain has four left to add.
    int frames = 1;
    // The last frame uses up the block: the adapter then asks for more.
    EXPECT_EQ(Drain(status, &frames), MusicDecodeStatus::NeedInput);
    EXPECT_EQ(frames, 5);
    EXPECT_EQ(dec.framesDecoded, 5);
}

// Six frames are fed against a limit of 3, so input is left over when the pass ends. The third
// call reports the limit and still delivers its frame, so a caller must use the bytes before
// acting on the status.
TEST_F(MusicDecoderTest, FrameLimitEndsThePassWithThatFrameDelivered) {
    ASSERT_EQ(InitMusicDecoder(dec, 3), 0);
    int bytes = 0;
    EXPECT_EQ(Decode(Scrambled(qftool::MakeSilentFrames(6)), &bytes), MusicDecodeStatus::InputLeft);
    EXPECT_EQ(Decode({}, &bytes), MusicDecodeStatus::InputLeft);
    EXPECT_EQ(Decode({}, &bytes), MusicDecodeStatus::LimitReached);
    EXPECT_EQ(bytes, 4608);
}

TEST_F(MusicDecoderTest, ShortInputAsksForMoreThenDecodes) {
    std::vector<uint8_t> frames = Scrambled(qftool::MakeSilentFrames(1));
    int bytes = -1;
    // Cut inside the header and inside the frame body.
    for (int cut : {2, 200}) {
        ASSERT_EQ(InitMusicDecoder(dec, 1000), 0);
        EXPECT_EQ(Decode({frames.begin(), frames.begin() + cut}, &bytes),
                  MusicDecodeStatus::NeedInput)
            << cut;
        EXPECT_EQ(bytes, 0);
        // NeedInput comes together with a full frame here. The status speaks about the input and
        // the byte count about the output, so neither can be derived from the other.
        EXPECT_EQ(Decode({frames.begin() + cut, frames.end()}, &bytes),
                  MusicDecodeStatus::NeedInput)
            << cut;
        EXPECT_EQ(bytes, 4608) << cut;
    }
}

TEST_F(MusicDecoderTest, FrameStraddlingTwoBlocksIsFedFromBoth) {
    std::vector<uint8_t> frames = Scrambled(qftool::MakeSilentFrames(3));
    // 417 + 100 = 517 bytes go in first, leaving 100 bytes of frame 2. The second block has 1251 -
    // 517 = 734 bytes: 317 complete frame 2 and 417 make up frame 3.
    int cut = kFrame + 100;  // inside the second frame
    int bytes = 0;
    EXPECT_EQ(Decode({frames.begin(), frames.begin() + cut}, &bytes), MusicDecodeStatus::InputLeft);
    EXPECT_EQ(bytes, 4608);
    EXPECT_EQ(Decode({}, &bytes),
              MusicDecodeStatus::NeedInput);  // the rest of frame 2 is not there yet
    EXPECT_EQ(bytes, 0);
    // Frame 2 uses up the first block on the way: more input is wanted, frame 3 is still listed.
    EXPECT_EQ(Decode({frames.begin() + cut, frames.end()}, &bytes), MusicDecodeStatus::NeedInput);
    EXPECT_EQ(bytes, 4608);
    // Asked again without new input although the last status was NeedInput: frame 3 was already
    // complete in the buffer and must not be lost.
    EXPECT_EQ(Decode({}, &bytes), MusicDecodeStatus::NeedInput);
    EXPECT_EQ(bytes, 4608);
    EXPECT_EQ(dec.framesDecoded, 3);
    EXPECT_EQ(dec.buffered, 0);
}

TEST_F(MusicDecoderTest, HeadersOtherThanLayerThree44100AreErrors) {
    struct Case {
        const char* what;
        uint32_t header;
    } cases[] = {
        {"free format", 0xFFFB0000}, {"bitrate index 15", 0xFFFBF000}, {"MPEG-2", 0xFFF39000},
        {"Layer II", 0xFFFD9000},    {"48000 Hz", 0xFFFB9400},         {"32000 Hz", 0xFFFB9800},
        {"no sync", 0x12345678},
    };
    for (const Case& c : cases) {
        // Starts afresh, so bytes or an error left by the previous header cannot decide this case.
        ASSERT_EQ(InitMusicDecoder(dec, 1000), 0);
        // Much longer than a 417-byte frame, so a rejection comes from the header and not from a
        // lack of data.
        std::vector<uint8_t> frame(1500, 0);
        // The header is stored with its highest byte first, as MPEG audio frames carry it.
        frame[0] = uint8_t(c.header >> 24);
        frame[1] = uint8_t(c.header >> 16);
        frame[2] = uint8_t(c.header >> 8);
        frame[3] = uint8_t(c.header);
        int bytes = -1;
        EXPECT_EQ(Decode(Scrambled(frame), &bytes), MusicDecodeStatus::Error) << c.what;
        EXPECT_EQ(bytes, 0) << c.what;
    }
}

TEST_F(MusicDecoderTest, OutputAreaBelowOneFrameIsAnError) {
    std::vector<uint8_t> in = Scrambled(qftool::MakeSilentFrames(1));
    int bytes = -1;
    EXPECT_EQ(DecodeMusicFrame(dec, in.data(), int(in.size()), out.data(), 4607, &bytes),
              MusicDecodeStatus::Error);
    EXPECT_EQ(bytes, 0);
    // The decoder is not set up again in between, so this also shows that it stays usable after
    // refusing an output area that is one byte too small.
    EXPECT_EQ(DecodeMusicFrame(dec, in.data(), int(in.size()), out.data(), 4608, &bytes),
              MusicDecodeStatus::NeedInput);
    EXPECT_EQ(bytes, 4608);
}

TEST_F(MusicDecoderTest, PaddedAndMonoFramesDecodeToStereo) {
    std::vector<uint8_t> in = Scrambled(qftool::MakeSilentFrames(1, 9, true, true));
    // The extra byte confirms that the generated frame really is padded. The mono source still has
    // to fill both output channels, hence the usual 4608 bytes.
    ASSERT_EQ(in.size(), size_t(kFrame + 1));
    int bytes = 0;
    EXPECT_EQ(Decode(in, &bytes), MusicDecodeStatus::NeedInput);
    EXPECT_EQ(bytes, 4608);
}

TEST_F(MusicDecoderTest, ReinitDiscardsBufferedInput) {
    std::vector<uint8_t> frames = Scrambled(qftool::MakeSilentFrames(2));
    int bytes = 0;
    // Half a frame left behind would be misread as the next header.
    ASSERT_EQ(Decode({frames.begin(), frames.begin() + kFrame + kFrame / 2}, &bytes),
              MusicDecodeStatus::InputLeft);
    // 417 + 208 bytes were fed and one frame was taken, so 208 bytes are still waiting when this
    // call discards them.
    ASSERT_EQ(InitMusicDecoder(dec, 1000), 0);
    EXPECT_EQ(dec.buffered, 0);
    EXPECT_EQ(dec.framesDecoded, 0);
    EXPECT_EQ(Decode({frames.begin(), frames.begin() + kFrame}, &bytes),
              MusicDecodeStatus::NeedInput);
    EXPECT_EQ(bytes, 4608);
}

TEST_F(MusicDecoderTest, AThirdUnreadBlockIsRefused) {
    std::vector<uint8_t> frames = Scrambled(qftool::MakeSilentFrames(1));
    EXPECT_EQ(AddMusicInput(dec, frames.data(), 100), 0);
    EXPECT_EQ(AddMusicInput(dec, frames.data() + 100, 100), 0);
    EXPECT_EQ(AddMusicInput(dec, frames.data() + 200, 100), -1);
    EXPECT_EQ(AddMusicInput(dec, frames.data(), 0), -1);
    // The two accepted blocks of 100 bytes count, and the refused calls have added nothing.
    EXPECT_EQ(dec.buffered, 200);
}

// A block that ends two bytes after a frame must not be taken for the end of the piece.
TEST_F(MusicDecoderTest, AFewBytesLeftInABlockWaitForTheNextBlock) {
    std::vector<uint8_t> frames = Scrambled(qftool::MakeSilentFrames(3));
    int bytes = 0;
    EXPECT_EQ(Decode({frames.begin(), frames.begin() + kFrame + 2}, &bytes),
              MusicDecodeStatus::InputLeft);
    // Two bytes cannot hold a four-byte frame header, so the adapter has to wait instead of
    // reporting an error or an end.
    EXPECT_EQ(Decode({}, &bytes), MusicDecodeStatus::NeedInput);
    EXPECT_EQ(bytes, 0);
    // Frame 2 takes the two bytes and uses up that block; frame 3 follows from the new one.
    EXPECT_EQ(Decode({frames.begin() + kFrame + 2, frames.end()}, &bytes),
              MusicDecodeStatus::NeedInput);
    EXPECT_EQ(bytes, 4608);
    EXPECT_EQ(Decode({}, &bytes), MusicDecodeStatus::NeedInput);
    EXPECT_EQ(bytes, 4608);
    EXPECT_EQ(dec.framesDecoded, 3);
}

TEST_F(MusicDecoderTest, StepEndsThePassOnlyWhenAnEmptyReadLeavesNothingToDecode) {
    std::vector<uint8_t> frames = Scrambled(qftool::MakeSilentFrames(2));
    // The blocks are 407 and 427 bytes long, 834 together. Frame 1 takes 10 bytes from the second
    // block, which leaves exactly the 417 of frame 2. The first empty read therefore still yields
    // a frame, and the second one finds nothing and ends the pass.
    int bytes = 0;
    // Frame 1 uses up the first block; frame 2 still sits in the second one.
    EXPECT_EQ(MusicDecodeStep(dec, MusicDecodeStatus::NeedInput, frames.data(), kFrame - 10,
                              out.data(), 8192, &bytes),
              MusicDecodeStatus::NeedInput);
    EXPECT_EQ(MusicDecodeStep(dec, MusicDecodeStatus::NeedInput, frames.data() + kFrame - 10,
                              int(frames.size()) - kFrame + 10, out.data(), 8192, &bytes),
              MusicDecodeStatus::NeedInput);
    EXPECT_EQ(bytes, 4608);
    EXPECT_EQ(
        MusicDecodeStep(dec, MusicDecodeStatus::NeedInput, nullptr, 0, out.data(), 8192, &bytes),
        MusicDecodeStatus::NeedInput);
    EXPECT_EQ(bytes, 4608);
    EXPECT_EQ(
        MusicDecodeStep(dec, MusicDecodeStatus::NeedInput, nullptr, 0, out.data(), 8192, &bytes),
        MusicDecodeStatus::LimitReached);
    EXPECT_EQ(bytes, 0);
    // A file cut inside a frame ends its pass as well.
    ASSERT_EQ(InitMusicDecoder(dec, 1000), 0);
    // 300 of 417 bytes: the remainder can never be completed, so the next empty read must end the
    // pass instead of asking for input for ever.
    EXPECT_EQ(MusicDecodeStep(dec, MusicDecodeStatus::NeedInput, frames.data(), 300, out.data(),
                              8192, &bytes),
              MusicDecodeStatus::NeedInput);
    EXPECT_EQ(
        MusicDecodeStep(dec, MusicDecodeStatus::NeedInput, nullptr, 0, out.data(), 8192, &bytes),
        MusicDecodeStatus::LimitReached);
}

}  // namespace
