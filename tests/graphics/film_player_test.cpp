#include "graphics/film_player.h"

#include <gtest/gtest.h>

#include "sys/film.h"

namespace {

class FilmPlayerTest : public ::testing::Test {
protected:
    void SetUp() override {
        sys::NullFilmReset();
        FilmState = 0;
    }
    void TearDown() override {
        FilmClose();
        sys::NullFilmReset();
    }
};

TEST_F(FilmPlayerTest, VolumeBecomesHundredthsOfADecibel) {
    sys::NullFilmSetScript({{"a.avi", 5}});
    const std::pair<int, int> cases[] = {{127, 0}, {200, 0}, {64, -1096}, {1, -7750}, {0, -10000},
                                         {-5, -10000}};
    for (const auto& [volume, db] : cases) {
        ASSERT_EQ(FilmPlay("a.avi", volume), 0) << volume;
        EXPECT_EQ(FilmVolume, db) << volume;
        EXPECT_EQ(sys::NullFilmVolume(), db) << volume;
    }
}

TEST_F(FilmPlayerTest, ActivationPausesAndResumesAndTheEndClosesTheFilm) {
    sys::NullFilmSetScript({{"a.avi", 3}});
    ASSERT_EQ(FilmPlay("a.avi", 100), 0);
    EXPECT_EQ(FilmGetState(), 2);
    FilmOnActivate(0);
    EXPECT_EQ(FilmGetState(), 1);
    EXPECT_TRUE(sys::NullFilmPaused());
    FilmOnActivate(0);  // already paused: stays paused
    EXPECT_EQ(FilmGetState(), 1);
    // A paused film does not run out.
    for (int i = 0; i < 10; ++i) FilmHandleEvents();
    EXPECT_EQ(FilmGetState(), 1);
    FilmOnActivate(7);
    EXPECT_EQ(FilmGetState(), 1);
    FilmOnActivate(2);
    EXPECT_EQ(FilmGetState(), 2);
    EXPECT_FALSE(sys::NullFilmPaused());
    FilmHandleEvents();
    FilmHandleEvents();
    EXPECT_EQ(FilmGetState(), 2);
    FilmHandleEvents();
    EXPECT_EQ(FilmGetState(), 3);
    EXPECT_FALSE(sys::FilmIsOpen());
    EXPECT_EQ(FilmVolume, 0);
    // Closed: activation and notifications change nothing.
    FilmOnActivate(0);
    FilmHandleEvents();
    EXPECT_EQ(FilmGetState(), 3);
    EXPECT_EQ(FilmTogglePause(), 0);
    EXPECT_EQ(FilmGetState(), 3);
}

TEST_F(FilmPlayerTest, AMissingFilmAnswersMinusOneAndLeavesThePlayerClosed) {
    sys::NullFilmSetScript({{"a.avi", -1}});
    EXPECT_EQ(FilmPlay("a.avi", 100), -1);
    EXPECT_EQ(FilmGetState(), 3);
    EXPECT_EQ(FilmPlay("b.avi", 100), -1);
    EXPECT_EQ(FilmGetState(), 3);
    EXPECT_FALSE(sys::FilmIsOpen());
}

}  // namespace
