/*
 * Draws, measures and checks text built from glyph records: two bit planes, for body and outline,
 * then a list of weighted edge pixels. The drawing entry points choose a paint (colours or
 * darkening) and a destination; the text walk turns characters into records and pen positions, and
 * one record drawer clips and paints them. Measuring repeats the walk's pen arithmetic without
 * drawing, so the two must change together. The drawers clip writes to the destination but do not
 * test reads against a record's size, so the data must have passed the check functions beforehand.
 */
#include "graphics/outlined_text.h"

#include <algorithm>
#include <bit>
#include <climits>
#include <cstdint>

#include "graphics/pixel_kernels.h"
#include "graphics/rgb565.h"

namespace {

// Built byte by byte because a record may start at an odd offset in a font; bytes 34 12 (hex) read
// as 0x1234 on any host.
uint16_t ReadU16(const uint8_t* p) {
    return static_cast<uint16_t>(p[0] | p[1] << 8);
}
uint32_t ReadU32(const uint8_t* p) {
    return static_cast<uint32_t>(p[0]) | static_cast<uint32_t>(p[1]) << 8 |
           static_cast<uint32_t>(p[2]) << 16 | static_cast<uint32_t>(p[3]) << 24;
}

constexpr int kWordBits = 16;
constexpr int kPixelRecordBytes = 3;
constexpr int kMoveRecordBytes = 3;  // the 0 byte and a u16
constexpr int kNoWindowEnd = INT_MAX;

// The parts of a record the drawers walk; words per row come from the width.
struct RecordView {
    int width = 0, height = 0, wordsPerRow = 0;
    const uint8_t* body = nullptr;
    const uint8_t* outline = nullptr;
    int edgeWeight = 0;
    const uint8_t* edges = nullptr;
};

// Plane sizes come from the width, not from the stored words per row, just as the check computes
// them. Width 20 and height 10 give 2 words per row and 40 bytes a plane: body at 8, outline at
// 48, edge weight at 88, edges at 90.
RecordView ViewRecord(const uint8_t* bytes) {
    RecordView v;
    v.width = ReadU16(bytes + GlyphRecord::kWidthOffset);
    v.height = ReadU16(bytes + GlyphRecord::kHeightOffset);
    v.wordsPerRow = GlyphWordsPerRow(v.width);
    const size_t planeBytes = 2 * static_cast<size_t>(v.wordsPerRow) * v.height;
    v.body = bytes + GlyphRecord::kHeaderBytes;
    v.outline = v.body + planeBytes;
    v.edgeWeight = ReadU16(v.outline + planeBytes);
    v.edges = v.outline + planeBytes + 2;
    return v;
}

struct Destination {
    uint16_t* pixels;
    int rowLength, rowCount;
    bool Inside(int64_t x, int64_t y) const {
        return x >= 0 && y >= 0 && x < rowLength && y < rowCount;
    }
    // Does no range test of its own; call it only after Inside() has accepted the same x and y.
    uint16_t& At(int x, int y) const { return pixels[static_cast<size_t>(y) * rowLength + x]; }
};

// Which columns of a record are drawn, and where: column c lands at originX + c - first.
struct ColumnWindow {
    int first = 0;
    // Inclusive and counted from first: first 5 with lastOffset 3 holds columns 5 to 8.
    int lastOffset = kNoWindowEnd;
    bool Holds(int c) const { return c >= first && int64_t{c} - first <= lastOffset; }
};

// The table entries are joined with OR, so each must already sit in its channel's bits. The level
// indexes the tables unchecked; callers clamp it first.
uint16_t Darken(uint16_t p, int level) {
    return static_cast<uint16_t>(BrightnessTables.blue[level][Blue565(p)] |
                                 BrightnessTables.green[level][Green565(p)] |
                                 BrightnessTables.red[level][Red565(p)]);
}

// Colours the text: body, outline and edge pixels blended from the three weights. The
// colours are kept as ints, split into channels once: a 16-bit pixel store cannot alias them.
struct ColourPaint {
    int outline, body;
    bool edgesOverOutline;
    int outlineB, outlineG, outlineR, bodyB, bodyG, bodyR;
    ColourPaint(uint16_t outlineColour, uint16_t bodyColour, bool overOutline)
        : outline(outlineColour),
          body(bodyColour),
          edgesOverOutline(overOutline),
          outlineB(Blue565(outlineColour)),
          outlineG(Green565(outlineColour)),
          outlineR(Red565(outlineColour)),
          bodyB(Blue565(bodyColour)),
          bodyG(Green565(bodyColour)),
          bodyR(Red565(bodyColour)) {}
    void Body(uint16_t& p) const { p = static_cast<uint16_t>(body); }
    void Outline(uint16_t& p) const { p = static_cast<uint16_t>(outline); }
    // Weighted mean of outline (k), body (t - k - w) and background (w); the shift replaces a
    // division by t, which is why t must be a power of two. With t 8, k 2, w 4 and a shift of 3,
    // blues of 0, 31 and 16 give (0 + 62 + 64) >> 3 = 15.
    void Edge(uint16_t& p, int k, int w, int t) const {
        const int shift = ShiftTable[t];
        const int b = t - k - w;
        const int bg = edgesOverOutline ? outline : p;
        // Split in place rather than through Blue565() and the rest: bg stays an int too.
        const int blue = (outlineB * k + bodyB * b + ((bg >> kBlueShift) & kBlueMax) * w) >> shift;
        const int green =
            (outlineG * k + bodyG * b + ((bg >> kGreenShift) & kGreenMax) * w) >> shift;
        // Red is the top channel of a 16-bit pixel, so shifting alone isolates it and no mask is
        // needed.
        const int red = (outlineR * k + bodyR * b + (bg >> kRedShift) * w) >> shift;
        p = static_cast<uint16_t>((red & kRedMax) << kRedShift |
                                  (green & kGreenMax) << kGreenShift |
                                  (blue & kBlueMax) << kBlueShift);
    }
};

// Darkens the background in the text's shape.
struct ShadowPaint {
    int outlineLevel, bodyLevel;
    void Body(uint16_t& p) const { p = Darken(p, bodyLevel); }
    void Outline(uint16_t& p) const { p = Darken(p, outlineLevel); }
    void Edge(uint16_t& p, int k, int w, int t) const {
        // The background weight w adds nothing to the sum, so it pulls the level towards 0: levels
        // 16 and 8 with t 8, k 2, w 4 and a shift of 3 give (32 + 16) >> 3 = 6.
        const int level = (outlineLevel * k + bodyLevel * (t - k - w)) >> ShiftTable[t];
        p = Darken(p, ClampLevel(level));
    }
};

// The record's columns [begin, end) that the window holds and that land inside the
// destination's rows; clipped once per record, so the plane walk tests no pixel.
struct ColumnSpan {
    int begin = 0, end = 0;
};
// Works in 64 bits because window.first + lastOffset + 1 overflows an int when the window has no
// end. A 40-wide record at originX -5 on rows of 20 pixels gives columns 5 to 24, landing at x 0
// to 19.
ColumnSpan VisibleColumns(const RecordView& r, int originX, const ColumnWindow& window,
                          const Destination& dst) {
    const int64_t shift = int64_t{window.first} - originX;  // x = c - shift
    int64_t begin = std::max<int64_t>({0, window.first, shift});
    int64_t end = std::min<int64_t>(
        {r.width, int64_t{window.first} + window.lastOffset + 1, shift + dst.rowLength});
    if (window.lastOffset < 0 || end <= begin) return {};
    return {static_cast<int>(begin), static_cast<int>(end)};
}

// The bits of word w that lie in [begin, end); bit 15 is the word's first column.
uint16_t SpanMask(int w, const ColumnSpan& span) {
    // Call this only for words that overlap the span, which keeps both shifts below 16. For span
    // [5, 25), word 0 gets 0x07FF (columns 5 to 15) and word 1 gets 0xFF80 (columns 16 to 24).
    const int first = w * kWordBits;
    uint32_t mask = 0xFFFF;
    if (span.begin > first) mask >>= span.begin - first;
    if (span.end < first + kWordBits) mask &= 0xFFFFu << (first + kWordBits - span.end);
    return static_cast<uint16_t>(mask);
}

// Calls put once for each set bit of the plane that is visible, row by row and left to right.
// Columns are clipped up front by masks, rows one at a time.
template <typename Paint, typename Fn>
void WalkPlane(const RecordView& r, const uint8_t* plane, int originX, int originY,
               const ColumnWindow& window, const Destination& dst, Fn&& put) {
    const ColumnSpan span = VisibleColumns(r, originX, window, dst);
    if (span.end <= span.begin) return;
    // The last word is taken from end - 1, since end is exclusive: an end of 32 stops at word 1
    // and does not read word 2.
    const int firstWord = span.begin / kWordBits, lastWord = (span.end - 1) / kWordBits;
    const uint16_t firstMask = SpanMask(firstWord, span), lastMask = SpanMask(lastWord, span);
    const int64_t shift = int64_t{window.first} - originX;
    for (int row = 0; row < r.height; ++row) {
        const int64_t y = int64_t{originY} + row;
        if (y < 0 || y >= dst.rowCount) continue;
        const uint8_t* words = plane + 2 * static_cast<size_t>(row) * r.wordsPerRow;
        // The destination pixel of column 0 of this row (maybe outside; only visible
        // columns are added to it).
        uint16_t* line = dst.pixels + static_cast<size_t>(y) * dst.rowLength;
        for (int w = firstWord; w <= lastWord; ++w) {
            uint16_t bits = ReadU16(words + 2 * w);
            // Two separate tests, because a span inside a single word needs both masks.
            if (w == firstWord) bits &= firstMask;
            if (w == lastWord) bits &= lastMask;
            // May be negative when the word starts left of the destination; the masked bits that
            // remain bring x0 + b back to 0 or more.
            const int64_t x0 = int64_t{w} * kWordBits - shift;
            while (bits != 0) {
                // The count of leading zeros is the column within the word. Clearing that bit each
                // time ends the loop after one pass per set bit: 0x4001 yields 1, then 15.
                const int b = std::countl_zero(bits);
                bits = static_cast<uint16_t>(bits & ~(0x8000u >> b));
                put(line[x0 + b]);
            }
        }
    }
}

template <typename Paint>
void DrawRecord(const Paint paint, const uint8_t* bytes, int originX, int originY,
                const ColumnWindow& window, const Destination& dst) {
    const RecordView r = ViewRecord(bytes);
    if (r.width == 0 || r.height == 0) return;
    // The order matters: a colour outline overwrites body pixels it shares, and edges blend with
    // whatever the planes left behind. A shadow pixel set in both planes is darkened twice.
    WalkPlane<Paint>(r, r.body, originX, originY, window, dst, [&](uint16_t& p) { paint.Body(p); });
    WalkPlane<Paint>(r, r.outline, originX, originY, window, dst,
                     [&](uint16_t& p) { paint.Outline(p); });
    // Edge records: the checks guarantee they end inside the record.
    const uint8_t* e = r.edges;
    int row = 0, column = 0;
    bool afterMove = false;
    for (;;) {
        // A zero byte straight after a move is a skip of 0, not another move; otherwise column 0
        // could not hold an edge pixel. Bytes 0 2 0, 0 4 2 go down two rows and place a pixel at
        // column 0 with w 4 and k 2.
        if (!afterMove && e[0] == 0) {
            const int n = ReadU16(e + 1);
            e += kMoveRecordBytes;
            if (n == 0) return;
            row += n;
            column = 0;
            afterMove = true;
            continue;
        }
        // The skip counts from the previous pixel, not from the one after it: skips of 3 and 1
        // give columns 3 and 4. It is added before any clipping, so hidden pixels still move the
        // cursor.
        column += e[0];
        const int w = e[1], k = e[2];
        e += kPixelRecordBytes;
        afterMove = false;
        if (!window.Holds(column)) continue;
        const int64_t x = int64_t{originX} + column - window.first;
        const int64_t y = int64_t{originY} + row;
        if (dst.Inside(x, y))
            paint.Edge(dst.At(static_cast<int>(x), static_cast<int>(y)), k, w, r.edgeWeight);
    }
}

// A 16-bit x; negative draws at -x with the edges blended over the outline colour.
struct SignedX {
    int x;
    bool negative;
};
// Only the low 16 bits count: both -10 and 65526 become x 10 with the negative flag set.
SignedX SplitX(int x) {
    const int sx = static_cast<int16_t>(static_cast<uint16_t>(x));
    return sx < 0 ? SignedX{-sx, true} : SignedX{sx, false};
}

// Reading t[1] is in bounds because t[0] is not the terminator. One digit is taken, so "/12" sets
// a spacing of 1 and then draws "2"; a slash without a digit is an ordinary character.
bool IsSpacingSlash(const unsigned char* t) {
    return t[0] == '/' && t[1] >= '0' && t[1] <= '9';
}

// The "/d" text walk; glyph(record, originX) for each glyph drawn.
template <typename Glyph>
void WalkText(const uint8_t* font, int penX, const char* text, Glyph&& glyph) {
    int extra = 0;
    for (const unsigned char* t = reinterpret_cast<const unsigned char*>(text); *t != 0;) {
        if (IsSpacingSlash(t)) {
            extra = t[1] - '0';
            t += 2;
            continue;
        }
        const uint32_t entry = ReadU32(font + 4 * static_cast<size_t>(*t));
        ++t;
        const uint32_t offset = entry & OutlinedFont::kOffsetMask;
        // A code without a glyph moves the pen by its own advance alone; the extra spacing is not
        // added.
        if (offset == 0) {
            penX += static_cast<int>(entry >> OutlinedFont::kAdvanceShift);
            continue;
        }
        const uint8_t* record = font + offset;
        // The bearing shifts the glyph left and stays in the pen position. Pen 100, bearing 2,
        // advance 12 and extra 1 draw at 98 and leave the pen at 111.
        const int origin = penX - record[GlyphRecord::kAdvanceOffset + 1];
        glyph(record, origin);
        penX = origin + extra + record[GlyphRecord::kAdvanceOffset];
    }
}

template <typename Paint>
void DrawText(const Paint& paint, OutlinedFont font, int x, int y, const Destination& dst,
              const char* text) {
    if (!font.bytes || !text || !dst.pixels) return;
    WalkText(font.bytes, x, text, [&](const uint8_t* record, int origin) {
        DrawRecord(paint, record, origin, y, ColumnWindow{}, dst);
    });
}

}  // namespace

