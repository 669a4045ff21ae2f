/*
 * Shows a ten-row score table whose rows slide in, can be marked one after another, and fly out
 * again. Open renders names and level labels into text pictures, then starts a random entry
 * animation through Run. Run is a small state machine: ScoreBoard.state holds 0 or the input being
 * carried out, and each call handles input, then updates the elements. Layout, Mark, Unmark and
 * Hide only set up MenuText elements; their motion and colour effects then play out over later Run
 * calls. Entries should be set before Open, because the pictures are rendered there.
 */
#include "frontend/high_score_board.h"

#include <algorithm>
#include <cstdio>
#include <cstring>
#include <vector>

#include "frontend/menu_text.h"
#include "frontend/string_ids.h"
#include "game/gameplay_assets.h"
#include "graphics/text_renderer.h"
#include "platform/diagnostics.h"
#include "platform/game_random.h"

// Start-up hands the board's keyboard a click sound that nothing plays yet.
void NameKeyboard::SetSoundCallback(MenuSoundCallback) {}
void PlayMenuClickSound(int) {}

namespace {

constexpr int kRowPitch = 35;
// With a 480-pixel-high screen the block starts at (480 - 310) / 2 = 85, so row 9 stands at 85 + 9
// * 35 = 400.
constexpr int kBlockHeight = 310;
constexpr int kBlockWidth = 580;
constexpr int kRankRight = 50;
constexpr int kNameLeft = 70;
constexpr int kLevelFromRight = 320;
// On a 640-pixel-wide screen names start at x 100 and level labels at 290, so a full 170-pixel
// name still leaves a 20-pixel gap.
constexpr int kNameMaxWidth = 170;
constexpr int kLevelMaxWidth = 180;
constexpr uint32_t kRowFonts = 0x333;
constexpr uint32_t kRowPulses = 0xAA00000;  // one font and one spacing pulse
constexpr int kSlideSpeed = 0xA0000;
constexpr int kLeaveSpeed = 0x80000;
constexpr uint32_t kTitleFlags = 0xAAC0044;
constexpr uint16_t kTitleFill = 3, kTitleOutline = 0xFFFF;
constexpr uint32_t kTitleFonts = 0x30444;
constexpr uint32_t kMarkFlags = 0x80101800;
constexpr uint16_t kMarkDirections = 0x6;
constexpr int kPictureTextSize = 0;
constexpr uint32_t kHueStep = 36, kSaturation = 96, kFillValue = 24, kOutlineValue = 96;

// Start delays of one row's four elements.
struct Delays {
    // The functions below fill these by position, so the field order must match their braces.
    int score, level, name, rank;
};

// One row of an entry animation: the board row, its slide and its delays.
struct Entry {
    int row;
    uint32_t slide;
    Delays delays;
};

// The rightmost column has the longest way to go and sets off first. Row 2 gives score 20, level
// 60, name 80, rank 100.
Delays FromLeftDelays(int k) {
    return {10 * k, 10 * k + 40, 10 * k + 60, 10 * k + 80};
}
// Mirrored: the rank now travels farthest and leads. Row 0 gives rank 10, name 40, level 60, score
// 80.
Delays FromRightDelays(int k) {
    return {10 * k + 80, 10 * k + 60, 10 * k + 40, 10 * k + 10};
}
Delays Together(int d) {
    return {d, d, d, d};
}

// Even places hold rows 4 up to 0, odd places rows 5 down to 9. EntryOf picks the direction from
// that parity.
constexpr std::array<int, kHighScoreBoardRows> kMiddleOut = {4, 5, 3, 6, 2, 7, 1, 8, 0, 9};
// Outermost rows first, again with the upper half at even places, so Hide can send the halves to
// opposite sides by parity.
constexpr std::array<int, kHighScoreBoardRows> kLeaveOrder = {0, 9, 1, 8, 2, 7, 3, 6, 4, 5};

// Entry k of animation a (k = 0..9).
Entry EntryOf(int a, int k) {
    // Over k = 0..9 a case must yield each row exactly once, or Layout would leave a row without a
    // position.
    const bool even = k % 2 == 0;
    switch (a) {
        case 1:
            return {k, kMenuFromRight, FromRightDelays(k)};
        case 2:
            return even ? Entry{k, kMenuFromLeft, FromLeftDelays(k)}
                        : Entry{k, kMenuFromRight, FromRightDelays(k)};
        case 3:
            // The bottom row drops first: row 9 with delay 0, row 0 with delay 90, so no row has
            // to fall past one already in place.
            return {kHighScoreBoardRows - 1 - k, kMenuFromAbove, Together(10 * k)};
        case 4:
            return {k, kMenuFromBelow, Together(10 * k)};
        case 5:
            // Row 5 rises at 0 and row 4 drops at 10, then 6 at 20 and 3 at 30, until row 0 drops
            // at 90.
            return {kMiddleOut[k], even ? kMenuFromAbove : kMenuFromBelow,
                    Together(even ? 20 * (k / 2) + 10 : 20 * (k / 2))};
        default:
            return {k, kMenuFromLeft, FromLeftDelays(k)};
    }
}

// Saturation and value must each stay below 256, or they would spill into the field packed above
// them.
uint16_t Hsv(uint32_t hue, uint32_t saturation, uint32_t value) {
    uint16_t c = 0;
    HsvToRgb565(hue << 16 | saturation << 8 | value, &c);
    return c;
}

template <size_t N>
void CopyBounded(std::array<char, N>& to, const char* text, size_t most) {
    // Clearing first keeps the last byte zero, as at most N - 1 bytes follow. Null gives an empty
    // text, and an unterminated source is read no further than the bound. The source must not be
    // the destination itself.
    to.fill('\0');
    if (text != nullptr) std::memcpy(to.data(), text, strnlen(text, std::min(most, N - 1)));
}

void UpperCased(char* text) {
    SetLanguageLocale();
    UpperCaseInLanguage(text);
    RestoreLocale();
}

// A text the renderer refuses leaves an empty picture, never the last one.
void RenderPicture(int slot, const char* text) {
    std::vector<uint8_t>& picture = GameplayAssets.TextPictureTable[slot];
    if (picture.empty()) return;
    if (text[0] == '\0' ||
        TextRendererRender(text, picture.data(), picture.size(), kPictureTextSize) == 0)
        std::fill(picture.begin(), picture.end(), 0);
}

std::array<MenuText*, 4> ElementsOf(HighScoreRow& r) {
    return {&r.rank, &r.nameText, &r.levelText, &r.scoreText};
}

bool Moving(const MenuText& t) {
    return (t.flags & kMenuMovingMask) != 0;
}

void LayoutRow(const Entry& e) {
    HighScoreRow& r = ScoreBoard.rows[e.row];
    const int w = ScoreBoard.screenWidth, h = ScoreBoard.screenHeight;
    const int y = (h - kBlockHeight) / 2 + kRowPitch * e.row;
    // At 640 pixels wide the margin is 30, which puts the rank at 80, name at 100, level at 290
    // and score at 610.
    const int m = (w - kBlockWidth) / 2;
    const int rankX = m + kRankRight, nameX = m + kNameLeft, levelX = w - m - kLevelFromRight,
              scoreX = w - m;
    const bool vertical = (e.slide & (kMenuFromAbove | kMenuFromBelow)) != 0;
    const uint32_t flags = kRowPulses | e.slide;
    for (MenuText* t : ElementsOf(r)) t->Init(w, h);
    r.nameText.SetMaxWidth(kNameMaxWidth);
    r.levelText.SetMaxWidth(kLevelMaxWidth);

    const auto place = [&](MenuText& t, int x, int delay, bool rightAligned) {
        // Right alignment is requested here only for sideways slides; for vertical ones SetX
        // places the rank and score after their text is set.
        t.SetTarget(x, y, delay, rightAligned && !vertical ? kMenuRightAligned : 0);
    };
    place(r.scoreText, scoreX, e.delays.score, true);
    place(r.levelText, levelX, e.delays.level, false);
    place(r.nameText, nameX, e.delays.name, false);
    place(r.rank, rankX, e.delays.rank, true);
    r.rank.ShowFormatted(rankX, y, flags, r.fillColour, r.outlineColour, kRowFonts,
                         ScoreBoard.fontTable, "#%d", e.row + 1);
    // The token stands for the rendered picture, so a changed name needs a new picture before it
    // shows here.
    r.nameText.Show(nameX, y, flags, r.fillColour, r.outlineColour, kRowFonts, ScoreBoard.fontTable,
                    r.nameToken.data());
    r.levelText.Show(levelX, y, flags, r.fillColour, r.outlineColour, kRowFonts,
                     ScoreBoard.fontTable, r.levelLabel.data());
    r.scoreText.ShowFormatted(scoreX, y, flags, r.fillColour, r.outlineColour, kRowFonts,
                              ScoreBoard.fontTable, "%d", r.score);
    if (vertical) {
        r.rank.SetX(rankX);
        r.scoreText.SetX(scoreX);
    }
    for (MenuText* t : ElementsOf(r)) {
        if (!vertical) t->SetSpeed(kSlideSpeed, 0);
        t->edgeBlending = 0;
    }
}

void Layout(int animation) {
    if (animation < 0 || animation >= kHighScoreBoardAnimations) animation = 0;
    for (int k = 0; k < kHighScoreBoardRows; ++k) LayoutRow(EntryOf(animation, k));
    const int y0 = (ScoreBoard.screenHeight - kBlockHeight) / 2;
    ScoreBoard.title.Init(ScoreBoard.screenWidth, ScoreBoard.screenHeight);
    // Sideways entries have delays up to 170 and the title joins at 140; vertical ones end at 90
    // and the title follows at 110.
    ScoreBoard.title.SetTarget(0, y0 / 4, animation <= 2 ? 140 : 110, 0);
    ScoreBoard.title.Show(0, y0 / 4, kTitleFlags, kTitleFill, kTitleOutline, kTitleFonts,
                          ScoreBoard.fontTable, ScoreBoard.titleText.data());
    ScoreBoard.title.SetSpeed(0, kSlideSpeed);
    ScoreBoard.title.edgeBlending = 0;
}

void Leave(MenuText& t, uint32_t bit, int xSpeed, int ySpeed, int targetY, int delay) {
    t.flags |= bit;
    t.SetSpeed(xSpeed, ySpeed);
    t.targetY = targetY;
    t.startDelay = delay;
    t.edgeBlending = 0;
}

void Hide(int variant) {
    for (int k = 0; k < kHighScoreBoardRows; ++k) {
        HighScoreRow& r = ScoreBoard.rows[kLeaveOrder[k]];
        const bool even = k % 2 == 0;
        for (MenuText* t : ElementsOf(r)) {
            // The pairs leave 10 steps apart: rows 0 and 9 at 0, rows 4 and 5 at 40.
            if (variant == 0)
                Leave(*t, even ? kMenuOutLeft : kMenuOutRight, kLeaveSpeed, 0, t->targetY,
                      10 * (k / 2));
            else
                Leave(*t, even ? kMenuOutUp : kMenuOutDown, 0, kLeaveSpeed, -50, 10 * (k / 2));
        }
    }
    if (variant == 0)
        Leave(ScoreBoard.title, kMenuOutUp, 0, kLeaveSpeed, -50, 100);
    else
        Leave(ScoreBoard.title, kMenuOutUp, 0, kLeaveSpeed, -10, 0);
}

void Mark(int row) {
    HighScoreRow& r = ScoreBoard.rows[row];
    // There is one saved colour pair for the whole board, so a marked row must be unmarked before
    // the next Mark; otherwise the mark's own fill would be saved as the original.
    ScoreBoard.savedFill = r.nameText.fillColour;
    ScoreBoard.savedOutline = r.nameText.outlineColour;
    for (MenuText* t : ElementsOf(r)) {
        t->fillColour = 1;
        t->outlineColour = ScoreBoard.savedOutline;
        t->flags |= kMarkFlags;
        t->stopWord |= kMenuStopOnGreen;
        t->edgeBlending = 1;
        t->directionBits |= kMarkDirections;
    }
}

void Unmark(int row) {
    for (MenuText* t : ElementsOf(ScoreBoard.rows[row])) {
        t->fillColour = ScoreBoard.savedFill;
        t->outlineColour = ScoreBoard.savedOutline;
        t->edgeBlending = 0;
        t->flags &= ~kMenuShadow;
    }
}

bool AnyMoving() {
    if (Moving(ScoreBoard.title)) return true;
    for (HighScoreRow& r : ScoreBoard.rows)
        for (MenuText* t : ElementsOf(r))
            if (Moving(*t)) return true;
    return false;
}

}  // namespace

