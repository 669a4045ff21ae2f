// The loading screen.
#pragma once

#include <array>

class Sprite;

// A gauge bar: a sprite whose picture shows a percentage.
class GaugeBar {
public:
    void Fill(int percent);
    Sprite* sprite = nullptr;
};
constexpr int kBossGaugeCount = 5;
extern std::array<GaugeBar, kBossGaugeCount> BossGaugeBars;

class LoadingScreen {
public:
    static void Animate(int input);
    static void SetProgress(int percent);
    static void Draw();
};
