// The screen banner on the box font: each type flown in to rest and out again, what Run
// answers, the texts shown as picture 110, and the score popups.
#include "frontend/screen_banner.h"

#include <gtest/gtest.h>

#include <climits>
#include <string>
#include <utility>

#include "frontend/language_strings.h"
#include "menu_fixture.h"
#include "platform/game_random.h"

namespace {

using menutest::Table;

// Steps the global Banner on an off-screen target and compares its elements, flags and pixels with
// expected values. SetUp initialises it before each test, as all tests share that one object. A
// banner test sends BannerShow(type), runs with 0 until the transition ends, then sends
// kInputFlyOut and runs again until Run returns the type. The popup tests instead fill
// Banner.popups by SpawnScorePopup and move them with Run and ScrollDraw.
class ScreenBannerTest : public menutest::RenderTargetFixture {
protected:
    void SetUp() override {
        RenderTargetFixture::SetUp();
        // The fixed seed gives every test the same sequence of game random numbers.
        GameSrand(3);
        Init(640, 480, "Ada");
    }
    static void Init(int w, int h, const char* name) {
        ScreenBanner::Init(w, h, Table(), "TIME", "UP", "LEVEL", "DONE", "WELL DONE", "TOP", "MID",
                           "LOW", "WELL DONE", name, "WINNER");
    }
    // Run(0) until the banner answers or the steps run out; the answer and the steps taken.
    static std::pair<int, int> RunUntilAnswer(int most) {
        // A fly-in ends with transition 0 and answer 0, a fly-out with a non-zero answer. Running
        // out gives {0, most}, so callers also check that the steps stayed below the limit.
        for (int i = 1; i <= most; ++i) {
            const int r = ScreenBanner::Run(0);
            if (r != 0 || Banner.transition == 0) return {r, i};
        }
        return {0, most};
    }
    static bool Rests(const MenuText& t) { return (t.flags & kMenuMovingMask) == 0; }
    // The displayed words start after two leading characters of fullText.
    static std::string Text(const MenuText& t) { return t.fullText + 2; }
};

TEST_F(ScreenBannerTest, EachTypeFliesInToRestAndOutOnceWithItsAnswer) {
    for (int type = 1; type <= 7; ++type) {
        SCOPED_TRACE(type);
        ScreenBanner::Run(BannerShow(type));
        EXPECT_EQ(Banner.type, type);
        // Transition is 8 while flying in, 16 while flying out and 0 at rest or with no banner.
        EXPECT_EQ(Banner.transition, 8);
        const auto [inAnswer, inSteps] = RunUntilAnswer(400);
        EXPECT_EQ(inAnswer, 0);
        EXPECT_LT(inSteps, 400);
        EXPECT_TRUE(Rests(Banner.a) && Rests(Banner.b));
        EXPECT_EQ(Banner.a.edgeBlending, 1);
        ScreenBanner::Run(kInputFlyOut);
        EXPECT_EQ(Banner.transition, 16);
        const auto [outAnswer, outSteps] = RunUntilAnswer(400);
        EXPECT_EQ(outAnswer, type);
        EXPECT_LT(outSteps, 400);
        // The type is already cleared when the fly-out's answer comes back, so it has to be taken
        // from Run's result, not from Banner.type.
        EXPECT_EQ(Banner.type, 0);
        // Answered once.
        EXPECT_EQ(ScreenBanner::Run(0), 0);
    }
}

TEST_F(ScreenBannerTest, TheTwoLinesMeetInTheMiddleThirtyPixelsApart) {
    for (int type : {kBannerTimeUp, kBannerDemo}) {
        SCOPED_TRACE(type);
        ScreenBanner::Run(BannerShow(type));
        RunUntilAnswer(400);
        const MenuText& a = Banner.a;
        const MenuText& b = Banner.b;
        // With widths 100 and 81 the pair takes 211 of 640, so l is 429 / 2 = 214. The first line
        // ends at 314, the second starts at 640 - 214 - 81 = 345.
        const int l = (640 - (a.width + b.width + 30)) / 2;
        EXPECT_EQ(a.x, l);
        EXPECT_EQ(b.x, 640 - l - b.width);
        // The odd pixel lost in the halving goes into the gap: 31 in that example, 30 when the
        // remainder is even.
        EXPECT_EQ(b.x - (a.x + a.width), 30 + (640 - (a.width + b.width + 30)) % 2);
        EXPECT_EQ(a.y, 240 - 60);
        EXPECT_EQ(Text(a), type == kBannerTimeUp ? "TIME" : "LEVEL");
        ScreenBanner::Run(kInputFlyOut);
        RunUntilAnswer(400);
    }
}

TEST_F(ScreenBannerTest, GlowStartsAndAShowDuringATransitionIsLost) {
    ScreenBanner::Run(BannerShow(kBannerLevelResults));
    EXPECT_EQ(Banner.a.directionBits & 0x1, 0x1);
    EXPECT_EQ(Banner.b.directionBits & 0x1, 0x1);
    EXPECT_EQ(Text(Banner.c), "TOP");
    RunUntilAnswer(400);
    ScreenBanner::Run(kInputFlyOut);
    ScreenBanner::Run(BannerShow(kBannerPause));  // during the fly-out: lost
    EXPECT_EQ(Banner.type, kBannerLevelResults);
    // The answer names the banner that was leaving, so the lost show neither replaced it nor
    // changed its result.
    EXPECT_EQ(RunUntilAnswer(400).first, kBannerLevelResults);
    // No banner: a fly-out does nothing.
    ScreenBanner::Run(kInputFlyOut);
    EXPECT_EQ(Banner.transition, 0);
    EXPECT_EQ(ScreenBanner::Run(0), 0);
}

TEST_F(ScreenBannerTest, TextsShownAsPicture110AreUpperCasedAndRendered) {
    // The non-zero fill makes the zero check below depend on the banner having overwritten the
    // picture.
    GameplayAssets.TextPictureTable[110].assign(128, 0x77);
    Init(640, 480, "ada lovelace with a name far too long for the banner");
    // The 52-character name is cut to 23.
    EXPECT_EQ(std::string(Banner.texts[kBannerNameIndex].data()).size(), 23u);
    ScreenBanner::Run(BannerShow(kBannerMatchResults));
    // The name's element shows picture 110 through string 110; the renderer is off here, so
    // the picture is emptied rather than left as it was.
    EXPECT_EQ(Banner.b.pictureMode, 1u);
    EXPECT_EQ(Banner.b.pictureNumber, 110);
    for (uint8_t byte : GameplayAssets.TextPictureTable[110]) EXPECT_EQ(byte, 0);
    EXPECT_EQ(Text(Banner.a), "WELL DONE");
    EXPECT_EQ(Text(Banner.c), "WINNER");
    // The picture table is global, so the entry is emptied again for later tests.
    GameplayAssets.TextPictureTable[110].clear();
}

TEST_F(ScreenBannerTest, TypesFiveToSevenLeaveTheirOtherElementsAlone) {
    Banner.b.Init(640, 480);
    // A text placed by hand in the second element reveals whether showing the waiting banner
    // touches it.
    Banner.b.ShowFormatted(100, 100, 0, 1, 0, 0x111, Table(), "%s", "kept");
    ScreenBanner::Run(BannerShow(kBannerWaiting));
    EXPECT_EQ(Text(Banner.b), "kept");
    RunUntilAnswer(400);
    ScreenBanner::Run(kInputFlyOut);
    RunUntilAnswer(400);
    ScreenBanner::Run(BannerShow(kBannerPause));
    EXPECT_EQ(Banner.b.flags, 0u);  // re-initialised and hidden
    EXPECT_STREQ(Banner.c.fullText + 2, Language.LanguageStringTable[106].data());
}

TEST_F(ScreenBannerTest, PopupsTakeFontsByPointsFillTenSlotsAndFreeThemWhenGone) {
    struct Case {
        int points;
        uint32_t font;  // the current font nibble after the first step
        uint32_t effects;
    };
    // The third hex digit from the right rises 4, 5, 6 with the points, and a negative score
    // shares the lowest. 150 and 250 share a font, but 250 adds effect bit 0x40000.
    const Case cases[] = {{25, 0x2482, 0},  {45, 0x2582, 0},         {95, 0x2682, 0},
                          {-10, 0x2482, 0}, {150, 0x2585, 0x103000}, {250, 0x2585, 0x143000}};
    for (const Case& c : cases) {
        SCOPED_TRACE(c.points);
        // Emptying the slots for each case makes the new popup land in slot 0, which is the one
        // inspected.
        ScreenBanner::InitScorePopups(640, 480);
        ScreenBanner::SpawnScorePopup(300, 200, c.points, 0);
        const MenuText& p = Banner.popups[0];
        EXPECT_EQ(p.flags & 0x1, 0x1u);
        EXPECT_EQ(Text(p), std::to_string(c.points));
        // 0x2482 gives pulseMax 8 and pulseMin 4; 0x2585 gives 8 and 5.
        EXPECT_EQ(p.pulseMax, static_cast<int>((c.font >> 4) & 0xF));
        EXPECT_EQ(p.pulseMin, static_cast<int>((c.font >> 8) & 0xF));
        EXPECT_EQ(p.flags & 0x143000, c.effects);
        EXPECT_EQ(p.flags & 0x600000, c.effects ? 0x400000u : 0x200000u);
    }
    ScreenBanner::InitScorePopups(640, 480);
    // The points run from 10 to 20, so each text is unique and "20" can only be the eleventh
    // popup, which must be dropped rather than replace another.
    for (int i = 0; i < 11; ++i) ScreenBanner::SpawnScorePopup(300, 200, 10 + i, 0);
    int shown = 0;
    for (const MenuText& p : Banner.popups) shown += (p.flags & 0x1) != 0;
    EXPECT_EQ(shown, 10);
    for (const MenuText& p : Banner.popups) EXPECT_NE(Text(p), "20");  // the eleventh
    // Moved past the edge and its margin by the camera: not drawn, and gone at its update.
    ScreenBanner::ScrollDraw(-400, 0);
    EXPECT_EQ(CountNot(kBackground), 0);
    ScreenBanner::Run(0);
    for (const MenuText& p : Banner.popups) EXPECT_EQ(p.flags & 0x1, 0u);
    ScreenBanner::SpawnScorePopup(300, 200, 5, 0);
    // The freed first slot is taken again.
    EXPECT_EQ(Banner.popups[0].flags & 0x1, 0x1u);
    // Within the margins it is drawn where the camera moved it.
    const int x = Banner.popups[0].x;
    ScreenBanner::ScrollDraw(7, 0);
    EXPECT_EQ(Banner.popups[0].x, x + 7);
    EXPECT_GT(CountNot(kBackground), 0);
}

TEST_F(ScreenBannerTest, PopupsAtTheEndsOfTheRangeLeaveWithoutWrappingRound) {
    // At the ends of int, adding a movement or margin can overflow; INT_MIN + 3 leaves just three
    // units before the limit.
    const std::pair<int, int> points[] = {
        {300, INT_MIN}, {300, INT_MIN + 3}, {300, INT_MAX}, {INT_MIN, 200}, {INT_MAX, 200}};
    for (const auto& [x, y] : points) {
        SCOPED_TRACE(std::to_string(x) + " " + std::to_string(y));
        ScreenBanner::InitScorePopups(640, 480);
        ScreenBanner::SpawnScorePopup(x, y, 250, 0);
        // Stops once the popup is gone; one still shown after 200 steps fails the next check.
        for (int i = 0; i < 200 && (Banner.popups[0].flags & 0x1); ++i) ScreenBanner::Run(0);
        EXPECT_EQ(Banner.popups[0].flags & 0x1, 0u);
        EXPECT_EQ(CountNot(kBackground), 0);
    }
}

}  // namespace
