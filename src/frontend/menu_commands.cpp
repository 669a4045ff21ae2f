/*
 * Turns keys and mouse buttons into input flags for the menu, runs the command the menu answers
 * with, and carries settings between the profile and the menu pages. HandleMenuCommand is the
 * centre: on each step it runs the code that MenuScreen::Run returned the step before, then maps
 * the new input and calls Run again, so a confirmed item takes effect one step after its click.
 * MainMenuMode picks which of two tables gives a code its meaning. A page's values must be written
 * with WriteSettingsToMenu before ReadSettingsFromMenu accepts them back. Calls to sound, level
 * flow and display go through MenuCommandServices, which can be replaced and which
 * ResetMenuCommandsState restores.
 */
#include "frontend/menu_commands.h"

#include <algorithm>
#include <array>
#include <cstddef>
#include <cstdio>

#include "frontend/credits_screen.h"
#include "frontend/dialog_manager.h"
#include "frontend/game_hud.h"
#include "frontend/language_strings.h"
#include "frontend/menu_screen.h"
#include "frontend/menu_text.h"
#include "frontend/panels.h"
#include "frontend/screen_banner.h"
#include "frontend/string_ids.h"
#include "frontend/weapon_panel.h"
#include "game/app_state.h"
#include "game/background.h"
#include "game/camera.h"
#include "game/combos.h"
#include "game/fire_input.h"
#include "game/game_events.h"
#include "game/gameplay_assets.h"
#include "game/level_flow.h"
#include "game/level_start.h"
#include "game/lockstep.h"
#include "game/logic_step.h"
#include "game/scene_effects.h"
#include "game/step_clocks.h"
#include "graphics/display.h"
#include "graphics/frame_pacing.h"
#include "graphics/sprite.h"
#include "graphics/surface_slot.h"
#include "level/level_params.h"
#include "net/network_menu.h"
#include "net/session.h"
#include "net/settings_handshake.h"
#include "platform/diagnostics.h"
#include "platform/profile_store.h"
#include "platform/setup_state.h"
#include "platform/window_proc.h"
#include "sound/music_manager.h"
#include "sound/sound_engine.h"

MenuCommandsState MenuCommands;

MenuCommandCalls DefaultMenuCommandCalls() {
    MenuCommandCalls c;
    c.samplePlay = SamplePlay;
    c.soundSetVolume = SoundSetVolume;
    c.playSelectedMusic = PlaySelectedMusic;
    c.playMusic = PlayMusic;
    c.stopAllSounds = StopAllSounds;
    c.stopMusic = StopMusic;
    c.saveSettings = [] { SaveOwnSettings(); };
    c.showMascot = ShowMascot;
    c.fillHighScoreBoard = [](int table) {
        static constexpr std::array<void (*)(), 4> kFill = {
            FillHighScoreBoardA, FillHighScoreBoardB, FillHighScoreBoardC, FillHighScoreBoardD};
        // The index is not checked: table must be 0 to 3, the values the four score commands pass
        // to ShowScores.
        kFill[table]();
    };
    c.openHighScoreTable = OpenHighScoreTable;
    c.openCredits = OpenCredits;
    c.showTextInput = [](const char* title, const char* text, int maxLength) {
        return Dialogs.ShowTextInput(title, text, maxLength);
    };
    c.queuePauseEvent = QueuePauseEvent;
    c.changeDisplayMode = ChangeDisplayMode;
    c.applyDetailLevel = ApplyDetailLevel;
    c.clampMaxLevel = ClampMaxLevel;
    c.goToMainMenu = GoToMainMenu;
    c.changeLevelFlow = ChangeLevelFlow;
    c.startDemoLevel = StartDemoLevel;
    c.loadBackgroundPicture = LoadBackgroundPicture;
    return c;
}
MenuCommandCalls MenuCommandServices = DefaultMenuCommandCalls();

