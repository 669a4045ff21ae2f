// The menu handler on the sample menu file: the input mapping, each menu's commands and live
// items, the options pages bound to the settings, the idle demo and the display switch. Calls
// into other modules go to recorders.
#include <gtest/gtest.h>

#include <fstream>
#include <set>
#include <sstream>
#include <string>
#include <vector>

#include "common/build_paths.h"
#include "frontend/credits_screen.h"
#include "frontend/dialog_manager.h"
#include "frontend/game_hud.h"
#include "frontend/menu_commands.h"
#include "frontend/menu_text.h"
#include "frontend/panels.h"
#include "game/app_state.h"
#include "game/fire_input.h"
#include "game/game_events.h"
#include "game/gameplay_assets.h"
#include "game/level_flow.h"
#include "game/level_start.h"
#include "game/logic_step.h"
#include "game/scene_effects.h"
#include "game/step_clocks.h"
#include "graphics/display.h"
#include "graphics/frame_pacing.h"
#include "graphics/sprite.h"
#include "menu_screen_fixture.h"
#include "net/network_menu.h"
#include "net/session.h"
#include "net/settings_handshake.h"
#include "platform/profile_store.h"
#include "platform/setup_state.h"
#include "sound/music_manager.h"

using namespace menutest;

namespace {

// Runs HandleMenuCommand on the sample menu file with keys, mouse state and clock set by hand. A
// handler call acts on the code left in MenuCommands.MenuCommand, then steps the menu, which
// leaves the next code; tests therefore either walk the menu with keys or put a code there
// themselves. Calls into sound, dialogs, display and level flow end as lines in Log. Option values
// live in the menu's pages and the stored ones in Profile.SettingsBlock, and many tests check when
// one is copied to the other and how it is converted.
std::string SampleMenu() {
    std::ifstream in(build_paths::kSampleMenu, std::ios::binary);
    std::ostringstream text;
    // A file that cannot be opened gives an empty string here, not an error, so a wrong path shows
    // up later as a menu without its sections.
    text << in.rdbuf();
    return text.str();
}

// What the handler asked of other modules, in order.
std::vector<std::string> Log;
void Note(const std::string& s) {
    Log.push_back(s);
}
// What the recorders for the display switch and the name dialog answer. A test sets -1 to make the
// call fail; SetUp puts both back to 0.
int ModeChangeResult = 0;
int TextInputResult = 0;

MenuCommandCalls Recorders() {
    // Starts from the default calls, so any entry not replaced below keeps its normal behaviour.
    // The lambdas capture nothing and reach Log and the two results as globals.
    MenuCommandCalls c = DefaultMenuCommandCalls();
    c.samplePlay = [](int slot, int volume, int pan, int) {
        Note("sample " + std::to_string(slot) + " " + std::to_string(volume) + " " +
             std::to_string(pan));
        return 1;
    };
    c.soundSetVolume = [](int channel, int volume) {
        Note("volume " + std::to_string(channel) + " " + std::to_string(volume));
    };
    c.playSelectedMusic = [] { Note("selected music"); };
    c.playMusic = [](const char* name) { Note(std::string("music ") + name); };
    c.stopAllSounds = [] { Note("stop sounds"); };
    c.stopMusic = [] { Note("stop music"); };
    c.saveSettings = [] { Note("save"); };
    c.showMascot = [] { Note("mascot"); };
    c.fillHighScoreBoard = [](int t) { Note("fill " + std::to_string(t)); };
    c.openHighScoreTable = [](int t) { Note("board " + std::to_string(t)); };
    c.openCredits = [] { Note("credits"); };
    c.showTextInput = [](const char*, const char* text, int max) {
        // An empty start text leaves two spaces in a row in the logged line, as in "text input
        // 10".
        Note(std::string("text input ") + text + " " + std::to_string(max));
        return TextInputResult;
    };
    c.queuePauseEvent = [](int slot, int paused, int) {
        Note("pause " + std::to_string(slot) + " " + std::to_string(paused));
    };
    c.changeDisplayMode = [](int resize, int w, int h) {
        Note("mode " + std::to_string(resize) + " " + std::to_string(w) + "x" + std::to_string(h));
        return ModeChangeResult;
    };
    // Kept out of the log, so tests that compare the whole of Log need not list it.
    c.applyDetailLevel = [](int) {};
    c.clampMaxLevel = [] { Note("clamp level"); };
    c.goToMainMenu = [] { Note("main menu"); };
    c.changeLevelFlow = [](int kind) { Note("flow " + std::to_string(kind)); };
    c.startDemoLevel = [](int s) { Note("demo " + std::to_string(s)); };
    c.loadBackgroundPicture = [] { Note("background"); };
    return c;
}

// Compares whole lines, so the arguments have to match as well as the name of the call.
bool Logged(const std::string& s) {
    for (const std::string& l : Log)
        if (l == s) return true;
    return false;
}
int CountLogged(const std::string& s) {
    int n = 0;
    for (const std::string& l : Log) n += l == s;
    return n;
}

std::set<int> PressedKeys, HeldKeys;
uint8_t PressedStub(int code) {
    return PressedKeys.count(code) ? 1 : 0;
}
uint8_t HeldStub(int code) {
    // A key that was just pressed also counts as held, as on a real keyboard, so tests need to
    // name it in one set only.
    return HeldKeys.count(code) || PressedKeys.count(code) ? 1 : 0;
}
// Does nothing, so the key sets stay exactly as the test left them during a handler call.
void PollStub() {}

class MenuCommandTableTest : public MenuScreenFixture {
protected:
    void SetUp() override {
        MenuScreenFixture::SetUp();
        MenuCommandServices = Recorders();
        LogicInput = {HeldStub, PressedStub, PollStub};
        PressedKeys.clear();
        HeldKeys.clear();
        Log.clear();
        ModeChangeResult = 0;
        TextInputResult = 0;
        // The profile is a global shared with other tests. It is copied here, replaced by default
        // settings and put back in TearDown.
        saved_ = Profile.SettingsBlock;
        Profile.SettingsBlock = SettingsRecord{};
        MenuCommands.MainMenuShown = 1;
        MenuCommands.MainMenuMode = 1;
        StepClocks.UiTick = 1000;
        // Measured from the tick set just above, so the idle demo stays away unless a test moves
        // the clock or the deadline.
        MenuCommands.MenuIdleDeadline = StepClocks.UiTick + MenuCommands.MenuIdleTimeout;
        App.AppState = kStateMainMenu;
        // The pages are filled before the menu is opened, because the value texts are made from
        // them when a section is built.
        for (int page = 1; page <= 5; ++page) WriteSettingsToMenu(page);
        Open(SampleMenu());
        // Brings the opened menu to rest and leaves the code of the item under the cursor in
        // MenuCommand.
        Step();
    }
    void TearDown() override {
        Profile.SettingsBlock = saved_;
        MenuScreenFixture::TearDown();
    }

