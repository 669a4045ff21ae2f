#include "game/render_frame.h"

#include "game/level_flow.h"
#include "game/logic_step.h"
#include "game/scene_draw.h"
#include "level/level_loader.h"

// minimal until its module lands: nothing is drawn; the per-state routines that move the
// flow on (films, fades, the level-start fade) run.
void RenderFrame() {
    ServeLevelLoadRequests();
    if (AppState == StateLoading || DisplayChanging || LevelFlowBusy) return;
    switch (AppState) {
    case StateMainMenu:
    case StatePlaying:
        UpdateLevelStartFade();
        break;
    case StateIntroFilms:
        RunIntroFilms();
        break;
    case StateFading:
        RunFadeTransition();
        break;
    default:
        break;
    }
}