namespace {

MenuCommandCalls& Calls() {
    return MenuCommandServices;
}

// Whether the fire input was held at the end of the last step: a click that began while it
// was held does not activate. Likewise the right button, so a held one clicks once.
uint8_t FireHeldLastStep = 0;
uint8_t RightHeldLastStep = 0;
// The mouse position at the end of the last handled step; WatchIdle compares against it to tell
// whether the mouse moved.
int LastMouseX = 0;
int LastMouseY = 0;

// The nickname dialog's field.
constexpr int kNicknameChars = 10;

// The codes of the top section of a menu: no nibble beyond the cursor's.
constexpr int kTopSectionCodes = 0x10;

// Pressed and Held share one signature so that MapKeys can pick either through a function pointer.
uint8_t Pressed(int code) {
    return LogicInput.keyPressed(code);
}
uint8_t Held(int code) {
    return LogicInput.keyDown(code);
}

void OpenMenuAt(const char* section) {
    MenuScreen::Open(Startup.ScreenWidth, Startup.ScreenHeight, Menu.MenuFileName, &FontsA,
                     section);
}

// The binding items whose capture also takes mouse buttons: the two fire bindings.
bool TakesMouseButtons(int code) {
    return code == 0x7821 || code == 0x7822 || code == 0x7521 || code == 0x7522;
}

// Items whose held keys and buttons change the value every step (volumes, the speed).
bool IsContinuousItem(int code) {
    // The same code means different items in the two menus: 0x24 is the music volume in the main
    // menu but the detail level in the game, so the mode must be checked first.
    if (MenuCommands.MainMenuMode) return code == 0x24 || code == 0x25 || code == 0x724;
    return code == 0x21 || code == 0x22;
}

// The page a confirmed item closes, 0 none.
int PageClosedBy(int code) {
    // The caller stores the closed page at the click, a step before the item's command runs.
    // Confirming 0x728 reads the network page at once; the 0x10000728 entry then shows the options
    // page. The mode check keeps these codes from reading a main menu page while the in-game menu
    // is open.
    if (MenuCommands.MainMenuMode && code == 0x728) return kPageNetwork;
    if (MenuCommands.MainMenuMode && (code == 0x27 || code == 0x28 || code == 0x29))
        return kPageOptions;
    if (code == 0x827) return kPageKeys;
    if (code == 0x782A) return kPageButtons;
    return 0;
}

// Percentages of the music volume (0..128) as the options pages show them.
int MusicVolumeToPercent(int stored) {
    // Adding half the divisor rounds to nearest, and so does PercentToMusicVolume. Every
    // percentage from 0 to 100 therefore survives being stored and shown again: 99 is stored as
    // 127, and 127 shows as 99.
    return (stored * 100 + 64) / 128;
}
int PercentToMusicVolume(int shown) {
    return (shown * 128 + 50) / 100;
}
// The in-game live item truncates.
int LivePercentToMusicVolume(int shown) {
    // 99 gives 126 here, where the rounding form gives 127, and 126 shows as 98 when a page is
    // written again.
    return shown * 128 / 100;
}

// One field of a page: the item and the settings field it shows.
enum class FieldKind { Plain, MusicPercent };
// The member pointer lets WriteFields and ReadFields serve every page with one loop; a new setting
// on a page needs only a new table row.
struct PageField {
    int item;
    int32_t SettingsRecord::*field;
    FieldKind kind;
};

// The item numbers are also used directly elsewhere: the live commands read items 2 to 5 and
// LeaveOptions reads item 1, so reordering rows means changing those too.
constexpr std::array<PageField, 6> kOptionsPage = {{
    {0, &SettingsRecord::difficulty, FieldKind::Plain},
    {1, &SettingsRecord::resolution, FieldKind::Plain},
    {2, &SettingsRecord::detailLevel, FieldKind::Plain},
    {3, &SettingsRecord::musicVolume, FieldKind::MusicPercent},
    {4, &SettingsRecord::effectsVolume, FieldKind::Plain},
    {5, &SettingsRecord::musicMode, FieldKind::Plain},
}};
constexpr std::array<PageField, 7> kNetworkPage = {{
    {0, &SettingsRecord::netConnectionType, FieldKind::Plain},
    {1, &SettingsRecord::netGameTime, FieldKind::Plain},
    {2, &SettingsRecord::netChickens, FieldKind::Plain},
    {3, &SettingsRecord::netSpeed, FieldKind::Plain},
    {4, &SettingsRecord::netAmmunition, FieldKind::Plain},
    {5, &SettingsRecord::netLevel, FieldKind::Plain},
    {6, &SettingsRecord::netPlayerLimit, FieldKind::Plain},
}};
// These are the settings of options items 2 to 5 in another order: the detail level is item 3 here
// and item 2 there. As two pages show the same settings, a live command on one writes the other
// again.
constexpr std::array<PageField, 4> kInGamePage = {{
    {0, &SettingsRecord::musicVolume, FieldKind::MusicPercent},
    {1, &SettingsRecord::effectsVolume, FieldKind::Plain},
    {2, &SettingsRecord::musicMode, FieldKind::Plain},
    {3, &SettingsRecord::detailLevel, FieldKind::Plain},
}};

// The key slots the binding pages edit, by item.
constexpr std::array<int, 6> kKeyPageSlots = {2, 3, 0, 1, 6, 7};
constexpr std::array<int, 9> kButtonPageSlots = {11, 12, 13, 14, 15, 16, 17, 18, 19};
// Slots whose codes come from their records; the fire slots 11 and 12 are the button page's.
constexpr std::array<int, 9> kUnpackedKeySlots = {2, 3, 0, 1, 6, 7, 8, 9, 10};
// A fire record up to this value is a mouse-button mask, not a key.
constexpr uint32_t kLastMouseButtonValue = 5;

// Puts the slot's four bytes together lowest first, whatever the byte order of the machine.
// SetKeyRecord splits them the same way, so the two must change together.
uint32_t KeyRecord(int slot) {
    const size_t at = static_cast<size_t>(slot) * 4;
    const auto& r = Profile.SettingsBlock.keyRecords;
    return static_cast<uint32_t>(r[at]) | static_cast<uint32_t>(r[at + 1]) << 8 |
           static_cast<uint32_t>(r[at + 2]) << 16 | static_cast<uint32_t>(r[at + 3]) << 24;
}

void SetKeyRecord(int slot, uint32_t value) {
    const size_t at = static_cast<size_t>(slot) * 4;
    for (size_t i = 0; i < 4; ++i)
        Profile.SettingsBlock.keyRecords[at + i] = static_cast<uint8_t>(value >> (8 * i));
}

// Takes bits 8 to 15 of the record: 0x3920 gives 0x39. The low byte is dropped, so the code cannot
// be turned back into its record.
uint8_t ScanCodeOf(uint32_t record) {
    return static_cast<uint8_t>(record >> 8);
}

template <size_t N>
void WriteFields(int page, const std::array<PageField, N>& fields) {
    // Only the menu's copy changes here. The last argument 0 selects an item's value;
    // CopyNetOptionsToMenu passes 1 to set its range.
    for (const PageField& f : fields) {
        const int stored = Profile.SettingsBlock.*f.field;
        const int shown = f.kind == FieldKind::MusicPercent ? MusicVolumeToPercent(stored) : stored;
        MenuScreen::SetOptionValue(page, f.item, shown, 0);
    }
}

template <size_t N>
void ReadFields(int page, const std::array<PageField, N>& fields) {
    for (const PageField& f : fields) {
        const int shown = MenuScreen::GetOptionValue(page, f.item);
        Profile.SettingsBlock.*f.field =
            f.kind == FieldKind::MusicPercent ? PercentToMusicVolume(shown) : shown;
    }
    // A menu file whose ranges differ from the settings' cannot store a value out of range.
    KeepSettingsInRange(&Profile.SettingsBlock);
}

template <size_t N>
void WriteBindings(int page, const std::array<int, N>& slots) {
    for (size_t item = 0; item < N; ++item)
        MenuScreen::SetOptionValue(page, static_cast<int>(item),
                                   static_cast<int>(KeyRecord(slots[item])), 0);
}

template <size_t N>
void ReadBindings(int page, const std::array<int, N>& slots) {
    // The whole 32-bit record goes through the menu as an int and back, so a binding that was not
    // edited returns unchanged. The usable keyCodes are not touched; the caller must unpack them
    // afterwards.
    for (size_t item = 0; item < N; ++item)
        SetKeyRecord(slots[item], static_cast<uint32_t>(
                                      MenuScreen::GetOptionValue(page, static_cast<int>(item))));
}

// A value a live item stores: the menu file's ranges cannot put it out of the setting's.
void StoreSetting(int32_t SettingsRecord::*field, int value) {
    Profile.SettingsBlock.*field = value;
    KeepSettingsInRange(&Profile.SettingsBlock);
}

void StoreMusicMode(int mode) {
    StoreSetting(&SettingsRecord::musicMode, mode);
    // Compares the mode after it was brought into range. The live item calls this on each step its
    // code stands in MenuCommand, so without the test the music would be started again each time.
    if (Profile.SettingsBlock.musicMode != Profile.MusicModePlaying) Calls().playSelectedMusic();
}

// The live music volume: stored, played on the active channel and kept as its volume.
void ApplyMusicVolume(int volume) {
    StoreSetting(&SettingsRecord::musicVolume, volume);
    // Channel and sound engine get the stored value, not the argument, so they agree with the
    // setting even when the range check changed it.
    Calls().soundSetVolume(Music.ActiveMusicChannel, Profile.SettingsBlock.musicVolume);
    MusicChannelFor(Music.ActiveMusicChannel).volume = Profile.SettingsBlock.musicVolume;
}

void StartCampaignFromMenu(int mode) {
    Play.GameMode = mode;
    NetMenu.NetworkMenuActive = 0;
    Calls().showMascot();
}

// The board is filled before it is opened. The table's own music is played only in music mode 0.
void ShowScores(int table) {
    Calls().fillHighScoreBoard(table);
    Calls().openHighScoreTable(table);
    if (Profile.SettingsBlock.musicMode == 0) Calls().playMusic("HIDISP.PCM");
}

void OpenNetworkGame() {
    // Starts the network game by asking for the nickname, which the dialog gets as its starting
    // text. A result other than 0 means the dialog could not be shown.
    NetMenu.NetShutdownStep = 0;
    const char* title = Language.LanguageStringTable[kStringNameEntryTitle].data();
    if (Calls().showTextInput(title, Profile.PlayerNickname, kNicknameChars) != 0) {
        // No dialog to wait for: the network menu stays idle and the menu comes back.
        NetMenu.NetworkMenuActive = 0;
        MenuCommands.MenuInput = kInputShow;
        return;
    }
    // From the next step on, a state other than 0 makes HandleMenuCommand return at once, so the
    // menu takes no input while the network menu is at work.
    NetMenu.NetworkMenuState = 1;
    NetMenu.NetworkMenuActive = 1;
    // The dialogs work on their own copy of the network page's values and ranges;
    // CopyNetOptionsToMenu brings it back.
    CopyNetOptionsToDialog();
}

void UploadScores() {
    NetMenu.HiscoreStep = 0;
    NetMenu.NetworkMenuState = NetMenuUploadState;
}

// With write false the page appears with whatever the menu already holds for it, which keeps
// values that were changed there but not yet stored.
void ShowPage(int page, bool write) {
    if (write) WriteSettingsToMenu(page);
    MenuScreen::SetOptionSet(page);
}

// The key page's BACK (a click, Return or Escape) returns to the options page of its menu,
// which must show its own values again, not the key records.
void LeaveKeysToOptions() {
    ShowPage(MenuCommands.MainMenuMode ? kPageOptions : kPageInGame, true);
}

void QuitProgram() {
    // A network game's peers see this copy leave on a step of its own.
    EndLockstep();
    Profile.InWindow = DisplayMode.DisplayModeFlags != kFullScreen ? 1 : 0;
    Calls().saveSettings();
    MenuCommands.MainMenuMode = 0;
    // The program does not end here: the state only starts a fade from step 0 towards the quit
    // target.
    App.AppState = kStateFading;
    LevelFlow.FadeStep = 0;
    App.FadeTarget = kFadeTargetQuit;
    App.QuitRequested = 1;
    Calls().stopAllSounds();
    // Each channel's step follows its volume, so loud and quiet music fade in about the same
    // number of steps: 128 gives 4 and 64 gives 2. Below 32 the division gives 0, which would
    // never lower the volume, so the step is at least 1.
    for (MusicChannel& channel : Music.MusicChannels)
        channel.fadeOutStep = std::max(1, channel.volume / 32);
    Calls().stopMusic();
}

void LeaveOptions() {
    Calls().saveSettings();
    // Item 1 is the resolution: 0 for 640x480, 1 for 800x600. The mode is switched only when the
    // screen has the other width, so leaving the page unchanged does not rebuild the display.
    const int wanted = MenuScreen::GetOptionValue(kPageOptions, 1);
    if (Startup.ScreenWidth == 640 && wanted == 1)
        SwitchTo800x600();
    else if (Startup.ScreenWidth == 800 && wanted == 0)
        SwitchTo640x480();
}

void QuitGame() {
    // A network game must close its session first, so it takes the path that waits for that; a
    // single player game goes straight to the fade.
    if (!Play.SinglePlayerFlag) {
        ReturnToMenuFromNetGame();
        return;
    }
    App.AppState = kStateFading;
    LevelFlow.FadeStep = 0;
    App.FadeTarget = 2;
    Calls().stopAllSounds();
}

void Resume() {
    // With MainMenuShown at 0, HandleMenuCommand returns before it handles any input. The pause
    // itself ends through a queued event for the local player's slot, not by a direct change here.
    MenuCommands.MainMenuShown = 0;
    Calls().queuePauseEvent(SessionRoles.LocalPlayerSlot, 0, 0);
}

int Option(int page, int item) {
    return MenuScreen::GetOptionValue(page, item);
}

// HandleMenuCommand looks up MenuCommand on every step it handles. The codes with 0x10000000 match
// a fired item, while plain ones such as 0x24 match for as long as Run keeps returning them, and
// so apply a value while it is being changed. The live entries also write the in-game page, which
// shows the same settings.
const MenuCommandEntry kMainMenuCommands[] = {
    {kCmdArcade, [] { StartCampaignFromMenu(0); }},
    {kCmdClassic, [] { StartCampaignFromMenu(1); }},
    {kCmdScoresA, [] { ShowScores(0); }},
    {kCmdScoresB, [] { ShowScores(1); }},
    {kCmdScoresC, [] { ShowScores(2); }},
    {kCmdScoresD, [] { ShowScores(3); }},
    {kCmdNetworkGame, OpenNetworkGame},
    {kCmdUploadScores, UploadScores},
    {0x10000728, [] { ShowPage(kPageOptions, true); }},
    {0x10000002, [] { ShowPage(kPageOptions, true); }},
    {0x1000782A, [] { ShowPage(kPageOptions, true); }},
    {0x10000027, [] { ShowPage(kPageNetwork, false); }},
    {0x10000028, [] { ShowPage(kPageKeys, true); }},
    {0x10000827, [] { ShowPage(kPageButtons, false); }},
    {kCmdKeysBack, LeaveKeysToOptions},
    {0x726, [] { Calls().clampMaxLevel(); }},
    {0x23,
     [] {
         StoreSetting(&SettingsRecord::detailLevel, Option(kPageOptions, 2));
         WriteSettingsToMenu(kPageInGame);
     }},
    {0x24,
     [] {
         ApplyMusicVolume(PercentToMusicVolume(Option(kPageOptions, 3)));
         WriteSettingsToMenu(kPageInGame);
     }},
    {0x25,
     [] {
         StoreSetting(&SettingsRecord::effectsVolume, Option(kPageOptions, 4));
         PlayVolumeTestSound();
         WriteSettingsToMenu(kPageInGame);
     }},
    {0x26,
     [] {
         StoreMusicMode(Option(kPageOptions, 5));
         WriteSettingsToMenu(kPageInGame);
     }},
    {kCmdCredits, [] { Calls().openCredits(); }},
    {kCmdQuit, QuitProgram},
    {kCmdOptionsBack, LeaveOptions},
};

// Codes here overlap the main menu's with other meanings: 0x23 is the music mode here and the
// detail level there. A lookup in the wrong table would store one setting's value in another. The
// live entries write the options page in return.
const MenuCommandEntry kInGameMenuCommands[] = {
    {kCmdQuitGame, QuitGame},
    {kCmdResume, Resume},
    {0x10000002, [] { ShowPage(kPageInGame, true); }},
    {0x1000752A, [] { ShowPage(kPageInGame, true); }},
    {0x10000025, [] { ShowPage(kPageKeys, false); }},
    {kCmdInGameSave, [] { Calls().saveSettings(); }},
    {0x10000527, [] { ShowPage(kPageButtons, false); }},
    {kCmdInGameKeysBack, LeaveKeysToOptions},
    {0x21,
     [] {
         ApplyMusicVolume(LivePercentToMusicVolume(Option(kPageInGame, 0)));
         WriteSettingsToMenu(kPageOptions);
     }},
    {0x22,
     [] {
         StoreSetting(&SettingsRecord::effectsVolume, Option(kPageInGame, 1));
         PlayVolumeTestSound();
         WriteSettingsToMenu(kPageOptions);
     }},
    {0x23,
     [] {
         StoreMusicMode(Option(kPageInGame, 2));
         WriteSettingsToMenu(kPageOptions);
     }},
    {0x24,
     [] {
         StoreSetting(&SettingsRecord::detailLevel, Option(kPageInGame, 3));
         WriteSettingsToMenu(kPageOptions);
     }},
};

// Runs the first entry with the code and stops, so a second entry with the same code would never
// run. Returns false when no entry has it, which is the usual case while the cursor rests on an
// item without a live command.
template <size_t N>
bool RunFrom(const MenuCommandEntry (&table)[N], int code) {
    for (const MenuCommandEntry& e : table) {
        if (e.code != code) continue;
        e.action();
        return true;
    }
    return false;
}

bool RunCommand(int code) {
    return MenuCommands.MainMenuMode ? RunFrom(kMainMenuCommands, code)
                                     : RunFrom(kInGameMenuCommands, code);
}

struct DetailMapping {
    int renderLevel;
    uint8_t alphaSprites;
    int edgeBlending;
};
constexpr std::array<DetailMapping, 3> kDetailMappings = {{{0, 0, 0}, {4, 1, 1}, {6, 1, 1}}};

void ApplyDetailSetting() {
    // The clamp keeps the table index valid even if the stored level is outside 0 to 2. Level 1,
    // for example, gives render level 4 with alpha sprites and edge blending on.
    const DetailMapping& m = kDetailMappings[std::clamp(Profile.SettingsBlock.detailLevel, 0, 2)];
    MenuCommands.RenderDetailLevel = m.renderLevel;
    Sprites.AlphaSpritesEnabled = m.alphaSprites;
    MenuTexts.TextEdgeBlending = m.edgeBlending;
    Calls().applyDetailLevel(MenuCommands.RenderDetailLevel);
}

// Steps 3 to 5: keys.
void MapKeys(bool binding, bool continuous) {
    // Each test overwrites the one before, so when several keys go down in one step the last test
    // wins: Up over Down, and Escape over all of them.
    if (Pressed(kKeyDownArrow)) MenuCommands.MenuInput = kInputDown;
    if (Pressed(kKeyUpArrow)) MenuCommands.MenuInput = kInputUp;
    // On a binding item Left and Right are not mapped, because a stepped value would corrupt the
    // key record. Continuous items react to a held key, the others once per press.
    if (!binding) {
        uint8_t (*query)(int) = continuous ? Held : Pressed;
        if (query(kKeyLeftArrow)) MenuCommands.MenuInput = kInputDecrease;
        if (query(kKeyRightArrow)) MenuCommands.MenuInput = kInputIncrease;
    }
    if (Pressed(kKeyEscape)) MenuCommands.MenuInput = kInputBack;
}

// Steps 7 and 8: activation and the mouse.
void MapActivationAndMouse(int item, bool binding, bool continuous) {
    const bool enter = Pressed(kKeyEnter) || Pressed(kKeyPadEnter);
    const bool leftClick = MainWindow.LeftButtonHeld && !FireHeldLastStep;
    const bool rightClick = MainWindow.RightButtonHeld && !RightHeldLastStep;
    const int capture = TakesMouseButtons(item) ? kInputCaptureMouse : kInputCapture;
    // A Left arrow in this same step keeps its meaning and blocks the activation. Enter on a
    // binding item starts the capture of a new key instead of activating it; a click does the same
    // further down.
    if ((enter || leftClick) && MenuCommands.MenuInput != kInputDecrease) {
        if (MainWindow.LeftButtonHeld) MenuCommands.MenuPointerFlags = kInputPointer;
        MenuCommands.MenuInput = kInputActivate;
        if (enter && binding) MenuCommands.MenuInput = capture;
        const int page = PageClosedBy(item);
        // The page must be read now: the command that runs next step may show or save settings,
        // and would otherwise work with the old ones.
        if (page != 0) ReadSettingsFromMenu(page);
    }
    // Held buttons count on every step here: left lowers, right raises, and left wins when both
    // are down. The return skips the click handling below, which is for items that change once per
    // click.
    if (continuous) {
        if (MainWindow.LeftButtonHeld) {
            MenuCommands.MenuInput |= kInputDecrease;
            MenuCommands.MenuPointerFlags = kInputPointer;
        } else if (MainWindow.RightButtonHeld) {
            MenuCommands.MenuInput |= kInputIncrease;
            MenuCommands.MenuPointerFlags = kInputPointer;
        }
        return;
    }
    if (leftClick) {
        if (binding)
            MenuCommands.MenuInput = capture;
        else
            MenuCommands.MenuInput |= kInputDecrease;
        MenuCommands.MenuPointerFlags = kInputPointer;
    }
    // On a binding item a right click changes no value; only the pointer flag is set.
    if (rightClick) {
        if (!binding) MenuCommands.MenuInput |= kInputIncrease;
        MenuCommands.MenuPointerFlags = kInputPointer;
    }
}

// Step 9: the idle demo after a while without input at the top of the main menu.
void WatchIdle() {
    const bool moved = MainWindow.MouseX != LastMouseX || MainWindow.MouseY != LastMouseY;
    // Any input, a mouse movement or open credits pushes the deadline a full timeout ahead, so it
    // is reached only after an unbroken quiet spell.
    if (MenuCommands.MenuInput != 0 || MenuCommands.MenuPointerFlags != 0 || moved ||
        Credits.CreditsShown)
        MenuCommands.MenuIdleDeadline = StepClocks.UiTick + MenuCommands.MenuIdleTimeout;
    // The equality makes the fly-out start on a single tick and not on every one after the
    // deadline. The code must be below 0x10, so an open section such as 0x24, or a fired command,
    // does not start the demo.
    if (StepClocks.UiTick == MenuCommands.MenuIdleDeadline && MenuCommands.MainMenuMode &&
        MenuCommands.MenuCommand < kTopSectionCodes) {
        MenuCommands.MenuInput = kInputFlyOut;
        MenuCommands.MenuIdlePending = 1;
        MenuCommands.MenuIdleStart = StepClocks.UiTick + kMenuIdleFlyOutTicks;
    }
    // The demo waits until the menu has had its ticks to fly out, then starts a fade. The AppState
    // test keeps a running fade from being started again at step 0. MenuIdlePending stays set
    // until StartIdleDemo clears it.
    if (MenuCommands.MenuIdlePending && StepClocks.UiTick > MenuCommands.MenuIdleStart &&
        App.AppState != kStateFading) {
        App.AppState = kStateFading;
        LevelFlow.FadeStep = 0;
        App.FadeTarget = 6;
    }
}

// Changes the display mode and rebuilds what depends on the screen size. The new size is stored
// before the mode change and put back if that fails; the rebuilding below reads Startup's size, so
// it is right in both cases. DisplayChanging stays set until everything exists again.
void SwitchResolution(int width, int height) {
    LogicStep.DisplayChanging = 1;
    const int oldWidth = Startup.ScreenWidth, oldHeight = Startup.ScreenHeight;
    const int oldResolution = oldWidth == 800 ? 1 : 0;
    Startup.ScreenWidth = width;
    Startup.ScreenHeight = height;
    Dialogs.width = width;
    Dialogs.height = height;
    if (Calls().changeDisplayMode(1, width, height) != 0) {
        // The mode cannot be had: everything stays at the size the display still has.
        Startup.ScreenWidth = oldWidth;
        Startup.ScreenHeight = oldHeight;
        Dialogs.width = oldWidth;
        Dialogs.height = oldHeight;
        // Setting and menu item are both put back, so the options page shows the resolution in use
        // and does not ask for the failed one again when it is left.
        Profile.SettingsBlock.resolution = oldResolution;
        MenuScreen::SetOptionValue(kPageOptions, 1, oldResolution, 0);
        Calls().changeDisplayMode(1, oldWidth, oldHeight);
    }
    BackgroundSurface.Release();
    BackgroundSurface.Create(Startup.ScreenWidth, Startup.ScreenHeight,
                             SurfaceSlots.UseVideoMemory);
    Calls().loadBackgroundPicture();
    RecreateUiObjects();
    OpenMenuAt("Menu_00");
    InitWeaponPanel();
    LogicStep.DisplayChanging = 0;
}

}  // namespace

