// The high-score board: one table of ten entries as ten animated rows (rank, name, level,
// score) under a title, with six entry animations and two exit animations, and a highlight
// that can step through the rows. The profile store fills the rows (SetEntry), the post-level
// panels open, run, step and hide the board. Names and level texts are text pictures 120 + i
// and 110 + i, rendered again on every Open (other screens use those pictures too). One
// instance; main thread only.
#pragma once

#include <array>
#include <cstdint>

#include "frontend/language_strings.h"
#include "frontend/menu_screen.h"
#include "frontend/menu_text.h"
#include "frontend/screen_input.h"

class NameKeyboard {
public:
    static void SetSoundCallback(MenuSoundCallback callback);
};

void PlayMenuClickSound(int event);

constexpr int kHighScoreBoardRows = 10;
constexpr int kHighScoreBoardNameChars = 29;
constexpr int kHighScoreBoardTitleBytes = 52;
constexpr int kHighScoreBoardLabelBytes = 20;
constexpr int kHighScoreBoardAnimations = 6;
constexpr int kHighScoreNamePicture = 120;
constexpr int kHighScoreLevelPicture = 110;

// Board and statistics screen share these answers of Run.
constexpr int kPanelBusy = 0;
constexpr int kPanelShown = 1;
constexpr int kPanelGone = 2;
constexpr int kPanelStepped = 3;
constexpr int BoardShowInput(int animation) {
    return kInputShow | animation << kInputTypeShift;
}
constexpr int BoardHideInput(int variant) {
    return kInputFlyOut | variant << kInputVariantShift;
}

struct HighScoreRow {
    std::array<char, kHighScoreBoardNameChars + 1> name{};
    std::array<char, kTextPictureTokenBytes> nameToken{};
    // The token of the picture with the label and the level.
    std::array<char, kTextPictureTokenBytes> levelLabel{};
    int score = 0;
    int level = 0;
    uint16_t fillColour = 0, outlineColour = 0;
    MenuText rank, nameText, levelText, scoreText;
};

class HighScoreBoard {
public:
    // Row i mod 10 := the name (upper-cased, at most 29 bytes), level and score.
    static void SetEntry(int row, const char* name, int level, int score);
    // Renders the rows' pictures and starts a random entry animation.
    static void Open(int width, int height, FontTable fonts, const char* title);
    // BoardShowInput(0..5), BoardHideInput(0..1), kInputStep, or 0; answers kPanelBusy,
    // kPanelShown, kPanelGone or kPanelStepped.
    static int Run(int input);
    static void Draw();
};

// The rows a board starts with: every row "VARNHOLT", level 1, 210000.
std::array<HighScoreRow, kHighScoreBoardRows> NewBoardRows();

struct HighScoreBoardState {
    MenuText title;
    int state = 0;  // 0 idle, 8 flying in, 16 flying out, 0x4000 stepping
    int screenWidth = 640, screenHeight = 480;
    int currentRow = 0;
    uint16_t savedFill = 0, savedOutline = 0;
    FontTable fontTable;
    std::array<char, kHighScoreBoardTitleBytes> titleText{};
    std::array<char, kHighScoreBoardLabelBytes> levelLabelText{};
    std::array<HighScoreRow, kHighScoreBoardRows> rows = NewBoardRows();
};
extern HighScoreBoardState ScoreBoard;

// The board as the program starts: every row "VARNHOLT", level 1, 210000 (tests).
void ResetHighScoreBoardState();
