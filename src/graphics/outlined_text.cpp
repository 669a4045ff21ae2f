#include "graphics/outlined_text.h"

// minimal until the drawers land.
void OutlinedTextDraw(uint16_t, uint16_t, OutlinedFont, int, int, int, int, uint16_t*, const char*) {}
void TextPictureDraw(uint16_t, uint16_t, TextPicture, int, int, int, int, uint16_t*, int, int) {}
void OutlinedTextDrawShadow(int, int, OutlinedFont, int, int, int, int, uint16_t*, const char*) {}
void TextPictureDrawShadow(int, int, TextPicture, int, int, int, int, uint16_t*, int, int) {}
void OutlinedTextMeasure(int* width, int* height, OutlinedFont, const char*) {
    *width = 0;
    *height = 0;
}
void OutlinedGlyphSize(int* width, int* height, TextPicture) {
    *width = 0;
    *height = 0;
}
int CheckOutlinedFont(const uint8_t*, size_t) { return 0; }
int CheckGlyphRecord(const uint8_t*, size_t) { return 0; }