bool IsBindingItem(int code) {
    return (code >= 0x521 && code <= 0x526) || (code >= 0x821 && code <= 0x826) ||
           (code >= 0x7521 && code <= 0x7529) || (code >= 0x7821 && code <= 0x7829);
}

void HandleMenuCommand() {
    // This return leaves MenuInput as it is, while the one below comes after it was cleared. Input
    // set during a level start fade or by the network menu is thus not wiped here.
    if (SceneEffects.LevelStartFadeTicks.load() > 0 || NetMenu.NetworkMenuState != 0) return;
    MenuCommands.MenuInput = 0;
    if (!MenuCommands.MainMenuShown || LevelFlow.LevelLoadPending || Panels.HighScoreBoardShown ||
        Panels.LevelEndLock)
        return;

    MenuCommands.MenuPointerFlags = 0;
    // The fired flag is removed so that the item tests see the same code whether or not the item
    // was just activated.
    const int item = MenuCommands.MenuCommand & ~kMenuActionFired;
    const bool binding = IsBindingItem(item);
    const bool continuous = IsContinuousItem(item);
    MapKeys(binding, continuous);
    // This is the code Run returned last step. It runs after the keys are mapped, so a command may
    // replace their input, as OpenNetworkGame does with kInputShow; a click or Enter in this step
    // can still overwrite that.
    RunCommand(MenuCommands.MenuCommand);
    MapActivationAndMouse(item, binding, continuous);
    WatchIdle();

    // The held left button is added as pointer input even when no click was mapped. The result is
    // next step's command.
    MenuCommands.MenuCommand =
        MenuScreen::Run(MenuCommands.MenuInput | MenuCommands.MenuPointerFlags |
                        (MainWindow.LeftButtonHeld ? kInputPointer : 0));
    MenuCommands.MenuInput = 0;
    ApplyDetailSetting();
    // Taken last, after the click tests have used the old values; setting them earlier would make
    // each new click look held and be ignored.
    FireHeldLastStep = FireInput.FireInputs[0] || MainWindow.LeftButtonHeld ? 1 : 0;
    RightHeldLastStep = MainWindow.RightButtonHeld ? 1 : 0;
    LastMouseX = MainWindow.MouseX;
    LastMouseY = MainWindow.MouseY;
}

