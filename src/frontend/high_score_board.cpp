#include "frontend/high_score_board.h"

#include <algorithm>
#include <cstdio>
#include <cstring>
#include <vector>

#include "frontend/menu_text.h"
#include "frontend/string_ids.h"
#include "game/gameplay_assets.h"
#include "graphics/text_renderer.h"
#include "platform/game_random.h"
#include "platform/setup_state.h"

// Start-up hands the board's keyboard a click sound that nothing plays yet.
void NameKeyboard::SetSoundCallback(MenuSoundCallback) {}
void PlayMenuClickSound(int) {}

MenuText HighScoreBoard::title;
int HighScoreBoard::state = 0;
int HighScoreBoard::screenWidth = 640, HighScoreBoard::screenHeight = 480;
int HighScoreBoard::currentRow = 0;
uint16_t HighScoreBoard::savedFill = 0, HighScoreBoard::savedOutline = 0;
FontTable HighScoreBoard::fontTable;
std::array<char, kHighScoreBoardTitleBytes> HighScoreBoard::titleText{};
std::array<char, kHighScoreBoardLabelBytes> HighScoreBoard::levelLabelText{};
namespace {

using B = HighScoreBoard;

constexpr int kRowPitch = 35;
constexpr int kBlockHeight = 310;
constexpr int kBlockWidth = 580;
constexpr int kRankRight = 50;
constexpr int kNameLeft = 70;
constexpr int kLevelFromRight = 320;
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
    int score, level, name, rank;
};

// One row of an entry animation: the board row, its slide and its delays.
struct Entry {
    int row;
    uint32_t slide;
    Delays delays;
};

Delays FromLeftDelays(int k) {
    return {10 * k, 10 * k + 40, 10 * k + 60, 10 * k + 80};
}
Delays FromRightDelays(int k) {
    return {10 * k + 80, 10 * k + 60, 10 * k + 40, 10 * k + 10};
}
Delays Together(int d) {
    return {d, d, d, d};
}

constexpr std::array<int, kHighScoreBoardRows> kMiddleOut = {4, 5, 3, 6, 2, 7, 1, 8, 0, 9};
constexpr std::array<int, kHighScoreBoardRows> kLeaveOrder = {0, 9, 1, 8, 2, 7, 3, 6, 4, 5};

// Entry k of animation a (k = 0..9).
Entry EntryOf(int a, int k) {
    const bool even = k % 2 == 0;
    switch (a) {
        case 1:
            return {k, kMenuFromRight, FromRightDelays(k)};
        case 2:
            return even ? Entry{k, kMenuFromLeft, FromLeftDelays(k)}
                        : Entry{k, kMenuFromRight, FromRightDelays(k)};
        case 3:
            return {kHighScoreBoardRows - 1 - k, kMenuFromAbove, Together(10 * k)};
        case 4:
            return {k, kMenuFromBelow, Together(10 * k)};
        case 5:
            return {kMiddleOut[k], even ? kMenuFromAbove : kMenuFromBelow,
                    Together(even ? 20 * (k / 2) + 10 : 20 * (k / 2))};
        default:
            return {k, kMenuFromLeft, FromLeftDelays(k)};
    }
}

uint16_t Hsv(uint32_t hue, uint32_t saturation, uint32_t value) {
    uint16_t c = 0;
    HsvToRgb565(hue << 16 | saturation << 8 | value, &c);
    return c;
}

