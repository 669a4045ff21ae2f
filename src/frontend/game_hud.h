// The game HUD: score, clock, bonus meter and the other players' rows.
#pragma once

#include <array>
#include <cstdint>

// The level-end HUD is up (the weapon panel is hidden then).
extern uint8_t LevelEndHudActive;

constexpr int HudPlayerRows = 4;
constexpr int HudNameMax = 24;

class GameHud {
public:
    static void Draw();
    static void SetScore(int score, int gain, int player);
    static void SetPlayerState(int player, int state);
    static void SetPlayerName(int player, const char* name);
    static void Update(int flags = 0);
    static void SetMode(int mode);
    static void SetNumber(int n);
    static void AddBonus(int delta);
    static void DrainBonus();
    static void ResetBonus();
    // The bonus meter, 0..9; full at 9.
    static int BonusMeter();
    // minimal until its module lands: the values are stored for the callers' tests.
    static void Open(int width, int height, const void* fonts, int mode, const char* clock,
                     int ratePoints, int bonusPoints);
    // The clock's text once per second of the level clock; seconds is what is left.
    static void SetTimer(const char* text, int seconds);
};
// Once per rendered frame outside the demo: the clock's text, and once the classic clock has
// run out (or a script ended the level), the level-end HUD and then the time-up panel.
void UpdateHudClock();
// The LevelClock value the HUD clock shows now.
extern int LastShownClock;

// minimal until its module lands: what the rows were last given, for the callers' tests.
struct HudRowRecord {
    int score = 0;
    int gain = 0;
    int state = 0;
    char name[HudNameMax + 1] = {};
};
extern std::array<HudRowRecord, HudPlayerRows> HudRows;
extern int HudUpdateCount;
extern int HudBonusDrains;
extern int HudSetScoreCount;
extern int HudMode;
extern int HudSetModeCount;
extern int HudNumber;
extern int HudOpenCount;
extern char HudTimerText[16];
// The alarm-clock picture: its hand 0..11 and its style (0 normal, 12 the warning frames).
extern int HudClockFrame;
extern int HudClockStyle;
// The timer's flashes on whole half-minutes.
extern int HudTimerFlashes;