std::array<HighScoreRow, kHighScoreBoardRows> NewBoardRows() {
    std::array<HighScoreRow, kHighScoreBoardRows> rows{};
    for (HighScoreRow& r : rows) {
        CopyBounded(r.name, "VARNHOLT", kHighScoreBoardNameChars);
        r.level = 1;
        r.score = 210000;
    }
    return rows;
}

HighScoreBoardState ScoreBoard;

void HighScoreBoard::SetEntry(int row, const char* name, int level, int score) {
    // C++ remainders can be negative, hence the second step: row -1 becomes 9 and row 10 becomes
    // 0.
    HighScoreRow& r =
        ScoreBoard.rows[((row % kHighScoreBoardRows) + kHighScoreBoardRows) % kHighScoreBoardRows];
    CopyBounded(r.name, name, kHighScoreBoardNameChars);
    UpperCased(r.name.data());
    r.level = level;
    r.score = score;
}

void HighScoreBoard::Open(int width, int height, FontTable fonts, const char* titleString) {
    ScoreBoard.screenWidth = width;
    ScoreBoard.screenHeight = height;
    ScoreBoard.fontTable = fonts;
    ScoreBoard.state = 0;
    ScoreBoard.currentRow = 0;
    CopyBounded(ScoreBoard.titleText, titleString, ScoreBoard.titleText.size() - 1);
    CopyBounded(ScoreBoard.levelLabelText, LanguageString(kStringLevelLabel),
                ScoreBoard.levelLabelText.size() - 1);
    UpperCased(ScoreBoard.levelLabelText.data());
    // Each row its own hue, and its name as a text picture.
    for (int i = 0; i < kHighScoreBoardRows; ++i) {
        HighScoreRow& r = ScoreBoard.rows[i];
        const uint32_t hue = kHueStep * static_cast<uint32_t>(i);
        r.fillColour = Hsv(hue, kSaturation, kFillValue);
        r.outlineColour = Hsv(hue, kSaturation, kOutlineValue);
        RenderPicture(kHighScoreNamePicture + i, r.name.data());
        // The extra 16 bytes hold the space, an int of up to 11 characters and the terminator.
        char level[kHighScoreBoardLabelBytes + 16];
        std::snprintf(level, sizeof level, "%s %d", ScoreBoard.levelLabelText.data(), r.level);
        RenderPicture(kHighScoreLevelPicture + i, level);
        MakeTextPictureToken(kHighScoreLevelPicture + i, r.levelLabel.data(), r.levelLabel.size());
        MakeTextPictureToken(kHighScoreNamePicture + i, r.nameToken.data(), r.nameToken.size());
    }
    // Shown with a random one of the animations.
    Run(BoardShowInput(GameRand() % kHighScoreBoardAnimations));
}

