#include "game/intro_films.h"

#include "frontend/dialog_manager.h"
#include "game/level_flow.h"
#include "game/logic_step.h"
#include "graphics/film_player.h"
#include "graphics/frame_pacing.h"
#include "net/session.h"
#include "platform/profile_store.h"
#include "platform/setup_state.h"
#include "platform/window_proc.h"

namespace {

const char* const kIntroFilmNames[2] = {"gaddlewick.avi", "varnholt.avi"};

}  // namespace

void RunIntroFilms() {
    if (!MainWindow.IntroFilmsDone) {
        if (!FilmStarted) {
            FilmPlay(kIntroFilmNames[FilmIndex == 0 ? 0 : 1], Profile.SettingsBlock.effectsVolume);
            FilmStarted = 1;
        }
        if (FilmGetState() == kFilmClosed) {
            if (FilmIndex == 1 || FilmsSkipped) {
                // Once per run: the dialogs and the network lock outlive any later intro.
                if (!ComReinitDone) {
                    ComReinitDone = 1;
                    Dialogs.Setup(Startup.ScreenWidth, Startup.ScreenHeight);
                    DP_InitLock();
                }
                MainWindow.IntroFilmsDone = 1;
                PacingFlags.FrameScheduleTime = 0;
                Trace("flow intro done");
            } else {
                FilmIndex = 1;
                FilmStarted = 0;
            }
        }
    }
    GameTick += 1;
}
