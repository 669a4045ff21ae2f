// The libav film decoder on the null video and sound back ends and the manual clock, on films
// the test writes with the writer.
#include <gtest/gtest.h>
#include <unistd.h>

#include <algorithm>
#include <cmath>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <string>
#include <vector>

#include "sys/audio.h"
#include "sys/audio_manual.h"
#include "sys/film.h"
#include "sys/film_manual.h"
#include "sys/film_writer.h"
#include "sys/timer_manual.h"
#include "sys/video.h"
#include "sys/video_manual.h"
#include "sys/window.h"
#include "sys/window_manual.h"

namespace {

namespace fs = std::filesystem;

// Ten pictures a second gives a picture 100 ms, so the five-picture film below has them due at 0,
// 100, 200, 300 and 400 ms and its pictures end at 500 ms. The limits in the tests are worked out
// from these values.
constexpr int kW = 64, kH = 48, kFps = 10;
constexpr int kFrameMs = 1000 / kFps;

struct Rgb {
    int r, g, b;
};
// Two of these colours differ by at least 150 in some channel, far more than Near forgives, so a
// match names one colour.
const Rgb kColours[] = {{220, 30, 30}, {30, 200, 40}, {40, 50, 210}, {230, 230, 230}};

// Builds a packed RGB picture, top row first with no padding between rows: 64 * 48 * 3 = 9216
// bytes. Rows 0 to 23 take `top` and rows 24 to 47 take `bottom`.
std::vector<uint8_t> Flat(Rgb top, Rgb bottom) {
    std::vector<uint8_t> p(static_cast<size_t>(kW) * kH * 3);
    for (int y = 0; y < kH; ++y)
        for (int x = 0; x < kW; ++x) {
            const Rgb c = y < kH / 2 ? top : bottom;
            // Three bytes a pixel: x = 1, y = 2 starts at (2 * 64 + 1) * 3 = 387. The cast widens
            // the product before it is used as an index.
            uint8_t* d = &p[(static_cast<size_t>(y) * kW + x) * 3];
            d[0] = static_cast<uint8_t>(c.r);
            d[1] = static_cast<uint8_t>(c.g);
            d[2] = static_cast<uint8_t>(c.b);
        }
    return p;
}

// Four pictures of one colour each, then one split top and bottom.
sys::FilmWriterInput FilmInput(sys::FilmCodec codec) {
    sys::FilmWriterInput input;
    input.width = kW;
    input.height = kH;
    input.framesPerSecond = kFps;
    input.codec = codec;
    for (const Rgb& c : kColours) input.pictures.push_back(Flat(c, c));
    // A picture of one colour looks the same upside down; this one shows whether the rows arrive
    // in the right order.
    input.pictures.push_back(Flat(kColours[0], kColours[2]));
    return input;
}

// MPEG-4 is lossy, so each channel may be off by 24 either way: a wanted 220 accepts 196 to 244.
bool Near(const uint8_t* got, Rgb want) {
    return std::abs(got[0] - want.r) <= 24 && std::abs(got[1] - want.g) <= 24 &&
           std::abs(got[2] - want.b) <= 24;
}

// The colour at the top left and the bottom left of the picture the video layer was given.
bool Shows(Rgb top, Rgb bottom) {
    // The samples lie four pixels in from the edges, at rows 4 and 44, well away from the colour
    // change at row 24. `outside` is only scratch space for the size check: column 63 must exist
    // and column 64 must not, which fixes the width at 64.
    uint8_t high[3], low[3], outside[3];
    if (!sys::NullVideoFilmPixel(4, 4, high) || !sys::NullVideoFilmPixel(4, kH - 4, low))
        return false;
    // The whole picture, at its native size.
    if (!sys::NullVideoFilmPixel(kW - 1, kH - 1, outside) ||
        sys::NullVideoFilmPixel(kW, 0, outside))
        return false;
    return Near(high, top) && Near(low, bottom);
}

// A running count, so tests take it before and after and compare the difference.
int FilmPresents() {
    return sys::NullVideoState().filmPresents;
}

// Empties the message queue and counts the film's notifications in it. Other messages are thrown
// away, and a second call in a row counts from an empty queue.
int Notifications() {
    int n = 0;
    sys::Message m;
    while (sys::PeekMessage(&m)) {
        sys::GetMessage(&m);
        if (m.message == sys::WM_FILMNOTIFY) ++n;
    }
    return n;
}

// Gives each test its own directory, a reset clock, window and display, and the libav decoder
// switched on over the null back end. The helpers write films into that directory and step the
// clock by hand, so no test waits for real time.
class FilmAvTest : public ::testing::Test {
protected:
    void SetUp() override {
        // mkdtemp writes the chosen name over the X characters, so this has to be a writable array
        // and not a pointer to a literal.
        char pattern[] = "/tmp/qf_film_XXXXXX";
        ASSERT_NE(mkdtemp(pattern), nullptr);
        dir_ = pattern;
        sys::ResetManualClock();
        sys::ResetMainWindow();
        sys::NullVideoReset();
        ASSERT_EQ(sys::CreatePrimarySurface(640, 480), 0);
        sys::UseAvFilmOnNullBackend(true);
    }
    void TearDown() override {
        // A failed ASSERT leaves the test early with its film still open, so the film is stopped
        // here before the decoder is switched back and its file removed.
        sys::FilmStop();
        sys::UseAvFilmOnNullBackend(false);
        sys::ResetMainWindow();
        sys::NullVideoReset();
        fs::remove_all(dir_);
    }
    std::string Write(const std::string& name, const sys::FilmWriterInput& input) {
        const std::string path = dir_ + "/" + name;
        std::string error;
        // EXPECT and not ASSERT, because ASSERT needs a function that returns void. After a failed
        // write the path is still returned and the test runs on.
        EXPECT_TRUE(sys::WriteFilmAvi(path, input, &error)) << error;
        return path;
    }
    std::string WriteBytes(const std::string& name, const std::string& bytes) {
        const std::string path = dir_ + "/" + name;
        // The unnamed stream is destroyed at the end of this statement, which flushes and closes
        // the file, so the caller can open the film at once.
        std::ofstream(path, std::ios::binary) << bytes;
        return path;
    }
    static std::string Read(const std::string& path) {
        std::ifstream in(path, std::ios::binary);
        return std::string(std::istreambuf_iterator<char>(in), {});
    }
    // Services the film every `stepMs` until it completes; the steps taken, or -1.
    static int RunToEnd(int stepMs, int limit) {
        // The film is serviced before the clock moves, so a result of n means the end was seen n *
        // stepMs after the first service; 0 means at the first. The limit stops a film that never
        // ends. No sound is mixed here, unlike in Play.
        for (int step = 0; step < limit; ++step) {
            sys::FilmService();
            if (sys::FilmNextEvent() == sys::FilmEventComplete) return step;
            sys::AdvanceManualClockMs(stepMs);
        }
        return -1;
    }
    std::string dir_;
};

TEST_F(FilmAvTest, PicturesAppearEachAtItsTimeAndTheEndComesOnce) {
    for (sys::FilmCodec codec : {sys::FilmCodec::RawBgr, sys::FilmCodec::Mpeg4}) {
        SCOPED_TRACE(codec == sys::FilmCodec::RawBgr ? "raw" : "mpeg4");
        // Discards what the set-up or the previous codec's pass left in the queue, so that the
        // count at the end belongs to this film alone.
        Notifications();
        const std::string path = Write("colours.avi", FilmInput(codec));
        ASSERT_TRUE(sys::FilmOpen(path.c_str(), 0));
        int w = 0, h = 0;
        ASSERT_TRUE(sys::FilmNativeSize(&w, &h));
        EXPECT_EQ(w, kW);
        EXPECT_EQ(h, kH);
        // Opening decides the size but shows nothing; the first picture comes with the first
        // service.
        EXPECT_EQ(sys::FilmPicturesShown(), 0);
        const int presentsBefore = FilmPresents();
        // Each turn services the film at i * 100 ms and again 99 ms later, then moves the last
        // millisecond to the next picture's time.
        for (int i = 0; i < 4; ++i) {
            SCOPED_TRACE(i);
            sys::FilmService();
            EXPECT_TRUE(Shows(kColours[i], kColours[i]));
            EXPECT_EQ(sys::FilmPicturesShown(), i + 1);
            // Never early: just before the next picture's time the picture stands.
            sys::AdvanceManualClockMs(kFrameMs - 1);
            sys::FilmService();
            EXPECT_TRUE(Shows(kColours[i], kColours[i]));
            sys::AdvanceManualClockMs(1);
        }
        // The clock stands at 400 ms, when the fifth picture is due. This is the ninth service,
        // yet only five presents are expected.
        sys::FilmService();
        EXPECT_TRUE(Shows(kColours[0], kColours[2]));  // the right way up
        // One present a picture: a picture that stands is not presented again.
        EXPECT_EQ(FilmPresents() - presentsBefore, 5);
        EXPECT_EQ(sys::FilmNextEvent(), sys::FilmEventNone);
        // The last picture also gets its full 100 ms, so the end falls at 500 ms and not when that
        // picture appears.
        sys::AdvanceManualClockMs(kFrameMs);
        sys::FilmService();
        EXPECT_EQ(sys::FilmNextEvent(), sys::FilmEventComplete);
        // A further service after the end must not report it again, neither as an event nor as a
        // window message.
        sys::FilmService();
        EXPECT_EQ(sys::FilmNextEvent(), sys::FilmEventNone);
        EXPECT_EQ(Notifications(), 1);
        sys::FilmStop();
    }
}

TEST_F(FilmAvTest, LatePicturesAreDroppedAndPauseHoldsTheClock) {
    const std::string path = Write("colours.avi", FilmInput(sys::FilmCodec::Mpeg4));
    ASSERT_TRUE(sys::FilmOpen(path.c_str(), 0));
    sys::FilmService();
    EXPECT_EQ(sys::FilmPicturesShown(), 1);
    sys::FilmSetPaused(true);
    // A full second, twice the film's length: if the clock ran on during the pause, the film would
    // be over.
    sys::AdvanceManualClockMs(10 * kFrameMs);
    sys::FilmService();
    EXPECT_TRUE(Shows(kColours[0], kColours[0]));
    EXPECT_EQ(sys::FilmNextEvent(), sys::FilmEventNone);
    sys::FilmSetPaused(false);
    // Three pictures fall due at once: only the newest is shown.
    sys::AdvanceManualClockMs(3 * kFrameMs);
    sys::FilmService();
    // The pictures of 100, 200 and 300 ms are all due, but the count covers shown pictures only,
    // so it goes from 1 to 2 and the fourth colour is on screen.
    EXPECT_EQ(sys::FilmPicturesShown(), 2);
    EXPECT_TRUE(Shows(kColours[3], kColours[3]));
}

TEST_F(FilmAvTest, FilmsFromMemoryAndCutShortEndAsCompletion) {
    const std::string whole = Read(Write("colours.avi", FilmInput(sys::FilmCodec::Mpeg4)));
    ASSERT_TRUE(
        sys::FilmOpenMemory(reinterpret_cast<const uint8_t*>(whole.data()), whole.size(), 0));
    // 500 ms in steps of 50 ms is about ten steps. The lower bound of 8 catches an end reported
    // too early, and -1 for no end fails it too.
    EXPECT_GE(RunToEnd(kFrameMs / 2, 1000), 8);
    sys::FilmStop();
    for (size_t keep : {whole.size() * 3 / 4, whole.size() / 2}) {
        SCOPED_TRACE(keep);
        const std::string path = WriteBytes("cut.avi", whole.substr(0, keep));
        if (!sys::FilmOpen(path.c_str(), 0)) continue;  // failing at open is as good
        // How much of a cut film plays is left open; what matters is that it reaches completion
        // and does not return -1.
        EXPECT_GE(RunToEnd(kFrameMs / 2, 1000), 0);
        sys::FilmStop();
    }
}

TEST_F(FilmAvTest, WhatIsNotAFilmFailsAtOpen) {
    std::string random(4096, '\0');
    // A fixed formula gives the same bytes on every run: 13, then 252, and so on. The factor is
    // odd, so all 256 byte values occur before the pattern repeats.
    for (size_t i = 0; i < random.size(); ++i)
        random[i] = static_cast<char>((i * 7919 + 13) & 0xFF);
    // The length 16 must be given because the literal contains zero bytes; without it the string
    // would stop after "RIFF\x24". With the 24 filler bytes the file is 40 bytes long.
    const std::string wav = std::string("RIFF\x24\0\0\0WAVEfmt ", 16) + std::string(24, '\1');
    fs::create_directories(dir_ + "/folder.avi");
    // The list runs from files that cannot be opened to files that open but hold no film. The
    // longest name has 304 characters, over the 255 bytes that common Linux file systems allow.
    const struct {
        const char* what;
        std::string path;
    } cases[] = {
        {"missing", dir_ + "/missing.avi"},
        {"empty", WriteBytes("empty.avi", "")},
        {"random bytes", WriteBytes("random.avi", random)},
        {"another container", WriteBytes("sound.avi", wav)},
        {"a folder", dir_ + "/folder.avi"},
        {"name too long", dir_ + "/" + std::string(300, 'n') + ".avi"},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.what);
        EXPECT_FALSE(sys::FilmOpen(c.path.c_str(), 0));
        EXPECT_FALSE(sys::FilmIsOpen());
    }
}

