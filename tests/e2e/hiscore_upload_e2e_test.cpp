// The high-score upload as a player does it: a copy of the game whose profile points at the
// fake high-score server (qf_fake_server) sends its best scores from the high-score menu and
// keeps the world tables that come back.
#include <gtest/gtest.h>

#include <algorithm>
#include <string>
#include <vector>

#include "game_process.h"
#include "qftool/image_writers.h"
#include "qftool/profile_tool.h"

using namespace e2e;

namespace {

const std::vector<std::string> kModelDialogs = {"QF_DIALOGS=null"};
constexpr auto kUploadTimeout = std::chrono::seconds(120);
// Not the game's own: the fake is given the same.
constexpr const char* kAddend = "-98765";

int Tool(std::vector<std::string> args) {
    std::vector<char*> argv;
    for (std::string& a : args) argv.push_back(a.data());
    return qftool::ProfileCommand(static_cast<int>(argv.size()), argv.data());
}

std::string Dump(const std::string& profile) {
    std::string text, error;
    EXPECT_TRUE(qftool::DescribeProfileFile(profile, &text, &error)) << error;
    return text;
}

// Whether a line from first on starts with prefix.
bool Follows(std::vector<std::string>::const_iterator first,
             std::vector<std::string>::const_iterator last, const std::string& prefix) {
    return std::any_of(first, last, [&](const std::string& l) { return l.rfind(prefix, 0) == 0; });
}

bool Has(const std::string& text, const std::string& line) {
    return text.find(line + "\n") != std::string::npos;
}

// The light grey of a dialog's face (240, 240, 240), which the menu scene does not show.
int DialogGreyPercent(const qftool::RgbaImage& image, int x0, int y0, int x1, int y1) {
    int grey = 0, all = 0;
    for (int y = y0; y < y1 && y < image.height; ++y)
        for (int x = x0; x < x1 && x < image.width; ++x) {
            const uint8_t* p = image.At(x, y);
            bool g = std::abs(p[0] - p[1]) <= 3 && std::abs(p[1] - p[2]) <= 3;
            for (int i = 0; i < 3; ++i) g = g && p[i] >= 234 && p[i] <= 246;
            grey += g;
            ++all;
        }
    return all ? grey * 100 / all : 0;
}

// SEND SCORES with the factory settings, the LAN connection type and no server address, as a
// player tries it first: the network error, never the LAN's host search; the message's OK
// leads back to the menu.
TEST_F(GameTest, SendScoresOnTheLanWithoutAServerGivesTheNetworkError) {
    const std::string script =
        "1 menuitem 2\n3 down left\n5 up left\n"
        "20 menuitem 4\n22 down left\n24 up left\n"
        "40 wait dialog 9\n"
        "60 grab message.bmp\n"
        "70 dialog 9 click 2\n"
        "200 quit\n";
    game_.Start(dir_, script);
    ASSERT_EQ(game_.Wait(kRunTimeout), 0) << game_.Output();
    const std::vector<std::string> lines = game_.TraceLines();
    const auto send = std::find_if(lines.begin(), lines.end(), [](const std::string& l) {
        return l == "menu code 0x10000035";
    });
    ASSERT_NE(send, lines.end()) << game_.Output();
    EXPECT_TRUE(Follows(send, lines.end(), "dialog open 9 HIGH SCORES")) << game_.Output();
    EXPECT_TRUE(Follows(send, lines.end(), "dialog text 9 THE NETWORK CONNECTION FAILED"))
        << game_.Output();
    EXPECT_FALSE(Follows(lines.begin(), lines.end(), "dialog open 4 ")) << game_.Output();
    EXPECT_TRUE(Follows(send, lines.end(), "netmenu state 0")) << game_.Output();

    // The message box in the middle of the view (280 x 92 game pixels, scaled by 1.6).
    const fs::path grab = dir_ / "message.bmp";
    ASSERT_TRUE(fs::exists(grab));
    const qftool::RgbaImage shot = ReadGrab(grab);
    ASSERT_EQ(shot.width, 1024);
    EXPECT_GT(DialogGreyPercent(shot, 320, 330, 700, 440), 30) << "the message over the menu";
    EXPECT_LT(DialogGreyPercent(shot, 0, 0, 260, 200), 5) << "the menu scene around it";
}

TEST_F(GameTest, ACopyUploadsItsBestScoresAndKeepsTheWorldTables) {
    GameCopies copies(dir_);
    ASSERT_NE(copies.PortBase(), 0);
    GameProcess* fake = nullptr;
    const uint16_t port = copies.StartFakeServer("hiscore", {"--addend", kAddend}, &fake);
    ASSERT_NE(port, 0) << (fake ? fake->Output() : "");

    // The first start makes the profile; then the server and its addend, and a new best score
    // in each local table that the server does not know yet.
    GameProcess& first = copies.StartCopy("player", "60 quit\n", kModelDialogs);
    ASSERT_EQ(first.Wait(kRunTimeout), 0) << first.Output();
    const std::string profile = (dir_ / "player" / "config" / "quillfray2" / "profile").string();
    ASSERT_EQ(Tool({"set", profile, "Server", "127.0.0.1:" + std::to_string(port)}), 0);
    ASSERT_EQ(Tool({"set", profile, "ScoreAddend", kAddend}), 0);
    ASSERT_EQ(Tool({"entry", profile, "A", "9", "99000", "6", "ARCADEBEST"}), 0);
    ASSERT_EQ(Tool({"entry", profile, "B", "9", "88000", "5", "CLASSICBEST"}), 0);
    const std::string before = Dump(profile);
    ASSERT_TRUE(Has(before, "table A 0 99000 6 0 ARCADEBEST")) << before;
    ASSERT_TRUE(Has(before, "table B 0 88000 5 0 CLASSICBEST")) << before;

    // HIGH SCORES, SEND SCORES, OK in the send form; the game ends by itself later.
    const std::string script =
        "1 menuitem 2\n3 down left\n5 up left\n"
        "20 menuitem 4\n22 down left\n24 up left\n"
        "40 dialog 1 click 1\n"
        "1500 quit\n";
    GameProcess& player = copies.StartCopy("player", script, kModelDialogs);
    EXPECT_EQ(player.Wait(kUploadTimeout), 0) << player.Output();
    const std::vector<std::string> lines = player.TraceLines();
    // From the send form on: the menu back, and no failure message on the way.
    const auto upload = std::find_if(lines.begin(), lines.end(), [](const std::string& l) {
        return l.rfind("dialog open 1 ", 0) == 0;
    });
    ASSERT_NE(upload, lines.end()) << player.Output();
    EXPECT_TRUE(Follows(upload, lines.end(), "netmenu state 0")) << player.Output();
    EXPECT_FALSE(Follows(upload, lines.end(), "dialog open 9 ")) << player.Output();
    ASSERT_NE(fake, nullptr);
    EXPECT_TRUE(fake->WaitForLine("fake took scores", std::chrono::seconds(5))) << fake->Output();

    const std::string after = Dump(profile);
    EXPECT_TRUE(Has(after, "table A 0 99000 6 1 ARCADEBEST")) << after;
    EXPECT_TRUE(Has(after, "table B 0 88000 5 1 CLASSICBEST")) << after;
    EXPECT_TRUE(Has(after, "table C 0 90000 10 0 GLOBE01")) << after;
    EXPECT_TRUE(Has(after, "table C 9 45000 1 0 GLOBE10")) << after;
    EXPECT_TRUE(Has(after, "table D 0 9000 10 0 EARTH01")) << after;
    EXPECT_TRUE(Has(after, "table D 9 4500 1 0 EARTH10")) << after;
    // The addend is the player's and the server's alone.
    EXPECT_EQ(player.Output().find(kAddend), std::string::npos);
    EXPECT_EQ(after.find(kAddend), std::string::npos);
}

}  // namespace
