// The post-level panels as scenarios over the real board, statistics screen, banner, credits and
// profile store, with a recording name dialog: the chains after a level, the demo cycle, the
// network results, the credits, the advance by click, key or deadline.
#include "frontend/panels.h"

#include <gtest/gtest.h>

#include <array>
#include <cstdio>
#include <cstring>
#include <set>
#include <string>
#include <utility>

#include "common/io_fixture.h"
#include "frontend/credits_screen.h"
#include "frontend/high_score_board.h"
#include "frontend/language_strings.h"
#include "frontend/level_stats_screen.h"
#include "frontend/menu_commands.h"
#include "frontend/menu_screen.h"
#include "frontend/screen_banner.h"
#include "game/app_state.h"
#include "game/boss_phase.h"
#include "game/camera.h"
#include "game/combos.h"
#include "game/game_events.h"
#include "game/level_flow.h"
#include "game/level_start.h"
#include "game/logic_step.h"
#include "game/play_rules.h"
#include "game/render_frame.h"
#include "game/scoring.h"
#include "game/step_clocks.h"
#include "game/weapons.h"
#include "graphics/frame_pacing.h"
#include "menu_fixture.h"
#include "net/session.h"
#include "net/settings_handshake.h"
#include "platform/game_random.h"
#include "platform/input.h"
#include "platform/profile_store.h"
#include "platform/setup_state.h"
#include "platform/window_proc.h"
#include "qftool/pak_tool.h"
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
        GameSrand(11);
        LogicInput = {KeyDownStub, KeyPressedStub, PollStub};
        Down.clear();
        Fresh.clear();
        Profile.SettingsBlock = SettingsRecord{};
        for (int n = 80; n < 150; ++n)
            std::snprintf(Language.LanguageStringTable[n].data(), kLanguageStringBytes, "S%d", n);
        App.AppState = kStatePlaying;
    }
    // Runs poll until pred holds; the polls it took, -1 when it never did.
    template <class P>
    static int Until(void (*poll)(), P pred, int limit = 3000) {
        for (int n = 1; n <= limit; ++n) {
            poll();
            if (pred()) return n;
        }
        return -1;
    }
    template <class P>
    static int PollBoardUntil(P pred) {
        return Until(PollHighScoreBoard, pred);
    }
    static void Click() {
        ResetInputState();
        MainWindow.MouseButtons = 1;
    }
    static bool MusicRequested(const char* name) {
        for (const MusicChannel& c : Music.MusicChannels)
            if (std::strcmp(c.requestedName, name) == 0) return true;
        return false;
    }
};

TEST_F(PanelsTest, TheMenusBoardStepsItsRowsAndFliesTheMenuBackOnAClickOrTheSkipKey) {
    for (int way = 0; way < 2; ++way) {
        SCOPED_TRACE(way);
        App.AppState = kStateMainMenu;
        OpenHighScoreTable(1);
        EXPECT_EQ(Panels.ActivePanel, 2);
        EXPECT_EQ(Panels.HighScoreBoardShown, 1);
        EXPECT_EQ(std::string(ScoreBoard.titleText.data()), "S84");
        // Shown: the rows are stepped through.
        ASSERT_GT(PollBoardUntil([] { return ScoreBoard.state == kInputStep; }), 0);
        EXPECT_EQ(Panels.HighScoreBoardResult, kPanelShown);
        if (way == 0) {
            Click();
        } else {
            Down.insert(SkipKey());  // held is not enough
            PollHighScoreBoard();
            EXPECT_EQ(ScoreBoard.state, kInputStep);
            Fresh.insert(SkipKey());
        }
        PollHighScoreBoard();
        MainWindow.MouseButtons = 0;
        Down.clear();
        Fresh.clear();
        EXPECT_EQ(ScoreBoard.state, kInputFlyOut);
        EXPECT_EQ(Panels.HighScoreBoardFollowUp, BoardFollowUp::MenuFliesIn);
        ASSERT_GT(PollBoardUntil([] { return Panels.HighScoreBoardShown == 0; }), 0);
        EXPECT_EQ(MenuCommands.MenuInput, kInputShow);
        EXPECT_EQ(App.AppState, kStateMainMenu);
        MenuCommands.MenuInput = 0;
    }
    // Each table its own title: the network boards are not taken for the local ones.
    for (const auto& [table, title] :
         {std::pair{0, "S83"}, std::pair{1, "S84"}, std::pair{2, "S85"}, std::pair{3, "S81"}}) {
        SCOPED_TRACE(table);
        OpenHighScoreTable(table);
        EXPECT_EQ(std::string(ScoreBoard.titleText.data()), title);
    }
}

TEST_F(PanelsTest, TheDemosBoardFadesToTheMenuWhenTheDemoEnds) {
    LevelFlow.DemoActive = 1;
    OpenHighScoreTable(0);
    // Input before the board has flown in does nothing.
    LevelFlow.DemoEnded = 1;
    PollHighScoreBoard();
    EXPECT_EQ(LevelFlow.DemoEnded, 1);
    ASSERT_GT(PollBoardUntil([] { return Panels.HighScoreBoardResult == kPanelShown; }), 0);
    PollHighScoreBoard();
    EXPECT_EQ(LevelFlow.DemoEnded, 0);
    EXPECT_EQ(Panels.HighScoreBoardFollowUp, BoardFollowUp::FadeToMenu);
    ASSERT_GT(PollBoardUntil([] { return Panels.HighScoreBoardShown == 0; }), 0);
    EXPECT_EQ(App.AppState, kStateFading);
    EXPECT_EQ(App.FadeTarget, 1);
    EXPECT_EQ(LevelFlow.FadeStep, 0);
    EXPECT_EQ(Panels.HighScoreBoardFollowUp, BoardFollowUp::DemoBanner);
}