// ---- sound ----

constexpr int kTrackRate = 22050;
// One cycle is exactly 22050 / 441 = 50 samples of the track, so a full second holds 441 whole
// cycles.
constexpr int kToneHz = 441;
// The peak sample value, far enough below the 16-bit limit of 32767 to leave room for overshoot in
// resampling.
constexpr int kTone = 8000;
constexpr int kStepMs = 10;
constexpr int kFrameFrames = sys::kAudioOutputRate / kFps;  // output frames in a picture's time

std::vector<int16_t> Tone(double seconds) {
    std::vector<int16_t> pcm(static_cast<size_t>(seconds * kTrackRate));
    // The product is a double from its first factor on, so dividing by kTrackRate loses no
    // fraction.
    for (size_t i = 0; i < pcm.size(); ++i)
        pcm[i] = static_cast<int16_t>(
            std::lround(kTone * std::sin(2 * M_PI * kToneHz * i / kTrackRate)));
    return pcm;
}

// The colour film with a 22050 Hz mono tone of `seconds` (no pictures when `pictures` is 0).
sys::FilmWriterInput WithTone(double seconds, size_t pictures = 5) {
    sys::FilmWriterInput input = FilmInput(sys::FilmCodec::Mpeg4);
    // Keeps the first `pictures` of the five. A larger count would append empty pictures, so a
    // longer film has to add its own, as the timing test does.
    input.pictures.resize(pictures);
    input.soundRate = kTrackRate;
    input.soundChannels = 1;
    input.sound = Tone(seconds);
    return input;
}

