// The tuning file GAME.CFG.
#pragma once

void LoadGameCfg();
