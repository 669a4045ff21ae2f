// The film's picture on the real back end under SDL's dummy video driver: it fills the view's
// output rectangle in a window and in full screen, whatever the film's own shape, and comes
// back after a renderer reset and after the display is made again.
#include <gtest/gtest.h>
#include <unistd.h>

#include <filesystem>
#include <string>
#include <vector>

#include "display_sdl_fixture.h"
#include "sys/film.h"
#include "sys/film_writer.h"
#include "sys/video_manual.h"

namespace {

using namespace display_sdl;

// A film of 2:1 pictures, four flat quadrants each, stretched to the 4:3 view.
constexpr int kFilmW = 64, kFilmH = 32;

std::string WriteQuadrantFilm(const std::string& dir) {
    sys::FilmWriterInput input;
    input.width = kFilmW;
    input.height = kFilmH;
    input.framesPerSecond = 10;
    input.codec = sys::FilmCodec::RawBgr;
    std::vector<uint8_t> picture(static_cast<size_t>(kFilmW) * kFilmH * 3);
    for (int y = 0; y < kFilmH; ++y)
        for (int x = 0; x < kFilmW; ++x) {
            const uint32_t c = kQuadrantArgb[(y < kFilmH / 2 ? 0 : 2) + (x < kFilmW / 2 ? 0 : 1)];
            uint8_t* p = &picture[(static_cast<size_t>(y) * kFilmW + x) * 3];
            p[0] = static_cast<uint8_t>(c >> 16);
            p[1] = static_cast<uint8_t>(c >> 8);
            p[2] = static_cast<uint8_t>(c);
        }
    input.pictures.assign(20, picture);
    const std::string path = dir + "/quadrants.avi";
    std::string error;
    EXPECT_TRUE(sys::WriteFilmAvi(path, input, &error)) << error;
    return path;
}

class FilmSdlTest : public DisplaySdlTest {
protected:
    void SetUp() override {
        DisplaySdlTest::SetUp();
        if (IsSkipped()) return;
        char pattern[] = "/tmp/qf_film_sdl_XXXXXX";
        ASSERT_NE(mkdtemp(pattern), nullptr);
        dir_ = pattern;
    }
    void TearDown() override {
        sys::FilmStop();
        DisplaySdlTest::TearDown();
        if (!dir_.empty()) std::filesystem::remove_all(dir_);
    }
    // The output of the film's next present.
    static Output FilmPresentAndRead() {
        Output out;
        sys::VideoCaptureNextPresent();
        sys::FilmService();
        if (!sys::VideoCapturedOutput(&out.pixels, &out.w, &out.h)) {
            ADD_FAILURE() << "the film presented nothing";
            out = Output{};
        }
        return out;
    }
    std::string dir_;
};

TEST_F(FilmSdlTest, ThePictureFillsTheViewInAWindowAndInFullScreenAndAfterAReset) {
    ASSERT_EQ(Start(1, 640, 480), 0);
    sys::VideoSetTestWindowSize(window_, 1000, 480);
    ASSERT_TRUE(sys::FilmOpen(WriteQuadrantFilm(dir_).c_str(), 0));
    {
        SCOPED_TRACE("window of another aspect: black bars left and right");
        const Output out = FilmPresentAndRead();
        ASSERT_EQ(out.w, 1000);
        const sys::VideoRect r = sys::VideoOutputRect();
        EXPECT_EQ(r.left, 180);
        EXPECT_EQ(r.right, 820);
        ExpectViewAt(out, r);
    }
    {
        SCOPED_TRACE("display made again, in full screen");
        ASSERT_EQ(ChangeDisplayMode(0, 0, 0), 0);
        ASSERT_EQ(DisplayMode.DisplayModeFlags, 2);
        ASSERT_TRUE(sys::VideoFilmNeedsRepaint());
        const Output out = FilmPresentAndRead();
        ASSERT_GT(out.w, 0);
        ExpectViewAt(out, sys::FitViewRect(out.w, out.h, 640, 480));
    }
    {
        SCOPED_TRACE("renderer reset");
        // The game presents nothing during a film: the film's own present restores the renderer.
        sys::VideoPushDeviceReset();
        const Output out = FilmPresentAndRead();
        ASSERT_GT(out.w, 0);
        ExpectViewAt(out, sys::FitViewRect(out.w, out.h, 640, 480));
    }
}

}  // namespace
