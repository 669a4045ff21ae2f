/*
 * Shows five label and value rows and a title, and drives them through flying in, an optional step
 * through the values and flying out. Open copies the texts, works out the values and colours and
 * starts the entry; from then on Run advances the animation call by call and Draw paints it. The
 * state field holds the input whose animation is running, or 0 at rest, and an input given while
 * it is not 0 is dropped. A flight ends only when the title, the labels and the values have all
 * stopped.
 */
#include "frontend/level_stats_screen.h"

#include <algorithm>
#include <cstdio>
#include <cstring>

#include "frontend/high_score_board.h"
#include "frontend/menu_text.h"

LevelStatsScreenState LevelStats;

namespace {

constexpr int kRowPitch = 35;
constexpr int kBlockHeight = 255;
constexpr int kBlockWidth = 530;
constexpr uint32_t kLabelFlags = 0xAA00008;  // from the right, one font and one spacing pulse
constexpr uint32_t kValueFlags = 0xAA00010;  // from the left
constexpr uint32_t kRowFonts = 0x333;
constexpr uint16_t kValueOutline = 0xFFE0;
constexpr uint32_t kTitleFlags = 0xAAC0044;
constexpr uint16_t kTitleFill = 3, kTitleOutline = 0xFFFF;
constexpr uint32_t kTitleFonts = 0x30777;
constexpr int kTitleDelay = 50;
constexpr int kLeaveSpeed = 0x80000;
constexpr uint32_t kMarkFlags = 0x80083000;
constexpr uint32_t kColourStep = 1u << kMenuColourStepsShift;
constexpr uint32_t kHueStep = 67, kSaturation = 96, kFillValue = 24, kOutlineValue = 96;
constexpr int kPercentRow = 2, kScoreRow = 3, kTimeRow = 4;

// The title borrows the label of the extra row behind the five statistics, so loops over all rows
// move and test it with the others. The value text of that row is never set up, which is why those
// loops leave it out.
MenuText& Title() {
    return LevelStats.rows[kLevelStatsRowCount].label;
}

template <size_t N>
void CopyBounded(std::array<char, N>& to, const char* text) {
    // Zeroing the whole array and copying at most N - 1 bytes leaves a terminator in every case:
    // the 8-byte time keeps 7 bytes, and null gives an empty text.
    to.fill('\0');
    if (text != nullptr) std::memcpy(to.data(), text, strnlen(text, N - 1));
}

bool Moving(const MenuText& t) {
    return (t.flags & kMenuMovingMask) != 0;
}

void Show() {
    const int w = LevelStats.screenWidth, h = LevelStats.screenHeight;
    // On a 640 x 480 screen y0 is (480 - 255) / 2 = 112. The rows then stand at y 112, 147, 182,
    // 217 and 252, the labels at x 55, the right-aligned values at x 585 and the title at y 112 /
    // 4 = 28.
    const int y0 = (h - kBlockHeight) / 2;
    for (int i = 0; i < kLevelStatsRowCount; ++i) {
        LevelStatsRow& r = LevelStats.rows[i];
        const int y = y0 + kRowPitch * i;
        r.label.Init(w, h);
        r.label.SetTarget((w - kBlockWidth) / 2, y, 0, 0);
        r.label.Show((w - kBlockWidth) / 2, y, kLabelFlags, r.fillColour, r.outlineColour,
                     kRowFonts, LevelStats.fontTable, LevelStats.labels[i].data());
        char value[kLevelStatsTextBytes];
        LevelStatsValueText(i, value, sizeof value);
        r.valueText.Init(w, h);
        r.valueText.SetTarget((w + kBlockWidth) / 2, y, 1, kMenuRightAligned);
        r.valueText.Show((w + kBlockWidth) / 2, y, kValueFlags, r.fillColour, kValueOutline,
                         kRowFonts, LevelStats.fontTable, value);
        // Edge blending stays off while a text flies; Run turns it on for each text that has come
        // to rest.
        r.label.edgeBlending = 0;
        r.valueText.edgeBlending = 0;
    }
    MenuText& t = Title();
    t.Init(w, h);
    t.SetTarget(0, y0 / 4, kTitleDelay, 0);
    t.Show(0, y0 / 4, kTitleFlags, kTitleFill, kTitleOutline, kTitleFonts, LevelStats.fontTable,
           LevelStats.title.data());
    t.edgeBlending = 0;
    LevelStats.state = kInputShow;
}

void Leave(MenuText& t, uint32_t bit, int targetY) {
    t.flags |= bit;
    t.targetY = targetY;
    t.SetSpeed(0, kLeaveSpeed);
    t.edgeBlending = 0;
}

// The title and the labels leave over the top edge and the values over the bottom edge. The state
// set at the end lets Run answer kPanelGone once all of them have stopped.
void Hide() {
    Leave(Title(), kMenuOutUp, -50);
    for (int i = 0; i < kLevelStatsRowCount; ++i) {
        LevelStatsRow& r = LevelStats.rows[i];
        Leave(r.label, kMenuOutUp, -40);
        Leave(r.valueText, kMenuOutDown, LevelStats.screenHeight);
    }
    LevelStats.state = kInputFlyOut;
}

// The saved colours have a single place for the whole screen, so only one row may be marked at a
// time. Marking a second row before Unmark would lose the first row's colours.
void Mark(int row) {
    MenuText& v = LevelStats.rows[row].valueText;
    LevelStats.savedFill = v.fillColour;
    LevelStats.savedOutline = v.outlineColour;
    v.fillColour = 1;
    v.outlineColour = LevelStats.savedOutline;
    v.flags |= kMarkFlags;
    v.stopWord |= kMenuStopOnGreen;
}

void Unmark(int row) {
    MenuText& v = LevelStats.rows[row].valueText;
    v.fillColour = LevelStats.savedFill;
    v.outlineColour = LevelStats.savedOutline;
    v.flags &= ~kMenuShadow;
}

void UpdateAll() {
    for (LevelStatsRow& r : LevelStats.rows) {
        r.label.Update();
        if (&r != &LevelStats.rows[kLevelStatsRowCount]) r.valueText.Update();
    }
}

}  // namespace

