#include "frontend/screen_banner.h"

// minimal until its module lands.
uint8_t WaitBannerShown = 0;

namespace {
int PopupsSpawned = 0;
ScorePopupShown Last;
}  // namespace

int ScreenBanner::Run(int) { return 0; }
void ScreenBanner::ScrollDraw(int, int) {}

void ScreenBanner::SpawnScorePopup(int x, int y, int points, int kind) {
    PopupsSpawned += 1;
    Last = ScorePopupShown{x, y, points, kind};
}

int ScreenBanner::PopupCount() { return PopupsSpawned; }
ScorePopupShown ScreenBanner::LastPopup() { return Last; }
void ScreenBanner::ResetPopups() {
    PopupsSpawned = 0;
    Last = ScorePopupShown{};
}

// minimal until its module lands
namespace {
int Inits = 0;
int PopupInits = 0;
}  // namespace
void ScreenBanner::Init(int, int) { Inits += 1; }
void ScreenBanner::InitScorePopups(int, int) { PopupInits += 1; }
int ScreenBanner::InitCount() { return Inits; }
int ScreenBanner::PopupInitCount() { return PopupInits; }
