// The screen banner: the big captions of the game (time up, demo, level results, match
// results, pause, waiting for players, game over), up to three MenuText lines that fly in,
// rest and fly out on request; and the score popups that rise from every award. Run once per
// logic step, ScrollDraw once per rendered frame. One instance; main thread only.
#pragma once

#include <array>
#include <cstdint>

#include "frontend/language_strings.h"
#include "frontend/menu_text.h"
#include "frontend/screen_input.h"

constexpr int kScorePopupCount = 10;
constexpr int kBannerTextCount = 11;  // t0 .. t8, the name, t10
constexpr int kBannerNameIndex = 9;
constexpr int kBannerNameMax = 23;
// The picture the banner renders its upper-cased texts into (and the string that shows it).
constexpr int kBannerPicture = 110;
// The text renderer's face for them: the middle one, whose lines stand as tall as the banner
// pictures of the language archive and leave a margin at 640 x 480; the largest face made a
// line such as "A PLAYER HAS LEFT THE GAME" run from edge to edge.
constexpr int kBannerTextSize = 1;

// Banner types, shown with Run(BannerShow(type)).
constexpr int kBannerTimeUp = 1;
constexpr int kBannerDemo = 2;
constexpr int kBannerLevelResults = 3;
constexpr int kBannerMatchResults = 4;
constexpr int kBannerPause = 5;
constexpr int kBannerWaiting = 6;
constexpr int kBannerGameOver = 7;
constexpr int BannerShow(int type) {
    return kInputShow | type << kInputTypeShift;
}

class ScreenBanner {
public:
    // Stores the screen size, the fonts and the texts (the name at most 23 characters, the
    // others whole); no banner is up afterwards.
    static void Init(int width, int height, FontTable fonts, const char* t0, const char* t1,
                     const char* t2, const char* t3, const char* t4, const char* t5, const char* t6,
                     const char* t7, const char* t8, const char* name, const char* t10);
    // BannerShow(type): show a type (lost during a transition); kInputFlyOut: close it; 0:
    // animate. Answers the type whose fly-out has just ended, once, else 0.
    static int Run(int flags);
    // The 10 score popups made again for the screen size (all hidden).
    static void InitScorePopups(int width, int height);
    // A rising "%d" at (x, y) in the first free popup; kind 0 chooses by points.
    static void SpawnScorePopup(int x, int y, int points, int kind);
    // Moves the score popups by (dx, dy) and draws them and the banner.
    static void ScrollDraw(int dx, int dy);
};

struct ScreenBannerState {
    int screenWidth = 640, screenHeight = 480;
    FontTable fontTable;
    std::array<std::array<char, kLanguageStringBytes>, kBannerTextCount> texts{};
    uint8_t type = 0;
    std::array<MenuText, kScorePopupCount> popups{};
    MenuText a, b, c;
    int transition = 0;  // 0 idle, kInputShow flying in, kInputFlyOut flying out
    // The banner that waits for the other players of a network game is up.
    uint8_t WaitBannerShown = 0;
};
extern ScreenBannerState Banner;

// Init with the banner texts of the language and the given name in place of the best
// player's ("XXX" when there is none yet).
void InitScreenBanner(int width, int height, const char* name);
// The name a banner shows before the match results know the best player.
constexpr const char* kBannerNoName = "XXX";

// The banner as the program starts (tests).
void ResetScreenBannerState();
