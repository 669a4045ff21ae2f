// The game's sound as a player hears it: the mixed output (s16 stereo, 44100 Hz) is written to
// a file, and the trace names each piece of music as it starts. Which piece is heard is told
// apart by making every other piece silent. The game's own capture (QF_AUDIO_CAPTURE) follows
// the script's clock, so a run records the same sound at any load; one test keeps SDL's disk
// driver, a real device that plays in real time.
#include <gtest/gtest.h>

#include <algorithm>
#include <cctype>
#include <filesystem>
#include <fstream>
#include <iterator>
#include <set>
#include <string>
#include <vector>

#include "game_process.h"
#include "qftool/pak_tool.h"

using namespace e2e;

namespace {

// Louder than any rounding noise of the mixer; the sample tunes peak in the thousands.
constexpr int kHeard = 64;

// The loudest sample of each whole window of a capture.
std::vector<int> WindowPeaks(const fs::path& capture, int windowFrames) {
    std::ifstream in(capture, std::ios::binary);
    std::vector<int> peaks;
    int peak = 0;
    long frames = 0;
    for (uint8_t b[4]; in.read(reinterpret_cast<char*>(b), 4);) {
        for (int side = 0; side < 2; ++side) {
            const int v =
                static_cast<int16_t>(static_cast<uint16_t>(b[2 * side] | (b[2 * side + 1] << 8)));
            peak = std::max(peak, v < 0 ? -v : v);
        }
        if (++frames % windowFrames == 0) {
            peaks.push_back(peak);
            peak = 0;
        }
    }
    return peaks;
}

std::vector<int> PeaksPerSecond(const fs::path& capture) {
    return WindowPeaks(capture, 44100);
}

// "music 6 LOADING.MUZ 0": channel, piece, start result.
std::vector<std::string> MusicStarts(const std::vector<std::string>& lines) {
    std::vector<std::string> starts;
    for (const std::string& l : lines)
        if (l.rfind("music ", 0) == 0) starts.push_back(l.substr(6));
    return starts;
}

// With an audio driver that cannot open, the game runs silently and exits normally; focus
// changes suspend and resume nothing. (No logic call runs while the window is inactive, so a
// focus loss and its return come in the same call.)
TEST_F(GameTest, WithoutAnAudioDeviceTheGameRunsSilentlyAndExitsNormally) {
    game_.Start(dir_,
                "30 focus out\n30 focus in\n90 focus out\n90 focus out\n90 focus in\n300 quit\n",
                {"SDL_AUDIODRIVER=no-such-driver"});
    EXPECT_EQ(game_.Wait(kRunTimeout), 0);
    ExpectOrderedShutdown(game_.TraceLines());
    EXPECT_NE(game_.Output().find("the game runs silent"), std::string::npos) << game_.Output();
}

size_t CountOf(const std::string& text, const std::string& needle) {
    size_t n = 0;
    for (size_t at = text.find(needle); at != std::string::npos; at = text.find(needle, at + 1))
        n += 1;
    return n;
}

// A machine without a sound card: ALSA finds no device (here: a configuration that names none).
// Its library's own report of every step stays off stderr; the game says once that it runs
// silent, and plays on.
TEST_F(GameTest, WithoutASoundCardTheGameSaysOnceThatItRunsSilent) {
    std::ofstream(dir_ / "no-card.conf") << "# no device\n";
    game_.Start(dir_, "120 quit\n",
                {"SDL_AUDIODRIVER=alsa", "ALSA_CONFIG_PATH=" + (dir_ / "no-card.conf").string()});
    EXPECT_EQ(game_.Wait(kRunTimeout), 0);
    const std::string& out = game_.Output();
    EXPECT_EQ(out.find("ALSA lib"), std::string::npos) << out;
    EXPECT_EQ(CountOf(out, "the game runs silent"), 1u) << out;
    ExpectOrderedShutdown(game_.TraceLines());
}

TEST_F(GameTest, TheDiskDriverCapturesTheMixedOutput) {
    const fs::path capture = dir_ / "capture.raw";
    game_.Start(dir_, "30 focus out\n30 focus in\n300 quit\n",
                {"SDL_AUDIODRIVER=disk", "SDL_DISKAUDIOFILE=" + capture.string(), kPacedClock});
    EXPECT_EQ(game_.Wait(kRunTimeout), 0);
    ExpectOrderedShutdown(game_.TraceLines());
    ASSERT_TRUE(fs::exists(capture));
    const auto bytes = fs::file_size(capture);
    EXPECT_GT(bytes, 0u);
    EXPECT_EQ(bytes % 4, 0u);
}

// Start-up shows the loading screen with "LOADING.MUZ" while the menu scene loads, then the
// main menu cross-fades into the scene's own music. Nothing else sounds there but the
// runner's shot on the loading screen, so with every piece silent the menu is silent.
TEST_F(GameTest, TheLoadingMusicAndThenTheMenuMusicAreHeardInTheDiskCapture) {
    struct Case {
        const char* audible;  // "" for none
        bool heard;
        bool heardAtTheEnd;  // the loading piece has faded out and stopped by then
    };
    const Case cases[] = {
        {"LOADING.MUZ", true, false},
        {"LEVEL12.MUZ", true, true},
        {"", true, false},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.audible);
        SilenceMusicBut(dir_,
                        c.audible[0] ? std::set<std::string>{c.audible} : std::set<std::string>{});
        const fs::path capture = dir_ / "capture.raw";
        fs::remove(capture);
        GameProcess game;
        game.Start(dir_, "1 wait state 0\n360 quit\n", {"QF_AUDIO_CAPTURE=" + capture.string()});
        ASSERT_EQ(game.Wait(kRunTimeout), 0) << game.Output();
        const std::vector<std::string> want = {"6 LOADING.MUZ 0", "5 level12.MUZ 0"};
        EXPECT_EQ(MusicStarts(game.TraceLines()), want) << game.Output();

        const std::vector<int> peaks = PeaksPerSecond(capture);
        ASSERT_GE(peaks.size(), 4u);
        EXPECT_EQ(*std::max_element(peaks.begin(), peaks.end()) > kHeard, c.heard)
            << ::testing::PrintToString(peaks);
        // The second before the last: the menu plays on, the quit's fade has barely begun.
        EXPECT_EQ(peaks[peaks.size() - 2] > kHeard, c.heardAtTheEnd)
            << ::testing::PrintToString(peaks);
    }
}

