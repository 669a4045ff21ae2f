// The music manager: two cross-fading music channels and the sound pause.
#pragma once

#include <cstdint>

extern short AltMusicCounter;

void UpdateMusicChannel5();
void UpdateMusicChannel6();
// Forgets the current and requested pieces of both music channels.
void ClearMusicChannelNames();
void PauseAllSounds();
void ResumeAllSounds();
