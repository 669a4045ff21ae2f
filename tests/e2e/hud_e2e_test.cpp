// The HUD as a player sees it on the first sample level: the score, the arcade counter on its
// panel (or the classic clock), the bonus meter, the weapon board and the bullet row, score
// popups rising from hits, and the pause banner flying in and out.
#include <gtest/gtest.h>

#include <algorithm>
#include <string>
#include <vector>

#include "game_process.h"
#include "profile_setup.h"
#include "qftool/image_writers.h"
#include "qftool/pak_tool.h"

using namespace e2e;

namespace {

constexpr int kW = 640, kH = 480;

// The share of the opaque on-screen pixels of the archive's picture that the screenshot shows
// unchanged with the picture's top left at (x, y); -1 when the picture is missing.
double Shown(const qftool::RgbaImage& shot, const fs::path& pak, const std::string& name, int x,
             int y) {
    const std::vector<uint8_t> bytes = PakEntryBytes(pak, name);
    if (bytes.empty()) return -1.0;
    const qftool::RgbaImage picture = qftool::ReadSpr(bytes, 0);
    int opaque = 0, same = 0;
    for (int py = 0; py < picture.height; ++py)
        for (int px = 0; px < picture.width; ++px) {
            const uint8_t* want = picture.At(px, py);
            const int sx = x + px, sy = y + py;
            if (want[3] != 255 || sx < 0 || sy < 0 || sx >= shot.width || sy >= shot.height)
                continue;
            ++opaque;
            same += Pixel565(want) == Pixel565(shot.At(sx, sy));
        }
    return opaque ? static_cast<double>(same) / opaque : -1.0;
}

// The opaque pixels of the archive's picture that fall below the screen's bottom edge with its
// top at y: what the player never sees of it.
int OpaqueBelow(const fs::path& pak, const std::string& name, int y, int screenHeight) {
    const qftool::RgbaImage picture = qftool::ReadSpr(PakEntryBytes(pak, name), 0);
    int n = 0;
    for (int py = std::max(0, screenHeight - y); py < picture.height; ++py)
        for (int px = 0; px < picture.width; ++px) n += picture.At(px, py)[3] == 255;
    return n;
}

// Pixels of one 565 colour within a box of the screenshot.
int CountColour(const qftool::RgbaImage& shot, uint16_t colour, int x0, int y0, int x1, int y1) {
    int n = 0;
    for (int y = y0; y < y1; ++y)
        for (int x = x0; x < x1; ++x) n += Pixel565(shot.At(x, y)) == colour;
    return n;
}

struct Screen {
    int w, h, resolution;
};
constexpr Screen kScreens[] = {{kW, kH, 0}, {800, 600, 1}};

std::string Shot(int call) {
    return std::to_string(call) + " keydown F12\n" + std::to_string(call + 2) + " keyup F12\n";
}

int Count(const std::vector<std::string>& lines, const std::string& prefix) {
    return static_cast<int>(std::count_if(
        lines.begin(), lines.end(), [&](const std::string& l) { return l.rfind(prefix, 0) == 0; }));
}

TEST_F(GameTest, TheArcadeHudShowsScoreCounterMeterBoardBulletsPopupsAndThePauseBanner) {
    for (const Screen& screen : kScreens) {
        SCOPED_TRACE(screen.w);
        const int W = screen.w, H = screen.h;
        UseResolution(dir_, screen.resolution);

        // The loading screen first (F12 shoots in every state), then play.
        std::string script = "60 newgame arcade\n61 wait state 5\n" + Shot(62);
        script += "66 wait state 2\n" + Shot(150);
        int call = 200;
        for (int i = 0; i < 4; ++i, call += 30) {
            script += std::to_string(call) + " aim\n";
            script +=
                std::to_string(call) + " down left\n" + std::to_string(call + 3) + " up left\n";
        }
        script += Shot(call);
        // The pause key twice, well apart: the banner comes in, then flies out.
        script +=
            std::to_string(call + 20) + " keydown P\n" + std::to_string(call + 22) + " keyup P\n";
        script += Shot(call + 120);
        script +=
            std::to_string(call + 200) + " keydown P\n" + std::to_string(call + 202) + " keyup P\n";
        script += Shot(call + 320) + std::to_string(call + 340) + " quit\n";
        game_.Start(dir_, script);
        ASSERT_EQ(game_.Wait(kRunTimeout), 0) << game_.Output();
        const std::vector<std::string> trace = game_.TraceLines();

        const std::vector<qftool::RgbaImage> shots = ScreenshotsIn(dir_);
        SetShotsAside(dir_, "hud" + std::to_string(W));
        ASSERT_EQ(shots.size(), 5u) << game_.Output();
        const fs::path pak = dir_ / "global.pak";
        const int boardHeight = qftool::ReadSpr(PakEntryBytes(pak, "GUNS\\PISTOLET.SPR"), 0).height;
        for (size_t i = 1; i < shots.size(); ++i) {
            SCOPED_TRACE("screenshot " + std::to_string(i));
            const qftool::RgbaImage& s = shots[i];
            ASSERT_EQ(s.width, W);
            ASSERT_EQ(s.height, H);
            // The arcade panel and its counter (yellow outline), the meter at its bottom step,
            // the pistol's plate at the bottom left and its five rounds at the bottom right.
            EXPECT_GT(Shown(s, pak, "DECHA.SPR", 10, 10), 0.6);
            EXPECT_GT(CountColour(s, 0xFFE0, 40, 0, 140, 60), 10);
            EXPECT_GT(Shown(s, pak, "TERM\\TERMOMETR0.SPR", W - 29, H - 146), 0.9);
            EXPECT_GT(Shown(s, pak, "GUNS\\PISTOLET.SPR", 4, H - boardHeight - 4), 0.9);
            EXPECT_GT(Shown(s, pak, "BLT\\P\\PISTOLET0001.SPR", W - 12 - 10, H - 30 + 4), 0.9);
            EXPECT_EQ(OpaqueBelow(pak, "BLT\\P\\PISTOLET0001.SPR", H - 30 + 4, H), 0)
                << "the rounds whole, above the bottom edge";
            // The score at the top right, white-outlined, large and clear of the view's edge.
            EXPECT_GT(CountColour(s, 0xFFFF, W - 120, 0, W, 60), 60);
            EXPECT_EQ(CountColour(s, 0xFFFF, W - 150, 0, W, 1), 0) << "not cut at the top";
            EXPECT_EQ(CountColour(s, 0xFFFF, W - 1, 0, W, 60), 0) << "not cut at the right";
        }
        // The loading screen's logo, drawn (its golden plate).
        const qftool::RgbaImage& loading = shots[0];
        ASSERT_EQ(loading.width, W);
        EXPECT_GT(CountColour(loading, 0xF5A7, 0, 0, W, H), 200) << "the logo's golden rim";
        // Hits scored and their points rose from them.
        const std::vector<ClockSample> samples = ClockSamples(trace);
        ASSERT_FALSE(samples.empty());
        EXPECT_GT(samples.back().score, 0);
        EXPECT_GT(Count(trace, "popup "), 0) << game_.Output();
        // The pause banner (its word the pause picture) came in and flew out again.
        const auto shown = std::find(trace.begin(), trace.end(), "banner 5 shown 106");
        ASSERT_NE(shown, trace.end()) << game_.Output();
        EXPECT_NE(std::find(shown, trace.end(), "banner 5 closed"), trace.end()) << game_.Output();
    }
}

// The hen with the shotgun shot down on the first level: the board shows the shotgun with its
// clip digit in the plate's dark corner; the chooser's key opens the column of the other
// weapons at the left, the highlighted pistol on its larger lit plate, and closes it again.
TEST_F(GameTest, TheBoardShowsTheShotgunsClipsAndTheChooserKeyOpensTheColumn) {
    for (const Screen& screen : kScreens) {
        SCOPED_TRACE(screen.w);
        const int W = screen.w, H = screen.h;
        UseResolution(dir_, screen.resolution);
        // The mascot holds out until the hen comes by, as it does for a player who shoots the
        // eggs down.
        ReplaceTextEntry(dir_ / "global.pak", "GAME.CFG", "FRANKPOWER power 100000\r\nEOF\r\n");
        std::string script = "60 newgame arcade\n61 wait state 2\n70 shoot GUNHEN 6000\n";
        // The switch to the new weapon: the pistol's board flies out, the shotgun's slides in.
        script += "190 move 512 384\n" + Shot(200) + ScriptKey(240, "Tab") + Shot(320) +
                  ScriptKey(360, "Tab");
        script += Shot(440) + "460 quit\n";
        // A hen shot with the pistol may rise as an angel and keep the gun (it brings it back
        // much later): each size plays a game whose hen falls and lets the gun go.
        const std::string seed = screen.resolution == 0 ? "QF_SEED=2" : "QF_SEED=4";
        game_.Start(dir_, script, {"SDL_AUDIODRIVER=dummy", seed});
        ASSERT_EQ(game_.Wait(kRunTimeout), 0) << game_.Output();
        const std::vector<qftool::RgbaImage> shots = ScreenshotsIn(dir_);
        SetShotsAside(dir_, "chooser" + std::to_string(W));
        ASSERT_EQ(shots.size(), 3u) << game_.Output();
        const fs::path pak = dir_ / "global.pak";
        const qftool::RgbaImage board = qftool::ReadSpr(PakEntryBytes(pak, "GUNS\\SHOTGUN.SPR"), 0);
        const qftool::RgbaImage lit = qftool::ReadSpr(PakEntryBytes(pak, "GUNS\\PISTOLET1.SPR"), 0);
        const int bx = 4, by = H - board.height - 4;
        for (const size_t i : {size_t{0}, size_t{2}}) {
            SCOPED_TRACE("screenshot " + std::to_string(i));
            const qftool::RgbaImage& s = shots[i];
            ASSERT_EQ(s.width, W);
            EXPECT_GT(Shown(s, pak, "GUNS\\SHOTGUN.SPR", bx, by), 0.9);
            // Its spare clips (the reload after the switch took the one it came with).
            double digit = 0.0;
            for (int n = 0; n <= 9; ++n)
                digit = std::max(digit, Shown(s, pak, "CYFRY\\" + std::to_string(n) + ".SPR",
                                              bx + board.width - 16, by + board.height - 19));
            EXPECT_GT(digit, 0.9) << "the clip digit";
            EXPECT_LT(
                Shown(s, pak, "GUNS\\PISTOLET1.SPR", 27, H - (H - lit.height) / 2 - lit.height),
                0.3)
                << "no chooser";
        }
        // The chooser: the pistol alone in the column, centred on the left edge, highlighted.
        const qftool::RgbaImage& open = shots[1];
        const int pistolHeight =
            qftool::ReadSpr(PakEntryBytes(pak, "GUNS\\PISTOLET.SPR"), 0).height;
        const int column = H - (H - pistolHeight) / 2 - pistolHeight;
        EXPECT_GT(std::max(Shown(open, pak, "GUNS\\PISTOLET1.SPR", 27, column),
                           Shown(open, pak, "GUNS\\PISTOLET1.SPR", 27,
                                 column + pistolHeight - lit.height)),
                  0.9)
            << "the highlighted pistol in the column";
    }
}

TEST_F(GameTest, TheClassicHudShowsTheClock) {
    game_.Start(dir_, "60 newgame classic\n61 wait state 2\n" + Shot(200) + "240 quit\n");
    ASSERT_EQ(game_.Wait(kRunTimeout), 0) << game_.Output();
    const std::vector<qftool::RgbaImage> shots = ScreenshotsIn(dir_);
    ASSERT_EQ(shots.size(), 1u) << game_.Output();
    const fs::path pak = dir_ / "global.pak";
    // One of the alarm clock's twelve frames, at the top left, and the time beside it.
    double best = 0.0;
    for (int f = 1; f <= 12; ++f)
        best = std::max(best,
                        Shown(shots[0], pak, "BUDZIK\\BUDZIK" + std::to_string(f) + ".SPR", 10, 8));
    EXPECT_GT(best, 0.9);
    EXPECT_GT(CountColour(shots[0], 0xFFE0, 60, 0, 160, 60), 10);
    EXPECT_LT(Shown(shots[0], pak, "DECHA.SPR", 10, 10), 0.3) << "no arcade panel";
}

}  // namespace
