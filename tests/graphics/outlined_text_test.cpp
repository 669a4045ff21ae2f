/*
 * Draws small glyph records with the outlined text drawers and checks the 16-bit pixels, the
 * measured sizes and the answers of the record and font checks. Planes and edge pixels pass
 * through the qftool encoder into bytes, which TestFont assembles into a font and the drawers then
 * paint onto a Canvas. OutlinedFont and TextPicture are built from a bare pointer to those bytes,
 * so the vector behind them has to outlive their use. The first tests expect positions and colours
 * worked out by hand; the last one compares the drawers with a pixel-by-pixel reference on random
 * records.
 */
#include "graphics/outlined_text.h"

#include <gtest/gtest.h>

#include <array>
#include <string>
#include <vector>

#include "graphics/pixel_kernels.h"
#include "qftool/font_writer.h"

namespace {

using qftool::EdgePixel;
using qftool::FontCode;
using qftool::GlyphPlanes;

// Each fills one channel of a 5-6-5 pixel and leaves the other two at zero, so a blend shows how
// much came from which source.
constexpr uint16_t kRed = 0xF800, kGreen = 0x07E0, kBlue = 0x001F;

// A solid w x h body, outline none.
GlyphPlanes Solid(int w, int h) {
    GlyphPlanes g(w, h);
    for (uint8_t& b : g.body) b = 1;
    return g;
}

std::vector<uint8_t> Glyph(const GlyphPlanes& g, int advance, int bearing) {
    // The advance takes the low byte and the bearing starts at bit 8, so an advance above 255
    // would run into the bearing.
    return qftool::EncodeGlyphRecord(g, static_cast<unsigned>(advance | bearing << 8));
}

// Set and Blank return the object so that calls chain; nothing is encoded into `bytes` until
// Build.
struct TestFont {
    std::array<FontCode, 256> codes{};
    std::vector<uint8_t> bytes;
    TestFont& Set(unsigned char code, const GlyphPlanes& g, int advance, int bearing = 0) {
        codes[code].record = Glyph(g, advance, bearing);
        return *this;
    }
    TestFont& Blank(unsigned char code, int advance) {
        // The record stays empty: such a code moves the pen but draws nothing.
        codes[code].advance = advance;
        return *this;
    }
    // The returned font points into `bytes`. The TestFont must therefore outlive it, and a second
    // Build replaces the storage under an earlier font.
    OutlinedFont Build() {
        bytes = qftool::AssembleOutlinedFont(codes);
        EXPECT_EQ(CheckOutlinedFont(bytes.data(), bytes.size()), 0);
        return OutlinedFont{bytes.data()};
    }
};

// A pixel buffer with 64 marked pixels before the first row and after the last, which show a write
// that leaves the picture at either end.
struct Canvas {
    int w, h;
    static constexpr int kGuard = 64;
    std::vector<uint16_t> store;
    Canvas(int width, int height, uint16_t fill = 0)
        : w(width), h(height), store(static_cast<size_t>(width) * height + 2 * kGuard, fill) {
        // One index fills both guards: i counts from the front and size - 1 - i from the back.
        for (int i = 0; i < kGuard; ++i) store[i] = store[store.size() - 1 - i] = 0x1234;
    }
    uint16_t* Pixels() { return store.data() + kGuard; }
    // No range check: x = -1 would read the end of the row above, or the guard in row 0.
    uint16_t At(int x, int y) const { return store[kGuard + static_cast<size_t>(y) * w + x]; }
    bool GuardsIntact() const {
        for (int i = 0; i < kGuard; ++i)
            if (store[i] != 0x1234 || store[store.size() - 1 - i] != 0x1234) return false;
        return true;
    }
    // The leftmost column of row y holding colour c, or -1.
    int FirstColumn(int y, uint16_t c) const {
        for (int x = 0; x < w; ++x)
            if (At(x, y) == c) return x;
        return -1;
    }
    int Count(uint16_t c) const {
        int n = 0;
        for (int y = 0; y < h; ++y)
            for (int x = 0; x < w; ++x) n += At(x, y) == c;
        return n;
    }
};

// The expected shadow pixel, taken from the brightness tables channel by channel. The entries are
// ORed together without a shift, so they already sit at their channel's bits.
uint16_t Darkened(uint16_t p, int level) {
    return static_cast<uint16_t>(BrightnessTables.blue[level][p & 0x1F] |
                                 BrightnessTables.green[level][(p >> 5) & 0x3F] |
                                 BrightnessTables.red[level][p >> 11]);
}

// A slash and a digit set the spacing added after each following glyph. In "/2AB" the pen goes 1
// -> 1 + 4 + 2 = 7 and B lands at 6; the width is (4 + 2) + (4 - 1 + 2), plus 1 for the last
// bearing, minus the last spacing 2: 10. In "A/2B" the escape comes after A, so B stays at 4.
TEST(OutlinedText, SpacingSlashAndGlyphlessAdvances) {
    TestFont f;
    f.Set('A', Solid(2, 3), 4).Set('B', Solid(2, 3), 4, 1).Blank(' ', 8);
    const OutlinedFont font = f.Build();
    struct Case {
        const char* text;
        int bStart;  // first column of the last glyph drawn, row 0
        int width;
    };
    // A: pen 1 -> 5. B is drawn 1 left of its pen.
    const Case cases[] = {
        {"AB", 4, 8},
        {"/2AB", 6, 10},
        {"A/2B", 4, 8},
        {"A B", 12, 16},
        {"/1A/3B", 5, 8},
        {"/", -1, 0},
        {"A/", -1, 4},
        {"/x", -1, 0},
        // Without a glyph the last spacing is still taken back: 8 + 8 - 3 -> 12.
        {"/3  ", -1, 12},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.text);
        Canvas canvas(40, 4);
        OutlinedTextDraw(kRed, kBlue, font, 1, 0, canvas.w, canvas.h, canvas.Pixels(), c.text);
        int last = -1;
        // Searches from the right for a blue pixel with none to its left, which is the start of
        // the last glyph. This needs a gap between glyphs: A covers columns 1 and 2, and B starts
        // at 4 or later.
        for (int x = canvas.w - 1; x >= 0; --x)
            if (canvas.At(x, 0) == kBlue && (x == 0 || canvas.At(x - 1, 0) != kBlue)) {
                last = x;
                break;
            }
        // A bStart of -1 leaves the drawing unchecked, and only the width counts.
        if (c.bStart >= 0) {
            EXPECT_EQ(last, c.bStart);
        }
        // Starting at -1, which no case expects, makes a measurement that writes nothing fail.
        int w = -1, h = -1;
        OutlinedTextMeasure(&w, &h, font, c.text);
        EXPECT_EQ(w, c.width);
    }
}