int HitPercentage(int a, int b) {
    if (a == 0) return 0;
    // The product is taken in 64 bits because b * 100 leaves the int range once b passes 21474836.
    // With a = 3 and b = 2 the result is 200 / 3 = 66.
    return static_cast<int>(static_cast<int64_t>(b) * 100 / a);
}

void LevelStatsValueText(int row, char* out, size_t outSize) {
    // The clamp covers only this lookup. The choice of format below uses the row as given, so a
    // row outside 0 to 4 prints the plain value of the nearest row. A score of 1200 with an extra
    // of 300 reads 1200(300).
    const int value = LevelStats.rows[std::clamp(row, 0, kLevelStatsRowCount - 1)].value;
    if (row == kPercentRow)
        std::snprintf(out, outSize, "%d%%%%", value);  // "%%" shows as one '%'
    else if (row == kScoreRow && LevelStats.extra != 0)
        std::snprintf(out, outSize, "%d(%d)", value, LevelStats.extra);
    else if (row == kTimeRow)
        std::snprintf(out, outSize, "%s", LevelStats.timeText.data());
    else
        std::snprintf(out, outSize, "%d", value);
}

void LevelStatsScreen::Open(int width, int height, FontTable fonts, const char* titleText,
                            const char* label0, const char* label1, const char* label2,
                            const char* label3, const char* label4, int a, int b, int c,
                            int extraValue, const char* time) {
    LevelStats.screenWidth = width;
    LevelStats.screenHeight = height;
    LevelStats.fontTable = fonts;
    LevelStats.state = 0;
    LevelStats.currentRow = 0;
    LevelStats.extra = extraValue;
    CopyBounded(LevelStats.title, titleText);
    const std::array<const char*, kLevelStatsRowCount> given = {label0, label1, label2, label3,
                                                                label4};
    for (size_t i = 0; i < given.size(); ++i) CopyBounded(LevelStats.labels[i], given[i]);
    CopyBounded(LevelStats.timeText, time);
    // The last value is a filler: the time row takes its text from timeText.
    const std::array<int, kLevelStatsRowCount> values = {a, b, HitPercentage(a, b), c, 0};
    for (int i = 0; i < kLevelStatsRowCount; ++i) {
        LevelStatsRow& r = LevelStats.rows[i];
        r.value = values[i];
        // Hue, saturation and value are packed from bits 16, 8 and 0 upward. Row 2 has hue 134
        // (0x86), which gives 0x866018 for the fill and 0x866060 for the outline: same hue, higher
        // value.
        const uint32_t hue = kHueStep * static_cast<uint32_t>(i);
        HsvToRgb565(hue << 16 | kSaturation << 8 | kFillValue, &r.fillColour);
        HsvToRgb565(hue << 16 | kSaturation << 8 | kOutlineValue, &r.outlineColour);
    }
    // The state must be 0 by now, or Run would drop this input as part of a running animation.
    // Texts, values and colours must be in place as well, since Show uses them at once.
    Run(kInputShow);
}