// The game's own capture follows the script's clock: two runs of one script record the same
// sound, byte for byte, however busy the machine is; its length is the script's time.
TEST_F(GameTest, TwoRunsOfAScriptRecordTheSameSound) {
    SilenceMusicBut(dir_, {"LOADING.MUZ", "LEVEL12.MUZ"});
    std::vector<std::string> runs;
    for (int run = 0; run < 2; ++run) {
        const fs::path capture = dir_ / ("capture" + std::to_string(run) + ".raw");
        GameProcess game;
        game.Start(dir_, "1 wait state 0\n120 quit\n", {"QF_AUDIO_CAPTURE=" + capture.string()});
        ASSERT_EQ(game.Wait(kRunTimeout), 0) << game.Output();
        std::ifstream in(capture, std::ios::binary);
        runs.emplace_back(std::istreambuf_iterator<char>(in), std::istreambuf_iterator<char>());
    }
    ASSERT_GT(runs[0].size(), 44100u * 4 * 2) << "at least the two seconds of the menu";
    EXPECT_EQ(runs[0].size() % 4, 0u);
    EXPECT_TRUE(runs[0] == runs[1]) << runs[0].size() << " and " << runs[1].size() << " bytes";
}

// A new arcade game from the main menu: the menu's music stops when the loading screen comes
// up, the loading piece plays while the first level loads, and the level-start fade
// cross-fades it into the level's looping music, which plays on through the level. The
// level's own sound effects come and go over it, so the level is judged by the share of
// tenths of a second in which something is heard. Off until the input script can start a new
// game ("newgame arcade", "wait state 2").
TEST_F(GameTest, ANewGameCrossFadesFromTheLoadingMusicIntoTheLevelsLoopingMusic) {
    struct Case {
        const char* audible;
        bool heardInTheLevel;
    };
    const Case cases[] = {
        {"LEVEL05.MUZ", true},
        {"LOADING.MUZ", false},
        {"LEVEL12.MUZ", false},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.audible);
        SilenceMusicBut(dir_, {c.audible});
        const fs::path capture = dir_ / "capture.raw";
        fs::remove(capture);
        GameProcess game;
        // The script's clock stands still while an event waits: the quit comes 300 calls
        // (five seconds) into the level. The menu's music starts six steps into the main
        // menu, after the loading screen's animation: the game starts a second after that.
        game.Start(dir_, "1 wait state 0\n60 newgame arcade\n61 wait state 2\n360 quit\n",
                   {"QF_AUDIO_CAPTURE=" + capture.string()});
        ASSERT_EQ(game.Wait(kRunTimeout), 0) << game.Output();
        std::vector<std::string> names;
        for (const std::string& start : MusicStarts(game.TraceLines())) {
            EXPECT_EQ(start.substr(start.size() - 2), " 0") << start;  // every start succeeded
            names.push_back(start.substr(2, start.size() - 4));
        }
        const std::vector<std::string> want = {"LOADING.MUZ", "level12.MUZ", "LOADING.MUZ",
                                               "LEVEL05.MUZ"};
        EXPECT_EQ(names, want) << game.Output();

        const std::vector<int> peaks = PeaksPerSecond(capture);
        EXPECT_GT(*std::max_element(peaks.begin(), peaks.end()), kHeard)
            << ::testing::PrintToString(peaks);
        // From three seconds before the capture's end to the quit's fade-out.
        const std::vector<int> tenths = WindowPeaks(capture, 4410);
        ASSERT_GE(tenths.size(), 60u);
        int heard = 0;
        for (size_t i = tenths.size() - 30; i < tenths.size() - 6; ++i) heard += tenths[i] > kHeard;
        if (c.heardInTheLevel)
            EXPECT_GE(heard, 20) << ::testing::PrintToString(tenths);
        else
            EXPECT_LE(heard, 8) << ::testing::PrintToString(tenths);
    }
}

}  // namespace

