// Level resources: counted archive loads, level sounds, and the utilities of level building.
#pragma once

int LoadPakFileCounted(int archive, const char* name, void* buffer);
int LoadSoundFrom(int archive, const char* name);

// A message box with an OK button and no owner window; returns when it is closed.
void ShowMessageBox(const char* text, const char* caption);
// Between the two bounds: a + GameRand() mod (b - a + 1) in a single-player game, the
// smaller bound in a network game (every peer builds the same level).
int RandomRange(int a, int b);
