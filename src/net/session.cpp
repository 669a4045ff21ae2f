#include "net/session.h"

// minimal until its module lands
uint8_t SinglePlayerFlag = 1;
uint8_t NetIsHost = 0;
