// The tuning file GAME.CFG: read from the global archive at start-up, at every new game and
// when the difficulty rises. Its values live with their readers.
#pragma once

void LoadGameCfg();
