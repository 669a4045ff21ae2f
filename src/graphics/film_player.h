// Film playback in the game window.
#pragma once

// 0 no film, 1 starting, 2 playing, 3 ended.
int FilmGetState();
