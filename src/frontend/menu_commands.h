// Menu commands, the options pages and the sounds of the menus.
#pragma once

#include <cstdint>

extern int MainMenuMode;
extern uint8_t MainMenuShown;
extern int MenuInput;
extern uint64_t MenuIdleDeadline;
extern uint64_t MenuIdleTimeout;

void HandleMenuCommand();
void EnterMainMenu();
void LeaveToMainMenu();
void StartIdleDemo();
void PlayMenuEventSound(int event);
// The banners, the HUD and the menu built again for the screen (level start, display change).
void RecreateUiObjects();
