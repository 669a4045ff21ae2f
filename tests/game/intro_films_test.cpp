// The intro films over the null film back end: films in turn, a skip, missing films and the
// once-only set-up after the intro.
#include "game/intro_films.h"

#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "common/game_state_reset.h"
#include "game/app_state.h"
#include "game/level_flow.h"
#include "game/logic_step.h"
#include "game/step_clocks.h"
#include "graphics/film_player.h"
#include "graphics/frame_pacing.h"
#include "net/session.h"
#include "platform/profile_store.h"
#include "platform/window_proc.h"
#include "sys/film.h"
#include "sys/film_manual.h"

namespace {

using Names = std::vector<std::string>;

class IntroFilmsTest : public ::testing::Test {
protected:
    void SetUp() override {
        ResetGameState();
        sys::NullFilmReset();
        FilmPlayer.FilmState = kFilmStarting;
        DP_DeleteLock();
        Profile.SettingsBlock = SettingsRecord{};
    }
    void TearDown() override {
        FilmClose();
        sys::NullFilmReset();
        ResetGameState();
        DP_DeleteLock();
    }

    // Frames of the intro: the render callback runs only while no film shows, and the
    // window procedure passes on the film's notifications meanwhile. Answers the frames.
    static int RunIntro(int maxFrames = 100) {
        int frames = 0;
        while (!MainWindow.IntroFilmsDone && frames < maxFrames) {
            frames += 1;
            const int state = FilmGetState();
            if (state == kFilmPaused || state == kFilmRunning) {
                FilmHandleEvents();
            } else {
                RunIntroFilms();
            }
        }
        return frames;
    }
};

TEST_F(IntroFilmsTest, TwoFilmsPlayInTurnThenTheIntroEnds) {
    sys::NullFilmSetScript({{"gaddlewick.avi", 5}, {"varnholt.avi", 3}});
    Profile.SettingsBlock.effectsVolume = 64;
    PacingFlags.FrameScheduleTime = 12345;
    RunIntroFilms();
    EXPECT_EQ(FilmGetState(), kFilmRunning);
    EXPECT_EQ(sys::NullFilmVolume(), -1096);
    EXPECT_EQ(LevelFlow.FilmStarted, 1);
    EXPECT_EQ(LevelFlow.FilmIndex, 0);
    RunIntro();
    EXPECT_EQ(MainWindow.IntroFilmsDone, 1);
    EXPECT_EQ(sys::NullFilmOpenAttempts(), (Names{"gaddlewick.avi", "varnholt.avi"}));
    EXPECT_EQ(LevelFlow.FilmIndex, 1);
    EXPECT_EQ(LevelFlow.ComReinitDone, 1);
    EXPECT_TRUE(NetLockCreated());
    EXPECT_EQ(PacingFlags.FrameScheduleTime, 0);
    EXPECT_EQ(FilmGetState(), kFilmClosed);
    // One game tick per render call of the intro: each film is started by one call and seen
    // ended by another.
    EXPECT_EQ(StepClocks.GameTick, 4u);
}

TEST_F(IntroFilmsTest, ASkipDuringTheFirstFilmEndsTheIntro) {
    sys::NullFilmSetScript({{"gaddlewick.avi", 1000}, {"varnholt.avi", 3}});
    RunIntroFilms();
    ASSERT_EQ(FilmGetState(), kFilmRunning);
    // The logic step's skip.
    FilmClose();
    App.FilmsSkipped = 1;
    RunIntroFilms();
    EXPECT_EQ(MainWindow.IntroFilmsDone, 1);
    EXPECT_EQ(sys::NullFilmOpenAttempts(), (Names{"gaddlewick.avi"}));
    EXPECT_TRUE(NetLockCreated());
}

TEST_F(IntroFilmsTest, MissingOrUndecodableFilmsCountAsEnded) {
    const std::vector<std::vector<sys::NullFilm>> scripts = {
        {}, {{"gaddlewick.avi", -1}, {"varnholt.avi", -1}}, {{"varnholt.avi", 2}}};
    for (const auto& script : scripts) {
        SetUp();
        sys::NullFilmSetScript(script);
        EXPECT_EQ(FilmPlay("nothing.avi", 100), -1);
        EXPECT_EQ(FilmGetState(), kFilmClosed);
        sys::NullFilmReset();
        sys::NullFilmSetScript(script);
        EXPECT_LE(RunIntro(), 10) << script.size();
        EXPECT_EQ(MainWindow.IntroFilmsDone, 1);
        EXPECT_EQ(sys::NullFilmOpenAttempts(), (Names{"gaddlewick.avi", "varnholt.avi"}));
    }
}

TEST_F(IntroFilmsTest, TheSetUpAfterTheIntroHappensOncePerRun) {
    sys::NullFilmSetScript({{"gaddlewick.avi", 1}, {"varnholt.avi", 1}});
    RunIntro();
    ASSERT_TRUE(NetLockCreated());
    DP_DeleteLock();
    // The intro runs again (as after a display change): its films play, the set-up does not.
    MainWindow.IntroFilmsDone = 0;
    LevelFlow.FilmIndex = 0;
    LevelFlow.FilmStarted = 0;
    RunIntro();
    EXPECT_EQ(MainWindow.IntroFilmsDone, 1);
    EXPECT_FALSE(NetLockCreated());
    EXPECT_EQ(sys::NullFilmOpenAttempts().size(), 4u);
}

}  // namespace
