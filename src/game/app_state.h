// The application state machine's state: which screen the program is in, the fade's action,
// the quit, and the start-up after the intro films.
#pragma once

#include <cstdint>

// AppState values.
constexpr int kStateMainMenu = 0;
constexpr int kStateIntroFilms = 1;
constexpr int kStatePlaying = 2;
constexpr int kStateGameOver = 4;
constexpr int kStateLoading = 5;
constexpr int kStateLevelLoaded = 7;
constexpr int kStateLevelPanels = 8;
constexpr int kStateFading = 9;
constexpr int kStateBossKey = 11;

// The fade's action that ends the program.
constexpr int kFadeTargetQuit = 7;

struct ApplicationState {
    int AppState = 0;
    int FadeTarget = 0;
    // Set by the quit command: from then on every logic call puts the fade to the exit back, so
    // nothing that runs later (the start-up after the films, a load that was under way, a
    // panel) can turn the quit into another state.
    uint8_t QuitRequested = 0;
    // The start-up after the intro films (IntroFilmsDone: platform/window_proc.h).
    uint8_t SessionBuilt = 0;
    int BootstrapDelay = 0;
    uint8_t LoadingScreenStarted = 0;
    // The intro films' skip: not before this LogicCallCount; set once they were skipped.
    int FilmSkipAfter = 0;
    uint8_t FilmsSkipped = 0;
};
extern ApplicationState App;
