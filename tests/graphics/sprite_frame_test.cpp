/*
 * Unit tests that build small sprite blocks and frames byte by byte, pass them to the decoders,
 * the frame checker and the two alpha drawing routines, and compare status codes and pixels with
 * values worked out by hand. Bytes does the low-level writing, Rle16Block, PalettedBlock and Frame
 * put headers in front of payloads, and AlphaScene supplies the picture and background for the
 * row-ordered alpha tests. Output buffers start out filled with 0xAAAA or 0, so a pixel that was
 * skipped can be told from one that was written. Each test builds its own data and shares no state
 * with the others.
 */
#include "graphics/sprite_frame.h"

#include <gtest/gtest.h>

#include <vector>

#include "graphics/pixel_kernels.h"

namespace {

// Little-endian byte writer. Each call returns the object itself, so a whole stream can be written
// as one chained expression.
struct Bytes {
    std::vector<uint8_t> b;
    Bytes& U8(unsigned v) {
        b.push_back(static_cast<uint8_t>(v));
        return *this;
    }
    // The low byte goes first; U8 drops whatever lies above bit 7, so values past 16 bits are
    // truncated.
    Bytes& U16(unsigned v) { return U8(v & 0xFF).U8(v >> 8); }
    Bytes& U32(uint32_t v) { return U16(v & 0xFFFF).U16(v >> 16); }
    // A pixel record of colour c with background weight w of total t.
    Bytes& Rec(uint16_t c, uint32_t w, uint32_t t) {
        // A record takes 10 bytes: red, green and blue premultiplied by t - w, in 4, 4 and 2
        // bytes. Scaled red is a multiple of 0x800, so its low 11 bits are free to carry w. With t
        // = 16 blue reaches at most 31 * 16 = 496, which fits 16 bits.
        return U32(((c & 0xF800u) * (t - w)) | w)
            .U32((c & 0x07E0u) * (t - w))
            .U16((c & 0x1Fu) * (t - w));
    }
};

std::vector<uint8_t> Rle16Block(int w, int h, std::vector<unsigned> words) {
    Bytes b;
    b.U16(w).U16(h).U16(0);
    for (unsigned v : words) b.U16(v);
    return b.b;
}

// The third header word is the palette size in bytes, not entries. A non-negative paletteBytes
// overrides the real size, which lets a test declare a palette that is too large or runs past the
// block.
std::vector<uint8_t> PalettedBlock(int w, int h, std::vector<uint16_t> palette,
                                   std::vector<uint8_t> stream, int paletteBytes = -1) {
    Bytes b;
    b.U16(w).U16(h).U16(paletteBytes < 0 ? palette.size() * 2 : paletteBytes);
    for (uint16_t c : palette) b.U16(c);
    for (uint8_t v : stream) b.U8(v);
    return b.b;
}

TEST(DecodeRle16, RunsAcrossRowsMirroringAndHeader) {
    // One literal pixel, then 0xFFFF, colour, count: a run of three zeros that fills the rest of
    // row 0 and all of row 1.
    std::vector<uint8_t> block = Rle16Block(2, 2, {0x1234, 0xFFFF, 0x0000, 3});
    std::vector<uint16_t> out(6, 0xAAAA);
    // With flags 0 the width and height are written ahead of the pixels, hence 6 words for a 2 x 2
    // image. Flag 0x80 leaves them out and flag 1 mirrors each row.
    ASSERT_EQ(DecodeRle16(block.data(), block.size(), 2, 2, out.data(), 0), 0);
    EXPECT_EQ(out, (std::vector<uint16_t>{2, 2, 0x1234, 0, 0, 0}));
    std::vector<uint16_t> mirrored(4, 0xAAAA);
    ASSERT_EQ(DecodeRle16(block.data(), block.size(), 2, 2, mirrored.data(), 0x81), 0);
    EXPECT_EQ(mirrored, (std::vector<uint16_t>{0, 0x1234, 0, 0}));
    std::vector<uint16_t> withHeader(6, 0xAAAA);
    ASSERT_EQ(DecodeRle16(block.data(), block.size(), 2, 2, withHeader.data(), 1), 0);
    EXPECT_EQ(withHeader[0], 2);
    EXPECT_EQ(withHeader[3], 0x1234);
}

TEST(DecodePalettedRle16, RunContinuesOnTheNextRow) {
    // Index 1 gives one pixel, then 0xFF, index 2, count 5 spans both rows. The image is 3 wide in
    // rows of 4, so the fourth word of each row must keep its 0xAAAA.
    std::vector<uint8_t> block = PalettedBlock(3, 2, {0, 0x1111, 0x2222}, {1, 0xFF, 2, 5});
    std::vector<uint16_t> out(4 * 2, 0xAAAA);  // row length 4
    ASSERT_EQ(DecodePalettedRle16(block.data(), block.size(), 4, 2, out.data(), 128), 0);
    EXPECT_EQ(out, (std::vector<uint16_t>{0x1111, 0x2222, 0x2222, 0xAAAA, 0x2222, 0x2222, 0x2222,
                                          0xAAAA}));
}

TEST(Decoders, BoundsOfMalformedBlocks) {
    // The 2 x 4 target needs 8 words; the 4 spare ones also reveal writes past its end when a
    // block is refused.
    std::vector<uint16_t> out(4 + 8, 0xAAAA);
    struct Case {
        const char* name;
        std::vector<uint8_t> block;
        bool paletted;
        int rowLength, rows, want;
        std::vector<uint16_t> pixels;  // the first 4 pixels when decoded (flags 128)
    } cases[] = {
        {"too wide", Rle16Block(3, 1, {1, 2, 3}), false, 2, 4, -1, {}},
        {"too tall", Rle16Block(1, 5, {1}), false, 2, 4, -1, {}},
        {"palette too large", PalettedBlock(1, 1, {}, {0}, 514), true, 2, 4, -1, {}},
        {"palette past the block", PalettedBlock(1, 1, {}, {0}, 20), true, 2, 4, -1, {}},
        {"run cut at the end",
         Rle16Block(2, 1, {0xFFFF, 7, 60000}),
         false,
         2,
         4,
         0,
         {7, 7, 0xAAAA, 0xAAAA}},
        {"short stream ends in 0", Rle16Block(2, 2, {5}), false, 2, 4, 0, {5, 0, 0, 0}},
        {"cut run escape",
         Rle16Block(2, 1, {9, 0xFFFF, 7}),
         false,
         2,
         4,
         0,
         {9, 0, 0xAAAA, 0xAAAA}},
        {"index past the palette",
         PalettedBlock(2, 1, {0x1111}, {0, 1}),
         true,
         2,
         4,
         0,
         {0x1111, 0, 0xAAAA, 0xAAAA}},
        {"paletted run cut",
         PalettedBlock(2, 1, {0x1111}, {0xFF, 0, 255}),
         true,
         2,
         4,
         0,
         {0x1111, 0x1111, 0xAAAA, 0xAAAA}},
    };
    for (const Case& c : cases) {
        std::fill(out.begin(), out.end(), 0xAAAA);
        int r = c.paletted ? DecodePalettedRle16(c.block.data(), c.block.size(), c.rowLength,
                                                 c.rows, out.data(), 128)
                           : DecodeRle16(c.block.data(), c.block.size(), c.rowLength, c.rows,
                                         out.data(), 128);
        EXPECT_EQ(r, c.want) << c.name;
        // A refused block must leave the whole buffer untouched. A stream that is merely cut or
        // overlong still decodes: runs are clipped to the image and missing pixels become 0.
        if (c.want < 0) {
            EXPECT_EQ(out, std::vector<uint16_t>(out.size(), 0xAAAA)) << c.name;
        } else {
            EXPECT_EQ(std::vector<uint16_t>(out.begin(), out.begin() + 4), c.pixels) << c.name;
        }
    }
}

TEST(DecodeRaw16, CopiesRowsAndRefusesShortBlocks) {
    Bytes b;
    // The raw block header is just width and height, with no third word, so the pixels start at
    // byte 4.
    b.U16(2).U16(2).U16(1).U16(2).U16(3).U16(4);
    std::vector<uint16_t> out(3 * 2, 0);
    ASSERT_EQ(DecodeRaw16(b.b.data(), b.b.size(), 3, 2, out.data(), 128 | 1), 0);
    EXPECT_EQ(out, (std::vector<uint16_t>{1, 2, 0, 3, 4, 0}));  // never mirrored
    EXPECT_EQ(DecodeRaw16(b.b.data(), b.b.size() - 1, 3, 2, out.data(), 128), -1);
}

// Lays out a 32-byte header, the pixel block, then the alpha data. The encoding sits in byte 3,
// and the alpha offset and layout are little-endian words at bytes 4 and 6. The offset counts from
// the start of the frame.
std::vector<uint8_t> Frame(int encoding, std::vector<uint8_t> block, int alphaOffset = 0,
                           int layout = 0, std::vector<uint8_t> alpha = {}) {
    std::vector<uint8_t> f(32, 0);
    f[3] = static_cast<uint8_t>(encoding);
    f[4] = static_cast<uint8_t>(alphaOffset);
    f[5] = static_cast<uint8_t>(alphaOffset >> 8);
    f[6] = static_cast<uint8_t>(layout);
    f[7] = static_cast<uint8_t>(layout >> 8);
    f.insert(f.end(), block.begin(), block.end());
    f.insert(f.end(), alpha.begin(), alpha.end());
    return f;
}

TEST(CheckSpriteFrame, RefusesMalformedFrames) {
    Bytes raw;
    raw.U16(1).U16(1).U16(0x1234);
    std::vector<uint8_t> rle = Rle16Block(1, 1, {5});
    std::vector<uint8_t> pal = PalettedBlock(1, 1, {5}, {0});
    Bytes rowAlpha;
    rowAlpha.U16(0).U16(16).U8(0).U16(0);
    Bytes colAlpha;
    colAlpha.U16(16).U32(0xFFFFFFFFu);
    Bytes badWeight;
    badWeight.U16(0).U16(12).U8(0).U16(0);
    // Alpha data directly follows the block: 32 + 6 = 38. The past-the-end case uses 48 in a frame
    // of 45 bytes.
    int alphaAt = 32 + static_cast<int>(raw.b.size());
    struct Case {
        const char* name;
        std::vector<uint8_t> frame;
        int want;
    } cases[] = {
        {"raw", Frame(1, raw.b), 0},
        {"in place", Frame(0, raw.b), 0},
        {"rle", Frame(3, rle), 0},
        {"paletted", Frame(5, pal), 0},
        {"unknown encoding", Frame(7, raw.b), 0},
        {"header only", std::vector<uint8_t>(32, 0), -1},
        {"raw block short", Frame(1, std::vector<uint8_t>(raw.b.begin(), raw.b.end() - 1)), -1},
        {"palette past end", Frame(5, PalettedBlock(1, 1, {5}, {}, 8)), -1},
        {"palette above 512", Frame(5, PalettedBlock(1, 1, {}, std::vector<uint8_t>(600, 0), 514)),
         -1},
        {"image8 short", Frame(8, std::vector<uint8_t>(515, 0)), -1},
        {"row alpha", Frame(1, raw.b, alphaAt, 0, rowAlpha.b), 0},
        {"column alpha", Frame(1, raw.b, alphaAt, 0x1100, colAlpha.b), 0},
        {"alpha past end", Frame(1, raw.b, alphaAt + 10, 0, rowAlpha.b), -1},
        {"alpha weight 12", Frame(1, raw.b, alphaAt, 0, badWeight.b), -1},
    };
    for (const Case& c : cases)
        EXPECT_EQ(CheckSpriteFrame(c.frame.data(), c.frame.size()), c.want) << c.name;
}

TEST(SpriteFrameAlpha, OffsetZeroOrInvalidMeansNone) {
    Bytes raw;
    raw.U16(1).U16(1).U16(0x1234);
    Bytes alpha;
    // The weight total here is 3, so offset 38 points at data that is present but not accepted as
    // alpha; 5000 lies beyond the frame.
    alpha.U16(0).U16(3).U8(0).U16(0);
    struct Case {
        int offset;
        bool has;
    } cases[] = {{0, false}, {32 + 6, false}, {5000, false}};
    for (const Case& c : cases) {
        std::vector<uint8_t> bytes = Frame(1, raw.b, c.offset, 0, alpha.b);
        SpriteFrame* f = CreateSpriteFrame(bytes.data(), static_cast<uint32_t>(bytes.size()));
        size_t size;
        EXPECT_EQ(SpriteFrameAlpha(f, size) != nullptr, c.has) << c.offset;
        FreeSpriteFrame(f);
    }
}

// A 4 x 3 picture over a 6-wide background of grey, origin (1, 0).
struct AlphaScene {
    std::vector<uint16_t> bg = std::vector<uint16_t>(6 * 4, 0x8410);
    std::vector<uint16_t> pix = std::vector<uint16_t>(4 * 3, 0);
    void Draw(const std::vector<uint8_t>& alpha, int mirror = 0, uint16_t tint = 0,
              uint16_t level = 0) {
        // The origin (1, 0) shifts the place where the background is read, whose rows are 6 long;
        // the picture has its own row length of 4.
        DrawAlphaSprite(mirror, alpha.data(), alpha.size(), 1, 0, 6, bg.data(), 4, pix.data(), 4, 3,
                        tint, level, 0);
    }
};

TEST(DrawAlphaSprite, WeightsSkipsAndRows) {
    const uint16_t red = 0xF800;
    Bytes a;
    // After the total of 16, each record is preceded by a step from the previous column. A 0 step
    // ends the row; a row step and a first column follow, and a row step of 0 ends the data.
    a.U16(0).U16(16);
    a.U8(1).Rec(red, 16, 16);              // (1,0): w = T keeps the background
    a.U8(1).Rec(red, 0, 16);               // (2,0): w = 0 shows the colour
    a.U8(0).U8(1).U8(0).Rec(red, 8, 16);   // next row, skip 0: (0,1) half
    a.U8(0xFF).U16(3).Rec(0x001F, 0, 16);  // escaped skip of 3: (3,1)
    a.U8(0).U8(0).U8(0);
    AlphaScene s;
    s.Draw(a.b);
    EXPECT_EQ(s.pix[1], 0x8410);
    EXPECT_EQ(s.pix[2], red);
    // Red (31 + 16) / 2 = 23, green (0 + 32) / 2 = 16, blue (0 + 16) / 2 = 8, which packs to
    // 0xBA08.
    EXPECT_EQ(s.pix[4], 0xBA08);  // half of red over grey, each channel shifted down
    EXPECT_EQ(s.pix[7], 0x001F);
    EXPECT_EQ(s.pix[0], 0);

    AlphaScene m;
    m.Draw(a.b, 1);
    EXPECT_EQ(m.pix[1], red);  // column 2 mirrored to 1
    EXPECT_EQ(m.pix[4 + 0], 0x001F);
}

TEST(DrawAlphaSprite, TintMovesTheRecordColour) {
    Bytes a;
    a.U16(0).U16(16).U8(1).Rec(0x0000, 0, 16).U8(1).Rec(0x0000, 16, 16).U8(0).U8(0).U8(0);
    AlphaScene s;
    s.Draw(a.b, 0, 0xFFFF, 8);
    EXPECT_EQ(s.pix[1], BlendPixel565(0x0000, 0xFFFF, 8));
    EXPECT_EQ(s.pix[2], 0x8410);  // w = T: no colour of its own to tint
}

TEST(DrawAlphaSprite, MalformedRecordsAreSkipped) {
    Bytes a;
    a.U16(0).U16(16);
    a.U8(0xFF).U16(300).Rec(0xFFFF, 0, 16);            // column 300: outside
    a.U8(0).U8(0xFF).U16(5).U8(1).Rec(0xFFFF, 0, 16);  // row 5: outside
    Bytes b;
    b.U16(0).U16(16).U8(1).Rec(0xFFFF, 0, 16);
    // Byte 4 is the column step, so byte 5 is the low byte of the record's first word, where w is
    // stored.
    b.b[4 + 1] = 17;   // w = 17 > T
    b.U8(1).U8(0x12);  // cut short inside a record
    for (const auto& alpha : {a.b, b.b}) {
        AlphaScene s;
        s.Draw(alpha);
        EXPECT_EQ(s.pix, std::vector<uint16_t>(12, 0));
    }
}

TEST(DrawAlphaSpriteColumns, TableWindowAndBounds) {
    Bytes a;
    a.U16(16);
    // One offset per column, counted from the start of the data. The table ends at 2 + 4 * 4 = 18,
    // where column 1 starts; its count word and two 11-byte entries (row byte plus record) put
    // column 2 at 42. Offset 0 marks an empty column.
    a.U32(0).U32(2 + 4 * 4).U32(2 + 4 * 4 + 2 + 2 * 11).U32(0xFFFFFFFFu);
    a.U16(2).U8(0).Rec(0xF800, 0, 16).U8(2).Rec(0x07E0, 0, 16);  // column 1: rows 0 and 2
    a.U16(1).U8(1).Rec(0x001F, 0, 16);                           // column 2: row 1
    std::vector<uint16_t> bg(6 * 4, 0x8410), out(6 * 4, 0);
    DrawAlphaSpriteColumns(0, 0, 4, 3, a.b.data(), a.b.size(), 1, 0, 6, bg.data(), 6, out.data(), 4,
                           3, 0);
    // Sprite column 1 drawn at x = 1 lands in output column 2.
    EXPECT_EQ(out[2], 0xF800);
    EXPECT_EQ(out[2 * 6 + 2], 0x07E0);
    EXPECT_EQ(out[6 + 3], 0x001F);
    EXPECT_EQ(out[1], 0);  // column 0 empty
    // A window of column 1 and rows 1..2 only, placed at its own corner.
    std::vector<uint16_t> win(6 * 4, 0);
    DrawAlphaSpriteColumns(1, 1, 1, 2, a.b.data(), a.b.size(), 0, 0, 6, bg.data(), 6, win.data(), 4,
                           3, 0);
    std::vector<uint16_t> want(6 * 4, 0);
    // The record at sprite row 2 falls on row 2 - 1 = 1 of the window, and the one at row 0 is
    // clipped away.
    want[1 * 6 + 0] = 0x07E0;
    EXPECT_EQ(win, want);
    // Cut data: the table runs off the end.
    std::vector<uint16_t> cut(6 * 4, 0);
    // Eight bytes hold the total, the first offset and half of the second, so no column can be
    // drawn.
    DrawAlphaSpriteColumns(0, 0, 4, 3, a.b.data(), 8, 1, 0, 6, bg.data(), 6, cut.data(), 4, 3, 0);
    EXPECT_EQ(cut, std::vector<uint16_t>(6 * 4, 0));
}

}  // namespace
