// MenuText: slides, fly-outs, cuts, pulses, colour effects, pictures and drawing, step by step
// on the synthetic font family of menu_fixture.h.
#include "frontend/menu_text.h"

#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "menu_fixture.h"

using namespace menutest;

namespace {

// Inherits SetUp and pixels_ from the fixture; the drawing test calls SetUp again in its loops to
// start a case on a fresh picture.
class MenuTextTest : public RenderTargetFixture {};

// Drops the two characters an element stores ahead of its text, a slash and the letter-spacing
// digit, so "/0AB" gives "AB". substr throws std::out_of_range on a string shorter than two
// characters, so pass only fullText or shownText of an element that has been shown.
std::string Proper(const char* text) {
    return std::string(text).substr(2);
}

// Runs Update until the movement bits clear (at most limit calls); the number of calls.
int RunUntilStill(MenuText& t, int limit = 400) {
    int n = 0;
    // The bound turns an element that never stops into a failed expectation instead of a hang. A
    // result equal to limit can mean that it is still moving, so callers also check the flags or
    // the position.
    while ((t.flags & kMenuMovingMask) && n < limit) {
        t.Update();
        ++n;
    }
    return n;
}

// SetTarget comes before Show because Show already runs one Update, which needs the target, delay
// and alignment in place. Bit 4 of the alignment makes the target name the right edge: with four
// characters of 10 pixels and target 300, the slide from the right must rest at x 260.
TEST_F(MenuTextTest, EachSlideBrakesAndArrivesExactlyAtItsTarget) {
    struct Case {
        const char* name;
        uint32_t flags;
        int alignment;
        int target;  // x for the horizontal slides, y for the vertical ones
    };
    const Case cases[] = {
        {"from the right", 0x8, 0, 100},
        {"from the right, right edge", 0x8, 4, 300},
        {"from the left", 0x10, 0, 200},
        {"from the left, right edge", 0x10, 4, 400},
        {"from below", 0x20, 0, 150},
        {"from above", 0x40, 0, 200},
        {"from the right, boosted", 0x60000008, 0, 100},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        MenuText t;
        // 0x60 joins the two vertical slides, 0x20 and 0x40. The boost bits of 0x60000008 lie far
        // above this mask, so the boosted case still counts as horizontal.
        const bool vertical = (c.flags & 0x60) != 0;
        t.SetTarget(vertical ? 50 : c.target, vertical ? c.target : 50, 0, c.alignment);
        t.Show(vertical ? 50 : c.target, vertical ? c.target : 50, c.flags, 1, 0xFFE0, 0x0, Table(),
               "ABCD");
        std::vector<int> positions = {vertical ? t.y : t.x};
        // Every position is kept, including the one Show left behind, so that speed and direction
        // can be judged after the slide has ended.
        for (int n = 0; (t.flags & kMenuMovingMask) && n < 400; ++n) {
            t.Update();
            positions.push_back(vertical ? t.y : t.x);
        }
        ASSERT_EQ(t.flags & kMenuMovingMask, 0u);
        EXPECT_TRUE(t.flags & 0x1);
        // Arrived exactly; the named edge is on the target.
        const int arrived = vertical ? t.y : (c.alignment & 4) ? t.x + t.width : t.x;
        EXPECT_EQ(arrived, c.target);
        // Never past the target on the way, and slower at the end than at the start.
        const bool decreasing = (c.flags & 0x28) != 0;
        const int first = std::abs(positions[1] - positions[0]);
        const int last = std::abs(positions.back() - positions[positions.size() - 2]);
        EXPECT_LT(last, first);
        // A move of 0 is accepted, since a braking slide may stand still for a call. Only a move
        // against the direction of travel, which would mean the target was overshot, fails.
        for (size_t i = 1; i + 1 < positions.size(); ++i) {
            if (c.flags & 0x10) break;  // the reveal moves the left edge back
            const int move = positions[i + 1] - positions[i];
            EXPECT_TRUE(decreasing ? move <= 0 : move >= 0) << i;
        }
    }
}

// Speeds are fixed point with whole pixels in the upper 16 bits, so 0x90000 is 9. From 670 the
// plain slide goes to 660, a step of 10; 0x20000000 makes it 11 and 0x60000000 makes it 13. The
// vertical slides step 8, from 640 to 632 and from -22 to -14.
TEST_F(MenuTextTest, TheFirstStepOfASlideIsItsSpeedPlusOnePlusTheBoost) {
    struct Case {
        uint32_t flags;
        int startX, startY, firstX, firstY;
    };
    // 0x90000 and 0x70000 are 9 and 7 pixels a step: 10 and 8 with the one, more with a boost.
    const Case cases[] = {
        {0x8, 670, 100, 660, 100},        {0x20000008, 670, 100, 659, 100},
        {0x60000008, 670, 100, 657, 100}, {0x20, 100, 640, 100, 632},
        {0x40, 100, -12 - 10, 100, -14},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.flags);
        MenuText t;
        t.SetTarget(0, 0, 5, 0);  // the delay keeps the first Update from moving it
        t.Show(100, 100, c.flags, 1, 0, 0x0, Table(), "A");
        EXPECT_EQ(t.x, c.startX);
        EXPECT_EQ(t.y, c.startY);
        // Ends the countdown by hand: with no delay left and the shown bit set, the next Update is
        // the first one that moves, and x and y can be compared with the start exactly.
        t.startDelay = 0;
        t.flags |= 1;
        t.Update();
        EXPECT_EQ(t.x, c.firstX);
        EXPECT_EQ(t.y, c.firstY);
    }
}

