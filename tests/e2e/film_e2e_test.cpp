// The intro films in the running game, with the sample films in the working directory.
#include "game_process.h"

namespace {

using e2e::GameTest;

long IndexOf(const std::vector<std::string>& lines, const std::string& what) {
    for (size_t i = 0; i < lines.size(); ++i)
        if (lines[i] == what) return static_cast<long>(i);
    return -1;
}

TEST_F(GameTest, TheIntroFilmsPlayInTurnThenTheMainMenu) {
    CopyFilms();
    game_.Start(dir_, "");
    ASSERT_TRUE(game_.WaitForLine("flow main menu", e2e::kRunTimeout));
    game_.Signal(SIGTERM);
    EXPECT_EQ(game_.Wait(e2e::kRunTimeout), 0);
    const std::vector<std::string> lines = game_.TraceLines();
    const long steps[] = {IndexOf(lines, "film 2 gaddlewick.avi"), IndexOf(lines, "film 3 gaddlewick.avi"),
                          IndexOf(lines, "film 2 varnholt.avi"), IndexOf(lines, "film 3 varnholt.avi"),
                          IndexOf(lines, "flow intro done")};
    for (size_t i = 0; i < std::size(steps); ++i) {
        SCOPED_TRACE(i);
        EXPECT_GE(steps[i], 0);
        if (i > 0) {
            EXPECT_GT(steps[i], steps[i - 1]);
        }
    }
}

TEST_F(GameTest, EscapeDuringTheFirstFilmSkipsBoth) {
    CopyFilms();
    game_.Start(dir_, "20 keydown Escape\n22 keyup Escape\n");
    ASSERT_TRUE(game_.WaitForLine("flow main menu", e2e::kRunTimeout));
    game_.Signal(SIGTERM);
    EXPECT_EQ(game_.Wait(e2e::kRunTimeout), 0);
    const std::vector<std::string> lines = game_.TraceLines();
    EXPECT_GE(IndexOf(lines, "film 2 gaddlewick.avi"), 0);
    EXPECT_GE(IndexOf(lines, "film 3 gaddlewick.avi"), 0);
    EXPECT_EQ(IndexOf(lines, "film 2 varnholt.avi"), -1);
}

TEST_F(GameTest, BrokenFilmsLetTheIntroGoStraightOn) {
    std::ofstream(dir_ / "gaddlewick.avi", std::ios::binary) << std::string(3000, '\x5a');
    game_.Start(dir_, "");
    ASSERT_TRUE(game_.WaitForLine("flow main menu", e2e::kRunTimeout));
    game_.Signal(SIGTERM);
    EXPECT_EQ(game_.Wait(e2e::kRunTimeout), 0);
    const std::vector<std::string> lines = game_.TraceLines();
    EXPECT_EQ(IndexOf(lines, "film 2 gaddlewick.avi"), -1);
    EXPECT_GE(IndexOf(lines, "flow intro done"), 0);
}

}  // namespace
