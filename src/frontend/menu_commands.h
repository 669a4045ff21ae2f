// Menu commands, the options pages and the sounds of the menus.
#pragma once

#include <cstdint>

extern int MainMenuMode;
extern uint8_t MainMenuShown;
extern int MenuInput;
extern uint64_t MenuIdleDeadline;
extern uint64_t MenuIdleTimeout;

// The pointer bits added to a menu's input.
extern int MenuPointerFlags;
// The path code the menu answered last.
extern int MenuCommand;

// The menu keys (key numbers).
constexpr int KeyMenuLeft = 0xCB;
constexpr int KeyMenuRight = 0xCD;
constexpr int KeyMenuUp = 0xC8;
constexpr int KeyMenuDown = 0xD0;
constexpr int KeyMenuEnter = 0x1C;
constexpr int KeyMenuPadEnter = 0x9C;

// Runs the shown menu once per logic step: keys and the pointer move and activate its items.
// minimal until its module lands: no command acts on what the menu answers, and left and
// right change no value.
void HandleMenuCommand();
// The key and mouse-button binding items of both menus, by path code.
bool IsBindingItem(int code);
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