TEST_F(PanelsTest, HideHighScoreBoardPicksTheExitByTheGeneratorsParity) {
    std::set<bool> seen;
    for (uint32_t seed = 1; seed <= 6; ++seed) {
        SCOPED_TRACE(seed);
        HighScoreBoard::Open(640, 480, menutest::Table(), "T");
        for (int n = 0; n < 3000 && HighScoreBoard::Run(0) != kPanelShown; ++n) {
        }
        GameSrand(seed);
        const bool odd = GameRand() % 2 != 0;
        GameSrand(seed);
        HideHighScoreBoard();
        // Odd: the rows leave sideways (row 9 to the right); even: vertically (row 9 down).
        EXPECT_EQ(ScoreBoard.rows[9].rank.flags & 0x700, odd ? 0x100u : 0x400u);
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
        {1, 0, 75, "1:15", "S95", "900"},     // classic: no penalties shown
        {0, 1, 5, "0:05", "S96", "900(40)"},  // arcade: penalties in brackets
        {1, 0, -1, "0:00", "S95", "900"},     // a stopped clock reads 0:00
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.time);
        ResetMusicChannels();
        Play.GameMode = c.mode;
        Play.LevelNumber = 5;
        Profile.SettingsBlock.musicMode = c.musicMode;
        LevelFlow.LevelClock = c.clock;
        Weapons.ShotsFired = 20;
        Weapons.ShotsHit = 15;
        Scoring.Score = 900;
        Scoring.PenaltyTotal = 40;
        StepClocks.GameTick = 500;
        OpenStatistics();
        EXPECT_EQ(App.AppState, kStateLevelPanels);
        EXPECT_EQ(Panels.ActivePanel, 3);
        EXPECT_EQ(Panels.LevelStatsActive, 1);
        EXPECT_EQ(LevelFlow.LevelStatsResult, 0);
        EXPECT_EQ(LevelFlow.StatsEndTick, 1500u);
        EXPECT_EQ(MusicRequested("STATS.MUZ"), c.musicMode == 0);
        EXPECT_EQ(std::string(LevelStats.title.data()), "S90");
        EXPECT_EQ(std::string(LevelStats.labels[0].data()), "S91");
        EXPECT_EQ(std::string(LevelStats.labels[3].data()), "S94");
        EXPECT_EQ(std::string(LevelStats.labels[4].data()), c.lastLabel);
        EXPECT_EQ(std::string(LevelStats.timeText.data()), c.time);
        char text[32];
        LevelStatsValueText(2, text, sizeof text);
        EXPECT_STREQ(text, "75%%");
        LevelStatsValueText(3, text, sizeof text);
        EXPECT_STREQ(text, c.score);

        // Hidden once only; the poll sees the fly-out end.
        for (int n = 0; n < 3000 && LevelStatsScreen::Run(0) != kPanelShown; ++n) {
        }
        HideLevelStatsOnce();
        EXPECT_EQ(LevelStats.state, kInputFlyOut);
        for (int n = 0; n < 3000 && LevelFlow.LevelStatsResult != 2; ++n) {
            PollLevelStats();
            HideLevelStatsOnce();
        }
        EXPECT_EQ(LevelFlow.LevelStatsResult, 2);
        EXPECT_EQ(LevelStats.state, 0);
    }
}

TEST_F(PanelsTest, TheBonusLevelsStatisticsTakeTheirTimeByTheBranchAndScoreFromItsStart) {
    struct Case {
        uint8_t byTime;  // the bonus branch was taken by the classic clock
        const char* time;
        const char* lastLabel;
    };
    for (const Case& c : {Case{1, "1:05", "S96"}, Case{0, "0:09", "S95"}}) {
        SCOPED_TRACE(c.time);
        Play.GameMode = 1;
        Play.LevelNumber = kBonusLevel;
        Play.BonusFromArcade = c.byTime;
        LevelStart.ClassicSecondsPlayed = 65;
        PlayRules.CarriedClock = 9;
        LevelFlow.LevelClock = 30;
        PlayRules.LevelPoints = 1000;
        LevelFlow.LevelStartScore = 2500;
        Scoring.Score = 3200;
        OpenStatistics();
        EXPECT_EQ(std::string(LevelStats.timeText.data()), c.time);
        EXPECT_EQ(std::string(LevelStats.labels[4].data()), c.lastLabel);
        EXPECT_EQ(PlayRules.LevelScoreBase, 3200 - 2000);
    }
    Play.BonusFromArcade = 0;
    PlayRules.LevelPoints = kDefaultLevelPoints;
    Play.LevelNumber = -1;
}

// The name input as a recording fake: the opener's answer, and the getter's once the poll after
// the opening has seen it still open.
struct FakeNameDialog {
    int openAnswer = 0;
    int answer = 1;              // 1 OK, -1 cancelled
    const char* text = nullptr;  // copied out with the answer; nullptr leaves the name
    int shows = 0, polls = 0;
    std::string title, preset;
    int limit = 0;
};
FakeNameDialog Dialog;
int FakeShow(const char* title, const char* text, int limit) {
    Dialog.shows += 1;
    Dialog.title = title;
    Dialog.preset = text;
    Dialog.limit = limit;
    return Dialog.openAnswer;
}
int FakeResult(char* text, size_t size) {
    if (Dialog.polls++ == 0) return 0;
    if (Dialog.text != nullptr) std::snprintf(text, size, "%s", Dialog.text);
    return Dialog.answer;
}

