// The text renderer of text pictures.
#pragma once

#include <cstdint>

struct OutlinedFont;

// A string with its pen at (x, y) of a 16-bit buffer; a negative x draws at -x and blends
// the edges with the outline colour.
void OutlinedTextDraw(uint16_t outlineColour, uint16_t bodyColour, const OutlinedFont* font,
                      int x, int y, int rowLength, uint16_t* pixels, const char* text);

void TextRendererRelease();