// Whether a font writes a text as it reads: every letter a glyph (a space may have none),
// no spacing escape.
TEST(OutlinedText, AFontShowsATextOnlyWithAGlyphForEveryLetter) {
    TestFont t;
    // The slash has a glyph here, so "A/B" can pass: a slash before a letter is no escape and is
    // drawn as itself.
    t.Set('A', Solid(4, 6), 5).Set('B', Solid(4, 6), 5).Set('/', Solid(2, 6), 3).Blank(' ', 4);
    const OutlinedFont font = t.Build();
    struct Case {
        const char* text;
        bool shown;
    };
    for (const Case& c : {Case{"AB", true}, Case{"A B", true}, Case{"A/B", true}, Case{"AC", false},
                          Case{"A/2", false}, Case{"", false}}) {
        SCOPED_TRACE(c.text);
        EXPECT_EQ(OutlinedFontShows(font, c.text), c.shown);
    }
    // A font without data shows nothing, even for letters the font above has.
    EXPECT_FALSE(OutlinedFontShows(OutlinedFont{}, "AB"));
}

// Only the last glyph's bearing is added back. In "ba" the 2 of b stays subtracted because a, with
// bearing 0, ends the text; in "ab" it returns. The height is the largest of the glyphs, not that
// of the last one, and a blank adds none.
TEST(OutlinedText, MeasureEvenWidthBearingsAndTallestGlyph) {
    TestFont f;
    f.Set('a', Solid(3, 2), 5).Set('b', Solid(3, 7), 6, 2).Set('c', Solid(1, 4), 3).Blank(' ', 3);
    const OutlinedFont font = f.Build();
    struct Case {
        const char* text;
        int width, height;
    };
    const Case cases[] = {
        {"a", 4, 2},     // 5 rounded down to even
        {"ab", 10, 7},   // 5 + (6 - 2) + 2 back for the last bearing: 11 -> 10
        {"ba", 8, 7},    // (6 - 2) + 5 -> 9 -> 8
        {"a c", 10, 4},  // 5 + 3 + 3 = 11 -> 10
        {" ", 2, 0},     // glyph-less only
        {"/9a", 4, 2},   // the spacing after the last glyph does not count
        {"/9", 0, 0},   {"", 0, 0},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.text);
        int w = -1, h = -1;
        OutlinedTextMeasure(&w, &h, font, c.text);
        EXPECT_EQ(w, c.width);
        EXPECT_EQ(h, c.height);
    }
}

