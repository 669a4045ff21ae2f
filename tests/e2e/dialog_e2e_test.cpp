// The name dialog as a player meets it: the network command opens it over the running menu
// scene, the keys typed while it has the focus stay out of the game (F12 takes no
// screenshot), a click on the game gives them back, F12's screenshot leaves the dialog out,
// and Escape in the dialog cancels it.
#include <gtest/gtest.h>

#include <algorithm>
#include <filesystem>
#include <string>
#include <vector>

#include "game_process.h"
#include "profile_setup.h"
#include "qftool/image_writers.h"

using namespace e2e;

namespace {

// The light grey of a dialog's face (240, 240, 240), which neither the sky nor the white
// hens of the menu scene show.
bool DialogGrey(const uint8_t* p) {
    for (int i = 0; i < 3; ++i)
        if (p[i] < 234 || p[i] > 246) return false;
    return std::abs(p[0] - p[1]) <= 3 && std::abs(p[1] - p[2]) <= 3;
}

// The share of dialog grey in a rectangle, in percent.
int GreyPercent(const qftool::RgbaImage& image, int x0, int y0, int x1, int y1) {
    int grey = 0, all = 0;
    for (int y = y0; y < y1 && y < image.height; ++y)
        for (int x = x0; x < x1 && x < image.width; ++x) {
            grey += DialogGrey(image.At(x, y));
            ++all;
        }
    return all ? grey * 100 / all : 0;
}

std::string Press(int call, const char* key) {
    return std::to_string(call) + " keydown " + key + "\n" + std::to_string(call + 3) + " keyup " +
           key + "\n";
}
std::string ClickAt(int call, int x, int y) {
    return std::to_string(call) + " move " + std::to_string(x) + " " + std::to_string(y) + "\n" +
           std::to_string(call + 1) + " down left\n" + std::to_string(call + 3) + " up left\n";
}

TEST_F(GameTest, TheNameDialogTakesTheKeysAndNeverShowsInAScreenshot) {
    // NEW GAME, then NETWORK GAME; the dialog opens once the menu has flown out.
    std::string script = "0 menuitem 0\n2 down left\n4 up left\n";
    script += "10 menuitem 2\n12 down left\n14 up left\n";
    script += "200 grab open.bmp\n";
    script += Press(210, "F12");  // the dialog's: no screenshot
    // Headless the 640 x 480 game fills the 1024 x 768 desktop, scaled by 1.6.
    script += ClickAt(230, 32, 32);  // on the game: the keys are the game's again
    script += Press(240, "F12");
    script += ClickAt(260, 512, 384);  // on the dialog
    script += Press(270, "Escape");
    script += "290 grab closed.bmp\n";
    script += "300 quit\n";
    game_.Start(dir_, script);
    ASSERT_EQ(game_.Wait(kRunTimeout), 0) << game_.Output();

    // The text input is 240 x 100 game pixels in the middle of the view.
    const auto grab = [&](const char* name) {
        const fs::path path = dir_ / name;
        EXPECT_TRUE(fs::exists(path)) << name;
        return ReadGrab(path);
    };
    const qftool::RgbaImage open = grab("open.bmp");
    ASSERT_EQ(open.width, 1024);
    EXPECT_GT(GreyPercent(open, 340, 330, 680, 450), 30) << "the dialog over the scene";
    EXPECT_LT(GreyPercent(open, 0, 0, 300, 200), 5) << "the scene around it";
    const qftool::RgbaImage closed = grab("closed.bmp");
    EXPECT_LT(GreyPercent(closed, 340, 330, 680, 450), 5) << "Escape closed it";

    const std::vector<qftool::RgbaImage> shots = ScreenshotsIn(dir_);
    ASSERT_EQ(shots.size(), 1u) << "F12 in the dialog took a screenshot";
    ASSERT_EQ(shots[0].width, 640);
    EXPECT_LT(GreyPercent(shots[0], 212, 200, 425, 280), 5) << "the screenshot shows the dialog";
}

// A classic game of 3 seconds that makes the table; its banners are clicked away as soon as
// they rest, and the player still clicks as the name dialog opens: a press made before the
// dialog could be seen leaves it the keys, so Escape cancels it at once.
TEST_F(GameTest, TheNameDialogOpenedByClicksOnTheBannersTakesEscapeAtOnce) {
    UseClassicTableOpenToAnyScore(dir_);
    ReplaceTextEntry(dir_ / "global.pak", "GAME.CFG",
                     "FRANKPOWER power 100\r\nSTARTTIME seconds 3 3 3\r\n"
                     "LEVELPOINTS points 2500 3000 4000\r\nEOF\r\n");
    std::string script = "60 newgame classic\n61 wait state 2\n";
    for (int call : {70, 85}) script += std::to_string(call) + " aim\n" + ScriptClick(call + 1);
    script += "90 wait state 8\n91 wait banner 1\n" + ScriptClick(92);
    script += "96 wait banner 3\n" + ScriptClick(97);
    // The press on the call that opens the dialog, before the next picture shows it.
    script += "101 wait dialog 0\n" + ScriptClick(101) + Press(106, "Escape") + "160 quit\n";
    game_.Start(dir_, script);
    ASSERT_EQ(game_.Wait(kRunTimeout), 0) << game_.Output();
    const std::vector<std::string> lines = game_.TraceLines();
    const auto open = std::find(lines.begin(), lines.end(), "dialog open 0 ENTER YOUR NAME");
    ASSERT_NE(open, lines.end()) << game_.Output();
    const auto cancel = std::find(open, lines.end(), "dialog command 0 2");
    EXPECT_NE(cancel, lines.end()) << game_.Output();
    EXPECT_NE(std::find(cancel, lines.end(), "dialog close 0 1"), lines.end());
}

}  // namespace