// The panels chained as the logic step polls them, on the box font as FontsA, over the
// profile store's default tables.
class PanelScenarioTest : public PanelsTest {
protected:
    void SetUp() override {
        PanelsTest::SetUp();
        for (size_t k = 0; k < FontsA.size(); ++k)
            std::memcpy(FontsA[k].data(), menutest::Fonts()[k].data(), menutest::kFontBytes);
        ResetSettingsToDefaults();
        Profile.SettingsBlock.musicMode = 0;
        InitScreenBanner(640, 480, "XXX");
        Dialog = FakeNameDialog{};
        NameEntryDialog = {FakeShow, FakeResult};
        ProfileFrontEndCalls.setBoardRow = HighScoreBoard::SetEntry;
        Play.LevelNumber = 5;
        std::snprintf(Profile.LastHighScoreName, sizeof Profile.LastHighScoreName, "Bob");
    }
    void TearDown() override {
        ProfileFrontEndCalls.setBoardRow = nullptr;
        PanelsTest::TearDown();
    }
    // One logic step's polls.
    static void Step() {
        PollHighScoreBoard();
        PollScreenPanels();
    }
    template <class P>
    static int StepUntil(P pred, int limit = 3000) {
        return Until(Step, pred, limit);
    }
    static bool BannerRests() { return Banner.transition == 0 && Banner.type != 0; }
    static bool BannerLeaves() { return Banner.transition == kInputFlyOut; }
    // Waits for the banner to rest, then clicks once.
    static void ClickWhenRested() {
        ASSERT_GT(StepUntil(BannerRests), 0);
        Click();
        Step();
        MainWindow.MouseButtons = 0;
    }
    // Whether the board's rows hold name with score.
    static bool BoardHas(const char* name, int score) {
        for (const HighScoreRow& r : ScoreBoard.rows)
            if (std::strcmp(r.name.data(), name) == 0 && r.score == score) return true;
        return false;
    }
};

TEST_F(PanelScenarioTest, ASinglePlayersTimeUpLeadsThroughResultsAndNameEntryToTheBoard) {
    struct Case {
        int mode;
        const char* title;  // the board of the mode's table over the demo
        int round;
    };
    for (const Case& c : {Case{0, "S83", 1}, Case{1, "S84", 1}}) {
        SCOPED_TRACE(c.mode);
        ResetProfileStore();
        ResetSettingsToDefaults();
        Profile.SettingsBlock.musicMode = 0;
        ResetMusicChannels();
        Dialog = FakeNameDialog{};
        Dialog.text = "Ann";
        std::snprintf(Profile.LastHighScoreName, sizeof Profile.LastHighScoreName, "Bob");
        Play.GameMode = c.mode;
        LevelStart.CampaignRound = c.round;
        BossPhase.HighScoreEntryThreshold = c.mode == 0 ? GetLowestScoreA() : GetLowestScoreB();
        Scoring.Score = (c.mode == 0 ? GetTopScoreA() : GetTopScoreB()) + 100;
        App.AppState = kStatePlaying;

        OpenTimeUpPanel();
        EXPECT_EQ(Panels.ActivePanel, kPanelTimeUp);
        EXPECT_EQ(App.AppState, kStateLevelPanels);
        EXPECT_EQ(Banner.type, kBannerTimeUp);
        ClickWhenRested();
        EXPECT_TRUE(BannerLeaves());
        ASSERT_GT(StepUntil([] { return Panels.ActivePanel == kPanelLevelResults; }), 0);
        EXPECT_EQ(Panels.TimeUpPanelShown, 0);
        EXPECT_EQ(Panels.LevelResultsShown, 1);
        EXPECT_EQ(Banner.type, kBannerLevelResults);

        ClickWhenRested();
        ASSERT_GT(StepUntil([] { return Panels.ActivePanel == kPanelNameEntry; }), 0);
        EXPECT_EQ(Panels.LevelResultsShown, 0);
        EXPECT_EQ(Panels.NameEntryPending, 1);
        EXPECT_EQ(Dialog.shows, 1);
        EXPECT_EQ(Dialog.title, "S120");
        EXPECT_EQ(Dialog.preset, "Bob");
        EXPECT_EQ(Dialog.limit, kNameEntryMaxChars);
        EXPECT_TRUE(MusicRequested("ENTRY.MUZ"));

        // The answer: the entry in the mode's table, the name remembered, the board over the demo.
        ASSERT_GT(StepUntil([] { return Panels.NameEntryPending == 0; }), 0);
        EXPECT_STREQ(Profile.LastHighScoreName, "Ann");
        EXPECT_STREQ(StoredProfileText(ProfileText::LastHighScoreName), "Ann");
        EXPECT_EQ(Panels.ActivePanel, kPanelBoard);
        EXPECT_EQ(App.AppState, kStatePlaying);
        EXPECT_EQ(LevelFlow.DemoActive, 1);
        EXPECT_EQ(std::string(ScoreBoard.titleText.data()), c.title);
        EXPECT_TRUE(BoardHas("ANN", Scoring.Score));
        const int kind = PlayRules.LevelKindTable[5];
        EXPECT_EQ(ScoreBoard.rows[0].level, c.mode == 0 ? kind + 6 * c.round : kind);
        EXPECT_EQ(LevelFlow.DemoNextTable, c.mode == 0 ? 1 : 0);
    }
}