void OutlinedTextDraw(uint16_t outlineColour, uint16_t bodyColour, OutlinedFont font, int x, int y,
                      int rowLength, int rowCount, uint16_t* pixels, const char* text) {
    const SignedX sx = SplitX(x);
    DrawText(ColourPaint{outlineColour, bodyColour, sx.negative}, font, sx.x, y,
             Destination{pixels, rowLength, rowCount}, text);
}

void OutlinedTextDrawShadow(int outlineLevel, int bodyLevel, OutlinedFont font, int x, int y,
                            int rowLength, int rowCount, uint16_t* pixels, const char* text) {
    // Only the magnitude of x is used here: darkening works on the destination pixel, so the sign
    // has no blend to select.
    DrawText(ShadowPaint{ClampLevel(outlineLevel), ClampLevel(bodyLevel)}, font, SplitX(x).x, y,
             Destination{pixels, rowLength, rowCount}, text);
}

void TextPictureDraw(uint16_t outlineColour, uint16_t bodyColour, TextPicture picture, int x, int y,
                     int rowLength, int rowCount, uint16_t* pixels, int firstColumn,
                     int lastColumnOffset) {
    if (!picture.bytes || !pixels) return;
    const SignedX sx = SplitX(x);
    // firstColumn may be negative: with -4, column 0 lands at x + 4. A lastColumnOffset of -1
    // draws nothing.
    DrawRecord(ColourPaint{outlineColour, bodyColour, sx.negative}, picture.bytes, sx.x, y,
               ColumnWindow{firstColumn, lastColumnOffset},
               Destination{pixels, rowLength, rowCount});
}