TEST(OutlinedText, OutlineOverBodyAndEdgeBlendAtFourWeights) {
    GlyphPlanes g(4, 2);
    g.Body(0, 0) = g.Body(1, 0) = 1;
    g.Outline(1, 0) = g.Outline(2, 0) = 1;  // (1, 0) in both planes: the outline is drawn last
    g.totalWeight = 4;
    // The fields are x, y, background weight w and outline weight k; the body gets what remains of
    // the total. {3, 0, 2, 1} is thus one part outline, one part body and two parts background.
    g.edges = {{3, 0, 2, 1}, {0, 1, 0, 4}, {2, 1, 4, 0}};
    TestFont f;
    f.Set('x', g, 4);
    const OutlinedFont font = f.Build();
    // Outline, body and background each own one channel, so the mix can be worked out apart: red
    // 31 / 4 = 7, green 126 / 4 = 31, blue 7.
    const uint16_t bg = kGreen;
    // outline red, body blue, background green; per channel (o k + b (4 - k - w) + bg w) / 4.
    const uint16_t mixed =
        static_cast<uint16_t>((31 * 1 / 4) << 11 | (63 * 2 / 4) << 5 | (31 * 1 / 4));
    // With a negative x the glyph is placed at its magnitude, and the edge blend uses the outline
    // colour in place of the background: red (31 + 62) / 4 = 23, blue 7, no green.
    const uint16_t overOutline =
        static_cast<uint16_t>(((31 * 1 + 31 * 2) / 4) << 11 | (31 * 1 / 4));
    struct Case {
        int x;
        uint16_t edge30, edge21;
    };
    // Both cases land on the same columns; only pixels with a background share differ. The edge at
    // (2, 1) is all background, so it keeps green at x = 2 and turns fully red at x = -2.
    const Case cases[] = {{2, mixed, bg}, {-2, overOutline, kRed}};
    for (const Case& c : cases) {
        SCOPED_TRACE(c.x);
        Canvas canvas(8, 2, bg);
        OutlinedTextDraw(kRed, kBlue, font, c.x, 0, canvas.w, canvas.h, canvas.Pixels(), "x");
        EXPECT_EQ(canvas.At(2, 0), kBlue);
        EXPECT_EQ(canvas.At(3, 0), kRed);
        EXPECT_EQ(canvas.At(4, 0), kRed);
        EXPECT_EQ(canvas.At(5, 0), c.edge30);
        EXPECT_EQ(canvas.At(2, 1), kRed);  // k = 4: all outline
        EXPECT_EQ(canvas.At(4, 1), c.edge21);
        EXPECT_EQ(canvas.At(1, 0), bg);
    }
}

TEST(OutlinedText, ShadowDarkensBodyOutlineAndEdgesAtTheirLevels) {
    GlyphPlanes g(3, 1);
    g.Body(0, 0) = 1;
    g.Outline(1, 0) = 1;
    g.totalWeight = 4;
    g.edges = {{2, 0, 1, 2}};  // k = 2, body 1: level (8 x 2 + 6 x 1) / 4 = 5
    TestFont f;
    f.Set('x', g, 3);
    const OutlinedFont font = f.Build();
    // The sign of x changes nothing here but is still dropped from the position: a shadow darkens
    // the pixel already there, and the background share counts as level 0.
    for (int x : {1, -1}) {
        SCOPED_TRACE(x);
        const uint16_t bg = 0xFFFF;
        Canvas canvas(5, 1, bg);
        OutlinedTextDrawShadow(8, 6, font, x, 0, canvas.w, canvas.h, canvas.Pixels(), "x");
        EXPECT_EQ(canvas.At(0, 0), bg);
        EXPECT_EQ(canvas.At(1, 0), Darkened(bg, 6));
        EXPECT_EQ(canvas.At(2, 0), Darkened(bg, 8));
        EXPECT_EQ(canvas.At(3, 0), Darkened(bg, 5));
        EXPECT_EQ(canvas.At(4, 0), bg);
    }
}

