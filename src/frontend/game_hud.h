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
};

// Once per rendered frame outside the demo: the clock's text, and once the classic clock has
// run out (or a script ended the level), the level-end HUD and then the time-up panel.
void UpdateHudClock();

struct GameHudState {
    int screenWidth = 640, screenHeight = 480;
    std::array<uint16_t, kHudPlayerRows> playerColours{};
    // Low 4 bits the state, bits 8-15 the blink counter.
    std::array<uint16_t, kHudPlayerRows> playerStates{};
    int timerX = 0, timerY = 0;
    int scoreRightX = 0, scoreTopY = 0;
    std::array<int, kHudPlayerRows> gains{};
    std::array<int, kHudPlayerRows> scores{};
    std::array<int, kHudPlayerRows> shownScores{};
    int rateCounter = 0, bonusCounter = 0;
    int ratePoints = 0, rateWindow = 0;
    int playerCount = 1;
    int bonusWindow = 0, bonusPoints = 0;
    int meterX = 0, meterY = 0;
    int flashFrame = 0;
    int draining = 0;
    int bonusGain = 0;
    int mode = 0;
    int clockFrame = 0, clockStyle = 0;
    FontTable fontsA, fontsB, fontsC;
    char timerText[kHudTimerTextBytes] = {};
    std::array<std::array<char, kHudNameMax + 1>, kHudPlayerRows> names{};
    MenuText counter;
    MenuText timer;
    std::array<MenuText, kHudPlayerRows> scoreTexts{};
    std::array<MenuText, kHudPlayerRows> nameTexts{};
    MenuImage clock, meterImage, meterFlash, panel;
    int meter = 0;
    // The level-end HUD is up (the weapon panel is hidden then).
    uint8_t LevelEndHudActive = 0;
    // The LevelClock value the HUD clock shows now.
    int LastShownClock = 0;
};
extern GameHudState HudData;

// The HUD as the program starts (tests): no layout, names "player 1".."player 3".
void ResetGameHudState();
// What level start clears: the clock shown and the level-end HUD.
void ResetGameHudLevelState();
