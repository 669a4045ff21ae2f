/*
 * Drives the film player against a scripted film back end and a manual clock, so each test decides
 * a film's length, picture size and failures. FilmPlay opens a scripted film, and the tests then
 * follow the state through FilmGetState: 2 running, 1 paused, 3 closed. A film that ends under
 * FilmService posts a window message, and only FilmHandleEvents then closes the player, so the
 * order of those calls matters. The player, display mode, clock and message queue are shared
 * globals, which the fixture puts back around its tests.
 */
#include "graphics/film_player.h"

#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "display_fixture.h"
#include "graphics/display.h"
#include "sys/film.h"
#include "sys/film_manual.h"
#include "sys/timer_manual.h"
#include "sys/video_manual.h"
#include "sys/window.h"
#include "sys/window_manual.h"

namespace {

// The messages waiting in the window's queue, taken out.
std::vector<uint32_t> TakeMessages() {
    std::vector<uint32_t> messages;
    sys::Message m;
    // GetMessage is called only when PeekMessage has found something, so an empty queue ends the
    // loop. Tests also call this just to discard earlier messages.
    while (sys::PeekMessage(&m)) {
        sys::GetMessage(&m);
        messages.push_back(m.message);
    }
    return messages;
}

class FilmPlayerTest : public ::testing::Test {
protected:
    // Player fields are globals that outlive a test, so they are set by hand; state 0 differs from
    // the closed state 3, which lets a test see that a close or failed open really wrote it.
    void SetUp() override {
        sys::NullFilmReset();
        sys::ResetManualClock();
        sys::ResetMainWindow();
        FilmPlayer.FilmState = 0;
        FilmPlayer.FilmFitWidth = FilmPlayer.FilmFitHeight = 0;
    }
    // The film is closed before the back end is reset, so the player does not keep a film the back
    // end has forgotten. The mode is put back because some tests switch to full screen.
    void TearDown() override {
        FilmClose();
        sys::NullFilmReset();
        sys::ResetMainWindow();
        DisplayMode.DisplayModeFlags = kWindowed;
    }
};

TEST_F(FilmPlayerTest, VolumeBecomesHundredthsOfADecibel) {
    sys::NullFilmSetScript({{"a.avi", 5}});
    // 127 is full volume, and anything above it is held at 0. Zero and negative volumes give the
    // floor of -10000, or -100 dB. Between them the scale is not linear: 64, about half, gives
    // -1096, or -10.96 dB.
    const std::pair<int, int> cases[] = {{127, 0},   {200, 0},    {64, -1096},
                                         {1, -7750}, {0, -10000}, {-5, -10000}};
    for (const auto& [volume, db] : cases) {
        ASSERT_EQ(FilmPlay("a.avi", volume), 0) << volume;
        EXPECT_EQ(FilmPlayer.FilmVolume, db) << volume;
        EXPECT_EQ(sys::NullFilmVolume(), db) << volume;
    }
}

TEST_F(FilmPlayerTest, ActivationPausesAndResumesAndTheEndClosesTheFilm) {
    // The number is how many FilmHandleEvents calls the film lasts while running.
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
    // An activation value other than 0, 1 or 2 leaves a paused film paused; 2 resumes it.
    FilmOnActivate(7);
    EXPECT_EQ(FilmGetState(), 1);
    FilmOnActivate(2);
    EXPECT_EQ(FilmGetState(), 2);
    EXPECT_FALSE(sys::NullFilmPaused());
    // The ten calls made while paused used up none of the three, so two calls leave the film
    // running and the third closes it.
    FilmHandleEvents();
    FilmHandleEvents();
    EXPECT_EQ(FilmGetState(), 2);
    FilmHandleEvents();
    EXPECT_EQ(FilmGetState(), 3);
    EXPECT_FALSE(sys::FilmIsOpen());
    EXPECT_EQ(FilmPlayer.FilmVolume, 0);
    // Closed: activation and notifications change nothing.
    FilmOnActivate(0);
    FilmHandleEvents();
    EXPECT_EQ(FilmGetState(), 3);
    EXPECT_EQ(FilmTogglePause(), 0);
    EXPECT_EQ(FilmGetState(), 3);
}

TEST_F(FilmPlayerTest, AMissingFilmAnswersMinusOneAndLeavesThePlayerClosed) {
    // A length of -1 makes the open fail. b.avi is not in the script at all, and both cases must
    // end alike.
    sys::NullFilmSetScript({{"a.avi", -1}});
    EXPECT_EQ(FilmPlay("a.avi", 100), -1);
    EXPECT_EQ(FilmGetState(), 3);
    EXPECT_EQ(FilmPlay("b.avi", 100), -1);
    EXPECT_EQ(FilmGetState(), 3);
    EXPECT_FALSE(sys::FilmIsOpen());
}

TEST_F(FilmPlayerTest, OpenRunsTheFilmAndAFailedOpenTakesTheClosePath) {
    // With both the length and the duration 0, a.avi never ends by itself, so only the failed open
    // can close it.
    sys::NullFilmSetScript({{"a.avi", 0, 160, 120, 0}, {"bad.avi", -1}});
    ASSERT_EQ(FilmPlay("a.avi", 127), 0);
    EXPECT_EQ(FilmGetState(), 2);
    EXPECT_TRUE(sys::FilmIsOpen());
    EXPECT_EQ(sys::NullFilmRecorded().runs, 1);
    EXPECT_EQ(sys::NullFilmVolume(), 0);
    // Emptied here so that the list compared below holds only what the failed open posts.
    TakeMessages();
    // A failed open closes the film that was open, answers -1 and repaints the window.
    EXPECT_EQ(FilmPlay("bad.avi", 127), -1);
    EXPECT_EQ(FilmGetState(), 3);
    EXPECT_FALSE(sys::FilmIsOpen());
    EXPECT_EQ(FilmPlayer.FilmVolume, 0);
    EXPECT_EQ(TakeMessages(), std::vector<uint32_t>{sys::WM_ERASEBKGND});
    // A name too long is never cut to another name: it is not even tried.
    const size_t tried = sys::NullFilmOpenAttempts().size();
    EXPECT_EQ(FilmPlay(std::string(kFilmNameMax + 1, 'a').c_str(), 127), -1);
    EXPECT_EQ(FilmOpen(nullptr), -1);
    EXPECT_EQ(sys::NullFilmOpenAttempts().size(), tried);
    EXPECT_EQ(FilmGetState(), 3);
}

TEST_F(FilmPlayerTest, FitWindowTakesTheNativeSizeOrTheDisplaysInFullScreen) {
    sys::NullFilmSetScript({{"a.avi", 0, 160, 120, 0}, {"sound.avi", 0, 0, 0, 0}});
    Video.DisplayWidth = 800;
    Video.DisplayHeight = 600;
    const struct {
        const char* film;
        int flags;
        int width, height;
    } cases[] = {
        {"a.avi", kWindowed, 160, 120},
        {"a.avi", kFullScreen, 800, 600},
        {"sound.avi", kFullScreen, 0, 0},  // no picture: nothing
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.film + std::to_string(c.flags));
        // Cleared on each pass, so a size left by the previous case cannot pass for this one's.
        FilmPlayer.FilmFitWidth = FilmPlayer.FilmFitHeight = 0;
        DisplayMode.DisplayModeFlags = c.flags;
        ASSERT_EQ(FilmPlay(c.film, 100), 0);
        EXPECT_EQ(FilmPlayer.FilmFitWidth, c.width);
        EXPECT_EQ(FilmPlayer.FilmFitHeight, c.height);
        FilmClose();
    }
}