TEST_F(PanelScenarioTest, TimeUpWithoutATableScoreOrWithDebugKeysShowsTheDemoBanner) {
    struct Case {
        int scoreAbove;  // Score - HighScoreEntryThreshold
        uint8_t debugKeys;
    };
    for (const Case& c : {Case{0, 0}, Case{-50, 0}, Case{500, 1}}) {
        SCOPED_TRACE(c.scoreAbove);
        ResetPanelsState();
        NameEntryDialog = {FakeShow, FakeResult};
        BossPhase.HighScoreEntryThreshold = 1000;
        Scoring.Score = 1000 + c.scoreAbove;
        LogicStep.DebugKeysOn = c.debugKeys;
        LevelFlow.DemoActive = 0;
        OpenTimeUpPanel();
        ClickWhenRested();
        ASSERT_GT(StepUntil([] { return Panels.ActivePanel != kPanelTimeUp; }), 0);
        EXPECT_EQ(Panels.ActivePanel, kPanelDemoBanner);
        EXPECT_EQ(Panels.DemoBannerShown, 1);
        EXPECT_EQ(LevelFlow.DemoActive, 1);
        EXPECT_EQ(Panels.LevelResultsShown, 0);
        EXPECT_EQ(Dialog.shows, 0);
        // The demo banner waits for its own advance.
        ASSERT_GT(StepUntil(BannerRests), 0);
        EXPECT_EQ(Banner.type, kBannerDemo);
    }
}

TEST_F(PanelScenarioTest, ResultsLeadBackToTimeUpOrResumePlayByTheirFlags) {
    // A script ended the level below the table: the time-up panel follows the results.
    Panels.TimeUpFollowUp = 1;
    OpenLevelResults();
    ClickWhenRested();
    ASSERT_GT(StepUntil([] { return Panels.LevelResultsShown == 0; }), 0);
    EXPECT_EQ(Panels.ActivePanel, kPanelTimeUp);
    EXPECT_EQ(Panels.TimeUpPanelShown, 1);
    EXPECT_EQ(Panels.NameEntryPending, 0);

    // Intermission results: play goes on in the same level.
    ResetPanelsState();
    ResetScreenBannerState();
    InitScreenBanner(640, 480, "XXX");
    StepClocks.WorldFrozen = 1;
    OpenIntermissionResults();
    EXPECT_EQ(Panels.ContinueAfterResults, 1);
    ClickWhenRested();
    ASSERT_GT(StepUntil([] { return Panels.LevelResultsShown == 0; }), 0);
    EXPECT_EQ(Panels.ActivePanel, kPanelNone);
    EXPECT_EQ(App.AppState, kStatePlaying);
    EXPECT_EQ(StepClocks.WorldFrozen.load(), 0);
    EXPECT_EQ(Panels.ContinueAfterResults, 0);
    EXPECT_EQ(Panels.NameEntryPending, 0);
}

// Each banner panel and its skip key: pressed for the time-up panel, held for the others; a
// click closes any of them; nothing acts before the banner rests.
TEST_F(PanelScenarioTest, TheSkipKeyIsPressedForTimeUpAndHeldForTheOtherBanners) {
    struct Case {
        const char* name;
        void (*open)();
        bool needsPress;
    };
    const Case cases[] = {
        {"time up", OpenTimeUpPanel, true},
        {"results", OpenLevelResults, false},
        {"match",
         [] {
             Play.SinglePlayerFlag = 0;
             OpenMatchResults();
         },
         false},
        {"demo",
         [] {
             App.AppState = kStatePlaying;
             OpenDemoBanner();
         },
         false},
    };
    for (const Case& c : cases) {
        for (int way = 0; way < 3; ++way) {  // 0 held, 1 pressed, 2 a click during the fly-in
            SCOPED_TRACE(std::string(c.name) + " " + std::to_string(way));
            ResetPanelsState();
            ResetScreenBannerState();
            InitScreenBanner(640, 480, "XXX");
            Down.clear();
            Fresh.clear();
            Play.SinglePlayerFlag = 1;
            App.AppState = kStatePlaying;
            c.open();
            if (way == 2) {
                Click();
                Step();
                MainWindow.MouseButtons = 0;
                EXPECT_EQ(Banner.transition, kInputShow);
                continue;
            }
            ASSERT_GT(StepUntil(BannerRests), 0);
            Down.insert(SkipKey());
            if (way == 1) Fresh.insert(SkipKey());
            Step();
            EXPECT_EQ(BannerLeaves(), way == 1 || !c.needsPress);
            Down.clear();
            Fresh.clear();
        }
    }
}

TEST_F(PanelScenarioTest, AResultBannerNobodyClosesLeavesAfterItsDeadline) {
    struct Case {
        const char* name;
        void (*open)();
        const uint64_t* deadline;
    };
    const Case cases[] = {
        {"time up", OpenTimeUpPanel, &Panels.TimeUpPanelDeadline},
        {"results", OpenLevelResults, &Panels.LevelResultsDeadline},
        {"match",
         [] {
             Play.SinglePlayerFlag = 0;
             OpenMatchResults();
         },
         &Panels.MatchResultsDeadline},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        ResetPanelsState();
        ResetScreenBannerState();
        InitScreenBanner(640, 480, "XXX");
        StepClocks.UiTick = 1000;
        c.open();
        EXPECT_EQ(*c.deadline, 1000 + kResultBannerTicks);
        ASSERT_GT(StepUntil(BannerRests), 0);
        StepClocks.UiTick = *c.deadline;
        Step();
        EXPECT_FALSE(BannerLeaves());
        StepClocks.UiTick = *c.deadline + 1;
        Step();
        EXPECT_TRUE(BannerLeaves());
    }
}