TEST(OutlinedText, PictureColumnWindowIncludesEdgePixels) {
    GlyphPlanes g(20, 2);
    for (int x = 0; x < 20; ++x) g.Body(x, 0) = 1;
    g.Outline(10, 1) = 1;
    g.totalWeight = 4;
    // Both edges are all outline and are given right to left. Within a row a record can only step
    // right, so the result also relies on the encoder putting them in order.
    g.edges = {{11, 1, 0, 4}, {9, 1, 0, 4}};
    const std::vector<uint8_t> pic = qftool::EncodeGlyphRecord(g, 20);
    ASSERT_EQ(CheckGlyphRecord(pic.data(), pic.size()), 0);
    struct Case {
        int first, lastOffset;
        int bodyCount, outlineCount;  // outline colour: the outline pixel and edges of k = 4
    };
    // The window is inclusive: {9, 2} keeps columns 9 to 11, and a lastOffset of 0 keeps one
    // column. The first column of the window, not column 0 of the picture, lands at x = 3.
    const Case cases[] = {
        {10, 0, 1, 1}, {9, 2, 3, 3}, {0, 100, 20, 3}, {19, 5, 1, 0}, {25, 0, 0, 0}};
    for (const Case& c : cases) {
        SCOPED_TRACE(c.first);
        Canvas canvas(32, 2);
        TextPictureDraw(kRed, kBlue, TextPicture{pic.data()}, 3, 0, canvas.w, canvas.h,
                        canvas.Pixels(), c.first, c.lastOffset);
        EXPECT_EQ(canvas.Count(kBlue), c.bodyCount);
        EXPECT_EQ(canvas.Count(kRed), c.outlineCount);
        if (c.bodyCount > 0) {
            EXPECT_EQ(canvas.FirstColumn(0, kBlue), 3);
        }
        Canvas shadow(32, 2, 0xFFFF);
        TextPictureDrawShadow(8, 6, TextPicture{pic.data()}, 3, 0, shadow.w, shadow.h,
                              shadow.Pixels(), c.first, c.lastOffset);
        EXPECT_EQ(shadow.Count(Darkened(0xFFFF, 6)), c.bodyCount);
    }
    int w = 0, h = 0;
    OutlinedGlyphSize(&w, &h, TextPicture{pic.data()});
    EXPECT_EQ(w, 20);
    EXPECT_EQ(h, 2);
}

TEST(OutlinedText, ClipsAtAllFourEdges) {
    GlyphPlanes g = Solid(4, 4);
    g.totalWeight = 4;
    g.edges = {{3, 3, 0, 4}};
    TestFont f;
    // With bearing 2 the glyph's origin is x - 2, so x = 5 puts its columns at 3 to 6 and the
    // 6-pixel row cuts the last one.
    f.Set('x', g, 4, 2);  // drawn 2 left of the pen
    const OutlinedFont font = f.Build();
    struct Case {
        int x, y;
        int inside;  // body pixels inside the 6 x 5 canvas
    };
    const Case cases[] = {
        // The edge pixel (3, 3) takes a body pixel wherever it lands inside.
        {1, 0, 3 * 4 - 1},   // origin -1: the left column cut
        {4, -2, 4 * 2 - 1},  // the top rows cut
        {5, 3, 3 * 2},       // right and bottom cut, the edge pixel too
        {3, 1, 4 * 4 - 1},  {40, 0, 0}, {2, 30, 0}, {3, -30, 0},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(testing::Message() << c.x << "," << c.y);
        Canvas canvas(6, 5);
        OutlinedTextDraw(kRed, kBlue, font, c.x, c.y, canvas.w, canvas.h, canvas.Pixels(), "x");
        EXPECT_EQ(canvas.Count(kBlue), c.inside);
        // A write past the right end of a row lands in the next row and raises the count above;
        // the guards catch writes just before the first row or after the last.
        EXPECT_TRUE(canvas.GuardsIntact());
        Canvas shadow(6, 5, 0xFFFF);
        OutlinedTextDrawShadow(8, 6, font, c.x, c.y, shadow.w, shadow.h, shadow.Pixels(), "x");
        EXPECT_TRUE(shadow.GuardsIntact());
    }
    // A row shorter than the buffer's stride never spills into the next row.
    Canvas wide(8, 2);
    // The row length given is both the clip width and the stride. The origin is 4, so columns 4
    // and 5 of two rows are painted, which are pixels 4, 5, 10 and 11 of the store.
    OutlinedTextDraw(kRed, kBlue, font, 6, 0, 6, 2, wide.Pixels(), "x");
    EXPECT_EQ(wide.Count(kBlue), 2 * 2);
    EXPECT_NE(wide.At(6, 0), kBlue);  // pixels 6 and 7 of the store are row 1 of the view
    EXPECT_NE(wide.At(7, 0), kBlue);
}

