/*
 * Checks the layer writer in three ways: by byte offsets picked out of the file, by the pixels
 * ReadLayerImage gives back, and through the command line and the dump. The writer cuts a picture
 * into cells of 256 x 256, keeps for each the smallest rectangle around its opaque pixels, and
 * puts partly transparent pixels in a separate alpha part, by rows or by columns. TileAt and
 * BlockWords read the tile table and the pixel blocks straight from the bytes, so a mistake shared
 * by writer and reader still shows. Scene is the picture that three of the tests share.
 */
#include "qftool/layer_tool.h"

#include <gtest/gtest.h>

#include <fstream>
#include <iterator>
#include <sstream>
#include <stdexcept>
#include <string>
#include <vector>

#include "graphics/sprite_frame.h"
#include "level/level_layers.h"
#include "qftool/png_io.h"
#include "tools/rgba_fixture.h"

namespace {

using namespace qftool;

struct Tile {
    uint32_t block;
    int x0, y0, w, h;
};

// The 32-bit word at byte 4 is where the tile table starts; its entries take 32 bytes and run row
// by row, so in a picture three cells across index 3 is the first cell of the second row. x0 and
// y0 count from the cell's corner, not the picture's.
Tile TileAt(const std::vector<uint8_t>& f, int index) {
    const uint8_t* e = f.data() + LoadU32(f.data() + 4) + 32 * static_cast<size_t>(index);
    return {LoadU32(e), LoadU16(e + 8), LoadU16(e + 10), LoadU16(e + 16), LoadU16(e + 18)};
}

std::vector<uint16_t> BlockWords(const std::vector<uint8_t>& f, uint32_t at, size_t count) {
    std::vector<uint16_t> words;
    for (size_t i = 0; i < count; ++i) words.push_back(LoadU16(f.data() + at + 2 * i));
    return words;
}

// Three cells across, two down; opaque patches with black and white, a partly transparent
// edge, and a cell without opaque pixels.
RgbaImage Scene() {
    RgbaImage img = Blank(600, 300);
    for (int y = 10; y < 40; ++y)
        for (int x = 20; x < 70; ++x)
            Set(img, x, y, static_cast<uint8_t>(x * 3), static_cast<uint8_t>(y * 5), 90);
    Set(img, 21, 11, 0, 0, 0);        // black
    Set(img, 22, 11, 255, 255, 255);  // the run marker's value
    for (int y = 250; y < 300; ++y)
        for (int x = 250; x < 262; ++x) Set(img, x, y, 40, 200, 10);   // crosses a cell edge
    for (int x = 300; x < 320; ++x) Set(img, x, 100, 200, 0, 0, 128);  // partly transparent only
    // Channels this dark cut to 0 in 565 and are stored as 1, so the last cell still holds an
    // opaque pixel.
    Set(img, 599, 299, 1, 2, 3);
    return img;
}

TEST(LayerToolTest, OpaquePixelsRoundTripAndCellsKeepTheirRectangles) {
    const RgbaImage img = Scene();
    const std::vector<uint8_t> file = WriteLayerImage(img);
    ASSERT_EQ(CheckLayerImage(file.data(), static_cast<uint32_t>(file.size())), 0);
    EXPECT_EQ(LoadU16(file.data() + 8), 17);
    EXPECT_EQ(LoadU16(file.data() + 12), 3);
    EXPECT_EQ(LoadU16(file.data() + 14), 2);
    EXPECT_EQ(LoadU16(file.data() + 16), 600);
    EXPECT_EQ(LoadU16(file.data() + 18), 300);

    struct Expect {
        int index, x0, y0, w, h;
    };
    // Cell 0 reaches from x 20 and y 10 to its far edges, 236 x 246, because the second patch
    // touches its last corner. In cell 1 the half-transparent row at y 100 does not widen the
    // rectangle. The last pixel gives 599 - 512 = 87 and 299 - 256 = 43.
    for (const Expect& e :
         {Expect{0, 20, 10, 236, 246}, Expect{1, 0, 250, 6, 6}, Expect{2, 0, 0, 0, 0},
          Expect{3, 250, 0, 6, 44}, Expect{4, 0, 0, 6, 44}, Expect{5, 87, 43, 1, 1}}) {
        Tile t = TileAt(file, e.index);
        EXPECT_EQ((std::vector<int>{t.x0, t.y0, t.w, t.h}),
                  (std::vector<int>{e.x0, e.y0, e.w, e.h}))
            << "tile " << e.index;
    }

    const RgbaImage back = ReadLayerImage(file);
    ASSERT_EQ(back.width, img.width);
    ASSERT_EQ(back.height, img.height);
    for (int y = 0; y < img.height; ++y)
        for (int x = 0; x < img.width; ++x) {
            const uint8_t* p = img.At(x, y);
            // Less than full alpha is wanted as 0: such pixels live in the alpha part, not in what
            // ReadLayerImage returns.
            const uint16_t want = p[3] == 255 ? OpaqueRgb565(p[0], p[1], p[2]) : 0;
            const uint8_t* q = back.At(x, y);
            const uint16_t got = q[3] == 0 ? 0 : OpaqueRgb565(q[0], q[1], q[2]);
            ASSERT_EQ(got, want) << x << "," << y;
        }
}

TEST(LayerToolTest, PixelEncodingRules) {
    RgbaImage img = Blank(4, 1);
    Set(img, 0, 0, 0, 0, 0);        // black: nearest non-zero
    Set(img, 1, 0, 255, 255, 255);  // 0xFFFF only as a run
    Set(img, 2, 0, 9, 9, 9, 100);   // partly transparent: 0 in the tile
    Set(img, 3, 0, 8, 0, 0);
    std::vector<uint8_t> file = WriteLayerImage(img);
    Tile t = TileAt(file, 0);
    ASSERT_EQ(t.w, 4);
    // Width, height and a 0 come first, then the pixels: 1 for black, a run of marker 0xFFFF,
    // value 0xFFFF and count 1 for white, 0 for the soft pixel, and 0x0800 for red 8.
    EXPECT_EQ(BlockWords(file, t.block, 9),
              (std::vector<uint16_t>{4, 1, 0, 0x0001, 0xFFFF, 0xFFFF, 1, 0x0000, 0x0800}));

    // A whole cell of one colour is 65536 pixels: one run of 65535 and one pixel more.
    RgbaImage full = Blank(256, 256);
    for (int y = 0; y < 256; ++y)
        for (int x = 0; x < 256; ++x) Set(full, x, y, 16, 32, 64);
    file = WriteLayerImage(full);
    t = TileAt(file, 0);
    const uint16_t c = OpaqueRgb565(16, 32, 64);
    EXPECT_EQ(BlockWords(file, t.block, 7),
              (std::vector<uint16_t>{256, 256, 0, 0xFFFF, c, 65535, c}));
    const RgbaImage back = ReadLayerImage(file);
    EXPECT_EQ(OpaqueRgb565(back.At(255, 255)[0], back.At(255, 255)[1], back.At(255, 255)[2]), c);
}

TEST(LayerToolTest, AlphaPartIsAlwaysWrittenInTheChosenLayout) {
    RgbaImage img = Blank(3, 2);
    Set(img, 0, 0, 10, 10, 10);
    std::vector<uint8_t> file = WriteLayerImage(img);
    uint32_t alpha = LoadU32(file.data());
    ASSERT_GT(alpha, 0u);
    // Column layout: T, then a table of 3 empty columns and the end marker.
    EXPECT_EQ(file.size(), alpha + 2 + 4 * 4);
    EXPECT_EQ(LoadU16(file.data() + alpha), 16);
    EXPECT_EQ(LoadU32(file.data() + alpha + 2 + 4 * 3), 0xFFFFFFFFu);

    Set(img, 2, 1, 200, 100, 50, 128);
    LayerOptions rows;
    rows.alpha = AlphaLayout::Rows;
    file = WriteLayerImage(img, rows);
    alpha = LoadU32(file.data());
    EXPECT_EQ(LoadU16(file.data() + 8), 16);
    EXPECT_EQ(LoadU16(file.data() + alpha + 2), 16);
    // The partly transparent pixel is a record (next row 1, skip 2), the tile keeps it 0.
    EXPECT_EQ(file[alpha + 4], 0);
    EXPECT_EQ(file[alpha + 5], 1);
    EXPECT_EQ(file[alpha + 6], 2);
    // The soft pixel at (2, 1) does not stretch the rectangle, which stays at the one opaque
    // pixel.
    Tile t = TileAt(file, 0);
    EXPECT_EQ((std::vector<int>{t.w, t.h}), (std::vector<int>{1, 1}));

    file = WriteLayerImage(img);
    alpha = LoadU32(file.data());
    EXPECT_NE(LoadU32(file.data() + alpha + 2 + 4 * 2), 0u);  // column 2 holds it
}

TEST(LayerToolTest, SamePictureSameBytesAndSizeLimits) {
    const RgbaImage img = Scene();
    EXPECT_EQ(WriteLayerImage(img), WriteLayerImage(img));
    // 30 cells of 256, 7680 pixels, are the most in either direction; one pixel more would need a
    // 31st cell.
    EXPECT_NO_THROW(WriteLayerImage(Blank(30 * 256, 1)));
    EXPECT_THROW(WriteLayerImage(Blank(30 * 256 + 1, 1)), std::runtime_error);
    EXPECT_THROW(WriteLayerImage(Blank(1, 30 * 256 + 1)), std::runtime_error);
    std::vector<uint8_t> broken = WriteLayerImage(img);
    // The height field ends at byte 20, so 19 bytes cut the header short.
    broken.resize(19);
    EXPECT_THROW(ReadLayerImage(broken), std::runtime_error);
}

TEST(LayerToolTest, CommandLineWritesThePngAndDumpsItBack) {
    const std::string dir = ::testing::TempDir();
    const std::string png = dir + "/layer_tool_in.png", out = dir + "/layer_tool_out.lay";
    const RgbaImage img = Scene();
    WritePng(png, img);
    std::vector<std::string> args = {"--alpha", "row", png, out};
    // argv points into the strings of args, so args must stay unchanged until the command has
    // returned.
    std::vector<char*> argv;
    for (std::string& a : args) argv.push_back(a.data());
    ASSERT_EQ(RunLayerCommand(static_cast<int>(argv.size()), argv.data()), 0);
    std::ifstream in(out, std::ios::binary);
    std::vector<uint8_t> written{std::istreambuf_iterator<char>(in),
                                 std::istreambuf_iterator<char>()};
    LayerOptions rows;
    rows.alpha = AlphaLayout::Rows;
    EXPECT_EQ(written, WriteLayerImage(ReadPng(png), rows));

    std::ostringstream text;
    DumpLayerImage(written, text);
    std::string dump = text.str();
    // rfind with position 0 matches at the very start or not at all, so this checks how the dump
    // begins.
    EXPECT_EQ(dump.rfind("LAYERFILE 0 bytes=" + std::to_string(written.size()), 0), 0u) << dump;
    EXPECT_NE(dump.find(" alphaKind=16 tilesAcross=3 tilesDown=2 imageWidth=600 imageHeight=300\n"),
              std::string::npos);
    EXPECT_NE(dump.find("TILE 0.2 block=0 x0=0 y0=0 w=0 h=0 empty=1\n"), std::string::npos);
    EXPECT_NE(dump.find(" x0=87 y0=43 w=1 h=1 empty=0\n"), std::string::npos);

    std::vector<std::string> bad = {"--alpha", "diagonal", png, out};
    argv.clear();
    for (std::string& a : bad) argv.push_back(a.data());
    EXPECT_EQ(RunLayerCommand(static_cast<int>(argv.size()), argv.data()), 2);
}

}  // namespace