// What Play measured. Positions are in frames, one left and one right sample each, counted from
// the start of that Play call and not from the start of the film.
struct Heard {
    std::vector<int16_t> pcm;  // stereo output frames
    int steps = -1;            // service steps until the end, -1 when it never came
    // The first and last frame that is not silent, and the loudest sample.
    long first = -1, last = -1;
    int peak = 0;
    bool sidesEqual = true;
    // Sign changes on the left side, two for each cycle, which gives the pitch and so the playing
    // speed.
    int crossings = 0;
};

// Adds an open null sound output to the film fixture. The output is filled only when a test calls
// AudioMix, so a test can run the sound slower than the clock or not at all.
class FilmSoundTest : public FilmAvTest {
protected:
    void SetUp() override {
        FilmAvTest::SetUp();
        sys::AudioNullFailOpen(0);
        ASSERT_EQ(sys::AudioOpen(sys::kAudioOutputRate), 0);
    }
    void TearDown() override {
        // The base class stops the film first, while the output it plays to is still open.
        FilmAvTest::TearDown();
        sys::AudioClose();
    }
    // Services the film, moving the clock kStepMs and the sound output `playMs` a step.
    static Heard Play(int limit, int playMs = kStepMs) {
        Heard h;
        std::vector<int16_t> chunk;
        // The step that sees the end is still mixed before the loop stops, so sound left at that
        // moment is recorded too.
        for (int step = 0; step < limit && h.steps < 0; ++step) {
            sys::FilmService();
            if (sys::FilmNextEvent() == sys::FilmEventComplete) h.steps = step;
            sys::AdvanceManualClockMs(kStepMs);
            // Multiplying by playMs before dividing by 1000 keeps the short times from rounding to
            // nothing. The last factor is for two sides, and the zeros make a chunk silent unless
            // the mixer writes to it.
            chunk.assign(static_cast<size_t>(sys::kAudioOutputRate) * playMs / 1000 * 2, 0);
            // The mixer counts frames, not samples, hence the half.
            sys::AudioMix(chunk.data(), static_cast<int>(chunk.size() / 2));
            h.pcm.insert(h.pcm.end(), chunk.begin(), chunk.end());
        }
        for (size_t i = 0; i + 1 < h.pcm.size(); i += 2) {
            const int16_t l = h.pcm[i], r = h.pcm[i + 1];
            if (l != r) h.sidesEqual = false;
            // Only non-zero samples move the marks, so silence before and after the track does not
            // count towards its length. i / 2 turns a sample index into a frame index.
            if (l != 0) {
                if (h.first < 0) h.first = static_cast<long>(i / 2);
                h.last = static_cast<long>(i / 2);
            }
            h.peak = std::max(h.peak, std::abs(static_cast<int>(l)));
            // Compares with the left sample one frame earlier. Zero counts as not negative, so
            // going from silence to a positive sample is no crossing.
            if (i >= 2 && (h.pcm[i - 2] < 0) != (l < 0)) ++h.crossings;
        }
        return h;
    }
};

