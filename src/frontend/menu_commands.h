// Menu commands, the options pages and the sounds of the menus.
#pragma once

#include <cstdint>

extern int MainMenuMode;
extern uint8_t MainMenuShown;
extern int MenuInput;
extern uint64_t MenuIdleDeadline;
extern uint64_t MenuIdleTimeout;

// minimal until its module lands: the pointer bits added to a menu's input.
extern int MenuPointerFlags;
extern int MenuCommand;

void HandleMenuCommand();
// minimal until its module lands
void WriteSettingsToMenu(int page);
void InitWeaponPanel();
void SetWeaponPanelMask();
void EnterMainMenu();
void LeaveToMainMenu();
void StartIdleDemo();
void PlayMenuEventSound(int event);
// The banners, the HUD and the menu built again for the screen (level start, display change).
void RecreateUiObjects();
