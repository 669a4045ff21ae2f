// The MPEG decoder adapter of the music streams.
#pragma once

// minimal until its module lands
// Builds the decoder's tables once, from SoundInit.
void InitMusicDecoderTables();
