#include "game/level_flow.h"

#include "graphics/frame_pacing.h"

// minimal until its module lands
int LevelNumber = -1;
int GameMode = 0;
uint8_t BonusFromArcade = 0;

// minimal until its module lands
unsigned char LoadingMessagePump(const char*, int, int) {
    FrameTick();
    return 0;
}
