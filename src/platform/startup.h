// Start-up, main loop and shutdown of the program.
#pragma once

// minimal until its module lands: the game resolution.
extern int ScreenWidth;
extern int ScreenHeight;