bool RunMainMenuCommand(int code) {
    const int mode = MenuCommands.MainMenuMode;
    // Looks the code up in the main menu's table whatever menu is open. The mode must be set
    // before the action runs, since actions such as LeaveKeysToOptions choose their page by it.
    MenuCommands.MainMenuMode = 1;
    const bool found = RunCommand(code);
    // A command that leaves the main menu sets the mode itself.
    if (!found) MenuCommands.MainMenuMode = mode;
    return found;
}

namespace {

// The values of a page for the trace, when they differ from those traced last.
void TracePageValues(int page) {
    static std::array<std::array<int, kMenuItemCount>, kMenuOptionSets> traced{};
    static std::array<bool, kMenuOptionSets> any{};
    std::array<int, kMenuItemCount> now{};
    for (int i = 0; i < kMenuItemCount; ++i) now[i] = MenuScreen::GetOptionValue(page, i);
    const size_t p = static_cast<size_t>(page);
    // The any flag makes a page's first trace appear even when all its values are 0, which would
    // otherwise equal the cleared array.
    if (any[p] && traced[p] == now) return;
    any[p] = true;
    traced[p] = now;
    // Twelve characters hold a space and the longest int, -2147483648 with its 11, and one more
    // holds the end of the text, so the line is never cut short.
    char text[kMenuItemCount * 12 + 1] = {};
    size_t at = 0;
    for (int v : now)
        at += static_cast<size_t>(std::snprintf(text + at, sizeof text - at, " %d", v));
    Trace("menu page %d%s", page, text);
}

}  // namespace

