#include "frontend/menu_screen.h"

// minimal until its module lands: no menu is shown.
char MenuFileName[32] = "";

void MenuScreen::SetSoundCallback(MenuSoundCallback) {}
int MenuScreen::Open(int, int, const char*, const void*, const char*) { return 0; }
void MenuScreen::CloseFile() {}
// minimal until its module lands
void MenuScreen::Draw() {}

// minimal until its module lands
int MenuScreen::Run(int) { return 0; }
void MenuScreen::SetOptionValue(int, int, int, int) {}