TEST_F(MenuTextTest, ASlideFromTheLeftIsRevealedFromItsEndWithItsRightEdgeFixed) {
    MenuText t;
    t.SetTarget(200, 50, 0, 0);
    t.Show(200, 50, 0x10, 1, 0, 0x0, Table(), "ABCDEF");
    int revealed = 1;
    int lastRight = 0;
    for (int n = 0; (t.flags & 0x10) && n < 200; ++n) {
        // Length and right edge are taken before the step, because the checks below compare one
        // call with the next.
        const int before = static_cast<int>(Proper(t.shownText).size());
        const int rightBefore = t.x + t.width;
        t.Update();
        const int now = static_cast<int>(Proper(t.shownText).size());
        // The arriving step is left out, as the checks below describe a slide still under way. Its
        // result is checked after the loop, and the whole text only after one more Update.
        if (!(t.flags & 0x10)) break;
        EXPECT_LE(now, before + 1);
        // The shown text is the end of the text.
        EXPECT_EQ(Proper(t.shownText), std::string("ABCDEF").substr(6 - now));
        // A newly revealed character widens the text on its left side, so the right edge must not
        // fall back when one is added. Steps with x still negative are not held to this.
        if (now > before && t.x >= 0) {
            EXPECT_GE(t.x + t.width, rightBefore);
        }
        revealed = now;
        lastRight = t.x + t.width;
    }
    EXPECT_EQ(t.flags & 0x10, 0u);
    EXPECT_EQ(t.x, 200);
    EXPECT_GE(revealed, 1);
    EXPECT_GT(lastRight, 0);
    t.Update();
    EXPECT_EQ(Proper(t.shownText), "ABCDEF");
}

TEST_F(MenuTextTest, FlyingOutLeftDropsTheFirstCharacterEachStepPastTheMarginThenHides) {
    MenuText t;
    t.Show(-55, 100, 0x0, 1, 0, 0x0, Table(), "ABCDE");
    // The fly-out bit is added after Show, so that Show places a still element with its whole text
    // at -55, just inside the -60 margin.
    t.flags |= 0x80;
    t.SetSpeed(0xA0000, 0);  // more than a character's width a step
    std::vector<std::string> texts;
    for (int n = 0; (t.flags & 0x1) && n < 50; ++n) {
        t.Update();
        texts.push_back(Proper(t.fullText));
    }
    // The moving bit and the shown bit must both be gone; an element left shown would still be
    // eligible for drawing.
    EXPECT_EQ(t.flags & 0x81, 0u);
    // One character less per step once x < -60, down to one, then hidden.
    const std::vector<std::string> tail = {"BCDE", "CDE", "DE", "E"};
    ASSERT_GE(texts.size(), tail.size() + 1);
    // The range end - 5 to end - 1 takes the four texts before the last one. The last was recorded
    // by the call that hid the element and is not compared, which is why at least five texts are
    // required above.
    EXPECT_EQ(std::vector<std::string>(texts.end() - 5, texts.end() - 1), tail);
}

