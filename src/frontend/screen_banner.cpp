#include "frontend/screen_banner.h"

// minimal until its module lands.
int ScreenBanner::Run(int) { return 0; }
// minimal until its module lands
uint8_t WaitBannerShown = 0;
void ScreenBanner::ScrollDraw(int, int) {}
