// A network game as its players see it: copies of the game on loopback, each driven through the
// room by its script, then playing the same level: the other players' names and scores on
// every HUD, one player's pause on every other screen, and the ends of a network game.
#include <gtest/gtest.h>
#include <signal.h>

#include <algorithm>
#include <map>
#include <set>
#include <string>
#include <vector>

#include "game_process.h"
#include "network_e2e.h"

using namespace e2e;

namespace {

constexpr int kW = 640, kH = 480;

// The F12 screenshots of one copy's working directory, in the order taken.
std::vector<qftool::RgbaImage> ShotsOf(GameCopies& copies, const std::string& instance) {
    return ScreenshotsIn(copies.CopyDir(instance));
}

// Each of the other players' rows as the "hud row" lines show it: row -> (the last name, the
// highest score).
std::map<int, std::pair<std::string, int>> HudRows(const GameProcess& copy) {
    std::map<int, std::pair<std::string, int>> rows;
    for (const std::string& l : copy.TraceLines()) {
        int row = 0, score = 0, picture = 0, used = 0;
        if (std::sscanf(l.c_str(), "hud row %d score=%d picture=%d %n", &row, &score, &picture,
                        &used) == 3 &&
            used > 0)
            rows[row] = {l.substr(static_cast<size_t>(used)),
                         std::max(score, rows.count(row) ? rows[row].second : 0)};
    }
    return rows;
}

// Pixels of one 565 colour in a box of the screenshot.
int CountColour(const qftool::RgbaImage& shot, uint16_t colour, int x0, int y0, int x1, int y1) {
    int n = 0;
    for (int y = std::max(0, y0); y < std::min(y1, shot.height); ++y)
        for (int x = std::max(0, x0); x < std::min(x1, shot.width); ++x)
            n += Pixel565(shot.At(x, y)) == colour;
    return n;
}

// Light and yellow pixels (the outlines of the waiting and the game-over words) in a band of rows.
int LightPixels(const qftool::RgbaImage& shot, int y0, int y1) {
    int n = 0;
    for (int y = std::max(0, y0); y < std::min(y1, shot.height); ++y)
        for (int x = 0; x < shot.width; ++x) {
            const uint8_t* p = shot.At(x, y);
            n += p[0] > 160 && p[1] > 160 && p[2] > 160;
        }
    return n;
}
int YellowPixels(const qftool::RgbaImage& shot, int y0, int y1) {
    int n = 0;
    for (int y = std::max(0, y0); y < std::min(y1, shot.height); ++y)
        for (int x = 0; x < shot.width; ++x) {
            const uint8_t* p = shot.At(x, y);
            n += p[0] > 200 && p[1] > 200 && p[2] < 100;
        }
    return n;
}

int Count(const GameProcess& copy, const std::string& line) {
    int n = 0;
    for (const std::string& l : copy.TraceLines()) n += l == line;
    return n;
}

// Four players: every HUD shows the three others by name (the host as "Host") with the scores
// they made, in their colours below the local score; then one client opens its in-game menu,
// which stops every copy, and the three others show the pause banner until it resumes.
TEST_F(GameTest, FourPlayersSeeTheOthersOnTheHudAndOneClientsPauseOnEveryOtherScreen) {
    GameCopies copies(dir_);
    ASSERT_NE(copies.PortBase(), 0);
    const std::vector<std::string> clients = {"Bob", "Cid", "Dee"};
    // Calls after play began: the shots, then the HUD's screenshot (the others' scores have
    // come by then; the eggs that splash on every screen may have taken them down again).
    const std::string hud = Shots(200) + ScriptScreenshot(630);
    // Bob pauses once every copy has had the time to take its HUD screenshot, takes one of
    // its menu, resumes, and later quits the program.
    const std::string bob = ClientScript("Bob") + hud + ScriptKey(930, "Escape") +
                            "960 menuitem 0\n" + ScriptScreenshot(1000) + ScriptClick(1100) +
                            "1300 quit\n";
    // The others wait for the pause banner, take it, and go on.
    const std::string other = "700 wait banner 5\n" + ScriptScreenshot(720);
    GameProcess& host =
        copies.StartCopy("host", HostScript("Ann", clients) + hud + other, kModelDialogs);
    ASSERT_TRUE(host.WaitForLine("dialog open 5", kStartTimeout)) << host.Output();
    std::map<std::string, GameProcess*> copy = {{"host", &host}};
    // One joiner at a time, each once the host's room lists the one before: the players' slots,
    // and so every HUD's rows, come in one order.
    copy["Bob"] = &copies.StartCopy("Bob", bob, kModelDialogs);
    ASSERT_TRUE(host.WaitForLine("dialog row 5 Bob", kStartTimeout)) << host.Output();
    copy["Cid"] = &copies.StartCopy("Cid", ClientScript("Cid") + hud + other, kModelDialogs);
    ASSERT_TRUE(host.WaitForLine("dialog row 5 Cid", kStartTimeout)) << host.Output();
    copy["Dee"] = &copies.StartCopy("Dee", ClientScript("Dee") + hud + other, kModelDialogs);

    const auto deadline = Clock::now() + kNetworkTimeout;
    for (auto& [name, c] : copy) {
        SCOPED_TRACE(name);
        EXPECT_TRUE(c->WaitForLine("flow level level05 loaded", deadline - Clock::now()))
            << c->Output();
    }
    // Bob's resume reaches the others: their banner leaves.
    for (auto& [name, c] : copy) {
        if (name == "Bob") continue;
        SCOPED_TRACE(name);
        EXPECT_TRUE(c->WaitForLine("banner 5 closed", deadline - Clock::now())) << c->Output();
    }
    // Bob, back in play, quits the program; its trace is whole then.
    EXPECT_EQ(copy["Bob"]->Wait(deadline - Clock::now()), 0);

    const std::map<std::string, std::set<std::string>> others = {
        {"host", {"Bob", "Cid", "Dee"}},
        {"Bob", {"Host", "Cid", "Dee"}},
        {"Cid", {"Host", "Bob", "Dee"}},
        {"Dee", {"Host", "Bob", "Cid"}},
    };
    constexpr uint16_t kRowColours[] = {0xF800, 0x07E0, 0x001F};
    for (auto& [name, c] : copy) {
        SCOPED_TRACE(name);
        EXPECT_TRUE(Traced(*c, "flow new game " + std::string(name == "host" ? "host" : "client")))
            << c->Output();
        // The three rows name the other three, each with a score it made at some time.
        const auto rows = HudRows(*c);
        std::set<std::string> named;
        for (int row = 1; row <= 3; ++row) {
            ASSERT_TRUE(rows.count(row)) << row << "\n" << c->Output();
            named.insert(rows.at(row).first);
            EXPECT_GT(rows.at(row).second, 0) << row;
        }
        EXPECT_EQ(named, others.at(name));
        // On screen: each row's name and score in its player's colour, right-aligned below the
        // local score, each in the band of its own row.
        const std::vector<qftool::RgbaImage> shots = ShotsOf(copies, name);
        ASSERT_GE(shots.size(), 2u);
        const qftool::RgbaImage& shot = shots[0];
        for (int row = 1; row <= 3; ++row) {
            const int top = -6 + 56 * row + 18;
            EXPECT_GT(CountColour(shot, kRowColours[row - 1], kW - 160, top, kW, top + 50), 40)
                << "row " << row;
        }
    }
    // The pause: the banner on the three others, the menu alone on Bob's screen.
    for (auto& [name, c] : copy) {
        SCOPED_TRACE(name);
        const qftool::RgbaImage shot = ShotsOf(copies, name)[1];
        if (name == "Bob") {
            EXPECT_EQ(Count(*c, "banner 5 shown 106"), 0) << c->Output();
            EXPECT_TRUE(Traced(*c, "menu rest iMenu_00")) << c->Output();
        } else {
            EXPECT_EQ(Count(*c, "banner 5 shown 106"), 1) << c->Output();
            // The pause word rests 40 pixels above the middle.
            EXPECT_GT(DarkPixels(shot, kH / 2 - 40, kH / 2 + 30), 800);
        }
    }
}

// Waits until the copy's working directory holds n screenshots, reading the copy's output
// meanwhile (a screenshot follows the call that asked for it), or the deadline passes.
bool WaitForShots(GameCopies& copies, GameProcess& copy, const std::string& instance, size_t n,
                  Clock::time_point deadline) {
    for (;;) {
        size_t found = 0;
        for (const auto& item : fs::directory_iterator(copies.CopyDir(instance)))
            found += item.path().extension() == ".BMP";
        if (found >= n) return true;
        if (Clock::now() >= deadline) return false;
        copy.WaitForLine("screenshot never traced", std::chrono::milliseconds(100));
    }
}

size_t IndexOf(const std::vector<std::string>& lines, const std::string& line, size_t from = 0) {
    for (size_t i = from; i < lines.size(); ++i)
        if (lines[i] == line) return i;
    return lines.size();
}

// Two players. The host is held up while it loads (its process stopped), so the client,
// ready first, shows the banner that waits for the players; then they play, and the host
// quits from its in-game menu: its session closes on the way to the menu, the client's game
// ends in the banner of a lost network game and its session closes too; and the next game on
// either copy is single player.
TEST_F(GameTest, TheHostQuittingFromItsMenuClosesBothSessionsAndTheClientSeesTheGameLost) {
    GameCopies copies(dir_);
    ASSERT_NE(copies.PortBase(), 0);
    // The host opens its menu only once the client has shown it is playing: the client pauses
    // from play (the host's pause banner) and goes on at once. A host that paused first could
    // meet a client on a busy machine just come into play, its lost game cut short by the pause.
    const std::string host = HostScript("Ann", {"Bob"}) + "62 wait banner 5\n" +
                             ScriptKey(300, "Escape") + "330 menuitem 2\n" + ScriptClick(360) +
                             "500 newgame arcade\n501 wait state 2\n600 quit\n";
    const std::string client = ToNameInput("Bob") +
                               "30 dialog 4 click 1059\n"
                               "31 dialog 4 row 11003 Game\n"
                               "32 dialog 4 click 11004\n"
                               "33 wait banner 6\n" +
                               ScriptScreenshot(40) + "50 wait state 2\n" +
                               ScriptKey(200, "Escape") + "230 menuitem 0\n" + ScriptClick(240) +
                               "300 wait banner 7\n" + ScriptScreenshot(310) +
                               "400 wait state 0\n410 newgame classic\n411 wait state 2\n"
                               "500 quit\n";
    GameProcess& h = copies.StartCopy("host", host, kModelDialogs);
    ASSERT_TRUE(h.WaitForLine("dialog open 5", kStartTimeout)) << h.Output();
    GameProcess& c = copies.StartCopy("client", client, kModelDialogs);
    const auto deadline = Clock::now() + kNetworkTimeout;
    // Both load the level; the host stops until the client's waiting banner is on its picture.
    ASSERT_TRUE(c.WaitForLine("flow new game client", deadline - Clock::now())) << c.Output();
    h.Signal(SIGSTOP);
    const bool waited = WaitForShots(copies, c, "client", 1, deadline);
    h.Signal(SIGCONT);
    ASSERT_TRUE(waited) << c.Output();
    EXPECT_EQ(h.Wait(deadline - Clock::now()), 0) << h.Output();
    EXPECT_EQ(c.Wait(deadline - Clock::now()), 0) << c.Output();

    const std::vector<std::string> hl = h.TraceLines(), cl = c.TraceLines();
    const size_t hostClosed = IndexOf(hl, "flow network session closed");
    EXPECT_LT(hostClosed, hl.size()) << h.Output();
    EXPECT_LT(IndexOf(hl, "flow new game single player", hostClosed), hl.size()) << h.Output();
    EXPECT_EQ(IndexOf(hl, "banner 7 shown 110"), hl.size());

    const size_t waiting = IndexOf(cl, "banner 6 shown 110");
    const size_t lost = IndexOf(cl, "banner 7 shown 110", waiting);
    const size_t clientClosed = IndexOf(cl, "flow network session closed", lost);
    EXPECT_LT(waiting, cl.size()) << c.Output();
    EXPECT_LT(lost, cl.size()) << c.Output();
    EXPECT_LT(clientClosed, cl.size()) << c.Output();
    EXPECT_LT(IndexOf(cl, "flow new game single player", clientClosed), cl.size()) << c.Output();

    // On the client's screen, each resting 40 pixels above the middle: the waiting words
    // (light outlines on the dark screen of the wait) and the lost game's (yellow outlines).
    const std::vector<qftool::RgbaImage> shots = ShotsOf(copies, "client");
    ASSERT_EQ(shots.size(), 2u);
    const int band = LightPixels(shots[0], kH / 2 - 40, kH / 2 + 30);
    EXPECT_GT(band, 300);
    EXPECT_GT(band, 10 * LightPixels(shots[0], 0, kH / 2 - 60));
    EXPECT_GT(YellowPixels(shots[1], kH / 2 - 40, kH / 2 + 30), 300);
    // The host's menu paused the client first; the pause word stood in the same rows, and
    // its dark body must not stay frozen in the picture behind the lost game's line.
    EXPECT_LT(DarkPixels(shots[1], kH / 2 - 40, kH / 2 + 30), 50);
}

// Two players to the end of a one-minute network game: the time-up banner, then the match
// results naming the winner on both screens; leaving the results closes each copy's session.
TEST_F(GameTest, ANetworkGamesTimeUpLeadsToTheMatchResultsOnEveryScreen) {
    GameCopies copies(dir_);
    ASSERT_NE(copies.PortBase(), 0);
    // The host's game time: the shortest, one minute.
    ASSERT_EQ(ProfileSet(copies.ProfileOf("host"), "netGameTime", "0"), 0);
    // After play began: the time-up banner clicked away once it rests, the results taken and
    // clicked away, back at the main menu.
    const std::string end = "100 wait banner 1 7200\n" + ScriptClick(110) + "120 wait banner 4\n" +
                            ScriptScreenshot(130) + ScriptClick(150) +
                            "160 wait state 0\n200 quit\n";
    GameProcess& h = copies.StartCopy("host", HostScript("Ann", {"Bob"}) + end, kModelDialogs);
    ASSERT_TRUE(h.WaitForLine("dialog open 5", kStartTimeout)) << h.Output();
    GameProcess& c = copies.StartCopy("client", ClientScript("Bob") + end, kModelDialogs);
    const auto deadline = Clock::now() + kNetworkTimeout;
    EXPECT_EQ(h.Wait(deadline - Clock::now()), 0) << h.Output();
    EXPECT_EQ(c.Wait(deadline - Clock::now()), 0) << c.Output();
    for (GameProcess* p : {&h, &c}) {
        const std::vector<std::string> lines = p->TraceLines();
        const size_t timeUp = IndexOf(lines, "banner 1 shown 88 89");
        const size_t results = IndexOf(lines, "banner 4 shown 100 110 101", timeUp);
        EXPECT_LT(timeUp, lines.size()) << p->Output();
        EXPECT_LT(results, lines.size()) << p->Output();
        EXPECT_LT(IndexOf(lines, "flow network session closed", results), lines.size())
            << p->Output();
    }
    for (const char* name : {"host", "client"}) {
        SCOPED_TRACE(name);
        const std::vector<qftool::RgbaImage> shots = ShotsOf(copies, name);
        ASSERT_EQ(shots.size(), 1u);
        // The three lines' yellow outlines from 60 pixels above the middle down.
        EXPECT_GT(YellowPixels(shots[0], kH / 2 - 60, kH / 2 + 40), 300);
    }
}

}  // namespace