namespace {
// The pages the settings have been written into since the menu was built. Until then a page
// holds no settings, and reading it back (a quit during the intro saves them) would store
// zeros: silent volumes and no fire button at the next start.
std::array<bool, kPageInGame + 1> PageHoldsSettings{};
}  // namespace

// Fills a page from the profile and marks it as readable. For the two binding pages it also
// refreshes keyCodes, so the codes in use match the records shown. An unknown page changes no
// values and is not traced.
void WriteSettingsToMenu(int page) {
    if (page > 0 && page <= kPageInGame) PageHoldsSettings[page] = true;
    switch (page) {
        case kPageKeys:
            WriteBindings(page, kKeyPageSlots);
            UnpackKeyBindings();
            break;
        case kPageButtons:
            WriteBindings(page, kButtonPageSlots);
            UnpackButtonBindings();
            break;
        case kPageOptions:
            WriteFields(page, kOptionsPage);
            // Showing the stored volume is not a change by the player; with both values equal
            // PlayVolumeTestSound stays silent.
            MenuCommands.LastTestedEffectsVolume = Profile.SettingsBlock.effectsVolume;
            break;
        case kPageNetwork:
            WriteFields(page, kNetworkPage);
            break;
        case kPageInGame:
            WriteFields(page, kInGamePage);
            MenuCommands.LastTestedEffectsVolume = Profile.SettingsBlock.effectsVolume;
            break;
        default:
            return;
    }
    TracePageValues(page);
}

