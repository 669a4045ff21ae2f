#include "graphics/text_renderer.h"

// minimal until its module lands.
void TextRendererRelease() {}
// minimal until its module lands
void OutlinedTextDraw(uint16_t, uint16_t, const OutlinedFont*, int, int, int, uint16_t*,
                      const char*) {}
