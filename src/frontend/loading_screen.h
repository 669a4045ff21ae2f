// The loading screen.
#pragma once

class LoadingScreen {
public:
    static void Animate(int input);
    static void SetProgress(int percent);
    static void Draw();
};
