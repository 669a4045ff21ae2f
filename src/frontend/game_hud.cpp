#include "frontend/game_hud.h"

#include <array>
#include <cstddef>

// minimal until its module lands.
namespace {
struct HudState {
    std::array<int, 4> score{};
    std::array<int, 4> gain{};
    int mode = 0;
    int number = 0;
    int meter = 0;
    int setScoreCalls = 0;
    int updateCalls = 0;
    int setModeCalls = 0;
    int drainCalls = 0;
};
HudState Hud;
}  // namespace

void GameHud::SetScore(int score, int gain, int player) {
    Hud.score[static_cast<size_t>(player & 3)] = score;
    Hud.gain[static_cast<size_t>(player & 3)] = gain;
    Hud.setScoreCalls += 1;
}
void GameHud::Update(int) { Hud.updateCalls += 1; }
void GameHud::SetMode(int mode) {
    Hud.mode = mode;
    Hud.setModeCalls += 1;
}
void GameHud::SetNumber(int n) { Hud.number = n; }
void GameHud::AddBonus(int delta) {
    if ((Hud.meter < 9 && delta > 0) || (Hud.meter > 0 && delta < 0)) Hud.meter += delta;
    if (Hud.meter > 9) Hud.meter = 9;
    if (Hud.meter < 0) Hud.meter = 0;
}
void GameHud::DrainBonus() {
    Hud.drainCalls += 1;
    Hud.meter = 0;
}
void GameHud::ResetBonus() { Hud.meter = 0; }

int GameHud::ShownScore(int player) { return Hud.score[static_cast<size_t>(player & 3)]; }
int GameHud::LastGain(int player) { return Hud.gain[static_cast<size_t>(player & 3)]; }
int GameHud::Mode() { return Hud.mode; }
int GameHud::Number() { return Hud.number; }
int GameHud::BonusMeter() { return Hud.meter; }
int GameHud::SetScoreCalls() { return Hud.setScoreCalls; }
int GameHud::UpdateCalls() { return Hud.updateCalls; }
int GameHud::SetModeCalls() { return Hud.setModeCalls; }
int GameHud::DrainCalls() { return Hud.drainCalls; }
void GameHud::Reset() { Hud = HudState{}; }
