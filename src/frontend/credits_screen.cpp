#include "frontend/credits_screen.h"

#include <algorithm>
#include <cstdio>
#include <cstring>

#include "frontend/menu_text.h"
#include "platform/diagnostics.h"

uint8_t CreditsShown = 0;
uint8_t CreditsPageShown = 0;

int CreditsScreen::cursor = 0;
int CreditsScreen::lineCount = 0;
std::array<MenuText, kCreditsTitleElement + 1> CreditsScreen::elements;
CfgFile CreditsScreen::file;
int CreditsScreen::state = 0;
int CreditsScreen::screenWidth = 640, CreditsScreen::screenHeight = 480;
int CreditsScreen::result = 0;
uint32_t CreditsScreen::titleColour = 0;
uint32_t CreditsScreen::titleFlag = 0;
int CreditsScreen::frameCounter = 0;
int CreditsScreen::pendingInput = 0;
FontTable CreditsScreen::fontTable;
std::array<char, kCreditsTitleBytes> CreditsScreen::titleText{};
std::array<char, kCreditsSectionBytes> CreditsScreen::section{};
int CreditsScreen::sectionNumber = 0;
std::array<MenuItemDef, kCreditsLineCount> CreditsScreen::lines{};

namespace {

using C = CreditsScreen;

constexpr int kStepsPerLine = 60;
constexpr int kShortestPage = 180;
constexpr int kShortPageLimit = 121;
constexpr int kRowPitch = 34;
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
constexpr int kSectionDigits = 7;  // "Credit_"
constexpr const char* kSectionFormat = "Credit_%02d";

MenuText& Title() {
    return C::elements[kCreditsTitleElement];
}

bool Moving(const MenuText& t) {
    return (t.flags & kMenuMovingMask) != 0;
}

// The title's font index, kept to the nine fonts.
int TitleFont() {
    return std::clamp(static_cast<int>(C::titleFlag >> 16), 0, kMenuFontMax);
}

void SetSection(int number) {
    C::sectionNumber = std::max(number, 0);
    std::snprintf(C::section.data(), C::section.size(), kSectionFormat, C::sectionNumber);
}

// A number of the file: the first of its values, or the old value when the key is missing.
uint32_t FirstNumber(const char* key, uint32_t old) {
    int values[kCfgValueWords] = {static_cast<int>(old)};
    C::file.GetInts(C::section.data(), key, values);
    return static_cast<uint32_t>(values[0]);
}

void ReadSection() {
    const char* s = C::section.data();
    C::file.GetString(s, "Title", C::titleText.data(), C::titleText.size());
    C::titleColour = FirstNumber("TitleColor", C::titleColour);
    C::titleFlag = FirstNumber("TitleFlag", C::titleFlag);
    C::lineCount = 0;
    for (int n = 0; n < kCreditsLineCount; ++n) {
        MenuItemDef& line = C::lines[n];
        char key[24];
        std::snprintf(key, sizeof key, "Caption_%d", n);
        C::file.GetString(s, key, line.caption, sizeof line.caption);
        std::snprintf(key, sizeof key, "Flag_%d", n);
        int flags[kCfgValueWords] = {0};
        if (C::file.GetInts(s, key, flags) != nullptr) C::lineCount += 1;
        line.flags = flags[0];
        line.fillColour = kLineFill;
        line.outlineColour = kLineOutline;
    }
}

void Build() {
    CreditsPageShown = 0;
    ReadSection();
    Trace("credits %s", C::section.data());
    const int w = C::screenWidth, h = C::screenHeight;
    const int top = (h - C::lineCount * kRowPitch) / 2 - kBlockRaise;
    int shift = 0;
    for (int i = 0; i < C::lineCount; ++i) {
        const MenuItemDef& line = C::lines[i];
        MenuText& t = C::elements[i];
        if (line.flags & kCreditsShiftDown) shift += kShift;
        const int y = top + kRowPitch * i + kBlockRaise + shift;
        uint32_t flags = i % 2 == 0 ? kEvenLineFlags : kOddLineFlags;
        int x = w / 2, alignment = 0;
        if (line.flags & kCreditsLeftColumn) {
            flags &= ~kMenuCentred;
            x = w / 2 - kColumnOffset;
        } else if (line.flags & kCreditsRightColumn) {
            flags &= ~kMenuCentred;
            x = w / 2 + kColumnOffset;
            alignment = kMenuRightAligned;
        }
        t.Init(w, h);
        t.SetTarget(x, y, 10 * i, alignment);
        t.Show(x, y, flags, line.fillColour, line.outlineColour, kLineFonts, C::fontTable,
               line.caption);
        t.SetSpeed(kSlideSpeed, 0);
        t.edgeBlending = 0;
    }
    const int f = TitleFont();
    const int titleY = top - kTitleRaisePerFont * f;
    const uint32_t fonts = static_cast<uint32_t>(f | f << 4 | f << 8) | 0x10000;
    uint32_t flags = kTitleFlags;
    uint16_t fill = static_cast<uint16_t>(C::titleColour >> 16);
    uint16_t outline = static_cast<uint16_t>(C::titleColour & 0xFFFF);
    if (C::titleFlag & kTitlePulse) {
        fill = outline = 0;
        flags |= kTitlePulseFlags;
    }
    MenuText& title = Title();
    title.Init(w, h);
    title.SetTarget(0, titleY, 10 * C::lineCount, 0);
    title.Show(0, titleY, flags, fill, outline, fonts, C::fontTable, C::titleText.data());
    if (C::titleFlag & kTitlePulse) title.directionBits |= kTitlePulseDirection;
    title.SetSpeed(0, kSlideSpeed);
    title.edgeBlending = 0;
    C::state = kInputShow;
}

void Leave(MenuText& t, uint32_t bit, int targetY, int delay) {
    t.flags |= bit;
    t.targetY = targetY;
    t.startDelay = delay;
    t.SetSpeed(0, kLeaveSpeed);
    t.edgeBlending = 0;
}

void FlyOut(int input) {
    C::state = input;
    const int n = C::lineCount;
    for (int k = 0; k <= n - 1 - k; ++k) {
        Leave(C::elements[k], kMenuOutUp, -40, 10 * k);
        if (n - 1 - k != k) Leave(C::elements[n - 1 - k], kMenuOutDown, C::screenHeight, 10 * k);
    }
    Leave(Title(), kMenuOutUp, -40, 1);
}

bool AnyMoving() {
    for (int i = 0; i < C::lineCount; ++i)
        if (Moving(C::elements[i])) return true;
    return Moving(Title());
}

void UpdateAll() {
    for (int i = 0; i < C::lineCount; ++i) C::elements[i].Update();
    Title().Update();
}

void InitElements() {
    for (MenuText& t : C::elements) t.Init(C::screenWidth, C::screenHeight);
}

}  // namespace