TEST_F(MenuTextTest, ATextPastTheRightEdgeIsCutAndAnEmptyOneHides) {
    MenuText t;
    // 640 + 60 - 615 = 85 pixels: eight characters of 10.
    t.Show(615, 100, 0x0, 1, 0, 0x0, Table(), "ABCDEFGHIJ");
    EXPECT_EQ(Proper(t.shownText), "ABCDEFGH");
    EXPECT_EQ(Proper(t.fullText), "ABCDEFGHIJ");
    t.flags |= 0x100;
    t.SetSpeed(0x90000, 0);
    // A step of 9 or 10 pixels puts x at 624 or 625, which leaves 76 or 75 pixels up to 700: room
    // for seven characters.
    t.Update();
    EXPECT_EQ(Proper(t.shownText), "ABCDEFG");
    for (int n = 0; (t.flags & 0x1) && n < 30; ++n) t.Update();
    EXPECT_EQ(t.flags & 0x101, 0u);

    // An empty text has no characters to cut, so the position alone must end the flight. It is
    // still shown after Show at 690 and goes once x has passed 700, the screen width plus the
    // margin of 60.
    MenuText empty;
    empty.Show(690, 100, 0x100, 1, 0, 0x0, Table(), "");
    EXPECT_TRUE(empty.flags & 0x1);
    empty.SetSpeed(0x90000, 0);
    for (int n = 0; (empty.flags & 0x1) && n < 5; ++n) empty.Update();
    EXPECT_EQ(empty.flags & 0x101, 0u);
    EXPECT_GT(empty.x, 700);
}

TEST_F(MenuTextTest, FlyingOutUpEndsAboveTheScreenOrTurnsSidewaysAfterSixteenFrames) {
    MenuText up;
    up.Show(100, 100, 0x0, 1, 0, 0x0, Table(), "AB");
    up.flags |= 0x200;
    up.SetSpeed(0, 0x80000);
    EXPECT_LT(RunUntilStill(up), 100);
    EXPECT_EQ(up.flags & 0x201, 0u);
    EXPECT_LT(up.y + up.height, 0);

    MenuText turn;
    turn.Show(300, 300, 0x0, 1, 0, 0x0, Table(), "AB");
    // 0x200 is the flight up and 0x100 the flight to the right; set together, the first gives way
    // to the second. Starting at y 300 matters: eighteen steps of 8 or 9 pixels climb at most 162,
    // so the element cannot leave at the top before it turns.
    turn.flags |= 0x300;
    turn.SetSpeed(0x80000, 0x80000);
    int steps = 0;
    // Waits for 0x200 alone. RunUntilStill would go on through the sideways flight, which
    // continues after the turn, and the frame counter would no longer show when the turn happened.
    while ((turn.flags & 0x200) && steps < 100) {
        turn.Update();
        ++steps;
    }
    EXPECT_EQ(turn.flags & 0x200, 0u);
    EXPECT_EQ(turn.frameCounter, 18);  // cleared on the call that saw a counter of 17
    EXPECT_TRUE(turn.flags & 0x100);

    MenuText down;
    down.Show(300, 300, 0x0, 1, 0, 0x0, Table(), "AB");
    down.flags |= 0x400;
    down.SetSpeed(0, 0x80000);
    RunUntilStill(down);
    EXPECT_EQ(down.flags & 0x401, 0u);
    EXPECT_GT(down.y, 480);
}

TEST_F(MenuTextTest, TheStartDelayCountsDownBeforeTheElementAppears) {
    MenuText t;
    t.SetTarget(100, 100, 4, 0);
    t.Show(100, 100, 0x8, 1, 0, 0x0, Table(), "AB");
    EXPECT_EQ(t.flags & 0x1, 0u);  // the delay 4 became 3 in Show's own Update
    const int x = t.x;
    t.Update();
    t.Update();
    EXPECT_EQ(t.flags & 0x1, 0u);
    EXPECT_EQ(t.x, x);
    EXPECT_EQ(t.frameCounter, 0);
    // The third call takes the delay from 1 to 0, and the same call shows the element and makes
    // the first move. Until then neither x nor the frame counter may change.
    t.Update();
    EXPECT_TRUE(t.flags & 0x1);
    EXPECT_EQ(t.startDelay, 0);
    EXPECT_LT(t.x, x);
}

TEST_F(MenuTextTest, AShowOutsideTheScreenKeepsThePreviousFlagWord) {
    MenuText t;
    t.Show(100, 100, 0x2, 1, 0, 0x0, Table(), "AB");
    const uint32_t before = t.flags;
    // The limit grows with the text: 640 plus the margin of 60 plus the 20-pixel width of "AB",
    // and 480 plus 60 plus a height of 12. The limit itself is still accepted, as the last Show at
    // 720 proves; one pixel more is refused.
    t.Show(640 + 60 + 20 + 1, 100, 0x8, 1, 0, 0x0, Table(), "AB");
    EXPECT_EQ(t.flags, before);
    t.Show(100, 480 + 60 + 12 + 1, 0x8, 1, 0, 0x0, Table(), "AB");
    EXPECT_EQ(t.flags, before);
    t.Show(640 + 60 + 20, 100, 0x0, 1, 0, 0x0, Table(), "AB");
    EXPECT_NE(t.flags, before);
}