TEST_F(FilmPlayerTest, ServiceRunsTheOpenFilmOnlyAndItsEndClosesItThroughTheNotification) {
    FilmService();  // no film: nothing
    EXPECT_EQ(sys::NullFilmRecorded().presents, 0);
    sys::NullFilmSetScript({{"a.avi", 0, 160, 120, 500}});
    ASSERT_EQ(FilmPlay("a.avi", 100), 0);
    // Service runs at 0, 100, 200, 300 and 400 ms, giving five presents. The clock then stands at
    // 500, the film's duration, so the next service finds the end.
    for (int ms = 0; ms < 500; ms += 100) {
        FilmService();
        sys::AdvanceManualClockMs(100);
    }
    EXPECT_EQ(sys::NullFilmRecorded().presents, 5);
    EXPECT_TRUE(TakeMessages().empty());
    FilmService();
    EXPECT_EQ(TakeMessages(), std::vector<uint32_t>{sys::WM_FILMNOTIFY});
    // The end has only been announced: the state stays 2 until the notification is handled.
    EXPECT_EQ(FilmGetState(), 2);
    FilmHandleEvents();
    EXPECT_EQ(FilmGetState(), 3);
    // An early end, as by a failure, comes the same way.
    sys::NullFilmSetScript({{"b.avi", 0, 160, 120, 0}});
    ASSERT_EQ(FilmPlay("b.avi", 100), 0);
    // A duration of 0 sets no end, so service and event handling leave this film running until the
    // forced failure.
    FilmService();
    FilmHandleEvents();
    EXPECT_EQ(FilmGetState(), 2);
    sys::NullFilmFailNow();
    FilmService();
    FilmHandleEvents();
    EXPECT_EQ(FilmGetState(), 3);
}

