/*
 * Checks the decoding of BMP pictures into 16-bit 5-6-5 screen images, and the size checks on
 * 16-bit and 8-bit pictures. BMP files are built in memory: Bmp writes the headers and colour
 * table, a test appends rows or run-length data or overwrites header bytes, and Decoded runs the
 * decoder on the result. A decoded image is a width word, a height word, then the pixels from the
 * top row down, so the first stored row of a bottom-up file comes back at y 479. Buffers start at
 * 0xAAAA where a test must tell written words from untouched ones.
 */
#include "graphics/pictures.h"

#include <gtest/gtest.h>

#include <cstdio>
#include <string>
#include <vector>

namespace {

// Bytes of a BMP file under construction, low byte first. b stays open so that a test can append
// pixel data or change a header field by its offset: the pixel offset is at 10, the header size at
// 14, the count of colours used at 46.
struct Bmp {
    std::vector<uint8_t> b;
    void U8(unsigned v) { b.push_back(static_cast<uint8_t>(v)); }
    void U16(unsigned v) {
        U8(v & 0xFF);
        U8(v >> 8);
    }
    void U32(uint32_t v) {
        U16(v & 0xFFFF);
        U16(v >> 16);
    }
    // Headers and colour table; the pixel data follows.
    Bmp(int w, int h, int bits, int compression, std::vector<uint32_t> palette = {}) {
        // Depths up to 8 bits get a full table: resize cuts a longer palette and fills up a
        // shorter one with black. At 1 bit the pixels start at 54 + 8 = 62, at 8 bits at 54 + 1024
        // = 1078.
        size_t entries = bits <= 8 ? (size_t{1} << bits) : 0;
        palette.resize(entries, 0);
        uint32_t offset = static_cast<uint32_t>(54 + 4 * entries);
        U8('B');
        U8('M');
        U32(0);
        U32(0);
        U32(offset);
        U32(40);
        U32(static_cast<uint32_t>(w));
        // A negative height marks top-down rows; -480 is stored as 0xFFFFFE20.
        U32(static_cast<uint32_t>(h));
        U16(1);
        U16(bits);
        U32(static_cast<uint32_t>(compression));
        for (int i = 0; i < 5; ++i) U32(0);
        for (uint32_t rgb : palette) {  // 0xRRGGBB
            U8(rgb & 0xFF);
            U8((rgb >> 8) & 0xFF);
            U8((rgb >> 16) & 0xFF);
            U8(0);
        }
    }
    // stride is the stored length of a row, so the caller has to include the padding to a multiple
    // of 4.
    void Rows(int h, size_t stride, uint8_t fill) { b.insert(b.end(), stride * h, fill); }
};

// Decodes in its constructor. out must stay declared before result, because members are
// initialised in that order and the decoder writes into out.
struct Decoded {
    std::vector<uint16_t> out = std::vector<uint16_t>(kBmpScreenImageWords, 0xAAAA);
    int result;
    explicit Decoded(const std::vector<uint8_t>& bytes)
        : result(DecodeBmpScreen565(bytes.data(), bytes.size(), out.data())) {}
    uint16_t At(int x, int y) const { return out[2 + static_cast<size_t>(y) * out[0] + x]; }
};

TEST(DecodeBmpScreen565, TwentyFourBitRowsAreBottomUp) {
    Bmp bmp(640, 480, 24, 0);
    bmp.Rows(480, 640 * 3, 0);
    bmp.b[54 + 0] = bmp.b[54 + 1] = bmp.b[54 + 2] = 255;  // first stored pixel white
    bmp.b[54 + 3] = 255;                                  // then pure blue
    Decoded d(bmp.b);
    ASSERT_EQ(d.result, 0);
    EXPECT_EQ(d.out[0], 640);
    EXPECT_EQ(d.out[1], 480);
    EXPECT_EQ(d.At(0, 479), 0xFFFF);
    EXPECT_EQ(d.At(1, 479), 0x001F);
    EXPECT_EQ(d.At(0, 0), 0);
}

TEST(DecodeBmpScreen565, PalettisedDepthsAndRle) {
    std::vector<uint32_t> palette(256, 0);
    // Index 5 must come out as 0x041F: green 128 >> 2 = 32 gives 0x0400 in its place, and blue 255
    // >> 3 = 31 gives 0x001F.
    palette[1] = 0xFFFFFF;
    palette[5] = 0x0080FF;  // red 0, green 128, blue 255
    // The RLE8 data is a run of three 5s, an absolute block 1, 0, 1 with a pad byte, and the end
    // mark 0, 1. An RLE4 run alternates two nibbles: 5, 0x15 gives 1, 5, 1, 5, 1, and the absolute
    // block then adds 5, 1, 5. The delta 0, 2, 3, 0 moves three pixels right, and the pixels it
    // skips must read 0.
    struct Case {
        const char* name;
        int bits, compression;
        std::vector<uint8_t> data;
        std::vector<std::pair<int, uint16_t>> bottomRow;  // x, colour
    } cases[] = {
        {"8-bit", 8, 0, {5, 1, 0, 5}, {{0, 0x041F}, {1, 0xFFFF}, {2, 0}, {3, 0x041F}}},
        {"4-bit", 4, 0, {0x51, 0x05}, {{0, 0x041F}, {1, 0xFFFF}, {2, 0}, {3, 0x041F}}},
        {"1-bit", 1, 0, {0xA0}, {{0, 0xFFFF}, {1, 0}, {2, 0xFFFF}, {3, 0}}},
        {"RLE8",
         8,
         1,
         {3, 5, 0, 3, 1, 0, 1, 0, 0, 1},
         {{0, 0x041F}, {2, 0x041F}, {3, 0xFFFF}, {4, 0}, {5, 0xFFFF}}},
        {"RLE4",
         4,
         2,
         {5, 0x15, 0, 3, 0x51, 0x50, 0, 1},
         {{0, 0xFFFF}, {1, 0x041F}, {4, 0xFFFF}, {5, 0x041F}, {6, 0xFFFF}, {7, 0x041F}}},
        {"RLE8 delta", 8, 1, {0, 2, 3, 0, 2, 5, 0, 1}, {{0, 0}, {3, 0x041F}, {4, 0x041F}, {5, 0}}},
    };
    for (const Case& c : cases) {
        Bmp bmp(640, 480, c.bits, c.compression, palette);
        if (c.compression == 0) {
            // Rows are padded to 32 bits: 640 pixels of 1 bit take 20 groups of 4 bytes, so 80
            // bytes. The case's bytes then replace the start of the first stored row.
            size_t stride = ((640 * static_cast<size_t>(c.bits) + 31) / 32) * 4;
            size_t at = bmp.b.size();
            bmp.Rows(480, stride, 0);
            std::copy(c.data.begin(), c.data.end(), bmp.b.begin() + static_cast<long>(at));
        } else {
            bmp.b.insert(bmp.b.end(), c.data.begin(), c.data.end());
        }
        Decoded d(bmp.b);
        ASSERT_EQ(d.result, 0) << c.name;
        for (auto [x, colour] : c.bottomRow)
            EXPECT_EQ(d.At(x, 479), colour) << c.name << " x " << x;
        // Run-length data ends in the bottom row, yet the top row must read 0 and not the 0xAAAA
        // the buffer held.
        EXPECT_EQ(d.At(0, 0), 0) << c.name;
    }
}

// A refusal returns -1, zeroes both size words and writes its reason into why. The reasons are
// compared as whole strings, so a new wording in the decoder has to be carried over to this table.
TEST(DecodeBmpScreen565, RefusedFilesSetTheSizeToZero) {
    auto withRows = [](Bmp bmp, int bits) {
        bmp.Rows(480, ((640 * static_cast<size_t>(bits) + 31) / 32) * 4, 0);
        return bmp.b;
    };
    std::vector<uint8_t> bigger = Bmp(1024, 768, 24, 0).b;
    bigger.resize(bigger.size() + 1024 * 768 * 3);
    std::vector<uint8_t> shortRows = withRows(Bmp(640, 480, 24, 0), 24);
    shortRows.resize(shortRows.size() - 1);
    std::vector<uint8_t> badOffset = withRows(Bmp(640, 480, 24, 0), 24);
    // The pixel offset becomes 0xFFFFFF = 16777215, far past the file's 921654 bytes.
    badOffset[10] = 0xFF;
    badOffset[11] = 0xFF;
    badOffset[12] = 0xFF;
    std::vector<uint8_t> headers = Bmp(640, 480, 24, 0).b;
    std::vector<uint8_t> paletted = Bmp(640, 480, 8, 0).b;
    std::vector<uint8_t> zeroMask = withRows(Bmp(640, 480, 16, 3), 16);  // masks read as 0
    std::vector<uint8_t> notBmp = withRows(Bmp(640, 480, 24, 0), 24);
    notBmp[0] = 'P';
    // The information header's kind is its size: an OS/2 1.x header holds u16 sizes, which a
    // Windows reader would take as 31457920 x 1572865 pixels.
    auto withHeaderSize = [&](uint8_t bytes) {
        std::vector<uint8_t> b = withRows(Bmp(640, 480, 24, 0), 24);
        // The upper three bytes of the size are 0, so this byte is the whole value. The numbers
        // above come from 16-bit fields 640, 480, 1, 24 read in pairs: 480 * 65536 + 640 =
        // 31457920 and 24 * 65536 + 1 = 1572865.
        b[14] = bytes;
        return b;
    };
    struct Case {
        const char* name;
        std::vector<uint8_t> bytes;
        const char* why;
    } cases[] = {
        {"1024 x 768", bigger, "1024 x 768 pixels (640 x 480 or 800 x 600 only)"},
        {"2 bits", withRows(Bmp(640, 480, 2, 0), 2), "2 bits per pixel"},
        {"RLE8 on 4 bits", withRows(Bmp(640, 480, 4, 1), 4), "compression 1 with 4 bits per pixel"},
        {"RLE4 on 8 bits", withRows(Bmp(640, 480, 8, 2), 8), "compression 2 with 8 bits per pixel"},
        {"bitfields on 24 bits", withRows(Bmp(640, 480, 24, 3), 24),
         "compression 3 with 24 bits per pixel"},
        {"JPEG inside", withRows(Bmp(640, 480, 24, 4), 24), "compression 4 with 24 bits per pixel"},
        {"top-down RLE", withRows(Bmp(640, -480, 8, 1), 8), "a top-down RLE picture"},
        {"mask of 0", zeroMask, "a channel mask of 0"},
        {"short rows", shortRows, "pixel data cut short"},
        {"offset past the end", badOffset, "no pixel data"},
        {"headers cut", std::vector<uint8_t>(headers.begin(), headers.begin() + 30),
         "not a BMP file"},
        {"not BM", notBmp, "not a BMP file"},
        {"OS/2 1.x", withHeaderSize(12), "an OS/2 1.x BMP (12-byte header; Windows BMPs only)"},
        {"OS/2 2.x", withHeaderSize(64), "an OS/2 2.x BMP (64-byte header; Windows BMPs only)"},
        {"OS/2 2.x, short", withHeaderSize(16),
         "an OS/2 2.x BMP (16-byte header; Windows BMPs only)"},
        {"header of 8 bytes", withHeaderSize(8), "a BMP header of 8 bytes (Windows BMPs only)"},
        {"palette cut", std::vector<uint8_t>(paletted.begin(), paletted.begin() + 100),
         "colour table cut short"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        std::vector<uint16_t> out(kBmpScreenImageWords, 0xAAAA);
        char why[96];
        EXPECT_EQ(DecodeBmpScreen565(c.bytes.data(), c.bytes.size(), out.data(), why, sizeof why),
                  -1);
        EXPECT_EQ(out[0], 0);
        EXPECT_EQ(out[1], 0);
        EXPECT_STREQ(why, c.why);
    }
    // The later Windows headers begin with the same fields and read.
    for (uint8_t bytes : {52, 56, 108, 124}) {
        SCOPED_TRACE(bytes);
        // The pixel offset still says 54, and the file has just enough bytes from there, so the
        // rows must be found by the offset and not by the header's size.
        const std::vector<uint8_t> b = withHeaderSize(bytes);
        std::vector<uint16_t> out(kBmpScreenImageWords, 0);
        EXPECT_EQ(DecodeBmpScreen565(b.data(), b.size(), out.data()), 0);
    }
}

// What other tools write: 16 and 32 bits with and without masks, top-down rows, a colour
// table of only the colours used. Red in the top-left corner, blue in the bottom-right.
TEST(DecodeBmpScreen565, FilesOfOtherToolsRead) {
    struct Case {
        const char* name;
        int bits, compression;
        bool topDown;
        std::vector<uint32_t> masks;  // written after the header when given
        // In the 32-bit masks case the top byte of both values is 0xFF. None of the masks covers
        // it, so it must not reach the colour.
        uint32_t red, blue;           // the stored pixel values
    } cases[] = {
        {"16-bit 5-5-5", 16, 0, false, {}, 0x7C00, 0x001F},
        {"16-bit 5-6-5 masks", 16, 3, false, {0xF800, 0x07E0, 0x001F}, 0xF800, 0x001F},
        {"32-bit", 32, 0, false, {}, 0xFF0000, 0x0000FF},
        {"32-bit masks",
         32,
         3,
         false,
         {0x00FF0000, 0x0000FF00, 0x000000FF},
         0xFFFF0000,
         0xFF0000FF},
        {"32-bit top-down", 32, 0, true, {}, 0xFF0000, 0x0000FF},
        {"24-bit top-down", 24, 0, true, {}, 0xFF0000, 0x0000FF},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        Bmp bmp(640, c.topDown ? -480 : 480, c.bits, c.compression);
        for (uint32_t m : c.masks) bmp.U32(m);
        const uint32_t offset = static_cast<uint32_t>(bmp.b.size());
        // The constructor wrote an offset of 54; three masks move the pixels to 54 + 12 = 66, so
        // the field is written again, low byte first.
        for (int i = 0; i < 4; ++i) bmp.b[10 + i] = static_cast<uint8_t>(offset >> (8 * i));
        const size_t bytes = static_cast<size_t>(c.bits) / 8, stride = (640 * bytes + 3) / 4 * 4;
        bmp.Rows(480, stride, 0);
        auto put = [&](int storedRow, int col, uint32_t v) {
            for (size_t i = 0; i < bytes; ++i)
                bmp.b[offset + stride * storedRow + bytes * col + i] =
                    static_cast<uint8_t>(v >> (8 * i));
        };
        put(c.topDown ? 0 : 479, 0, c.red);
        put(c.topDown ? 479 : 0, 639, c.blue);
        Decoded d(bmp.b);
        ASSERT_EQ(d.result, 0);
        EXPECT_EQ(d.At(0, 0), 0xF800);
        EXPECT_EQ(d.At(639, 479), 0x001F);
        EXPECT_EQ(d.At(1, 0), 0);
    }

    // ImageMagick writes an 8-bit table of only the colours used.
    Bmp bmp(640, 480, 8, 0, {0x0000FF, 0xFF0000});
    // Bmp wrote 256 table entries; a length of 62 bytes keeps the two that were given. The old
    // offset 1078 is 0x0436, so both of its low bytes have to change.
    bmp.b.resize(54 + 8);
    bmp.b[46] = 2;  // colours used
    bmp.b[10] = 54 + 8;
    bmp.b[11] = 0;
    bmp.Rows(480, 640, 1);
    Decoded d(bmp.b);
    ASSERT_EQ(d.result, 0);
    EXPECT_EQ(d.At(5, 5), 0xF800);
}

// Data that would leave the picture stops the decoding, but what was drawn before it is kept and
// the result is still 0. In the run case two runs fill x 0 to 509 and nothing of the third is
// drawn. In the delta case 255 + 255 = 510 rows lead above the top row, so the run after it must
// not appear.
TEST(DecodeBmpScreen565, RunsThatWouldLeaveThePictureEndDecoding) {
    std::vector<uint32_t> palette(256, 0);
    palette[1] = 0xFFFFFF;
    // The first two deltas climb 255 + 224 = 479 rows to the top row, the next two move to x 500.
    // The absolute block has 255 pixels and a pad byte, hence the 256 bytes added below; 500 + 255
    // = 755 is past 640.
    std::vector<uint8_t> absolute{0, 2, 0, 255, 0, 2, 0, 224, 0, 2, 250, 0, 0, 2, 250, 0, 0, 255};
    absolute.insert(absolute.end(), 256, 1);
    struct Case {
        const char* name;
        std::vector<uint8_t> rle;
        int x;  // first pixel of the top row that must stay 0
    } cases[] = {
        // To the top row, then runs of 255: the third would leave the picture.
        {"run", {0, 2, 0, 255, 0, 2, 0, 224, 0xFF, 1, 0xFF, 1, 0xFF, 1}, 510},
        {"delta", {0, 2, 0, 255, 0, 2, 0, 255, 2, 1}, 0},
        {"absolute", absolute, 500},
    };
    for (const Case& c : cases) {
        Bmp bmp(640, 480, 8, 1, palette);
        bmp.b.insert(bmp.b.end(), c.rle.begin(), c.rle.end());
        Decoded d(bmp.b);
        EXPECT_EQ(d.result, 0) << c.name;
        EXPECT_EQ(d.out[2 + 640 * 480], 0xAAAA) << c.name;  // nothing written past the picture
        EXPECT_EQ(d.At(c.x, 0), 0) << c.name;
        if (c.x > 0) {
            EXPECT_EQ(d.At(c.x - 1, 0), c.x == 510 ? 0xFFFF : 0) << c.name;
        }
    }
}

TEST(LoadBmpScreen565, MissingFileLeavesOutUntouched) {
    // Four words are enough because nothing may be written: unlike a refused file, a missing one
    // leaves even the size words alone.
    std::vector<uint16_t> out(4, 0xAAAA);
    EXPECT_EQ(LoadBmpScreen565("no such picture.bmp", out.data()), -1);
    EXPECT_EQ(out[0], 0xAAAA);
}

TEST(LoadBmpScreen565, ReadsALooseFile) {
    Bmp bmp(800, 600, 24, 0);
    bmp.Rows(600, 800 * 3, 0xFF);
    std::string path = ::testing::TempDir() + "boss_test.pic";
    std::FILE* f = std::fopen(path.c_str(), "wb");
    ASSERT_NE(f, nullptr);
    std::fwrite(bmp.b.data(), 1, bmp.b.size(), f);
    std::fclose(f);
    std::vector<uint16_t> out(kBmpScreenImageWords, 0);
    EXPECT_EQ(LoadBmpScreen565(path.c_str(), out.data()), 0);
    EXPECT_EQ(out[0], 800);
    EXPECT_EQ(out[2 + 800 * 600 - 1], 0xFFFF);
    std::remove(path.c_str());
}

// A 16-bit picture needs 4 + 2 * w * h bytes: 1 x 1 takes 6, and 2 x 1 takes 8, one more than the
// 7 given. An 8-bit picture has a 512-byte table before its pixels and needs 516 + w * h. Spare
// bytes are accepted, so 516 zero bytes pass both checks as a 0 x 0 picture.
TEST(PictureChecks, SizeAgainstTheEntry) {
    struct Case {
        std::vector<uint8_t> bytes;
        int image16, image8;
    } cases[] = {
        {{}, -1, -1},
        {{1, 0, 1, 0, 9, 9}, 0, -1},
        {{2, 0, 1, 0, 9, 9, 9}, -1, -1},
        {{0, 0, 0, 0}, 0, -1},
        {std::vector<uint8_t>(516, 0), 0, 0},
    };
    for (const Case& c : cases) {
        EXPECT_EQ(CheckImage16(c.bytes.data(), c.bytes.size()), c.image16);
        EXPECT_EQ(CheckImage8(c.bytes.data(), c.bytes.size()), c.image8);
    }
    // 3 x 2 pixels need 516 + 6 = 522 bytes, so 521 must be refused.
    std::vector<uint8_t> image8(516 + 6, 0);
    image8[0] = 3;
    image8[2] = 2;
    EXPECT_EQ(CheckImage8(image8.data(), image8.size()), 0);
    EXPECT_EQ(CheckImage8(image8.data(), image8.size() - 1), -1);
}

}  // namespace