TEST_F(MenuTextTest, CentringNamesTheCentreOrCentresTheSlideOnThePulseMaximum) {
    // Without a slide, flag 0x4 makes the given point the centre: a 40-pixel text at 320 starts at
    // x 300.
    MenuText still;
    still.Show(320, 240, 0x4, 1, 0, 0x0, Table(), "ABCD");
    EXPECT_EQ(still.x, 320 - TextWidth(0, 4) / 2);
    EXPECT_EQ(still.y, 240 - GlyphHeight(0) / 2);

    // Fonts 0x320: current 0, maximum 2; the target is centred on the widest size.
    MenuText slide;
    // The target x of 0 must be overridden by the centring. Using the width at the pulse maximum
    // keeps room for the text when it is at its largest.
    slide.SetTarget(0, 100, 0, 0);
    slide.Show(0, 100, 0xC, 1, 0, 0x20, Table(), "ABCD");
    EXPECT_EQ(slide.targetX, (640 - TextWidth(2, 4)) / 2);
    EXPECT_EQ(slide.fullText[1], '0');

    MenuText drop;
    drop.SetTarget(0, 100, 0, 0);
    drop.Show(0, 100, 0x44, 1, 0, 0x20, Table(), "ABCD");
    // A slide from above moves only y, so x must already be centred when Show returns.
    EXPECT_EQ(drop.x, (640 - TextWidth(2, 4)) / 2);
}

// The low nibbles of the font word are the current font, the maximum and the minimum, from the
// lowest up, so 0x141 reads 1, 4, 1. The first recorded size is already 2 because Show runs an
// Update. The maximum appears twice, since the call that turns the pulse round does not change the
// size.
TEST_F(MenuTextTest, AOneShotFontPulseGrowsAndShrinksOnceAndLeavesTheTextWhereItWas) {
    MenuText t;
    // Current font 1, maximum 4, minimum 1; a step every call.
    t.Show(200, 200, 0x200000, 1, 0, 0x141, Table(), "ABC");
    std::vector<int> fonts = {t.currentFont};
    for (int n = 0; n < 12; ++n) {
        t.Update();
        fonts.push_back(t.currentFont);
    }
    const std::vector<int> want = {2, 3, 4, 4, 3, 2, 1, 1, 1, 1, 1, 1, 1};
    EXPECT_EQ(fonts, want);
    // The shifts made while growing must be undone exactly while shrinking; any remainder would
    // make the text creep with every pulse.
    EXPECT_EQ(t.x, 200);
    EXPECT_EQ(t.y, 200);
    EXPECT_EQ(t.driftX, 0);
    EXPECT_EQ(t.width, TextWidth(1, 3));
    // A second pulse needs SetFonts.
    t.SetFonts(0x141);
    t.Update();
    EXPECT_EQ(t.currentFont, 2);

    // 0x400000 repeats where 0x200000 runs once. Between fonts 1 and 2 each end is held for two
    // calls, so the cycle is four calls long.
    MenuText always;
    always.Show(200, 200, 0x400000, 1, 0, 0x121, Table(), "ABC");
    std::vector<int> cycle;
    for (int n = 0; n < 8; ++n) {
        always.Update();
        cycle.push_back(always.currentFont);
    }
    // Show's own Update made the first step.
    const std::vector<int> wantCycle = {2, 1, 1, 2, 2, 1, 1, 2};
    EXPECT_EQ(cycle, wantCycle);

    // Period field 1: a step every second call.
    MenuText slow;
    // Show and the two Updates make three calls; steps fall on the first and third, which takes
    // the font from 1 to 3.
    slow.Show(200, 200, 0xA00000, 1, 0, 0x141, Table(), "ABC");
    slow.Update();
    slow.Update();
    EXPECT_EQ(slow.currentFont, 3);
}

