// The internet menu as players use it: the fake lobby server and two copies of the game on
// loopback, each driven through its dialogs by its script (the dialogs run as the model
// alone, headless). They meet in the lobby, one hosts and is listed after the server's probe,
// the other finds the game with Refresh and joins, and both start the same level.
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "game_process.h"
#include "qftool/profile_tool.h"

using namespace e2e;

namespace {

const std::vector<std::string> kModelDialogs = {"QF_DIALOGS=null"};
// However the network's timing goes, a test ends by then.
constexpr auto kNetworkTimeout = std::chrono::seconds(150);
// The connection type of the settings that is not the LAN.
constexpr const char* kInternet = "0";

// From the main menu's NEW GAME to its NETWORK GAME item, then the name and OK.
std::string ToNameInput(const std::string& name) {
    return "1 menuitem 0\n3 down left\n5 up left\n"
           "10 menuitem 2\n12 down left\n14 up left\n"
           "20 dialog 0 type " +
           name + "\n21 dialog 0 click 1\n";
}

int ProfileSet(const fs::path& profile, const std::string& name, const std::string& value) {
    std::vector<std::string> args = {"set", profile.string(), name, value};
    std::vector<char*> argv;
    for (std::string& a : args) argv.push_back(a.data());
    return qftool::ProfileCommand(static_cast<int>(argv.size()), argv.data());
}

// The level a copy loaded after the menu scene, or empty.
std::string PlayedLevel(const GameProcess& copy) {
    for (const std::string& l : copy.TraceLines())
        if (l.rfind("flow level ", 0) == 0 && l.find("level12") == std::string::npos) return l;
    return "";
}

bool Traced(const GameProcess& copy, const std::string& line) {
    for (const std::string& l : copy.TraceLines())
        if (l == line) return true;
    return false;
}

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
    // The host: a line once the client is in the lobby, then Create, a session name, and Start
    // Game once the client is in the room.
    const std::string host = ToNameInput("Hosty") +
                             "30 wait row 1011 Guesty\n"
                             "31 dialog 6 type hello_lobby\n32 dialog 6 enter\n"
                             "33 wait line 1010 Hosty>_hello_lobby\n"
                             "34 dialog 6 click 11005\n"
                             "40 dialog 3 type Game\n41 dialog 3 click 1\n"
                             "50 wait row 1011 Guesty\n"
                             "300 dialog 5 click 1015\n";
    // The client: the host's line, the server's word that the game is listed, Refresh, the
    // game's row, Join.
    const std::string client = ToNameInput("Guesty") +
                               "30 wait line 1010 Hosty>_hello_lobby\n"
                               "31 wait line 1010 hosts_a_game\n"
                               "32 dialog 6 click 1115\n"
                               "33 dialog 6 row 11003 Game\n"
                               "34 dialog 6 click 11004\n";
    GameProcess& h = copies.StartCopy("host", host, kModelDialogs);
    GameProcess& c = copies.StartCopy("client", client, kModelDialogs);
    const auto deadline = Clock::now() + kNetworkTimeout;
    const std::string line = "dialog line 6 Hosty> hello lobby";
    EXPECT_TRUE(h.WaitForLine(line, deadline - Clock::now())) << h.Output() << fake->Output();
    EXPECT_TRUE(c.WaitForLine(line, deadline - Clock::now())) << c.Output() << fake->Output();
    EXPECT_TRUE(h.WaitForLine("flow level level05 loaded", deadline - Clock::now()))
        << h.Output() << fake->Output();
    EXPECT_TRUE(c.WaitForLine("flow level level05 loaded", deadline - Clock::now()))
        << c.Output() << fake->Output();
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
