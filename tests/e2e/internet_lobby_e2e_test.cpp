// The internet menu as players use it: the fake lobby server and two copies of the game on
// loopback, each driven through its dialogs by its script (the dialogs run as the model
// alone, headless). They meet in the lobby, one hosts and is listed after the server's probe,
// the other finds the game with Refresh and joins, and both start the same level.
#include <gtest/gtest.h>

#include <algorithm>
#include <csignal>
#include <string>
#include <vector>

#include "game_process.h"
#include "network_e2e.h"

using namespace e2e;

namespace {

// The connection type of the settings that is not the LAN.
constexpr const char* kInternet = "0";

TEST_F(GameTest, TwoCopiesMeetInTheLobbyOneHostsTheOtherJoinsFromTheListAndBothStart) {
    GameCopies copies(dir_);
    ASSERT_NE(copies.PortBase(), 0);
    GameProcess* fake = nullptr;
    const uint16_t port = copies.StartFakeServer("lobby", {}, &fake);
    ASSERT_NE(port, 0) << (fake ? fake->Output() : "");
    for (const char* copy : {"host", "client"}) {
        const fs::path profile = copies.ProfileOf(copy);
        ASSERT_EQ(ProfileSet(profile, "netConnectionType", kInternet), 0);
        ASSERT_EQ(ProfileSet(profile, "Server", "127.0.0.1:" + std::to_string(port)), 0);
    }
    // The host: a line once the client is in the lobby, a private one to the client (which
    // shows in the host's own chat too), then Create, a session name, and Start Game once the
    // client is in the room.
    const std::string host = ToNameInput("Hosty") +
                             "30 wait row 1011 Guesty\n"
                             "31 dialog 6 type hello_lobby\n32 dialog 6 enter\n"
                             "33 wait line 1010 Hosty>_hello_lobby\n"
                             "34 dialog 6 row 1011 Guesty\n"
                             "35 dialog 6 type psst\n36 dialog 6 click 1062\n"
                             "37 wait line 1010 Hosty)_psst\n"
                             "38 dialog 6 click 11005\n"
                             "40 dialog 3 type Game\n41 dialog 3 click 1\n"
                             "50 wait row 1011 Guesty\n"
                             "300 dialog 5 click 1015\n" +
                             kHostLeavesOncePlaying;
    // The client: the host's line and private line, the server's word that the game is listed,
    // Refresh, the game's row, Join.
    const std::string client = ToNameInput("Guesty") +
                               "30 wait line 1010 Hosty>_hello_lobby\n"
                               "31 wait line 1010 Hosty)_psst\n"
                               "32 wait line 1010 hosts_a_game\n"
                               "33 dialog 6 click 1115\n"
                               "34 dialog 6 row 11003 Game\n"
                               "35 dialog 6 click 11004\n" +
                               kClientEndsWithTheLostGame;
    // The client comes once the host is in the lobby, so that both list the two in one order.
    GameProcess& h = copies.StartCopy("host", host, kModelDialogs);
    ASSERT_TRUE(h.WaitForLine("dialog row 6 Hosty", kStartTimeout)) << h.Output();
    GameProcess& c = copies.StartCopy("client", client, kModelDialogs);
    const auto deadline = Clock::now() + kNetworkTimeout;
    const std::string line = "dialog line 6 Hosty> hello lobby";
    EXPECT_TRUE(h.WaitForLine(line, deadline - Clock::now())) << h.Output() << fake->Output();
    EXPECT_TRUE(c.WaitForLine(line, deadline - Clock::now())) << c.Output() << fake->Output();
    const std::string whisper = "dialog line 6 Hosty) psst";
    EXPECT_TRUE(h.WaitForLine(whisper, deadline - Clock::now())) << h.Output() << fake->Output();
    EXPECT_TRUE(c.WaitForLine(whisper, deadline - Clock::now())) << c.Output() << fake->Output();
    EXPECT_TRUE(h.WaitForLine("flow level level05 loaded", deadline - Clock::now()))
        << h.Output() << fake->Output();
    EXPECT_TRUE(c.WaitForLine("flow level level05 loaded", deadline - Clock::now()))
        << c.Output() << fake->Output();
    EXPECT_EQ(h.Wait(deadline - Clock::now()), 0) << h.Output();
    EXPECT_EQ(c.Wait(deadline - Clock::now()), 0) << c.Output();
    EXPECT_EQ(PlayedLevel(h), PlayedLevel(c));
    // The host went through the listing, the client found the game by its row.
    EXPECT_TRUE(Traced(h, "netmenu state 15")) << h.Output();
    EXPECT_TRUE(Traced(c, "netmenu state 15")) << c.Output();
    EXPECT_TRUE(Traced(c, "script dialog 6 row 11003")) << c.Output();
    EXPECT_TRUE(Traced(h, "netmenu state 6")) << h.Output();
    EXPECT_TRUE(Traced(c, "netmenu state 6")) << c.Output();
    EXPECT_TRUE(fake->WaitForLine("fake lobby listed qf2:/hostname=127.0.0.1;port=",
                                  std::chrono::seconds(5)))
        << fake->Output();
}

}  // namespace

