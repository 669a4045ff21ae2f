// The credits: pages of up to five animated lines under a title, one section of "CREDITS.CFG"
// (language archive) at a time, "Credit_00" and on. A page stays for a time that grows with
// its lines, flies out and gives way to the next, until a page marked last. One instance;
// main thread only.
#pragma once

#include <array>
#include <cstdint>

#include "frontend/menu_screen.h"
#include "frontend/menu_text.h"
#include "frontend/screen_input.h"
#include "platform/cfg_file.h"

constexpr const char* kCreditsFileName = "CREDITS.CFG";
constexpr const char* kCreditsFirstSection = "Credit_00";
constexpr int kCreditsLineCount = 5;
constexpr int kCreditsTitleElement = 6;
constexpr int kCreditsTitleBytes = 32;
constexpr int kCreditsSectionBytes = 20;  // "Credit_" and any int
// The request the screen gives itself at the end of a page.
constexpr int kCreditsNextPageInput = kInputFlyOut | kInputUp;
constexpr int kCreditsEnded = 0x10000000;
// Line flags of the file.
constexpr int kCreditsLeftColumn = 0x100;
constexpr int kCreditsRightColumn = 0x200;
constexpr int kCreditsShiftDown = 0x400;
constexpr int kCreditsLastPage = 0x1000;

class CreditsScreen {
public:
    // Loads the file, starts at section and flies its page in.
    static void Open(int width, int height, const char* fileName, FontTable fonts,
                     const char* section);
    // kInputShow, kInputFlyOut or 0 (kCreditsNextPageInput the screen gives itself);
    // 0 while running, kCreditsEnded once the credits are over.
    static int Run(int input);
    static void Draw();
};

struct CreditsScreenState {
    int cursor = 0;
    int lineCount = 0;  // the "Flag_" keys present in the section, 0..5
    std::array<MenuText, kCreditsTitleElement + 1> elements{};
    CfgFile file;
    int state = 0;  // 0 showing, 8 flying in, 16 or 17 flying out
    int screenWidth = 640, screenHeight = 480;
    int result = 0;
    uint32_t titleColour = 0;  // fill << 16 | outline
    uint32_t titleFlag = 0;
    int frameCounter = 0;
    int pendingInput = 0;
    FontTable fontTable;
    std::array<char, kCreditsTitleBytes> titleText{};
    std::array<char, kCreditsSectionBytes> section{};
    int sectionNumber = 0;
    std::array<MenuItemDef, kCreditsLineCount> lines{};
    uint8_t CreditsShown = 0;
    // 1 while a page is fully on screen.
    uint8_t CreditsPageShown = 0;
};
extern CreditsScreenState Credits;

// Steps a page of n lines stays once it has flown in.
int CreditsPageSteps(int lines);

void ResetCreditsScreenState();