TEST_F(FilmSoundTest, A22050MonoTrackArrivesAs44100StereoAsLongAsTheTrack) {
    constexpr double kSeconds = 1.0;
    const std::string path = Write("tone.avi", WithTone(kSeconds));
    ASSERT_TRUE(sys::FilmOpen(path.c_str(), 0));
    const Heard h = Play(500);
    ASSERT_GE(h.steps, 0);
    EXPECT_TRUE(h.sidesEqual);
    EXPECT_NEAR(h.peak, kTone, kTone / 10);
    ASSERT_GE(h.first, 0);
    EXPECT_LT(h.first, kFrameFrames);
    // As long as the track within a picture's time; played at the right speed.
    EXPECT_NEAR(static_cast<double>(h.last - h.first), kSeconds * sys::kAudioOutputRate,
                kFrameFrames);
    // 2 * 441 * 1 s = 882 crossings are expected; half or double the speed would be far outside
    // the 8 allowed.
    EXPECT_NEAR(h.crossings, 2 * kToneHz * kSeconds, 8);
    // The end comes after the sound, not at the last picture (half a second in).
    EXPECT_GE(h.steps * kStepMs, static_cast<int>(kSeconds * 1000) - kFrameMs);
    // Together the bounds allow 900 to 1200 ms, while the pictures alone end at 500 ms.
    EXPECT_LE(h.steps * kStepMs, static_cast<int>(kSeconds * 1000) + 2 * kFrameMs);
    EXPECT_EQ(Notifications(), 1);
}

