#include "frontend/loading_screen.h"

#include "game/level_start.h"

// minimal until its module lands.
void LoadingScreen::Animate(int) {}
// minimal until its module lands
void LoadingScreen::SetProgress(int) {}
void LoadingScreen::Draw() {}
// minimal until its module lands: no gauge sprites.
std::array<GaugeBar, kBossGaugeCount> BossGaugeBars{};
void GaugeBar::Fill(int) {}

// minimal until its module lands
namespace {
LoadingEventFn LoadingEvents = nullptr;
}
int LoadingScreenStarts = 0;
void LoadingScreen::Start(int, int, const void*, const char*, LoadingEventFn onEvent) {
    LoadingEvents = onEvent;
    LoadingScreenStarts += 1;
}
int LoadingScreen::RunnerX() { return 0; }
void LoadingScreen::Finish() {
    if (LoadingEvents != nullptr) {
        LoadingEvents(0);
    } else {
        LoadingScreenDone = 1;
    }
}
