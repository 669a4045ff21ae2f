#include "frontend/loading_screen.h"

// minimal until its module lands.
void LoadingScreen::Animate(int) {}