TEST(OutlinedText, HighCodesIndexAsUnsignedBytes) {
    TestFont f;
    // 0x49 is 0xC9 without its top bit. A drawer that dropped that bit would paint one pixel
    // instead of four, and one that took the byte as signed would index before the table.
    f.Set(0xC9, Solid(2, 2), 3).Set(0x49, Solid(1, 1), 2).Blank(0xA0, 5);
    const OutlinedFont font = f.Build();
    Canvas canvas(16, 2);
    OutlinedTextDraw(kRed, kBlue, font, 0, 0, canvas.w, canvas.h, canvas.Pixels(), "\xA0\xC9");
    EXPECT_EQ(canvas.FirstColumn(0, kBlue), 5);
    EXPECT_EQ(canvas.Count(kBlue), 4);
    int w = 0, h = 0;
    OutlinedTextMeasure(&w, &h, font, "\xC9\xC9");
    EXPECT_EQ(w, 6);
    EXPECT_EQ(h, 2);
}

// A valid record with one edge pixel at (1, 0), one row move and a pixel at (0, 1).
std::vector<uint8_t> EdgeRecord() {
    GlyphPlanes g(3, 2);
    g.Body(1, 1) = 1;
    g.totalWeight = 4;
    // After T the bytes are 1, 1, 1 for the first pixel (column step, w, k), then 0, 1, 0 for a
    // move of one row, then 0, 2, 2 for the second pixel, and three zeros as the end.
    g.edges = {{1, 0, 1, 1}, {0, 1, 2, 2}};
    return qftool::EncodeGlyphRecord(g, 3);
}

TEST(OutlinedText, ChecksRefuseEveryDamagedRecord) {
    const std::vector<uint8_t> good = EdgeRecord();
    ASSERT_EQ(CheckGlyphRecord(good.data(), good.size()), 0);
    const size_t tAt = 8 + 2 * 2 * 2;  // header, two planes of 2 rows x 1 word
    // T takes two bytes, so the first pixel's column step is here, w and k follow at + 1 and + 2,
    // and the low byte of the row move is at + 4.
    const size_t firstPixel = tAt + 2;
    struct Case {
        const char* what;
        size_t at;  // byte to change (SIZE_MAX: cut the record to `value` bytes)
        int value;
    };
    const Case cases[] = {
        {"header cut", SIZE_MAX, 6},
        {"planes past the end", 2, 40},  // height 40
        {"width past the end", 0, 200},
        {"T missing", SIZE_MAX, static_cast<int>(tAt + 1)},
        {"T not a power of two", tAt, 3},
        {"T above 1024", tAt + 1, 8},  // 2052
        {"no end record", SIZE_MAX, static_cast<int>(good.size() - 1)},
        {"pixel right of the width", firstPixel, 3},
        {"k above 4", firstPixel + 2, 5},
        {"w above T", firstPixel + 1, 5},
        {"body weight above 4", tAt, 8},  // T = 8 with k = 1, w = 1
        {"row past the height", firstPixel + 4, 2},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        // Starting from a fresh copy keeps the damage to one place per case.
        std::vector<uint8_t> bad = good;
        if (c.at == SIZE_MAX)
            bad.resize(static_cast<size_t>(c.value));
        else
            bad[c.at] = static_cast<uint8_t>(c.value);
        EXPECT_EQ(CheckGlyphRecord(bad.data(), bad.size()), -1);
    }
    EXPECT_EQ(CheckGlyphRecord(nullptr, 0), -1);
    // T = 0 with no edge pixels, as the renderer writes it.
    const std::vector<uint8_t> plain = qftool::EncodeGlyphRecord(Solid(17, 3), 17);
    // 17 columns need two words a row, so the two planes take 24 bytes. The encoder's record ends
    // one byte short of the size PlainGlyphRecordBytes gives.
    EXPECT_EQ(plain.size(), PlainGlyphRecordBytes(17, 3) - 1);
    EXPECT_EQ(CheckGlyphRecord(plain.data(), plain.size()), 0);
}

