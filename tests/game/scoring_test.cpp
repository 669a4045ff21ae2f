/*
 * Checks how points become score. Two groups test plain functions: the bound on a believable score
 * change and the rounding of points. The rest set the global Scoring fields, call AddScore or its
 * helpers, and read the outcome from the score, the HUD, the popups and the mascot's mood. One int
 * carries both awards and penalties: above 10000, the excess is points to take away. Awards also
 * feed a hot streak, which makes the mascot cheer and then starts again from 0, while timer ticks
 * wear it down.
 */
#include "game/scoring.h"

#include <gtest/gtest.h>

#include <cstdlib>

#include "common/game_state_reset.h"
#include "common/popup_probe.h"
#include "frontend/game_hud.h"
#include "frontend/screen_banner.h"
#include "game/combos.h"
#include "game/level_flow.h"
#include "game/play_rules.h"
#include "mascot_face.h"
#include "platform/game_random.h"

namespace {

class ScoringTest : public ::testing::Test {
protected:
    void SetUp() override {
        ResetGameState();
        RestMascotFace();
        // No flash in these tests: the score's text follows every award at once.
        GameHud::Open(640, 480, FontTable(), FontTable(), FontTable(), 1, "0:00", INT32_MAX,
                      INT32_MAX, INT32_MAX, INT32_MAX);
        popups::Clear();
        // A fixed seed makes the mascot's random choice of cheer repeat from run to run.
        GameSrand(1);
    }
    void TearDown() override { ClearMascotFace(); }
};

// The most a score can rise in a number of steps: kAwardLimit for each award, kAwardsPerStep
// awards a step and one share of the field; any fall to 0 or above; nothing below 0.
TEST(ScoreChangePossibleTest, ARiseIsBoundByTheAwardsOfTheStepsAndAFallByZero) {
    // Widening to 64 bits before multiplying keeps the limits from overflowing an int.
    constexpr int64_t kField = int64_t{kFieldAwards} * kAwardLimit;
    constexpr int64_t kStep = int64_t{kAwardsPerStep} * kAwardLimit;
    struct Case {
        const char* what;
        int64_t previous, reported;
        uint64_t steps;
        bool possible;
    };
    // The limit is previous + kField + steps * kStep, and cases sit on it and just past it. A fall
    // needs no steps, but a negative score is refused however many steps have passed. With
    // UINT64_MAX steps a plain product would wrap round, yet the answer must still be true.
    const Case cases[] = {
        {"unchanged", 500, 500, 0, true},
        {"a fall", 500, 10, 0, true},
        {"a fall to zero", 500, 0, 1, true},
        {"below zero", 500, -1, 1000, false},
        {"far below zero", 0, INT32_MIN, 1000, false},
        {"one share of the field at once", 0, kField, 0, true},
        {"one point more", 0, kField + 1, 0, false},
        {"a step's awards beyond the field", 0, kField + kStep, 1, true},
        {"more than a step's", 0, kField + kStep + 1, 1, false},
        {"from a score", 1000, 1000 + kField + 10 * kStep, 10, true},
        {"from a score, too much", 1000, 1000 + kField + 10 * kStep + 5, 10, false},
        {"two billion a minute into the game", 0, 2000000000, 3600, false},
        {"two billion in a short game", 0, 2000000000, 3 * 3600, false},
        {"the top of an int after a long game", 0, INT32_MAX, 60 * 3600, true},
        {"a clock gone mad", 0, INT32_MAX, UINT64_MAX, true},
        {"an unknown previous score counts as 0", -1, kField, 0, true},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        EXPECT_EQ(ScoreChangePossible(c.previous, c.reported, c.steps), c.possible);
    }
}

TEST(RoundPointsTest, RoundsDownToFiveKeepingThePenaltyMarker) {
    struct Case {
        int in, out;
    };
    // The result is never less than 5 points, so 0 and negatives give 5. For a penalty only the
    // part above 10000 is rounded: 10007 gives 10005, and 10003 would drop to no points but is
    // raised to 10005. Exactly 10000 is still an award and stays as it is.
    const Case cases[] = {{7, 5},         {5, 5},         {12, 10},       {0, 5},
                          {-3, 5},        {-100, 5},      {10000, 10000}, {10007, 10005},
                          {10003, 10005}, {10001, 10005}, {20005, 20005}, {9999, 9995}};
    for (const Case& c : cases) EXPECT_EQ(RoundPoints(c.in), c.out) << c.in;
}

TEST_F(ScoringTest, AwardsAndPenaltiesChangeTheScoreAsRounded) {
    struct Case {
        int start, points, score, shown;
    };
    // 20005 costs 5 just as 10005 would. A negative value is taken off unrounded, so -7 leaves 93.
    // The score stops at 0 but the popup shows the full penalty: 3 with 10010 gives 0 and shows
    // -10.
    const Case cases[] = {
        {100, 7, 105, 5},  {100, 3, 105, 5},   {100, 10007, 95, -5},     {100, 20005, 95, -5},
        {100, -7, 93, -7}, {3, 10010, 0, -10}, {100, 9900, 10000, 9900}, {0, 10, 10, 10},
    };
    for (const Case& c : cases) {
        Scoring.Score = c.start;
        // Cleared for each case so that awards from earlier ones do not add up to a cheer.
        Scoring.HotStreak = 0;
        popups::Clear();
        AddScore(c.points, 300, 200);
        EXPECT_EQ(Scoring.Score, c.score) << c.points;
        EXPECT_EQ(HudData.scores[0], c.score) << c.points;
        // The number starts after the first two characters of the text.
        EXPECT_EQ(std::atoi(HudData.scoreTexts[0].fullText + 2), c.score) << c.points;
        ASSERT_EQ(popups::Count(), 1) << c.points;
        EXPECT_EQ(popups::Last().points, c.shown);
        EXPECT_EQ(popups::Last().x, 300);
        // The popup appears 20 above the given point.
        EXPECT_EQ(popups::Last().y, 180);
    }
}

TEST_F(ScoringTest, IgnoredValuesShowNothing) {
    Scoring.Score = 50;
    // RoundPoints would turn 0 into 5 and 102 into 100, so both have to be caught by their raw
    // value.
    for (int p : {0, 102}) {
        AddScore(p, 10, 10);
        EXPECT_EQ(Scoring.Score, 50);
    }
    // Once the level's target is reached, even an ordinary award changes neither the score nor the
    // streak.
    PlayRules.LevelTargetReached = 1;
    AddScore(100, 10, 10);
    EXPECT_EQ(Scoring.Score, 50);
    EXPECT_EQ(popups::Count(), 0);
    EXPECT_EQ(HudData.scores[0], 0);  // the HUD was not given the score
    EXPECT_EQ(Scoring.HotStreak.load(), 0);
}

TEST_F(ScoringTest, AnAwardAboveTheLimitFeedsOnlyTheStreak) {
    Scoring.Score = 10;
    AddScore(10000, 0, 0);
    EXPECT_EQ(Scoring.Score, 10);
    EXPECT_EQ(popups::Count(), 0);
    // The streak did fill: the mascot cheers with one of its two moods, and the streak is back at
    // 0 afterwards.
    EXPECT_TRUE(Combos.MascotMood == 7 || Combos.MascotMood == 8);
    EXPECT_EQ(Scoring.HotStreak.load(), 0);
}

TEST_F(ScoringTest, TheMultiplierAppliesWhileDoublePointsRun) {
    Scoring.DoublePointsActive = 1;
    Scoring.PointsMultiplier = 3;
    AddScore(50, 300, 200);  // a popup above the top edge would leave at once
    EXPECT_EQ(Scoring.Score, 150);
    EXPECT_EQ(popups::Last().points, 150);
    // Penalties are multiplied too: 150 - 3 * 10 = 120. The multiplier stays at 3 afterwards but
    // counts for nothing once DoublePointsActive is 0, so 50 adds just 50.
    AddScore(10010, 0, 0);
    EXPECT_EQ(Scoring.Score, 120);
    Scoring.DoublePointsActive = 0;
    AddScore(50, 0, 0);
    EXPECT_EQ(Scoring.Score, 170);
}

TEST_F(ScoringTest, TheHotStreakIsReachedByOneAwardOrSeveralButNotAcrossTheDecay) {
    AddScore(100, 0, 0);
    EXPECT_TRUE(Combos.MascotMood == 7 || Combos.MascotMood == 8);
    EXPECT_EQ(Scoring.HotStreak.load(), 0);

    // Puts the mood back to -1, so that a cheer seen later must come from the awards that follow.
    RestMascotFace();
    for (int i = 0; i < 5; ++i) AddScore(20, 0, 0);
    EXPECT_NE(Combos.MascotMood, -1);
    EXPECT_EQ(Scoring.HotStreak.load(), 0);

    RestMascotFace();
    // The same five awards as above, but the ticks between them drain the streak before it can
    // fill.
    for (int i = 0; i < 5; ++i) {
        AddScore(20, 0, 0);
        for (int t = 0; t < 12; ++t) OnTimerTick();  // about a fifth of a second
    }
    EXPECT_EQ(Combos.MascotMood, -1);
    EXPECT_LT(Scoring.HotStreak.load(), 1000);
}

TEST_F(ScoringTest, TheMascotCheersTwoTimesInThree) {
    int seven = 0;
    int eight = 0;
    for (int i = 0; i < 300; ++i) {
        RestMascotFace();
        AddScore(100, 0, 0);
        seven += Combos.MascotMood == 7;
        eight += Combos.MascotMood == 8;
    }
    // Each award of 100 must bring a cheer. Two in three would be about 200 against 100, and the
    // bounds are loose enough to allow for chance.
    EXPECT_EQ(seven + eight, 300);
    EXPECT_GT(seven, eight);
    EXPECT_GT(eight, 50);
}

TEST_F(ScoringTest, TheDecayNeverGoesBelowZero) {
    Scoring.HotStreak = 5;
    DecayHotStreak();
    EXPECT_EQ(Scoring.HotStreak.load(), 2);
    DecayHotStreak();
    EXPECT_EQ(Scoring.HotStreak.load(), 0);
    DecayHotStreak();
    EXPECT_EQ(Scoring.HotStreak.load(), 0);
    // A streak that is already negative is brought up to 0, not left to sink further.
    Scoring.HotStreak = -40;
    DecayHotStreak();
    EXPECT_EQ(Scoring.HotStreak.load(), 0);
}

TEST_F(ScoringTest, PenaltiesEscalateToTheirCap) {
    // Index 0 costs 10 and each further index 10 more, up to 100 from index 9 on. The call does
    // not advance PenaltyIndex, so the loop does. PenaltyTotal runs downwards: -10, -30, -60 and
    // so on.
    const int expected[] = {10, 20, 30, 40, 50, 60, 70, 80, 90, 100, 100, 100};
    int total = 0;
    for (int want : expected) {
        EXPECT_EQ(NextPenaltyPoints(), 10000 + want);
        total += want;
        EXPECT_EQ(Scoring.PenaltyTotal, -total);
        Scoring.PenaltyIndex += 1;
    }
    // A negative index is reset to 0 and charged as the first penalty.
    Scoring.PenaltyIndex = -4;
    EXPECT_EQ(NextPenaltyPoints(), 10010);
    EXPECT_EQ(Scoring.PenaltyIndex, 0);

    Scoring.PenaltyTotal = 0;
    Scoring.DoublePointsActive = 1;
    Scoring.PointsMultiplier = 2;
    Scoring.PenaltyIndex = 2;
    // Index 2 costs 30, returned without the multiplier because AddScore applies it itself.
    // PenaltyTotal does include it: 2 * 30 = 60.
    EXPECT_EQ(NextPenaltyPoints(), 10030);
    EXPECT_EQ(Scoring.PenaltyTotal, -60);
}

}  // namespace