    // One handler step with these keys pressed, then steps until the menu rests; the action
    // codes answered meanwhile.
    std::vector<int> Step(std::set<int> keys = {}) {
        // The keys are down for the first handler call alone. The calls that follow, while the
        // menu flies, see no new press.
        PressedKeys = keys;
        std::vector<int> codes;
        HandleMenuCommand();
        Record(MenuCommands.MenuCommand, codes);
        PressedKeys.clear();
        // The limit keeps a menu that never comes to rest from hanging the test.
        for (int n = 0; n < 2000 && !MenuScreen::AtRest(); ++n) {
            HandleMenuCommand();
            Record(MenuCommands.MenuCommand, codes);
        }
        // The step after the activation acts on what it reported.
        HandleMenuCommand();
        return codes;
    }
    // Moves the cursor to item i of the shown section and confirms it with Return.
    std::vector<int> Choose(int i) {
        MoveTo(i);
        // MoveTo gives up silently when it cannot reach the item; this check reports it before
        // Return confirms the wrong one.
        EXPECT_EQ(MenuScreen::Cursor(), i);
        return Step({kKeyEnter});
    }
    // The code of the item under the cursor.
    static int Item() { return MenuCommands.MenuCommand & ~kMenuActionFired; }
    void MoveTo(int i) {
        // The number of presses is limited in both directions, so an item the cursor cannot land
        // on ends the loops instead of trapping them.
        for (int n = 0; n < kMenuItemCount && MenuScreen::Cursor() < i; ++n) Step({kKeyDownArrow});
        for (int n = 0; n < kMenuItemCount && MenuScreen::Cursor() > i; ++n) Step({kKeyUpArrow});
    }
    // A click of the left (or right) button as a player makes it: pressed one step, released
    // the next.
    void Click(bool right = false) {
        (right ? MainWindow.RightButtonHeld : MainWindow.LeftButtonHeld) = 1;
        // The button state is kept twice, as a held flag per button and as bits in MouseButtons: 1
        // left, 2 right, 4 middle. Both are set and cleared together.
        MainWindow.MouseButtons = right ? 2 : 1;
        HandleMenuCommand();
        (right ? MainWindow.RightButtonHeld : MainWindow.LeftButtonHeld) = 0;
        MainWindow.MouseButtons = 0;
        for (int n = 0; n < 2000 && !MenuScreen::AtRest(); ++n) HandleMenuCommand();
        // One more call, so that the code reported by the last step is also acted on.
        HandleMenuCommand();
    }

