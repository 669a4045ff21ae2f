// The game HUD: the players' scores (the local one at the top right, the others below it with
// their names), the level clock with its alarm-clock picture (classic) or the panel with the
// targets-left counter (arcade), and the bonus meter at the bottom right. The game rules drive
// it, the logic step updates it (Update counts logic steps) and the render step draws it (the
// name blink counts rendered frames). One instance for the life of the program; main thread.
#pragma once

#include <array>
#include <cstdint>

#include "frontend/menu_image.h"
#include "frontend/menu_text.h"

// The level-end HUD is up (the weapon panel is hidden then).
extern uint8_t LevelEndHudActive;

constexpr int kHudPlayerRows = 4;
constexpr int kHudNameMax = 24;
constexpr int kHudTimerTextBytes = 16;  // "m:ss" of a clock that counts up past ten minutes
constexpr int kHudMeterFull = 9;
// HudSpriteTable entries of the HUD.
constexpr int kHudClockSprite = 148;  // 12 frames, then 12 in warning style
constexpr int kHudClockFrames = 12;
constexpr int kHudClockWarningStyle = 12;
constexpr int kHudMeterSprite = 172;       // meter 0..9
constexpr int kHudMeterFlashSprite = 182;  // 8 frames
constexpr int kHudMeterFlashFrames = 8;
constexpr int kHudPanelSprite = 249;
// Text pictures and language strings of the other players' names (+ player).
constexpr int kHudNamePicture = 115;

// What Draw shows: the clock layout, the counter layout, the scores and names only, nothing.
constexpr int kHudModeClock = 0;
constexpr int kHudModeCounter = 1;
constexpr int kHudModeHidden = 2;
constexpr int kHudModeScores = 3;

class GameHud {
public:
    // Lays the HUD out and runs one Update. fontsA: counter, timer and names; fontsB: the
    // local score; fontsC: the other scores. playerCount is kept within 1..4.
    static void Open(int width, int height, FontTable fontsA, FontTable fontsB, FontTable fontsC,
                     int playerCount, const char* timerText, int rateWindow, int ratePoints,
                     int bonusWindow, int bonusPoints);
    static void SetScore(int score, int gain, int player);
    // The clock's text once per second of the level clock; seconds is what is left.
    static void SetTimer(const char* text, int seconds);
    static void SetNumber(int n);
    static void SetMode(int mode);
    // 0 playing, 1 paused (the name blinks), 2 gone (the name greyed).
    static void SetPlayerState(int player, int state);
    static void SetPlayerName(int player, const char* name);
    static void AddBonus(int delta);
    static void DrainBonus();
    static void ResetBonus();
    // The bonus meter, 0..9; full at 9.
    static int BonusMeter();
    static void Update();
    static void Draw();

    static int screenWidth, screenHeight;
    static std::array<uint16_t, kHudPlayerRows> playerColours;
    // Low 4 bits the state, bits 8-15 the blink counter.
    static std::array<uint16_t, kHudPlayerRows> playerStates;
    static int timerX, timerY;
    static int scoreRightX, scoreTopY;
    static std::array<int, kHudPlayerRows> gains;
    static std::array<int, kHudPlayerRows> scores;
    static std::array<int, kHudPlayerRows> shownScores;
    static int rateCounter, bonusCounter;
    static int ratePoints, rateWindow;
    static int playerCount;
    static int bonusWindow, bonusPoints;
    static int meterX, meterY;
    static int flashFrame;
    static int draining;
    static int bonusGain;
    static int mode;
    static int clockFrame, clockStyle;
    static FontTable fontsA, fontsB, fontsC;
    static char timerText[kHudTimerTextBytes];
    static std::array<std::array<char, kHudNameMax + 1>, kHudPlayerRows> names;
    static MenuText counter;
    static MenuText timer;
    static std::array<MenuText, kHudPlayerRows> scoreTexts;
    static std::array<MenuText, kHudPlayerRows> nameTexts;
    static MenuImage clock, meterImage, meterFlash, panel;
    static int meter;
};

// Once per rendered frame outside the demo: the clock's text, and once the classic clock has
// run out (or a script ended the level), the level-end HUD and then the time-up panel.
void UpdateHudClock();
// The LevelClock value the HUD clock shows now.
extern int LastShownClock;

// The HUD as the program starts (tests): no layout, names "player 1".."player 3".
void ResetGameHudState();
// What level start clears: the clock shown and the level-end HUD.
void ResetGameHudLevelState();
