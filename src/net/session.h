// The roles of this machine in a game.
#pragma once

#include <cstdint>

// minimal until its module lands
extern uint8_t SinglePlayerFlag;
extern uint8_t NetIsHost;
