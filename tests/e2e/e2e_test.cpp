// The game as a player meets it: start-up, shutdown, input and screenshots.
#include <gtest/gtest.h>
#include <signal.h>

#include <algorithm>
#include <filesystem>
#include <fstream>
#include <string>
#include <vector>

#include "common/build_paths.h"
#include "game_process.h"

using namespace e2e;

namespace {

TEST_F(GameTest, ASecondInstanceEndsAtOnceWithoutAWindow) {
    game_.Start(dir_, "");
    ASSERT_TRUE(game_.WaitForLine("startup main loop", kStartTimeout));
    // Same runtime directory, so the same instance lock.
    second_.Start(dir_, "");
    EXPECT_EQ(second_.Wait(kStartTimeout), 1);
    EXPECT_TRUE(second_.TraceLines().empty()) << second_.Output();
    EXPECT_EQ(second_.Output().find("startup window"), std::string::npos);
    game_.Signal(SIGTERM);
    EXPECT_EQ(game_.Wait(kRunTimeout), 0);
}

TEST_F(GameTest, CloseIsRefusedAndQuitFadesOutAndShutsDownInOrderAtSixtyStepsASecondInRealTime) {
    // The close request comes while the intro runs; the quit once the main menu has run
    // for a few seconds.
    // Paced by the wall clock, as a player's run is: the script clock would make it exact.
    game_.MeasuresRealTime();
    game_.Start(dir_, "20 close\n500 quit\n", {"SDL_AUDIODRIVER=dummy", "QF_SCRIPT_CLOCK=wall"});
    EXPECT_EQ(game_.Wait(kRunTimeout), 0);
    const std::vector<std::string> lines = game_.TraceLines();

    const auto at = [&](const std::string& what) {
        for (size_t i = 0; i < lines.size(); ++i)
            if (lines[i] == what) return static_cast<long>(i);
        return -1L;
    };
    const long refused = at("close request refused");
    const long accepted = at("close request accepted");
    ASSERT_GE(refused, 0);
    ASSERT_GT(accepted, refused);
    // The game ran on after the refusal.
    const std::vector<ClockSample> samples =
        ClockSamples(std::vector<std::string>(lines.begin() + refused, lines.begin() + accepted));
    ASSERT_GE(samples.size(), 4u);
    EXPECT_EQ(at("shutdown 1 film"), accepted + 1);
    ExpectOrderedShutdown(lines);

    // Over the main-menu seconds: about 60 logic steps a second (a loaded machine makes
    // fewer calls, and the catch-up makes up the steps), the timer at its 17 ms pace, and the
    // logic inside its catch-up and hold band of the timer.
    // From the first sample with the menu's timer running: its start follows the menu's
    // loading, which a loaded machine draws out.
    std::vector<ClockSample> menu;
    for (const ClockSample& s : samples)
        if (s.state == 0 && s.frozen == 0 && (s.timer > 0 || !menu.empty())) menu.push_back(s);
    ASSERT_GE(menu.size(), 3u);
    const ClockSample& first = menu.front();
    const ClockSample& last = menu.back();
    const double seconds = static_cast<double>(last.ms - first.ms) / 1000.0;
    ASSERT_GT(seconds, 1.5);
    const double stepsPerSecond = static_cast<double>(last.ui - first.ui) / seconds;
    const double timerPerSecond = static_cast<double>(last.timer - first.timer) / seconds;
    EXPECT_NEAR(stepsPerSecond, 60.0, 10.0);
    EXPECT_NEAR(timerPerSecond, 1000.0 / 17.0, 10.0);
    int outside = 0;
    for (const ClockSample& s : menu) {
        const long long lead = s.game - s.timer;
        // Ahead: held beyond 10 ticks. Behind: caught up beyond 20, by a tenth per call.
        if (lead > 12 || lead < -60) outside += 1;
    }
    EXPECT_LE(outside, 1) << "GameTick left the band of TimerTicks";
}

TEST_F(GameTest, TerminationShutsDownInOrderWithExitZero) {
    game_.Start(dir_, "");
    ASSERT_TRUE(game_.WaitForLine("startup main loop", kStartTimeout));
    ASSERT_TRUE(game_.WaitForLine("clocks ms=1", kStartTimeout));
    game_.Signal(SIGTERM);
    EXPECT_EQ(game_.Wait(kRunTimeout), 0);
    const std::vector<std::string> lines = game_.TraceLines();
    bool requested = false;
    for (const std::string& l : lines) requested = requested || l == "termination requested";
    EXPECT_TRUE(requested);
    ExpectOrderedShutdown(lines);
}

TEST_F(GameTest, AMissingArchiveEndsInTheIoErrorBox) {
    fs::remove(dir_ / "global.pak");
    // OK tries again and fails again; with no answer left the box answers Cancel.
    game_.Start(dir_, "0 box ok\n");
    EXPECT_EQ(game_.Wait(kRunTimeout), 1);
    const std::string& out = game_.Output();
    const size_t first = out.find("global.pak");
    ASSERT_NE(first, std::string::npos) << out;
    EXPECT_NE(out.find("global.pak", first + 1), std::string::npos) << out;
    EXPECT_EQ(out.find("startup main loop"), std::string::npos);
}

// Headless the box cannot be shown; "box wait" keeps it open as a player would, and the
// signal ends the game from inside it, in order and with exit 0 rather than Cancel's 1.
TEST_F(GameTest, TerminationWhileTheIoErrorBoxIsOpenShutsDownInOrderWithExitZero) {
    fs::remove(dir_ / "global.pak");
    game_.Start(dir_, "0 box wait\n");
    ASSERT_TRUE(game_.WaitForLine("[QUILLFRAY 2 - I/O Error]", kStartTimeout)) << game_.Output();
    game_.Signal(SIGTERM);
    EXPECT_EQ(game_.Wait(kRunTimeout), 0);
    const std::vector<std::string> lines = game_.TraceLines();
    ASSERT_FALSE(lines.empty());
    EXPECT_EQ(std::count(lines.begin(), lines.end(), "termination requested"), 1);
    ExpectOrderedShutdown(lines);
    // The box was shown once: nothing was tried again.
    const std::string& out = game_.Output();
    EXPECT_EQ(out.find("global.pak", out.find("global.pak") + 1), std::string::npos) << out;
}

TEST_F(GameTest, AMalformedScriptEndsTheRunWithAMessage) {
    game_.Start(dir_, "10 explode\n");
    EXPECT_EQ(game_.Wait(kStartTimeout), 2);
    EXPECT_NE(game_.Output().find("QF_SCRIPT: line 1: bad event 'explode'"), std::string::npos)
        << game_.Output();
}

// The game on the whole built sample content (every archive and the music, as `run.sh play`
// starts it): scripted aiming and firing, a screenshot key, then the quit. Levels are not
// entered yet by the game itself; their loading is checked by the data tests.
TEST_F(GameTest, TheSampleContentRunsWithScriptedInputWithoutAnErrorBox) {
    for (const auto& item : fs::directory_iterator(build_paths::kDataDir)) {
        if (item.is_regular_file())
            fs::copy_file(item.path(), dir_ / item.path().filename(),
                          fs::copy_options::overwrite_existing);
    }
    std::string script;
    for (int call = 40; call <= 340; call += 20) {
        script += std::to_string(call) + " move " + std::to_string(100 + call) + " " +
                  std::to_string(60 + call / 2) + "\n";
        script +=
            std::to_string(call + 2) + " down left\n" + std::to_string(call + 6) + " up left\n";
    }
    script += "360 keydown F12\n362 keyup F12\n400 quit\n";
    game_.Start(dir_, script);
    EXPECT_EQ(game_.Wait(kRunTimeout), 0);
    const std::string& out = game_.Output();
    EXPECT_NE(out.find("startup main loop"), std::string::npos) << out;
    EXPECT_EQ(out.find("I/O Error"), std::string::npos) << out;
    EXPECT_EQ(out.find("fatal content error"), std::string::npos) << out;
    ExpectOrderedShutdown(game_.TraceLines());
}

// F12 writes the frame as the next numbered BMP of the working directory, once per press.
TEST_F(GameTest, TwoF12PressesWriteTwoConsecutiveScreenshots) {
    std::ofstream(dir_ / "00000041.bmp") << "an older shot";
    game_.Start(dir_, "200 keydown F12\n202 keyup F12\n260 keydown F12\n262 keyup F12\n320 quit\n");
    EXPECT_EQ(game_.Wait(kRunTimeout), 0);
    ASSERT_TRUE(fs::exists(dir_ / "00000042.BMP")) << game_.Output();
    ASSERT_TRUE(fs::exists(dir_ / "00000043.BMP")) << game_.Output();
    EXPECT_FALSE(fs::exists(dir_ / "00000044.BMP"));
    // 640 x 480, the default resolution: 54 + 1920 x 480.
    EXPECT_EQ(fs::file_size(dir_ / "00000042.BMP"), 921654u);
    EXPECT_EQ(fs::file_size(dir_ / "00000043.BMP"), 921654u);
    std::ifstream shot(dir_ / "00000043.BMP", std::ios::binary);
    char magic[2] = {};
    shot.read(magic, 2);
    EXPECT_EQ(std::string(magic, 2), "BM");
}

}  // namespace