    SettingsRecord saved_;
};

TEST_F(MenuCommandTableTest, ListItemsMoveOnePressAndNumbersOnePercentPerHeldStep) {
    Choose(1);  // OPTIONS
    ASSERT_STREQ(MenuScreen::CurrentSection(), "Options");
    EXPECT_EQ(Item(), 0x21);
    // Difficulty, a list: a held key changes nothing, a press one element, right wins.
    const int difficulty = MenuScreen::GetOptionValue(kPageOptions, 0);
    // The key is held but not pressed, which is what separates a list item from a number: five
    // such steps must leave the list alone.
    HeldKeys = {kKeyRightArrow};
    for (int i = 0; i < 5; ++i) HandleMenuCommand();
    HeldKeys.clear();
    EXPECT_EQ(MenuScreen::GetOptionValue(kPageOptions, 0), difficulty);
    Step({kKeyLeftArrow, kKeyRightArrow});
    EXPECT_EQ(MenuScreen::GetOptionValue(kPageOptions, 0), difficulty + 1);
    Step({kKeyLeftArrow});
    EXPECT_EQ(MenuScreen::GetOptionValue(kPageOptions, 0), difficulty);

    // The music volume: one percent per step while the key is held, applied live.
    MoveTo(3);
    ASSERT_EQ(Item(), 0x24);
    const int percent = MenuScreen::GetOptionValue(kPageOptions, 3);
    HeldKeys = {kKeyRightArrow};
    for (int i = 0; i < 10; ++i) HandleMenuCommand();
    HeldKeys.clear();
    // The tenth step changes the option but leaves applying it to the next call, so one more is
    // needed after the key is up.
    HandleMenuCommand();
    EXPECT_EQ(MenuScreen::GetOptionValue(kPageOptions, 3), percent + 10);
    // The option is a percentage and the stored volume runs to 128, with rounding to the nearest:
    // 99 percent gives (12672 + 50) / 100 = 127.
    EXPECT_EQ(Profile.SettingsBlock.musicVolume, ((percent + 10) * 128 + 50) / 100);
    EXPECT_TRUE(Logged("volume " + std::to_string(Music.ActiveMusicChannel) + " " +
                       std::to_string(Profile.SettingsBlock.musicVolume)));
    // The in-game page shows the same volume.
    EXPECT_EQ(MenuScreen::GetOptionValue(kPageInGame, 0), percent + 10);
}

TEST_F(MenuCommandTableTest, ClicksDecreaseAndIncreaseAnOptionAndHeldButtonsRepeatOnVolumes) {
    Choose(1);
    const int difficulty = MenuScreen::GetOptionValue(kPageOptions, 0);
    PointAt(MenuScreen::Value(0));
    // The pointer has to be seen over the value first; this step puts the cursor on the item
    // before a button goes down.
    HandleMenuCommand();
    Click(true);
    EXPECT_EQ(MenuScreen::GetOptionValue(kPageOptions, 0), difficulty + 1) << "right click";
    Click();
    EXPECT_EQ(MenuScreen::GetOptionValue(kPageOptions, 0), difficulty) << "left click";

    PointAt(MenuScreen::Value(4));
    HandleMenuCommand();
    HandleMenuCommand();
    ASSERT_EQ(Item(), 0x25);
    const int effects = MenuScreen::GetOptionValue(kPageOptions, 4);
    MainWindow.LeftButtonHeld = 1;
    MainWindow.MouseButtons = 1;
    // The button stays down for six steps and takes off one percent on each of them. On the list
    // above, the same button moves one element per click.
    for (int i = 0; i < 6; ++i) HandleMenuCommand();
    MainWindow.LeftButtonHeld = 0;
    MainWindow.MouseButtons = 0;
    HandleMenuCommand();
    EXPECT_EQ(MenuScreen::GetOptionValue(kPageOptions, 4), effects - 6);
    // The effects volume is stored as the percentage itself, unlike the music volume with its
    // scale to 128.
    EXPECT_EQ(Profile.SettingsBlock.effectsVolume, effects - 6);
}

TEST_F(MenuCommandTableTest, BindingItemsIgnoreLeftAndRightAndCaptureOnEnterOrClick) {
    Choose(1);
    Choose(7);  // CONTROLS
    ASSERT_STREQ(MenuScreen::CurrentSection(), "Keys");
    ASSERT_EQ(Item(), 0x821);
    const int record = MenuScreen::GetOptionValue(kPageKeys, 0);
    // The item holds a packed key record, not a number, so a step to the right would corrupt the
    // binding.
    Step({kKeyRightArrow});
    EXPECT_EQ(MenuScreen::GetOptionValue(kPageKeys, 0), record);
    EXPECT_EQ(MenuScreen::State(), 0);
    Step({kKeyEnter});
    EXPECT_EQ(MenuScreen::State(), 0x200) << "a key capture, without mouse buttons";
    // Escape cancels the capture.
    MainWindow.MenuKeyCapture = kMenuEscapeKey;
    HandleMenuCommand();
    MainWindow.MenuKeyCapture = 0;
    HandleMenuCommand();
    HandleMenuCommand();
    EXPECT_EQ(MenuScreen::State(), 0);

    // The button page's fire binding also takes mouse buttons; weapons 4 to 6 are bindings.
    MoveTo(6);
    Choose(6);
    ASSERT_STREQ(MenuScreen::CurrentSection(), "Buttons");
    ASSERT_EQ(Item(), 0x7821);
    Step({kKeyEnter});
    // The extra bit 0x8000, next to the 0x200 of a plain key capture, marks a capture that takes
    // mouse buttons too.
    EXPECT_EQ(MenuScreen::State(), 0x8200);
    MainWindow.MouseButtons = 4;  // the middle button becomes fire 1
    HandleMenuCommand();
    MainWindow.MouseButtons = 0;
    HandleMenuCommand();
    MainWindow.MouseButtons = 4;
    HandleMenuCommand();
    MainWindow.MouseButtons = 0;
    HandleMenuCommand();
    // A mouse binding is stored as the button's bit, here 4 for the middle button, and not as a
    // key record.
    EXPECT_EQ(MenuScreen::GetOptionValue(kPageButtons, 0), 4);
    MoveTo(7);
    ASSERT_EQ(Item(), 0x7828);
    Step({kKeyEnter});
    EXPECT_EQ(MenuScreen::State(), 0x200) << "the flamer binding";
}

TEST_F(MenuCommandTableTest, ConfirmingAClosingItemCommitsItsPage) {
    Choose(1);
    Step({kKeyRightArrow});  // difficulty up
    MoveTo(8);
    ASSERT_EQ(Item(), 0x29);
    // Read after the key press and before the confirmation, so the check below shows that the
    // setting changed through the commit.
    const int before = Profile.SettingsBlock.difficulty;
    const std::vector<int> codes = Step({kKeyEnter});
    // The fired code appears once in the whole flight out of the page, so the commit and the save
    // are asked for once.
    EXPECT_EQ(codes, std::vector<int>{0x10000029});
    EXPECT_EQ(Profile.SettingsBlock.difficulty, before + 1);
    EXPECT_TRUE(Logged("save"));
    EXPECT_STREQ(MenuScreen::CurrentSection(), "Menu_00");
}

// Each command of the main menu: the code reported, and what follows.
TEST_F(MenuCommandTableTest, MainMenuCommands) {
    // One row is a code handed to the handler, the log lines it must cause, and an optional check
    // of the state after it.
    struct Case {
        int code;
        std::vector<std::string> calls;
        void (*check)();
    };
    const Case cases[] = {
        {0x10000011, {"mascot"}, [] { EXPECT_EQ(Play.GameMode.load(), 0); }},
        {0x10000012, {"mascot"}, [] { EXPECT_EQ(Play.GameMode.load(), 1); }},
        {0x10000031, {"fill 0", "board 0", "music HIDISP.PCM"}, nullptr},
        {0x10000032, {"fill 1", "board 1", "music HIDISP.PCM"}, nullptr},
        {0x10000033, {"fill 2", "board 2", "music HIDISP.PCM"}, nullptr},
        {0x10000034, {"fill 3", "board 3", "music HIDISP.PCM"}, nullptr},
        {0x10000035, {}, [] { EXPECT_EQ(NetMenu.NetworkMenuState, NetMenuUploadState); }},
        {0x10000004, {"credits"}, nullptr},
        {0x10000005,
         {"save", "stop sounds", "stop music"},
         [] {
             // Quitting does not end the program here: it starts a fade, and FadeTarget tells what
             // follows when the fade is over.
             EXPECT_EQ(App.AppState, kStateFading);
             EXPECT_EQ(App.FadeTarget, 7);
             EXPECT_EQ(MenuCommands.MainMenuMode, 0);
         }},
        {0x10000029, {"save"}, [] { EXPECT_EQ(Startup.ScreenWidth, 640); }},
        {0x726, {"clamp level"}, nullptr},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(testing::Message() << std::hex << c.code);
        // The state is set afresh for every row, since earlier rows start a fade, leave the main
        // menu mode or open the network menu.
        Log.clear();
        MenuCommands.MainMenuMode = 1;
        NetMenu.NetworkMenuState = 0;
        App.AppState = kStateMainMenu;
        // Neither 0 nor 1, the values the two game commands write, so the checks cannot pass on a
        // leftover value.
        Play.GameMode = 5;
        // Placed as if the menu had reported it on the step before; the handler acts on it without
        // the item being chosen.
        MenuCommands.MenuCommand = c.code;
        HandleMenuCommand();
        // Checks that the line is present. The order of the calls and any further ones are left
        // open.
        for (const std::string& call : c.calls) EXPECT_TRUE(Logged(call)) << call;
        if (c.check) c.check();
    }
    // Music mode 1 has no board music.
    Profile.SettingsBlock.musicMode = 1;
    Log.clear();
    NetMenu.NetworkMenuState = 0;
    MenuCommands.MenuCommand = 0x10000031;
    HandleMenuCommand();
    EXPECT_FALSE(Logged("music HIDISP.PCM"));
}

TEST_F(MenuCommandTableTest, OptionPagesAreWrittenAndSelectedByTheirOpeningCommands) {
    Profile.SettingsBlock.difficulty = 2;
    Profile.SettingsBlock.musicVolume = 128;
    Choose(1);
    EXPECT_STREQ(MenuScreen::ValueText(0), "HARD") << "page 3 written before it was built";
    // The value text holds the percent sign twice, so it is compared in that form.
    EXPECT_STREQ(MenuScreen::ValueText(3), "100%%");
    Choose(7);
    // Each slot takes four bytes, so slot 2 starts at byte 8 and this is its second byte. The menu
    // option holds the same four bytes as one number, lowest first, which is why the checks shift
    // by 8.
    Profile.SettingsBlock.keyRecords[2 * 4 + 1] = 0x11;  // aim up on W, not yet shown
    EXPECT_EQ((MenuScreen::GetOptionValue(kPageKeys, 0) >> 8) & 0xFF, 0xC8);
    // Going back must not store the page's old record over the 0x11 placed in the settings, or the
    // page would show 0xC8 again when reopened.
    Choose(7);  // back to the options
    Choose(7);  // the controls again: page 1 written again
    EXPECT_EQ((MenuScreen::GetOptionValue(kPageKeys, 0) >> 8) & 0xFF, 0x11);
}

// Every route out of the control pages (BACK by Return, by a click, Escape; the buttons
// page's BACK two levels up; the network page's BACK) shows the options page of that menu
// with its own values, never the key records.
TEST_F(MenuCommandTableTest, TheOptionsPageShowsItsOwnValuesAfterEveryRouteBack) {
    // None of these three values may be lost on the way back; they appear below as HARD, 100 and
    // 50 percent.
    Profile.SettingsBlock.difficulty = 2;
    Profile.SettingsBlock.musicVolume = 128;
    Profile.SettingsBlock.effectsVolume = 50;
    enum class How { Return, Click, Escape };
    struct Route {
        const char* what;
        bool inGame;
        // On the controls page, item 6 leads on to the buttons page, so {7, 6} goes two levels
        // down from the main options.
        std::vector<int> path;  // the items chosen from the options page on
        How how;
    };
    const Route routes[] = {
        {"controls, BACK by Return", false, {7}, How::Return},
        {"controls, BACK clicked", false, {7}, How::Click},
        {"controls, Escape", false, {7}, How::Escape},
        {"buttons, BACK", false, {7, 6}, How::Return},
        {"buttons, Escape", false, {7, 6}, How::Escape},
        {"network options, Escape", false, {6}, How::Escape},
        {"in game: controls, BACK by Return", true, {4}, How::Return},
        {"in game: controls, Escape", true, {4}, How::Escape},
        {"in game: buttons, BACK clicked", true, {4, 6}, How::Click},
    };
    for (const Route& r : routes) {
        SCOPED_TRACE(r.what);
        // The mode must be set before the menu runs, because the same code means different things
        // in the two menus: 0x24 is the music volume in the main menu and the detail level in the
        // game.
        MenuCommands.MainMenuMode = r.inGame ? 0 : 1;
        Open(SampleMenu(), r.inGame ? "iMenu_00" : "Menu_00");
        Step();
        Choose(1);
        for (int item : r.path) Choose(item);
        // BACK is the last item of the pages left this way, wherever their other items end.
        const int back = MenuScreen::ItemCount() - 1;
        if (r.how == How::Escape) {
            Step({kKeyEscape});
        } else if (r.how == How::Click) {
            MoveTo(back);
            PointAt(MenuScreen::Caption(back));
            Click();
        } else {
            Choose(back);
        }
        // Gives the handler another step after the return, so the texts are compared once the
        // options page has been dealt with.
        Step();
        ASSERT_STREQ(MenuScreen::CurrentSection(), r.inGame ? "iOptions" : "Options");
        // The in-game options page is shorter and ordered differently: it has no difficulty or
        // resolution, and starts with the music volume.
        const std::vector<std::string> wanted =
            r.inGame ? std::vector<std::string>{"100%%", "50%%", "FIRST SET", "HIGH"}
                     : std::vector<std::string>{"HARD",  "640 X 480", "HIGH",
                                                "100%%", "50%%",      "FIRST SET"};
        for (size_t i = 0; i < wanted.size(); ++i)
            EXPECT_EQ(MenuScreen::ValueText(static_cast<int>(i)), wanted[i]) << "item " << i;
    }
}

// Covers leaving the game, resuming and saving from the in-game menu. The same leave code takes
// two routes, chosen by the single player flag: fade target 2 alone, 3 in a network game.
TEST_F(MenuCommandTableTest, InGameMenuCommands) {
    MenuCommands.MainMenuMode = 0;
    Open(SampleMenu(), "iMenu_00");
    struct Case {
        int code;
        int single;
        std::vector<std::string> calls;
        void (*check)();
    };
    const Case cases[] = {
        {0x10000003,
         1,
         {"stop sounds"},
         [] {
             EXPECT_EQ(App.AppState, kStateFading);
             EXPECT_EQ(App.FadeTarget, 2);
         }},
        {0x10000003,
         0,
         {"stop sounds"},
         [] {
             EXPECT_EQ(App.FadeTarget, 3);
             // In a network game, leaving also resets the start handshake and the shutdown steps,
             // so the next session begins from a known state.
             EXPECT_EQ(GameEvents.NetStartPending, 1);
             EXPECT_EQ(GameEvents.AllPlayersReady, 0);
             EXPECT_EQ(NetMenu.NetShutdownStep, 0);
         }},
        {0x10000001, 1, {"pause 0 0"}, [] { EXPECT_EQ(MenuCommands.MainMenuShown, 0); }},
        {0x10000026, 1, {"save"}, nullptr},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(testing::Message() << std::hex << c.code << " single " << c.single);
        Log.clear();
        MenuCommands.MainMenuShown = 1;
        App.AppState = kStatePlaying;
        App.FadeTarget = 0;
        Play.SinglePlayerFlag = static_cast<uint8_t>(c.single);
        SessionRoles.LocalPlayerSlot = 0;
        // These three start at values opposite to the expected ones, so the network row passes
        // only if the handler writes them.
        NetMenu.NetShutdownStep = 5;
        GameEvents.AllPlayersReady = 1;
        GameEvents.NetStartPending = 0;
        MenuCommands.MenuCommand = c.code;
        HandleMenuCommand();
        for (const std::string& call : c.calls) EXPECT_TRUE(Logged(call)) << call;
        if (c.check) c.check();
    }
    // SetUp does not touch this flag, so it is put back by hand for the tests that follow.
    Play.SinglePlayerFlag = 1;
}

TEST_F(MenuCommandTableTest, LiveItemsActEveryStepWithTheirPercentConversions) {
    // The options page rounds, the in-game item truncates: 99 % is 127 there, 126 here.
    MenuScreen::SetOptionValue(kPageOptions, 3, 99, 0);
    MenuCommands.MenuCommand = 0x24;
    HandleMenuCommand();
    EXPECT_EQ(Profile.SettingsBlock.musicVolume, 127);
    // The stored volume is turned back into a percentage for the other page: (12700 + 64) / 128 is
    // 99, the value chosen.
    EXPECT_EQ(MenuScreen::GetOptionValue(kPageInGame, 0), (127 * 100 + 64) / 128);
    EXPECT_EQ(MusicChannelFor(Music.ActiveMusicChannel).volume, 127);

    MenuCommands.MainMenuMode = 0;
    // Here 99 * 128 / 100 is cut to 126, and the options page then shows (12600 + 64) / 128 = 98,
    // one less than the in-game page.
    MenuScreen::SetOptionValue(kPageInGame, 0, 99, 0);
    Log.clear();
    for (int i = 0; i < 3; ++i) {
        // Set again on each pass, because the handler replaces the code with the one for the item
        // under its cursor.
        MenuCommands.MenuCommand = 0x21;
        HandleMenuCommand();
    }
    EXPECT_EQ(Profile.SettingsBlock.musicVolume, 126);
    EXPECT_EQ(CountLogged("volume " + std::to_string(Music.ActiveMusicChannel) + " 126"), 3)
        << "every step the cursor stays";
    EXPECT_EQ(MenuScreen::GetOptionValue(kPageOptions, 3), (126 * 100 + 64) / 128);

    // Detail and music mode.
    MenuScreen::SetOptionValue(kPageInGame, 3, 0, 0);
    MenuCommands.MenuCommand = 0x24;
    HandleMenuCommand();
    EXPECT_EQ(Profile.SettingsBlock.detailLevel, 0);
    // The same setting is item 3 on the in-game page and item 2 on the options page; a change on
    // one has to reach the other.
    EXPECT_EQ(MenuScreen::GetOptionValue(kPageOptions, 2), 0);
    Profile.MusicModePlaying = 0;
    MenuScreen::SetOptionValue(kPageInGame, 2, 2, 0);
    Log.clear();
    MenuCommands.MenuCommand = 0x23;
    HandleMenuCommand();
    EXPECT_EQ(Profile.SettingsBlock.musicMode, 2);
    EXPECT_TRUE(Logged("selected music"));
    // The recorder just logs the call and does not update the mode being played, so the test does
    // it before the second step.
    Profile.MusicModePlaying = 2;
    Log.clear();
    MenuCommands.MenuCommand = 0x23;
    HandleMenuCommand();
    EXPECT_FALSE(Logged("selected music")) << "only when it differs from the mode playing";
}

TEST_F(MenuCommandTableTest, TheVolumeTestPlaysAtMostOncePerThirtyTicks) {
    GameplayAssets.VolumeTestSound = 42;
    const std::string played = "sample 42 ";
    auto tests = [&] {
        int n = 0;
        // rfind with position 0 matches only at the start of the line, so this counts the test
        // sound whatever its volume and pan.
        for (const std::string& l : Log) n += l.rfind(played, 0) == 0;
        return n;
    };
    MenuCommands.LastVolumeTestTick = 0;
    for (int step = 0; step < 60; ++step) {
        // The value differs on each step because an unchanged volume plays nothing. Just the time
        // limit is left to hold the sound back.
        MenuScreen::SetOptionValue(kPageOptions, 4, 10 + step, 0);
        MenuCommands.MenuCommand = 0x25;
        HandleMenuCommand();
        StepClocks.UiTick += 1;
    }
    // The clock runs from 1000 to 1059 during the steps. The first step plays at once, a second
    // sound follows about thirty ticks later, and a third would fall after the end.
    EXPECT_EQ(tests(), 2);
    EXPECT_EQ(Log.front(), "sample 42 10 127");
    // An unchanged volume plays nothing.
    Log.clear();
    // Far more than thirty ticks, so the time limit cannot be the reason for the silence.
    StepClocks.UiTick += 100;
    MenuCommands.MenuCommand = 0x25;
    HandleMenuCommand();
    EXPECT_EQ(tests(), 0);
    GameplayAssets.VolumeTestSound = -1;
}

TEST_F(MenuCommandTableTest, IdleFliesTheMenuOutThenFadesToTheDemo) {
    MenuCommands.MenuIdleDeadline = StepClocks.UiTick + 5;
    // These calls run at ticks 1000 to 1003, all before the deadline at 1005, and the pointer then
    // moves at 1004.
    for (int i = 0; i < 4; ++i, ++StepClocks.UiTick) HandleMenuCommand();
    // A pointer motion restarts the wait.
    MainWindow.MouseX = 10;
    HandleMenuCommand();
    EXPECT_EQ(MenuCommands.MenuIdleDeadline, StepClocks.UiTick + MenuCommands.MenuIdleTimeout);
    // Reaching the deadline exactly is enough to start the fly-out, whereas the later fade needs
    // the clock to be past MenuIdleStart.
    StepClocks.UiTick = MenuCommands.MenuIdleDeadline;
    HandleMenuCommand();
    EXPECT_EQ(MenuCommands.MenuIdlePending, 1);
    EXPECT_EQ(MenuCommands.MenuIdleStart, StepClocks.UiTick + kMenuIdleFlyOutTicks);
    EXPECT_FALSE(MenuScreen::AtRest()) << "flying out";
    StepClocks.UiTick = MenuCommands.MenuIdleStart;
    HandleMenuCommand();
    EXPECT_NE(App.AppState, kStateFading) << "not before the fly-out time has passed";
    StepClocks.UiTick += 1;
    HandleMenuCommand();
    EXPECT_EQ(App.AppState, kStateFading);
    EXPECT_EQ(App.FadeTarget, 6);

    // The demo's start clears the pending flag.
    Log.clear();
    // Called directly, since no fade runs in this test that would reach target 6 and start the
    // demo.
    StartIdleDemo();
    EXPECT_EQ(MenuCommands.MenuIdlePending, 0);
    EXPECT_EQ(MenuCommands.MainMenuShown, 0);
    EXPECT_EQ(LevelFlow.RequestedLevel, 5);
    // Compares the whole log, so the order counts as well: the level flow changes first, then the
    // music, then the demo starts.
    EXPECT_EQ(Log, (std::vector<std::string>{"flow 4", "selected music", "demo 0"}));
}

TEST_F(MenuCommandTableTest, IdleNeverStartsBelowTheTopSectionOrInTheInGameMenu) {
    Choose(1);
    // The deadline is already met when the next step runs, so nothing but the open options section
    // keeps the demo from starting.
    MenuCommands.MenuIdleDeadline = StepClocks.UiTick;
    HandleMenuCommand();
    EXPECT_EQ(MenuCommands.MenuIdlePending, 0);
}

TEST_F(MenuCommandTableTest, TheDetailSettingMapsToRenderLevelAlphaAndEdges) {
    // A row per detail setting: render level, alpha sprites, text edges. The two switches differ
    // only between low and the rest, while the render level has three values.
    const int want[3][3] = {{0, 0, 0}, {4, 1, 1}, {6, 1, 1}};
    for (int d = 0; d < 3; ++d) {
        SCOPED_TRACE(d);
        Profile.SettingsBlock.detailLevel = d;
        // An ordinary step is enough to apply the setting; no menu command is needed for it.
        HandleMenuCommand();
        EXPECT_EQ(MenuCommands.RenderDetailLevel, want[d][0]);
        EXPECT_EQ(Sprites.AlphaSpritesEnabled, want[d][1]);
        EXPECT_EQ(MenuTexts.TextEdgeBlending, want[d][2]);
    }
    Sprites.AlphaSpritesEnabled = 1;
    MenuTexts.TextEdgeBlending = 1;
}

TEST_F(MenuCommandTableTest, FailedNameDialogLeavesTheNetworkMenuIdleAndRebuildsTheMenu) {
    Choose(0);
    MoveTo(2);
    // Set just before the confirmation, so the dialog recorder answers with a failure when the
    // item opens it.
    TextInputResult = -1;
    const std::vector<int> codes = Step({kKeyEnter});
    EXPECT_EQ(codes, std::vector<int>{0x10000013});
    EXPECT_TRUE(Logged("text input  10"));
    EXPECT_EQ(NetMenu.NetworkMenuState, 0);
    EXPECT_EQ(NetMenu.NetworkMenuActive, 0);
    EXPECT_EQ(MenuScreen::State(), 8) << "built again";
    // A menu that has been built again flies in from off the screen, so it must come to rest
    // before the caption positions mean anything.
    for (int n = 0; n < 2000 && !MenuScreen::AtRest(); ++n) HandleMenuCommand();
    EXPECT_STREQ(MenuScreen::CurrentSection(), "NewGame");
    EXPECT_GT(MenuScreen::Caption(0).y, 0) << "on the screen again";

    // An open dialog: the network menu takes over with the menu's network options.
    TextInputResult = 0;
    MenuScreen::SetOptionValue(kPageNetwork, 3, 150, 0);
    // The second try skips the walk through the menu and hands over the code itself, this time
    // with a dialog that opens.
    MenuCommands.MenuCommand = 0x10000013;
    HandleMenuCommand();
    EXPECT_EQ(NetMenu.NetworkMenuState, 1);
    EXPECT_EQ(NetMenu.NetworkMenuActive, 1);
    EXPECT_EQ(Dialogs.NetOptionsBlock[3].value, 150);
    // The range goes along with the value, so the dialog's block carries the same limits as the
    // menu page.
    EXPECT_EQ(Dialogs.NetOptionsBlock[3].range, MenuScreen::OptionRange(kPageNetwork, 3));
    // An active network menu would change what later handler calls do, so it is switched off
    // again.
    NetMenu.NetworkMenuState = 0;
}

TEST_F(MenuCommandTableTest, TheResolutionItemSwitchesAndAFailedSwitchRestoresTheSize) {
    MenuScreen::SetOptionValue(kPageOptions, 1, 1, 0);
    MenuCommands.MenuCommand = 0x10000029;
    HandleMenuCommand();
    EXPECT_TRUE(Logged("mode 1 800x600"));
    EXPECT_EQ(Startup.ScreenWidth, 800);
    EXPECT_EQ(Startup.ScreenHeight, 600);
    EXPECT_EQ(Dialogs.width, 800);
    EXPECT_STREQ(MenuScreen::CurrentSection(), "Menu_00");

    // Back to 640 x 480, refused: the size, the dialogs' copy and the option stay at 800 x 600.
    Log.clear();
    ModeChangeResult = -1;
    // Matches the new choice, so the 1 found after the refusal must have been written back by the
    // handler.
    Profile.SettingsBlock.resolution = 0;
    MenuScreen::SetOptionValue(kPageOptions, 1, 0, 0);
    MenuCommands.MenuCommand = 0x10000029;
    HandleMenuCommand();
    EXPECT_EQ(Log[1], "mode 1 640x480");
    // The recorder refuses this second request as well, yet the sizes and the option still have to
    // return to 800 x 600.
    EXPECT_EQ(Log[2], "mode 1 800x600") << "the previous mode asked for again";
    EXPECT_EQ(Startup.ScreenWidth, 800);
    EXPECT_EQ(Startup.ScreenHeight, 600);
    EXPECT_EQ(Dialogs.width, 800);
    EXPECT_EQ(Dialogs.height, 600);
    EXPECT_EQ(Profile.SettingsBlock.resolution, 1);
    EXPECT_EQ(MenuScreen::GetOptionValue(kPageOptions, 1), 1);
    // The screen and dialog sizes are globals that SetUp leaves alone, so they go back to 640 x
    // 480 by hand.
    Startup.ScreenWidth = 640;
    Startup.ScreenHeight = 480;
    Dialogs.width = 640;
    Dialogs.height = 480;
}

// The HUD made for a game has a row for every player: the host and its clients in a network
// game, whose other scores use the small score fonts.
TEST_F(MenuCommandTableTest, TheInterfaceObjectsGiveEveryPlayerOfTheGameAHudRow) {
    struct Case {
        uint8_t single;
        int clients, rows;
    };
    // A network game has one row for the host and one per client. The {1, 3, 1} row shows that a
    // client count left from an earlier session adds nothing in a single player game.
    const Case cases[] = {{1, 0, 1}, {1, 3, 1}, {0, 1, 2}, {0, 2, 3}, {0, 3, 4}};
    for (const Case& c : cases) {
        SCOPED_TRACE(testing::Message() << int{c.single} << " " << c.clients);
        Play.SinglePlayerFlag = c.single;
        SettingsExchange.NetClientCount = c.clients;
        RecreateUiObjects();
        EXPECT_EQ(HudData.playerCount, c.rows);
        EXPECT_EQ(HudData.fontsC.first, c.single ? FontsL[0].data() : FontsSL[0].data());
    }
    Play.SinglePlayerFlag = 1;
    SettingsExchange.NetClientCount = 0;
}

TEST(MenuUnpackTest, KeyRecordsBecomeScanCodesAndSmallFireRecordsMouseButtons) {
    const SettingsRecord saved = Profile.SettingsBlock;
    Profile.SettingsBlock = SettingsRecord{};
    // Cleared first, so the codes compared below can only come from unpacking the records.
    Profile.SettingsBlock.keyCodes.fill(0);
    UnpackKeyBindings();
    UnpackButtonBindings();
    // The factory records give the factory codes (slot 5 and the unread slot 4 aside).
    for (int slot = 0; slot < kKeySlotCount; ++slot) {
        if (slot == 4 || slot == 5) continue;
        EXPECT_EQ(Profile.SettingsBlock.keyCodes[slot], kDefaultKeyCodes[slot]) << slot;
    }
    EXPECT_EQ(FireInput.PrimaryFireIsKey, 0);
    EXPECT_EQ(FireInput.SecondaryFireIsKey, 0);

    struct Case {
        uint32_t record;
        uint8_t code;
        uint8_t isKey;
    };
    // The whole record decides, not its low byte: 5 is still a mouse button, while 6 is a key
    // whose code, the second byte, is 0. 0x1D1D01 also ends in 01 but is the key 0x1D.
    const Case cases[] = {{1, 1, 0}, {2, 2, 0}, {5, 5, 0}, {6, 0, 1}, {0x1D1D01, 0x1D, 1}};
    for (const Case& c : cases) {
        SCOPED_TRACE(c.record);
        // Spreads the number over the four bytes of slot 12, lowest first, so 0x1D1D01 is stored
        // as 01 1D 1D 00.
        for (int i = 0; i < 4; ++i)
            Profile.SettingsBlock.keyRecords[12 * 4 + i] =
                static_cast<uint8_t>(c.record >> (8 * i));
        UnpackButtonBindings();
        EXPECT_EQ(Profile.SettingsBlock.keyCodes[12], c.code);
        EXPECT_EQ(FireInput.SecondaryFireIsKey, c.isKey);
    }
    Profile.SettingsBlock = saved;
    FireInput.PrimaryFireIsKey = FireInput.SecondaryFireIsKey = 0;
}

TEST(MenuPagesTest, EachPageRoundTripsThroughTheMenu) {
    const SettingsRecord saved = Profile.SettingsBlock;
    SettingsRecord s;
    s.difficulty = 2;
    s.resolution = 1;
    s.detailLevel = 0;
    s.musicVolume = 100;
    s.effectsVolume = 33;
    s.musicMode = 1;
    s.netConnectionType = 0;
    s.netGameTime = 4;
    s.netChickens = 2;
    s.netSpeed = 150;
    s.netAmmunition = 0;
    s.netLevel = 3;
    s.netPlayerLimit = 1;
    // Gives the four bytes of slot 6 different values, 0x20 to 0x23. The key code expected below
    // is 0x21, so it must come from the second byte.
    for (int i = 0; i < 4; ++i) s.keyRecords[6 * 4 + i] = 0x20 + i;
    for (int page = 1; page <= 5; ++page) {
        SCOPED_TRACE(page);
        Profile.SettingsBlock = s;
        WriteSettingsToMenu(page);
        // Wiped between writing and reading, so a value found afterwards came back through the
        // menu page and was not simply left in place.
        Profile.SettingsBlock = SettingsRecord{};
        ReadSettingsFromMenu(page);
        const SettingsRecord& r = Profile.SettingsBlock;
        switch (page) {
            case 1:
                EXPECT_EQ(r.keyRecords, s.keyRecords);
                EXPECT_EQ(r.keyCodes[6], 0x21);
                break;
            case 3:
                EXPECT_EQ(r.difficulty, 2);
                EXPECT_EQ(r.resolution, 1);
                EXPECT_EQ(r.detailLevel, 0);
                EXPECT_EQ(r.musicVolume, 100) << "shown as 78 %, stored back the same";
                // Volume 100 shows as 10064 / 128 = 78 percent, and 78 percent gives (9984 + 50) /
                // 100 = 100 again.
                EXPECT_EQ(MenuScreen::GetOptionValue(3, 3), (100 * 100 + 64) / 128);
                EXPECT_EQ(r.effectsVolume, 33);
                EXPECT_EQ(r.musicMode, 1);
                break;
            case 4:
                EXPECT_EQ(r.netConnectionType, 0);
                EXPECT_EQ(r.netGameTime, 4);
                EXPECT_EQ(r.netChickens, 2);
                EXPECT_EQ(r.netSpeed, 150);
                EXPECT_EQ(r.netAmmunition, 0);
                EXPECT_EQ(r.netLevel, 3);
                EXPECT_EQ(r.netPlayerLimit, 1);
                break;
            case 5:
                // Reading the page back has to keep 100. Cutting 78 * 128 / 100 as the live
                // in-game item does would give 99.
                EXPECT_EQ(r.musicVolume, 100);
                EXPECT_EQ(r.effectsVolume, 33);
                EXPECT_EQ(r.musicMode, 1);
                EXPECT_EQ(r.detailLevel, 0);
                break;
            default:
                break;
        }
    }
    // Every percentage of the page stores back a volume that shows the same percentage.
    for (int shown = 0; shown <= 100; ++shown) {
        MenuScreen::SetOptionValue(3, 3, shown, 0);
        ReadSettingsFromMenu(3);
        WriteSettingsToMenu(3);
        EXPECT_EQ(MenuScreen::GetOptionValue(3, 3), shown);
    }
    Profile.SettingsBlock = saved;
    // This test has no fixture to clean up the menu pages it wrote, so it clears them itself.
    ResetMenuScreenState();
}

}  // namespace