template <size_t N>
void CopyBounded(std::array<char, N>& to, const char* text, size_t most) {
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
    HighScoreRow& r = B::rows[e.row];
    const int w = B::screenWidth, h = B::screenHeight;
    const int y = (h - kBlockHeight) / 2 + kRowPitch * e.row;
    const int m = (w - kBlockWidth) / 2;
    const int rankX = m + kRankRight, nameX = m + kNameLeft, levelX = w - m - kLevelFromRight,
              scoreX = w - m;
    const bool vertical = (e.slide & (kMenuFromAbove | kMenuFromBelow)) != 0;
    const uint32_t flags = kRowPulses | e.slide;
    for (MenuText* t : ElementsOf(r)) t->Init(w, h);
    r.nameText.SetMaxWidth(kNameMaxWidth);
    r.levelText.SetMaxWidth(kLevelMaxWidth);

    const auto place = [&](MenuText& t, int x, int delay, bool rightAligned) {
        t.SetTarget(x, y, delay, rightAligned && !vertical ? kMenuRightAligned : 0);
    };
    place(r.scoreText, scoreX, e.delays.score, true);
    place(r.levelText, levelX, e.delays.level, false);
    place(r.nameText, nameX, e.delays.name, false);
    place(r.rank, rankX, e.delays.rank, true);
    r.rank.ShowFormatted(rankX, y, flags, r.fillColour, r.outlineColour, kRowFonts, B::fontTable,
                         "#%d", e.row + 1);
    r.nameText.Show(nameX, y, flags, r.fillColour, r.outlineColour, kRowFonts, B::fontTable,
                    r.nameToken.data());
    r.levelText.Show(levelX, y, flags, r.fillColour, r.outlineColour, kRowFonts, B::fontTable,
                     r.levelLabel.data());
    r.scoreText.ShowFormatted(scoreX, y, flags, r.fillColour, r.outlineColour, kRowFonts,
                              B::fontTable, "%d", r.score);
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
    const int y0 = (B::screenHeight - kBlockHeight) / 2;
    B::title.Init(B::screenWidth, B::screenHeight);
    B::title.SetTarget(0, y0 / 4, animation <= 2 ? 140 : 110, 0);
    B::title.Show(0, y0 / 4, kTitleFlags, kTitleFill, kTitleOutline, kTitleFonts, B::fontTable,
                  B::titleText.data());
    B::title.SetSpeed(0, kSlideSpeed);
    B::title.edgeBlending = 0;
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
        HighScoreRow& r = B::rows[kLeaveOrder[k]];
        const bool even = k % 2 == 0;
        for (MenuText* t : ElementsOf(r)) {
            if (variant == 0)
                Leave(*t, even ? kMenuOutLeft : kMenuOutRight, kLeaveSpeed, 0, t->targetY,
                      10 * (k / 2));
            else
                Leave(*t, even ? kMenuOutUp : kMenuOutDown, 0, kLeaveSpeed, -50, 10 * (k / 2));
        }
    }
    if (variant == 0)
        Leave(B::title, kMenuOutUp, 0, kLeaveSpeed, -50, 100);
    else
        Leave(B::title, kMenuOutUp, 0, kLeaveSpeed, -10, 0);
}

void Mark(int row) {
    HighScoreRow& r = B::rows[row];
    B::savedFill = r.nameText.fillColour;
    B::savedOutline = r.nameText.outlineColour;
    for (MenuText* t : ElementsOf(r)) {
        t->fillColour = 1;
        t->outlineColour = B::savedOutline;
        t->flags |= kMarkFlags;
        t->stopWord |= kMenuStopOnGreen;
        t->edgeBlending = 1;
        t->directionBits |= kMarkDirections;
    }
}

void Unmark(int row) {
    for (MenuText* t : ElementsOf(B::rows[row])) {
        t->fillColour = B::savedFill;
        t->outlineColour = B::savedOutline;
        t->edgeBlending = 0;
        t->flags &= ~kMenuShadow;
    }
}

bool AnyMoving() {
    if (Moving(B::title)) return true;
    for (HighScoreRow& r : B::rows)
        for (MenuText* t : ElementsOf(r))
            if (Moving(*t)) return true;
    return false;
}

std::array<HighScoreRow, kHighScoreBoardRows> NewBoardRows() {
    std::array<HighScoreRow, kHighScoreBoardRows> rows{};
    for (HighScoreRow& r : rows) {
        CopyBounded(r.name, "VARNHOLT", kHighScoreBoardNameChars);
        r.level = 1;
        r.score = 210000;
    }
    return rows;
}

}  // namespace

