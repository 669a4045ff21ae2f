// A refused connection as a player meets it: a client types the wrong password for a host's
// game, is asked for it under the game's own title, is told that the connection failed under
// the notice sign (not the waiting box's hourglass), and is back at the search for another try.
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "game_process.h"
#include "network_e2e.h"

using namespace e2e;

namespace {

// The lines after the first that starts with from.
std::vector<std::string> After(const std::vector<std::string>& lines, const std::string& from) {
    for (size_t i = 0; i < lines.size(); ++i)
        if (lines[i].rfind(from, 0) == 0) return {lines.begin() + i + 1, lines.end()};
    return {};
}

bool Has(const std::vector<std::string>& lines, const std::string& line) {
    for (const std::string& l : lines)
        if (l == line) return true;
    return false;
}

TEST_F(GameTest, AWrongPasswordIsToldAndTheSearchOpensAgain) {
    GameCopies copies(dir_);
    ASSERT_NE(copies.PortBase(), 0);
    // The host: Create, a session name and a password.
    const std::string host = ToNameInput("Hosty") +
                             "30 dialog 4 click 11005\n"
                             "40 dialog 3 type Game\n"
                             "41 dialog 3 click 1061\n42 dialog 3 type pw\n"
                             "43 dialog 3 click 1\n";
    // The client, with the dialogs drawn: Search, the host's game, Join, a wrong password,
    // the message's OK. The prompt and the refusal are grabbed once they are open, each as its
    // box alone: the menu's scene behind moves on while the host's answers travel, for however
    // many calls they take.
    const std::string client = ToNameInput("Guesty") +
                               "30 dialog 4 click 1059\n"
                               "31 dialog 4 row 11003 Game\n"
                               "32 dialog 4 click 11004\n"
                               "39 wait dialog 3\n"
                               "40 grab prompt.bmp 278 283 467 201\n"
                               "41 dialog 3 click 1061\n42 dialog 3 type nope\n"
                               "43 dialog 3 click 1\n"
                               "50 wait dialog 9\n"
                               "60 grab refused.bmp 288 294 447 179\n"
                               "70 dialog 9 click 2\n"
                               "80 wait dialog 4\n"
                               "90 quit\n";
    GameProcess& h = copies.StartCopy("host", host, kModelDialogs);
    ASSERT_TRUE(h.WaitForLine("dialog open 5 GAME ROOM", kStartTimeout)) << h.Output();
    GameProcess& c = copies.StartCopy("client", client);
    ASSERT_EQ(c.Wait(kNetworkTimeout), 0) << c.Output();
    const std::vector<std::string> lines = c.TraceLines();
    // The prompt names the game it unlocks.
    EXPECT_TRUE(Has(lines, "dialog open 3 Game")) << c.Output();
    EXPECT_FALSE(Has(lines, "dialog open 3 NEW GAME")) << c.Output();
    // The refusal's message, then the search again.
    const std::vector<std::string> told = After(lines, "script dialog 3 click 1");
    EXPECT_TRUE(Has(told, "dialog open 9 Quillfray 2")) << c.Output();
    EXPECT_TRUE(Has(told, "dialog text 9 THE NETWORK CONNECTION FAILED")) << c.Output();
    const std::vector<std::string> again = After(told, "dialog close 9 1");
    EXPECT_TRUE(Has(again, "netmenu state 4")) << c.Output();
    EXPECT_TRUE(Has(again, "dialog open 4 SEARCH FOR GAMES")) << c.Output();
    // The host stays in its room, with nobody in it.
    EXPECT_FALSE(Traced(h, "dialog row 5 Guesty")) << h.Output();

    const qftool::RgbaImage prompt = ReadGrab(copies.CopyDir("client") / "prompt.bmp");
    const qftool::RgbaImage refused = ReadGrab(copies.CopyDir("client") / "refused.bmp");
    EXPECT_EQ(prompt.width, 467);
    EXPECT_EQ(CountColour(prompt, kNoticeOrange), 0);
    EXPECT_EQ(refused.width, 447);
    EXPECT_GT(CountColour(refused, kNoticeOrange), 20);
    EXPECT_EQ(CountColour(refused, kHourglassBrown), 0);
}

}  // namespace
