// The statistics screen on the box font: the value texts, where the rows come to rest at both
// sizes, show, hide and step with their answers, and input while the rows move.
#include "frontend/level_stats_screen.h"

#include <gtest/gtest.h>

#include <string>

#include "frontend/high_score_board.h"
#include "menu_fixture.h"

namespace {

using menutest::Table;
using S = LevelStatsScreen;

// The helpers work on the one global LevelStats, so each Open replaces what the case before it
// left there.
class LevelStatsScreenTest : public menutest::RenderTargetFixture {
protected:
    // Keeps the labels fixed, so that tests vary just the numbers: a is shown as the shots, b as
    // the hits, c as the score with extra beside it. The rate is derived from a and b.
    static void Open(int w, int h, int a, int b, int c, int extra, const char* time) {
        S::Open(w, h, Table(), "RESULTS", "SHOTS", "HITS", "RATE", "SCORE", "TIME", a, b, c, extra,
                time);
    }
    // Returns the step at which the answer came, counted from 1. It gives -1 after 3000 steps or
    // as soon as some other answer than busy appears.
    static int RunUntil(int answer, int input = 0) {
        for (int n = 1; n <= 3000; ++n) {
            const int r = S::Run(input);
            if (r == answer) return n;
            EXPECT_EQ(r, kPanelBusy) << "step " << n;
            if (r != kPanelBusy) return -1;
        }
        return -1;
    }
    // Skips the two characters that fullText carries before the shown text.
    static std::string Shown(int row) { return LevelStats.rows[row].valueText.fullText + 2; }
};

TEST_F(LevelStatsScreenTest, ValueTexts) {
    struct Case {
        int a, b, c, extra;
        const char* time;
        const char* rows[5];
    };
    // The percentage is cut, not rounded: 2 of 3 is 200 / 3 = 66. In the last case 30000000 * 100
    // is 3000000000, more than a signed 32-bit number holds. An extra other than 0 follows the
    // score in brackets, with its sign if negative.
    const Case cases[] = {
        {0, 0, 0, 0, "0:00", {"0", "0", "0%", "0", "0:00"}},  // no shots: 0 percent
        {200, 50, 1234, 0, "1:05", {"200", "50", "25%", "1234", "1:05"}},
        {3, 2, 10, 150, "12:30", {"3", "2", "66%", "10(150)", "12:30"}},  // truncated
        // b x 100 overflows 32 bits: the percentage is still right.
        {40000000, 30000000, 5, -20, "0:09", {"40000000", "30000000", "75%", "5(-20)", "0:09"}},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(std::to_string(c.a) + " " + std::to_string(c.b));
        Open(640, 480, c.a, c.b, c.c, c.extra, c.time);
        ASSERT_GT(RunUntil(kPanelShown), 0);
        for (int i = 0; i < 5; ++i) EXPECT_EQ(Shown(i), c.rows[i]) << i;
    }
    char text[32];
    LevelStats.rows[2].value = 0;
    LevelStatsValueText(2, text, sizeof text);
    EXPECT_STREQ(text, "0%%");  // the text has two, the screen shows one
    // With no shots the answer is 0 even when hits are given, so nothing is divided by zero.
    EXPECT_EQ(HitPercentage(0, 5), 0);
    EXPECT_EQ(HitPercentage(7, 7), 100);
}

TEST_F(LevelStatsScreenTest, LongTextsAreCutToTheirFields) {
    const std::string longText(150, 'x');
    S::Open(640, 480, Table(), longText.c_str(), longText.c_str(), "b", "c", "d", "e", 1, 1, 1, 0,
            "123456789:00");
    // The title and the labels keep 31 characters and the time 7, so the longer input cannot run
    // into the neighbouring fields.
    EXPECT_EQ(std::string(LevelStats.title.data()), std::string(31, 'x'));
    EXPECT_EQ(std::string(LevelStats.labels[0].data()), std::string(31, 'x'));
    EXPECT_EQ(std::string(LevelStats.timeText.data()), "1234567");
}

TEST_F(LevelStatsScreenTest, RowsRestInTheirColumnsAndColoursAtBothSizes) {
    for (const auto& [w, h] : {std::pair{640, 480}, std::pair{800, 600}}) {
        SCOPED_TRACE(w);
        Open(w, h, 10, 5, 100, 0, "1:00");
        ASSERT_GT(RunUntil(kPanelShown), 0);
        // The halves are cut to whole pixels: y0 is 112 at 480 lines and 172 at 600. The labels
        // start at x 55 or 135, and the values end at 585 or 665, aligned to the right.
        const int y0 = (h - 255) / 2;
        for (int i = 0; i < 5; ++i) {
            SCOPED_TRACE(i);
            const LevelStatsRow& r = LevelStats.rows[i];
            EXPECT_EQ(r.label.x, (w - 530) / 2);
            EXPECT_EQ(r.label.y, y0 + 35 * i);
            EXPECT_EQ(r.valueText.x + r.valueText.width, (w + 530) / 2);
            EXPECT_EQ(r.valueText.y, y0 + 35 * i);
            uint16_t fill = 0, outline = 0;
            // The hue grows by 67 per row, from 0 to 268 in row 4.
            HsvToRgb565(static_cast<uint32_t>(67 * i) << 16 | 96 << 8 | 24, &fill);
            HsvToRgb565(static_cast<uint32_t>(67 * i) << 16 | 96 << 8 | 96, &outline);
            EXPECT_EQ(r.label.fillColour, fill);
            EXPECT_EQ(r.label.outlineColour, outline);
            EXPECT_EQ(r.valueText.fillColour, fill);
            // The values share one yellow outline, full red and green in RGB565, while the labels
            // are outlined in their row's own hue.
            EXPECT_EQ(r.valueText.outlineColour, 0xFFE0);
            EXPECT_EQ(r.label.edgeBlending, 1);
        }
        // The sixth row carries the title in its label. It rests at a quarter of y0, which is 28
        // or 43.
        EXPECT_EQ(LevelStats.rows[5].label.y, y0 / 4);
        EXPECT_EQ(std::string(LevelStats.rows[5].label.fullText + 2), "RESULTS");
    }
}

TEST_F(LevelStatsScreenTest, ShowHideAndStepAnswerAndInputWhileMovingIsDropped) {
    Open(640, 480, 10, 5, 100, 0, "1:00");
    S::Run(kInputFlyOut);  // while flying in: dropped
    ASSERT_GT(RunUntil(kPanelShown), 0);
    EXPECT_EQ(S::Run(0), kPanelBusy);

    S::Run(kInputStep);
    EXPECT_EQ(LevelStats.rows[0].valueText.fillColour & 0xF800,
              0);  // fill 1, green and blue pulsing
    EXPECT_EQ(LevelStats.rows[0].valueText.flags & 0x3000, 0x3000u);
    EXPECT_NE(LevelStats.rows[0].valueText.flags & 0x80000000u, 0u);
    int lastMarked = 0, answer = kPanelBusy;
    for (int n = 0; n < 5000 && answer == kPanelBusy; ++n) {
        // A hide while stepping is not looked at.
        answer = S::Run(n == 3 ? kInputFlyOut : 0);
        for (int i = 0; i < 5; ++i)
            if (LevelStats.rows[i].valueText.flags & 0x80000000u) {
                // The marked row may stay or move down but never go back up.
                EXPECT_GE(i, lastMarked);
                lastMarked = i;
            }
    }
    // The hide sent in step 3 would have led to kPanelGone. The high-score board does take a hide
    // at this point; this screen does not.
    EXPECT_EQ(answer, kPanelStepped);
    EXPECT_EQ(lastMarked, 4);
    EXPECT_EQ(LevelStats.rows[4].valueText.fillColour, LevelStats.rows[4].fillColour);
    EXPECT_EQ(LevelStats.rows[4].valueText.flags & 0x80000000u, 0u);

    S::Run(kInputFlyOut);
    // The title and the labels leave with exit bit 0x200, the values with 0x400.
    EXPECT_EQ(LevelStats.rows[5].label.flags & 0x200, 0x200u);
    EXPECT_EQ(LevelStats.rows[0].label.flags & 0x200, 0x200u);
    EXPECT_EQ(LevelStats.rows[0].valueText.flags & 0x400, 0x400u);
    EXPECT_GT(RunUntil(kPanelGone), 0);
    // Gone is answered once; after that the screen is idle and reports busy.
    EXPECT_EQ(S::Run(0), kPanelBusy);
    for (const LevelStatsRow& r : LevelStats.rows) EXPECT_EQ(r.label.flags & 0x1, 0u);
}

}  // namespace