// The winner of a network game as each copy names it: the same player on the host and on its
// clients, whether or not everyone reported a score; never one who left.
TEST(RecordFinalScoreTest, EveryCopyNamesTheSameWinnerAndNeverOneWhoLeft) {
    struct Case {
        const char* what;
        std::array<int, kPlayerSlotCount> scores;  // as the copy heard them, -1 unknown
        std::array<uint8_t, kPlayerSlotCount> left;
        const char* winner;
    };
    // Slots 0 and 1 are Ann and Bob, 3 is the host, Hal. Each case is seen from the host and
    // from each client: the copy's own entry is its own score.
    const Case cases[] = {
        {"nobody scored: the lowest slot", {-1, -1, -1, -1}, {0, 0, 0, 0}, "Ann"},
        {"a tie of two: the lower slot", {-1, 300, -1, 300}, {0, 0, 0, 0}, "Bob"},
        {"a plain best", {100, 300, -1, 200}, {0, 0, 0, 0}, "Bob"},
        {"the leader left", {100, 900, -1, 200}, {0, 1, 0, 0}, "Hal"},
        {"both clients left, nothing scored", {-1, -1, -1, -1}, {1, 1, 0, 0}, "Hal"},
    };
    const char* names[kPlayerSlotCount] = {"Ann", "Bob", "", "Hal"};
    for (const Case& c : cases) {
        for (int local : {-1, 0, 1}) {
            SCOPED_TRACE(std::string(c.what) + " seen by slot " + std::to_string(local));
            ResetGameEventsState();
            ResetSettingsHandshakeState();
            const size_t own = static_cast<size_t>(NormalizePlayerSlot(local));
            for (size_t s = 0; s < kPlayerSlotCount; ++s)
                std::snprintf(GameEvents.PlayerNames[s], kPlayerNameSize, "%s", names[s]);
            std::snprintf(Profile.PlayerNickname, sizeof Profile.PlayerNickname, "%s", names[own]);
            SessionRoles.LocalPlayerSlot = local;
            SessionRoles.NetIsHost = local < 0 ? 1 : 0;
            SessionRoles.NetIsClient = local < 0 ? 0 : 1;
            GameEvents.PlayerSlotActive = {1, 1, 0};
            SettingsExchange.NetClientCount = 2;
            SettingsExchange.OtherPlayerSlots[0] = local == 0 ? 1 : 0;
            GameEvents.PlayerScores = c.scores;
            GameEvents.PlayerLeftGame = c.left;
            Scoring.Score = c.scores[own] < 0 ? 0 : c.scores[own];
            RecordFinalScore();
            EXPECT_STREQ(GameEvents.BestPlayerName, c.winner);
        }
    }
    SessionRoles.NetIsHost = SessionRoles.NetIsClient = 0;
    SessionRoles.LocalPlayerSlot = -1;
    Scoring.Score = 0;
    Profile.PlayerNickname[0] = 0;
    ResetGameEventsState();
    ResetSettingsHandshakeState();
}

TEST_F(PanelScenarioTest, ANetworkTimeUpShowsTheBestPlayerAndReturnsToTheMenu) {
    Play.SinglePlayerFlag = 0;
    SessionRoles.LocalPlayerSlot = 1;
    std::snprintf(Profile.PlayerNickname, sizeof Profile.PlayerNickname, "Local");
    std::snprintf(GameEvents.PlayerNames[0], kPlayerNameSize, "Zero");
    std::snprintf(GameEvents.PlayerNames[2], kPlayerNameSize, "A name of thirty letters ok");
    GameEvents.PlayerScores = {300, 0, 700, 200};
    Scoring.Score = 700;  // the local slot ties slot 2: the lower slot is the best
    OpenTimeUpPanel();
    ClickWhenRested();
    ASSERT_GT(StepUntil([] { return Panels.MatchResultsShown == 1; }), 0);
    EXPECT_EQ(Panels.ActivePanel,
              kPanelTimeUp);  // the time-up panel's drawing shows this banner too
    EXPECT_EQ(GameEvents.PlayerScores[1], 700);
    EXPECT_STREQ(GameEvents.PlayerNames[1], "Local");
    EXPECT_EQ(GameEvents.BestPlayerScore, 700);
    EXPECT_STREQ(GameEvents.BestPlayerName, "Local");
    EXPECT_EQ(std::string(Banner.texts[kBannerNameIndex].data()), "Local");
    EXPECT_EQ(Banner.type, kBannerMatchResults);
    EXPECT_EQ(Panels.LevelResultsShown, 0);

    ClickWhenRested();
    ASSERT_GT(StepUntil([] { return Panels.MatchResultsShown == 0; }), 0);
    EXPECT_EQ(App.AppState, kStateFading);
    EXPECT_EQ(App.FadeTarget, 3);

    // A long best name reaches the banner cut to its field.
    GameEvents.PlayerScores = {0, 0, 900, 0};
    Scoring.Score = 0;
    RecordFinalScore();
    EXPECT_STREQ(GameEvents.BestPlayerName, GameEvents.PlayerNames[2]);
    InitScreenBanner(640, 480, GameEvents.BestPlayerName);
    EXPECT_EQ(std::string(Banner.texts[kBannerNameIndex].data()),
              std::string(GameEvents.PlayerNames[2]).substr(0, kBannerNameMax));
    SessionRoles.LocalPlayerSlot = 0;
}

