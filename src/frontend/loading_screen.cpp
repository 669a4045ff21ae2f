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
void LoadingScreen::Finish() { OnLoadingEvent(0); }
void OnLoadingEvent(int) { LoadingScreenDone = 1; }