TEST(OutlinedText, FontCheckFollowsEveryUsedOffset) {
    TestFont f;
    f.Set('a', Solid(2, 2), 3).Blank(' ', 4);
    f.Build();
    std::vector<uint8_t> font = f.bytes;
    ASSERT_EQ(CheckOutlinedFont(font.data(), font.size()), 0);
    // The table holds 256 offsets of four bytes, 1024 in all, so 1000 bytes cannot even hold the
    // table.
    EXPECT_EQ(CheckOutlinedFont(font.data(), 1000), -1);             // table cut
    EXPECT_EQ(CheckOutlinedFont(font.data(), font.size() - 1), -1);  // glyph cut
    std::vector<uint8_t> farOffset = font;
    // 'b' has no glyph in this font, so only its own table entry changes. Offsets are stored low
    // byte first.
    farOffset[4 * 'b'] = 0x00;
    farOffset[4 * 'b' + 1] = 0x10;  // 4096: past the end
    EXPECT_EQ(CheckOutlinedFont(farOffset.data(), farOffset.size()), -1);
    std::vector<uint8_t> intoRecord = font;
    // Four bytes from the end the offset is still inside the font, but the 8-byte record header
    // does not fit.
    intoRecord[4 * 'b'] = static_cast<uint8_t>(font.size() - 4);  // a record that cannot fit
    intoRecord[4 * 'b' + 1] = static_cast<uint8_t>((font.size() - 4) >> 8);
    EXPECT_EQ(CheckOutlinedFont(intoRecord.data(), intoRecord.size()), -1);
}

// The plain drawers, one pixel at a time with every test on its own: the reference that the
// clipped word walk of the real drawers must match bit for bit.
struct PlainPaint {
    bool shadow = false;
    uint16_t outline = 0, body = 0;
    int outlineLevel = 0, bodyLevel = 0;
};

// Paints the body plane, then the outline plane, then the edge pixels. The order matters: the
// outline covers the body where both are set, and an edge blends with what the planes left in its
// place.
void PlainPictureDraw(const std::vector<uint8_t>& rec, const PlainPaint& paint, int x, int y,
                      int rowLength, int rowCount, uint16_t* pixels, int first, int lastOffset) {
    auto u16 = [&](size_t at) { return static_cast<int>(rec[at] | rec[at + 1] << 8); };
    const int width = u16(0), height = u16(2), words = (width + 15) / 16;
    // x is cut to 16 bits before its sign is tested: 65530 becomes -6 and draws at 6 with the
    // outline as background, while -32768 becomes 32768 and falls outside.
    const int sx = static_cast<int16_t>(static_cast<uint16_t>(x));
    const bool overOutline = sx < 0;
    const int ox = overOutline ? -sx : sx;
    const int outlineLevel = ClampLevel(paint.outlineLevel),
              bodyLevel = ClampLevel(paint.bodyLevel);
    // The window is inclusive, and a lastOffset of -1 holds nothing. The 64-bit column keeps the
    // subtraction from overflowing.
    auto held = [&](int64_t c) { return c >= first && c - first <= lastOffset; };
    auto target = [&](int64_t c, int64_t row) -> uint16_t* {
        // Column `first` lands on ox, so with a negative first the picture moves right: column 0
        // at first = -6 is drawn at ox + 6.
        const int64_t dx = ox + c - first, dy = int64_t{y} + row;
        if (dx < 0 || dy < 0 || dx >= rowLength || dy >= rowCount) return nullptr;
        return pixels + dy * rowLength + dx;
    };
    auto channels = [](int v, int& b, int& g, int& r) {
        b = v & 0x1F;
        g = (v >> 5) & 0x3F;
        r = v >> 11;
    };
    if (width == 0 || height == 0) return;
    const size_t plane = 2 * static_cast<size_t>(words) * height;
    for (int part = 0; part < 2; ++part)
        for (int row = 0; row < height; ++row)
            for (int c = 0; c < width; ++c) {
                const int word =
                    u16(8 + part * plane + 2 * (static_cast<size_t>(row) * words + c / 16));
                // The top bit of a word is its leftmost column: column 17 is bit 14 of the second
                // word.
                if (!((word >> (15 - c % 16)) & 1) || !held(c)) continue;
                uint16_t* p = target(c, row);
                if (!p) continue;
                if (paint.shadow)
                    *p = Darkened(*p, part == 0 ? bodyLevel : outlineLevel);
                else
                    *p = part == 0 ? paint.body : paint.outline;
            }
    const int t = u16(8 + 2 * plane);
    // T is a power of two, so the shift divides by it exactly as the weights need: T = 4 gives 2.
    // T = 0 leaves the shift at 0.
    int shift = 0;
    while ((1 << shift) < t) ++shift;
    size_t at = 8 + 2 * plane + 2;
    int64_t row = 0, column = 0;
    bool afterMove = false;
    for (;;) {
        // A leading 0 is a row move, and a move of 0 rows ends the list. Right after a move it is
        // instead a column step of 0, without which column 0 of a later row could not be reached.
        if (!afterMove && rec[at] == 0) {
            const int n = u16(at + 1);
            at += 3;
            if (n == 0) return;
            row += n;
            column = 0;
            afterMove = true;
            continue;
        }
        // The column advances before the window and clip tests, because later pixels count their
        // steps from this one even when it is not drawn.
        column += rec[at];
        const int w = rec[at + 1], k = rec[at + 2], b = t - k - w;
        at += 3;
        afterMove = false;
        uint16_t* p = held(column) ? target(column, row) : nullptr;
        if (!p) continue;
        // The background share w adds no darkening. For levels 8 and 6 with k = 2, b = 1 and T = 4
        // this gives 22 >> 2 = 5.
        if (paint.shadow) {
            *p = Darkened(*p, ClampLevel((outlineLevel * k + bodyLevel * b) >> shift));
            continue;
        }
        int ob, og, orr, bb, bg, br, gb, gg, gr;
        channels(paint.outline, ob, og, orr);
        channels(paint.body, bb, bg, br);
        channels(overOutline ? paint.outline : *p, gb, gg, gr);
        const int blue = (ob * k + bb * b + gb * w) >> shift;
        const int green = (og * k + bg * b + gg * w) >> shift;
        const int red = (orr * k + br * b + gr * w) >> shift;
        *p = static_cast<uint16_t>((red & 0x1F) << 11 | (green & 0x3F) << 5 | (blue & 0x1F));
    }
}