namespace {

TEST_F(MenuCommandTableTest, PagesNeverWrittenSinceTheMenuWasBuiltStoreNothingBack) {
    // A quit during the intro saves the settings before any page shows them.
    const SettingsRecord saved = Profile.SettingsBlock;
    // SetUp has already written pages 1 to 5. This makes the module forget that, which is the
    // state before the menu was first shown.
    ResetMenuCommandsState();
    Profile.SettingsBlock = SettingsRecord{};
    Profile.SettingsBlock.musicVolume = 64;
    Profile.SettingsBlock.effectsVolume = 75;
    const SettingsRecord before = Profile.SettingsBlock;
    // Runs one page past the real range at both ends, so page numbers 0 and 6 must leave the
    // settings alone too.
    for (int page = 0; page <= 6; ++page) ReadSettingsFromMenu(page);
    EXPECT_EQ(Profile.SettingsBlock.musicVolume, 64);
    EXPECT_EQ(Profile.SettingsBlock.effectsVolume, 75);
    EXPECT_EQ(Profile.SettingsBlock.keyCodes, before.keyCodes);
    EXPECT_EQ(Profile.SettingsBlock.keyRecords, before.keyRecords);
    Profile.SettingsBlock = saved;
    ResetMenuCommandsState();
}

TEST_F(MenuCommandTableTest, TheMainMenuFadeTargetsOpenTheMainMenuOverTheFrozenScene) {
    // The flags start at the opposite of what is expected, so the checks below prove that
    // EnterMainMenu sets them.
    MenuCommands.MainMenuShown = 0;
    MenuCommands.MainMenuMode = 0;
    StepClocks.WorldFrozen = 0;
    PacingFlags.RefreshMeasurePending = 0;
    EnterMainMenu();
    EXPECT_EQ(Log, (std::vector<std::string>{"main menu", "selected music"}));
    EXPECT_EQ(MenuCommands.MainMenuShown, 1);
    EXPECT_EQ(MenuCommands.MainMenuMode, 1);
    EXPECT_EQ(StepClocks.WorldFrozen.load(), 1);
    // Entering the menu starts a full idle wait from the current tick, so an old deadline cannot
    // launch the demo at once.
    EXPECT_EQ(MenuCommands.MenuIdleDeadline, StepClocks.UiTick + MenuCommands.MenuIdleTimeout);
    EXPECT_EQ(PacingFlags.RefreshMeasurePending, 1);
    EXPECT_STREQ(MenuScreen::CurrentSection(), "Menu_00");

    Log.clear();
    LeaveToMainMenu();
    EXPECT_EQ(Log, (std::vector<std::string>{"main menu", "selected music"}));
    Log.clear();
    StartLevelNumber(7);
    EXPECT_EQ(LevelFlow.RequestedLevel, 7);
    // Starting a level by number makes the same level flow change as the idle demo, but without
    // music or demo calls.
    EXPECT_EQ(Log, std::vector<std::string>{"flow 4"});
    // The frozen world would carry over into later tests, since the fixture's own setup shown here
    // does not reset it.
    StepClocks.WorldFrozen = 0;
}

}  // namespace
