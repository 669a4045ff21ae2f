/*
 * Writes made-up pictures with qftool's sprite, 16-bit, 8-bit, animation, hit mask and BMP writers
 * and expects the readers to give the same pixels back, with the game's checks run on many of the
 * files in between. Pictures are compared as 565 words, so the low bits a format drops do not
 * count: Pixels565 and Plain565 give the words wanted, ReadBack565 the words a reader returned,
 * and Composite the blend of a soft pixel. Refusals by size, colour count or option stand beside
 * the round trips. The last test takes the sprite path through the command line and files on disk.
 */
#include "qftool/image_writers.h"

#include <gtest/gtest.h>

#include <cmath>
#include <cstdio>
#include <stdexcept>
#include <string>
#include <vector>

#include "graphics/anim_stream.h"
#include "graphics/pictures.h"
#include "graphics/sprite_frame.h"
#include "qftool/image_tool.h"
#include "qftool/png_io.h"
#include "tools/rgba_fixture.h"

namespace {

using namespace qftool;

// Every pixel a colour of its own (up to 4096 distinct).
RgbaImage Colourful(int w, int h) {
    // Red steps by 16 with each pixel, green every 16 pixels, blue every 256: pixel 300 is (192,
    // 32, 16). Steps of 16 outlast the cut to 565, so the colours stay distinct there too, and
    // from pixel 4096 on the pattern repeats.
    RgbaImage img = Blank(w, h);
    for (int y = 0; y < h; ++y)
        for (int x = 0; x < w; ++x) {
            int i = y * w + x;
            Set(img, x, y, static_cast<uint8_t>((i % 16) * 16),
                static_cast<uint8_t>((i / 16 % 16) * 16),
                static_cast<uint8_t>((i / 256 % 16) * 16));
        }
    return img;
}

// Gives the words wanted from formats in which 0 means transparent. PixelRgb565 is the tool's own
// rule, so the literals in the OpaqueRgb565 test are what pins it down.
std::vector<uint16_t> Pixels565(const RgbaImage& img) {
    std::vector<uint16_t> px(static_cast<size_t>(img.width) * img.height);
    for (size_t i = 0; i < px.size(); ++i) px[i] = PixelRgb565(&img.rgba[i * 4]);
    return px;
}

// BMP pixels carry no transparency and keep black as 0.
std::vector<uint16_t> Plain565(const RgbaImage& img) {
    std::vector<uint16_t> px(static_cast<size_t>(img.width) * img.height);
    for (size_t i = 0; i < px.size(); ++i) {
        const uint8_t* p = &img.rgba[i * 4];
        px[i] = static_cast<uint16_t>(((p[0] / 8) << 11) | ((p[1] / 4) << 5) | (p[2] / 8));
    }
    return px;
}

// Turns a reader's 8-bit channels back into the stored word by dropping the low bits. Opaque black
// gives 0 here, the same as a transparent pixel, so a stored 1 has to come back with some blue to
// be told from 0.
std::vector<uint16_t> ReadBack565(const RgbaImage& img) {
    std::vector<uint16_t> px(static_cast<size_t>(img.width) * img.height);
    for (size_t i = 0; i < px.size(); ++i) {
        const uint8_t* p = &img.rgba[i * 4];
        px[i] = p[3] == 0
                    ? 0
                    : static_cast<uint16_t>(((p[0] >> 3) << 11) | ((p[1] >> 2) << 5) | (p[2] >> 3));
    }
    return px;
}

// (7, 3, 7) loses all its bits and would be 0, the transparent word, so it becomes 1; (8, 4, 8) is
// one step in each channel, 1 << 11 | 1 << 5 | 1 = 0x0821. Alpha 127 falls short of opaque and
// gives 0.
TEST(OpaqueRgb565, RuleAndBlackBecomesOne) {
    EXPECT_EQ(OpaqueRgb565(255, 255, 255), 0xFFFF);
    EXPECT_EQ(OpaqueRgb565(7, 3, 7), 1);
    EXPECT_EQ(OpaqueRgb565(8, 4, 8), 0x0821);
    uint8_t half[4] = {255, 0, 0, 127};
    EXPECT_EQ(PixelRgb565(half), 0);
}

TEST(WriteSpr, EncodingsRoundTripThroughTheGameDecoders) {
    RgbaImage small = Colourful(20, 10);  // 200 colours: paletted
    Set(small, 3, 3, 0, 0, 0, 0);         // a transparent pixel
    Set(small, 4, 3, 0, 0, 0);            // opaque black: 1
    RgbaImage many = Colourful(30, 20);   // 600 colours
    RgbaImage runs = Blank(300, 300);     // one run longer than 65535 pixels
    for (int y = 0; y < 300; ++y)
        for (int x = 0; x < 300; ++x) Set(runs, x, y, 255, 255, 255);
    // The odd pixel has index 250 * 300 + 7 = 75007, so the white run before it is more than a
    // 16-bit count holds and has to be split.
    Set(runs, 7, 250, 10, 200, 10);
    struct Case {
        const char* name;
        const RgbaImage* image;
        int encoding, wantEncoding;
    } cases[] = {
        {"auto small", &small, 0, 5},
        {"auto many", &many, 0, 3},
        {"raw", &small, 1, 1},
        {"rle16", &small, 3, 3},
        {"rle16 white runs", &runs, 3, 3},
        {"paletted runs", &runs, 5, 5},
    };
    for (const Case& c : cases) {
        // Encoding 0 leaves the choice to the writer: 200 colours fit a palette of 256 and give 5,
        // 600 do not and give 3. Byte 3 of the file names the encoding. Reading over background 0
        // makes transparent pixels match the 0 of Pixels565.
        std::vector<uint8_t> spr = WriteSpr(*c.image, SprOptions{c.encoding});
        ASSERT_EQ(CheckSpriteFrame(spr.data(), spr.size()), 0) << c.name;
        EXPECT_EQ(spr[3], c.wantEncoding) << c.name;
        EXPECT_EQ(ReadBack565(ReadSpr(spr, 0)), Pixels565(*c.image)) << c.name;
    }
    EXPECT_THROW(WriteSpr(many, SprOptions{5}), std::runtime_error);
    EXPECT_THROW(WriteSpr(small, SprOptions{2}), std::runtime_error);
}

TEST(WriteSpr, PaletteIndex255OnlyInRuns) {
    RgbaImage img = Blank(256, 1);
    for (int x = 0; x < 256; ++x)
        Set(img, x, 0, static_cast<uint8_t>(x), static_cast<uint8_t>(255 - x), 128);
    std::vector<uint8_t> spr = WriteSpr(img, SprOptions{5});
    ASSERT_EQ(spr[3], 5);
    EXPECT_EQ(ReadBack565(ReadSpr(spr, 0)), Pixels565(img));
}

TEST(WriteSpr, ScreenPictureIsEncodingThreeAndDecodesDirectly) {
    RgbaImage screen = Colourful(640, 480);
    std::vector<uint8_t> spr = WriteSpr(screen, SprOptions{3});
    ASSERT_EQ(CheckSpriteFrame(spr.data(), spr.size()), 0);
    ASSERT_EQ(spr[3], 3);
    std::vector<uint16_t> out(640 * 480);
    ASSERT_EQ(DecodeRle16(spr.data() + 32, spr.size() - 32, 640, 480, out.data(), 128), 0);
    EXPECT_EQ(out, Pixels565(screen));
}

// Expected composite of a soft pixel over a background, as the alpha part computes it.
uint16_t Composite(uint16_t colour, int alpha, uint16_t bg, int total) {
    // The background keeps w parts of total and the colour the rest. Alpha 100 at total 16 gives
    // round(6.27) = 6 parts colour and w = 10; red 0xF800 over blue 0x001F then gives red 0x5D00,
    // masked to 0x5800, and blue 31 * 10 >> 4 = 19, together 0x5813.
    int w = total - static_cast<int>(std::lround(alpha * total / 255.0));
    // The shift stands in for a division by total, which works because the totals used are powers
    // of two; total 1 gives shift 0.
    int shift = 0;
    while ((1 << shift) < total) ++shift;
    uint32_t cover = static_cast<uint32_t>(total - w);
    uint32_t r = ((colour & 0xF800u) * cover + w * (bg & 0xF800u)) >> shift;
    uint32_t g = ((colour & 0x07E0u) * cover + w * (bg & 0x07E0u)) >> shift;
    uint32_t b = ((colour & 0x001Fu) * cover + w * (bg & 0x001Fu)) >> shift;
    return static_cast<uint16_t>((r & 0xF800) | (g & 0x07E0) | (b & 0x1F));
}

TEST(WriteSpr, AlphaPartsComposeOverTheBackground) {
    const uint16_t bg = 0x001F;
    RgbaImage img = Blank(6, 4);
    // Alpha runs from 5 at (0, 0) to 235 at (5, 3), so each pixel starts out soft; the lines after
    // the loop then set one pixel that the row layout cannot hold, one opaque and one transparent.
    for (int y = 0; y < 4; ++y)
        for (int x = 0; x < 6; ++x)
            Set(img, x, y, 255, 0, 0, static_cast<uint8_t>(40 * x + 10 * y + 5));
    Set(img, 0, 0, 255, 0, 0, 200);  // not addressable in the row layout
    Set(img, 5, 3, 255, 0, 0, 255);
    Set(img, 4, 3, 255, 0, 0, 0);
    for (AlphaLayout layout : {AlphaLayout::Rows, AlphaLayout::Columns}) {
        for (int total : {1, 16, 1024}) {
            for (int encoding : {1, 3, 5}) {
                SprOptions o{encoding, layout, total};
                std::vector<std::string> warnings;
                std::vector<uint8_t> spr = WriteSpr(img, o, &warnings);
                ASSERT_EQ(CheckSpriteFrame(spr.data(), spr.size()), 0);
                EXPECT_EQ(warnings.size(), layout == AlphaLayout::Rows ? 1u : 0u);
                std::vector<uint16_t> got = ReadBack565(ReadSpr(spr, bg));
                for (int y = 0; y < 4; ++y)
                    for (int x = 0; x < 6; ++x) {
                        const uint8_t* p = &img.rgba[(static_cast<size_t>(y) * 6 + x) * 4];
                        uint16_t own = PixelRgb565(p);
                        // The row layout blends its soft pixels, except (0, 0), which is drawn
                        // solid and causes the one warning. The column layout blends only where
                        // the picture word is 0: a soft pixel with enough alpha for a word of its
                        // own is drawn solid. The blend takes 0xF800 and not own, since own is 0
                        // at low alpha.
                        uint16_t want;
                        if (p[3] == 0)
                            want = bg;
                        else if (p[3] == 255)
                            want = own;
                        else if (layout == AlphaLayout::Rows && x == 0 && y == 0)
                            want = own;
                        else if (layout == AlphaLayout::Columns && own != 0)
                            want = own;
                        else
                            want = Composite(0xF800, p[3], bg, total);
                        if (want == 0) want = bg;  // a record leaving nothing shows the background
                        EXPECT_EQ(got[static_cast<size_t>(y) * 6 + x], want)
                            << (layout == AlphaLayout::Rows ? "rows" : "columns") << " T " << total
                            << " enc " << encoding << " at " << x << "," << y;
                    }
            }
        }
    }
}

TEST(WriteSpr, AlphaPartLimits) {
    RgbaImage img = Blank(2, 2);
    Set(img, 1, 1, 255, 255, 255, 100);
    EXPECT_THROW(WriteSpr(img, SprOptions{0, AlphaLayout::Rows, 12}), std::runtime_error);
    EXPECT_THROW(WriteSpr(img, SprOptions{0, AlphaLayout::Rows, 2048}), std::runtime_error);
    // The same raw picture, 200 * 200 * 2 = 80000 bytes of pixels, is refused with an alpha part
    // and written without one, so this limit belongs to the alpha part.
    RgbaImage big = Colourful(200, 200);
    Set(big, 1, 1, 255, 255, 255, 100);
    EXPECT_THROW(WriteSpr(big, SprOptions{1, AlphaLayout::Columns, 16}), std::runtime_error);
    EXPECT_NO_THROW(WriteSpr(big, SprOptions{1}));
}

// spr write makes only frames the game draws, and spr read reads every one of them: up to the
// surfaces' 4096 each way, soft edges only up to the 1022 that fit inside the work surface.
TEST(WriteSpr, FrameSizesTheGameDraws) {
    struct Case {
        const char* name;
        int width, height;
        AlphaLayout alpha;
        std::string refusal;  // "" writes and reads back
    };
    const std::string alphaRefusal =
        " with an alpha part: the game draws soft edges only on frames up to 1022 x 1022 (inside "
        "its 1024 x 1024 work surface); write it without --alpha";
    const std::vector<Case> cases = {
        {"1022 wide with soft edges", 1022, 3, AlphaLayout::Rows, ""},
        {"1023 wide with soft edges", 1023, 3, AlphaLayout::Rows, "1023 x 3" + alphaRefusal},
        {"1023 high with soft edges", 3, 1023, AlphaLayout::Columns, "3 x 1023" + alphaRefusal},
        {"1300 x 300", 1300, 300, AlphaLayout::None, ""},
        {"4096 wide", 4096, 2, AlphaLayout::None, ""},
        {"4097 wide", 4097, 2, AlphaLayout::None,
         "4097 x 2: the game draws frames up to 4096 x 4096"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        RgbaImage img = Colourful(c.width, c.height);
        Set(img, 1, 1, 255, 255, 255, 100);
        Set(img, 0, 0, 0, 0, 0, 0);  // a transparent pixel shows the background
        SprOptions options;
        options.encoding = 3;
        options.alpha = c.alpha;
        try {
            const std::vector<uint8_t> spr = WriteSpr(img, options);
            EXPECT_EQ(c.refusal, "");
            const RgbaImage back = ReadSpr(spr, 0x001F);
            ASSERT_EQ(back.width, c.width);
            ASSERT_EQ(back.height, c.height);
            EXPECT_EQ(back.At(0, 0)[2], 255);  // the blue background
            // The far corner shows that the full size came back; 565 drops up to 7 from a channel,
            // hence the tolerance of 8.
            const int x = c.width - 1, y = c.height - 1;
            for (int k = 0; k < 3; ++k) EXPECT_NEAR(back.At(x, y)[k], img.At(x, y)[k], 8);
        } catch (const std::runtime_error& error) {
            EXPECT_EQ(std::string(error.what()), c.refusal);
        }
    }
    // A frame file larger than any written is named with the limit.
    std::vector<uint8_t> wide(32, 0);
    wide[3] = 1;
    const uint8_t block[] = {0x88, 0x13, 1, 0};  // 5000 x 1
    wide.insert(wide.end(), block, block + 4);
    // All 5000 pixels are present, so the file is not refused for being short.
    wide.resize(wide.size() + 2 * 5000, 0);
    try {
        ReadSpr(wide, 0);
        ADD_FAILURE() << "read";
    } catch (const std::runtime_error& error) {
        EXPECT_STREQ(error.what(), "frame 5000 x 1 larger than the game draws (4096 x 4096)");
    }
}

TEST(WriteB16AndB8, RoundTrip) {
    RgbaImage img = Colourful(7, 5);
    Set(img, 2, 2, 0, 0, 0, 0);
    std::vector<uint8_t> b16 = WriteB16(img);
    ASSERT_EQ(CheckImage16(b16.data(), b16.size()), 0);
    EXPECT_EQ(ReadBack565(ReadB16(b16)), Pixels565(img));

    IndexedImage indexed{3, 2, {0, 1, 2, 2, 1, 0}, {0x0000, 0xF800, 0x07E0}};
    std::vector<uint8_t> b8 = WriteB8(indexed);
    ASSERT_EQ(CheckImage8(b8.data(), b8.size()), 0);
    EXPECT_EQ(ReadBack565(ReadB8(b8)),
              (std::vector<uint16_t>{0, 0xF800, 0x07E0, 0x07E0, 0xF800, 0}));

    RgbaImage soft = Blank(3, 1);
    Set(soft, 0, 0, 0, 0, 0, 0);
    Set(soft, 1, 0, 0, 0, 0, 128);
    Set(soft, 2, 0, 0, 0, 0, 255);
    // Alpha scales to 0..31 with rounding: 128 * 31 / 255 = 15.6 becomes 16. The palette maps a
    // level to the same number, so the word read through it is the level.
    IndexedImage levels = LevelsFromAlpha(soft);
    EXPECT_EQ(levels.indices, (std::vector<uint8_t>{0, 16, 31}));
    EXPECT_EQ(levels.palette[17], 17);
}

TEST(WriteAnim, FramesRoundTripAndLongRunsArePacked) {
    std::vector<RgbaImage> frames;
    for (int f = 0; f < 3; ++f) {
        RgbaImage img = Blank(40, 30);
        // Stripes 9 wide with gaps of 4 shift by 5 pixels from frame to frame, so pixels both
        // appear and turn transparent between frames.
        for (int y = 0; y < 30; ++y)
            for (int x = 0; x < 40; ++x)
                if ((x + f * 5) % 13 < 9) Set(img, x, y, 255, static_cast<uint8_t>(f * 80), 0);
        frames.push_back(img);
    }
    Set(frames[2], 0, 0, 0, 0, 0, 0);  // a pixel turning transparent is drawn as colour 0
    std::vector<uint8_t> anim = WriteAnim(frames);
    AnimStreamHeader h = ReadAnimStreamHeader(anim.data());
    EXPECT_EQ(h.frameCount, 3);
    EXPECT_EQ(h.width, 40);
    bool packed = false;
    // Walks the chunks after the 20-byte header. A chunk starts with its kind, 2 for packed, and
    // the 32-bit size at byte 2 counts the whole chunk, so adding it leads to the next.
    for (size_t off = 20; off + 6 <= anim.size();) {
        packed |= anim[off] == 2;
        off += LoadU32(&anim[off + 2]);
    }
    EXPECT_TRUE(packed);
    std::vector<RgbaImage> back = ReadAnim(anim);
    ASSERT_EQ(back.size(), 3u);
    for (size_t i = 0; i < 3; ++i) EXPECT_EQ(ReadBack565(back[i]), Pixels565(frames[i])) << i;
    // Restarting over the last frame redraws frame 0 whole.
    std::vector<uint16_t> px(40 * 30);
    AnimStream stream;
    std::vector<uint8_t> scratch(
        InitAnimSurface(&stream, 40, anim.data(), static_cast<uint32_t>(anim.size()), px.data()));
    // Three frames and a fourth call: the last one starts again at frame 0, over what frame 2 left
    // in px.
    for (int i = 0; i < 4; ++i)
        DecodeAnimFrameToSurface(&stream, anim.data(), 0, 0, 40, px.data(), scratch.data());
    EXPECT_EQ(px, Pixels565(frames[0]));
    EXPECT_THROW(WriteAnim({Blank(2, 2), Blank(3, 2)}), std::runtime_error);
}

TEST(WriteHitMask, CellIsMarkedByAnyOpaquePixel) {
    // Cells are 4 x 4 and a partial one counts, so 9 x 5 pixels give 3 x 2 cells. (7, 0) falls in
    // cell (1, 0) and (8, 4) in cell (2, 1), which are entries 1 and 5 of the list below.
    RgbaImage img = Blank(9, 5);
    Set(img, 7, 0, 1, 1, 1);
    Set(img, 8, 4, 1, 1, 1);
    Set(img, 0, 0, 1, 1, 1, 100);  // below half alpha: not opaque
    std::vector<uint8_t> mask = WriteHitMask(img);
    ASSERT_EQ(CheckHitMask(mask.data(), mask.size()), 0);
    HitMask m = MakeHitMask(mask.data());
    EXPECT_EQ(m.width, 3);
    EXPECT_EQ(m.height, 2);
    std::vector<uint16_t> cells = ReadBack565(ReadHitMask(mask));
    EXPECT_EQ(cells, (std::vector<uint16_t>{0, 0xFFFF, 0, 0, 0, 0xFFFF}));
}

TEST(WriteBmp, BothDepthsAndScreenSizesReadBack) {
    for (auto [w, h] : {std::pair{640, 480}, std::pair{800, 600}}) {
        RgbaImage img = Colourful(w, h);
        // 300 pixels are more than the one-byte run count of an RLE8 bitmap holds.
        for (int x = 100; x < 400; ++x) Set(img, x, 10, 0, 0, 0);  // a long run
        for (bool rle8 : {false, true}) {
            RgbaImage src = img;
            if (rle8)  // 256 colours at most
                for (size_t i = 0; i < src.rgba.size(); i += 4) src.rgba[i + 2] = 0;
            std::vector<uint8_t> bmp = WriteBmp(src, rle8);
            EXPECT_EQ(ReadBack565(ReadBmp(bmp)), Plain565(src)) << w << " rle8 " << rle8;
        }
    }
}

TEST(ImageTool, SoftPngToSprAndBackOverABackground) {
    RgbaImage img = Blank(5, 3);
    for (int x = 0; x < 5; ++x) Set(img, x, 1, 255, 255, 255, static_cast<uint8_t>(x * 60 + 15));
    std::string dir = ::testing::TempDir();
    std::string png = dir + "soft.png", spr = dir + "soft.spr", out = dir + "soft_back.png";
    WritePng(png, img);
    std::string write[] = {"spr", "write", png, spr, "--alpha", "rows", "--weight", "16"};
    std::string read[] = {"spr", "read", spr, out, "--background", "0000FF"};
    auto run = [](std::string* args, int n) {
        std::vector<char*> argv;
        for (int i = 0; i < n; ++i) argv.push_back(args[i].data());
        return RunImageTool(n, argv.data());
    };
    ASSERT_EQ(run(write, 8), 0);
    ASSERT_EQ(run(read, 6), 0);
    std::vector<uint16_t> got = ReadBack565(ReadPng(out));
    for (int x = 0; x < 5; ++x) {
        int a = x * 60 + 15;
        // 0000FF is 0x001F as a word. For x 1, alpha 75 at weight 16 gives 5 parts white and 11
        // blue: 0x4800 | 0x0260 | 0x001F = 0x4A7F.
        uint16_t want = a >= 255 ? 0xFFFF : Composite(0xFFFF, a, 0x001F, 16);
        EXPECT_EQ(got[5 + x], want) << x;
        EXPECT_EQ(got[x], 0x001F);
    }
    std::string bad[] = {"spr", "read", dir + "missing.spr", out};
    EXPECT_EQ(run(bad, 4), 1);
    for (const std::string& f : {png, spr, out}) std::remove(f.c_str());
}

}  // namespace
