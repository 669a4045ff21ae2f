// The tuning file GAME.CFG.
#pragma once

#include <array>

void LoadGameCfg();

// minimal until its module lands
struct NetRatioTable {
    std::array<float, 3> chickens;
    std::array<float, 3> ammunition;
    std::array<float, 3> players;
};
extern NetRatioTable NetRatios;
