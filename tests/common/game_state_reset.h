// The whole game back to its start-up state, for the tests above the lower five libraries:
// every module's own reset, in one call. A fixture calls it and then sets only what its tests
// are about.
#pragma once

// Every module's reset: the front end, the network menus and messages, the game, the level
// tables, the play state, the display, the camera, sound and music, and the platform's input,
// window, profile and start-up state (screen size, archives, fonts). The null back ends' own
// controls (the manual clock, the recorded exits and boxes) are the test's, not the game's.
void ResetGameState();
