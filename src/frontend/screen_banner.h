// The screen banner that flies in and out over play.
#pragma once

class ScreenBanner {
public:
    static int Run(int input);
};