// A record of random planes and edge pixels (seeded), with stray bits in each row's padding.
std::vector<uint8_t> RandomRecord(int width, int height, unsigned seed) {
    // A fixed generator in unsigned arithmetic, which wraps by definition, gives the same record
    // for the same seed on each run.
    unsigned state = seed * 2654435761u + 1;
    auto next = [&] {
        state = state * 1103515245u + 12345u;
        return (state >> 16) & 0x7FFF;
    };
    GlyphPlanes g(width, height);
    for (int y = 0; y < height; ++y)
        for (int x = 0; x < width; ++x) {
            // A pixel is body, outline or neither, never both.
            const unsigned r = next() % 3;
            g.Body(x, y) = r == 0;
            g.Outline(x, y) = r == 1;
        }
    g.totalWeight = 4;
    std::vector<bool> taken(static_cast<size_t>(width) * height);
    for (int i = 0; i < width * height / 3; ++i) {
        // w is drawn from what k leaves, so the body weight 4 - k - w cannot be negative.
        const int k = static_cast<int>(next() % 5), w = static_cast<int>(next() % (5 - k));
        const int x = static_cast<int>(next() % width), y = static_cast<int>(next() % height);
        // Two edges in one place would need a column step of 0, which a record reads as a row
        // move.
        if (taken[static_cast<size_t>(y) * width + x]) continue;
        taken[static_cast<size_t>(y) * width + x] = true;
        g.edges.push_back({x, y, w, k});
    }
    std::vector<uint8_t> rec = qftool::EncodeGlyphRecord(g, static_cast<unsigned>(width));
    const int words = (width + 15) / 16, pad = words * 16 - width;
    if (pad > 0)
        for (int part = 0; part < 2; ++part)
            for (int y = 0; y < height; ++y) {
                // The low byte of a row's last word, where the columns past the width end. At
                // width 9 the padding is 7 bits, and bit 7, the real column 8, stays as it was;
                // with more than 8 bits of padding only this byte is filled.
                const size_t at =
                    8 + 2 * (static_cast<size_t>(part * height + y) * words + words - 1);
                rec[at] = static_cast<uint8_t>(rec[at] | ((1u << pad) - 1));
            }
    return rec;
}