int LevelStatsScreen::Run(int input) {
    // While the rows move input waits; at rest the screen is shown or gone, or the marked row
    // passes the mark on.
    if (LevelStats.state != 0) {
        bool moving = false;
        for (size_t i = 0; i < LevelStats.rows.size(); ++i) {
            LevelStatsRow& r = LevelStats.rows[i];
            if (!Moving(r.label)) r.label.edgeBlending = 1;
            moving = moving || Moving(r.label);
            if (i == kLevelStatsRowCount) continue;
            if (!Moving(r.valueText)) r.valueText.edgeBlending = 1;
            moving = moving || Moving(r.valueText);
        }
        // A marked row is done when nothing moves and its colour-step bit is clear. Unmark has to
        // run before currentRow changes, because the saved colours belong to the old row. After
        // row 4 the state returns to 0 and the answer is kPanelStepped.
        if (LevelStats.state == kInputStep) {
            if (!moving &&
                (LevelStats.rows[LevelStats.currentRow].valueText.flags & kColourStep) == 0) {
                Unmark(LevelStats.currentRow);
                if (LevelStats.currentRow == kLevelStatsRowCount - 1) {
                    LevelStats.state = 0;
                    return kPanelStepped;
                }
                LevelStats.currentRow += 1;
                Mark(LevelStats.currentRow);
            }
            UpdateAll();
            return kPanelBusy;
        }
        if (moving) {
            input = 0;
        } else if (LevelStats.state == kInputShow) {
            // Clearing the state makes this a one-time answer: a following Run with 0 gives
            // kPanelBusy. An input passed in this very call is not acted on and must be given
            // again.
            LevelStats.state = 0;
            return kPanelShown;
        } else if (LevelStats.state == kInputFlyOut) {
            LevelStats.state = 0;
            return kPanelGone;
        }
    }
    // The inputs are tested as bits, fly-out first, so of several set together only the first in
    // this order counts.
    if (input & kInputFlyOut) {
        Hide();
    } else if (input & kInputShow) {
        Show();
    } else if (input & kInputStep) {
        LevelStats.currentRow = 0;
        Mark(0);
        LevelStats.state = kInputStep;
    }
    UpdateAll();
    return kPanelBusy;
}

void LevelStatsScreen::Draw() {
    for (int i = 0; i < kLevelStatsRowCount; ++i) {
        LevelStatsRow& r = LevelStats.rows[i];
        r.label.Draw();
        r.valueText.Draw();
    }
    Title().Draw();
}

void ResetLevelStatsScreenState() {
    LevelStats = LevelStatsScreenState{};
}
