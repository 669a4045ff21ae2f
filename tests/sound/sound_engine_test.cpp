// The sound engine on the null audio back end, time advanced by output frames.
#include "sound/sound_engine.h"

#include <gtest/gtest.h>

#include <chrono>
#include <cmath>
#include <thread>
#include <vector>

#include "platform/timers.h"
#include "qftool/wav_writer.h"
#include "sound/wave_loader.h"
#include "sys/audio.h"
#include "sys/audio_manual.h"

namespace {

using sys::AudioCall;
using sys::AudioCallKind;

// Runs the sound engine on a null back end that records calls and moves time on request, so call
// order, flags and byte positions can be checked exactly. The fixture opens the engine and stops
// its pump timer; a case then loads short constant samples into slots, plays them and advances
// output frames. Slot flags and the device's own state are both read, because they can differ. A
// suspension holds SoundPumpLock from SoundSuspendAll(0) to SoundSuspendAll(1), which PumpCouldRun
// observes from a second thread. Cases without the fixture prepare the engine on their own.
constexpr SoundFlags kSampleFlags = SoundVolumeControl | SoundPanControl | SoundMono;

std::vector<uint8_t> Pcm(int frames, int16_t value) {
    return qftool::WavPcmBytes(std::vector<int16_t>(static_cast<size_t>(frames), value));
}

// Loads `frames` mono frames at 44100 Hz into a slot.
int Load(int slot, int frames, SoundFlags extra = 0) {
    const std::vector<uint8_t> pcm = Pcm(frames, 8000);
    return SampleCreateBuffer(slot, pcm.data(), static_cast<uint32_t>(pcm.size()),
                              kSampleFlags | extra, 44100);
}

uint32_t Position(int slot) {
    uint32_t pos = 0;
    sys::AudioGetPosition(SampleSlotTable[slot].deviceBuffer, &pos);
    return pos;
}

bool BufferPlaying(int h) {
    return sys::AudioIsPlaying(h) == 1;
}

// Whether another thread can take the pump lock right now, as the pump would.
bool PumpCouldRun() {
    bool got = false;
    std::thread t([&] {
        if (SoundPumpLock.try_lock()) {
            got = true;
            SoundPumpLock.unlock();
        }
    });
    t.join();
    return got;
}

class SoundEngineTest : public ::testing::Test {
protected:
    void SetUp() override {
        sys::AudioNullFailOpen(0);
        sys::AudioNullFailLocks(0, 0);
        if (!Timers.TimersInitialised) InitTimers();
        ASSERT_EQ(SoundInit(nullptr, 44100), 0);
        ASSERT_EQ(SoundEngine.SoundReady, 1);
        // The pump runs as timer slot 0; the tests drive it themselves.
        ASSERT_EQ(StopTimer(0), 0);
        sys::AudioNullClearCalls();
    }
    void TearDown() override {
        // Makes each case a leak check as well: after shutdown no buffer may remain, the primary
        // one included.
        SoundShutdown();
        EXPECT_EQ(sys::AudioNullLiveBuffers(), 0);
        sys::AudioNullClearCalls();
    }
};

// Volume v becomes log(v x 0.007874) x 1600, cut towards zero: 64 gives -1096.5 and so -1096.
// Values of 0 and below give -10000, values above 127 give 0. Pan uses the same curve on both
// sides of the centre: 192 is mirrored to 256 - 192 = 64 and gives 1096, with the sign turned.
TEST(SoundMapping, VolumeAndPanTable) {
    const std::pair<int, int> volumes[] = {{200, 0},     {128, 0},       {127, 0},
                                           {64, -1096},  {1, -7750},     {0, -10000},
                                           {-1, -10000}, {-500, -10000}, {100, -382}};
    for (auto [in, out] : volumes) EXPECT_EQ(SoundVolumeToBuffer(in), out) << in;
    const std::pair<int, int> pans[] = {{0, -7750}, {1, -7750},  {127, 0},    {128, 0},
                                        {129, -0},  {255, 7750}, {192, 1096}, {64, -1096}};
    for (auto [in, out] : pans) EXPECT_EQ(SoundPanToBuffer(static_cast<uint8_t>(in)), out) << in;
    // Single precision gives the same integers over the whole range.
    for (int v = 1; v <= 127; ++v)
        EXPECT_EQ(SoundVolumeToBuffer(v), static_cast<int>(std::log(v * 0.007874f) * 1600.0f)) << v;
    for (int p = 1; p < 128; ++p)
        EXPECT_EQ(SoundPanToBuffer(static_cast<uint8_t>(p)),
                  static_cast<int>(std::log(p * 0.007874f) * 1600.0f));
}

TEST_F(SoundEngineTest, SamplePlayResultsAtTheBounds) {
    ASSERT_EQ(Load(199, 64), 0);
    ASSERT_EQ(Load(1, 64), 0);
    // Slots 1 to 199 are usable. Result 2 means a slot outside that range and 4 a slot that holds
    // no sample. 0x201 is refused because SamplePlay wants a bare slot number and does not strip
    // high bits.
    const std::pair<int, int> cases[] = {{0, 2},     {200, 2}, {255, 2}, {-1, 2},
                                         {0x201, 2}, {199, 0}, {1, 0},   {5, 4}};
    for (auto [slot, result] : cases) EXPECT_EQ(SamplePlay(slot, 100, 128, 0), result) << slot;
    EXPECT_EQ(Load(0, 64), 1);
    EXPECT_EQ(Load(200, 64), 1);
    EXPECT_EQ(SampleCreateBuffer(3, nullptr, 0, kSampleFlags, 44100), 1);
}

TEST_F(SoundEngineTest, SamplePlayCallOrder) {
    ASSERT_EQ(Load(7, 64, SoundFrequencyControl), 0);
    ASSERT_EQ(Load(8, 64, SoundLoops), 0);
    const int h7 = SampleSlotTable[7].deviceBuffer;
    const int h8 = SampleSlotTable[8].deviceBuffer;
    sys::AudioNullClearCalls();
    ASSERT_EQ(SamplePlay(7, 64, 255, 11025), 0);
    ASSERT_EQ(SamplePlay(8, 300, 0, 0), 0);
    struct Expected {
        AudioCallKind kind;
        int handle;
        int64_t a;
    } expected[] = {
        {AudioCallKind::Stop, h7, 0},
        {AudioCallKind::SetPan, h7, 7750},
        {AudioCallKind::SetVolume, h7, -1096},
        {AudioCallKind::SetPosition, h7, 0},
        {AudioCallKind::SetFrequency, h7, 11025},
        {AudioCallKind::Play, h7, 0},
        // No frequency for 0; looping only with 0x20; pan 0 plays as 1.
        {AudioCallKind::Stop, h8, 0},
        {AudioCallKind::SetPan, h8, -7750},
        {AudioCallKind::SetVolume, h8, 0},
        {AudioCallKind::SetPosition, h8, 0},
        {AudioCallKind::Play, h8, 1},
    };
    const std::vector<AudioCall> calls = sys::AudioNullCalls();
    ASSERT_EQ(calls.size(), std::size(expected));
    for (size_t i = 0; i < calls.size(); ++i) {
        EXPECT_EQ(calls[i].kind, expected[i].kind) << i;
        EXPECT_EQ(calls[i].handle, expected[i].handle) << i;
        EXPECT_EQ(calls[i].a, expected[i].a) << i;
    }
    EXPECT_EQ(SampleSlotTable[8].pan, 1);
    EXPECT_EQ(SampleSlotTable[7].frequency, 11025);
    EXPECT_TRUE(SampleSlotTable[7].flags & SoundPlaying);
}

TEST_F(SoundEngineTest, PanIsStoredAsAByteNeverZero) {
    ASSERT_EQ(Load(4, 64), 0);
    // The pan is cut to its low byte first, and a 0 is then raised to 1. So 256 is stored as 1,
    // 383 = 256 + 127 as 127, and -1 as 255.
    const std::pair<int, uint8_t> cases[] = {{0, 1}, {256, 1}, {-1, 255}, {383, 127}, {128, 128}};
    for (auto [in, stored] : cases) {
        SoundSetPan(kSampleChannel | 4, in);
        EXPECT_EQ(SampleSlotTable[4].pan, stored) << in;
    }
}

TEST_F(SoundEngineTest, PauseByToggleThenResumeWhereItStopped) {
    ASSERT_EQ(Load(10, 4000), 0);
    const SoundChannelId id = kSampleChannel | 10;
    ASSERT_EQ(SamplePlay(10, 127, 128, 0), 0);
    sys::AudioNullAdvance(1000);
    EXPECT_EQ(SoundGetStatus(id), SoundPlaying);
    // Pausing trades the playing bit for the paused and to-resume marks, and the second toggle
    // reverses that. In between SamplePlay refuses with 3, and 1500 frames go by without moving
    // the cursor from 1000 frames, which is 2000 bytes.
    SoundTogglePause(id);
    EXPECT_EQ(SampleSlotTable[10].flags & (SoundPlaying | SoundPaused | SoundToResume),
              SoundPaused | SoundToResume);
    EXPECT_EQ(SoundGetStatus(id), SoundPaused);
    EXPECT_EQ(SamplePlay(10, 127, 128, 0), 3);
    sys::AudioNullAdvance(1500);
    EXPECT_EQ(Position(10), 2000u);
    SoundTogglePause(id);
    EXPECT_EQ(SampleSlotTable[10].flags & (SoundPlaying | SoundPaused | SoundToResume),
              SoundPlaying);
    EXPECT_EQ(Position(10), 2000u);
    // It runs to its end: the playing bit stays, the status reads 0, the cursor is back at 0.
    sys::AudioNullAdvance(3000);
    // 1000 + 3000 frames reach the sample's 4000. Since the flag outlives the sound, ask
    // SoundGetStatus and not the flags whether a sample is still heard.
    EXPECT_EQ(SoundGetStatus(id), 0);
    EXPECT_TRUE(SampleSlotTable[10].flags & SoundPlaying);
    EXPECT_EQ(Position(10), 0u);
    // An ended sample is not touched by a toggle.
    sys::AudioNullClearCalls();
    SoundTogglePause(id);
    EXPECT_TRUE(sys::AudioNullCalls().empty());
}

TEST_F(SoundEngineTest, FocusLossResumesLoopingSampleButNotAnEndedOne) {
    ASSERT_EQ(Load(20, 3000, SoundLoops), 0);
    ASSERT_EQ(Load(21, 500), 0);
    ASSERT_EQ(SamplePlay(20, 127, 128, 0), 0);
    ASSERT_EQ(SamplePlay(21, 127, 128, 0), 0);
    sys::AudioNullAdvance(1200);  // 21 has ended by now
    // Suspending has to look at what really sounds: slot 21 still has its playing bit but ended
    // after 500 frames, so it gets no to-resume mark. Slot 20 loops, gets the mark and goes on
    // from frame 1200, byte 2400, although 5000 frames pass meanwhile.
    SoundSuspendAll(0);
    EXPECT_EQ(SoundEngine.SoundSuspended, 1);
    EXPECT_EQ(SampleSlotTable[20].flags & (SoundPlaying | SoundToResume), SoundToResume);
    EXPECT_EQ(SampleSlotTable[21].flags & (SoundPlaying | SoundToResume), 0);
    sys::AudioNullAdvance(5000);
    EXPECT_EQ(Position(20), 2400u);
    SoundSuspendAll(1);
    EXPECT_EQ(SoundEngine.SoundSuspended, 0);
    EXPECT_TRUE(BufferPlaying(SampleSlotTable[20].deviceBuffer));
    EXPECT_EQ(Position(20), 2400u);
    EXPECT_EQ(SampleSlotTable[20].flags & (SoundPlaying | SoundToResume), SoundPlaying);
    EXPECT_FALSE(BufferPlaying(SampleSlotTable[21].deviceBuffer));
    EXPECT_EQ(SoundGetStatus(kSampleChannel | 21), 0);
}

TEST_F(SoundEngineTest, PausedSampleStaysPausedAcrossFocus) {
    ASSERT_EQ(Load(30, 3000, SoundLoops), 0);
    SamplePlay(30, 127, 128, 0);
    // A toggle sets the to-resume mark too, so that mark alone must not restart a sample when the
    // focus returns. The paused state has to hold until the next toggle.
    SoundTogglePause(kSampleChannel | 30);
    SoundSuspendAll(0);
    SoundSuspendAll(1);
    EXPECT_FALSE(BufferPlaying(SampleSlotTable[30].deviceBuffer));
    EXPECT_EQ(SoundGetStatus(kSampleChannel | 30), SoundPaused);
    SoundTogglePause(kSampleChannel | 30);
    EXPECT_TRUE(BufferPlaying(SampleSlotTable[30].deviceBuffer));
}

TEST_F(SoundEngineTest, StopClearsPauseMarksAndKeepsPlayingBit) {
    ASSERT_EQ(Load(40, 3000), 0);
    SamplePlay(40, 127, 128, 0);
    SoundTogglePause(kSampleChannel | 40);
    // Stopping a paused sample clears all three bits, but a stop during play leaves the playing
    // bit set while the status reads 0. That leftover bit must not keep SamplePlay from starting
    // the slot again.
    SoundStop(kSampleChannel | 40);
    EXPECT_EQ(SampleSlotTable[40].flags & (SoundPlaying | SoundPaused | SoundToResume), 0);
    SamplePlay(40, 127, 128, 0);
    SoundStop(kSampleChannel | 40);
    EXPECT_EQ(SampleSlotTable[40].flags & (SoundPlaying | SoundPaused | SoundToResume),
              SoundPlaying);
    EXPECT_EQ(SoundGetStatus(kSampleChannel | 40), 0);
    EXPECT_EQ(SamplePlay(40, 127, 128, 0), 0);  // not paused: plays again
}

TEST_F(SoundEngineTest, CreateReplacesBufferAndRetriesALockOnce) {
    const int live = sys::AudioNullLiveBuffers();
    ASSERT_EQ(Load(50, 100), 0);
    ASSERT_EQ(Load(50, 200), 0);
    EXPECT_EQ(sys::AudioNullLiveBuffers(), live + 1);
    EXPECT_EQ(SampleSlotTable[50].flags, kSampleFlags | Sound16Bit);

    const std::vector<uint8_t> pcm = Pcm(32, 1234);
    // One failed lock is made good by a second try. Two in a row return the error, yet the new
    // buffer stays in its slot, filled with zeros, so an error does not always mean an empty slot.
    sys::AudioNullFailLocks(1, sys::AudioErrBufferLost);
    ASSERT_EQ(SampleCreateBuffer(51, pcm.data(), 64, kSampleFlags, 22050), 0);
    EXPECT_EQ(sys::AudioNullContents(SampleSlotTable[51].deviceBuffer), pcm);

    sys::AudioNullFailLocks(2, sys::AudioErrInvalidCall);
    EXPECT_EQ(SampleCreateBuffer(52, pcm.data(), 64, kSampleFlags, 22050),
              sys::AudioErrInvalidCall);
    ASSERT_NE(SampleSlotTable[52].deviceBuffer, 0);  // kept, silent
    EXPECT_EQ(sys::AudioNullContents(SampleSlotTable[52].deviceBuffer),
              std::vector<uint8_t>(64, 0));

    // A refused format leaves the slot empty.
    EXPECT_EQ(SampleCreateBuffer(53, pcm.data(), 64, kSampleFlags, 0), sys::AudioErrInvalidParam);
    EXPECT_EQ(SampleSlotTable[53].deviceBuffer, 0);
    EXPECT_EQ(SamplePlay(53, 127, 128, 0), 4);

    SampleFree(50);
    EXPECT_EQ(SampleSlotTable[50].deviceBuffer, 0);
    EXPECT_EQ(SamplePlay(50, 127, 128, 0), 4);
    SampleFree(0);
    SampleFree(200);
}

TEST_F(SoundEngineTest, SampleIdsWithHighBitsAreIgnored) {
    ASSERT_EQ(Load(5, 3000), 0);
    SamplePlay(5, 127, 128, 0);
    // These ids have low byte 5 under other high bits, or name slots 0 and 200. If the engine
    // looked at the low byte alone, the first four would stop and mute slot 5.
    for (SoundChannelId alias :
         {0x305, 0x205 | 0x10000, 0x105, 0x205 - 0x200 + 0x400, 0x200, 0x2C8}) {
        EXPECT_EQ(SoundGetStatus(alias), 0) << alias;
        SoundStop(alias);
        SoundSetVolume(alias, 0);
        SoundTogglePause(alias);
    }
    EXPECT_TRUE(BufferPlaying(SampleSlotTable[5].deviceBuffer));
    EXPECT_EQ(SoundGetStatus(kSampleChannel | 5), SoundPlaying);
    // A registry handle of 256 + 5 does not land in slot 5.
    const std::vector<uint8_t> wav =
        qftool::WriteWav({1, 22050, std::vector<int16_t>(16, 1), false, {}});
    EXPECT_EQ(SampleLoadWave(256 + 5, wav.data(), static_cast<uint32_t>(wav.size()), 0), 1);
    EXPECT_EQ(SampleLoadWave(-1, wav.data(), static_cast<uint32_t>(wav.size()), 0), 1);
    EXPECT_TRUE(BufferPlaying(SampleSlotTable[5].deviceBuffer));
}

TEST_F(SoundEngineTest, SuspensionIsAStateNotACount) {
    // Suspend, suspend, resume: one resumption ends it and the pump can run again.
    SoundSuspendAll(0);
    // The second call must not add another hold on the lock, or the single resumption below would
    // leave the pump shut out.
    SoundSuspendAll(0);
    EXPECT_FALSE(PumpCouldRun());
    SoundSuspendAll(1);
    EXPECT_EQ(SoundEngine.SoundSuspended, 0);
    EXPECT_TRUE(PumpCouldRun());
    // A resumption without a suspension changes nothing.
    sys::AudioNullClearCalls();
    SoundSuspendAll(1);
    EXPECT_TRUE(PumpCouldRun());
    EXPECT_TRUE(sys::AudioNullCalls().empty());
    // Primary buffer plays again after a suspension.
    SoundSuspendAll(0);
    EXPECT_FALSE(BufferPlaying(SoundStreamTable[0].deviceBuffer));
    SoundSuspendAll(1);
    EXPECT_TRUE(BufferPlaying(SoundStreamTable[0].deviceBuffer));
}

TEST_F(SoundEngineTest, ShutdownDuringSuspensionLetsThePumpLockGo) {
    // The suspension holds the pump lock, so shutdown has to give it back, or a later engine could
    // never pump.
    SoundSuspendAll(0);
    SoundShutdown();
    EXPECT_EQ(SoundEngine.SoundSuspended, 0);
    EXPECT_TRUE(PumpCouldRun());
}

TEST_F(SoundEngineTest, ShutdownTwiceAndFreesEverything) {
    ASSERT_EQ(Load(9, 64), 0);
    SoundShutdown();
    EXPECT_EQ(SoundEngine.SoundReady, 0);
    EXPECT_FALSE(SoundEngine.SoundDevice);
    EXPECT_EQ(sys::AudioNullLiveBuffers(), 0);
    sys::AudioNullClearCalls();
    SoundShutdown();
    EXPECT_TRUE(sys::AudioNullCalls().empty());
    EXPECT_EQ(SamplePlay(9, 127, 128, 0), 1);
}

TEST_F(SoundEngineTest, ShutdownStopsThePumpTimer) {
    SoundShutdown();
    // SetUp has already stopped slot 0, so the engine is opened afresh to get a running pump
    // timer. StopTimer returns 1 for a free slot, which shows that shutdown released it.
    ASSERT_EQ(SoundInit(nullptr, 44100), 0);
    SoundShutdown();
    EXPECT_EQ(StopTimer(0), 1);  // already free
}

TEST(SoundNoTimers, InitWithoutTheTimerServiceRunsSilently) {
    sys::AudioNullFailOpen(0);
    // Without timers there is nothing to run the pump, so SoundInit opens no device but still
    // returns 0; a 0 alone does not promise sound. The service is started again at the end for
    // cases that follow in this process.
    StopAllTimers();
    EXPECT_EQ(SoundInit(nullptr, 44100), 0);
    EXPECT_FALSE(SoundEngine.SoundDevice);
    EXPECT_EQ(SoundEngine.SoundReady, 0);
    EXPECT_EQ(sys::AudioNullLiveBuffers(), 0);
    EXPECT_FALSE(sys::AudioIsOpen());
    EXPECT_EQ(SamplePlay(1, 127, 128, 0), 1);
    InitTimers();
}

TEST_F(SoundEngineTest, ShutdownOffTheMainThreadGivesUpOnAHeldLock) {
    ASSERT_EQ(Load(60, 4000, SoundLoops), 0);
    SamplePlay(60, 127, 128, 0);
    // This thread keeps the lock while another calls SoundShutdown. Off the main thread the wait
    // must be bounded; after it the output is muted, and the buffers and SoundReady stay as they
    // are.
    SoundPumpLock.lock();
    const auto start = std::chrono::steady_clock::now();
    std::thread crash([] { SoundShutdown(); });
    crash.join();
    EXPECT_LT(std::chrono::steady_clock::now() - start, std::chrono::seconds(5));
    SoundPumpLock.unlock();
    // Muted at once, nothing freed.
    EXPECT_EQ(SoundEngine.SoundReady, 1);
    EXPECT_NE(SampleSlotTable[60].deviceBuffer, 0);
    // Filled with 1, so that a 0 shows the mixer wrote silence; 32 stereo frames are 64 samples.
    std::vector<int16_t> out(64, 1);
    sys::AudioMix(out.data(), 32);
    EXPECT_EQ(out[0], 0);
}

TEST_F(SoundEngineTest, ShutdownOffTheMainThreadFreesWhenTheLockIsFree) {
    ASSERT_EQ(Load(61, 64), 0);
    std::thread crash([] { SoundShutdown(); });
    crash.join();
    EXPECT_EQ(SoundEngine.SoundReady, 0);
    EXPECT_EQ(sys::AudioNullLiveBuffers(), 0);
}

TEST_F(SoundEngineTest, PausedStreamStaysPausedAcrossFocus) {
    SoundStream& music = SoundStreamTable[5];
    // Builds a playing stream by hand from a buffer and flags, with no file behind it, as only
    // pause, focus and stop are tried.
    music.deviceBuffer = sys::AudioCreateBuffer(88200, 2, 44100, sys::AudioCapVolume);
    ASSERT_GT(music.deviceBuffer, 0);
    music.flags = 0x1016 | SoundPlaying;
    sys::AudioPlay(music.deviceBuffer, true);

    SoundTogglePause(5);
    EXPECT_EQ(music.flags & (SoundPlaying | SoundPaused), SoundPaused);
    SoundSuspendAll(0);
    SoundSuspendAll(1);
    EXPECT_FALSE(BufferPlaying(music.deviceBuffer));
    EXPECT_EQ(SoundGetStatus(5), SoundPaused);
    SoundTogglePause(5);
    EXPECT_TRUE(BufferPlaying(music.deviceBuffer));
    EXPECT_EQ(music.flags & (SoundPlaying | SoundPaused), SoundPlaying);

    // A playing stream stops with the focus and plays again with it, flags untouched.
    SoundSuspendAll(0);
    EXPECT_FALSE(BufferPlaying(music.deviceBuffer));
    EXPECT_EQ(music.flags & SoundPlaying, SoundPlaying);
    SoundSuspendAll(1);
    EXPECT_TRUE(BufferPlaying(music.deviceBuffer));

    // Stopping a stream frees its buffer and clears its flags, whereas a stopped sample keeps its
    // buffer and can be played again.
    SoundStop(5);
    EXPECT_EQ(music.deviceBuffer, 0);
    EXPECT_EQ(music.flags, 0);
}

TEST_F(SoundEngineTest, PumpTickSkipsWhileSuspendedOrLocked) {
    // Runs on this thread with the lock free; skipped without waiting otherwise.
    SoundPumpTick();
    SoundSuspendAll(0);
    // The suspension is lifted only after the join, so a tick that waited for the lock would hang
    // the case.
    std::thread pump([] { SoundPumpTick(); });
    pump.join();
    SoundSuspendAll(1);
    EXPECT_TRUE(PumpCouldRun());
}

TEST(SoundSilent, EveryOperationIsHarmlessWithoutADevice) {
    sys::AudioNullFailOpen(sys::AudioErrNoDevice);
    if (!Timers.TimersInitialised) InitTimers();
    EXPECT_EQ(SoundInit(nullptr, 44100), sys::AudioErrNoDevice);
    sys::AudioNullFailOpen(0);
    EXPECT_FALSE(SoundEngine.SoundDevice);
    EXPECT_EQ(SoundEngine.SoundReady, 0);
    const std::vector<uint8_t> pcm = Pcm(16, 5);
    EXPECT_EQ(SampleCreateBuffer(1, pcm.data(), 32, kSampleFlags, 22050), 1);
    const std::vector<uint8_t> wav =
        qftool::WriteWav({1, 22050, std::vector<int16_t>(16, 1), false, {}});
    EXPECT_EQ(SampleLoadWave(1, wav.data(), static_cast<uint32_t>(wav.size()), 0), 1);
    EXPECT_EQ(SamplePlay(1, 127, 128, 0), 1);
    // With an engine open, slot 0 gives 2. Without one the missing engine is noticed first, so the
    // result is 1.
    EXPECT_EQ(SamplePlay(0, 127, 128, 0), 1);
    for (SoundChannelId id : {0, 5, 6, kSampleChannel | 1}) {
        SoundSetVolume(id, 50);
        SoundSetPan(id, 50);
        SoundSetFrequency(id, 8000);
        SoundRewind(id, 0);
        SoundTogglePause(id);
        SoundHalt(id);
        SoundResume(id);
        SoundStop(id);
        EXPECT_EQ(SoundGetStatus(id), 0);
    }
    SampleFree(1);
    // With no device a suspension is not entered and the lock is not kept, so the pump can run
    // without a resumption.
    SoundSuspendAll(0);
    EXPECT_EQ(SoundEngine.SoundSuspended, 0);
    EXPECT_TRUE(PumpCouldRun());
    SoundSuspendAll(1);
    SoundPumpTick();
    SoundShutdown();
    SoundShutdown();
    EXPECT_EQ(sys::AudioNullLiveBuffers(), 0);
}

}  // namespace
