// The loading screen.
#pragma once

class LoadingScreen {
public:
    static void Animate(int input);
};
