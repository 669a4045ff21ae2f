// The intro films in the running game, with the sample films in the working directory.
#include <chrono>

#include "game_process.h"

namespace {

using e2e::GameTest;
namespace fs = std::filesystem;

// The sample films' lengths (data/films/films.txt) and the margin a slow build needs.
constexpr auto kFirstFilm = std::chrono::milliseconds(3000);
constexpr auto kSecondFilm = std::chrono::milliseconds(2000);
constexpr auto kEarly = std::chrono::milliseconds(300);
constexpr auto kLate = std::chrono::milliseconds(2500);
// Louder than any rounding noise of the mixer; the films' sound peaks in the thousands.
constexpr int kHeard = 64;

long IndexOf(const std::vector<std::string>& lines, const std::string& what) {
    for (size_t i = 0; i < lines.size(); ++i)
        if (lines[i] == what) return static_cast<long>(i);
    return -1;
}

class FilmTest : public GameTest {
protected:
    // Runs the game until the main menu, then ends it; its trace.
    std::vector<std::string> PlayToTheMainMenu(const std::string& script) {
        // The films' pictures follow their sound, which the device plays in real time.
        game_.Start(dir_, script, {"SDL_AUDIODRIVER=dummy", e2e::kPacedClock});
        EXPECT_TRUE(game_.WaitForLine("flow main menu", e2e::kRunTimeout));
        game_.Signal(SIGTERM);
        EXPECT_EQ(game_.Wait(e2e::kRunTimeout), 0);
        return game_.TraceLines();
    }
};

TEST_F(FilmTest, TheIntroFilmsPlayInTurnThenTheMainMenu) {
    CopyFilms();
    const std::vector<std::string> lines = PlayToTheMainMenu("");
    const long steps[] = {IndexOf(lines, "film 2 gaddlewick.avi"),
                          IndexOf(lines, "film 3 gaddlewick.avi"),
                          IndexOf(lines, "film 2 varnholt.avi"),
                          IndexOf(lines, "film 3 varnholt.avi"), IndexOf(lines, "flow intro done")};
    for (size_t i = 0; i < std::size(steps); ++i) {
        SCOPED_TRACE(i);
        EXPECT_GE(steps[i], 0);
        if (i > 0) {
            EXPECT_GT(steps[i], steps[i - 1]);
        }
    }
}

// Measured on the wall clock: the films' pictures follow the sound device, which plays in real
// time.
TEST_F(FilmTest, EachFilmRunsForItsLengthInRealTime) {
    CopyFilms();
    game_.MeasuresRealTime();
    game_.Start(dir_, "", {"SDL_AUDIODRIVER=dummy", "QF_SCRIPT_CLOCK=wall"});
    const auto timeBetween = [&](const std::string& from, const std::string& to) {
        EXPECT_TRUE(game_.WaitForLine(from, e2e::kRunTimeout)) << from;
        const auto start = e2e::Clock::now();
        EXPECT_TRUE(game_.WaitForLine(to, e2e::kRunTimeout)) << to;
        return e2e::Clock::now() - start;
    };
    const auto first = timeBetween("film 2 gaddlewick.avi", "film 3 gaddlewick.avi");
    const auto second = timeBetween("film 2 varnholt.avi", "film 3 varnholt.avi");
    EXPECT_GE(first, kFirstFilm - kEarly);
    EXPECT_LE(first, kFirstFilm + kLate);
    EXPECT_GE(second, kSecondFilm - kEarly);
    EXPECT_LE(second, kSecondFilm + kLate);
    ASSERT_TRUE(game_.WaitForLine("flow main menu", e2e::kRunTimeout));
    game_.Signal(SIGTERM);
    EXPECT_EQ(game_.Wait(e2e::kRunTimeout), 0);
}

TEST_F(FilmTest, LosingTheFocusPausesTheFilmAndRegainingItResumes) {
    CopyFilms();
    std::vector<std::string> states;
    for (const std::string& l : PlayToTheMainMenu("20 focus out\n20 focus in\n"))
        if (l.rfind("film ", 0) == 0 && l.find("gaddlewick") != std::string::npos)
            states.push_back(l);
    const std::vector<std::string> want = {"film 2 gaddlewick.avi", "film 1 gaddlewick.avi",
                                           "film 2 gaddlewick.avi", "film 0 gaddlewick.avi",
                                           "film 3 gaddlewick.avi"};
    EXPECT_EQ(states, want);
}

// SDL's disk driver writes the mixed output to a file: with the films it holds their sound.
TEST_F(FilmTest, TheFilmsSoundIsInTheDiskCapture) {
    // Silent music, so that whatever a capture holds is the films'.
    e2e::SilenceMusicBut(dir_, {});
    const auto peakOfIntro = [&](bool films) {
        if (films) CopyFilms();
        const fs::path capture = dir_ / (films ? "films.raw" : "none.raw");
        e2e::GameProcess game;
        game.Start(
            dir_, "",
            {"SDL_AUDIODRIVER=disk", "SDL_DISKAUDIOFILE=" + capture.string(), e2e::kPacedClock});
        // Up to the loading screen, whose runner fires a sound of its own.
        EXPECT_TRUE(game.WaitForLine("flow intro done", e2e::kRunTimeout)) << game.Output();
        game.Signal(SIGTERM);
        EXPECT_EQ(game.Wait(e2e::kRunTimeout), 0);
        if (films) {
            EXPECT_GE(IndexOf(game.TraceLines(), "film 3 varnholt.avi"), 0) << game.Output();
        }
        return e2e::CapturePeak(capture);
    };
    EXPECT_LE(peakOfIntro(false), kHeard);
    EXPECT_GT(peakOfIntro(true), kHeard);
}

TEST_F(FilmTest, EscapeDuringTheFirstFilmSkipsBoth) {
    CopyFilms();
    const std::vector<std::string> lines =
        PlayToTheMainMenu("20 keydown Escape\n22 keyup Escape\n");
    EXPECT_GE(IndexOf(lines, "film 2 gaddlewick.avi"), 0);
    EXPECT_GE(IndexOf(lines, "film 3 gaddlewick.avi"), 0);
    EXPECT_EQ(IndexOf(lines, "film 2 varnholt.avi"), -1);
}

TEST_F(FilmTest, BrokenFilmsLetTheIntroGoStraightOn) {
    std::ofstream(dir_ / "gaddlewick.avi", std::ios::binary) << std::string(3000, '\x5a');
    const std::vector<std::string> lines = PlayToTheMainMenu("");
    EXPECT_EQ(IndexOf(lines, "film 2 gaddlewick.avi"), -1);
    EXPECT_GE(IndexOf(lines, "flow intro done"), 0);
}

}  // namespace
