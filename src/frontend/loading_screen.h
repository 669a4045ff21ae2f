// The loading screen.
#pragma once

class LoadingScreen {
public:
    static void Animate(int input);
    // minimal until its module lands: finishes at once (OnLoadingEvent(0)).
    static void Finish();
    static void SetProgress(int percent);
    static void Draw();
};

// minimal until its module lands
void OnLoadingEvent(int event);
