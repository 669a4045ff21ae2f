#include "sys/window_sdl.h"

namespace sys {
namespace {
ViewMapping g_mapping;
}

// minimal until its module lands.
SDL_Window* SdlWindow() { return nullptr; }
void SetViewMapping(const ViewMapping& mapping) { g_mapping = mapping; }
ViewMapping CurrentViewMapping() { return g_mapping; }

}  // namespace sys