TEST_F(PanelScenarioTest, GameOverShowsItsBannerUntilItsDeadlineAndKeepsThePanel) {
    Play.SinglePlayerFlag = 0;
    SessionRoles.NetSessionLost = 1;
    Panels.ActivePanel = kPanelNone;
    StepClocks.UiTick = 50;
    OpenGameOver();
    EXPECT_EQ(SessionRoles.NetSessionLost.load(), 0);
    EXPECT_EQ(App.AppState, kStateGameOver);
    EXPECT_EQ(Rendering.GameOverDeadline, 230u);
    EXPECT_EQ(Banner.type, kBannerGameOver);
    EXPECT_EQ(Panels.ActivePanel, kPanelNone);
}

TEST_F(PanelScenarioTest, TheDemoCycleAlternatesBannerAndTablesEvery800Calls) {
    Profile.SettingsBlock.highestLevel = 99;  // the demo does not end here
    LevelFlow.DemoNextTable = 1;
    StartDemoLevel(0);
    EXPECT_EQ(Panels.ActivePanel, kPanelDemoBanner);
    ASSERT_GT(StepUntil(BannerRests), 0);
    StepClocks.LogicCallCount = 800;
    CycleDemoPanels();
    EXPECT_EQ(StepClocks.LogicCallCount, 800u);
    EXPECT_FALSE(BannerLeaves());
    // The next tables: B, then A, then B, each after the banner, the counter on each board.
    for (const char* title : {"S84", "S83", "S84"}) {
        SCOPED_TRACE(title);
        StepClocks.LogicCallCount = 801;
        CycleDemoPanels();
        EXPECT_EQ(StepClocks.LogicCallCount, 0u);
        EXPECT_TRUE(BannerLeaves());
        ASSERT_GT(StepUntil([] { return Panels.HighScoreBoardShown == 1; }), 0);
        EXPECT_EQ(Panels.ActivePanel, kPanelBoard);
        EXPECT_EQ(std::string(ScoreBoard.titleText.data()), title);
        ASSERT_GT(StepUntil([] { return Panels.HighScoreBoardResult == kPanelShown; }), 0);
        const int16_t counter = Panels.DemoCycleCounter;
        StepClocks.LogicCallCount = 801;
        CycleDemoPanels();
        EXPECT_EQ(Panels.DemoCycleCounter, counter + 1);
        EXPECT_EQ(ScoreBoard.state, kInputFlyOut);
        Panels.NextDemoLevelRequest = 0;
        ASSERT_GT(StepUntil([] { return Panels.DemoBannerShown == 1; }), 0);
        EXPECT_EQ(Panels.ActivePanel, kPanelDemoBanner);
        ASSERT_GT(StepUntil(BannerRests), 0);
    }
}

TEST_F(PanelScenarioTest, EverySecondBoardOfTheDemoEndsItOnTheLastLevelsOrAsksForTheNext) {
    struct Case {
        int16_t counter;  // before the cycle
        int level;
        int highest;  // the highest level reached, as level kinds count
        uint8_t ended, request;
    };
    const int kind6 = PlayRules.LevelKindTable[6];
    const Case cases[] = {
        {0, 6, kind6, 0, 0},   // odd: no request
        {2, 10, kind6, 0, 0},  // odd on level 10 too
        {1, 10, 99, 1, 1},     // even on level 10: the demo ends, the request untouched
        {1, 11, 99, 1, 1},    {1, 6, 99, 0, 1},  // even elsewhere: the next demo level
        {1, 6, kind6, 1, 1},                     // ... and the end at the highest level reached
        {-1, 7, 99, 0, 1},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(std::to_string(c.counter) + " level " + std::to_string(c.level));
        Panels.DemoCycleCounter = c.counter;
        Play.LevelNumber = c.level;
        Profile.SettingsBlock.highestLevel = c.highest;
        Panels.NextDemoLevelRequest = 1;
        LevelFlow.DemoEnded = 0;
        Combos.FrankPowerStart = 77;
        Combos.FrankPower = 5;
        Panels.HighScoreBoardShown = 1;
        Panels.DemoBannerShown = 0;
        StepClocks.LogicCallCount = 900;
        CycleDemoPanels();
        EXPECT_EQ(Panels.DemoCycleCounter, c.counter + 1);
        EXPECT_EQ(LevelFlow.DemoEnded, c.ended);
        EXPECT_EQ(Combos.FrankPower, c.ended ? 77 : 5);
        EXPECT_EQ(Panels.NextDemoLevelRequest, c.request);
    }
}

TEST_F(PanelScenarioTest, TheDemosBoardGoesOnToTheNextDemoLevelOrTheMenuOnInput) {
    // Flown out with the demo's request: the next level is asked for, then the banner shows.
    LevelFlow.DemoActive = 1;
    App.AppState = kStatePlaying;
    Play.LevelNumber = 6;
    OpenHighScoreTable(0);
    ASSERT_GT(StepUntil([] { return Panels.HighScoreBoardResult == kPanelShown; }), 0);
    HideHighScoreBoard();
    Panels.NextDemoLevelRequest = 1;
    ASSERT_GT(StepUntil([] { return Panels.HighScoreBoardShown == 0; }), 0);
    EXPECT_EQ(Panels.NextDemoLevelRequest, 0);
    EXPECT_NE(Play.LevelNumber.load(), 6);  // FinishLevel chose the next demo level
    EXPECT_EQ(Panels.DemoBannerShown, 1);
    EXPECT_EQ(Panels.ActivePanel, kPanelDemoBanner);

    // A click on the demo banner: back to the main menu by a fade.
    ASSERT_GT(StepUntil(BannerRests), 0);
    App.AppState = kStatePlaying;
    Click();
    Step();
    MainWindow.MouseButtons = 0;
    EXPECT_EQ(Panels.DemoBannerClosedByInput, 1);
    ASSERT_GT(StepUntil([] { return Panels.DemoBannerShown == 0; }), 0);
    EXPECT_EQ(App.AppState, kStateFading);
    EXPECT_EQ(App.FadeTarget, 1);
    EXPECT_EQ(Panels.HighScoreBoardShown, 0);
}

