/*
 * Plays the two intro films one after the other, one call per frame, with LevelFlow.FilmIndex and
 * FilmStarted holding the place between calls, and raises IntroFilmsDone when the second closes or
 * the films are skipped.
 */
#include "game/intro_films.h"

#include "frontend/dialog_manager.h"
#include "game/app_state.h"
#include "game/level_flow.h"
#include "game/step_clocks.h"
#include "graphics/film_player.h"
#include "graphics/frame_pacing.h"
#include "net/session.h"
#include "platform/diagnostics.h"
#include "platform/profile_store.h"
#include "platform/setup_state.h"
#include "platform/window_proc.h"

namespace {

const char* const kIntroFilmNames[2] = {"gaddlewick.avi", "varnholt.avi"};

}  // namespace

void RunIntroFilms() {
    if (!MainWindow.IntroFilmsDone) {
        if (!LevelFlow.FilmStarted) {
            FilmPlay(kIntroFilmNames[LevelFlow.FilmIndex == 0 ? 0 : 1],
                     Profile.SettingsBlock.effectsVolume);
            LevelFlow.FilmStarted = 1;
        }
        // Tested in the same call as the start, so a film that is closed right after FilmPlay
        // counts as finished.
        if (FilmGetState() == kFilmClosed) {
            if (LevelFlow.FilmIndex == 1 || App.FilmsSkipped) {
                // Once per run: the dialogs and the network lock outlive any later intro.
                if (!LevelFlow.ComReinitDone) {
                    LevelFlow.ComReinitDone = 1;
                    Dialogs.Setup(Startup.ScreenWidth, Startup.ScreenHeight);
                    DP_InitLock();
                }
                MainWindow.IntroFilmsDone = 1;
                PacingFlags.FrameScheduleTime = 0;
                Trace("flow intro done");
            } else {
                LevelFlow.FilmIndex = 1;
                // Clearing this makes the next call start the second film.
                LevelFlow.FilmStarted = 0;
            }
        }
    }
    // The clock also runs on after the films are done.
    StepClocks.GameTick += 1;
}
