// The data-driven menu screen and its menu file.
#pragma once

#include <cstdint>

using MenuSoundCallback = void (*)(int event);

extern char MenuFileName[32];

class MenuScreen {
public:
    static void SetSoundCallback(MenuSoundCallback callback);
    static int Open(int width, int height, const char* fileName, const void* fonts,
                    const char* section);
    static void CloseFile();
    static void Draw();
    // minimal until its module lands: answers 0 (no path chosen).
    static int Run(int input);
    static void SetOptionValue(int page, int item, int value, int flag);
};