int HighScoreBoard::Run(int input) {
    // While the rows move input waits; at rest the board is shown or gone, or the marked row
    // passes the mark on.
    if (ScoreBoard.state != 0) {
        const bool moving = AnyMoving();
        if (!Moving(ScoreBoard.title)) ScoreBoard.title.edgeBlending = 1;
        if (moving) {
            // Input arriving during movement is dropped, not stored, so the caller has to send it
            // again.
            input = 0;
        } else if (ScoreBoard.state == kInputShow) {
            // The result is returned by one call only; later idle calls give kPanelBusy. That call
            // also ignores its input and skips the updates.
            ScoreBoard.state = 0;
            Trace("board rests");
            return kPanelShown;
        } else if (ScoreBoard.state == kInputFlyOut) {
            ScoreBoard.state = 0;
            Trace("board closed");
            return kPanelGone;
        } else if (ScoreBoard.state == kInputStep) {
            // The rank speaks for its row, since Mark gives the four elements the same flags. The
            // mark moves on once its colour steps are used up.
            if ((ScoreBoard.rows[ScoreBoard.currentRow].rank.flags & kMenuColourStepsMask) == 0) {
                Unmark(ScoreBoard.currentRow);
                if (ScoreBoard.currentRow == kHighScoreBoardRows - 1) {
                    ScoreBoard.state = 0;
                    return kPanelStepped;
                }
                ScoreBoard.currentRow += 1;
                Mark(ScoreBoard.currentRow);
            }
            // Only flying out may interrupt the marking; a repeated step input would start again
            // at row 0.
            if ((input & kInputFlyOut) == 0) input = 0;
        }
    }
    if (input & kInputFlyOut) {
        // Bit 12 chooses the exit: 0 sideways, 1 up and down. Flying out wins when several input
        // bits are set.
        Hide((input >> 12) & 1);
        ScoreBoard.state = kInputFlyOut;
        Trace("board flies out");
    } else if (input & kInputShow) {
        // Bits 9 to 11 carry the animation, so 0xA00 selects number 5.
        Layout((input >> 9) & 7);
        ScoreBoard.state = kInputShow;
    } else if (input & kInputStep) {
        ScoreBoard.currentRow = 0;
        Mark(0);
        ScoreBoard.state = kInputStep;
    }
    for (HighScoreRow& r : ScoreBoard.rows)
        for (MenuText* t : ElementsOf(r)) t->Update();
    ScoreBoard.title.Update();
    return kPanelBusy;
}

void HighScoreBoard::Draw() {
    for (HighScoreRow& r : ScoreBoard.rows) {
        r.scoreText.Draw();
        r.levelText.Draw();
        r.nameText.Draw();
        r.rank.Draw();
    }
    ScoreBoard.title.Draw();
}

void ResetHighScoreBoardState() {
    ScoreBoard.title.Init(640, 480);
    ScoreBoard.state = 0;
    ScoreBoard.screenWidth = 640;
    ScoreBoard.screenHeight = 480;
    ScoreBoard.currentRow = 0;
    ScoreBoard.savedFill = ScoreBoard.savedOutline = 0;
    ScoreBoard.fontTable = FontTable();
    ScoreBoard.titleText.fill('\0');
    ScoreBoard.levelLabelText.fill('\0');
    ScoreBoard.rows = NewBoardRows();
}
