#include "graphics/text_renderer.h"

// minimal until the renderer over sys/text lands: always off.
int TextRendererInit(void*, const char*, int, int, int, bool, int, int) { return -1; }
int TextRendererRender(const char*, uint8_t*, size_t, int) { return 0; }
void TextRendererRelease() {}
