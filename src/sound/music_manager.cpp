#include "sound/music_manager.h"

// minimal until its module lands: no music.
short AltMusicCounter = 0;

void UpdateMusicChannel5() {}
void UpdateMusicChannel6() {}
void ClearMusicChannelNames() {}
void PauseAllSounds() {}
void ResumeAllSounds() {}
