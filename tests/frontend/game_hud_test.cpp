// The game HUD on the box font: its layout at both screen sizes, the score flash, the bonus
// meter, the timer styles, the per-mode drawing and the name blink.
#include "frontend/game_hud.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <cstdint>
#include <cstring>
#include <string>

#include "frontend/language_strings.h"
#include "menu_fixture.h"

namespace {

using menutest::Table;

class GameHudTest : public menutest::RenderTargetFixture {
protected:
    static void Open(int w, int h, int players, int rateWindow = 75, int ratePoints = 100,
                     int bonusWindow = 75, int bonusPoints = 100) {
        GameHud::Open(w, h, Table(), Table(), Table(), players, "0:00", rateWindow, ratePoints,
                      bonusWindow, bonusPoints);
    }
    static std::string Text(const MenuText& t) { return t.fullText + 2; }
    static void Updates(int n) {
        for (int i = 0; i < n; ++i) GameHud::Update();
    }
};

TEST_F(GameHudTest, OpenLaysTheRowsOutWithTheirRightEdgesAtBothScreenSizes) {
    for (const auto& [w, h] : {std::pair{640, 480}, std::pair{800, 600}}) {
        for (int players = 1; players <= 4; ++players) {
            SCOPED_TRACE(std::to_string(w) + " " + std::to_string(players));
            Open(w, h, players);
            Updates(2);
            EXPECT_EQ(HudData.playerCount, players);
            const MenuText& local = HudData.scoreTexts[0];
            EXPECT_EQ(local.x + local.width, w - 10);
            EXPECT_EQ(local.y, -6);
            EXPECT_EQ(Text(local), "0");
            EXPECT_EQ(local.outlineColour, 0xFFFF);
            for (int p = 1; p < players; ++p) {
                const MenuText& score = HudData.scoreTexts[p];
                const MenuText& name = HudData.nameTexts[p];
                EXPECT_EQ(score.x + score.width, w - 11);
                EXPECT_EQ(score.y, -6 + 56 * p + 30);
                EXPECT_EQ(name.y, -6 + 56 * p + 18);
                EXPECT_EQ(score.outlineColour, HudData.playerColours[p]);
                // The name shows its text picture through its language string.
                EXPECT_EQ(name.pictureMode, 1u);
                EXPECT_EQ(name.pictureNumber, 115 + p);
            }
            EXPECT_EQ(HudData.counter.x, 62);
            EXPECT_EQ(HudData.timer.x, 74);
            EXPECT_EQ(Text(HudData.counter), "00");
            EXPECT_EQ(Text(HudData.timer), "0:00");
            EXPECT_EQ(HudData.clock.x, 10);
            EXPECT_EQ(HudData.clock.y, 8);
            EXPECT_EQ(HudData.meterImage.x, w - 29);
            EXPECT_EQ(HudData.meterImage.y, h - 146);
            EXPECT_EQ(HudData.meterFlash.x, w - 35);
            EXPECT_EQ(HudData.meterFlash.y, h - 190);
            EXPECT_EQ(HudData.panel.x, 10);
        }
    }
    // A player count a peer could send is kept within the four rows.
    Open(640, 480, 0);
    EXPECT_EQ(HudData.playerCount, 1);
    Open(640, 480, 9);
    EXPECT_EQ(HudData.playerCount, 4);
}

TEST_F(GameHudTest, ANewScoreKeepsTheRightEdgeAndIndicesWrapAtFour) {
    Open(640, 480, 4, 75, 100000);
    GameHud::SetScore(12345, 0, 0);
    Updates(3);
    EXPECT_EQ(Text(HudData.scoreTexts[0]), "12345");
    EXPECT_EQ(HudData.scoreTexts[0].x + HudData.scoreTexts[0].width, 630);
    GameHud::SetScore(77, 0, 5);  // player 1
    Updates(3);
    EXPECT_EQ(HudData.scores[1], 77);
    EXPECT_EQ(Text(HudData.scoreTexts[1]), "77");
    EXPECT_EQ(HudData.scoreTexts[1].x + HudData.scoreTexts[1].width, 629);
    // Any int fits its text.
    GameHud::SetScore(INT32_MIN, INT32_MIN, 2);
    GameHud::SetScore(0, INT32_MIN, 2);
    Updates(1);
    EXPECT_EQ(HudData.gains[2], INT32_MIN);  // held at the bottom, never wrapped
    EXPECT_EQ(Text(HudData.scoreTexts[2]), "0");
}

TEST_F(GameHudTest, AFastGainFlashesTheScoreByParityAndAGainDuringThePulseShowsAfterIt) {
    struct Case {
        int player, steps;
        uint32_t pulses;
    };
    // (player + rate window counter) odd: green and blue; even: red and green.
    const Case cases[] = {{0, 1, 0x3000}, {0, 2, 0x1800}, {1, 1, 0x1800}, {1, 2, 0x3000}};
    for (const Case& c : cases) {
        SCOPED_TRACE(std::to_string(c.player) + " " + std::to_string(c.steps));
        Open(640, 480, 2);
        Updates(c.steps - 1);  // Open ran one
        GameHud::SetScore(100, 100, c.player);
        const MenuText& t = HudData.scoreTexts[c.player];
        EXPECT_EQ(t.flags & 0x3800, c.pulses);
        EXPECT_EQ(t.flags & 0x80000000u, 0u);
        EXPECT_NE(t.stopWord & 0x80, 0u);
        EXPECT_EQ(HudData.gains[c.player], 0);
    }
    // The pulse runs from font 0 up to 8 and back; a gain meanwhile waits for its end.
    Open(640, 480, 1);
    GameHud::SetScore(100, 100, 0);
    Updates(1);
    ASSERT_NE(HudData.scoreTexts[0].currentFont, 0);
    GameHud::SetScore(150, 50, 0);
    EXPECT_EQ(Text(HudData.scoreTexts[0]), "100");
    int steps = 0;
    while (HudData.scoreTexts[0].currentFont != 0 && steps < 100) {
        Updates(1);
        steps += 1;
    }
    Updates(1);
    EXPECT_LT(steps, 100);
    EXPECT_EQ(Text(HudData.scoreTexts[0]), "150");
    // Too slow: no flash.
    Open(640, 480, 1);
    GameHud::SetScore(50, 50, 0);
    Updates(80);
    GameHud::SetScore(100, 50, 0);
    EXPECT_EQ(HudData.scoreTexts[0].flags & 0x3800, 0u);
}

// A flashing score grows and shrinks with its font pulse; its digits stay inside the screen,
// its right edge where the score's column ends, whatever the number of digits.
TEST_F(GameHudTest, AFlashingScoreOfManyDigitsStaysInsideTheScreen) {
    for (const int score : {100, 123456, 1234567890}) {
        for (int p = 0; p < 2; ++p) {
            SCOPED_TRACE(std::to_string(score) + " player " + std::to_string(p));
            Open(640, 480, 2);
            GameHud::SetScore(score, 100, p);
            const MenuText& t = HudData.scoreTexts[p];
            int steps = 0, widest = 0;
            do {
                Updates(1);
                widest = std::max(widest, t.width);
                EXPECT_EQ(t.x + t.width, p == 0 ? 630 : 629) << "step " << steps;
            } while (t.currentFont != 0 && ++steps < 100);
            EXPECT_GT(widest, 0);
        }
    }
}

TEST_F(GameHudTest, TheMeterFillsWithinItsWindowStopsAtNineFlashesAndDrains) {
    Open(640, 480, 1, 75, 100000, 75, 100);
    for (int i = 0; i < 12; ++i) {
        GameHud::SetScore(100 * (i + 1), 100, 0);
        Updates(1);
    }
    EXPECT_EQ(HudData.meter, 9);
    // Full: the flash picture cycles every 6th step through its 8 frames.
    HudData.rateCounter = 0;
    const int start = HudData.flashFrame;
    int changes = 0, last = start;
    for (int i = 0; i < 6 * 8; ++i) {
        Updates(1);
        if (HudData.flashFrame != last) changes += 1;
        last = HudData.flashFrame;
    }
    EXPECT_EQ(changes, 8);
    EXPECT_EQ(HudData.flashFrame, start);  // all eight frames and round again
    // The drain lowers it one step every 6th step and clears the bonus state at 0.
    GameHud::DrainBonus();
    HudData.rateCounter = 0;
    Updates(6);
    EXPECT_EQ(HudData.meter, 8);
    Updates(6 * 8);
    EXPECT_EQ(HudData.meter, 0);
    EXPECT_EQ(HudData.draining, 0);
    // Points spread over more than the window fill nothing.
    Open(640, 480, 1, 75, 100000, 10, 100);
    GameHud::SetScore(60, 60, 0);
    Updates(12);
    GameHud::SetScore(120, 60, 0);
    EXPECT_EQ(HudData.meter, 0);
}

TEST_F(GameHudTest, TheTimerFlashesOnHalfMinutesAndWarnsWithTheClockAlternating) {
    Open(640, 480, 1);
    GameHud::SetTimer("0:11", 11);
    EXPECT_EQ(HudData.clockStyle, 0);
    EXPECT_EQ(HudData.timer.flags & 0x40000, 0u);
    GameHud::SetTimer("0:10", 10);
    EXPECT_EQ(HudData.clockStyle, 12);
    EXPECT_EQ(HudData.timer.currentFont, 5);
    EXPECT_NE(HudData.timer.flags & 0x40000, 0u);
    // One step in three shows the warning frame and moves the hand.
    const int before = HudData.clockFrame;
    Updates(30);
    EXPECT_EQ((HudData.clockFrame - before + 12) % 12, 10);
    // A count-up clock past ten minutes keeps its whole text.
    GameHud::SetTimer("10:00", 600);
    EXPECT_STREQ(HudData.timerText, "10:00");
    EXPECT_EQ(Text(HudData.timer), "10:00");
}

TEST_F(GameHudTest, DrawShowsWhatItsModeShowsAndPausedNamesBlinkPerFrame) {
    Open(640, 480, 2);
    Updates(3);
    GameHud::SetMode(2);
    GameHud::Draw();
    EXPECT_EQ(CountNot(kBackground), 0);
    GameHud::SetMode(1);
    GameHud::Draw();
    const int arcade = CountNot(kBackground);
    EXPECT_GT(arcade, 0);
    // Paused: 16 frames on, 17 off, per Draw.
    GameHud::SetPlayerState(1, 1);
    std::string shown;
    for (int i = 0; i < 66; ++i) {
        const uint16_t before = HudData.playerStates[1];
        GameHud::Draw();
        shown += (before >> 8) > 16 ? '1' : '0';
    }
    EXPECT_EQ(shown, std::string(16, '1') + std::string(17, '0') + std::string(16, '1') +
                         std::string(17, '0'));
    // Mode 3 keeps names and scores without blinking.
    GameHud::SetMode(3);
    const uint16_t word = HudData.playerStates[1];
    GameHud::Draw();
    EXPECT_EQ(HudData.playerStates[1], word);
    // Gone: the name greyed.
    GameHud::SetPlayerState(5, 2);
    uint16_t fill = 0, outline = 0;
    HsvToRgb565(18, &fill);
    HsvToRgb565(0x10140, &outline);
    EXPECT_EQ(HudData.nameTexts[1].fillColour, fill);
    EXPECT_EQ(HudData.nameTexts[1].outlineColour, outline);
}

// Where a name and its score overlap, play shows the name on top and the level end the score.
TEST_F(GameHudTest, TheLevelEndDrawsEachNameBeforeItsScore) {
    Open(640, 480, 2);
    Updates(3);
    constexpr uint16_t kNameFill = 0x07E0, kScoreFill = 0x001F;
    HudData.nameTexts[1] = HudData.scoreTexts[1];
    HudData.nameTexts[1].fillColour = kNameFill;
    HudData.scoreTexts[1].fillColour = kScoreFill;
    const auto count = [this](uint16_t c) {
        int n = 0;
        for (uint16_t p : pixels_) n += p == c;
        return n;
    };
    for (int mode : {1, 3}) {
        SCOPED_TRACE(mode);
        std::fill(pixels_.begin(), pixels_.end(), kBackground);
        GameHud::SetMode(mode);
        GameHud::Draw();
        const int name = count(kNameFill), score = count(kScoreFill);
        EXPECT_EQ(name > 0, mode == 1) << name;
        EXPECT_EQ(score > 0, mode == 3) << score;
    }
}

TEST_F(GameHudTest, APeersNameIsCutAndARefusedRenderLeavesAnEmptyPicture) {
    GameplayAssets.TextPictureTable[116].assign(64, 0x5A);
    char name[40];
    std::memset(name, 'N', sizeof name);  // no terminator within reach
    GameHud::SetPlayerName(1, name);
    EXPECT_EQ(std::strlen(HudData.names[1].data()), 24u);
    // The renderer is off here: it refuses, and nothing of the last picture stays.
    for (uint8_t b : GameplayAssets.TextPictureTable[116]) EXPECT_EQ(b, 0);
    EXPECT_EQ(HudData.nameTexts[1].pictureNumber, 116);
    GameplayAssets.TextPictureTable[116].clear();
}

}  // namespace
