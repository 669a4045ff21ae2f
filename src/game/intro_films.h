// The two intro films before the main menu, as the render callback's state for them.
#pragma once

// Called every frame of that state: plays the two films in turn (a skip ends both), then marks
// the intro done.
void RunIntroFilms();