int CreditsPageSteps(int lines) {
    const int t = lines * kStepsPerLine;
    return t < kShortPageLimit ? kShortestPage : t;
}

void CreditsScreen::Open(int width, int height, const char* fileName, FontTable fonts,
                         const char* first) {
    file.Load(fileName);
    fontTable = fonts;
    screenWidth = width;
    screenHeight = height;
    cursor = lineCount = state = frameCounter = pendingInput = 0;
    int number = 0;
    if (first != nullptr && std::strlen(first) > kSectionDigits)
        number = std::atoi(first + kSectionDigits);
    SetSection(number);
    InitElements();
    Run(kInputShow);
}

int CreditsScreen::Run(int input) {
    // A page shown for its time moves on as if the player asked.
    result = 0;
    frameCounter += 1;
    if (frameCounter == CreditsPageSteps(lineCount) && CreditsPageShown)
        input = kCreditsNextPageInput;
    // While the lines move input waits; at rest the page is shown, or the next one built.
    if (state != 0) {
        for (int i = 0; i < lineCount; ++i)
            if (!Moving(elements[i])) elements[i].edgeBlending = 1;
        if (!Moving(Title())) Title().edgeBlending = 1;
        if (AnyMoving()) {
            if (input != 0) pendingInput = input;
            input = 0;
        } else {
            if (state == kInputShow) {
                state = 0;
                CreditsPageShown = 1;
                frameCounter = 0;
            } else if (state == kInputFlyOut || state == kCreditsNextPageInput) {
                CreditsPageShown = 0;
                InitElements();
                if (state == kInputFlyOut) return kCreditsEnded;
                const bool last = (lines[0].flags & kCreditsLastPage) != 0;
                SetSection(sectionNumber + 1);
                // A file without a page marked last ends where its sections do.
                if (last || pendingInput == kInputFlyOut || file.Find(section.data(), "") == 0) {
                    pendingInput = 0;
                    SetSection(0);
                    return kCreditsEnded;
                }
                state = 0;
                input = kInputShow;
            }
            if (pendingInput != 0) {
                input = pendingInput;
                pendingInput = 0;
            }
        }
    }
    if (input & kInputFlyOut) {
        FlyOut(input == kCreditsNextPageInput ? kCreditsNextPageInput : kInputFlyOut);
    } else if (input & kInputShow) {
        Build();
    }
    UpdateAll();
    return result;
}

void CreditsScreen::Draw() {
    for (int i = 0; i < lineCount; ++i) elements[i].Draw();
    Title().Draw();
}

void ResetCreditsScreenState() {
    CreditsShown = 0;
    CreditsPageShown = 0;
    C::cursor = C::lineCount = C::state = C::result = C::frameCounter = C::pendingInput = 0;
    C::screenWidth = 640;
    C::screenHeight = 480;
    C::titleColour = C::titleFlag = 0;
    C::fontTable = FontTable();
    C::titleText.fill('\0');
    SetSection(0);
    C::lines = {};
    C::file.Close();
    InitElements();
}