TEST_F(FilmSoundTest, TheVolumeIsTheFilmsInHundredthsOfADecibel) {
    const std::string path = Write("tone.avi", WithTone(0.3));
    // The gain is 10 to the power of volume / 2000: -2000 gives 0.1 and -602 gives 0.5. At -10000
    // a peak of 8000 becomes 0.08, which rounds to silence.
    const struct {
        int volume;
        double gain;
    } cases[] = {{0, 1.0}, {-602, 0.5}, {-2000, 0.1}, {-10000, 0.0}};
    for (const auto& c : cases) {
        SCOPED_TRACE(c.volume);
        ASSERT_TRUE(sys::FilmOpen(path.c_str(), c.volume));
        const Heard h = Play(200);
        EXPECT_NEAR(h.peak, kTone * c.gain, kTone / 20 + 2);
        sys::FilmStop();
    }
    // Stopping each of the four films has to release its sound buffer.
    EXPECT_EQ(sys::AudioNullLiveBuffers(), 0);
}

TEST_F(FilmSoundTest, PauseStopsTheSoundAndTheClockAndRunGoesOnFromThere) {
    const std::string path = Write("tone.avi", WithTone(1.0));
    ASSERT_TRUE(sys::FilmOpen(path.c_str(), 0));
    Play(20);
    sys::FilmSetPaused(true);
    const int shown = sys::FilmPicturesShown();
    // Half a second of steps during the pause: the mixer must get silence, no end may come and no
    // further picture may be shown.
    const Heard paused = Play(50);
    EXPECT_EQ(paused.peak, 0);
    EXPECT_EQ(paused.steps, -1);
    EXPECT_EQ(sys::FilmPicturesShown(), shown);
    sys::FilmSetPaused(false);
    const Heard rest = Play(500);
    ASSERT_GE(rest.steps, 0);
    EXPECT_NEAR(rest.peak, kTone, kTone / 10);
    // What was left: the second before the pause took 20 steps of it.
    EXPECT_NEAR(static_cast<double>(rest.last - rest.first), 0.8 * sys::kAudioOutputRate,
                kFrameFrames);
}