namespace {

// Calls of the script clock the lobby may take to notice a server gone silent: the keep-alive
// time (10 s, 600 calls) and a little. A copy slower than the wall clock takes fewer.
constexpr int kLostLobbyCalls = 720;

TEST_F(GameTest, ALobbyServerGoneSilentIsToldWithinTheKeepAliveTime) {
    GameCopies copies(dir_);
    ASSERT_NE(copies.PortBase(), 0);
    GameProcess* fake = nullptr;
    const uint16_t port = copies.StartFakeServer("lobby", {}, &fake);
    ASSERT_NE(port, 0) << (fake ? fake->Output() : "");
    const fs::path profile = copies.ProfileOf("solo");
    ASSERT_EQ(ProfileSet(profile, "netConnectionType", kInternet), 0);
    ASSERT_EQ(ProfileSet(profile, "Server", "127.0.0.1:" + std::to_string(port)), 0);
    // In the lobby, the server stops (the test freezes it once the player is listed): the
    // message, its OK, and the main menu. The message is grabbed as its box alone: the menu's
    // scene behind it moves on for as many calls as the server's answers took.
    const std::string script = ToNameInput("Ann") + "30 wait row 1011 Ann\n" + "31 wait dialog 9 " +
                               std::to_string(kLostLobbyCalls) + "\n" +
                               "40 grab lost.bmp 288 294 447 179\n"
                               "50 dialog 9 click 2\n"
                               "60 wait state 0\n"
                               "200 quit\n";
    GameProcess& solo = copies.StartCopy("solo", script);
    ASSERT_TRUE(solo.WaitForLine("dialog row 6 Ann", kNetworkTimeout)) << solo.Output();
    fake->Signal(SIGSTOP);
    EXPECT_EQ(solo.Wait(kNetworkTimeout), 0) << solo.Output();
    fake->Signal(SIGCONT);
    const std::vector<std::string> lines = solo.TraceLines();
    std::vector<std::string> after;
    bool listed = false;
    for (const std::string& l : lines) {
        if (listed) after.push_back(l);
        listed = listed || l == "dialog row 6 Ann";
    }
    const auto has = [&](const std::string& line) {
        return std::find(after.begin(), after.end(), line) != after.end();
    };
    EXPECT_TRUE(has("dialog close 6 0")) << solo.Output();
    EXPECT_TRUE(has("dialog open 9 Quillfray 2")) << solo.Output();
    EXPECT_TRUE(has("dialog text 9 THE NETWORK CONNECTION FAILED")) << solo.Output();
    EXPECT_TRUE(has("netmenu state 9")) << solo.Output();
    const qftool::RgbaImage lost = ReadGrab(copies.CopyDir("solo") / "lost.bmp");
    EXPECT_EQ(lost.width, 447);
    EXPECT_GT(CountColour(lost, kNoticeOrange), 20);
}

}  // namespace
