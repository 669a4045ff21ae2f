// The credits screen.
#pragma once

#include <cstdint>

extern uint8_t CreditsShown;

class CreditsScreen {
public:
    static void Draw();
};

// The main menu's credits item.
// minimal until its module lands: there are no credits to show yet, so the main menu comes
// back at once, as it does when the credits end.
void OpenCredits();