TEST_F(MenuTextTest, LetterSpacingPulsesWidenToTheHighDigitAndTheDecayingOneSinks) {
    MenuText once;
    // Spacing low 0, high 3, period 1.
    once.Show(100, 100, 0xA000000, 1, 0, 0x30000, Table(), "AB");
    std::vector<int> digits = {once.currentSpacing};
    for (int n = 0; n < 7; ++n) {
        once.Update();
        digits.push_back(once.currentSpacing);
    }
    EXPECT_EQ(digits, (std::vector<int>{1, 2, 3, 3, 3, 3, 3, 3}));
    // The current spacing is also written into the text's prefix as a digit, so the stored string
    // and currentSpacing have to agree.
    EXPECT_EQ(once.shownText[1], '3');
    EXPECT_EQ(once.width, TextWidth(0, 2, 3));

    // Each swing ends one lower than the one before: the peaks are 2, then 1, then 0. With
    // spacingHigh at 0 there is nothing left to widen to, and the text stays at its normal
    // spacing.
    MenuText decaying;
    decaying.Show(100, 100, 0xC000000, 1, 0, 0x20000, Table(), "AB");
    std::vector<int> sinking;
    for (int n = 0; n < 12; ++n) {
        decaying.Update();
        sinking.push_back(decaying.currentSpacing);
    }
    EXPECT_EQ(sinking, (std::vector<int>{2, 2, 1, 0, 0, 1, 1, 0, 0, 0, 0, 0}));
    EXPECT_EQ(decaying.spacingHigh, 0);

    // A period field of 0 counts as 1.
    MenuText zero;
    zero.Show(100, 100, 0x2000000, 1, 0, 0x30000, Table(), "AB");
    zero.Update();
    EXPECT_EQ(zero.currentSpacing, 2);
}

TEST_F(MenuTextTest, ChannelPulsesBounceAndTheStopWordEndsThemWhenGreenReachesZero) {
    MenuText fill;
    // Fill green pulse, one colour step per Update, from green 2 falling.
    fill.Show(100, 100, 0x81000, 2 << 5, 0, 0x0, Table(), "AB");
    // Show's own Update has already stepped the colour, so the starting value is set again
    // afterwards. The third argument 0 makes the channels fall: 2 goes to 1 and 0, then turns to 1
    // without staying at 0 for a second call.
    fill.SetColors565(2 << 5, 0, 0);
    std::vector<int> greens;
    for (int n = 0; n < 5; ++n) {
        fill.Update();
        greens.push_back((fill.fillColour >> 5) & 63);
    }
    EXPECT_EQ(greens, (std::vector<int>{1, 0, 1, 2, 3}));

    MenuText outline;
    // Outline green moves by two a step; red and blue by one; all bounce at the top.
    outline.Show(100, 100, 0x9C000, 1, static_cast<uint16_t>(30 << 11 | 61 << 5 | 30), 0x0, Table(),
                 "AB");
    // 0x38 starts the three outline channels rising. Green has six bits and the others five, so
    // its double step lets all three reach the top together: 61 to 63, and 30 to 31. The next call
    // brings them back.
    outline.SetColors565(1, static_cast<uint16_t>(30 << 11 | 61 << 5 | 30), 0x38);
    outline.Update();
    EXPECT_EQ(outline.outlineColour, static_cast<uint16_t>(31 << 11 | 63 << 5 | 31));
    outline.Update();
    EXPECT_EQ(outline.outlineColour, static_cast<uint16_t>(30 << 11 | 61 << 5 | 30));

    // With stopWord set, green must rest at 0 instead of turning upward as the fill did above.
    // Both bits 19 and 20 are cleared, so further Updates leave the colour alone.
    MenuText stop;
    stop.Show(100, 100, 0x101000, 1 << 5, 0, 0x0, Table(), "AB");
    stop.SetColors565(3 << 5, 0, 0);
    stop.stopWord = 0x80;
    for (int n = 0; n < 4; ++n) stop.Update();
    EXPECT_EQ(stop.flags & (3u << 19), 0u);
    EXPECT_EQ((stop.fillColour >> 5) & 63, 0);
    EXPECT_EQ(stop.directionBits & 0x2, 0);  // stays falling for the next flash
}

