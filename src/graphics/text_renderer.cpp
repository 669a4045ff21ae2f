#include "graphics/text_renderer.h"

// minimal until its module lands.
void TextRendererRelease() {}
