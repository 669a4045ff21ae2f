#include "frontend/credits_screen.h"

// minimal until its module lands
uint8_t CreditsShown = 0;
void CreditsScreen::Draw() {}
