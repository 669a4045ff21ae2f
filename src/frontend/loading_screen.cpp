#include "frontend/loading_screen.h"

// minimal until its module lands.
void LoadingScreen::Animate(int) {}
// minimal until its module lands
void LoadingScreen::SetProgress(int) {}
void LoadingScreen::Draw() {}
// minimal until its module lands: no gauge sprites.
std::array<GaugeBar, kBossGaugeCount> BossGaugeBars{};
void GaugeBar::Fill(int) {}
