// The network menu as players use it: two copies of the game on loopback, each driven through
// its dialogs by its script (the dialogs run as the model alone, headless).
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "game_process.h"
#include "network_e2e.h"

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
                             "300 dialog 5 click 1015\n";
    // The client: Search, the host's game when it shows, Join, a line in the room.
    const std::string client = ToNameInput("Guesty") +
                               "30 dialog 4 click 1059\n"
                               "31 dialog 4 row 11003 Game\n"
                               "32 dialog 4 click 11004\n"
                               "40 dialog 5 type hello_all\n41 dialog 5 enter\n";
    GameProcess& h = copies.StartCopy("host", host, kModelDialogs);
    ASSERT_TRUE(h.WaitForLine("dialog open 4", kStartTimeout)) << h.Output();
    GameProcess& c = copies.StartCopy("client", client, kModelDialogs);
    const auto deadline = Clock::now() + kNetworkTimeout;
    const std::string line = "dialog line 5 Guesty> hello all";
    EXPECT_TRUE(c.WaitForLine(line, deadline - Clock::now())) << c.Output();
    EXPECT_TRUE(h.WaitForLine(line, deadline - Clock::now())) << h.Output();
    EXPECT_TRUE(h.WaitForLine("flow level level05 loaded", deadline - Clock::now())) << h.Output();
    EXPECT_TRUE(c.WaitForLine("flow level level05 loaded", deadline - Clock::now())) << c.Output();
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

}  // namespace
