// The libav film decoder on the null video back end and the manual clock, on films the test
// writes with the writer.
#include <gtest/gtest.h>
#include <unistd.h>

#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <string>
#include <vector>

#include "sys/film.h"
#include "sys/film_manual.h"
#include "sys/film_writer.h"
#include "sys/timer.h"
#include "sys/window.h"

namespace {

namespace fs = std::filesystem;

constexpr int kW = 64, kH = 48, kFps = 10;
constexpr int kFrameMs = 1000 / kFps;

struct Rgb {
    int r, g, b;
};
const Rgb kColours[] = {{220, 30, 30}, {30, 200, 40}, {40, 50, 210}, {230, 230, 230}};

std::vector<uint8_t> Flat(Rgb top, Rgb bottom) {
    std::vector<uint8_t> p(static_cast<size_t>(kW) * kH * 3);
    for (int y = 0; y < kH; ++y)
        for (int x = 0; x < kW; ++x) {
            const Rgb c = y < kH / 2 ? top : bottom;
            uint8_t* d = &p[(static_cast<size_t>(y) * kW + x) * 3];
            d[0] = static_cast<uint8_t>(c.r);
            d[1] = static_cast<uint8_t>(c.g);
            d[2] = static_cast<uint8_t>(c.b);
        }
    return p;
}

// Four pictures of one colour each, then one split top and bottom.
sys::FilmWriterSpec Spec(sys::FilmCodec codec) {
    sys::FilmWriterSpec spec;
    spec.width = kW;
    spec.height = kH;
    spec.framesPerSecond = kFps;
    spec.codec = codec;
    for (const Rgb& c : kColours) spec.pictures.push_back(Flat(c, c));
    spec.pictures.push_back(Flat(kColours[0], kColours[2]));
    return spec;
}

bool Near(const uint8_t* got, Rgb want) {
    return std::abs(got[0] - want.r) <= 24 && std::abs(got[1] - want.g) <= 24 && std::abs(got[2] - want.b) <= 24;
}

// The colour at the top left and the bottom left of the picture on screen.
bool Shows(Rgb top, Rgb bottom) {
    std::vector<uint8_t> rgb;
    int w = 0, h = 0;
    if (!sys::FilmLastPicture(&rgb, &w, &h) || w != kW || h != kH) return false;
    return Near(&rgb[(static_cast<size_t>(4) * kW + 4) * 3], top) &&
           Near(&rgb[(static_cast<size_t>(kH - 4) * kW + 4) * 3], bottom);
}

int Notifications() {
    int n = 0;
    sys::Message m;
    while (sys::PeekMessage(&m)) {
        sys::GetMessage(&m);
        if (m.message == sys::WM_FILMNOTIFY) ++n;
    }
    return n;
}

class FilmAvTest : public ::testing::Test {
protected:
    void SetUp() override {
        char pattern[] = "/tmp/qf_film_XXXXXX";
        ASSERT_NE(mkdtemp(pattern), nullptr);
        dir_ = pattern;
        sys::ResetManualClock();
        sys::ResetMainWindow();
        sys::UseAvFilmOnNullBackend(true);
    }
    void TearDown() override {
        sys::FilmStop();
        sys::UseAvFilmOnNullBackend(false);
        sys::ResetMainWindow();
        fs::remove_all(dir_);
    }
    std::string Write(const std::string& name, const sys::FilmWriterSpec& spec) {
        const std::string path = dir_ + "/" + name;
        std::string error;
        EXPECT_TRUE(sys::WriteFilmAvi(path, spec, &error)) << error;
        return path;
    }
    std::string WriteBytes(const std::string& name, const std::string& bytes) {
        const std::string path = dir_ + "/" + name;
        std::ofstream(path, std::ios::binary) << bytes;
        return path;
    }
    static std::string Read(const std::string& path) {
        std::ifstream in(path, std::ios::binary);
        return std::string(std::istreambuf_iterator<char>(in), {});
    }
    // Services the film every `stepMs` until it completes; the steps taken, or -1.
    static int RunToEnd(int stepMs, int limit) {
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
        Notifications();
        const std::string path = Write("colours.avi", Spec(codec));
        ASSERT_TRUE(sys::FilmOpen(path.c_str(), 0));
        int w = 0, h = 0;
        ASSERT_TRUE(sys::FilmNativeSize(&w, &h));
        EXPECT_EQ(w, kW);
        EXPECT_EQ(h, kH);
        EXPECT_EQ(sys::FilmPicturesShown(), 0);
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
        sys::FilmService();
        EXPECT_TRUE(Shows(kColours[0], kColours[2]));  // the right way up
        EXPECT_EQ(sys::FilmNextEvent(), sys::FilmEventNone);
        sys::AdvanceManualClockMs(kFrameMs);
        sys::FilmService();
        EXPECT_EQ(sys::FilmNextEvent(), sys::FilmEventComplete);
        sys::FilmService();
        EXPECT_EQ(sys::FilmNextEvent(), sys::FilmEventNone);
        EXPECT_EQ(Notifications(), 1);
        sys::FilmStop();
    }
}

TEST_F(FilmAvTest, LatePicturesAreDroppedAndPauseHoldsTheClock) {
    const std::string path = Write("colours.avi", Spec(sys::FilmCodec::Mpeg4));
    ASSERT_TRUE(sys::FilmOpen(path.c_str(), 0));
    sys::FilmService();
    EXPECT_EQ(sys::FilmPicturesShown(), 1);
    sys::FilmSetPaused(true);
    sys::AdvanceManualClockMs(10 * kFrameMs);
    sys::FilmService();
    EXPECT_TRUE(Shows(kColours[0], kColours[0]));
    EXPECT_EQ(sys::FilmNextEvent(), sys::FilmEventNone);
    sys::FilmSetPaused(false);
    // Three pictures fall due at once: only the newest is shown.
    sys::AdvanceManualClockMs(3 * kFrameMs);
    sys::FilmService();
    EXPECT_EQ(sys::FilmPicturesShown(), 2);
    EXPECT_TRUE(Shows(kColours[3], kColours[3]));
}

TEST_F(FilmAvTest, FilmsFromMemoryAndCutShortEndAsCompletion) {
    const std::string whole = Read(Write("colours.avi", Spec(sys::FilmCodec::Mpeg4)));
    ASSERT_TRUE(sys::FilmOpenMemory(reinterpret_cast<const uint8_t*>(whole.data()), whole.size(), 0));
    EXPECT_GE(RunToEnd(kFrameMs / 2, 1000), 8);
    sys::FilmStop();
    for (size_t keep : {whole.size() * 3 / 4, whole.size() / 2}) {
        SCOPED_TRACE(keep);
        const std::string path = WriteBytes("cut.avi", whole.substr(0, keep));
        if (!sys::FilmOpen(path.c_str(), 0)) continue;  // failing at open is as good
        EXPECT_GE(RunToEnd(kFrameMs / 2, 1000), 0);
        sys::FilmStop();
    }
}

TEST_F(FilmAvTest, WhatIsNotAFilmFailsAtOpen) {
    std::string random(4096, '\0');
    for (size_t i = 0; i < random.size(); ++i) random[i] = static_cast<char>((i * 7919 + 13) & 0xFF);
    const std::string wav = std::string("RIFF\x24\0\0\0WAVEfmt ", 16) + std::string(24, '\1');
    fs::create_directories(dir_ + "/folder.avi");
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

}  // namespace
