#include "graphics/film_player.h"

// minimal until its module lands: no film ever plays.
int FilmGetState() { return 0; }
