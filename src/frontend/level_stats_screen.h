// The statistics of a finished level: five rows of a label and a value under a title, each
// row in its own colour, flying in from both sides, optionally highlighted row by row, and
// flying out up and down. Same inputs and answers of Run as the high-score board. One
// instance; main thread only.
#pragma once

#include <array>
#include <cstdint>

#include "frontend/menu_text.h"
#include "frontend/screen_input.h"

constexpr int kLevelStatsRowCount = 5;
constexpr int kLevelStatsTextBytes = 32;
constexpr int kLevelStatsTimeBytes = 8;

struct LevelStatsRow {
    uint16_t fillColour = 0, outlineColour = 0;
    int value = 0;
    MenuText label, valueText;
};

class LevelStatsScreen {
public:
    // Rows: a, b, b as a percentage of a, c (with extra in brackets when not 0), the time.
    static void Open(int width, int height, FontTable fonts, const char* title, const char* label0,
                     const char* label1, const char* label2, const char* label3, const char* label4,
                     int a, int b, int c, int extra, const char* timeText);
    // kInputShow, kInputFlyOut, kInputStep or 0; answers as the board's Run.
    static int Run(int input);
    static void Draw();
};

struct LevelStatsScreenState {
    int state = 0;
    int screenWidth = 640, screenHeight = 480;
    int currentRow = 0;
    uint16_t savedFill = 0, savedOutline = 0;
    int extra = 0;
    FontTable fontTable;
    std::array<std::array<char, kLevelStatsTextBytes>, kLevelStatsRowCount> labels{};
    std::array<char, kLevelStatsTextBytes> title{};
    std::array<char, kLevelStatsTimeBytes> timeText{};
    // Rows 0..4 the statistics; the label of the last one is the title.
    std::array<LevelStatsRow, kLevelStatsRowCount + 1> rows{};
};
extern LevelStatsScreenState LevelStats;

// b x 100 / a, truncated; 0 when a is 0.
int HitPercentage(int a, int b);
// The value text of row i as shown.
void LevelStatsValueText(int row, char* out, size_t outSize);

void ResetLevelStatsScreenState();