// Stores a page's values in the profile, or does nothing when the page was never written. Binding
// pages are unpacked right after, so new keys work at once.
void ReadSettingsFromMenu(int page) {
    if (page <= 0 || page > kPageInGame || !PageHoldsSettings[page]) return;
    switch (page) {
        case kPageKeys:
            ReadBindings(page, kKeyPageSlots);
            UnpackKeyBindings();
            break;
        case kPageButtons:
            ReadBindings(page, kButtonPageSlots);
            UnpackButtonBindings();
            break;
        case kPageOptions:
            ReadFields(page, kOptionsPage);
            break;
        case kPageNetwork:
            ReadFields(page, kNetworkPage);
            break;
        case kPageInGame:
            ReadFields(page, kInGamePage);
            break;
        default:
            break;
    }
}

// Goes over more slots than the key page edits: 8, 9 and 10 are on neither binding page, but their
// codes come from records all the same.
void UnpackKeyBindings() {
    for (int slot : kUnpackedKeySlots)
        Profile.SettingsBlock.keyCodes[slot] = ScanCodeOf(KeyRecord(slot));
}

void UnpackButtonBindings() {
    auto fire = [](int slot, uint8_t& isKey) {
        const uint32_t record = KeyRecord(slot);
        // The two fire slots take a mouse button or a key. A record of 2 is kept as the button
        // mask 2 and isKey becomes 0; 0x3920 is above 5, so its scan code 0x39 is stored and isKey
        // becomes 1. Readers of keyCodes need the flag to tell the two apart.
        const bool key = record > kLastMouseButtonValue;
        Profile.SettingsBlock.keyCodes[slot] =
            key ? ScanCodeOf(record) : static_cast<uint8_t>(record);
        isKey = key ? 1 : 0;
    };
    fire(kKeySlotPrimaryFire, FireInput.PrimaryFireIsKey);
    fire(kKeySlotSecondaryFire, FireInput.SecondaryFireIsKey);
    for (int slot = kKeySlotWeapon1; slot <= kKeySlotWeaponChooser; ++slot)
        Profile.SettingsBlock.keyCodes[slot] = ScanCodeOf(KeyRecord(slot));
}

