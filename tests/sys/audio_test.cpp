// The audio layer's table and mixer on the null back end.
#include "sys/audio.h"

#include <gtest/gtest.h>

#include <array>
#include <atomic>
#include <chrono>
#include <cstring>
#include <thread>
#include <vector>

#include "sys/audio_manual.h"

namespace {

using namespace sys;

// A setter whose capability is missing returns AudioErrInvalidCall, so buffers that are to be
// adjusted need these flags.
constexpr uint32_t kAllCaps = AudioCapVolume | AudioCapPan | AudioCapFrequency;

// Writes the low byte first whatever the host's byte order. The cast to unsigned comes before the
// shift, so a negative sample splits cleanly: -2 is 0xFFFE and gives FE, FF.
std::vector<uint8_t> Pcm(const std::vector<int16_t>& samples) {
    std::vector<uint8_t> b;
    for (int16_t s : samples) {
        b.push_back(static_cast<uint8_t>(static_cast<uint16_t>(s) & 0xFF));
        b.push_back(static_cast<uint8_t>(static_cast<uint16_t>(s) >> 8));
    }
    return b;
}

// The lock starts at offset 0, so it doesn't wrap as long as the bytes fit the buffer, and only
// the first region needs copying. A failed ASSERT leaves this helper, not the calling test.
void Fill(int h, const std::vector<uint8_t>& bytes) {
    AudioRegions r;
    ASSERT_EQ(AudioLock(h, 0, static_cast<uint32_t>(bytes.size()), &r), 0);
    std::memcpy(r.first, bytes.data(), r.firstBytes);
    ASSERT_EQ(AudioUnlock(h, r), 0);
}

// A buffer holding `samples` (interleaved when stereo), filled and ready.
int MakeBuffer(const std::vector<int16_t>& samples, int channels = 1, int rate = kAudioOutputRate,
               uint32_t caps = kAllCaps) {
    const std::vector<uint8_t> bytes = Pcm(samples);
    // The buffer is exactly as long as its samples, so the tests can tell the frame where it ends
    // or loops. If creation fails, the error code is returned in place of a handle.
    const int h = AudioCreateBuffer(static_cast<uint32_t>(bytes.size()), channels, rate, caps);
    EXPECT_GT(h, 0);
    if (h > 0) Fill(h, bytes);
    return h;
}

std::vector<int16_t> Mix(int frames) {
    // The fill value exposes samples that the mixer fails to write.
    std::vector<int16_t> out(static_cast<size_t>(frames) * 2, 12345);
    AudioMix(out.data(), frames);
    return out;
}

// Opens the layer with no failures injected and an empty call record. The record is cleared after
// the open, so a test that counts calls sees only its own.
class AudioTest : public ::testing::Test {
protected:
    void SetUp() override {
        AudioNullFailOpen(0);
        AudioNullFailLocks(0, 0);
        ASSERT_EQ(AudioOpen(kAudioOutputRate), 0);
        AudioNullClearCalls();
    }
    void TearDown() override { AudioClose(); }
};

// Volume and pan are in hundredths of a decibel, with gain 10^(x/2000): -2000 is a tenth and -600
// about 0.5012. A negative pan lowers the right side and a positive one the left. The two add up,
// so volume -2000 with pan -2000 leaves 1000 on the left and 100 on the right. The end values of
// pan silence the far side completely.
TEST_F(AudioTest, GainAndPanPerSide) {
    struct Case {
        int volume, pan, left, right;
    } cases[] = {
        {0, 0, 10000, 10000},          {-2000, 0, 1000, 1000},        {0, -2000, 10000, 1000},
        {0, 2000, 1000, 10000},        {-2000, -2000, 1000, 100},     {0, kAudioPanLeft, 10000, 0},
        {0, kAudioPanRight, 0, 10000}, {kAudioVolumeSilent, 0, 0, 0}, {-600, 0, 5012, 5012},
    };
    for (const Case& c : cases) {
        const int h = MakeBuffer(std::vector<int16_t>(64, 10000));
        ASSERT_EQ(AudioSetVolume(h, c.volume), 0);
        ASSERT_EQ(AudioSetPan(h, c.pan), 0);
        ASSERT_EQ(AudioPlay(h, true), 0);
        const std::vector<int16_t> out = Mix(8);
        EXPECT_NEAR(out[0], c.left, 1) << c.volume << " " << c.pan;
        EXPECT_NEAR(out[1], c.right, 1) << c.volume << " " << c.pan;
        // Playing buffers are summed, so a looping one left over would add to the next case.
        AudioReleaseBuffer(h);
    }
}

TEST_F(AudioTest, MonoFeedsBothSidesStereoKeepsThem) {
    const int mono = MakeBuffer({1000, 1000, 1000, 1000});
    const int stereo = MakeBuffer({300, -2000, 300, -2000, 300, -2000, 300, -2000}, 2);
    AudioPlay(mono, false);
    // Two of the four frames are mixed, so the buffer is still playing and must be stopped before
    // the stereo one is heard alone.
    std::vector<int16_t> out = Mix(2);
    EXPECT_EQ(out[0], 1000);
    EXPECT_EQ(out[1], 1000);
    AudioStop(mono);
    AudioPlay(stereo, false);
    out = Mix(2);
    EXPECT_EQ(out[0], 300);
    EXPECT_EQ(out[1], -2000);
}

// The source step is the buffer rate over the output rate. At 22050 it is 0.5, so the second
// output lies halfway between 0 and 1000 and gives 500; at 88200 it is 2 and every other frame is
// skipped. Each expected list stops before interpolation would need a frame past the end.
TEST_F(AudioTest, ResamplesByLinearInterpolation) {
    const std::vector<int16_t> ramp{0, 1000, 2000, 3000, 4000, 5000, 6000, 7000};
    struct Case {
        int rate;
        std::vector<int16_t> expected;
    } cases[] = {
        {22050, {0, 500, 1000, 1500, 2000, 2500}},
        {88200, {0, 2000, 4000, 6000}},
        {44100, {0, 1000, 2000, 3000}},
    };
    for (const Case& c : cases) {
        const int h = MakeBuffer(ramp, 1, c.rate);
        AudioPlay(h, false);
        const std::vector<int16_t> out = Mix(static_cast<int>(c.expected.size()));
        for (size_t i = 0; i < c.expected.size(); ++i)
            EXPECT_NEAR(out[2 * i], c.expected[i], 1) << c.rate << " " << i;
        AudioReleaseBuffer(h);
    }
}

TEST_F(AudioTest, LoopingWrapsAndOneShotEndsAtZero) {
    const int loop = MakeBuffer({100, 200, 300, 400});
    AudioPlay(loop, true);
    // Ten frames from a loop of four are two full passes and two frames more, all without a gap.
    std::vector<int16_t> out = Mix(10);
    const int16_t expected[] = {100, 200, 300, 400, 100, 200, 300, 400, 100, 200};
    for (int i = 0; i < 10; ++i) EXPECT_EQ(out[2 * static_cast<size_t>(i)], expected[i]);
    EXPECT_EQ(AudioIsPlaying(loop), 1);
    AudioReleaseBuffer(loop);

    // Interpolation across the loop point reads the first frame again.
    const int half = MakeBuffer({0, 1000}, 1, 22050);
    AudioPlay(half, true);
    out = Mix(5);
    EXPECT_NEAR(out[6], 500, 1);  // between frame 1 (1000) and frame 0 (0)
    AudioReleaseBuffer(half);

    const int once = MakeBuffer({100, 200, 300, 400});
    AudioPlay(once, false);
    out = Mix(10);
    // out[6] is the left side of the fourth and last frame. Everything from out[8] on must be
    // silence, not a repeat.
    EXPECT_EQ(out[6], 400);
    for (size_t i = 8; i < 20; ++i) EXPECT_EQ(out[i], 0);
    EXPECT_EQ(AudioIsPlaying(once), 0);
    // Starts at a value other than 0, so the check proves that the position was written and that a
    // finished one-shot went back to the start.
    uint32_t pos = 99;
    ASSERT_EQ(AudioGetPosition(once, &pos), 0);
    EXPECT_EQ(pos, 0u);
}

TEST_F(AudioTest, PartialFrameIsNeverPlayedAndSilentBuffersStillEnd) {
    // Five bytes hold two whole mono frames and one odd byte. The third output frame, at out[4],
    // must be silent, and the odd byte must not keep the buffer playing.
    std::vector<uint8_t> bytes = Pcm({500, 600});
    bytes.push_back(0x7F);  // half a frame
    const int h =
        AudioCreateBuffer(static_cast<uint32_t>(bytes.size()), 1, kAudioOutputRate, kAllCaps);
    ASSERT_GT(h, 0);
    Fill(h, bytes);
    AudioPlay(h, false);
    std::vector<int16_t> out = Mix(4);
    EXPECT_EQ(out[2], 600);
    EXPECT_EQ(out[4], 0);
    EXPECT_EQ(AudioIsPlaying(h), 0);

    // A silent buffer must still advance: after 60 of its 100 frames it plays, and after 40 more
    // it has ended. If the mixer skipped it for being inaudible, code waiting for its end would
    // wait for ever.
    const int quiet = MakeBuffer(std::vector<int16_t>(100, 30000));
    AudioSetVolume(quiet, kAudioVolumeSilent);
    AudioPlay(quiet, false);
    out = Mix(60);
    EXPECT_EQ(out[0], 0);
    EXPECT_EQ(AudioIsPlaying(quiet), 1);
    AudioNullAdvance(40);
    EXPECT_EQ(AudioIsPlaying(quiet), 0);
}

// The three buffers add up to 63000 or -63000. Wrapping to 16 bits would turn 63000 into -2536, a
// loud click, so the sum has to be clamped. The negative limit is one further from zero than the
// positive.
TEST_F(AudioTest, SumSaturatesToSixteenBits) {
    for (int16_t v : {int16_t{30000}, int16_t{-30000}}) {
        const int a = MakeBuffer(std::vector<int16_t>(8, v));
        const int b = MakeBuffer(std::vector<int16_t>(8, v));
        const int c = MakeBuffer(std::vector<int16_t>(8, static_cast<int16_t>(v / 10)));
        AudioPlay(a, false);
        AudioPlay(b, false);
        AudioPlay(c, false);
        const std::vector<int16_t> out = Mix(4);
        EXPECT_EQ(out[0], v > 0 ? 32767 : -32768);
        EXPECT_EQ(out[1], v > 0 ? 32767 : -32768);
        AudioReleaseBuffer(a);
        AudioReleaseBuffer(b);
        AudioReleaseBuffer(c);
    }
}

TEST_F(AudioTest, ControlsAndRangesAreChecked) {
    const int plain = AudioCreateBuffer(64, 1, 22050, 0);
    const int freq = AudioCreateBuffer(64, 1, 22050, kAllCaps);
    ASSERT_GT(plain, 0);
    ASSERT_GT(freq, 0);
    // A control the buffer lacks changes nothing.
    EXPECT_EQ(AudioSetVolume(plain, -100), AudioErrInvalidCall);
    EXPECT_EQ(AudioSetPan(plain, 100), AudioErrInvalidCall);
    EXPECT_EQ(AudioSetFrequency(plain, 11025), AudioErrInvalidCall);
    // Still the creation rate, so the refused call left no trace.
    EXPECT_EQ(AudioNullRate(plain), 22050);

    // Volume can only lower the sound, so 0 is the top and 1 is refused. The other values are one
    // step outside the accepted range.
    EXPECT_EQ(AudioSetVolume(freq, 1), AudioErrInvalidParam);
    EXPECT_EQ(AudioSetVolume(freq, -10001), AudioErrInvalidParam);
    EXPECT_EQ(AudioSetPan(freq, 10001), AudioErrInvalidParam);
    EXPECT_EQ(AudioSetPan(freq, -10001), AudioErrInvalidParam);
    // Out of range keeps the current rate; 0 restores the creation rate.
    EXPECT_EQ(AudioSetFrequency(freq, 30000), 0);
    // 99 and 200001 are just outside the limits; 100 and 200000 are accepted below.
    for (int bad : {-5, 99, 200001}) {
        EXPECT_EQ(AudioSetFrequency(freq, bad), AudioErrInvalidParam) << bad;
        EXPECT_EQ(AudioNullRate(freq), 30000);
    }
    EXPECT_EQ(AudioSetFrequency(freq, 100), 0);
    EXPECT_EQ(AudioSetFrequency(freq, 200000), 0);
    EXPECT_EQ(AudioSetFrequency(freq, 0), 0);
    EXPECT_EQ(AudioNullRate(freq), 22050);

    // Handles are positive, so 0 and negative numbers must be turned away before the table is
    // indexed, as must numbers beyond its end.
    EXPECT_EQ(AudioPlay(999, false), AudioErrInvalidParam);
    EXPECT_EQ(AudioPlay(0, false), AudioErrInvalidParam);
    EXPECT_EQ(AudioPlay(-3, false), AudioErrInvalidParam);
}

TEST_F(AudioTest, CreateRefusesBadArgumentsAndCreatesNothing) {
    // Compared after the refused calls, to show that none of them kept a place in the table.
    const int before = AudioNullLiveBuffers();
    // Each row breaks one limit: size, channel count or rate. Rate 0 is refused here, although
    // AudioSetFrequency accepts it as a request for the creation rate.
    struct Case {
        uint32_t bytes;
        int channels, rate;
    } cases[] = {
        {0, 1, 22050},  {kAudioMaxBufferBytes + 1, 1, 22050},
        {64, 0, 22050}, {64, 3, 22050},
        {64, 1, 99},    {64, 2, 200001},
        {64, 1, 0},     {64, 1, -44100},
    };
    for (const Case& c : cases)
        EXPECT_EQ(AudioCreateBuffer(c.bytes, c.channels, c.rate, kAllCaps), AudioErrInvalidParam)
            << c.bytes;
    EXPECT_EQ(AudioNullLiveBuffers(), before);

    // The largest size and rate are themselves allowed.
    const int h = AudioCreateBuffer(kAudioMaxBufferBytes, 2, kAudioMaxRate, kAllCaps);
    EXPECT_GT(h, 0);
    const std::vector<uint8_t> contents = AudioNullContents(h);
    EXPECT_EQ(contents.size(), kAudioMaxBufferBytes);
    EXPECT_EQ(contents[12345], 0);  // a new buffer is silent
}

TEST_F(AudioTest, TableFillsAndHandlesAreReused) {
    std::vector<int> handles;
    // The table is empty after SetUp, so exactly kAudioMaxBuffers creations succeed and the next
    // one fails.
    for (int i = 0; i < kAudioMaxBuffers; ++i)
        handles.push_back(AudioCreateBuffer(16, 1, 22050, 0));
    for (int h : handles) ASSERT_GT(h, 0);
    EXPECT_EQ(AudioCreateBuffer(16, 1, 22050, 0), AudioErrOutOfMemory);
    ASSERT_EQ(AudioReleaseBuffer(handles[7]), 0);
    // A second release of the same handle is refused. The slot is then the only free one, so the
    // next creation must return the same number.
    EXPECT_EQ(AudioReleaseBuffer(handles[7]), AudioErrInvalidParam);
    EXPECT_EQ(AudioCreateBuffer(16, 1, 22050, 0), handles[7]);
}

TEST_F(AudioTest, LockWrapsAndCommitsOnUnlock) {
    const int h = AudioCreateBuffer(100, 1, 22050, 0);
    ASSERT_GT(h, 0);
    AudioRegions r;
    // 40 bytes from offset 80 of a 100-byte buffer run past the end: the first region is bytes 80
    // to 99 and the second is bytes 0 to 19.
    ASSERT_EQ(AudioLock(h, 80, 40, &r), 0);
    EXPECT_EQ(r.firstBytes, 20u);
    EXPECT_EQ(r.secondBytes, 20u);
    ASSERT_NE(r.second, nullptr);
    std::memset(r.first, 0x11, r.firstBytes);
    std::memset(r.second, 0x22, r.secondBytes);
    // Nothing is seen before the unlock, and a second lock is refused meanwhile.
    EXPECT_EQ(AudioNullContents(h)[85], 0);
    AudioRegions other;
    EXPECT_EQ(AudioLock(h, 0, 4, &other), AudioErrInvalidCall);
    ASSERT_EQ(AudioUnlock(h, r), 0);
    const std::vector<uint8_t> c = AudioNullContents(h);
    // Bytes 79 and 20 lie just outside the locked range and must be untouched; the others checked
    // are its edges.
    EXPECT_EQ(c[79], 0);
    EXPECT_EQ(c[80], 0x11);
    EXPECT_EQ(c[99], 0x11);
    EXPECT_EQ(c[0], 0x22);
    EXPECT_EQ(c[19], 0x22);
    EXPECT_EQ(c[20], 0);

    // Bytes 10 to 29 fit without wrapping, so there is no second region. Byte 10 holds 0x22 from
    // the wrapped part of the earlier lock.
    ASSERT_EQ(AudioLock(h, 10, 20, &r), 0);
    EXPECT_EQ(r.firstBytes, 20u);
    EXPECT_EQ(r.secondBytes, 0u);
    EXPECT_EQ(r.first[0], 0x22);  // the region shows what the buffer holds
    ASSERT_EQ(AudioUnlock(h, r), 0);
    // The first unlock ended the lock, so the same regions can't be committed twice.
    EXPECT_EQ(AudioUnlock(h, r), AudioErrInvalidParam);

    // An offset equal to the size, a count above the size and an empty range are all refused.
    for (auto [offset, count] : {std::pair<uint32_t, uint32_t>{100, 1}, {0, 101}, {0, 0}})
        EXPECT_EQ(AudioLock(h, offset, count, &r), AudioErrInvalidParam) << offset << " " << count;
}

TEST_F(AudioTest, InjectedLockFailuresThenRestoreSucceeds) {
    const int h = AudioCreateBuffer(32, 1, 22050, 0);
    // The next two locks fail with the given code. The restore in between succeeds but neither
    // uses up nor cancels a failure, so the third lock is the first to work.
    AudioNullFailLocks(2, AudioErrBufferLost);
    AudioRegions r;
    EXPECT_EQ(AudioLock(h, 0, 32, &r), AudioErrBufferLost);
    EXPECT_EQ(AudioRestore(h), 0);
    EXPECT_EQ(AudioLock(h, 0, 32, &r), AudioErrBufferLost);
    EXPECT_EQ(AudioLock(h, 0, 32, &r), 0);
    EXPECT_EQ(AudioUnlock(h, r), 0);
}

TEST_F(AudioTest, CursorPositions) {
    const int h = MakeBuffer(std::vector<int16_t>(400, 1), 2, 22050);  // 200 frames of 4 bytes
    // Byte 7 is inside the second frame, which starts at byte 4.
    EXPECT_EQ(AudioSetPosition(h, 7), 0);
    uint32_t pos = 0;
    AudioGetPosition(h, &pos);
    EXPECT_EQ(pos, 4u);  // rounded down to a frame
    // The buffer has 800 bytes, so 800 is one past the last valid position. 797 is inside the last
    // frame and is accepted.
    EXPECT_EQ(AudioSetPosition(h, 800), AudioErrInvalidParam);
    EXPECT_EQ(AudioSetPosition(h, 797), 0);
    AudioSetPosition(h, 0);
    AudioPlay(h, false);
    // 50 frames of 4 bytes put the cursor at byte 200.
    AudioNullAdvance(100);  // 50 source frames at half rate
    AudioGetPosition(h, &pos);
    EXPECT_EQ(pos, 200u);
    // Stop keeps the position, play continues from it.
    AudioStop(h);
    // Time passing while the buffer is stopped must not move the cursor.
    AudioNullAdvance(100);
    AudioGetPosition(h, &pos);
    EXPECT_EQ(pos, 200u);
    ASSERT_TRUE(AudioNullSetCursor(h, 640));
    AudioGetPosition(h, &pos);
    EXPECT_EQ(pos, 640u);
}

TEST_F(AudioTest, CallsAreRecordedWithArguments) {
    const int h = AudioCreateBuffer(40, 2, 11025, kAllCaps);
    AudioPlay(h, true);
    AudioSetVolume(h, -500);
    AudioSetPan(h, 300);
    AudioSetFrequency(h, 8000);
    AudioSetPosition(h, 8);
    AudioStop(h);
    AudioReleaseBuffer(h);
    const std::vector<AudioCall> calls = AudioNullCalls();
    // One creation and the seven calls after it; a call that logged itself twice or not at all
    // would change the count.
    ASSERT_EQ(calls.size(), 8u);
    EXPECT_EQ(calls[0].kind, AudioCallKind::Create);
    EXPECT_EQ(calls[0].handle, h);
    // For a creation the arguments are size, channels, rate and capabilities.
    EXPECT_EQ(calls[0].a, 40);
    EXPECT_EQ(calls[0].b, 2);
    EXPECT_EQ(calls[0].c, 11025);
    EXPECT_EQ(calls[0].d, kAllCaps);
    const AudioCallKind kinds[] = {AudioCallKind::Play,        AudioCallKind::SetVolume,
                                   AudioCallKind::SetPan,      AudioCallKind::SetFrequency,
                                   AudioCallKind::SetPosition, AudioCallKind::Stop,
                                   AudioCallKind::Release};
    // One value for each kind above, in call order. Play stores its loop flag as 1; Stop and
    // Release have no argument and store 0. The loop reads calls[i + 1] because entry 0 is the
    // creation.
    const int64_t values[] = {1, -500, 300, 8000, 8, 0, 0};
    for (size_t i = 0; i < 7; ++i) {
        EXPECT_EQ(calls[i + 1].kind, kinds[i]);
        EXPECT_EQ(calls[i + 1].handle, h);
        EXPECT_EQ(calls[i + 1].a, values[i]);
        EXPECT_EQ(calls[i + 1].result, 0);
    }
}

// A run that never clears the record (a fuzz target replaying inputs for minutes) keeps it
// bounded: the newest calls stay, the oldest half goes when it is full.
TEST_F(AudioTest, TheRecordKeepsTheNewestCallsWithinItsBound) {
    const int h = AudioCreateBuffer(40, 2, 11025, kAllCaps);
    // More than twice the bound, so the record must drop old calls more than once.
    const int64_t total = static_cast<int64_t>(kAudioNullMaxCalls) * 2 + 5;
    // Successive pans differ by one, starting again at 0 after 9999, so the kept values show a gap
    // or a change of order. The remainder also keeps each pan in the accepted range.
    for (int64_t i = 0; i < total; ++i) AudioSetPan(h, static_cast<int>(i % 10000));
    const std::vector<AudioCall> calls = AudioNullCalls();
    ASSERT_LE(calls.size(), kAudioNullMaxCalls);
    ASSERT_GE(calls.size(), kAudioNullMaxCalls / 2);
    EXPECT_EQ(calls.back().kind, AudioCallKind::SetPan);
    EXPECT_EQ(calls.back().a, (total - 1) % 10000);
    // In order, none lost between the first kept and the last.
    for (size_t i = 1; i < calls.size(); ++i)
        ASSERT_EQ(calls[i].a, (calls[i - 1].a + 1) % 10000) << i;
}

TEST_F(AudioTest, MuteSilencesAtOnceAndReopenClearsIt) {
    const int h = MakeBuffer(std::vector<int16_t>(64, 9000));
    AudioPlay(h, true);
    // The buffer is not stopped, so the silence comes from the mute alone.
    AudioMute();
    std::vector<int16_t> out = Mix(4);
    EXPECT_EQ(out[0], 0);
    AudioClose();
    ASSERT_EQ(AudioOpen(kAudioOutputRate), 0);
    // Handles don't survive a close, so the sound has to be made again.
    const int again = MakeBuffer(std::vector<int16_t>(64, 9000));
    AudioPlay(again, true);
    out = Mix(4);
    EXPECT_EQ(out[0], 9000);
}

// A plain TEST, because the fixture would open the layer first.
TEST(AudioClosed, EveryCallFailsHarmlessly) {
    AudioNullFailOpen(AudioErrNoDevice);
    EXPECT_EQ(AudioOpen(kAudioOutputRate), AudioErrNoDevice);
    // With the injected failure cancelled, the next refusal is due to the rate alone. The layer
    // doesn't open at 22050, though buffers may have that rate.
    AudioNullFailOpen(0);
    EXPECT_EQ(AudioOpen(22050), AudioErrInvalidParam);
    EXPECT_FALSE(AudioIsOpen());
    EXPECT_EQ(AudioCreateBuffer(64, 1, 22050, 0), AudioErrNoDevice);
    AudioRegions r;
    EXPECT_EQ(AudioPlay(1, true), AudioErrNoDevice);
    EXPECT_EQ(AudioLock(1, 0, 4, &r), AudioErrNoDevice);
    EXPECT_EQ(AudioIsPlaying(1), AudioErrNoDevice);
    EXPECT_EQ(AudioReleaseBuffer(1), AudioErrNoDevice);
    // Filled with 7 to show that mixing on a closed layer writes silence and doesn't leave the
    // caller's old data.
    std::vector<int16_t> out(64, 7);
    AudioMix(out.data(), 32);
    EXPECT_EQ(out[0], 0);
    AudioClose();
}

// The mixer on one thread against create, lock, unlock and release on another.
TEST_F(AudioTest, MixerAgainstBufferChurnOnAnotherThread) {
    std::atomic<bool> done{false};
    std::thread mixer([&] {
        std::vector<int16_t> out(2 * kAudioChunkFrames);
        // A device asks for a chunk a period; mixing back to back would retake the lock before
        // the woken thread runs, and on an idle machine that thread might never get it.
        while (!done.load()) {
            AudioMix(out.data(), kAudioChunkFrames);
            std::this_thread::sleep_for(std::chrono::microseconds(20));
        }
    });
    // Handles are positive, so 0 can mark an empty place.
    std::array<int, 8> live{};  // a few buffers play at once
    for (int i = 0; i < 3000; ++i) {
        // Sizes run from 64 to 844 bytes. Some stereo buffers end in half a frame: round 1 has 194
        // bytes, which is 48 frames and 2 bytes.
        const uint32_t bytes = 64 + static_cast<uint32_t>(i % 7) * 130;
        const int h = AudioCreateBuffer(bytes, 1 + i % 2, 8000 + i * 13, kAllCaps);
        ASSERT_GT(h, 0);
        AudioPlay(h, i % 3 != 0);
        AudioRegions r;
        // The lock covers the whole buffer from its middle, so it wraps and has two regions, and
        // it is taken while the mixer may be reading the same buffer.
        ASSERT_EQ(AudioLock(h, bytes / 2, bytes, &r), 0);
        std::memset(r.first, i & 0xFF, r.firstBytes);
        if (r.second) std::memset(r.second, 0x55, r.secondBytes);
        ASSERT_EQ(AudioUnlock(h, r), 0);
        AudioSetFrequency(h, 44100 + i);
        // The array works as a ring: each round releases the buffer made eight rounds earlier,
        // often still playing, and stores the new one in its place. At most nine are alive at
        // once, so the table doesn't fill up.
        int& oldest = live[static_cast<size_t>(i) % live.size()];
        if (oldest) {
            ASSERT_EQ(AudioReleaseBuffer(oldest), 0);
        }
        oldest = h;
    }
    // Set before the join so that the mixer thread can leave its loop. The last eight buffers stay
    // alive until TearDown closes the layer.
    done = true;
    mixer.join();
}

}  // namespace