TEST_F(FilmSoundTest, ThePictureKeepsTimeWithTheSound) {
    // Eight pictures, the sound as long; the output plays half as fast as the clock runs.
    sys::FilmWriterInput input = WithTone(0.8, 0);
    input.pictures.clear();
    // Eight pictures of 100 ms match the 0.8 s of sound, so neither runs out during the part that
    // is played.
    for (int i = 0; i < 8; ++i) input.pictures.push_back(Flat(kColours[i % 4], kColours[i % 4]));
    const std::string path = Write("tone.avi", input);
    ASSERT_TRUE(sys::FilmOpen(path.c_str(), 0));
    // Each step is serviced before it is mixed, so the last service comes with 39 * 5 = 195 ms of
    // sound played, right at the change from the second picture to the third. The bounds below
    // leave room for that.
    Play(40, kStepMs / 2);  // 400 ms of clock, 200 ms of sound played
    // The picture of 200 ms (the third), give or take one.
    const int shown = sys::FilmPicturesShown();
    EXPECT_GE(shown, 2);
    EXPECT_LE(shown, 4);
}

TEST_F(FilmSoundTest, AnOutputThatDoesNotPlayNeverHoldsThePictureBack) {
    const std::string path = Write("tone.avi", WithTone(1.0));
    ASSERT_TRUE(sys::FilmOpen(path.c_str(), 0));
    // Nothing mixes: the pictures still come at their times and the end when the sound's
    // time has passed.
    const int steps = RunToEnd(kStepMs, 500);
    EXPECT_GE(steps * kStepMs, 1000 - kFrameMs);
    EXPECT_LE(steps * kStepMs, 1000 + 2 * kFrameMs);
}

TEST_F(FilmSoundTest, SoundOnlyPicturesOnlyAndSilentMode) {
    {
        SCOPED_TRACE("sound only");
        const std::string path = Write("sound.avi", WithTone(0.5, 0));
        ASSERT_TRUE(sys::FilmOpen(path.c_str(), 0));
        int w = 0, h = 0;
        // Without a picture track there is no size to report, but the film still opens and plays.
        EXPECT_FALSE(sys::FilmNativeSize(&w, &h));
        const Heard heard = Play(300);
        ASSERT_GE(heard.steps, 0);
        EXPECT_NEAR(heard.peak, kTone, kTone / 10);
        EXPECT_NEAR(static_cast<double>(heard.last - heard.first), 0.5 * sys::kAudioOutputRate,
                    kFrameFrames);
        sys::FilmStop();
    }
    {
        SCOPED_TRACE("pictures only");
        const std::string path = Write("pictures.avi", FilmInput(sys::FilmCodec::Mpeg4));
        ASSERT_TRUE(sys::FilmOpen(path.c_str(), 0));
        EXPECT_EQ(sys::AudioNullLiveBuffers(), 0);
        const Heard heard = Play(300);
        EXPECT_GE(heard.steps, 0);
        EXPECT_EQ(heard.peak, 0);
        sys::FilmStop();
    }
    {
        SCOPED_TRACE("silent mode");
        // Closed before the film is opened, so the film starts with no output at all and its end
        // has to come from the manual clock.
        sys::AudioClose();
        const std::string path = Write("tone.avi", WithTone(0.6));
        ASSERT_TRUE(sys::FilmOpen(path.c_str(), 0));
        const int steps = RunToEnd(kStepMs, 500);
        EXPECT_GE(steps * kStepMs, 600 - kFrameMs);
        EXPECT_LE(steps * kStepMs, 600 + 2 * kFrameMs);
    }
}