TEST(OutlinedText, WordWalkMatchesThePlainDrawersOnEveryEdge) {
    struct Case {
        int width, height, x, y, rowLength, rowCount, first, lastOffset;
    };
    // The windows, traced: {5, 20} keeps columns 5 to 25, {-6, 30} keeps 0 to 24 and draws them
    // from x = 6, and {10, -1} and {45, 5} keep none of the 40 columns.
    const Case cases[] = {
        {1, 1, 0, 0, 5, 3, 0, 100},        {2, 3, 1, 0, 5, 3, 0, 100},
        {7, 4, 3, 1, 9, 5, 0, 100},        {8, 5, 2, 0, 9, 5, 0, 100},
        {9, 5, 0, 0, 9, 5, 0, 100},        {15, 6, 1, 1, 17, 9, 0, 100},
        {16, 6, 1, 1, 17, 9, 0, 100},      {17, 6, 1, 1, 17, 9, 0, 100},
        {33, 7, 4, 2, 41, 11, 0, 100},     {33, 7, 30, 0, 41, 11, 0, 100},   // cut right
        {33, 7, 0, 8, 41, 11, 0, 100},     {33, 7, 0, -3, 41, 11, 0, 100},   // cut bottom, top
        {33, 7, -5, 1, 41, 11, 0, 100},    {33, 7, -40, 1, 41, 11, 0, 100},  // negative x
        {40, 6, 3, 2, 37, 9, 5, 20},       {40, 6, 0, 0, 37, 9, 17, 3},      // windows
        {40, 6, 0, 0, 37, 9, -6, 30},      {40, 6, 2, 0, 37, 9, 39, 0},
        {40, 6, 2, 0, 37, 9, 10, -1},      {40, 6, 2, 0, 37, 9, 45, 5},
        {48, 8, 100, 0, 37, 9, 0, 100},    {48, 8, 0, 50, 37, 9, 0, 100},     // all outside
        {24, 4, -32768, 1, 31, 7, 0, 100}, {24, 4, 65530, 1, 31, 7, 0, 100},  // 16-bit x
        {64, 9, 2, 1, 1, 13, 0, 100},      {64, 9, 0, 0, 0, 13, 0, 100},      // 1 and 0 wide
    };
    unsigned seed = 1;
    for (const Case& c : cases) {
        SCOPED_TRACE(testing::Message() << c.width << "x" << c.height << " at " << c.x << "," << c.y
                                        << " in " << c.rowLength << "x" << c.rowCount << " window "
                                        << c.first << "+" << c.lastOffset);
        const std::vector<uint8_t> rec = RandomRecord(c.width, c.height, seed++);
        // The check has to accept the stray padding bits too, since the drawers are about to meet
        // them.
        ASSERT_EQ(CheckGlyphRecord(rec.data(), rec.size()), 0);
        for (int shadow = 0; shadow < 2; ++shadow) {
            const size_t pixels = static_cast<size_t>(c.rowLength) * c.rowCount;
            // The extra element shows a write just past the end, and gives the buffer storage when
            // the row length is 0.
            std::vector<uint16_t> plain(pixels + 1), walked(pixels + 1);
            // Both buffers start with the same pattern, in which neighbouring pixels differ, so a
            // blend that reads the wrong pixel shows up.
            for (size_t i = 0; i < plain.size(); ++i)
                plain[i] = walked[i] = static_cast<uint16_t>(i * 40503u);
            PlainPaint paint;
            paint.shadow = shadow != 0;
            paint.outline = 0x07E0;
            paint.body = 0xF81F;
            paint.outlineLevel = 9;
            paint.bodyLevel = 40;  // clamped to 32
            PlainPictureDraw(rec, paint, c.x, c.y, c.rowLength, c.rowCount, plain.data(), c.first,
                             c.lastOffset);
            if (shadow)
                TextPictureDrawShadow(paint.outlineLevel, paint.bodyLevel, TextPicture{rec.data()},
                                      c.x, c.y, c.rowLength, c.rowCount, walked.data(), c.first,
                                      c.lastOffset);
            else
                TextPictureDraw(paint.outline, paint.body, TextPicture{rec.data()}, c.x, c.y,
                                c.rowLength, c.rowCount, walked.data(), c.first, c.lastOffset);
            // Compares the whole buffers, the extra element included, so a stray write fails just
            // as a missing pixel does.
            EXPECT_EQ(walked, plain) << (shadow ? "shadow" : "colour");
        }
    }
}

}  // namespace
