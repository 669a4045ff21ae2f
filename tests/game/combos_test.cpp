/*
 * Checks the mascot's moods and power meter, and the points paid for finished combos and layouts,
 * by setting up global game tables, calling the game functions and reading the tables back. A
 * combo goes through two calls: CheckComboGroups marks it pending with an award tick, and
 * AwardDelayedCombos pays it once the clock has passed that tick. Time stands still unless a test
 * sets GameTick or counts a timer down itself. As the tables outlive a test, they are reset around
 * each test and again between the cases of a table.
 */
#include "game/combos.h"

#include <gtest/gtest.h>

#include <vector>

#include "common/popup_probe.h"
#include "frontend/panels.h"
#include "frontend/screen_banner.h"
#include "game/level_flow.h"
#include "game/play_rules.h"
#include "game/scoring.h"
#include "game/step_clocks.h"
#include "level/actors.h"
#include "level/combos.h"
#include "level/elements.h"
#include "level/level_blocks.h"
#include "level/level_layers.h"
#include "net/session.h"
#include "platform/game_random.h"
#include "platform/profile_store.h"
#include "sound_recorder.h"

namespace {

// Indices into the twenty elements that Reset prepares. They stay clear of 10 to 12, the combo
// members, and of 3, which the FRANK test uses, so the roles do not disturb each other.
constexpr int kFace = 5;
constexpr int kMeter = 6;
constexpr int kActor = 0;

class ComboTest : public ::testing::Test {
protected:
    void SetUp() override {
        sounds_.Open();
        Reset();
    }
    void TearDown() override {
        Reset();
        // Must follow Reset, which points both at real elements again; -1 leaves no mascot behind
        // for tests that run later in this process.
        Combos.MascotFaceElement = Combos.MascotMeterElement = -1;
        ResetScoringSession();
        sounds_.Close();
    }
    // Static and complete enough to be called in the middle of a test: the case loops use it so
    // that no case depends on the one before.
    static void Reset() {
        for (int i = 0; i < 20; ++i) {
            Element& e = ElementTables.Elements[i];
            e = Element{};
            e.actorIndex = kActor;
        }
        ElementTables.ElementCount = 20;
        ActorTables.ActorDefs[kActor] = ActorDef{};
        Combos.MascotFaceElement = kFace;
        Combos.MascotMeterElement = kMeter;
        Combos.MascotMood = -1;
        Combos.MascotLookTimer = 0;
        // Power equal to its start means nothing is lost, so the meter's resting place is 0 until
        // a test lowers the power.
        Combos.FrankPowerStart = 100;
        Combos.FrankPower = 100;
        PlayRules.LevelEndDecided = 0;
        Panels.LevelEndLock = 0;
        ResetComboTables();
        ResetLayouts();
        LayerTables.LevelLayers.fill(LevelLayer{});
        LayerTables.LayerCount = 2;
        Scoring.Score = 0;
        PlayRules.LevelTargetReached = 0;
        Scoring.DoublePointsActive = 0;
        ResetScoringSession();
        Scoring.HotStreakLimit = 1 << 30;  // awards here do not cheer by themselves
        popups::Clear();
        Play.SinglePlayerFlag = 1;
        SessionRoles.NetIsHost = 0;
        SessionRoles.LocalPlayerSlot = 0;
        // A combo found without moving the clock gets award tick 50, which is 30 plus the delay of
        // 20.
        StepClocks.GameTick = 30;
        Profile.SettingsBlock = SettingsRecord{};
        // A fixed seed makes any random choice the same on each run.
        GameSrand(1);
    }
    static Element& El(int e) { return ElementTables.Elements[e]; }
    static Element& Face() { return El(kFace); }
    // The meter's reading is the frame its element shows: 0 with full power, 90 when all power is
    // lost.
    static int Meter() { return El(kMeter).recipeFrame; }
    // Combo 0 of elements 10, 11, 12, all down, paying 500 with the combo sound.
    static ComboDef& Combo() {
        // Call it after Reset, which clears the combo tables. The three members count as down
        // because Reset leaves them without points to award.
        ComboTables.ComboCount = 1;
        ComboDef& c = ComboTables.ComboDefs[0];
        c.count = 3;
        c.elements = {10, 11, 12};
        c.points = 500;
        c.sound = SoundRecorder::kComboSlot;
        c.soundP1 = 100;
        c.soundP2 = 100;
        c.x = 300;
        c.y = 200;
        c.layer = 1;
        return c;
    }
    SoundRecorder sounds_;
};

// Base of the mascot's spoken lines; the tests name a line by its offset, such as kLine + 4 for
// the cheers.
constexpr int kLine = SoundRecorder::kMascotSlot;

TEST_F(ComboTest, TheMoodChangesTheFaceAndPlaysItsLine) {
    struct Case {
        const char* what;
        int face;       // MascotFaceElement
        int mood, seq;  // before
        int call;
        int moodAfter, seqAfter;
        std::vector<int> played;
        // Looks (moods 3 and 4) set this to 3, even when the look itself is turned down because
        // another animation is playing.
        int lookTimer;
    };
    const Case cases[] = {
        {"no face on the level", -1, -1, 0, 5, -1, 0, {}, 0},
        {"mood out of range", kFace, 0, 0, 12, 0, 0, {}, 0},
        {"negative mood", kFace, 0, 0, -1, 0, 0, {}, 0},
        {"the mascot is down for the level", kFace, 11, 10, 5, 11, 10, {}, 0},
        {"from rest: an egg reaction", kFace, -1, 0, 5, 5, 5, {kLine + 2}, 0},
        {"cheers use face sequence 12", kFace, 0, 0, 7, 7, 12, {kLine + 4}, 0},
        {"the hot streak", kFace, 0, 0, 8, 8, 7, {kLine + 5}, 0},
        {"a new animation replaces a playing one", kFace, 5, 5, 9, 9, 8, {kLine + 6}, 0},
        {"the same mood while it plays", kFace, 5, 5, 5, 5, 5, {}, 0},
        {"the same mood after its animation ended", kFace, 5, 0, 5, 5, 5, {kLine + 2}, 0},
        {"a look while another animation plays", kFace, 5, 5, 3, 5, 5, {}, 3},
        {"a look from rest", kFace, 0, 0, 3, 3, 3, {}, 3},
        {"the look reversed at once", kFace, 3, 3, 4, 4, 4, {}, 3},
        {"the same look renews only the timer", kFace, 4, 4, 4, 4, 4, {}, 3},
        {"back to rest", kFace, 3, 3, 0, 0, 0, {}, 0},
    };
    for (const Case& c : cases) {
        Reset();
        Combos.MascotFaceElement = c.face;
        Combos.MascotMood = c.mood;
        // Mood and sequence are set apart on purpose: mood 5 with sequence 5 is an animation still
        // playing, mood 5 with sequence 0 is one that has ended and may start again.
        Face().sequenceNumber = static_cast<int16_t>(c.seq);
        // A marker: starting an animation rewinds the frame to 0, while a refused call or a
        // renewed look must leave the 7 alone.
        Face().recipeFrame = 7;
        sounds_.Clear();
        SetMascotMood(c.call);
        EXPECT_EQ(Combos.MascotMood, c.moodAfter) << c.what;
        EXPECT_EQ(Face().sequenceNumber, c.seqAfter) << c.what;
        EXPECT_EQ(Face().recipeFrame, c.seqAfter != c.seq || c.played.size() ? 0 : 7) << c.what;
        EXPECT_EQ(sounds_.Played(), c.played) << c.what;
        EXPECT_EQ(Combos.MascotLookTimer, c.lookTimer) << c.what;
    }
}

TEST_F(ComboTest, TheMascotGoesDownWithItsLineAndTheHudEndMode) {
    // Put up first so that the count of 0 below proves the popup was removed by the mascot going
    // down.
    ScreenBanner::SpawnScorePopup(100, 100, 50, 0);
    ASSERT_EQ(popups::Count(), 1);
    SetMascotMood(kMascotDown);
    EXPECT_EQ(Combos.MascotMood, kMascotDown);
    EXPECT_EQ(Face().sequenceNumber, 10);
    EXPECT_EQ(sounds_.Played(), std::vector<int>{kLine + 8});
    EXPECT_EQ(popups::Count(), 0);
    SetMascotMood(1);  // final for the level
    EXPECT_EQ(Combos.MascotMood, kMascotDown);
}

TEST_F(ComboTest, TheLookEndsAtTheFirstCheckAfterItsTimerRanOut) {
    SetMascotMood(kMascotLookLeft);
    for (int steps = 3; steps > 0; --steps) {
        // Checked before the countdown, so the look is seen to hold at 3, 2 and 1; the call after
        // the loop meets 0 and ends it.
        UpdateMascotLook();
        EXPECT_EQ(Combos.MascotMood, kMascotLookLeft) << steps;
        Combos.MascotLookTimer -= 1;  // the play step's countdown
    }
    UpdateMascotLook();
    EXPECT_EQ(Combos.MascotMood, 0);
    EXPECT_EQ(Face().sequenceNumber, 0);
    // Other moods stay when the timer is out.
    SetMascotMood(5);
    // The timer is still 0 here, so only the kind of mood keeps 5 from being sent back to rest.
    UpdateMascotLook();
    EXPECT_EQ(Combos.MascotMood, 5);
}

TEST_F(ComboTest, TheMeterWalksToTheLossAndRestsOnTens) {
    struct Case {
        int start, power, calls, value;
    };
    // Power 45 of 100 loses 55, and 55 hundredths of 90 steps is 49 after truncation. The meter
    // climbs to 40 and stays, as the next ten, 50, lies beyond 49. Started at 45 it steps down to
    // 40 instead of waiting between tens.
    const Case cases[] = {
        {0, 45, 1, 1},       {0, 45, 40, 40},  {0, 45, 60, 40},  // t 49: rests at 40
        {40, 100, 39, 1},    {40, 100, 45, 0},                   // back down to 0
        {45, 45, 1, 44},     {45, 45, 10, 40},                   // from between the tens
        {0, 200, 5, 0},                                          // more than the start
        {89, -30000, 1, 90},                                     // far below 0: still 90 at most
    };
    for (const Case& c : cases) {
        Reset();
        El(kMeter).recipeFrame = static_cast<int16_t>(c.start);
        // Each call moves the meter by at most one frame, so the number of calls is the distance
        // it can cover.
        for (int i = 0; i < c.calls; ++i) UpdateMascotMeter(c.power);
        EXPECT_EQ(Meter(), c.value) << c.start << " " << c.power << " x" << c.calls;
    }
    // Without a meter, or without a start power, nothing moves.
    Reset();
    Combos.MascotMeterElement = -1;
    UpdateMascotMeter(0);
    EXPECT_EQ(Meter(), 0);
    Combos.MascotMeterElement = kMeter;
    // Without a start power there is no share of loss to work out, so even power 0, which
    // otherwise raises the meter, leaves it where it is.
    Combos.FrankPowerStart = 0;
    UpdateMascotMeter(0);
    EXPECT_EQ(Meter(), 0);
}

TEST_F(ComboTest, NoPowerFillsTheMeterAndLosesTheLevel) {
    // One call short of the end: the level must still be undecided at 89, because the loss belongs
    // to the step that reaches 90.
    for (int i = 0; i < 89; ++i) UpdateMascotMeter(0);
    EXPECT_EQ(Meter(), 89);
    EXPECT_EQ(PlayRules.LevelEndDecided, 0);
    sounds_.Clear();
    UpdateMascotMeter(0);
    EXPECT_EQ(Meter(), 90);
    EXPECT_EQ(Combos.MascotMood, kMascotDown);
    EXPECT_EQ(sounds_.Played(), std::vector<int>{kLine + 8});
    EXPECT_EQ(PlayRules.LevelEndDecided, 1);
    EXPECT_EQ(Panels.LevelEndLock, 1);
    // Even a cleared field is not a win without power.
    Combos.FrankPower = 0;
    // Together with no targets left this looks like a win; the check has to take LevelOver back to
    // 0.
    Combos.LevelOver = 1;
    PlayRules.TargetsLeftShown = 0;
    CheckLevelComplete();
    EXPECT_EQ(Combos.LevelOver, 0);
}

TEST_F(ComboTest, SettlingBringsTheMeterToThePowerAtOnce) {
    Combos.FrankPower = 45;
    // Reads the power from Combos.FrankPower and lands in one call on the same ten that the walk
    // reaches step by step: 40 for power 45.
    SettleMascotMeter();
    EXPECT_EQ(Meter(), 40);
    Combos.FrankPower = 100;
    SettleMascotMeter();
    EXPECT_EQ(Meter(), 0);
}

TEST_F(ComboTest, ShowMascotStartsFranksSequenceOne) {
    // ShowMascot finds its element by this name, not through MascotFaceElement, so an otherwise
    // unused element serves.
    std::snprintf(El(3).name, kElementNameSize, "FRANK");
    El(3).recipeFrame = 9;
    ShowMascot();
    EXPECT_EQ(El(3).sequenceNumber, 1);
    EXPECT_EQ(El(3).recipeFrame, 0);
    // Without "FRANK" nothing changes.
    Reset();
    ShowMascot();
    for (int i = 0; i < 20; ++i) EXPECT_EQ(El(i).sequenceNumber, 0) << i;
}

TEST_F(ComboTest, AComboIsCompleteWhenEveryMemberIsDown) {
    struct Case {
        const char* what;
        int points;
        uint8_t comboDown;
        int sequence, kind;  // the member's recipe and its kind
        bool complete;
    };
    // A member is down when it has no points left, when it is flagged down for the combo, or when
    // its current recipe's kind has the 0x40 bit. The sequence number picks the recipe, and one
    // outside the actor's recipes must not count.
    const Case cases[] = {
        {"shot", 0, 0, 0, 0, true},
        {"still armed", 20, 0, 0, 0, false},
        {"armed but down for the combo", 20, 1, 0, 0, true},
        {"armed in an ANGEL recipe", 20, 0, 1, 0x40 | 3, true},
        {"armed in a recipe without the bit", 20, 0, 1, 3, false},
        {"armed past its actor's recipes", 20, 0, 7, 0x40, false},
    };
    for (const Case& c : cases) {
        Reset();
        ComboDef& combo = Combo();
        // Makes sequence 1 a valid recipe and 7 one past the end, as the last case needs.
        ActorTables.ActorDefs[kActor].InsRecipeCount = 2;
        ActorTables.ActorDefs[kActor].InsKind[1] = static_cast<int16_t>(c.kind);
        // Only the middle member varies; 10 and 12 are down, so this one alone decides whether the
        // combo is complete.
        El(11).pointsToAward = static_cast<int16_t>(c.points);
        El(11).comboMemberDown = c.comboDown;
        El(11).sequenceNumber = static_cast<int16_t>(c.sequence);
        CheckComboGroups();
        EXPECT_EQ(combo.awardPending, c.complete ? 1 : 0) << c.what;
        EXPECT_EQ(combo.closed, 0) << c.what;
        if (c.complete) {
            // Found at tick 30, payable after tick 50. Until it is paid the combo is pending but
            // not closed.
            EXPECT_EQ(combo.awardTick, 50u) << c.what;
        }
    }
}

TEST_F(ComboTest, TheComboPaysAfterItsDelayWithItsSoundAndCheers) {
    struct Case {
        uint64_t foundAt;
        std::vector<uint64_t> checks;
        uint64_t paidAt;  // 0: not paid
    };
    // The clock must be strictly past the found tick plus 20: found at 37 gives 57, so 60 pays;
    // found at 45 gives 65, so payment waits for 90; found at 40 gives 60, and the check at 60
    // does not pay.
    const Case cases[] = {
        {30, {30, 60}, 60},  // found at a periodic check: paid at the next
        {37, {60}, 60},      // found after a kill: at the first check past the delay
        {45, {60, 90}, 90},  // 60 is not past 65
        {40, {60}, 0},       // 60 is the award tick itself
    };
    for (const Case& c : cases) {
        Reset();
        Combo();
        StepClocks.GameTick = c.foundAt;
        CheckComboGroups();
        uint64_t paid = 0;
        for (uint64_t t : c.checks) {
            StepClocks.GameTick = t;
            AwardDelayedCombos();
            // Keeps the first check at which the score rose; later checks must not overwrite it.
            if (Scoring.Score > 0 && paid == 0) paid = t;
        }
        EXPECT_EQ(paid, c.paidAt) << c.foundAt;
    }
    // The popup rises from the combo's point on its anchor layer's view.
    struct Where {
        int layer;
        float scrollX, scrollY;
        int x, y;
    };
    // Scroll counts in tenths of a pixel: 300 - 100 is 200, and 200 - 50.5 is 149.5, cut to 149.
    // Layers 7 and -1 are outside the two layers of the level, so the combo's point is used
    // unscrolled.
    const Where places[] = {
        {1, 1000.0f, 505.0f, 200, 149}, {7, 1000.0f, 0.0f, 300, 200}, {-1, 0, 0, 300, 200}};
    for (const Where& w : places) {
        Reset();
        ComboDef& combo = Combo();
        combo.layer = static_cast<int16_t>(w.layer);
        LayerTables.LevelLayers[1].scrollX = w.scrollX;
        LayerTables.LevelLayers[1].scrollY = w.scrollY;
        CheckComboGroups();
        StepClocks.GameTick = 60;
        sounds_.Clear();
        AwardDelayedCombos();
        EXPECT_EQ(Scoring.Score, 500) << w.layer;
        EXPECT_EQ(popups::Last().x, w.x) << w.layer;
        // The popup starts 20 above the point.
        EXPECT_EQ(popups::Last().y, w.y - 20) << w.layer;
        EXPECT_EQ(combo.closed, 1);
        EXPECT_EQ(combo.awardPending, 0);
        // The order matters: the combo's own sound comes first, then the mascot's cheer.
        EXPECT_EQ(sounds_.Played(), (std::vector<int>{SoundRecorder::kComboSlot, kLine + 4}))
            << w.layer;
        EXPECT_EQ(Combos.MascotMood, kMascotCheers);
        AwardDelayedCombos();
        EXPECT_EQ(Scoring.Score, 500);  // once
    }
    // Without a sound it pays silently.
    Reset();
    Combo().sound = -1;
    // The cheer would also be heard, so the face is removed to leave the missing combo sound as
    // the only thing tested.
    Combos.MascotFaceElement = -1;
    CheckComboGroups();
    StepClocks.GameTick = 60;
    sounds_.Clear();
    AwardDelayedCombos();
    EXPECT_EQ(Scoring.Score, 500);
    EXPECT_TRUE(sounds_.Played().empty());
}

TEST_F(ComboTest, InANetworkGameOnlyTheFinishersMachinePays) {
    struct Case {
        const char* what;
        std::vector<int> ticks, slots;
        int local;
        uint8_t host;
        bool pending;
    };
    // The member with the largest hit tick names the finisher through its hitValue, a player slot.
    // With ticks 5, 9, 7 and slots 0, 1, 2 that is slot 1. When all ticks are 0 the slots are
    // ignored and the host pays, so exactly one machine adds the points.
    const Case cases[] = {
        {"the largest hit tick is ours", {5, 9, 7}, {0, 1, 2}, 1, 0, true},
        {"the first of equal ticks", {5, 9, 9}, {0, 1, 2}, 2, 0, false},
        {"another player finished it", {5, 9, 7}, {0, 1, 2}, 0, 1, false},
        {"no hit ticks: the host's", {0, 0, 0}, {0, 1, 2}, 1, 1, true},
        {"no hit ticks: not the host", {0, 0, 0}, {0, 0, 0}, 0, 0, false},
    };
    for (const Case& c : cases) {
        Reset();
        ComboDef& combo = Combo();
        Play.SinglePlayerFlag = 0;
        SessionRoles.NetIsHost = c.host;
        SessionRoles.LocalPlayerSlot = c.local;
        for (int k = 0; k < 3; ++k) {
            El(10 + k).hitTick = c.ticks[k];
            El(10 + k).hitValue = static_cast<int16_t>(c.slots[k]);
        }
        CheckComboGroups();
        EXPECT_EQ(combo.awardPending, c.pending ? 1 : 0) << c.what;
        // A machine that does not pay closes the combo at once, so that it cannot find it again at
        // a later check.
        EXPECT_EQ(combo.closed, c.pending ? 0 : 1) << c.what;
        StepClocks.GameTick = 90;
        sounds_.Clear();
        AwardDelayedCombos();
        EXPECT_EQ(Scoring.Score, c.pending ? 500 : 0) << c.what;
        if (!c.pending) {
            EXPECT_TRUE(sounds_.Played().empty()) << c.what;
        }
    }
}

TEST_F(ComboTest, BadComboDataIsSkipped) {
    ComboDef& combo = Combo();
    combo.elements = {-5, 999, 10};  // outside the table and past ElementCount
    combo.count = 50;                // more members than a combo holds
    ComboTables.ComboCount = 400;
    El(10).pointsToAward = 0;
    CheckComboGroups();
    // The unusable indices are passed over instead of blocking the combo; member 10 is down, so it
    // still completes.
    EXPECT_EQ(combo.awardPending, 1);
}

TEST_F(ComboTest, ACompleteLayoutPaysItsBonusOnceByDifficulty) {
    struct Case {
        const char* what;
        int difficulty;
        bool anchor, cells;
        int bonus;
    };
    const Case cases[] = {
        {"easy", 0, true, true, 100},          {"normal", 1, true, true, 200},
        {"hard", 2, true, true, 300},          {"the anchor not hit", 2, false, true, 0},
        {"a cell not hit", 2, true, false, 0},
    };
    for (const Case& c : cases) {
        Reset();
        Profile.SettingsBlock.difficulty = c.difficulty;
        LevelBlockWords.LayoutCount = 1;
        LayoutDef& l = LevelBlockWords.LayoutDefs[0];
        l.cellCount = 3;
        l.cellFlags[0] = l.cellFlags[1] = 1;
        l.cellFlags[2] = c.cells ? 1 : 0;
        // The entry after the last possible cell holds the anchor's flag. Both it and the first
        // cellCount flags must be set before the layout pays.
        l.cellFlags[kLayoutCells] = c.anchor ? 1 : 0;
        l.hitX = 320;
        l.hitY = 100;
        sounds_.Clear();
        CheckBonusGroups();
        // The second call must add nothing: secondFlag, set by the first payment, marks the layout
        // as paid, so the score stays at one bonus.
        CheckBonusGroups();
        EXPECT_EQ(Scoring.Score, c.bonus) << c.what;
        EXPECT_EQ(l.secondFlag, c.bonus ? 1 : 0) << c.what;
        if (c.bonus) {
            EXPECT_EQ(l.bonusPoints, c.bonus);
            EXPECT_EQ(popups::Last().x, 320);
            EXPECT_EQ(sounds_.Played(), std::vector<int>{SoundRecorder::kBonus07Slot}) << c.what;
        } else {
            EXPECT_TRUE(sounds_.Played().empty()) << c.what;
        }
    }
}

}  // namespace
