// The queued sound buffer (the film's sound) through the mixer on the null back end.
#include <gtest/gtest.h>

#include <atomic>
#include <chrono>
#include <thread>
#include <vector>

#include "sys/audio.h"
#include "sys/audio_manual.h"

namespace {

using namespace sys;

// Stereo frames (v, -v) for v = first, first + 1, ...
std::vector<int16_t> Ramp(int first, int frames) {
    // Each frame has its own value and opposite signs on its two sides, so lost, repeated or
    // swapped samples show up in a comparison. Ramp(100, 2) gives 100, -100, 101, -101.
    std::vector<int16_t> pcm;
    for (int i = 0; i < frames; ++i) {
        pcm.push_back(static_cast<int16_t>(first + i));
        pcm.push_back(static_cast<int16_t>(-(first + i)));
    }
    return pcm;
}

int Push(int h, const std::vector<int16_t>& pcm) {
    // The push takes bytes while size() counts 16-bit samples: 6 stereo frames are 12 samples, or
    // 24 bytes.
    return AudioQueuePush(h, pcm.data(), static_cast<uint32_t>(pcm.size() * 2));
}

std::vector<int16_t> Mix(int frames) {
    // The 12345 fill makes a sample the mixer left unwritten differ from silence. The output is
    // always stereo, hence two samples a frame.
    std::vector<int16_t> out(static_cast<size_t>(frames) * 2, 12345);
    AudioMix(out.data(), frames);
    return out;
}

uint32_t Queued(int h) {
    // 99 is no multiple of a 4-byte frame, so a call that returns 0 without writing the count is
    // noticed. A function that returns a value can't use ASSERT, so the check is an EXPECT.
    uint32_t bytes = 99;
    EXPECT_EQ(AudioQueuedBytes(h, &bytes), 0);
    return bytes;
}

uint64_t Played(int h) {
    uint64_t frames = 99;
    EXPECT_EQ(AudioQueuePlayedFrames(h, &frames), 0);
    return frames;
}

// Each test starts with the layer open and one stereo queue at the output rate, so one queued
// frame becomes one mixed frame. A test may close the layer itself, so the AudioClose in TearDown
// must also work on a closed layer.
class AudioQueueTest : public ::testing::Test {
protected:
    void SetUp() override {
        // Cancels any injected open failure, which would make the open below fail.
        AudioNullFailOpen(0);
        ASSERT_EQ(AudioOpen(kAudioOutputRate), 0);
        queue_ = AudioCreateQueue(2, kAudioOutputRate);
        ASSERT_GT(queue_, 0);
    }
    void TearDown() override { AudioClose(); }
    int queue_ = 0;
};

TEST_F(AudioQueueTest, PlaysInOrderThenSilenceAndNeverOlderData) {
    ASSERT_EQ(Push(queue_, Ramp(100, 6)), 0);
    ASSERT_EQ(AudioPlay(queue_, false), 0);
    // A stereo frame is 4 bytes, so 24 are waiting. Starting play consumes nothing; only mixing
    // does.
    EXPECT_EQ(Queued(queue_), 6u * 4);
    const std::vector<int16_t> first = Mix(4);
    EXPECT_EQ(first, Ramp(100, 4));
    EXPECT_EQ(Played(queue_), 4u);
    // Two frames left, then an underrun: silence, and the queue keeps playing.
    const std::vector<int16_t> second = Mix(5);
    std::vector<int16_t> want = Ramp(104, 2);
    // The 2 remaining frames are 4 samples; padding to 10 adds the three silent frames of the
    // underrun.
    want.resize(10, 0);
    EXPECT_EQ(second, want);
    // Only frames taken from the queue count: 4 + 2 = 6, although 9 were mixed.
    EXPECT_EQ(Played(queue_), 6u);
    EXPECT_EQ(Queued(queue_), 0u);
    EXPECT_EQ(AudioIsPlaying(queue_), 1);
    EXPECT_EQ(Mix(3), std::vector<int16_t>(6, 0));
    // New data plays at once, from its own start (the ring has wrapped nothing stale in).
    ASSERT_EQ(Push(queue_, Ramp(500, 3)), 0);
    EXPECT_EQ(Mix(3), Ramp(500, 3));
    // The six silent frames mixed since the data ran out are still not counted: 6 + 3 = 9.
    EXPECT_EQ(Played(queue_), 9u);
}

TEST_F(AudioQueueTest, StopKeepsTheQueueAndClearEmptiesIt) {
    ASSERT_EQ(Push(queue_, Ramp(10, 8)), 0);
    ASSERT_EQ(AudioPlay(queue_, false), 0);
    EXPECT_EQ(Mix(2), Ramp(10, 2));
    ASSERT_EQ(AudioStop(queue_), 0);
    // A stopped queue gives silence and loses nothing: of 8 frames 2 were played, so 6 stay queued
    // and play resumes at value 12.
    EXPECT_EQ(Mix(4), std::vector<int16_t>(8, 0));
    EXPECT_EQ(Queued(queue_), 6u * 4);
    EXPECT_EQ(Played(queue_), 2u);
    ASSERT_EQ(AudioPlay(queue_, false), 0);
    EXPECT_EQ(Mix(2), Ramp(12, 2));
    ASSERT_EQ(AudioQueueClear(queue_), 0);
    EXPECT_EQ(Queued(queue_), 0u);
    EXPECT_EQ(Mix(2), std::vector<int16_t>(4, 0));
    // The 4 frames thrown away by the clear don't count as played, and the clear doesn't reset the
    // count: 2 + 2 = 4.
    EXPECT_EQ(Played(queue_), 4u);
}

TEST_F(AudioQueueTest, RingWrapsAndRefusesWhatDoesNotFit) {
    // The capacity is in frames, not bytes.
    const int capacity = kAudioOutputRate * kAudioQueueSeconds;
    ASSERT_EQ(AudioPlay(queue_, false), 0);
    ASSERT_EQ(Push(queue_, Ramp(0, capacity - 1)), 0);
    // One frame is free and two are offered. The push is refused whole: the byte count below shows
    // that not even the frame that would fit was stored.
    EXPECT_EQ(Push(queue_, Ramp(0, 2)), AudioErrOutOfMemory);
    EXPECT_EQ(Queued(queue_), static_cast<uint32_t>(capacity - 1) * 4);
    AudioNullAdvance(capacity - 3);
    // The new frames go one before the ring's end and two after it.
    ASSERT_EQ(Push(queue_, Ramp(7000, 3)), 0);
    // The first push held the values 0 to capacity - 2. After capacity - 3 frames have been mixed,
    // the last two are left and must play before the three new ones.
    std::vector<int16_t> want = Ramp(capacity - 3, 2);
    const std::vector<int16_t> wrapped = Ramp(7000, 3);
    want.insert(want.end(), wrapped.begin(), wrapped.end());
    EXPECT_EQ(Mix(5), want);
}

TEST_F(AudioQueueTest, MonoIsBothSidesAndVolumeScales) {
    const int mono = AudioCreateQueue(1, kAudioOutputRate);
    ASSERT_GT(mono, 0);
    const std::vector<int16_t> pcm = {1000, 2000, -4000};
    // Three mono samples are three frames of 2 bytes, so the push is 6 bytes.
    ASSERT_EQ(AudioQueuePush(mono, pcm.data(), 6), 0);
    ASSERT_EQ(AudioPlay(mono, false), 0);
    EXPECT_EQ(Mix(3), (std::vector<int16_t>{1000, 1000, 2000, 2000, -4000, -4000}));
    // Volume is in hundredths of a decibel: 10^(-602/2000) is about 0.5, so 8000 becomes about
    // 4000. The mono queue is drained by now and adds only silence to the sum.
    ASSERT_EQ(AudioSetVolume(queue_, -602), 0);  // half
    ASSERT_EQ(Push(queue_, std::vector<int16_t>{8000, -8000}), 0);
    ASSERT_EQ(AudioPlay(queue_, false), 0);
    const std::vector<int16_t> out = Mix(1);
    EXPECT_NEAR(out[0], 4000, 5);
    EXPECT_NEAR(out[1], -4000, 5);
}

TEST_F(AudioQueueTest, WrongCallsFailHarmlessly) {
    const int plain = AudioCreateBuffer(64, 2, kAudioOutputRate, AudioCapVolume);
    ASSERT_GT(plain, 0);
    const int16_t frame[2] = {1, 2};
    uint32_t bytes = 0;
    AudioRegions regions;
    // The calls run in row order while the array is built; the loop afterwards only compares the
    // stored results.
    const struct {
        const char* what;
        int got, want;
    } cases[] = {
        {"push to a plain buffer", AudioQueuePush(plain, frame, 4), AudioErrInvalidCall},
        {"clear a plain buffer", AudioQueueClear(plain), AudioErrInvalidCall},
        {"queued bytes of a plain buffer", AudioQueuedBytes(plain, &bytes), AudioErrInvalidCall},
        {"half a frame", AudioQueuePush(queue_, frame, 3), AudioErrInvalidParam},
        {"no data", AudioQueuePush(queue_, nullptr, 4), AudioErrInvalidParam},
        {"position of a queue", AudioSetPosition(queue_, 0), AudioErrInvalidCall},
        {"cursor of a queue", AudioGetPosition(queue_, &bytes), AudioErrInvalidCall},
        {"lock a queue", AudioLock(queue_, 0, 4, &regions), AudioErrInvalidCall},
        {"pan a queue", AudioSetPan(queue_, 100), AudioErrInvalidCall},
        {"frequency of a queue", AudioSetFrequency(queue_, 22050), AudioErrInvalidCall},
        {"bad handle", AudioQueuePush(kAudioMaxBuffers + 1, frame, 4), AudioErrInvalidParam},
        {"three channels", AudioCreateQueue(3, kAudioOutputRate), AudioErrInvalidParam},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.what);
        EXPECT_EQ(c.got, c.want);
    }
    // queue_ keeps its old number after the close, and calls with it must report the missing
    // device.
    AudioClose();
    // Silent mode: no device, every call fails.
    EXPECT_EQ(AudioCreateQueue(2, kAudioOutputRate), AudioErrNoDevice);
    EXPECT_EQ(AudioQueuePush(queue_, frame, 4), AudioErrNoDevice);
    EXPECT_EQ(AudioQueuedBytes(queue_, &bytes), AudioErrNoDevice);
}

TEST_F(AudioQueueTest, ReleaseWhileTheMixerRuns) {
    std::atomic<bool> stop{false};
    std::thread mixer([&] {
        // A chunk a period, as a device asks: back to back, the lock may never pass to the
        // other thread on an idle machine.
        while (!stop.load()) {
            AudioNullAdvance(256);
            std::this_thread::sleep_for(std::chrono::microseconds(20));
        }
    });
    for (int round = 0; round < 200; ++round) {
        const int h = AudioCreateQueue(2, kAudioOutputRate);
        ASSERT_GT(h, 0);
        // 512 frames last two mixer chunks of 256, so the release below can come while the queue
        // still has sound and the mixer is reading it. It is released without a stop first.
        ASSERT_EQ(Push(h, Ramp(round, 512)), 0);
        ASSERT_EQ(AudioPlay(h, false), 0);
        ASSERT_EQ(AudioReleaseBuffer(h), 0);
    }
    // The flag must be set before the join, or the mixer loop would never end.
    stop.store(true);
    mixer.join();
}

}  // namespace
