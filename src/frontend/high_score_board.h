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

class NameKeyboard {
public:
    static void SetSoundCallback(MenuSoundCallback callback);
};

void PlayMenuClickSound(int event);

constexpr int HighScoreBoardRows = 10;
constexpr int HighScoreBoardNameChars = 29;
constexpr int HighScoreBoardTitleBytes = 52;
constexpr int HighScoreBoardLabelBytes = 20;
constexpr int HighScoreBoardAnimations = 6;
constexpr int HighScoreNamePicture = 120;
constexpr int HighScoreLevelPicture = 110;
constexpr int HighScoreLevelLabelString = 140;

// Board and statistics screen share these inputs and answers of Run.
constexpr int PanelShowInput = 8;
constexpr int PanelHideInput = 16;
constexpr int PanelStepInput = 0x4000;
constexpr int PanelBusy = 0;
constexpr int PanelShown = 1;
constexpr int PanelGone = 2;
constexpr int PanelStepped = 3;
constexpr int BoardShowInput(int animation) {
    return PanelShowInput | animation << 9;
}
constexpr int BoardHideInput(int variant) {
    return PanelHideInput | variant << 12;
}

struct HighScoreRow {
    std::array<char, HighScoreBoardNameChars + 1> name{};
    std::array<char, TextPictureTokenBytes> nameToken{};
    // The token of the picture with the label and the level.
    std::array<char, TextPictureTokenBytes> levelLabel{};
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
    // BoardShowInput(0..5), BoardHideInput(0..1), PanelStepInput, or 0; answers PanelBusy,
    // PanelShown, PanelGone or PanelStepped.
    static int Run(int input);
    static void Draw();

    static MenuText title;
    static int state;  // 0 idle, 8 flying in, 16 flying out, 0x4000 stepping
    static int screenWidth, screenHeight;
    static int currentRow;
    static uint16_t savedFill, savedOutline;
    static FontTable fontTable;
    static std::array<char, HighScoreBoardTitleBytes> titleText;
    static std::array<char, HighScoreBoardLabelBytes> levelLabelText;
    static std::array<HighScoreRow, HighScoreBoardRows> rows;
};

// The board as the program starts: every row "VARNHOLT", level 1, 210000 (tests).
void ResetHighScoreBoardState();
