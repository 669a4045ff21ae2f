#include "game/scene_draw.h"

// minimal until its module lands: nothing to rebuild.
void OnDisplayRecreated() {}
