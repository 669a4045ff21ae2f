/*
 * Plays numbered sections of a file as animated pages, with what lasts between calls held in the
 * global Credits. Open loads the file, picks a section and makes the first Run call; later calls
 * to Run advance the animation by one step, and Draw paints it. Run moves through a small cycle:
 * Build reads a section and flies its parts in, a counter times the page at rest, FlyOut sends the
 * parts away, and once they are still Run goes on to the next section or returns kCreditsEnded.
 * Input that arrives during movement waits in pendingInput.
 */
#include "frontend/credits_screen.h"

#include <algorithm>
#include <cstdio>
#include <cstring>

#include "frontend/menu_text.h"
#include "platform/diagnostics.h"

CreditsScreenState Credits;

namespace {

// Together these three give 180 steps for up to three lines, 240 for four and 300 for five: two
// lines make 120, which is below the limit of 121, so they get the shortest page instead.
constexpr int kStepsPerLine = 60;
constexpr int kShortestPage = 180;
constexpr int kShortPageLimit = 121;
constexpr int kRowPitch = 34;
// Raises the title above the block. Build takes it off the common top and adds it back for the
// lines, so it moves the title alone.
constexpr int kBlockRaise = 30;
constexpr int kColumnOffset = 290;
constexpr int kShift = 10;
constexpr uint32_t kEvenLineFlags = 0xAA0000C;  // centred, from the right, pulses
constexpr uint32_t kOddLineFlags = 0xAA00014;   // centred, from the left, pulses
constexpr uint32_t kLineFonts = 0x333;
constexpr uint16_t kLineFill = 1, kLineOutline = 0xFFE0;
constexpr int kSlideSpeed = 0xA0000;
constexpr int kLeaveSpeed = 0x80000;
constexpr uint32_t kTitleFlags = 0xAA00044;
constexpr uint32_t kTitlePulse = 0x1;
constexpr uint32_t kTitlePulseFlags = 0x0011C000;
constexpr uint16_t kTitlePulseDirection = 0x80;
constexpr int kTitleRaisePerFont = 6;
// The number of characters in front of the digits, used to find the number in a section name. It
// has to change together with kSectionFormat.
constexpr int kSectionDigits = 7;  // "Credit_"
constexpr const char* kSectionFormat = "Credit_%02d";

MenuText& Title() {
    // The title has a fixed place behind the line elements, so it doesn't move when lineCount
    // changes.
    return Credits.elements[kCreditsTitleElement];
}

bool Moving(const MenuText& t) {
    return (t.flags & kMenuMovingMask) != 0;
}

// The title's font index, kept to the nine fonts.
int TitleFont() {
    // The font sits in the upper 16 bits: a titleFlag of 0x00030001 means font 3 with the lowest
    // flag bit set. Larger numbers from the file are cut to kMenuFontMax.
    return std::clamp(static_cast<int>(Credits.titleFlag >> 16), 0, kMenuFontMax);
}

void SetSection(int number) {
    // A negative number becomes 0. At least two digits are written, so 7 gives "Credit_07".
    Credits.sectionNumber = std::max(number, 0);
    std::snprintf(Credits.section.data(), Credits.section.size(), kSectionFormat,
                  Credits.sectionNumber);
}

// A number of the file: the first of its values, or the old value when the key is missing.
uint32_t FirstNumber(const char* key, uint32_t old) {
    // Putting the old value in first makes it the result when the key is missing. A page without
    // its own title colour or flag therefore keeps those of the page before it.
    int values[kCfgValueWords] = {static_cast<int>(old)};
    Credits.file.GetInts(Credits.section.data(), key, values);
    return static_cast<uint32_t>(values[0]);
}

void ReadSection() {
    const char* s = Credits.section.data();
    Credits.file.GetString(s, "Title", Credits.titleText.data(), Credits.titleText.size());
    Credits.titleColour = FirstNumber("TitleColor", Credits.titleColour);
    Credits.titleFlag = FirstNumber("TitleFlag", Credits.titleFlag);
    Credits.lineCount = 0;
    for (int n = 0; n < kCreditsLineCount; ++n) {
        MenuItemDef& line = Credits.lines[n];
        char key[24];
        std::snprintf(key, sizeof key, "Caption_%d", n);
        Credits.file.GetString(s, key, line.caption, sizeof line.caption);
        std::snprintf(key, sizeof key, "Flag_%d", n);
        int flags[kCfgValueWords] = {0};
        // Counts the "Flag_" keys, with or without a caption. Build shows the first lineCount
        // entries, so the keys need to run from 0 without gaps.
        if (Credits.file.GetInts(s, key, flags) != nullptr) Credits.lineCount += 1;
        line.flags = flags[0];
        line.fillColour = kLineFill;
        line.outlineColour = kLineOutline;
    }
}

void Build() {
    // Keeps the page timer in Run from firing until the new page has come to rest.
    Credits.CreditsPageShown = 0;
    ReadSection();
    Trace("credits %s", Credits.section.data());
    const int w = Credits.screenWidth, h = Credits.screenHeight;
    // Centres the block by its line count. Three lines on a height of 480 give (480 - 102) / 2 -
    // 30 = 159, so the first line stands at 189.
    const int top = (h - Credits.lineCount * kRowPitch) / 2 - kBlockRaise;
    int shift = 0;
    for (int i = 0; i < Credits.lineCount; ++i) {
        const MenuItemDef& line = Credits.lines[i];
        MenuText& t = Credits.elements[i];
        // The shift adds up: a marked line and those after it move down by 10, and a second marked
        // line moves the rest by 20.
        if (line.flags & kCreditsShiftDown) shift += kShift;
        const int y = top + kRowPitch * i + kBlockRaise + shift;
        uint32_t flags = i % 2 == 0 ? kEvenLineFlags : kOddLineFlags;
        int x = w / 2, alignment = 0;
        // With both column flags set, left wins. On a width of 640 the columns are at 30 and 610,
        // and the right one is aligned by its right edge.
        if (line.flags & kCreditsLeftColumn) {
            flags &= ~kMenuCentred;
            x = w / 2 - kColumnOffset;
        } else if (line.flags & kCreditsRightColumn) {
            flags &= ~kMenuCentred;
            x = w / 2 + kColumnOffset;
            alignment = kMenuRightAligned;
        }
        // Init clears the element for its new page, so target, text and speed are set after it.
        t.Init(w, h);
        t.SetTarget(x, y, 10 * i, alignment);
        t.Show(x, y, flags, line.fillColour, line.outlineColour, kLineFonts, Credits.fontTable,
               line.caption);
        t.SetSpeed(kSlideSpeed, 0);
        // Off while the element moves; Run switches it on once the element is still.
        t.edgeBlending = 0;
    }
    const int f = TitleFont();
    const int titleY = top - kTitleRaisePerFont * f;
    // The font index is repeated in three hex digits, as in kLineFonts. Font 3 gives 0x10333.
    const uint32_t fonts = static_cast<uint32_t>(f | f << 4 | f << 8) | 0x10000;
    uint32_t flags = kTitleFlags;
    // One number holds both colours: 0x0001FFE0 means fill 1 and outline 0xFFE0. A pulsing title
    // drops both below.
    uint16_t fill = static_cast<uint16_t>(Credits.titleColour >> 16);
    uint16_t outline = static_cast<uint16_t>(Credits.titleColour & 0xFFFF);
    if (Credits.titleFlag & kTitlePulse) {
        fill = outline = 0;
        flags |= kTitlePulseFlags;
    }
    MenuText& title = Title();
    title.Init(w, h);
    title.SetTarget(0, titleY, 10 * Credits.lineCount, 0);
    title.Show(0, titleY, flags, fill, outline, fonts, Credits.fontTable, Credits.titleText.data());
    if (Credits.titleFlag & kTitlePulse) title.directionBits |= kTitlePulseDirection;
    // The title moves up or down, the lines sideways, so the speed goes into the other argument.
    title.SetSpeed(0, kSlideSpeed);
    title.edgeBlending = 0;
    // Tells Run that a page is flying in.
    Credits.state = kInputShow;
}

void Leave(MenuText& t, uint32_t bit, int targetY, int delay) {
    t.flags |= bit;
    t.targetY = targetY;
    t.startDelay = delay;
    t.SetSpeed(0, kLeaveSpeed);
    t.edgeBlending = 0;
}

// The state stored here decides what Run does once the page is gone: kInputFlyOut ends the
// credits, kCreditsNextPageInput goes on.
void FlyOut(int input) {
    Credits.state = input;
    const int n = Credits.lineCount;
    for (int k = 0; k <= n - 1 - k; ++k) {
        Leave(Credits.elements[k], kMenuOutUp, -40, 10 * k);
        // For the middle line of an odd count both indexes are the same; without this test its way
        // up would be overwritten by the way down.
        if (n - 1 - k != k)
            Leave(Credits.elements[n - 1 - k], kMenuOutDown, Credits.screenHeight, 10 * k);
    }
    Leave(Title(), kMenuOutUp, -40, 1);
}

bool AnyMoving() {
    for (int i = 0; i < Credits.lineCount; ++i)
        if (Moving(Credits.elements[i])) return true;
    return Moving(Title());
}

void UpdateAll() {
    for (int i = 0; i < Credits.lineCount; ++i) Credits.elements[i].Update();
    Title().Update();
}

void InitElements() {
    // Covers the elements beyond lineCount too, so nothing of a longer page remains when a shorter
    // one follows.
    for (MenuText& t : Credits.elements) t.Init(Credits.screenWidth, Credits.screenHeight);
}

}  // namespace