void TextPictureDrawShadow(int outlineLevel, int bodyLevel, TextPicture picture, int x, int y,
                           int rowLength, int rowCount, uint16_t* pixels, int firstColumn,
                           int lastColumnOffset) {
    if (!picture.bytes || !pixels) return;
    DrawRecord(ShadowPaint{ClampLevel(outlineLevel), ClampLevel(bodyLevel)}, picture.bytes,
               SplitX(x).x, y, ColumnWindow{firstColumn, lastColumnOffset},
               Destination{pixels, rowLength, rowCount});
}

bool OutlinedFontShows(OutlinedFont font, const char* text) {
    if (!font.bytes || !text || text[0] == '\0') return false;
    for (const unsigned char* t = reinterpret_cast<const unsigned char*>(text); *t != 0; ++t) {
        if (IsSpacingSlash(t)) return false;
        // A space may consist of an advance alone; any other code without a glyph would be missing
        // from the drawn text.
        if (*t != ' ' &&
            (ReadU32(font.bytes + 4 * static_cast<size_t>(*t)) & OutlinedFont::kOffsetMask) == 0)
            return false;
    }
    return true;
}

// Both results are written in every case, 0 x 0 without a font or text, so neither pointer may be
// null.
void OutlinedTextMeasure(int* width, int* height, OutlinedFont font, const char* text) {
    int w = 0, h = 0;
    if (font.bytes && text) {
        int extra = 0, lastBearing = 0;
        for (const unsigned char* t = reinterpret_cast<const unsigned char*>(text); *t != 0;) {
            if (IsSpacingSlash(t)) {
                extra = t[1] - '0';
                t += 2;
                continue;
            }
            const uint32_t entry = ReadU32(font.bytes + 4 * static_cast<size_t>(*t));
            ++t;
            const uint32_t offset = entry & OutlinedFont::kOffsetMask;
            if (offset == 0) {
                w += static_cast<int>(entry >> OutlinedFont::kAdvanceShift);
                continue;
            }
            const uint8_t* record = font.bytes + offset;
            // Kept after the loop; glyph-less codes leave it alone, so it belongs to the last
            // glyph drawn even when spaces follow.
            lastBearing = record[GlyphRecord::kAdvanceOffset + 1];
            w += record[GlyphRecord::kAdvanceOffset] + extra - lastBearing;
            const int gh = ReadU16(record + GlyphRecord::kHeightOffset);
            if (gh > h) h = gh;
        }
        // The spacing after the last glyph is not part of the text; the last spacing set is
        // taken back even when no glyph drew, as the callers that size texts expect.
        w += lastBearing - extra;
        // A text of just "/5" reaches -5 here, hence the floor at 0. The width is then rounded
        // down to even: two glyphs of advance 12, bearing 2 and extra 1 sum to 22, become 23 after
        // the correction and end as 22.
        if (w < 0) w = 0;
        w &= ~1;
    }
    *width = w;
    *height = h;
}

