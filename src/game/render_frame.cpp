#include "game/render_frame.h"

#include "level/level_loader.h"

// minimal until its module lands
void RenderFrame() { ServeLevelLoadRequests(); }
