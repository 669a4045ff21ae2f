/*
 * Checks how a screenshot gets its number, its file name and its 24-bit BMP bytes, first through
 * plain functions and then through real files. The encoder builds a whole file in memory from
 * RGB565 pixels, and SaveScreenshot puts it on disk under the next number. The file tests depend
 * on directory contents, so one saved shot changes the name of the next.
 */
#include "game/screenshot.h"

#include <gtest/gtest.h>
#include <unistd.h>

#include <algorithm>
#include <filesystem>
#include <string>
#include <tuple>
#include <vector>

#include "../common/io_fixture.h"
#include "platform/directory_listing.h"
#include "qftool/image_writers.h"
#include "sys/app_manual.h"

namespace {

struct NameCase {
    const char* what;
    std::vector<std::string> names;
    int expected;
};

// The name that sorts last decides: its leading digits plus 1 give the candidate, and a taken
// candidate moves up. With shot.bmp, 1 and 2 present, shot has no digits and gives 1, but 1 and 2
// are taken, so 3. In the non-ASCII row the byte 0xC3 must compare as unsigned; as a negative char
// it would sort below the digits and the answer would be 6.
TEST(ScreenshotName, NextNumberTable) {
    const NameCase cases[] = {
        {"no file", {}, 0},
        {"one numbered", {"00000007.BMP"}, 8},
        {"highest sorting wins", {"00000003.BMP", "00000010.bmp", "00000002.BMP"}, 11},
        {"a letter name sorts above and restarts at 1", {"00000007.BMP", "shot.bmp"}, 1},
        {"restart never overwrites", {"shot.bmp", "00000001.BMP", "00000002.BMP"}, 3},
        {"taken in another case", {"zz.bmp", "00000001.bmp"}, 2},
        {"digits then text", {"42abc.bmp"}, 43},
        {"a name below \"0\" counts as none", {"!x.bmp"}, 0},
        {"a long digit run stays in range", {"99999999999999999999999.bmp"}, 1000000000},
        {"non-ASCII bytes", {"\xC3\xA9t\xC3\xA9.BMP", "00000005.BMP"}, 1},
    };
    for (const NameCase& c : cases) EXPECT_EQ(NextScreenshotNumber(c.names), c.expected) << c.what;
}

TEST(ScreenshotName, FormatsEightDigits) {
    char name[kScreenshotNameSize];
    ScreenshotName(0, name);
    EXPECT_STREQ(name, "00000000.BMP");
    ScreenshotName(1234, name);
    EXPECT_STREQ(name, "00001234.BMP");
    // Eight digits are a minimum width, not a limit. This number takes ten, so the buffer needs 10
    // digits, 4 characters of extension and the terminator, 15 bytes.
    ScreenshotName(1000000000, name);
    EXPECT_STREQ(name, "1000000000.BMP");
}

// Reads four bytes as a little-endian number; at + 3 must lie inside b. The top byte is cast
// before its shift because a value from 128 up would not fit a signed int afterwards.
uint32_t U32(const std::vector<uint8_t>& b, size_t at) {
    return b[at] | (b[at + 1] << 8) | (b[at + 2] << 16) | (static_cast<uint32_t>(b[at + 3]) << 24);
}

TEST(ScreenshotEncoder, HeaderAndSizesAtBothResolutions) {
    // 54 header bytes plus 3 per pixel: 640 x 480 x 3 + 54 = 921654. Rows of 1920 and 2400 bytes
    // divide by 4, so these sizes contain no padding.
    for (auto [w, h, size] : {std::tuple{640, 480, 921654u}, std::tuple{800, 600, 1440054u}}) {
        std::vector<uint16_t> pixels(static_cast<size_t>(w) * h, 0x1234);
        std::vector<uint8_t> file = EncodeBmp24(w, h, pixels.data(), w);
        ASSERT_EQ(file.size(), size);
        EXPECT_EQ(file[0], 'B');
        EXPECT_EQ(file[1], 'M');
        EXPECT_EQ(U32(file, 2), size);
        EXPECT_EQ(U32(file, 6), 0u);
        EXPECT_EQ(U32(file, 10), 54u);
        EXPECT_EQ(U32(file, 14), 40u);
        EXPECT_EQ(U32(file, 18), static_cast<uint32_t>(w));
        EXPECT_EQ(U32(file, 22), static_cast<uint32_t>(h));
        EXPECT_EQ(file[26] | (file[27] << 8), 1);
        EXPECT_EQ(file[28] | (file[29] << 8), 24);
        for (size_t k = 30; k < 54; ++k) EXPECT_EQ(file[k], 0) << k;
    }
}

TEST(ScreenshotEncoder, PixelConversionBottomUpWithPadding) {
    // 3 x 2: rows of 9 bytes padded to 12.
    const uint16_t pixels[] = {0xF800, 0x07E0, 0x001F,  // top row: red, green, blue
                               0xFFFF, 0x0000, 0x8410};
    std::vector<uint8_t> file = EncodeBmp24(3, 2, pixels, 3);
    ASSERT_EQ(file.size(), 54u + 2 * 12);
    const std::vector<uint8_t> bottom(file.begin() + 54, file.begin() + 66);
    const std::vector<uint8_t> top(file.begin() + 66, file.end());
    // Pixels are stored blue, green, red, and channels are shifted up with zero low bits: 31
    // becomes 248 and 63 becomes 252, not 255. 0x8410 holds 16, 32, 16 and gives 128 three times.
    EXPECT_EQ(bottom, (std::vector<uint8_t>{248, 252, 248, 0, 0, 0, 128, 128, 128, 0, 0, 0}));
    EXPECT_EQ(top, (std::vector<uint8_t>{0, 0, 248, 0, 252, 0, 248, 0, 0, 0, 0, 0}));
}

TEST(ScreenshotEncoder, EmptyPictureGivesNothing) {
    uint16_t p = 0;
    EXPECT_TRUE(EncodeBmp24(0, 5, &p, 1).empty());
    EXPECT_TRUE(EncodeBmp24(1, 1, nullptr, 1).empty());
}

class ScreenshotFileTest : public IoFixture {};

TEST_F(ScreenshotFileTest, ListingMatchesAnyCaseAndSkipsDirectories) {
    Write("a.bmp", "x");
    Write("B.BMP", "x");
    Write("c.Bmp", "x");
    Write("d.png", "x");
    std::filesystem::create_directories(Path("dir.bmp"));
    std::vector<std::string> names = ListFilesWithExtension(".bmp");
    // Sorting makes the comparison independent of the listing's order; capital B comes before a in
    // byte order.
    std::sort(names.begin(), names.end());
    EXPECT_EQ(names, (std::vector<std::string>{"B.BMP", "a.bmp", "c.Bmp"}));
}

TEST_F(ScreenshotFileTest, ConsecutiveShotsGetConsecutiveNames) {
    std::vector<uint16_t> pixels(640 * 480, 0xF800);
    ASSERT_EQ(SaveScreenshot(640, 480, pixels.data()), 0);
    ASSERT_EQ(SaveScreenshot(640, 480, pixels.data()), 0);
    EXPECT_EQ(std::filesystem::file_size(Path("00000000.BMP")), 921654u);
    EXPECT_EQ(std::filesystem::file_size(Path("00000001.BMP")), 921654u);
    EXPECT_TRUE(IoRecorder::reports.empty());
    // The tool's BMP reader sees the picture that was written.
    const std::string bytes = Read("00000000.BMP");
    qftool::RgbaImage back = qftool::ReadBmp(std::vector<uint8_t>(bytes.begin(), bytes.end()));
    ASSERT_EQ(back.width, 640);
    const uint16_t red = 0xF800;
    // The expected colour comes from the tool's own RGB565 conversion, so encoder and tool must
    // widen the channels alike.
    const qftool::RgbaImage expected = qftool::FromRgb565(1, 1, &red);
    for (auto [x, y] : {std::pair{0, 0}, std::pair{639, 479}})
        for (int k = 0; k < 3; ++k) EXPECT_EQ(back.At(x, y)[k], expected.At(0, 0)[k]);
}

TEST_F(ScreenshotFileTest, OddWidthRowsArePadded) {
    std::vector<uint16_t> pixels(5 * 3, 0x001F);
    ASSERT_EQ(SaveScreenshot(5, 3, pixels.data()), 0);
    // Five pixels take 15 bytes, padded to 16.
    EXPECT_EQ(std::filesystem::file_size(Path("00000000.BMP")), 54u + 3 * 16);
}

TEST_F(ScreenshotFileTest, UnwritableDirectoryAnswersMinusOneWithoutTheBox) {
    // A working directory that cannot take the file (also for root): it does not exist.
    SetFileBaseDirectory(dir_ + "/gone");
    std::vector<uint16_t> pixels(4 * 4, 1);
    // Kept to show that saving leaves the handler as it was, even after two failures.
    const IoErrorHandlerFn before = IoErrorHandler;
    EXPECT_EQ(SaveScreenshot(4, 4, pixels.data()), -1);
    EXPECT_EQ(SaveScreenshot(4, 4, pixels.data()), -1);  // and again: play goes on
    EXPECT_EQ(IoErrorHandler, before);
    EXPECT_TRUE(IoRecorder::reports.empty());  // never the retry box
    EXPECT_EQ(sys::RecordedExitCount(), 0);
}

}  // namespace