// Meant for pictures: in a font glyph the same u16 packs advance and bearing together and would
// not be a width.
void OutlinedGlyphSize(int* width, int* height, TextPicture picture) {
    *width = picture.bytes ? ReadU16(picture.bytes + GlyphRecord::kAdvanceOffset) : 0;
    *height = picture.bytes ? ReadU16(picture.bytes + GlyphRecord::kHeightOffset) : 0;
}

// Follows the same cursor rules as DrawRecord, so a change to either walk must be made in both.
int CheckGlyphRecord(const uint8_t* bytes, size_t size) {
    if (!bytes || size < GlyphRecord::kHeaderBytes) return -1;
    const int width = ReadU16(bytes + GlyphRecord::kWidthOffset);
    const int height = ReadU16(bytes + GlyphRecord::kHeightOffset);
    const size_t planeBytes = 2 * static_cast<size_t>(GlyphWordsPerRow(width)) * height;
    size_t at = GlyphRecord::kHeaderBytes + 2 * planeBytes;
    if (at + 2 > size) return -1;
    const int t = ReadU16(bytes + at);
    // t & (t - 1) is zero just for powers of two: 8 & 7 is 0, while 12 & 11 is 8 and fails.
    if (t > GlyphRecord::kMaxEdgeWeight || (t != 0 && (t & (t - 1)) != 0)) return -1;
    at += 2;
    int64_t row = 0, column = 0;
    bool afterMove = false;
    for (;;) {
        // Tested before each record, so data that lacks an end record runs out of bytes and fails
        // instead of walking on.
        if (at + kPixelRecordBytes > size) return -1;  // both record kinds are 3 bytes
        if (!afterMove && bytes[at] == 0) {
            const int n = ReadU16(bytes + at + 1);
            at += kMoveRecordBytes;
            if (n == 0) return 0;
            row += n;
            column = 0;
            afterMove = true;
            continue;
        }
        column += bytes[at];
        const int w = bytes[at + 1], k = bytes[at + 2];
        at += kPixelRecordBytes;
        afterMove = false;
        const int bodyWeight = t - k - w;
        // The row is tested at pixels, not at moves; since a pixel record always follows a move, a
        // move below the last row still fails.
        if (row >= height || column >= width) return -1;
        // With t 8, w 4 and k 2 the body weight is 2 and passes; with w 0 it would be 6, over the
        // limit of 4.
        if (w > t || k > GlyphRecord::kMaxPartWeight || bodyWeight < 0 ||
            bodyWeight > GlyphRecord::kMaxPartWeight)
            return -1;
    }
}

int CheckOutlinedFont(const uint8_t* bytes, size_t size) {
    if (!bytes || size < OutlinedFont::kTableBytes) return -1;
    for (int code = 0; code < OutlinedFont::kEntryCount; ++code) {
        const uint32_t offset =
            ReadU32(bytes + 4 * static_cast<size_t>(code)) & OutlinedFont::kOffsetMask;
        if (offset == 0) continue;
        // The offset is compared first so that size - offset cannot wrap round. One bad glyph
        // rejects the whole font.
        if (offset >= size || CheckGlyphRecord(bytes + offset, size - offset) != 0) return -1;
    }
    return 0;
}
