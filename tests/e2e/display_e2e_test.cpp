// Making the display again leaves the picture as it was: Alt+Enter to a window and back, and
// a renderer that loses its device, over a scene that stands still; both in the game's own
// screenshots and in what the window shows, presented through a texture and through the window's
// surface. Over the main menu Alt+Enter switches the display and activates no item.
#include <gtest/gtest.h>

#include <algorithm>
#include <cmath>
#include <string>
#include <vector>

#include "game_process.h"

using namespace e2e;

namespace {

// The pause banner's caption keeps pulsing its colours while the scene stands still: the rows
// around the screen's middle where it rests are left out of the comparison.
constexpr int kBannerRowsAbove = 60, kBannerRowsBelow = 40;

// Pixels that differ between two pictures of one size, outside the banner's rows (given for a
// picture as high as the view, widened for a taller one); -1 when the sizes differ.
int DifferingPixels(const qftool::RgbaImage& a, const qftool::RgbaImage& b) {
    if (a.width != b.width || a.height != b.height) return -1;
    constexpr int kViewHeight = 480, kScaledEdge = 2;
    const int above = kBannerRowsAbove * a.height / kViewHeight + kScaledEdge;
    const int below = kBannerRowsBelow * a.height / kViewHeight + kScaledEdge;
    int n = 0;
    for (int y = 0; y < a.height; ++y) {
        if (y >= a.height / 2 - above && y < a.height / 2 + below) continue;
        for (int x = 0; x < a.width; ++x) {
            const uint8_t* p = a.At(x, y);
            const uint8_t* q = b.At(x, y);
            n += p[0] != q[0] || p[1] != q[1] || p[2] != q[2];
        }
    }
    return n;
}

// The game's screenshot, then what the window shows.
std::string Shot(int call) {
    return std::to_string(call) + " keydown F12\n" + std::to_string(call + 2) + " keyup F12\n" +
           std::to_string(call + 4) + " grab window" + std::to_string(call) + ".bmp\n";
}
std::string AltEnter(int call) {
    return std::to_string(call) + " keydown Return alt\n" + std::to_string(call + 2) +
           " keyup Return alt\n";
}

void SwitchAndCompare(const fs::path& dir, GameProcess& game, const std::string& path) {
    // Play for a while (the scene animates and its drifting layers drift), then the pause
    // freezes it; its banner has flown in by the first screenshot. Headless, the pointer is never
    // over a window, so a windowed picture has no crosshair: each is compared with one of its own
    // kind. Level 6 starts at the left end of its world: little of its farthest layer lies left of
    // the view there.
    const std::string script =
        "60 newgame arcade level06\n61 wait state 2\n"
        "900 keydown P\n902 keyup P\n" +
        Shot(1100) + AltEnter(1120) + Shot(1200) + AltEnter(1220) + Shot(1300) +
        "1320 device reset\n" + Shot(1400) + AltEnter(1420) + Shot(1500) + "1520 device reset\n" +
        Shot(1600) + "1620 quit\n";
    game.Start(dir, script, {"SDL_AUDIODRIVER=dummy", "QF_PRESENT=" + path});
    ASSERT_EQ(game.Wait(kRunTimeout), 0) << game.Output();

    // The display was made again each time, and restored after each lost device.
    std::vector<std::string> displays;
    int choices = 0;
    for (const std::string& line : game.TraceLines()) {
        if (line.rfind("display ", 0) == 0) displays.push_back(line);
        if (line.rfind("present ", 0) == 0) {
            ++choices;
            EXPECT_EQ(line, "present " + path + " (QF_PRESENT)");
        }
    }
    EXPECT_EQ(choices, 1) << "the way of presenting is chosen once";
    const std::vector<std::string> wanted = {
        "display full screen 640x480", "display window 640x480",
        "display full screen 640x480", "display restored",
        "display window 640x480",      "display restored"};
    EXPECT_EQ(displays, wanted) << game.Output();

    const std::vector<qftool::RgbaImage> shots = ScreenshotsIn(dir);
    ASSERT_EQ(shots.size(), 6u) << game.Output();
    ASSERT_EQ(shots[0].width, 640);
    ASSERT_EQ(shots[0].height, 480);
    struct Same {
        size_t first, second;
        const char* what;
    };
    const Same same[] = {{0, 2, "full screen, after a window and back"},
                         {0, 3, "full screen, after a lost device"},
                         {1, 4, "a window, after full screen, a lost device and a window again"},
                         {1, 5, "a window, after a lost device"}};
    for (const Same& s : same)
        EXPECT_EQ(DifferingPixels(shots[s.first], shots[s.second]), 0) << s.what;

    std::vector<qftool::RgbaImage> grabs;
    for (int call : {1100, 1200, 1300, 1400, 1500, 1600})
        grabs.push_back(ReadGrab(dir / ("window" + std::to_string(call) + ".bmp")));
    ASSERT_EQ(grabs[1].width, 640) << "a window shows the view as it is";
    ASSERT_GT(grabs[0].width, 0) << "full screen";
    for (const Same& s : same)
        EXPECT_EQ(DifferingPixels(grabs[s.first], grabs[s.second]), 0) << "window: " << s.what;
}

// Whether the picture's corners show the view (its sky), not a black border or nothing.
bool CornersShowTheView(const qftool::RgbaImage& image) {
    if (image.width <= 0 || image.height <= 0) return false;
    for (int x : {0, image.width - 1}) {
        const uint8_t* p = image.At(x, 0);
        if (p[0] + p[1] + p[2] < 3 * 40) return false;
    }
    return true;
}

// The bands of rows with the captions' yellow ink in the middle of the picture, where the menu's
// title and items stand: their centres as a fraction of the height, top to bottom.
std::vector<double> CaptionBands(const qftool::RgbaImage& image) {
    const auto yellow = [](const uint8_t* p) { return p[0] > 200 && p[1] > 200 && p[2] < 60; };
    constexpr int kGap = 4;  // rows without ink that part two bands
    std::vector<double> bands;
    int top = -1, last = -1;
    for (int y = 0; y < image.height; ++y) {
        int n = 0;
        for (int x = image.width * 3 / 10; x < image.width * 7 / 10; ++x)
            n += yellow(image.At(x, y));
        if (n < 2) continue;
        if (last >= 0 && y - last > kGap) {
            bands.push_back((top + last) / 2.0 / image.height);
            top = -1;
        }
        if (top < 0) top = y;
        last = y;
    }
    if (last >= 0) bands.push_back((top + last) / 2.0 / image.height);
    return bands;
}

// The menu's words stand where they stood: as many bands, each within a hundredth of the height.
bool SameCaptions(const qftool::RgbaImage& a, const qftool::RgbaImage& b) {
    const std::vector<double> x = CaptionBands(a), y = CaptionBands(b);
    if (x.size() != y.size() || x.empty()) return false;
    for (size_t i = 0; i < x.size(); ++i)
        if (std::abs(x[i] - y[i]) > 0.01) return false;
    return true;
}

void SwitchResolutionAndCompare(const fs::path& dir, GameProcess& game, const std::string& path) {
    // OPTIONS, a right click on RESOLUTION raises it to 800 x 600, BACK saves and switches; then
    // to a window and back. What the window shows is the whole view, fitted, each time.
    const std::string script =
        "0 menuitem 1\n2 down left\n4 up left\n"
        "10 menuitem 1\n12 down right\n14 up right\n"
        "20 menuitem 8\n22 down left\n24 up left\n"
        "30 menuitem 0\n"
        "40 grab full.bmp\n" +
        AltEnter(50) + "130 grab window.bmp\n" + AltEnter(140) + "220 grab again.bmp\n230 quit\n";
    game.Start(dir, script, {"SDL_AUDIODRIVER=dummy", "QF_PRESENT=" + path});
    ASSERT_EQ(game.Wait(kRunTimeout), 0) << game.Output();

    std::vector<std::string> displays;
    for (const std::string& line : game.TraceLines())
        if (line.rfind("display ", 0) == 0) displays.push_back(line);
    const std::vector<std::string> wanted = {
        "display full screen 640x480", "display full screen 800x600", "display window 800x600",
        "display full screen 800x600"};
    EXPECT_EQ(displays, wanted) << game.Output();

    const qftool::RgbaImage full = ReadGrab(dir / "full.bmp");
    const qftool::RgbaImage window = ReadGrab(dir / "window.bmp");
    const qftool::RgbaImage again = ReadGrab(dir / "again.bmp");
    EXPECT_EQ(window.width, 800) << "a window shows the view as it is";
    EXPECT_EQ(window.height, 600);
    ASSERT_GT(full.width, 800) << "full screen";
    EXPECT_EQ(again.width, full.width);
    EXPECT_EQ(again.height, full.height);
    EXPECT_TRUE(CornersShowTheView(full)) << "full screen at 800 x 600";
    EXPECT_TRUE(CornersShowTheView(window)) << "a window at 800 x 600";
    EXPECT_TRUE(CornersShowTheView(again)) << "full screen again";

    // Alt+Return only switches the display: its Return activates no item, and the main menu
    // stands with its words in place (NEW GAME, under the pointer, is highlighted in green).
    const std::vector<std::string> lines = game.TraceLines();
    const auto firstSwitch = std::find(lines.begin(), lines.end(), "display window 800x600");
    ASSERT_NE(firstSwitch, lines.end());
    for (auto it = firstSwitch; it != lines.end(); ++it)
        EXPECT_TRUE(it->rfind("menu code ", 0) != 0 && it->rfind("menu open ", 0) != 0) << *it;
    EXPECT_EQ(CaptionBands(full).size(), 5u) << "the title and the four items not highlighted";
    EXPECT_TRUE(SameCaptions(full, window)) << "the main menu in a window";
    EXPECT_TRUE(SameCaptions(full, again)) << "the main menu in full screen again";
}

TEST_F(GameTest, WindowSwitchesAndADeviceResetKeepTheStillPictureAsItWasThroughATexture) {
    SwitchAndCompare(dir_, game_, "texture");
}

TEST_F(GameTest, WindowSwitchesAndADeviceResetKeepTheStillPictureAsItWasThroughTheSurface) {
    SwitchAndCompare(dir_, game_, "surface");
}

TEST_F(GameTest, TheResolutionSwitchAndWindowSwitchesShowTheWholeViewThroughATexture) {
    SwitchResolutionAndCompare(dir_, game_, "texture");
}

TEST_F(GameTest, TheResolutionSwitchAndWindowSwitchesShowTheWholeViewThroughTheSurface) {
    SwitchResolutionAndCompare(dir_, game_, "surface");
}

}  // namespace