void UnpackAllKeyBindings() {
    UnpackKeyBindings();
    UnpackButtonBindings();
}

// Item i of the network page and entry i of the block are the same option, so both must keep one
// order.
void CopyNetOptionsToDialog() {
    for (int i = 0; i < kNetOptionCount; ++i) {
        NetOption& o = Dialogs.NetOptionsBlock[i];
        o.value = MenuScreen::GetOptionValue(kPageNetwork, i);
        o.range = MenuScreen::OptionRange(kPageNetwork, i);
    }
}

void CopyNetOptionsToMenu() {
    for (int i = 0; i < kNetOptionCount; ++i) {
        const NetOption& o = Dialogs.NetOptionsBlock[i];
        MenuScreen::SetOptionValue(kPageNetwork, i, o.value, 0);
        MenuScreen::SetOptionValue(kPageNetwork, i, o.range, 1);
    }
}

void PlayMenuEventSound(int event) {
    // Stays -1 for an event without a sound, and a negative sample number is not played either.
    int sound = -1;
    if (event == kMenuSoundUp || event == kMenuSoundDown) sound = GameplayAssets.MenuItemSounds[0];
    if (event == kMenuSoundActivate) sound = GameplayAssets.MenuItemSounds[1];
    if (sound >= 0) Calls().samplePlay(sound, Profile.SettingsBlock.effectsVolume, kCentrePan, 0);
}

