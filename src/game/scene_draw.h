// Play-scene drawing, effects, the background surface and screenshots.
#pragma once

#include "game/background.h"
#include "game/scene_drawing.h"
#include "game/scene_effects.h"
#include "game/screenshot.h"
#include "game/world_transforms.h"
