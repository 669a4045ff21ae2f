#include "frontend/screen_banner.h"

// minimal until its module lands.
int ScreenBanner::Run(int) { return 0; }