void PlayVolumeTestSound() {
    const int volume = Profile.SettingsBlock.effectsVolume;
    // Plays only if the volume changed and the interval has passed since the last test, so holding
    // the button gives spaced samples instead of one per step.
    if (volume != MenuCommands.LastTestedEffectsVolume &&
        StepClocks.UiTick >= MenuCommands.LastVolumeTestTick + kVolumeTestInterval) {
        if (GameplayAssets.VolumeTestSound >= 0)
            Calls().samplePlay(GameplayAssets.VolumeTestSound, volume, kCentrePan, 0);
        MenuCommands.LastVolumeTestTick = StepClocks.UiTick;
    }
    // Updated even when the interval kept the sample back, so that change is not made up for
    // later; only a further change can play one.
    MenuCommands.LastTestedEffectsVolume = volume;
}

void RecreateUiObjects() {
    InitScreenBanner(Startup.ScreenWidth, Startup.ScreenHeight, kBannerNoName);
    // The host and its clients: the others' rows below the local score.
    const int players = Play.SinglePlayerFlag ? 1 : SettingsExchange.NetClientCount + 1;
    // A single player game has one row and the large font for it; with two clients in a network
    // game there are three rows, and the others use the second font.
    const FontTable others = Play.SinglePlayerFlag ? FontTable(&FontsL) : FontTable(&FontsSL);
    GameHud::Open(Startup.ScreenWidth, Startup.ScreenHeight, &FontsA, &FontsL, others, players,
                  "0:00", LevelParams.kwtMenu1Window, LevelParams.kwtMenu1Points,
                  LevelParams.kwtMenu2Window, LevelParams.kwtMenu2Points);
    // The one case without a menu is a network game on the menu scene's level.
    if (Play.SinglePlayerFlag || Play.LevelNumber != kMenuSceneLevel)
        OpenMenuAt(MenuCommands.MainMenuMode ? "Menu_00" : "iMenu_00");
    RequestRefreshMeasure();
}

void SwitchTo800x600() {
    SwitchResolution(800, 600);
}
void SwitchTo640x480() {
    SwitchResolution(640, 480);
}

void InitWeaponPanel() {
    WeaponPanel::Reset(Startup.ScreenWidth, Startup.ScreenHeight, OnWeaponChanged);
    SetWeaponPanelMask();
}

void SetWeaponPanelMask() {
    // Each bit makes one weapon available: 1 is the first alone, 63 the first six, for network
    // games.
    WeaponPanel::SetAvailable(Play.SinglePlayerFlag ? 1u : 63u);
}

// Opens the main menu with the world frozen and a full idle timeout ahead, so the demo cannot
// start from a deadline left over from an earlier visit.
void EnterMainMenu() {
    Calls().goToMainMenu();
    Calls().playSelectedMusic();
    MenuCommands.MainMenuShown = 1;
    MenuCommands.MenuIdleDeadline = StepClocks.UiTick + MenuCommands.MenuIdleTimeout;
    StepClocks.WorldFrozen = 1;
    MenuCommands.MainMenuMode = 1;
    OpenMenuAt("Menu_00");
    RequestRefreshMeasure();
}

// Does only the first two steps of EnterMainMenu: the menu flags, the idle deadline and the open
// menu stay as they are.
void LeaveToMainMenu() {
    Calls().goToMainMenu();
    Calls().playSelectedMusic();
}

// Hides the menu and clears the pending flag first; if that stayed set, WatchIdle would start
// another fade to the demo as soon as the menu was back.
void StartIdleDemo() {
    MenuCommands.MenuIdlePending = 0;
    MenuCommands.MainMenuShown = 0;
    Play.GameMode = kGameModeArcade;
    NetMenu.NetworkMenuActive = 0;
    StartLevelNumber(kFirstCampaignLevel);
    Calls().playSelectedMusic();
    Calls().startDemoLevel(0);
}

void StartLevelNumber(int level) {
    // The number is set before the flow changes, so whatever the change runs already finds the new
    // level.
    LevelFlow.RequestedLevel = level;
    Calls().changeLevelFlow(4);
}

// Leaves lockstep, then clears the ready and active marks of all three slots and the settings
// acknowledgement, so that the next network game does not find players of this one. The return to
// the menu then goes through a fade.
void ReturnToMenuFromNetGame() {
    EndLockstep();
    GameEvents.AllPlayersReady = 0;
    SettingsExchange.SettingsAcked = 0;
    GameEvents.PlayerSlotActive = {0, 0, 0};
    GameEvents.PlayerSlotReady = {0, 0, 0};
    GameEvents.NetStartPending = 1;
    App.AppState = kStateFading;
    LevelFlow.FadeStep = 0;
    App.FadeTarget = 3;
    Calls().stopAllSounds();
    NetMenu.NetShutdownStep = 0;
    // The fade closes the session before it moves on: the next game is single player again.
    LevelFlow.WaitingNetClose = 1;
}

void ResetMenuCommandsState() {
    // No page counts as written any more, so reads are refused until the menu is filled again.
    // What TracePageValues traced last is kept in its own statics and is not reset.
    PageHoldsSettings = {};
    MenuCommands = MenuCommandsState{};
    FireHeldLastStep = 0;
    RightHeldLastStep = 0;
    LastMouseX = LastMouseY = 0;
    MenuCommandServices = DefaultMenuCommandCalls();
}
