/*
 * Checks how start-up choices and scripted input turn into what the program sees: a language tag,
 * a memory switch, a screen layout, cropped BMP bytes, window messages, box answers and dialog
 * actions. Script tests parse a text, then step it either with FeedInputScript(n), which hands
 * over the events due at call n, or with OnLogicCallForScript, which ends one logic call and feeds
 * the next. A wait that is not yet met holds back what follows it and stops the script clock,
 * while the count of logic calls runs on. The tests write straight into global game state, so the
 * fixtures reset it around each test.
 */
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "common/dialog_testing.h"
#include "common/game_state_reset.h"
#include "frontend/dialog_manager.h"
#include "frontend/menu_commands.h"
#include "frontend/screen_banner.h"
#include "frontend/weapon_panel.h"
#include "game/app_state.h"
#include "game/element_update.h"
#include "game/level_flow.h"
#include "game/logic_step.h"
#include "game/play_rules.h"
#include "graphics/sprite.h"
#include "level/actors.h"
#include "level/elements.h"
#include "platform/setup_state.h"
#include "program/startup_script.h"
#include "sys/app.h"
#include "sys/app_manual.h"
#include "sys/dialog.h"
#include "sys/dialog_manual.h"
#include "sys/window.h"
#include "sys/window_manual.h"