TEST_F(FilmSoundTest, FilmsOverALimitFailAtOpen) {
    sys::FilmWriterInput lowRate = WithTone(0.2);
    lowRate.soundRate = 2000;
    // 400 samples at 2000 Hz are the same 0.2 s, so the rate is the only thing changed.
    lowRate.sound.resize(400);
    sys::FilmWriterInput wide;
    // Just over the width limit but only two rows high, which keeps the file small and leaves the
    // height out of the question.
    wide.width = sys::kFilmMaxPicture + 2;
    wide.height = 2;
    wide.codec = sys::FilmCodec::RawBgr;
    wide.pictures.assign(
        2, std::vector<uint8_t>(static_cast<size_t>(wide.width) * wide.height * 3, 90));
    const struct {
        const char* what;
        sys::FilmWriterInput input;
    } cases[] = {{"sound rate below the least", lowRate}, {"picture too wide", wide}};
    for (const auto& c : cases) {
        SCOPED_TRACE(c.what);
        const std::string path = Write("over.avi", c.input);
        EXPECT_FALSE(sys::FilmOpen(path.c_str(), 0));
        EXPECT_FALSE(sys::FilmIsOpen());
        // A film refused because of its pictures or its sound must not leave a buffer behind.
        EXPECT_EQ(sys::AudioNullLiveBuffers(), 0);
    }
}

TEST_F(FilmAvTest, ThePictureIsPresentedAgainWhenTheOutputNeedsIt) {
    const std::string path = Write("colours.avi", FilmInput(sys::FilmCodec::RawBgr));
    ASSERT_TRUE(sys::FilmOpen(path.c_str(), 0));
    sys::FilmService();
    // The clock does not move until the pause below, so the first picture stays due and a later
    // rise in this count can only be a repaint.
    const int first = FilmPresents();
    sys::FilmService();
    EXPECT_EQ(FilmPresents(), first);
    const struct {
        const char* what;
        // The lambdas capture nothing and so convert to plain function pointers. An ASSERT in one
        // leaves only that lambda; the test itself goes on.
        void (*cause)();
    } cases[] = {
        {"exposed", [] { sys::NullVideoInvalidate(); }},
        {"renderer made again", [] { ASSERT_EQ(sys::VideoRestoreAllSurfaces(), 0); }},
        {"display made again", [] { ASSERT_EQ(sys::CreatePrimarySurface(800, 600), 0); }},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.what);
        const int before = FilmPresents();
        c.cause();
        sys::FilmService();
        EXPECT_EQ(FilmPresents(), before + 1);
        EXPECT_TRUE(Shows(kColours[0], kColours[0]));
        // One present satisfies the request, so the next service must not paint again.
        sys::FilmService();
        EXPECT_EQ(FilmPresents(), before + 1);
    }
    // Paused, the last picture stays and is repainted when needed.
    sys::FilmSetPaused(true);
    sys::NullVideoInvalidate();
    // 500 ms is the whole length of the film, so the first colour still showing proves that the
    // repaint did not move a paused film on.
    sys::AdvanceManualClockMs(5 * kFrameMs);
    sys::FilmService();
    EXPECT_TRUE(Shows(kColours[0], kColours[0]));
    EXPECT_FALSE(sys::VideoFilmNeedsRepaint());
}

}  // namespace
