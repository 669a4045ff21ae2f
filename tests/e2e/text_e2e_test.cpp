// Text as a player sees it: the main menu's product notice, drawn with the sample large font
// in its two colours, and the text renderer set up for the sample language.
#include <gtest/gtest.h>

#include <algorithm>
#include <cstdint>
#include <string>
#include <vector>

#include "game_process.h"
#include "graphics/outlined_text.h"
#include "qftool/image_writers.h"
#include "qftool/pak_tool.h"

using namespace e2e;

namespace {

constexpr uint16_t kUnset = 0xF81F;  // a colour neither the notice nor its outline uses
constexpr uint16_t kBody = 0xFFFF, kOutline = 0x0000;

TEST_F(GameTest, TheMainMenuShowsTheProductNoticeInItsFont) {
    game_.Start(dir_, "1 wait state 0\n60 keydown F12\n62 keyup F12\n90 quit\n");
    ASSERT_EQ(game_.Wait(kRunTimeout), 0) << game_.Output();
    const std::string& out = game_.Output();
    EXPECT_EQ(out.find("I/O Error"), std::string::npos) << out;
    const std::vector<std::string> trace = game_.TraceLines();
    EXPECT_NE(
        std::find(trace.begin(), trace.end(), "text renderer Comic Sans MS 38 48 60 cp=1252 ok"),
        trace.end())
        << out;
    EXPECT_NE(std::find(trace.begin(), trace.end(), "flow main menu"), trace.end()) << out;

    fs::path shotPath;
    for (const auto& item : fs::directory_iterator(dir_))
        if (item.path().extension() == ".BMP") shotPath = item.path();
    ASSERT_FALSE(shotPath.empty()) << out;
    const qftool::RgbaImage shot = qftool::ReadBmp(qftool::ReadBytes(shotPath.string()));
    ASSERT_EQ(shot.width, 640);
    ASSERT_EQ(shot.height, 480);

    // Where the game's drawer puts the notice with font A4 at (8, 450) of the 640 x 480 view.
    const std::vector<uint8_t> font = PakEntryBytes(dir_ / "language.pak", "A4.FNT");
    ASSERT_EQ(CheckOutlinedFont(font.data(), font.size()), 0);
    std::vector<uint16_t> expected(static_cast<size_t>(shot.width) * shot.height, kUnset);
    OutlinedTextDraw(kOutline, kBody, OutlinedFont{font.data()}, 8, 450, shot.width, shot.height,
                     expected.data(), "Quillfray 2 V.2.00");
    int body = 0, outline = 0, bodyShown = 0, outlineShown = 0;
    for (int y = 0; y < shot.height; ++y)
        for (int x = 0; x < shot.width; ++x) {
            const uint16_t want = expected[static_cast<size_t>(y) * shot.width + x];
            const uint16_t got = Pixel565(shot.At(x, y));
            if (want == kBody) {
                ++body;
                bodyShown += got == kBody;
            } else if (want == kOutline) {
                ++outline;
                outlineShown += got == kOutline;
            }
        }
    EXPECT_GT(body, 300);
    EXPECT_GT(outline, 300);
    EXPECT_EQ(bodyShown, body);
    EXPECT_EQ(outlineShown, outline);
}

}  // namespace