// A click a few calls before the demo's 800-call cycle runs out starts the fly-out whose end
// the cycle's own close request sees; that request must hand the end on, or the demo keeps a
// panel that is no longer there and never leads to the menu. Also a click while a panel flies
// in or out leads there, once the panel has gone.
TEST_F(PanelScenarioTest, EveryClickOnTheDemosPanelsFadesToTheMenuAtEveryChangeOfPhase) {
    const auto still = [](const MenuText& t) { return (t.flags & kMenuMovingMask) == 0; };
    const auto bannerStill = [&] { return still(Banner.a) && still(Banner.b); };
    const auto boardStill = [&] {
        bool all = still(ScoreBoard.title);
        for (const HighScoreRow& r : ScoreBoard.rows)
            all = all && still(r.scoreText) && still(r.levelText) && still(r.nameText) &&
                  still(r.rank);
        return all;
    };
    const auto cycleEnds = [] {
        StepClocks.LogicCallCount = 801;
        CycleDemoPanels();
    };
    struct Case {
        const char* name;
        bool board;            // the board is up, else the banner
        int clickAfterCalls;   // after its fly-in began; -1: once it rests
        bool cycleEndsOnRest;  // the cycle's close request comes when the fly-out has come to rest
        bool cycleEndsFirst;   // the cycle closes the panel before the click
    };
    const Case cases[] = {
        {"banner flies in", false, 2, false, false},
        {"banner rests, its end seen by the cycle", false, -1, true, false},
        {"banner flies out at the cycle's end", false, -1, false, true},
        {"board flies in", true, 2, false, false},
        {"board rests, its end seen by the cycle", true, -1, true, false},
        {"board flies out at the cycle's end", true, -1, false, true},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        ResetPanelsState();
        ResetScreenBannerState();
        InitScreenBanner(640, 480, "XXX");
        ResetHighScoreBoardState();
        Profile.SettingsBlock.highestLevel = 99;
        StartDemoLevel(c.board ? 1 : 0);
        if (c.board) ASSERT_EQ(Panels.HighScoreBoardShown, 1);
        if (c.clickAfterCalls >= 0) {
            for (int k = 0; k < c.clickAfterCalls; ++k) Step();
        } else if (c.board) {
            ASSERT_GT(StepUntil([] { return Panels.HighScoreBoardResult == kPanelShown; }), 0);
        } else {
            ASSERT_GT(StepUntil(BannerRests), 0);
        }
        if (c.cycleEndsFirst) cycleEnds();
        Click();
        Step();
        MainWindow.MouseButtons = 0;
        if (c.cycleEndsOnRest) {
            if (c.board)
                ASSERT_GT(StepUntil(boardStill), 0);
            else
                ASSERT_GT(StepUntil(bannerStill), 0);
            cycleEnds();
        }
        ASSERT_GT(StepUntil([] { return App.AppState == kStateFading; }), 0);
        EXPECT_EQ(App.FadeTarget, 1);
        EXPECT_EQ(Panels.DemoBannerShown, 0);
        EXPECT_EQ(Panels.HighScoreBoardShown, 0);
    }
}

// A click during the fade to the next demo level lands on the banner that flies in over it;
// the level's start shows that banner anew, and the click still leads to the menu.
TEST_F(PanelScenarioTest, AClickDuringTheFadeToTheNextDemoLevelLeadsToTheMenu) {
    Profile.SettingsBlock.highestLevel = 99;
    Play.LevelNumber = 6;
    StartDemoLevel(1);
    ASSERT_GT(StepUntil([] { return Panels.HighScoreBoardResult == kPanelShown; }), 0);
    Panels.DemoCycleCounter = 1;  // the board's cycle asks for the next demo level
    StepClocks.LogicCallCount = 801;
    CycleDemoPanels();
    ASSERT_GT(StepUntil([] { return App.AppState == kStateFading; }), 0);
    EXPECT_EQ(App.FadeTarget, 4);
    EXPECT_EQ(Panels.DemoBannerShown, 1);
    Click();
    Step();
    MainWindow.MouseButtons = 0;
    // The next level's start: the banner made anew, the demo begun with its banner.
    InitScreenBanner(640, 480, "XXX");
    StartDemoLevel(0);
    ASSERT_GT(StepUntil([] { return App.AppState == kStateFading; }), 0);
    EXPECT_EQ(App.FadeTarget, 1);
}