TEST_F(FilmPlayerTest, ANotificationLeftFromAClosedFilmNeverEndsTheNext) {
    sys::NullFilmSetScript({{"a.avi", 0, 160, 120, 100}, {"b.avi", 0, 160, 120, 100}});
    ASSERT_EQ(FilmPlay("a.avi", 100), 0);
    // 200 ms is past a's duration of 100, so the next service finds its end.
    sys::AdvanceManualClockMs(200);
    FilmService();  // a's end is queued and notified
    FilmClose();    // skipped before the notification was handled
    ASSERT_EQ(FilmPlay("b.avi", 100), 0);
    // FilmService is never called for b, so a's leftover notification is the only thing here that
    // could close it. The loop handles it if it is still queued; the result must be the same if
    // the close removed it.
    for (uint32_t message : TakeMessages())
        if (message == sys::WM_FILMNOTIFY) FilmHandleEvents();
    EXPECT_EQ(FilmGetState(), 2);
    EXPECT_TRUE(sys::FilmIsOpen());
}

TEST_F(FilmPlayerTest, ActivationAgainstEveryState) {
    sys::NullFilmSetScript({{"a.avi", 0, 160, 120, 0}});
    // State before, activation, state after.
    const struct {
        // For example, {2, 0, 1} is a running film that is deactivated and becomes paused.
        int state, activation, after;
    } cases[] = {
        {0, 0, 2}, {1, 0, 1}, {2, 0, 1}, {3, 0, 3},  // deactivated: a starting film runs
        {0, 1, 0}, {1, 1, 2}, {2, 1, 2}, {3, 1, 3}, {0, 2, 0}, {1, 2, 2},
        {2, 2, 2}, {3, 2, 3}, {0, 7, 0}, {1, 7, 1}, {2, 7, 2}, {3, 7, 3},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(std::to_string(c.state) + " " + std::to_string(c.activation));
        FilmClose();
        if (c.state != 3) {
            ASSERT_EQ(FilmPlay("a.avi", 100), 0);
            // Pausing through the player also pauses the back end, which writing the state field
            // alone would not do.
            if (c.state == 1) FilmTogglePause();
            // FilmPlay leaves the state at 2, so the starting state 0 can only be had by writing
            // it.
            FilmPlayer.FilmState = c.state;
        }
        FilmOnActivate(c.activation);
        EXPECT_EQ(FilmGetState(), c.after);
        // The back end must agree with the player: paused exactly when the state is 1, and so not
        // paused once closed.
        EXPECT_EQ(sys::NullFilmPaused(), c.after == 1);
    }
}

TEST_F(FilmPlayerTest, CloseTwiceAndWithoutAFilmIsHarmless) {
    FilmClose();  // as at shutdown with no film
    EXPECT_EQ(FilmGetState(), 3);
    sys::NullFilmSetScript({{"a.avi", 0, 160, 120, 0}});
    ASSERT_EQ(FilmPlay("a.avi", 100), 0);
    FilmClose();
    FilmClose();
    EXPECT_EQ(FilmGetState(), 3);
    // The second close finds no open film and must not stop the back end again.
    EXPECT_EQ(sys::NullFilmRecorded().stops, 1);
    EXPECT_EQ(FilmPlayer.FilmVolume, 0);
}

// With the real FilmGetState: nothing is presented and no callback runs while a film shows,
// running or paused; after FilmClose the next present shows the work surface again.
TEST_F(DisplayTest, NothingIsPresentedDuringAFilmAndTheViewAfterIt) {
    ASSERT_EQ(Start(), 0);
    sys::NullFilmReset();
    sys::NullFilmSetScript({{"a.avi", 0, 160, 120, 0}});
    ASSERT_EQ(FilmPlay("a.avi", 100), 0);
    // Taken after the film has started, so presents made by Start are left out of the comparison.
    const int presents = sys::NullVideoState().presents;
    // Running comes first because the toggle turns state 2 into 1.
    for (int state : {2, 1}) {
        SCOPED_TRACE(state);
        if (state == 1) FilmTogglePause();
        ASSERT_EQ(FilmGetState(), state);
        // A present skipped because of the film still answers 0, so callers do not take it for an
        // error; only the counters show that nothing was drawn.
        EXPECT_EQ(PresentFrame(0), 0);
        EXPECT_EQ(sys::NullVideoState().presents, presents);
        EXPECT_EQ(g_postPresents, 0);
    }
    FilmClose();
    EXPECT_EQ(PresentFrame(0), 0);
    EXPECT_EQ(sys::NullVideoState().presents, presents + 1);
    EXPECT_EQ(g_postPresents, 1);
    // This test does not use the film fixture, so it clears the film script itself.
    sys::NullFilmReset();
}

}  // namespace
