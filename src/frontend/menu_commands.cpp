#include "frontend/menu_commands.h"

// minimal until its module lands: no menu, so no command.
int MainMenuMode = 0;
uint8_t MainMenuShown = 0;
int MenuInput = 0;
uint64_t MenuIdleDeadline = 0;
uint64_t MenuIdleTimeout = 0;

void HandleMenuCommand() {}
void EnterMainMenu() {}
void LeaveToMainMenu() {}
void StartIdleDemo() {}
void PlayMenuEventSound(int) {}

// minimal until its module lands
int MenuPointerFlags = 0;
int MenuCommand = 0;
void WriteSettingsToMenu(int) {}
void InitWeaponPanel() {}
void SetWeaponPanelMask() {}