// The packed colour holds the hue from bit 16 up, the saturation in the next byte and the value in
// the lowest. The hue changes only where the value turns, so a change of hue marks a turn. Rising
// takes 27 calls and falling from 108 to 16 takes 23, which leaves ten of the 60, too few for a
// third turn.
TEST_F(MenuTextTest, GlowWalksItsValueBetweenSixteenAndOneHundredEightAndMovesTheHue) {
    MenuText t;
    t.Show(100, 100, 0xA0000, 1, 0, 0x0, Table(), "AB");
    t.SetColorsPacked(0, 0, 0x1);  // fill glow rising from 0
    std::vector<uint32_t> turns;
    uint32_t previousHue = 0;
    for (int n = 0; n < 60; ++n) {
        t.Update();
        if ((t.packedFill >> 16) != previousHue) {
            turns.push_back(t.packedFill & 0xFF);
            previousHue = t.packedFill >> 16;
        }
    }
    // 27 steps of 4 up to 108, then down to 16.
    EXPECT_EQ(turns, (std::vector<uint32_t>{108, 16}));
    EXPECT_EQ(t.packedFill >> 16, 6u);
    // The colour was set with saturation 0, so these bits have been added since; without
    // saturation a change of hue would not be visible.
    EXPECT_EQ((t.packedFill >> 8) & 0x60, 0x60u);
    // Checks only that the drawn colour follows the packed one. Whether the conversion itself is
    // right is tested separately below.
    uint16_t want = 0;
    HsvToRgb565(t.packedFill, &want);
    EXPECT_EQ(t.fillColour, want);

    // Past hue 300 the falling turn starts again at hue 33; a value above 255 never wraps.
    MenuText wrap;
    wrap.Show(100, 100, 0xC0000, 1, 0, 0x0, Table(), "AB");
    // Value 20 falling by 4 reaches 16 in a single call, so the turn and the jump of hue from 301
    // to 33 both happen in that call.
    wrap.SetColorsPacked(0, 301u << 16 | 20, 0x0);
    wrap.Update();
    EXPECT_EQ(wrap.packedOutline >> 16, 33u);
    EXPECT_EQ(wrap.packedOutline & 0xFF, 16u);
    MenuText low;
    low.Show(100, 100, 0xA0000, 1, 0, 0x0, Table(), "AB");
    // 2 less 4 would be negative and would show up as a large value in the low byte. It has to
    // stop at 0 and turn to rising, which direction bit 0x1 records.
    low.SetColorsPacked(2, 0, 0x0);
    low.Update();
    EXPECT_EQ(low.packedFill & 0xFF, 0u);
    EXPECT_TRUE(low.directionBits & 0x1);
}

// The result has five bits of red, six of green and five of blue. Value 50 of 100 becomes 127 of
// 255, hence 127 / 8 = 15 for red and blue and 127 / 4 = 31 for green.
TEST(HsvToRgb565Test, SectorsGreysAndTheEndOfTheCircle) {
    struct Case {
        uint32_t packed;
        uint16_t want;
    };
    const Case cases[] = {
        {0 << 16 | 100 << 8 | 100, 0xF800},     // red
        {120u << 16 | 100 << 8 | 100, 0x07E0},  // green
        {240u << 16 | 100 << 8 | 100, 0x001F},  // blue
        {60u << 16 | 100 << 8 | 100, 0xFFE0},   // yellow
        {0 << 16 | 0 << 8 | 100, 0xFFFF},       // grey at full value
        {0 << 16 | 0 << 8 | 50,
         static_cast<uint16_t>((127 / 8) << 11 | (127 / 4) << 5 | (127 / 8))},
        {0 << 16 | 0 << 8 | 200, 0xFFFF},       // value capped at 100
        {360u << 16 | 100 << 8 | 100, 0x0000},  // hue 360: black
        {30u << 16 | 100 << 8 | 100, static_cast<uint16_t>(31 << 11 | (127 / 4) << 5)},
        {0 << 16 | 127 << 8 | 100, 0xF800},  // saturation above 100 keeps channels >= 0
    };
    for (const Case& c : cases) {
        // 1 is none of the expected colours, so a call that wrote nothing would fail, even in the
        // case that expects black.
        uint16_t out = 1;
        HsvToRgb565(c.packed, &out);
        EXPECT_EQ(out, c.want) << std::hex << c.packed;
    }
}

TEST_F(MenuTextTest, SetColorsKeepsOrReplacesTheLowDirectionBits) {
    MenuText t;
    EXPECT_EQ(t.directionBits, 0xF8);
    // Only the low six bits are replaced: 0xF8 keeps 0xC0 and takes 5, giving 0xC5.
    t.SetColors565(1, 2, 0x5);
    EXPECT_EQ(t.directionBits, 0xC5);
    // 1234 leaves the direction bits as they are while the colours still change. Taken as bits,
    // its low six, 0x12, would have given 0xD2.
    t.SetColors565(3, 4, 1234);
    EXPECT_EQ(t.directionBits, 0xC5);
    EXPECT_EQ(t.fillColour, 3);
    EXPECT_EQ(t.outlineColour, 4);
    // A speed of 0 means leave that axis alone, so the two calls together set both speeds.
    t.SetSpeed(0, 0x20000);
    t.SetSpeed(0x30000, 0);
    EXPECT_EQ(t.xSpeed, 0x30000);
    EXPECT_EQ(t.ySpeed, 0x20000);
}

