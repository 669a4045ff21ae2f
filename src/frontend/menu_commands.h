// Menu commands, the options pages and the sounds of the menus: HandleMenuCommand turns keys and
// mouse buttons into the menu's input once per logic step, runs the menu and carries out what it
// reported in the step before (games, scores, credits, the network menu, options, quit). The
// options pages are option sets of the menu bound field by field to SettingsBlock. Main thread.
#pragma once

#include <cstdint>

#include "frontend/screen_input.h"
#include "platform/input.h"

// The menu keys: the arrows, Return and the pad's Enter (platform/input.h).

constexpr uint64_t kMenuIdleTimeoutTicks = 2700;
// From the menu's fly-out to the idle demo's fade.
constexpr uint64_t kMenuIdleFlyOutTicks = 90;
constexpr uint64_t kVolumeTestInterval = 30;

struct MenuCommandsState {
    // 1 the main menu ("Menu_00"), 0 the in-game menu ("iMenu_00").
    int MainMenuMode = 0;
    uint8_t MainMenuShown = 0;
    int MenuInput = 0;
    uint64_t MenuIdleDeadline = 0;
    uint64_t MenuIdleTimeout = kMenuIdleTimeoutTicks;
    // The main menu has flown out for the idle demo, which fades in from MenuIdleStart on.
    uint8_t MenuIdlePending = 0;
    uint64_t MenuIdleStart = 0;
    // Derived from the detail setting every step the menu runs.
    int RenderDetailLevel = 0;
    // The effects volume the test sound last played at, and when.
    int LastTestedEffectsVolume = 0;
    uint64_t LastVolumeTestTick = 0;

    // The pointer bits added to a menu's input.
    int MenuPointerFlags = 0;
    // The path code the menu answered last.
    int MenuCommand = 0;
};
extern MenuCommandsState MenuCommands;

// The option sets the pages live in.
constexpr int kPageKeys = 1;
constexpr int kPageButtons = 2;
constexpr int kPageOptions = 3;
constexpr int kPageNetwork = 4;
constexpr int kPageInGame = 5;

// The commands of the main menu and the in-game menu: path codes (with kMenuActionFired for a
// confirmed item; without it a "live" item, acted on every step the cursor stays on it).
constexpr int kCmdArcade = 0x10000011;
constexpr int kCmdClassic = 0x10000012;
constexpr int kCmdNetworkGame = 0x10000013;
constexpr int kCmdScoresA = 0x10000031;
constexpr int kCmdScoresB = 0x10000032;
constexpr int kCmdScoresC = 0x10000033;
constexpr int kCmdScoresD = 0x10000034;
constexpr int kCmdUploadScores = 0x10000035;
constexpr int kCmdCredits = 0x10000004;
constexpr int kCmdQuit = 0x10000005;
constexpr int kCmdOptionsBack = 0x10000029;
constexpr int kCmdResume = 0x10000001;
constexpr int kCmdQuitGame = 0x10000003;
constexpr int kCmdInGameSave = 0x10000026;
// The key page's BACK item, in the main menu and in the in-game menu.
constexpr int kCmdKeysBack = 0x10000828;
constexpr int kCmdInGameKeysBack = 0x10000528;

// A command and what it does.
struct MenuCommandEntry {
    int code;
    void (*action)();
};

// Runs the shown menu once per logic step.
void HandleMenuCommand();
// The key and mouse-button binding items of both menus, by path code.
bool IsBindingItem(int code);
// The page's settings into the menu's option values, and back.
void WriteSettingsToMenu(int page);
void ReadSettingsFromMenu(int page);
// The key records of the pages into the key codes play reads.
void UnpackKeyBindings();
void UnpackButtonBindings();
// Both, as the factory settings need them.
void UnpackAllKeyBindings();
// Option set 4 to the dialog manager's network options, and back.
void CopyNetOptionsToDialog();
void CopyNetOptionsToMenu();
// The menu's sound callback.
void PlayMenuEventSound(int event);
// The test sound at a changed effects volume, at most once per kVolumeTestInterval UI ticks.
void PlayVolumeTestSound();
// The banners, the HUD and the menu built again for the screen (level start, display change).
void RecreateUiObjects();
void SwitchTo800x600();
void SwitchTo640x480();
void InitWeaponPanel();
void SetWeaponPanelMask();
// The fade targets of the main menu and the idle demo.
void EnterMainMenu();
void LeaveToMainMenu();
void StartIdleDemo();
void StartLevelNumber(int level);
// A network game abandoned from its in-game menu: back to the main menu through a fade.
void ReturnToMenuFromNetGame();
// Runs the main menu's command for code as its item does when confirmed (the input script's
// quit runs kCmdQuit); false when the main menu has no such command.
bool RunMainMenuCommand(int code);

// The calls into other modules, as one table so tests can record them.
struct MenuCommandCalls {
    int (*samplePlay)(int slot, int volume, int pan, int frequency);
    void (*soundSetVolume)(int channel, int volume);
    void (*playSelectedMusic)();
    void (*playMusic)(const char* name);
    void (*stopAllSounds)();
    void (*stopMusic)();
    void (*saveSettings)();
    void (*showMascot)();
    void (*fillHighScoreBoard)(int table);
    void (*openHighScoreTable)(int table);
    void (*openCredits)();
    int (*showTextInput)(const char* title, const char* text, int maxLength);
    void (*queuePauseEvent)(int slot, int paused, int param);
    int (*changeDisplayMode)(int resize, int width, int height);
    void (*applyDetailLevel)(int level);
    void (*clampMaxLevel)();
    void (*goToMainMenu)();
    void (*changeLevelFlow)(int kind);
    void (*startDemoLevel)(int showScores);
    void (*loadBackgroundPicture)();
};
extern MenuCommandCalls MenuCommandServices;
MenuCommandCalls DefaultMenuCommandCalls();
// Back to the start-up state (tests).
void ResetMenuCommandsState();