std::array<HighScoreRow, kHighScoreBoardRows> HighScoreBoard::rows = NewBoardRows();

void HighScoreBoard::SetEntry(int row, const char* name, int level, int score) {
    HighScoreRow& r =
        rows[((row % kHighScoreBoardRows) + kHighScoreBoardRows) % kHighScoreBoardRows];
    CopyBounded(r.name, name, kHighScoreBoardNameChars);
    UpperCased(r.name.data());
    r.level = level;
    r.score = score;
}

void HighScoreBoard::Open(int width, int height, FontTable fonts, const char* titleString) {
    screenWidth = width;
    screenHeight = height;
    fontTable = fonts;
    state = 0;
    currentRow = 0;
    CopyBounded(titleText, titleString, titleText.size() - 1);
    CopyBounded(levelLabelText, LanguageString(kStringLevelLabel), levelLabelText.size() - 1);
    UpperCased(levelLabelText.data());
    // Each row its own hue, and its name as a text picture.
    for (int i = 0; i < kHighScoreBoardRows; ++i) {
        HighScoreRow& r = rows[i];
        const uint32_t hue = kHueStep * static_cast<uint32_t>(i);
        r.fillColour = Hsv(hue, kSaturation, kFillValue);
        r.outlineColour = Hsv(hue, kSaturation, kOutlineValue);
        RenderPicture(kHighScoreNamePicture + i, r.name.data());
        char level[kHighScoreBoardLabelBytes + 16];
        std::snprintf(level, sizeof level, "%s %d", levelLabelText.data(), r.level);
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
    if (state != 0) {
        const bool moving = AnyMoving();
        if (!Moving(title)) title.edgeBlending = 1;
        if (moving) {
            input = 0;
        } else if (state == kInputShow) {
            state = 0;
            Trace("board rests");
            return kPanelShown;
        } else if (state == kInputFlyOut) {
            state = 0;
            Trace("board closed");
            return kPanelGone;
        } else if (state == kInputStep) {
            if ((rows[currentRow].rank.flags & kMenuColourStepsMask) == 0) {
                Unmark(currentRow);
                if (currentRow == kHighScoreBoardRows - 1) {
                    state = 0;
                    return kPanelStepped;
                }
                currentRow += 1;
                Mark(currentRow);
            }
            if ((input & kInputFlyOut) == 0) input = 0;
        }
    }
    if (input & kInputFlyOut) {
        Hide((input >> 12) & 1);
        state = kInputFlyOut;
        Trace("board flies out");
    } else if (input & kInputShow) {
        Layout((input >> 9) & 7);
        state = kInputShow;
    } else if (input & kInputStep) {
        currentRow = 0;
        Mark(0);
        state = kInputStep;
    }
    for (HighScoreRow& r : rows)
        for (MenuText* t : ElementsOf(r)) t->Update();
    title.Update();
    return kPanelBusy;
}

void HighScoreBoard::Draw() {
    for (HighScoreRow& r : rows) {
        r.scoreText.Draw();
        r.levelText.Draw();
        r.nameText.Draw();
        r.rank.Draw();
    }
    title.Draw();
}

void ResetHighScoreBoardState() {
    HighScoreBoard::title.Init(640, 480);
    HighScoreBoard::state = 0;
    HighScoreBoard::screenWidth = 640;
    HighScoreBoard::screenHeight = 480;
    HighScoreBoard::currentRow = 0;
    HighScoreBoard::savedFill = HighScoreBoard::savedOutline = 0;
    HighScoreBoard::fontTable = FontTable();
    HighScoreBoard::titleText.fill('\0');
    HighScoreBoard::levelLabelText.fill('\0');
    HighScoreBoard::rows = NewBoardRows();
}