TEST_F(MenuTextTest, APictureTokenShowsItsPictureClippedAndCappedAndAMissingOneShowsNothing) {
    SetPicture(7, 100, 30);
    MenuText t;
    // A picture token is the byte 0xFE followed by the picture number in digits. The literal is
    // split because a hex escape takes in every hex digit after it, and "\xFE007" would be read as
    // one oversized character.
    t.Show(100, 100, 0x0, 1, 0, 0x0, Table(),
           "\xFE"
           "007");
    EXPECT_EQ(t.pictureMode, 1u);
    EXPECT_EQ(t.pictureNumber, 7);
    EXPECT_EQ(t.width, 100);
    EXPECT_EQ(t.height, 30);
    t.SetMaxWidth(60);
    t.Update();
    EXPECT_EQ(t.width, 60);

    // Sliding in from the left: the clip shrinks by 16 per step once on screen.
    MenuText slide;
    slide.SetTarget(200, 100, 0, 0);
    slide.Show(200, 100, 0x10, 1, 0, 0x0, Table(),
               "\xFE"
               "007");
    // Show's own Update has already made one step, so 16 of the 100 pixels are gone from the clip.
    EXPECT_EQ(slide.pictureClip, 100 - 16);
    RunUntilStill(slide);
    EXPECT_EQ(slide.x, 200);

    // Out of the table, or a slot with no picture: picture mode with nothing.
    for (const char* token : {"\xFE"
                              "200",
                              "\xFE"
                              "050",
                              "\xFE"
                              "99999999999"}) {
        // Skips the 0xFE byte, which is not readable text in a failure message.
        SCOPED_TRACE(token + 1);
        MenuText none;
        none.Show(100, 100, 0x0, 1, 0, 0x0, Table(), token);
        EXPECT_EQ(none.pictureMode, 1u);
        EXPECT_EQ(none.width, 0);
        EXPECT_EQ(none.height, 0);
        none.Draw();
    }
    // The picture element above is never drawn, so a changed pixel could only come from one of the
    // three empty ones.
    EXPECT_EQ(CountNot(kBackground), 0);

    // SetText back to text leaves picture mode.
    t.SetText("AB", 0);
    EXPECT_EQ(t.pictureMode, 0u);
}

TEST_F(MenuTextTest, DrawIsGatedThenDrawsTheShadowFirstAndNegatesXWithoutEdgeBlending) {
    MenuText t;
    t.Show(100, 100, 0x80000000, 0xFFFF, 0x07E0, 0x0, Table(), "A");
    // Body at (100..107, 100..111) but the edge pixel (107, 100); shadow two pixels right and down.
    t.Draw();
    EXPECT_EQ(At(100, 101), 0xFFFF);
    EXPECT_EQ(At(107, 100), kBackground);  // the edge pixel shows the background
    EXPECT_NE(At(109, 113), kBackground);  // shadow beyond the text
    EXPECT_NE(At(109, 113), 0xFFFF);
    EXPECT_EQ(At(100, 111), 0xFFFF);  // the text over its own shadow

    // Edge blending off (element or detail): the edge pixel takes the outline colour.
    for (int pass = 0; pass < 2; ++pass) {
        SetUp();
        MenuText e;
        e.Show(100, 100, 0x0, 0xFFFF, 0x07E0, 0x0, Table(), "A");
        if (pass == 0)
            e.edgeBlending = 0;
        else
            MenuTexts.TextEdgeBlending = 0;
        e.Draw();
        EXPECT_EQ(At(107, 100), 0x07E0) << pass;
        EXPECT_EQ(At(100, 101), 0xFFFF) << pass;
    }

    struct Gate {
        const char* name;
        int x, y;
        uint32_t flags;
        bool target;
        bool drawn;
    };
    // The limits themselves are already outside: x must lie between -110 and 750, which is 640 +
    // 110, and y between -60 and 540, which is 480 + 60.
    const Gate gates[] = {
        {"shown", 100, 100, 0x1, true, true},
        {"drawn still", 100, 100, 0x2, true, true},
        {"hidden", 100, 100, 0x0, true, false},
        {"no target", 100, 100, 0x1, false, false},
        {"left edge", -110, 100, 0x1, true, false},
        {"just inside left", -109, 100, 0x1, true, true},
        {"right edge", 750, 100, 0x1, true, false},
        {"top edge", 100, -60, 0x1, true, false},
        {"bottom edge", 100, 540, 0x1, true, false},
        {"just inside bottom", 100, 539, 0x1, true, true},
    };
    for (const Gate& g : gates) {
        SCOPED_TRACE(g.name);
        SetUp();
        MenuText d;
        d.Show(100, 100, 0x0, 0xFFFF, 0x07E0, 0x0, Table(), "A");
        // Position and flags are written directly after an ordinary Show. Show has a tighter limit
        // of its own and would refuse x 750, so the gate in Draw could not be reached through it.
        d.x = g.x;
        d.y = g.y;
        d.flags = g.flags;
        if (!g.target) Video.RenderTargetPixels = nullptr;
        d.Draw();
        // Restored before the pixels are counted, so that neither the count nor a later case runs
        // with a null target.
        Video.RenderTargetPixels = pixels_.data();
        EXPECT_EQ(CountNot(kBackground) > 0, g.drawn);
    }
}