int CreditsPageSteps(int lines) {
    const int t = lines * kStepsPerLine;
    return t < kShortPageLimit ? kShortestPage : t;
}

void CreditsScreen::Open(int width, int height, const char* fileName, FontTable fonts,
                         const char* first) {
    Credits.file.Load(fileName);
    Credits.fontTable = fonts;
    Credits.screenWidth = width;
    Credits.screenHeight = height;
    Credits.cursor = Credits.lineCount = Credits.state = Credits.frameCounter =
        Credits.pendingInput = 0;
    int number = 0;
    // The name must be longer than the prefix before its digits are read. A null or shorter name
    // starts at section 0, as does one whose digits can't be read.
    if (first != nullptr && std::strlen(first) > kSectionDigits)
        number = std::atoi(first + kSectionDigits);
    SetSection(number);
    InitElements();
    // Builds the first page at once and takes its first step, so Draw has something to show right
    // after Open.
    Run(kInputShow);
}

int CreditsScreen::Run(int input) {
    // A page shown for its time moves on as if the player asked.
    Credits.result = 0;
    Credits.frameCounter += 1;
    // Tests for equality, so the request is made once per page. The counter restarts when the page
    // comes to rest, and time spent flying in doesn't count.
    if (Credits.frameCounter == CreditsPageSteps(Credits.lineCount) && Credits.CreditsPageShown)
        input = kCreditsNextPageInput;
    // While the lines move input waits; at rest the page is shown, or the next one built.
    if (Credits.state != 0) {
        for (int i = 0; i < Credits.lineCount; ++i)
            if (!Moving(Credits.elements[i])) Credits.elements[i].edgeBlending = 1;
        if (!Moving(Title())) Title().edgeBlending = 1;
        if (AnyMoving()) {
            // A later input replaces an earlier one, so only the last request made during a
            // movement is kept.
            if (input != 0) Credits.pendingInput = input;
            input = 0;
        } else {
            // The last element has arrived: the page counts as shown and its time starts from 0.
            if (Credits.state == kInputShow) {
                Credits.state = 0;
                Credits.CreditsPageShown = 1;
                Credits.frameCounter = 0;
            } else if (Credits.state == kInputFlyOut || Credits.state == kCreditsNextPageInput) {
                Credits.CreditsPageShown = 0;
                InitElements();
                if (Credits.state == kInputFlyOut) return kCreditsEnded;
                // Read before Build overwrites the lines with the next section. Only the first
                // line's flag is looked at.
                const bool last = (Credits.lines[0].flags & kCreditsLastPage) != 0;
                SetSection(Credits.sectionNumber + 1);
                // A file without a page marked last ends where its sections do.
                if (last || Credits.pendingInput == kInputFlyOut ||
                    Credits.file.Find(Credits.section.data(), "") == 0) {
                    Credits.pendingInput = 0;
                    // Back to the first section, so the state doesn't stay on a section that may
                    // not exist.
                    SetSection(0);
                    return kCreditsEnded;
                }
                // The next page is built further down in this same call, so no step passes without
                // one.
                Credits.state = 0;
                input = kInputShow;
            }
            if (Credits.pendingInput != 0) {
                input = Credits.pendingInput;
                Credits.pendingInput = 0;
            }
        }
    }
    if (input & kInputFlyOut) {
        // kCreditsNextPageInput contains the kInputFlyOut bit, so the full value is compared to
        // tell them apart. Any other input with that bit becomes plain kInputFlyOut, which the
        // state test above recognises.
        FlyOut(input == kCreditsNextPageInput ? kCreditsNextPageInput : kInputFlyOut);
    } else if (input & kInputShow) {
        Build();
    }
    // Also runs in the call that built a page or started its way out, so the movement begins
    // without delay.
    UpdateAll();
    return Credits.result;
}

void CreditsScreen::Draw() {
    for (int i = 0; i < Credits.lineCount; ++i) Credits.elements[i].Draw();
    // The title is drawn last and lies over a line where they meet.
    Title().Draw();
}

void ResetCreditsScreenState() {
    Credits.CreditsShown = 0;
    Credits.CreditsPageShown = 0;
    Credits.cursor = Credits.lineCount = Credits.state = Credits.result = Credits.frameCounter =
        Credits.pendingInput = 0;
    Credits.screenWidth = 640;
    Credits.screenHeight = 480;
    Credits.titleColour = Credits.titleFlag = 0;
    Credits.fontTable = FontTable();
    Credits.titleText.fill('\0');
    SetSection(0);
    Credits.lines = {};
    Credits.file.Close();
    // Comes last because it passes on the screen size set above.
    InitElements();
}
