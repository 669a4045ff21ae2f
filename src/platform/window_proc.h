// The main window procedure and the state it keeps.
#pragma once

// 1 while the game runs frames.
extern int AppActive;
