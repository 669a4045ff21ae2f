#include "platform/startup.h"

// minimal until its module lands
int ScreenWidth = 640;
int ScreenHeight = 480;
