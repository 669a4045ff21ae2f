#include "sound/music_decoder.h"

// minimal until its module lands
void InitMusicDecoderTables() {}
