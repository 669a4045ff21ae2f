// The network menu as players use it: two copies of the game on loopback, each driven through
// its dialogs by its script (the dialogs run as the model alone, headless).
#include <gtest/gtest.h>

#include <algorithm>
#include <string>
#include <vector>

#include "game_process.h"
#include "network_e2e.h"
#include "qftool/image_writers.h"

using namespace e2e;

namespace {

TEST_F(GameTest, AHostAndAClientOnLoopbackChatAndStartTheSameLevel) {
    GameCopies copies(dir_);
    ASSERT_NE(copies.PortBase(), 0);
    // The host: Create in the search dialog, a session name, Start Game once the client is in.
    const std::string host = ToNameInput("Hosty") +
                             "30 dialog 4 click 11005\n"
                             "40 dialog 3 type Game\n41 dialog 3 click 1\n"
                             "50 wait row 1011 Guesty\n"
                             "300 dialog 5 click 1015\n" +
                             kHostLeavesOncePlaying;
    // The client: Search, the host's game when it shows, Join, a line in the room.
    const std::string client = ToNameInput("Guesty") +
                               "30 dialog 4 click 1059\n"
                               "31 dialog 4 row 11003 Game\n"
                               "32 dialog 4 click 11004\n"
                               "40 dialog 5 type hello_all\n41 dialog 5 enter\n" +
                               kClientEndsWithTheLostGame;
    GameProcess& h = copies.StartCopy("host", host, kModelDialogs);
    ASSERT_TRUE(h.WaitForLine("dialog open 4", kStartTimeout)) << h.Output();
    GameProcess& c = copies.StartCopy("client", client, kModelDialogs);
    const auto deadline = Clock::now() + kNetworkTimeout;
    const std::string line = "dialog line 5 Guesty> hello all";
    EXPECT_TRUE(c.WaitForLine(line, deadline - Clock::now())) << c.Output();
    EXPECT_TRUE(h.WaitForLine(line, deadline - Clock::now())) << h.Output();
    EXPECT_TRUE(h.WaitForLine("flow level level05 loaded", deadline - Clock::now())) << h.Output();
    EXPECT_TRUE(c.WaitForLine("flow level level05 loaded", deadline - Clock::now())) << c.Output();
    EXPECT_EQ(h.Wait(deadline - Clock::now()), 0) << h.Output();
    EXPECT_EQ(c.Wait(deadline - Clock::now()), 0) << c.Output();
    EXPECT_EQ(PlayedLevel(h), PlayedLevel(c));
    // The client's line reached its own list once, on the host's relay.
    int shown = 0;
    for (const std::string& l : c.TraceLines()) shown += l == line;
    EXPECT_EQ(shown, 1);
    EXPECT_TRUE(Traced(h, "netmenu state 6")) << h.Output();
    EXPECT_TRUE(Traced(c, "netmenu state 6")) << c.Output();
}

TEST_F(GameTest, ACopyAloneFindsNoHostAndCancelReturnsToTheMainMenu) {
    GameCopies copies(dir_);
    ASSERT_NE(copies.PortBase(), 0);
    const std::string script = ToNameInput("Solo") +
                               "30 dialog 4 click 1059\n"
                               "400 dialog 4 click 2\n"
                               "420 wait state 0\n"
                               "600 quit\n";
    GameProcess& solo = copies.StartCopy("solo", script, kModelDialogs);
    EXPECT_EQ(solo.Wait(kNetworkTimeout), 0) << solo.Output();
    bool searched = false, rows = false, backToMenu = false, reopened = false;
    for (const std::string& l : solo.TraceLines()) {
        searched = searched || l == "script dialog 4 click 1059";
        rows = rows || l.rfind("dialog row 4", 0) == 0;
        if (l == "netmenu state 9") backToMenu = true;
        if (backToMenu && l == "netmenu state 0") reopened = true;
    }
    EXPECT_TRUE(searched) << solo.Output();
    EXPECT_FALSE(rows) << solo.Output();
    EXPECT_TRUE(backToMenu) << solo.Output();
    EXPECT_TRUE(reopened) << solo.Output();
    EXPECT_TRUE(Traced(solo, "dialog close 4 2")) << solo.Output();
}

// A client whose host has gone: the game-over banner with the lost game's line, which stands
// inside the view with a margin on either side, not from edge to edge.
TEST_F(GameTest, AClientWhoseHostLeavesSeesTheLostGameLineInsideTheView) {
    GameCopies copies(dir_);
    ASSERT_NE(copies.PortBase(), 0);
    const std::string host = ToNameInput("Hosty") +
                             "30 dialog 4 click 11005\n"
                             "40 dialog 3 type Game\n41 dialog 3 click 1\n"
                             "50 wait row 1011 Guesty\n"
                             "300 dialog 5 click 1015\n"
                             "301 wait state 2\n"
                             "400 quit\n";
    const std::string client = ToNameInput("Guesty") +
                               "30 dialog 4 click 1059\n"
                               "31 dialog 4 row 11003 Game\n"
                               "32 dialog 4 click 11004\n"
                               "40 wait state 2\n"
                               "41 wait state 4\n"
                               "100 keydown F12\n102 keyup F12\n"
                               "110 quit\n";
    GameProcess& h = copies.StartCopy("host", host, kModelDialogs);
    ASSERT_TRUE(h.WaitForLine("dialog open 4", kStartTimeout)) << h.Output();
    GameProcess& c = copies.StartCopy("client", client, kModelDialogs);
    EXPECT_EQ(c.Wait(kNetworkTimeout), 0) << c.Output();
    EXPECT_TRUE(Traced(c, "banner 7 shown 110")) << c.Output();
    const std::vector<qftool::RgbaImage> shots = ScreenshotsIn(copies.CopyDir("client"));
    ASSERT_EQ(shots.size(), 1u) << c.Output();
    // The line's outline in its band above the middle of the view: vivid colours (its pulse
    // moves them), unlike the sky, which is the bluest, and the hills.
    const qftool::RgbaImage& shot = shots[0];
    int left = shot.width, right = -1;
    for (int y = shot.height / 2 - 45; y < shot.height / 2 + 15; ++y)
        for (int x = 0; x < shot.width; ++x) {
            const uint8_t* p = shot.At(x, y);
            const int most = std::max({p[0], p[1], p[2]});
            if (most - std::min({p[0], p[1], p[2]}) > 180 && p[2] < most) {
                left = std::min(left, x);
                right = std::max(right, x);
            }
        }
    ASSERT_GE(right, 0) << "no line";
    EXPECT_GT(right - left, shot.width / 2) << left << " to " << right;
    EXPECT_GE(left, 20);
    EXPECT_LE(right, shot.width - 20);
}

}  // namespace