// The text is copied, not used as a format, so "%s%n%d" comes out unchanged and no arguments are
// looked for. Pairs are taken from the left: in "%%%" the first two become one and the third is
// copied alone, giving "%%".
TEST(MenuTextFormatTest, FileTextsAreShownAsTheyAreWithADoubledPercentAsOne) {
    struct Case {
        const char* text;
        const char* shown;
    };
    const Case cases[] = {
        {"100%%", "100%"}, {"%s%n%d", "%s%n%d"}, {"50%", "50%"}, {"%%%", "%%"},
        {"", ""},          {"a%%b%%", "a%b%"},
    };
    for (const Case& c : cases) {
        char out[kMenuTextBytes];
        CopyShownText(c.text, out, sizeof out);
        EXPECT_STREQ(out, c.shown) << c.text;
    }
    // Bounded by the field.
    const std::string longText(500, 'x');
    char small[8];
    // Eight bytes hold seven characters and the terminating zero.
    CopyShownText(longText.c_str(), small, sizeof small);
    EXPECT_EQ(std::string(small), std::string(7, 'x'));
}

TEST_F(MenuTextTest, LongTextsFontAndSpacingNibblesAreBoundedByTheirFields) {
    MenuText t;
    const std::string longText(400, 'Q');
    // Each nibble is 15 here. Fonts are held to 8 and spacings to 9, the largest value that fits
    // the single spacing digit in the prefix. The prefix counts towards kMenuTextBytes, so the
    // text itself loses two more characters.
    t.Show(0, 0, 0x0, 1, 0, 0xFFFFF, Table(), longText.c_str());
    EXPECT_EQ(std::string(t.fullText).size(), static_cast<size_t>(kMenuTextBytes - 1));
    EXPECT_EQ(t.currentFont, 8);
    EXPECT_EQ(t.pulseMax, 8);
    EXPECT_EQ(t.pulseMin, 8);
    EXPECT_EQ(t.spacingLow, 9);
    EXPECT_EQ(t.spacingHigh, 9);
    EXPECT_EQ(t.fullText[1], '9');
    t.ShowFormatted(0, 0, 0x0, 1, 0, 0x0, Table(), "%d points %s", 120, longText.c_str());
    EXPECT_EQ(std::string(t.fullText).substr(0, 14), "/0120 points Q");
    EXPECT_EQ(std::string(t.fullText).size(), static_cast<size_t>(kMenuTextBytes - 1));
}

TEST_F(MenuTextTest, SetTextKeepsTheRightEdgeAndHitTestIsStrict) {
    MenuText t;
    t.Show(100, 100, 0x0, 1, 0, 0x0, Table(), "ABCD");
    // The 1 keeps the right edge: it was at 100 + 40 = 140, so the 20-pixel "AB" moves to x 120.
    // From then on SetX also names the right edge, and 300 gives x 280.
    t.SetText("AB", 1);
    EXPECT_EQ(t.x, 120);
    t.Update();
    EXPECT_EQ(t.width, 20);
    t.SetX(300);
    EXPECT_EQ(t.x, 280);
    // The box runs from 280 to 300 and from 100 to 112, and points on its border do not count as
    // hits.
    EXPECT_TRUE(t.HitTest(281, 101));
    EXPECT_FALSE(t.HitTest(280, 101));
    EXPECT_FALSE(t.HitTest(300, 101));
    EXPECT_FALSE(t.HitTest(290, 112));

    char text[kMenuTextBytes] = "abcdef";
    MenuText::TextLeft(text, 2);
    EXPECT_STREQ(text, "ab");
    // The helpers shorten the buffer in place, so the text has to be written again before the next
    // one.
    std::strcpy(text, "abcdef");
    MenuText::TextRight(text, 2);
    EXPECT_STREQ(text, "ef");
    // A count of 0 in TextRight, or one beyond the length in TextLeft, leaves the text unchanged.
    MenuText::TextRight(text, 0);
    MenuText::TextLeft(text, 5);
    EXPECT_STREQ(text, "ef");
}

}  // namespace