namespace {

TEST(StartupTest, LanguageTagIsTheTableNameInCapitals) {
    struct Case {
        int id;
        const char* tag;
    };
    // Ids 2 and 20 share one tag, and ids with no name of their own, including 0 and -1, fall back
    // to INTERNATIONAL, so a new language needs its own entry here to be told apart from the
    // fallback.
    const Case cases[] = {
        {19, "POLISH"},        {2, "PORTUGUESE"},
        {20, "PORTUGUESE"},    {24, "CHINESE-SIMPLIFIED"},
        {30, "TURKISH"},       {1, "ARABIC"},
        {4, "INTERNATIONAL"},  {8, "INTERNATIONAL"},
        {13, "INTERNATIONAL"}, {23, "INTERNATIONAL"},
        {25, "INTERNATIONAL"}, {31, "INTERNATIONAL"},
        {0, "INTERNATIONAL"},  {-1, "INTERNATIONAL"},
    };
    for (const Case& c : cases) {
        char tag[32];
        MakeLanguageTag(c.id, tag, sizeof tag);
        EXPECT_STREQ(tag, c.tag) << c.id;
    }
    // A short buffer truncates and is still terminated: four bytes hold "POL" and the closing
    // zero.
    char small[4];
    MakeLanguageTag(19, small, sizeof small);
    EXPECT_STREQ(small, "POL");
}

TEST(StartupTest, SystemMemorySwitchIsACaseSensitiveSubstring) {
    struct Case {
        const char* line;
        bool wanted;
    };
    // The match ignores word boundaries, so "nosystem" counts because it contains "sys", while "s
    // y s" does not.
    const Case cases[] = {
        {"sys", true},  {"-window sys", true}, {"nosystem", true}, {"SYS", false},
        {"Sys", false}, {"", false},           {"s y s", false},
    };
    for (const Case& c : cases) EXPECT_EQ(CommandLineWantsSystemMemory(c.line), c.wanted) << c.line;
    // A null command line must read as no switch rather than be searched.
    EXPECT_FALSE(CommandLineWantsSystemMemory(nullptr));
}

TEST(StartupTest, ResolutionGivesSizeAndViewOffsets) {
    // Both layouts share one centre: 192 + 640 / 2 and 112 + 800 / 2 are both 512, and so are 272
    // + 480 / 2 and 212 + 600 / 2. Changing a size without its offset would shift the view.
    const ScreenLayout low = LayoutForResolution(0);
    EXPECT_EQ(low.width, 640);
    EXPECT_EQ(low.height, 480);
    EXPECT_EQ(low.viewOffsetX, 192);
    EXPECT_EQ(low.viewOffsetY, 272);
    // Zero picks the small screen; the other values tried, even the negative one, fall to the
    // large one.
    for (int setting : {1, 2, -1}) {
        const ScreenLayout high = LayoutForResolution(setting);
        EXPECT_EQ(high.width, 800);
        EXPECT_EQ(high.height, 600);
        EXPECT_EQ(high.viewOffsetX, 112);
        EXPECT_EQ(high.viewOffsetY, 212);
    }
}

// Starts each test with an empty script and a fresh main window. Tests set App, Play, Banner and
// element fields directly, so TearDown also resets the game state to keep one test's values out of
// the next.
class InputScriptTest : public ::testing::Test {
protected:
    void SetUp() override {
        ClearInputScript();
        sys::ResetMainWindow();
        sys::CreateMainWindow("Quillfray 2", 640, 480, nullptr);
    }
    void TearDown() override {
        ClearInputScript();
        sys::ResetMainWindow();
        ResetGameState();
    }
    // Empties the message queue and returns the message ids in order. PeekMessage just looks and
    // GetMessage removes, so the loop stops on an empty queue without ever asking GetMessage for a
    // message that is not there. Coordinates are dropped; a test that needs them has to read the
    // queue itself.
    std::vector<uint32_t> Drain() {
        std::vector<uint32_t> out;
        sys::Message m;
        while (sys::PeekMessage(&m)) {
            sys::GetMessage(&m);
            out.push_back(m.message);
        }
        return out;
    }
};

TEST_F(InputScriptTest, MalformedLinesAreNamed) {
    struct Case {
        const char* text;
        const char* error;
    };
    const Case cases[] = {
        {"x close", "line 1: bad call number"},
        {"-3 close", "line 1: bad call number"},
        {"5", "line 1: missing event"},
        {"# ok\n5 explode", "line 2: bad event 'explode'"},
        {"5 move 10", "line 1: bad event 'move'"},
        {"5 move 10 abc", "line 1: bad coordinates"},
        {"5 move 70000 0", "line 1: bad coordinates"},
        {"5 keydown NoSuchKey", "line 1: unknown key 'NoSuchKey'"},
        {"5 focus sideways", "line 1: bad event 'focus'"},
        {"5 close extra", "line 1: bad event 'close'"},
        {"9 close\n5 close", "line 2: calls must not go backwards"},
        {"5 newgame", "line 1: bad event 'newgame'"},
        {"5 newgame hard", "line 1: bad event 'newgame'"},
        {"5 newgame arcade level11", "line 1: bad level 'level11'"},
        {"5 newgame arcade level4", "line 1: bad level 'level4'"},
        {"5 newgame classic ../evil", "line 1: bad level '../evil'"},
        {"5 newgame classic level+6", "line 1: bad level 'level+6'"},
        {"5 newgame classic level06 now", "line 1: bad event 'newgame'"},
        {"5 wait play", "line 1: bad event 'wait'"},
        {"5 wait state 12", "line 1: bad state"},
        {"5 wait state -1", "line 1: bad state"},
        {"5 aim DOOR POT", "line 1: bad wait limit"},
        {"5 aim DOOR 0", "line 1: bad wait limit"},
        {"5 aim DOOR 10 20", "line 1: bad event 'aim'"},
        {"5 menuitem", "line 1: bad event 'menuitem'"},
        {"5 menuitem 10", "line 1: bad menu item"},
        {"5 menuitem -1", "line 1: bad menu item"},
        {"5 menuitem first", "line 1: bad menu item"},
        {"5 grab", "line 1: bad event 'grab'"},
        {"5 grab ../shot.bmp", "line 1: bad file name '../shot.bmp'"},
        {"5 grab /tmp/shot.bmp", "line 1: bad file name '/tmp/shot.bmp'"},
        {"5 grab .hidden", "line 1: bad file name '.hidden'"},
        {"5 grab shot.bmp 1 2 3", "line 1: bad event 'grab'"},
        {"5 grab shot.bmp 0 0 0 4", "line 1: bad grab region"},
        {"5 grab shot.bmp -1 0 4 4", "line 1: bad grab region"},
        {"5 grab shot.bmp 0 0 4 wide", "line 1: bad grab region"},
        {"5 dialog 8", "line 1: bad dialog slot"},
        {"5 dialog 10 enter", "line 1: bad dialog slot"},
        {"5 dialog 0 press 1", "line 1: bad dialog action 'press'"},
        {"5 dialog 0 click", "line 1: bad dialog action 'click'"},
        {"5 dialog 0 click ok", "line 1: bad dialog action 'click'"},
        {"5 dialog 0 pick 1077", "line 1: bad dialog action 'pick'"},
        {"5 dialog 0 enter now", "line 1: bad dialog action 'enter'"},
        {"5 wait dialog x", "line 1: bad dialog slot"},
        {"5 wait enabled 99999999", "line 1: bad control id"},
        {"5 wait row 1011", "line 1: missing row text"},
        {"5 wait line 1010", "line 1: missing line text"},
        {"5 wait row 1011 Ann 0", "line 1: bad wait limit"},
        {"5 wait dialog 5 10 20", "line 1: bad wait limit"},
        {"5 wait banner", "line 1: bad event 'wait'"},
        {"5 wait banner 0", "line 1: bad banner type"},
        {"5 wait banner 8", "line 1: bad banner type"},
        {"5 wait banner pause", "line 1: bad banner type"},
        {"5 wait banner 5 0", "line 1: bad wait limit"},
        {"5 wait banner 5 10 20", "line 1: bad event 'wait'"},
    };
    for (const Case& c : cases) {
        std::string error;
        EXPECT_FALSE(ParseInputScript(c.text, &error)) << c.text;
        EXPECT_EQ(error, c.error) << c.text;
        // A failed parse leaves no events behind, not even from good lines ahead of the bad one:
        // "9 close" is valid by itself, yet the count is 0 once "5 close" fails.
        EXPECT_EQ(ScriptEventCount(), 0u);
    }
}

// A grab's rectangle: its pixels alone, bottom row first as BMP keeps them; one that does not
// lie inside the picture writes nothing.
TEST(GrabBmpTest, ARegionKeepsItsPixelsAndOneOutsideThePictureIsRefused) {
    // 3 x 2, each pixel its own colour.
    const std::vector<uint32_t> picture = {0xFF010203, 0xFF040506, 0xFF070809,
                                           0xFF0A0B0C, 0xFF0D0E0F, 0xFF101112};
    // Reads a 32-bit field stored low byte first, as BMP headers keep them.
    const auto u32 = [](const std::vector<uint8_t>& b, size_t at) {
        return static_cast<uint32_t>(b[at] | b[at + 1] << 8 | b[at + 2] << 16 | b[at + 3] << 24);
    };
    // The region is x, y, width, height, with y counted from the top: this one takes columns 1 and
    // 2 of both rows.
    const std::vector<uint8_t> part = GrabBmp(picture, 3, 2, {1, 0, 2, 2});
    // The two BMP headers take 54 bytes. Each row is 2 pixels of 3 bytes, 6 in all, padded to 8
    // because BMP rows are multiples of four bytes. The check has to stop the test on failure,
    // since the reads below index into the data.
    ASSERT_EQ(part.size(), 54u + 2 * 8);
    // Width sits at byte 18 of a BMP and height at byte 22.
    EXPECT_EQ(u32(part, 18), 2u);
    EXPECT_EQ(u32(part, 22), 2u);
    // The bottom row (0D0E0F, 101112) first, blue first; the top row (040506, 070809) next.
    const std::vector<uint8_t> rows(part.begin() + 54, part.end());
    EXPECT_EQ(rows, (std::vector<uint8_t>{0x0F, 0x0E, 0x0D, 0x12, 0x11, 0x10, 0, 0, 0x06, 0x05,
                                          0x04, 0x09, 0x08, 0x07, 0, 0}));
    // An empty region means the whole picture, so the width is 3 again.
    EXPECT_EQ(u32(GrabBmp(picture, 3, 2, {}), 18), 3u);
    // Each region breaks one bound of the 3 x 2 picture: 2 + 2 is past the width, 1 + 2 is past
    // the height, and x = 3 starts just beyond the last column.
    for (const ScriptGrabRegion& outside :
         {ScriptGrabRegion{2, 0, 2, 1}, ScriptGrabRegion{0, 1, 1, 2}, ScriptGrabRegion{3, 0, 1, 1}})
        EXPECT_TRUE(GrabBmp(picture, 3, 2, outside).empty());
}

TEST_F(InputScriptTest, EventsReachTheQueueByTheirCall) {
    std::string error;
    ASSERT_TRUE(
        ParseInputScript("# a run\n"
                         "1 focus in\n"
                         "3 move 10 20   # aim\n"
                         "3 down left\n"
                         "4 keydown Left_Alt alt\n"
                         "\n"
                         "6 close\n",
                         &error))
        << error;
    // The comment line and the blank line add nothing; five lines hold events.
    EXPECT_EQ(ScriptEventCount(), 5u);
    // No logic call has ended yet, so the events of call 1 have to be fed by hand. One script line
    // may post several messages: "focus in" gives two.
    FeedInputScript(1);
    EXPECT_EQ(Drain(), (std::vector<uint32_t>{sys::WM_ACTIVATEAPP, sys::WM_ACTIVATE}));
    OnLogicCallForScript();  // after call 1: the events of call 2 (none)
    EXPECT_TRUE(Drain().empty());
    OnLogicCallForScript();  // after call 2: those of call 3
    EXPECT_EQ(Drain(),
              (std::vector<uint32_t>{sys::WM_SETCURSOR, sys::WM_MOUSEMOVE, sys::WM_LBUTTONDOWN}));
    // After call 3 come the events of call 4. The trailing "alt" turns the key press into a system
    // key message.
    OnLogicCallForScript();
    EXPECT_EQ(Drain(), std::vector<uint32_t>{sys::WM_SYSKEYDOWN});
    // After call 4 nothing is due; after call 5 the close of call 6 is posted. That makes five
    // logic calls in all.
    OnLogicCallForScript();
    OnLogicCallForScript();
    EXPECT_EQ(Drain(), std::vector<uint32_t>{sys::WM_CLOSE});
    EXPECT_EQ(ScriptLogicCalls(), 5u);
}

// Box answers are pulled by the caller instead of being posted to the queue. Each read uses up one
// answer, and -1 means that none is due yet. The "close" between them does not hold them back.
TEST_F(InputScriptTest, BoxAnswersComeInOrderFromTheirCall) {
    std::string error;
    ASSERT_TRUE(ParseInputScript("0 box ok\n3 close\n3 box cancel\n3 box wait\n", &error)) << error;
    // An answer given for call 0 is ready before the first logic call.
    EXPECT_EQ(NextScriptedBoxAnswer(), kScriptBoxOk);
    EXPECT_EQ(NextScriptedBoxAnswer(), -1);  // call 3 has not come
    OnLogicCallForScript();
    EXPECT_EQ(NextScriptedBoxAnswer(), -1);
    OnLogicCallForScript();  // call 3 is next
    EXPECT_EQ(NextScriptedBoxAnswer(), kScriptBoxCancel);
    EXPECT_EQ(NextScriptedBoxAnswer(), kScriptBoxWait);
    EXPECT_EQ(NextScriptedBoxAnswer(), -1);
    EXPECT_FALSE(ParseInputScript("1 box maybe\n", &error));
    EXPECT_EQ(error, "line 1: bad event 'box'");
}

// Runs each start line through the same steps: wrong state, menu still loading, menu ready, then
// the later events. The counters begin at zero for each case, which is why the totals at the end
// are the same each time.
TEST_F(InputScriptTest, ANewGameWaitsForTheMainMenuWithTheScriptClockStopped) {
    struct Case {
        const char* line;
        int mode, level;
        const char* name;
        bool carriesSeconds;  // a classic start past level 5 carries its seconds
    };
    // A name from the script ends up in lower case ("LEVEL06" becomes "level06"), while arcade
    // without a name starts LEVEL05. Carried seconds appear for classic levels 6 and 9, but not
    // for classic level21 or for arcade level09.
    const Case cases[] = {
        {"2 newgame classic LEVEL06\n", 1, 6, "level06", true},
        {"2 newgame classic level09\n", 1, 9, "level09", true},
        {"2 newgame classic level05\n", 1, 5, "level05", false},
        {"2 newgame classic level21\n", 1, 21, "level21", false},
        {"2 newgame arcade\n", 0, 5, "LEVEL05", false},
        {"2 newgame arcade level21\n", 0, 21, "level21", false},
        {"2 newgame arcade level09\n", 0, 9, "level09", false},
    };
    for (const Case& c : cases) {
        std::string error;
        ASSERT_TRUE(ParseInputScript(std::string(c.line) + "2 move 10 20\n4 close\n", &error))
            << error;
        ResetLevelFlowState();
        App.AppState = kStateIntroFilms;
        App.SessionBuilt = 0;
        // Starts from the opposite mode, so the later check passes only if the script really set
        // it.
        Play.GameMode = 1 - c.mode;
        PlayRules.CarriedClock = 0;
        // The first call moves the clock to 1 and makes call 2 due; the new game then waits, so
        // the next two calls leave the clock at 1.
        for (int i = 0; i < 3; ++i) OnLogicCallForScript();
        EXPECT_EQ(App.AppState, kStateIntroFilms) << c.line;
        EXPECT_TRUE(Drain().empty()) << c.line;
        EXPECT_EQ(ScriptClock(), 1u) << c.line;
        // The menu scene loads with the menu marked; no game starts inside a load.
        App.SessionBuilt = 1;
        App.AppState = kStateMainMenu;
        LevelFlow.LevelLoadPending = 1;
        OnLogicCallForScript();
        EXPECT_EQ(App.AppState, kStateMainMenu) << c.line;
        LevelFlow.LevelLoadPending = 0;
        OnLogicCallForScript();
        EXPECT_EQ(Play.GameMode.load(), c.mode) << c.line;
        EXPECT_EQ(App.AppState, kStateFading) << c.line;
        EXPECT_EQ(App.FadeTarget, 5) << c.line;
        EXPECT_EQ(Play.LevelNumber.load(), c.level) << c.line;
        EXPECT_STREQ(LevelFlow.LevelNameBuffer, c.name) << c.line;
        // Carried seconds come from the time table's entry for the first campaign level. The check
        // that this entry is above zero keeps a carried value distinct from none.
        const int carried = c.carriesSeconds ? LevelFlow.LevelTimeTable[kFirstCampaignLevel] : 0;
        EXPECT_GT(LevelFlow.LevelTimeTable[kFirstCampaignLevel], 0);
        EXPECT_EQ(PlayRules.StatsClock, carried) << c.line;
        EXPECT_EQ(PlayRules.CarriedClock, carried) << c.line;
        // The move shares call 2 with the new game, so it is released in the very call that starts
        // the game.
        EXPECT_EQ(Drain(), (std::vector<uint32_t>{sys::WM_SETCURSOR, sys::WM_MOUSEMOVE}));
        // The later events keep their distance from the new game.
        OnLogicCallForScript();
        EXPECT_TRUE(Drain().empty()) << c.line;
        OnLogicCallForScript();
        EXPECT_EQ(Drain(), std::vector<uint32_t>{sys::WM_CLOSE}) << c.line;
        // Seven calls ran but the clock reads 3: two calls waited for the menu, one for the load,
        // and the call that started the game did not advance it either. The close of call 4
        // therefore comes two calls after the start.
        EXPECT_EQ(ScriptLogicCalls(), 7u);
        EXPECT_EQ(ScriptClock(), 3u);
    }
    ResetLevelFlowState();
}

// Queue events and box answers hang on the same clock, so one unmet wait must hold both.
TEST_F(InputScriptTest, WaitHoldsLaterEventsAndBoxAnswersUntilItsState) {
    std::string error;
    ASSERT_TRUE(ParseInputScript("1 wait state 8\n1 close\n2 box ok\n", &error)) << error;
    App.AppState = kStatePlaying;
    FeedInputScript(1);
    OnLogicCallForScript();
    OnLogicCallForScript();
    EXPECT_TRUE(Drain().empty());
    EXPECT_EQ(NextScriptedBoxAnswer(), -1);
    App.AppState = kStateLevelPanels;
    // The call that meets the wait releases the close of call 1 but leaves the clock at 0; the
    // next call moves it to 1, and that makes the answer of call 2 due.
    OnLogicCallForScript();
    EXPECT_EQ(Drain(), std::vector<uint32_t>{sys::WM_CLOSE});
    EXPECT_EQ(NextScriptedBoxAnswer(), -1);  // call 2 has not come
    // Reached once, the wait is over whatever the state does next.
    App.AppState = kStatePlaying;
    OnLogicCallForScript();
    EXPECT_EQ(ScriptClock(), 1u);
    EXPECT_EQ(NextScriptedBoxAnswer(), 1);
}

// A banner of the type that is still flying in (or whose third line still arrives), or another
// type at rest, holds the script; the type at rest lets it on; a banner that never comes ends
// the run.
TEST_F(InputScriptTest, WaitBannerHoldsUntilThatBannerRestsAndEndsTheRunWhenItNeverComes) {
    std::string error;
    ASSERT_TRUE(ParseInputScript("1 wait banner 6\n1 close\n2 wait banner 7 4\n", &error)) << error;
    ResetScreenBannerState();
    // Exits are recorded here instead of ending the process. The record is shared between tests,
    // so it is cleared before and after use.
    sys::ResetRecordedExits();
    // The right type, but still in its show transition.
    Banner.type = kBannerWaiting;
    Banner.transition = kInputShow;
    FeedInputScript(1);
    OnLogicCallForScript();
    EXPECT_TRUE(Drain().empty());
    // At rest, but the wrong type.
    Banner.type = kBannerPause;
    Banner.transition = 0;
    OnLogicCallForScript();
    EXPECT_TRUE(Drain().empty());
    EXPECT_EQ(ScriptClock(), 0u);
    Banner.type = kBannerWaiting;
    // The right type with no transition, yet a fly-in flag is still set, which is enough to hold
    // the script.
    Banner.c.flags = kMenuFlyInMask;
    OnLogicCallForScript();
    EXPECT_TRUE(Drain().empty());
    Banner.c.flags = 0;
    OnLogicCallForScript();
    EXPECT_EQ(Drain(), std::vector<uint32_t>{sys::WM_CLOSE});
    // The first of these calls moves the clock on to call 2, whose wait has a limit of 4. Four
    // calls pass without an exit and the fifth ends the run.
    for (int i = 0; i < 4; ++i) OnLogicCallForScript();
    EXPECT_EQ(sys::RecordedExitCount(), 0);
    OnLogicCallForScript();
    EXPECT_EQ(sys::RecordedExitCount(), 1);
    EXPECT_EQ(sys::LastRecordedExitCode(), kScriptWaitExitCode);
    sys::ResetRecordedExits();
    ResetScreenBannerState();
}

TEST_F(InputScriptTest, AimWaitsForACountedTargetInFullViewAndPointsAtItsMiddle) {
    std::string error;
    ASSERT_TRUE(ParseInputScript("1 aim\n1 down left\n", &error)) << error;
    Startup.ScreenWidth = 640;
    Startup.ScreenHeight = 480;
    App.AppState = kStatePlaying;
    std::snprintf(ActorTables.ActorDefs[0].Name, sizeof ActorTables.ActorDefs[0].Name, "KC_PHEN30");
    std::snprintf(ActorTables.ActorDefs[1].Name, sizeof ActorTables.ActorDefs[1].Name, "CLOUD");
    // The global sprite table points at these locals, so its entries are cleared again at the end
    // of the test, before the sprites go out of scope.
    Sprite sprites[2] = {Sprite(0), Sprite(0)};
    for (int i = 0; i < 2; ++i) {
        ElementTables.Elements[i] = Element{};
        // Actor indexes are crossed on purpose: element 0 uses actor 1 (CLOUD) and element 1 uses
        // actor 0 (KC_PHEN30). Code that mixed up element and actor indexes would aim at the wrong
        // one.
        ElementTables.Elements[i].actorIndex = static_cast<int16_t>(1 - i);
        ElementTables.Elements[i].spriteIndex = static_cast<int16_t>(i);
        ElementTables.Elements[i].actionState = kActionFly;
        Sprites.SpriteTable[i] = &sprites[i];
        sprites[i].visible = 1;
        sprites[i].clipWidth = sprites[i].clipHeight = 40;
        sprites[i].dstX = 300;
        sprites[i].dstY = 200;
    }
    ElementTables.ElementCount = 2;
    Element& hen = ElementTables.Elements[1];
    // Not counted (element 0), falling, near the edge where the pointer would scroll, hidden:
    // nothing to aim at, and the click waits with it.
    struct Step {
        int state, dstX;
        uint8_t visible;
    };
    // Each step sets all three fields and spoils just one of them. Element 0 stays visible and
    // flying throughout, so an empty queue also shows that it is passed over. Feeding call 1 again
    // simply tries the same aim again.
    for (const Step& s :
         {Step{kActionFallDown, 300, 1}, Step{kActionFly, 10, 1}, Step{kActionFly, 300, 0}}) {
        hen.actionState = static_cast<int16_t>(s.state);
        sprites[1].dstX = s.dstX;
        sprites[1].visible = s.visible;
        FeedInputScript(1);
        EXPECT_TRUE(Drain().empty()) << s.state << " " << s.dstX;
    }
    hen.actionState = kActionTurnBack;
    sprites[1].dstX = 300;
    sprites[1].visible = 1;
    FeedInputScript(1);
    // Reads the queue directly because the pointer position is in lParam, which Drain throws away.
    std::vector<sys::Message> got;
    for (sys::Message m; sys::PeekMessage(&m);) {
        sys::GetMessage(&m);
        got.push_back(m);
    }
    ASSERT_EQ(got.size(), 3u);
    EXPECT_EQ(got[1].message, sys::WM_MOUSEMOVE);
    // The middle of the sprite: 300 + 40 / 2 = 320 and 200 + 40 / 2 = 220.
    EXPECT_EQ(got[1].lParam, sys::PackPoint(320, 220));
    EXPECT_EQ(got[2].message, sys::WM_LBUTTONDOWN);
    for (int i = 0; i < 2; ++i) {
        Sprites.SpriteTable[i] = nullptr;
        ElementTables.Elements[i] = Element{};
    }
    ElementTables.ElementCount = 0;
}

// An aim at a name no element has, or at a target that never shows, gives up as "shoot" does:
// after its limit (the default one without), the run ends with the wait's exit code.
TEST_F(InputScriptTest, AimAtNothingEndsTheRunAfterItsLimit) {
    struct Case {
        const char* script;
        uint64_t limit;
    };
    for (const Case& c : {Case{"1 aim NOSUCHDOOR 5\n1 close\n", 5},
                          Case{"1 aim NOSUCHDOOR\n", kScriptDialogWaitCalls},
                          Case{"1 aim\n", kScriptDialogWaitCalls}}) {
        SCOPED_TRACE(c.script);
        std::string error;
        ASSERT_TRUE(ParseInputScript(c.script, &error)) << error;
        sys::ResetRecordedExits();
        App.AppState = kStatePlaying;
        ElementTables.ElementCount = 0;
        // The limit counts calls that may pass without a target: with 5, five calls leave the run
        // alone and the sixth ends it. The close in the first script must not slip out meanwhile.
        for (uint64_t i = 0; i < c.limit; ++i) OnLogicCallForScript();
        EXPECT_EQ(sys::RecordedExitCount(), 0);
        EXPECT_TRUE(Drain().empty());
        OnLogicCallForScript();
        EXPECT_EQ(sys::RecordedExitCount(), 1);
        EXPECT_EQ(sys::LastRecordedExitCode(), kScriptWaitExitCode);
        sys::ResetRecordedExits();
    }
}

TEST_F(InputScriptTest, ShootClicksAgainUntilTheElementIsDownAndReloadsAnEmptyWeapon) {
    std::string error;
    ASSERT_TRUE(ParseInputScript("1 shoot TRIO1 40\n2 close\n", &error)) << error;
    Startup.ScreenWidth = 640;
    Startup.ScreenHeight = 480;
    App.AppState = kStatePlaying;
    Sprite sprite(0);
    sprite.visible = 1;
    sprite.clipWidth = sprite.clipHeight = 40;
    sprite.dstX = 300;
    sprite.dstY = 200;
    Sprites.SpriteTable[0] = &sprite;
    Element& hen = ElementTables.Elements[0];
    hen = Element{};
    std::snprintf(hen.name, sizeof hen.name, "TRIO1");
    hen.actorIndex = 0;
    hen.spriteIndex = 0;
    hen.actionState = kActionTurnBack;
    // Points still to be awarded are what mark the element as not yet shot; the script keeps
    // trying until they reach 0.
    hen.pointsToAward = 25;
    ElementTables.ElementCount = 1;
    // The selected weapon is global, so it is saved here and put back at the end.
    const int weapon = Inventory.current;
    Inventory.current = kWeaponPistol;
    Inventory.ammo[kWeaponPistol].rounds = 1;

    // Keeps the button messages and drops the cursor and move messages that aiming posts as well.
    // The range test relies on the button messages having neighbouring numbers.
    auto buttons = [&] {
        std::vector<uint32_t> out;
        for (uint32_t m : Drain())
            if (m >= sys::WM_LBUTTONDOWN && m <= sys::WM_RBUTTONUP) out.push_back(m);
        return out;
    };
    // A press at once, its release three calls later; the bird still carries its points, so
    // the next try comes kScriptShotRetryCalls calls after the first, with the right button
    // once the weapon is empty.
    std::vector<uint32_t> got;
    for (uint64_t call = 1; call <= kScriptShotRetryCalls; ++call) {
        FeedInputScript(1);
        for (uint32_t m : buttons()) got.push_back(m);
        // No game logic runs here to spend the round, so the test empties the weapon itself after
        // the first press.
        if (call == 1) Inventory.ammo[kWeaponPistol].rounds = 0;
    }
    EXPECT_EQ(got, (std::vector<uint32_t>{sys::WM_LBUTTONDOWN, sys::WM_LBUTTONUP}));
    // This is call kScriptShotRetryCalls + 1, the second try. With no rounds left it presses the
    // right button to reload instead of firing.
    FeedInputScript(1);
    EXPECT_EQ(buttons(), (std::vector<uint32_t>{sys::WM_RBUTTONDOWN}));
    // Down: the held button goes up and the script goes on.
    hen.pointsToAward = 0;
    // The button pressed one call earlier is released at once, without the usual three calls, so
    // that no button stays down when the script moves on.
    FeedInputScript(1);
    EXPECT_EQ(buttons(), (std::vector<uint32_t>{sys::WM_RBUTTONUP}));
    FeedInputScript(2);
    EXPECT_FALSE(Drain().empty());  // the close of call 2

    Sprites.SpriteTable[0] = nullptr;
    hen = Element{};
    ElementTables.ElementCount = 0;
    Inventory.ammo = {};
    Inventory.current = weapon;
}

TEST_F(InputScriptTest, QuitStartsTheFadeToTheExit) {
    std::string error;
    ASSERT_TRUE(ParseInputScript("2 quit\n", &error));
    App.AppState = kStateMainMenu;
    // The menu mode and the fade step start at non-zero values, so the checks below can tell that
    // quitting reset them.
    MenuCommands.MainMenuMode = 1;
    LevelFlow.FadeStep = 12;
    // One ended call makes call 2 due. Quit does not exit at once: it enters the fading state with
    // the exit as its target.
    OnLogicCallForScript();
    EXPECT_EQ(MenuCommands.MainMenuMode, 0);
    EXPECT_EQ(App.AppState, kStateFading);
    EXPECT_EQ(LevelFlow.FadeStep, 0);
    EXPECT_EQ(App.FadeTarget, kFadeTargetQuit);
}

// Adds dialogs to the script fixture. The Null backend takes the place of real windows, and
// recorded exits are cleared so that a wait which runs out can be counted. TearDown resets the
// dialog state before the base class removes the main window.
class ScriptDialogTest : public InputScriptTest {
protected:
    void SetUp() override {
        InputScriptTest::SetUp();
        ResetDialogManagerState();
        sys::SetDialogBackend(sys::Backend::Null);
        sys::ResetRecordedExits();
    }
    void TearDown() override {
        ResetDialogManagerState();
        sys::ClearDialogBackend();
        sys::ResetRecordedExits();
        InputScriptTest::TearDown();
    }
};

TEST_F(ScriptDialogTest, ActionsWaitForTheirDialogAndDoWhatAPlayerDoes) {
    std::string error;
    ASSERT_TRUE(
        ParseInputScript("1 dialog 3 type My_game\n2 dialog 3 click 1\n"
                         "3 dialog 5 row 1011 Bob\n4 dialog 5 enter\n5 dialog 5 close\n",
                         &error))
        << error;
    // Nothing is open: the first action waits, and the clock with it.
    for (int i = 0; i < 5; ++i) OnLogicCallForScript();
    EXPECT_EQ(ScriptClock(), 1u);
    ASSERT_EQ(Dialogs.ShowSession("Game", "", "", 0), 0);
    // One call types the name and the next clicks OK. Script words are split at spaces, so an
    // underscore stands for one: "My_game" arrives as "My game".
    OnLogicCallForScript();
    OnLogicCallForScript();
    // Typed into the focused name field; OK then took it.
    char name[40] = {}, password[20] = {};
    EXPECT_EQ(Dialogs.GetSessionResult(name, sizeof name, password, sizeof password), 1);
    EXPECT_STREQ(name, "My game");
    // A row action waits for its row too.
    ASSERT_EQ(Dialogs.ShowLocalChat("Room"), 0);
    // The dialog is open but its list holds no Bob yet, so the row action waits and nothing is
    // selected (-1).
    for (int i = 0; i < 3; ++i) OnLogicCallForScript();
    EXPECT_EQ(sys::ListSelectedRow(Dialogs.windows[DialogLocalChat], kUserListView), -1);
    PostListRow(DialogLocalChat, kUserListView, "Ann", kListIconUser, nullptr);
    PostListRow(DialogLocalChat, kUserListView, "Bob", kListIconUser, nullptr);
    // Posted rows reach the list only when the posts are applied. Bob is the second row, so his
    // index is 1.
    sys::DialogApplyPosts();
    OnLogicCallForScript();
    EXPECT_EQ(sys::ListSelectedRow(Dialogs.windows[DialogLocalChat], kUserListView), 1);
    // Enter in the chat issues its send command; the close in the following call clears the window
    // slot and completes the dialog as cancelled.
    OnLogicCallForScript();
    EXPECT_EQ(Dialogs.commands[DialogLocalChat], kChatCommandSend);
    OnLogicCallForScript();
    EXPECT_EQ(Dialogs.windows[DialogLocalChat], 0u);
    EXPECT_EQ(Dialogs.completions[DialogLocalChat], DialogCancelled);
    EXPECT_EQ(sys::RecordedExitCount(), 0);
}

TEST_F(ScriptDialogTest, WaitsHoldUntilTheirConditionAndEndTheRunWhenTheyRunOut) {
    std::string error;
    ASSERT_TRUE(ParseInputScript(
        "1 wait enabled 1015 100\n2 wait row 11003 Game\n3 wait line 1010 hosts_a\n"
        "4 wait dialog 7 5\n",
        &error))
        << error;
    ASSERT_EQ(Dialogs.ShowLocalChat("Room"), 0);
    DialogEnableControl(Dialogs.windows[DialogLocalChat], kStartGameButton, false);
    // Fifty calls stay inside the limit of 100, so the disabled button holds the script without
    // ending the run.
    for (int i = 0; i < 50; ++i) OnLogicCallForScript();
    EXPECT_EQ(ScriptClock(), 1u);
    DialogEnableControl(Dialogs.windows[DialogLocalChat], kStartGameButton, true);
    // The clock reads 1 during both waits. It counts finished calls, so with 1 finished the row
    // wait of call 2 is already due as soon as the button is enabled.
    for (int i = 0; i < 50; ++i) OnLogicCallForScript();
    EXPECT_EQ(ScriptClock(), 1u);  // now waiting for the row
    ASSERT_EQ(Dialogs.ShowSearchHost("Search", ""), 0);
    // The wanted text "Game" is found inside the padded cell "My Game     ", so a row need not
    // match in full. The item is set directly and needs no applying of posts, unlike the chat line
    // below.
    ListSetItem(Dialogs.windows[DialogSearchHost], kGameListView, 0, 0, "My Game     ", 0, nullptr);
    for (int i = 0; i < 50; ++i) OnLogicCallForScript();
    EXPECT_EQ(ScriptClock(), 2u);  // now waiting for a chat line holding "hosts a"
    PostChatLine(DialogLocalChat, "Bob hosts a game");
    sys::DialogApplyPosts();
    // This call meets the line wait, since "hosts a" is part of the posted line. The wait for
    // dialog 7 starts with the next call.
    OnLogicCallForScript();
    EXPECT_EQ(sys::RecordedExitCount(), 0);
    // No connecting box comes: after its five calls the run ends with status 3.
    for (int i = 0; i < 5; ++i) OnLogicCallForScript();
    EXPECT_EQ(sys::RecordedExitCount(), 0);
    OnLogicCallForScript();
    EXPECT_EQ(sys::RecordedExitCount(), 1);
    EXPECT_EQ(sys::LastRecordedExitCode(), kScriptWaitExitCode);
}

}  // namespace
