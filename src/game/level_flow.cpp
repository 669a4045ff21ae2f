#include "game/level_flow.h"

#include "frontend/menu_commands.h"
#include "game/logic_step.h"
#include "game/scoring.h"
#include "game/scene_draw.h"
#include "graphics/film_player.h"
#include "graphics/frame_pacing.h"
#include "net/session.h"
#include "platform/profile_store.h"
#include "platform/startup.h"
#include "platform/window_proc.h"
#include "sys/window.h"

// minimal until its module lands: the films, the fade and the way to the main menu keep
// their state changes; no level is loaded.
std::atomic<int32_t> LevelNumber{-1};
int FadeStep = 0;
uint8_t DemoActive = 0;
uint8_t LevelLoadPending = 0;
uint8_t LevelFlowBusy = 0;
std::atomic<int32_t> LevelClock{0};
std::atomic<uint8_t> LevelClockRunning{0};
int FilmIndex = 0;
int FilmStarted = 0;
uint8_t ComReinitDone = 0;
std::array<int, LevelTimeTableSize> LevelTimeTable = {
    10000, 180, 60, 60, 0, 60, 0, 0, 0, 0, 0, 0, 60, 60, 0, 0, 0, 0, 0, 0, 120, 120, 0};
std::atomic<int32_t> ComboDecayTicks{60};

namespace {
void StartFade(int target) {
    AppState = StateFading;
    FadeTarget = target;
    FadeStep = 0;
}
}  // namespace

void ChangeLevelFlow(int kind) {
    LevelFlowBusy = 1;
    switch (kind) {
    case 1:
        StartFade(4);
        break;
    case 2:
        MainMenuMode = 1;
        WorldFrozen = 0;
        if (LevelNumber != 12) LevelNumber = 12;
        AppState = StateMainMenu;
        ResetLevelTicks();
        LevelStartFadeTicks = 38;
        break;
    case 3:
        StartFade(5);
        break;
    default:
        break;
    }
    LevelFlowBusy = 0;
}

void GoToMainMenu() { ChangeLevelFlow(2); }
void StartGameSession() {}
void StartLevelIfPending() {
    if (LevelLoadPending) ChangeLevelFlow(3);
}
void ReturnToMainMenu() { GoToMainMenu(); }
void LoadNextDemoLevel() {}
void LoadAndBeginLevel() {}
void ResetGameProgress() {}

void RunIntroFilms() {
    if (!IntroFilmsDone) {
        if (!FilmStarted) {
            FilmPlay(FilmIndex == 0 ? "gaddlewick.avi" : "varnholt.avi",
                     SettingsBlock.effectsVolume);
            FilmStarted = 1;
        }
        if (FilmGetState() == 3) {
            if (FilmIndex == 1 || FilmsSkipped) {
                if (!ComReinitDone) {
                    ComReinitDone = 1;
                    DP_InitLock();
                }
                IntroFilmsDone = 1;
                FrameScheduleTime = 0;
            } else {
                FilmIndex = 1;
                FilmStarted = 0;
            }
        }
    }
    GameTick += 1;
}

void RunFadeTransition() { FadeStep += 1; }

unsigned char LoadingMessagePump(const char*, int, int) {
    if (!LevelLoadPending) return 0;
    sys::Message m;
    while (sys::PeekMessage(&m)) {
        if (!sys::GetMessage(&m)) ShutdownGame();
        sys::DispatchMessage(m);
    }
    if (!AppActive) {
        sys::WaitMessage(-1);
    } else {
        FrameTick();
    }
    return 0;
}

// minimal until its module lands
std::atomic<int32_t> GameMode{0};
uint8_t BonusFromArcade = 0;

// minimal until its module lands
void AdvanceAfterStatistics() {}
