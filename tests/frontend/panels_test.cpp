// The post-level panels as scenarios over the real board and statistics screen: the board's
// polls and follow-ups, the statistics opened and polled.
#include "frontend/panels.h"

#include <gtest/gtest.h>

#include <cstring>
#include <set>
#include <string>

#include "frontend/high_score_board.h"
#include "frontend/language_strings.h"
#include "frontend/level_stats_screen.h"
#include "frontend/menu_commands.h"
#include "game/camera.h"
#include "game/level_flow.h"
#include "game/level_start.h"
#include "game/logic_step.h"
#include "game/play_rules.h"
#include "game/scoring.h"
#include "game/weapons.h"
#include "menu_fixture.h"
#include "platform/game_random.h"
#include "platform/input.h"
#include "platform/profile_store.h"
#include "platform/startup.h"
#include "platform/window_proc.h"
#include "sound/music_manager.h"

namespace {

std::set<int> Down, Fresh;
uint8_t KeyDownStub(int code) {
    return Down.count(code) ? 0x80 : 0;
}
uint8_t KeyPressedStub(int code) {
    return Fresh.count(code) ? 0x80 : 0;
}
void PollStub() {}

class PanelsTest : public menutest::RenderTargetFixture {
protected:
    void SetUp() override {
        RenderTargetFixture::SetUp();
        ResetLanguageStringsState();
        ResetHighScoreBoardState();
        ResetLevelStatsScreenState();
        ResetPanelsState();
        ResetInputState();
        ResetMusicChannels();
        GameSrand(11);
        LogicInput = {KeyDownStub, KeyPressedStub, PollStub};
        Down.clear();
        Fresh.clear();
        SettingsBlock = SettingsRecord{};
        for (int n = 80; n < 100; ++n)
            std::snprintf(LanguageStringTable[static_cast<size_t>(n)].data(), LanguageStringBytes,
                          "S%d", n);
        ScreenWidth = 640;
        ScreenHeight = 480;
        AppState = StatePlaying;
        DemoActive = 0;
        DemoEnded = 0;
        MenuInput = 0;
        MouseButtons = 0;
        GameTick = 0;
        UiTick = 0;
    }
    void TearDown() override {
        LogicInput = DefaultLogicInput();
        MouseButtons = 0;
        DemoActive = 0;
        ResetPanelsState();
        ResetInputState();
        RenderTargetFixture::TearDown();
    }
    // Polls the board until pred holds; the polls it took, -1 when it never did.
    template <class P>
    static int PollBoardUntil(P pred, int limit = 3000) {
        for (int n = 1; n <= limit; ++n) {
            PollHighScoreBoard();
            if (pred()) return n;
        }
        return -1;
    }
    static void Click() {
        ResetInputState();
        MouseButtons = 1;
    }
    static bool MusicRequested(const char* name) {
        for (const MusicChannel& c : MusicChannels)
            if (std::strcmp(c.requestedName, name) == 0) return true;
        return false;
    }
};

TEST_F(PanelsTest, TheMenusBoardStepsItsRowsAndFliesTheMenuBackOnAClickOrTheSkipKey) {
    for (int way = 0; way < 2; ++way) {
        SCOPED_TRACE(way);
        AppState = StateMainMenu;
        OpenHighScoreTable(1);
        EXPECT_EQ(ActivePanel, 2);
        EXPECT_EQ(HighScoreBoardShown, 1);
        EXPECT_EQ(std::string(HighScoreBoard::titleText.data()), "S84");
        // Shown: the rows are stepped through.
        ASSERT_GT(PollBoardUntil([] { return HighScoreBoard::state == PanelStepInput; }), 0);
        EXPECT_EQ(HighScoreBoardResult, PanelShown);
        if (way == 0) {
            Click();
        } else {
            Down.insert(SkipKey());  // held is not enough
            PollHighScoreBoard();
            EXPECT_EQ(HighScoreBoard::state, PanelStepInput);
            Fresh.insert(SkipKey());
        }
        PollHighScoreBoard();
        MouseButtons = 0;
        Down.clear();
        Fresh.clear();
        EXPECT_EQ(HighScoreBoard::state, PanelHideInput);
        EXPECT_EQ(HighScoreBoardFollowUp, BoardFollowUp::MenuFliesIn);
        ASSERT_GT(PollBoardUntil([] { return HighScoreBoardShown == 0; }), 0);
        EXPECT_EQ(MenuInput, 8);
        EXPECT_EQ(AppState, StateMainMenu);
        MenuInput = 0;
    }
    // Tables 0 and 2 have the local title.
    OpenHighScoreTable(2);
    EXPECT_EQ(std::string(HighScoreBoard::titleText.data()), "S83");
}

TEST_F(PanelsTest, TheDemosBoardFadesToTheMenuWhenTheDemoEnds) {
    DemoActive = 1;
    OpenHighScoreTable(0);
    // Input before the board has flown in does nothing.
    DemoEnded = 1;
    PollHighScoreBoard();
    EXPECT_EQ(DemoEnded, 1);
    ASSERT_GT(PollBoardUntil([] { return HighScoreBoardResult == PanelShown; }), 0);
    PollHighScoreBoard();
    EXPECT_EQ(DemoEnded, 0);
    EXPECT_EQ(HighScoreBoardFollowUp, BoardFollowUp::FadeToMenu);
    ASSERT_GT(PollBoardUntil([] { return HighScoreBoardShown == 0; }), 0);
    EXPECT_EQ(AppState, StateFading);
    EXPECT_EQ(FadeTarget, 1);
    EXPECT_EQ(FadeStep, 0);
    EXPECT_EQ(HighScoreBoardFollowUp, BoardFollowUp::DemoBanner);
}

TEST_F(PanelsTest, HideHighScoreBoardPicksTheExitByTheGeneratorsParity) {
    std::set<bool> seen;
    for (uint32_t seed = 1; seed <= 6; ++seed) {
        SCOPED_TRACE(seed);
        HighScoreBoard::Open(640, 480, menutest::Table(), "T");
        for (int n = 0; n < 3000 && HighScoreBoard::Run(0) != PanelShown; ++n) {
        }
        GameSrand(seed);
        const bool odd = GameRand() % 2 != 0;
        GameSrand(seed);
        HideHighScoreBoard();
        // Odd: the rows leave sideways (row 9 to the right); even: vertically (row 9 down).
        EXPECT_EQ(HighScoreBoard::rows[9].rank.flags & 0x700, odd ? 0x100u : 0x400u);
        seen.insert(odd);
    }
    EXPECT_EQ(seen.size(), 2u);
}

TEST_F(PanelsTest, OpenStatisticsFillsTheScreenByModeAndThePollEndsIt) {
    struct Case {
        int mode;
        int musicMode;
        int clock;
        const char* time;
        const char* lastLabel;
        const char* score;
    };
    const Case cases[] = {
        {1, 0, 75, "1:15", "S95", "900"},      // classic: no penalties shown
        {0, 1, 5, "0:05", "S96", "900(40)"},   // arcade: penalties in brackets
        {1, 0, -1, "0:00", "S95", "900"},      // a stopped clock reads 0:00
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.time);
        ResetMusicChannels();
        GameMode = c.mode;
        LevelNumber = 5;
        SettingsBlock.musicMode = c.musicMode;
        LevelClock = c.clock;
        ShotsFired = 20;
        ShotsHit = 15;
        Score = 900;
        PenaltyTotal = 40;
        GameTick = 500;
        OpenStatistics();
        EXPECT_EQ(AppState, StateLevelPanels);
        EXPECT_EQ(ActivePanel, 3);
        EXPECT_EQ(LevelStatsActive, 1);
        EXPECT_EQ(LevelStatsResult, 0);
        EXPECT_EQ(StatsEndTick, 1500u);
        EXPECT_EQ(MusicRequested("STATS.MUZ"), c.musicMode == 0);
        EXPECT_EQ(std::string(LevelStatsScreen::title.data()), "S90");
        EXPECT_EQ(std::string(LevelStatsScreen::labels[0].data()), "S91");
        EXPECT_EQ(std::string(LevelStatsScreen::labels[3].data()), "S94");
        EXPECT_EQ(std::string(LevelStatsScreen::labels[4].data()), c.lastLabel);
        EXPECT_EQ(std::string(LevelStatsScreen::timeText.data()), c.time);
        char text[32];
        LevelStatsValueText(2, text, sizeof text);
        EXPECT_STREQ(text, "75%%");
        LevelStatsValueText(3, text, sizeof text);
        EXPECT_STREQ(text, c.score);

        // Hidden once only; the poll sees the fly-out end.
        for (int n = 0; n < 3000 && LevelStatsScreen::Run(0) != PanelShown; ++n) {
        }
        HideLevelStatsOnce();
        EXPECT_EQ(LevelStatsScreen::state, PanelHideInput);
        for (int n = 0; n < 3000 && LevelStatsResult != 2; ++n) {
            PollLevelStats();
            HideLevelStatsOnce();
        }
        EXPECT_EQ(LevelStatsResult, 2);
        EXPECT_EQ(LevelStatsScreen::state, 0);
    }
}

}  // namespace