// Decision on a failed or cancelled name input: the preset counts; "..." only for no name.
TEST_F(PanelScenarioTest, ANameInputThatFailsOrIsCancelledKeepsThePresetOrGivesDots) {
    struct Case {
        int openAnswer, answer;
        const char* preset;
        const char* typed;
        const char* entered;
        const char* remembered;  // in the profile
    };
    const Case cases[] = {
        {0, 1, "Bob", "Zed", "Zed", "Zed"},
        {0, -1, "Bob", nullptr, "Bob", "Bob"},
        {0, -1, "", nullptr, "...", ""},
        {-1, 1, "Bob", "Zed", "Bob", "Bob"},  // the opener failed: a cancel with the preset
        {-1, 1, "", nullptr, "...", ""},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(std::string(c.preset) + " " + std::to_string(c.openAnswer) + " " +
                     std::to_string(c.answer));
        ResetProfileStore();
        ResetSettingsToDefaults();
        ResetPanelsState();
        Dialog = FakeNameDialog{};
        Dialog.openAnswer = c.openAnswer;
        Dialog.answer = c.answer;
        Dialog.text = c.typed;
        NameEntryDialog = {FakeShow, FakeResult};
        std::snprintf(Profile.LastHighScoreName, sizeof Profile.LastHighScoreName, "%s", c.preset);
        Play.GameMode = 1;
        Scoring.Score = GetTopScoreB() + 5;
        OpenNameEntry();
        EXPECT_EQ(Panels.ActivePanel, kPanelNameEntry);
        // An open dialog keeps the entry pending; a failed one is answered at the next poll.
        Step();
        EXPECT_EQ(Panels.NameEntryPending, c.openAnswer < 0 ? 0 : 1);
        ASSERT_GT(StepUntil([] { return Panels.NameEntryPending == 0; }), 0);
        EXPECT_STREQ(Profile.LastHighScoreName, c.entered);
        EXPECT_STREQ(StoredProfileText(ProfileText::LastHighScoreName), c.remembered);
        EXPECT_EQ(Panels.ActivePanel, kPanelBoard);
        EXPECT_TRUE(BoardHas(c.entered[0] == '.'               ? "..."
                             : c.entered == std::string("Zed") ? "ZED"
                                                               : "BOB",
                             Scoring.Score));
    }
}

// The credits over an archive made here: a click (held) or the end of the last page closes
// them, and the menu is built again at "Menu_00".
class PanelCreditsTest : public PanelScenarioTest {
protected:
    void SetUp() override {
        PanelScenarioTest::SetUp();
        char pattern[] = "/tmp/qf_panels_XXXXXX";
        ASSERT_NE(mkdtemp(pattern), nullptr);
        dir_ = pattern;
        SetFileBaseDirectory(dir_);
        const std::string credits =
            "[Credit_00]\nTitle = \"ONE\"\nCaption_0 = \"A\"\nFlag_0 = 0\n"
            "[Credit_01]\nTitle = \"TWO\"\nCaption_0 = \"B\"\nFlag_0 = 0x1000\n";
        const std::string menu =
            "[Menu_00]\nTitle = \"MENU\"\nCaption_0 = \"PLAY\"\nLink_0 = \"x\"\n";
        std::vector<qftool::PakEntrySpec> entries(2);
        entries[0].name = "CREDITS.CFG";
        entries[0].data.assign(credits.begin(), credits.end());
        entries[0].text = true;
        entries[1].name = "MENU.CFG";
        entries[1].data.assign(menu.begin(), menu.end());
        entries[1].text = true;
        qftool::WritePak(dir_ + "/language.pak", entries);
        Startup.LanguagePak = OpenPak("language.pak", kPakReadOnlyFlags);
        ASSERT_GE(Startup.LanguagePak, 0);
        std::snprintf(Menu.MenuFileName, sizeof Menu.MenuFileName, "MENU.CFG");
        ResetMenuScreenState();
    }
    void TearDown() override {
        CloseAllPaks();
        SetFileBaseDirectory("");
        std::error_code ignored;
        std::filesystem::remove_all(dir_, ignored);
        PanelScenarioTest::TearDown();
    }
    std::string dir_;
};

TEST_F(PanelCreditsTest, TheCreditsCloseOnAHeldKeyOrAfterTheLastPageAndTheMenuComesBack) {
    for (int way = 0; way < 3; ++way) {  // 0 the skip key held, 1 a click, 2 no input
        SCOPED_TRACE(way);
        ResetMenuScreenState();
        App.AppState = kStateMainMenu;
        Panels.ActivePanel = kPanelMenu;
        PacingFlags.RefreshMeasurePending = 0;
        MainWindow.FrameRateApplied = 1;
        OpenCredits();
        EXPECT_EQ(Panels.ActivePanel, kPanelCredits);
        EXPECT_EQ(Credits.CreditsShown, 1);
        EXPECT_EQ(std::string(Credits.section.data()), "Credit_00");
        ASSERT_GT(StepUntil([] { return Credits.CreditsPageShown == 1; }), 0);
        if (way == 0) Down.insert(SkipKey());
        if (way == 1) MainWindow.MouseButtons = 1;
        std::set<std::string> pages;
        ASSERT_GT(StepUntil(
                      [&] {
                          pages.insert(Credits.section.data());
                          return Credits.CreditsShown == 0;
                      },
                      20000),
                  0);
        Down.clear();
        MainWindow.MouseButtons = 0;
        EXPECT_EQ(Panels.ActivePanel, kPanelMenu);
        EXPECT_EQ(Panels.CreditsResult, kCreditsEnded);
        EXPECT_STREQ(MenuScreen::CurrentSection(), "Menu_00");
        EXPECT_EQ(PacingFlags.RefreshMeasurePending, 1);
        EXPECT_EQ(MainWindow.FrameRateApplied, 0);
        // Without input both pages were shown, the last one ending them; a hide ends the first.
        EXPECT_EQ(pages.size(), way == 2 ? 2u : 1u);
        EXPECT_EQ(std::string(Credits.section.data()), "Credit_00");
    }
}

}  // namespace