namespace {

// The shots of a scripted burst of clicks are heard over a silent score: the capture of a run
// that fires holds more sound than the same run without firing.
TEST_F(GameTest, TheShotsOfAScriptedBurstAreHeardInTheDiskCapture) {
    const auto loudTenths = [&](bool fire) {
        SilenceMusicBut(dir_, {});
        const fs::path capture = dir_ / "capture.raw";
        fs::remove(capture);
        std::string script = "60 newgame arcade\n61 wait state 2\n";
        if (fire) {
            for (int call = 120; call <= 300; call += 20) {
                script += std::to_string(call) + " move 320 200\n";
                script += std::to_string(call + 2) + " down left\n" + std::to_string(call + 4) +
                          " up left\n";
            }
        }
        script += "360 quit\n";
        GameProcess game;
        game.Start(dir_, script, {"QF_AUDIO_CAPTURE=" + capture.string()});
        EXPECT_EQ(game.Wait(kRunTimeout), 0) << game.Output();
        int loud = 0;
        for (int peak : WindowPeaks(capture, 4410)) loud += peak > kHeard;
        return loud;
    };
    const int quiet = loudTenths(false);
    const int firing = loudTenths(true);
    EXPECT_GE(firing, quiet + 8) << "firing " << firing << ", not firing " << quiet;
}

}  // namespace
