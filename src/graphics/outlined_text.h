// Outlined fonts and text pictures: the glyph record both share, the two-colour drawers,
// the shadow drawers that darken the background in the text's shape, and measuring.
//
// A GlyphRecord (one glyph of a font, or a whole text picture), little-endian:
//   0  u16 width in pixels         2  u16 height in rows
//   4  u16 font glyph: low byte advance (0..127), high byte left bearing;
//          text picture: its width
//   6  u16 words per row (width / 16 rounded up)
//   8  body plane, then outline plane: height rows of words-per-row u16, bit 15 leftmost
//   .. u16 total edge weight T (0, or a power of two up to 1024)
//   .. edge records: a 0 byte and u16 n (n = 0 ends; else n rows down, x = 0, and a pixel
//      record follows at once), or a pixel record: skip s, background weight w, outline
//      weight k; the body weight is T - k - w.
// An OutlinedFont file starts with 256 u32 entries, one per character code (an unsigned
// byte): bits 0-23 the byte offset of its GlyphRecord, or 0 for a glyph-less code whose
// advance is bits 24-31.
//
// The drawers trust their data: every font and picture passes CheckOutlinedFont or
// CheckGlyphRecord when it is loaded (a failing one is replaced by an empty one). They clip
// every write to the destination (rowLength x rowCount pixels). x is a 16-bit value; a
// negative x draws at -x and blends the edge pixels with the outline colour instead of
// the destination.
#pragma once

#include <cstddef>
#include <cstdint>

struct GlyphRecord {
    static constexpr size_t kWidthOffset = 0;
    static constexpr size_t kHeightOffset = 2;
    static constexpr size_t kAdvanceOffset = 4;
    static constexpr size_t kWordsPerRowOffset = 6;
    static constexpr size_t kHeaderBytes = 8;
    static constexpr int kMaxAdvance = 127;
    static constexpr int kMaxEdgeWeight = 1024;
    static constexpr int kMaxPartWeight = 4;  // k and T - k - w

    const uint8_t* bytes = nullptr;  // null draws nothing and measures 0 x 0
};

// A text picture is one GlyphRecord holding a whole string.
using TextPicture = GlyphRecord;

struct OutlinedFont {
    static constexpr int kEntryCount = 256;
    static constexpr size_t kTableBytes = 4 * kEntryCount;
    static constexpr uint32_t kOffsetMask = 0x00FFFFFF;
    static constexpr int kAdvanceShift = 24;

    const uint8_t* bytes = nullptr;  // the file image; null draws nothing
};

// Words per row of a record width, as the drawers walk the planes.
constexpr int GlyphWordsPerRow(int width) {
    return (width + 15) / 16;
}
// Byte count of a record without edge pixels: header, both planes, T and the end record.
constexpr size_t PlainGlyphRecordBytes(int width, int height) {
    return GlyphRecord::kHeaderBytes + 4 * static_cast<size_t>(GlyphWordsPerRow(width)) * height +
           6;
}

// "/d" in a text sets d extra pixels after every following glyph.
void OutlinedTextDraw(uint16_t outlineColour, uint16_t bodyColour, OutlinedFont font, int x, int y,
                      int rowLength, int rowCount, uint16_t* pixels, const char* text);
// Draws the picture's columns firstColumn .. firstColumn + lastColumnOffset at x onwards.
void TextPictureDraw(uint16_t outlineColour, uint16_t bodyColour, TextPicture picture, int x, int y,
                     int rowLength, int rowCount, uint16_t* pixels, int firstColumn,
                     int lastColumnOffset);
// The same walks, darkening every covered pixel through BrightnessTables (levels 0..32).
void OutlinedTextDrawShadow(int outlineLevel, int bodyLevel, OutlinedFont font, int x, int y,
                            int rowLength, int rowCount, uint16_t* pixels, const char* text);
void TextPictureDrawShadow(int outlineLevel, int bodyLevel, TextPicture picture, int x, int y,
                           int rowLength, int rowCount, uint16_t* pixels, int firstColumn,
                           int lastColumnOffset);

// The drawn width (even) and the tallest glyph of a string.
void OutlinedTextMeasure(int* width, int* height, OutlinedFont font, const char* text);
// A picture's width (the u16 at offset 4) and height.
void OutlinedGlyphSize(int* width, int* height, TextPicture picture);
// Whether the font draws a text as it reads: a glyph for every character but the space, and
// no "/d" that the walk would take for spacing. False for an empty text or no font.
bool OutlinedFontShows(OutlinedFont font, const char* text);

// 0 when the drawers can walk the data without reading outside size bytes, else -1.
int CheckOutlinedFont(const uint8_t* bytes, size_t size);
int CheckGlyphRecord(const uint8_t* bytes, size_t size);
