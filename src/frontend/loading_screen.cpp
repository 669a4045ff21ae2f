#include "frontend/loading_screen.h"

// minimal until its module lands.
void LoadingScreen::Animate(int) {}
// minimal until its module lands
void LoadingScreen::SetProgress(int) {}
void LoadingScreen::Draw() {}
