/*
 * Checks how the [LAYERS] section of a level script and the layer image files turn into
 * LayerTables, the camera's scroll range and the slots of SurfaceTable. ParseOnly runs just the
 * section parser on an open archive, while Load goes through ReadLevelTables and so builds the
 * tiles too. Both write their archive first, and the tests then read the global tables. Images
 * come from TinyLayerFile or from qftool's writer applied to Picture, and the corrupt ones are
 * edits of a valid file. A fatal case unwinds out of the load, so its archive must be closed
 * before the next one.
 */
#include "level/level_layers.h"

#include <gtest/gtest.h>

#include <cstring>
#include <functional>
#include <string>
#include <vector>

#include "graphics/sprite_frame.h"
#include "graphics/surface_slot.h"
#include "level/content_errors.h"
#include "level/level_surfaces.h"
#include "level_fixture.h"
#include "qftool/layer_tool.h"
#include "sys/video.h"
#include "sys/video_manual.h"

namespace {

// A layer image file written by hand: across x down tiles, all sharing one 1 x 1 block
// (or all empty).
std::vector<uint8_t> TinyLayerFile(int across, int down, bool empty = false, int height = 1) {
    qftool::ByteWriter w;
    // Holds the place of the alpha part's offset, which is known only after the tiles and the
    // block are written.
    w.U32(0);
    // The directory starts right behind the header, whose two 32-bit and six 16-bit fields take 8
    // + 12 = 20 bytes.
    w.U32(20);
    w.U16(17);
    w.U16(0);
    w.U16(static_cast<unsigned>(across));
    w.U16(static_cast<unsigned>(down));
    w.U16(static_cast<unsigned>(across * 256));
    w.U16(static_cast<unsigned>(height));
    // A directory entry takes 32 bytes, so the shared block follows the last one: 4 x 1 tiles put
    // it at 20 + 32 * 4 = 148.
    const uint32_t block = 20 + 32u * static_cast<uint32_t>(across * down);
    for (int i = 0; i < across * down; ++i) {
        // An empty tile has block offset 0 and both sizes 0; a width of 0 beside a height that is
        // not 0 counts as corrupt.
        w.U32(empty ? 0 : block);
        w.U32(0);
        w.U16(3);  // x0
        w.U16(4);  // y0
        w.U32(0);
        w.U16(empty ? 0 : 1);
        w.U16(empty ? 0 : 1);
        // Pads the entry from the 20 bytes written so far to 32. Any other count would move the
        // later entries and the block away from their offsets.
        for (int k = 0; k < 12; ++k) w.U8(0);
    }
    // The block repeats the width and height given in the entries, then holds a 16-bit zero and
    // its single pixel.
    w.U16(1);
    w.U16(1);
    w.U16(0);
    w.U16(0x1234);
    // The size reached here is where the alpha part begins, so this must run before the last two
    // fields are added.
    w.PutU32At(0, static_cast<uint32_t>(w.Size()));
    w.U16(16);
    w.U32(0xFFFFFFFFu);
    return w.bytes;
}

// A picture of 2 x 2 cells (300 x 260) with opaque patches in three of them.
qftool::RgbaImage Picture(int width = 300, int height = 260) {
    // The buffer starts zeroed, so whatever set() does not touch has alpha 0. The default size
    // just passes 256 both ways and splits into cells of 256 x 256, 44 x 256, 256 x 4 and 44 x 4,
    // the last of which stays empty.
    qftool::RgbaImage img{width, height,
                          std::vector<uint8_t>(static_cast<size_t>(width) * height * 4, 0)};
    auto set = [&](int x, int y, uint8_t r, uint8_t g, uint8_t b) {
        uint8_t* p = &img.rgba[(static_cast<size_t>(y) * width + x) * 4];
        p[0] = r;
        p[1] = g;
        p[2] = b;
        p[3] = 255;
    };
    // An 80 x 55 patch in the first cell. Its colour changes with x and y, so a shifted tile shows
    // up in the pixel comparison.
    for (int y = 5; y < 60; ++y)
        for (int x = 10; x < 90; ++x)
            set(x, y, static_cast<uint8_t>(x), static_cast<uint8_t>(y * 3), 7);
    // Opaque black in the right-hand cell: the colour bytes equal those of an untouched pixel and
    // only the alpha differs.
    for (int y = 100; y < 110; ++y)
        for (int x = 260; x < 299; ++x) set(x, y, 0, 0, 0);
    // Only the bottom line, y 259 by default, reaches the lower left cell. The two patches above
    // have fixed coordinates and need a picture of at least 299 x 110.
    for (int x = 0; x < 20 && x < width; ++x) set(x, height - 1, 250, 250, 250);
    return img;
}

// Adds a global archive with BOOM.WAV, which the TO_SHOOT lines name as their flight sound, and
// the two ways of bringing in a section.
class LayersTest : public LevelFixture {
protected:
    void SetUp() override {
        LevelFixture::SetUp();
        OpenGlobal({PakEntry("BOOM.WAV", {1})});
    }

    // Only [LAYERS], read from an open level archive as LoadLevel would.
    void ParseOnly(const std::string& base, const std::string& section,
                   std::vector<qftool::PakEntrySpec> entries = {}) {
        // The order matters: the archive must exist before it is opened, and MakeLevelFileNames
        // fills the two names used for opening. A fatal exit in the parser skips the closing call
        // at the end.
        WriteLevel(base, section, std::move(entries));
        MakeLevelFileNames(base.c_str());
        LevelLoader.LevelPak = OpenPak(LevelLoader.LevelPakName, kPakReadOnlyFlags);
        ASSERT_GE(LevelLoader.LevelPak, 0);
        LevelLoader.LevelCfg = OpenPakFile(LevelLoader.LevelPak, LevelLoader.LevelCfgName, "t");
        ParseLayersSection(LevelLoader.LevelCfg);
        CloseAbortedLoad();
    }

    void Load(const std::string& section, std::vector<qftool::PakEntrySpec> entries) {
        // A load that ended in the fatal exit still holds LEVEL05.PAK open, and the same file is
        // about to be written again.
        CloseAbortedLoad();
        WriteLevel("LEVEL05", section, std::move(entries));
        ReadLevelTables("LEVEL05");
    }

    const LevelLayer& Layer(int i) const { return LayerTables.LevelLayers[i]; }
};

TEST_F(LayersTest, LineGrammarGivesTheLayerFields) {
    struct Case {
        const char* line;
        const char* name;
        int fx, fy, depth, offsetX, offsetY, shootSign, kind, flightSpeedX, cloud, sky, period;
        int water, metal;
        bool sound;
    };
    // The expected depths fit 100 - 10 * factorX / 16 in whole numbers: 16 gives 90, 12 gives 100
    // - 7 = 93 and 4 gives 100 - 2 = 98. BOTTOM leaves offsetY at -1 here, because the real offset
    // needs the image height. The first line shows that lower-case names and keywords are
    // accepted. J.LAY names a mask that the archive lacks, which leaves the flag at 0 and is not
    // fatal.
    const Case cases[] = {
        {"a.lay 16 16 5 top x no_collision", "A.LAY", 16, 16, 90, 5, 0, 0, 0, 0, 0, 0, 0, 0, 0,
         false},
        {"B.LAY 8 8 0 BOTTOM SHOOT_SING CLOUD 7", "B.LAY", 8, 8, 95, 0, -1, 1, 0, 0, 1, 0, 7, 0, 0,
         false},
        {"C.LAY 12 10 -3 120 NO SKY 3", "C.LAY", 12, 10, 93, -3, 120, 0, 0, 0, 0, 1, 3, 0, 0,
         false},
        {"D.LAY 16 16 0 TOP X TO_SHOOT_L boom.wav", "D.LAY", 16, 16, 90, 0, 0, 0, 1, 30, 0, 0, 0, 0,
         0, true},
        {"E.LAY 16 16 0 TOP X TO_SHOOT_R BOOM.WAV", "E.LAY", 16, 16, 90, 0, 0, 0, 1, -30, 0, 0, 0,
         0, 0, true},
        {"F.LAY 16 16 0 TOP X WALL", "F.LAY", 16, 16, 90, 0, 0, 0, 2, 0, 0, 0, 0, 0, 0, false},
        {"G.LAY WATERMASK W.MSK METALMASK M.MSK 12 12 0 TOP X NO_COLLISION", "G.LAY", 12, 12, 93, 0,
         0, 0, 0, 0, 0, 0, 0, 1, 1, false},
        {"H.LAY METALMASK M.MSK 12 12 0 TOP X NO_COLLISION", "H.LAY", 12, 12, 93, 0, 0, 0, 0, 0, 0,
         0, 0, 0, 1, false},
        {"I.LAY WATERMASK W.MSK 4 4 0 TOP X NO_COLLISION", "I.LAY", 4, 4, 98, 0, 0, 0, 0, 0, 0, 0,
         0, 1, 0, false},
        {"J.LAY WATERMASK NONE.MSK 4 4 0 TOP X NO_COLLISION", "J.LAY", 4, 4, 98, 0, 0, 0, 0, 0, 0,
         0, 0, 0, 0, false},
    };
    std::string section = "[LAYERS]\n0 0 0\n";
    for (const Case& c : cases) section += std::string(c.line) + "\n";
    section += "[ACTORS]\nEND\n";
    ParseOnly("LEVEL05", section,
              {PakEntry("W.MSK", {2, 0, 1, 0, 0xFF, 0xFF}), PakEntry("M.MSK", {1, 0, 1, 0, 1})});
    ASSERT_EQ(LayerTables.LayerCount, static_cast<int>(std::size(cases)));
    for (int i = 0; i < LayerTables.LayerCount; ++i) {
        const Case& c = cases[i];
        const LevelLayer& l = Layer(i);
        SCOPED_TRACE(c.line);
        EXPECT_STREQ(LayerTables.LayerFileNames[i], c.name);
        EXPECT_EQ((std::vector<int>{l.factorX, l.factorY, l.depth, l.offsetX, l.offsetY,
                                    l.shootSign, l.collisionKind, l.flightSpeedX, l.cloud, l.sky,
                                    l.driftPeriod, l.waterMaskLoaded, l.metalMaskLoaded}),
                  (std::vector<int>{c.fx, c.fy, c.depth, c.offsetX, c.offsetY, c.shootSign, c.kind,
                                    c.flightSpeedX, c.cloud, c.sky, c.period, c.water, c.metal}));
        EXPECT_EQ(l.flightSound >= 0, c.sound);
        EXPECT_EQ(l.flightState, 0);
    }
    // Index 6 is G.LAY and 7 is H.LAY. The sizes count the whole entries, 6 and 5 bytes, and
    // waterMask[4] is the entry's fifth byte, so the buffer keeps the first four as well.
    EXPECT_EQ(LayerTables.WaterMaskSizes[6], 6u);
    EXPECT_EQ(LayerTables.LevelLayers[6].waterMask[4], 0xFF);
    EXPECT_EQ(LayerTables.MetalMaskSizes[7], 5u);
    // Pointer, flag and file name have to be cleared together; a flag left at 1 would announce a
    // mask that is gone.
    FreeLayerImages();
    EXPECT_EQ(LayerTables.LevelLayers[6].waterMask, nullptr);
    EXPECT_EQ(LayerTables.LevelLayers[6].waterMaskLoaded, 0);
    EXPECT_EQ(LayerTables.LayerFileNames[0][0], '\0');
}

// The extents follow the digits in the archive name, not Play.LevelNumber, which stays 5
// throughout. The scroll size is the extent less nine screens, with the width then rounded down to
// a multiple of 16: LEVEL20 at 640 has 10870 - 5760 = 5110, which becomes 5104, and 7200 - 4320 =
// 2880.
TEST_F(LayersTest, ArchiveNameAndScreenChooseExtentsScrollSizeAndCamera) {
    struct Case {
        const char* base;
        int screen;
        int extentX, extentY, scrollWidth, scrollHeight, cameraX, cameraY;
    };
    // The 3 and 4 in the section's first line are a start position in steps of 16 pixels. For
    // LEVEL05 scrollX is 3 * 16 = 48, so cameraX is 48 - (19840 - 640) / 2 = -9552. LEVEL20 does
    // not use them: at 640 its scrollX is -1512 + 2232 = 720, or 45 steps.
    const Case cases[] = {
        {"LEVEL05", 640, 25600, 7200, 19840, 2880, -9552, -1136},
        {"LEVEL20", 640, 10870, 7200, 5104, 2880, -1512, -800},
        {"LEVEL20", 800, 10870, 7200, 3664, 1800, -952, -440},
        {"LV2011", 640, 10870, 7200, 5104, 2880, -1512, -800},  // "20" before "11"
        {"LEVEL11", 640, 8000, 22400, 2240, 18080, -544, -8736},
        {"LEVEL11", 800, 8000, 22400, 800, 17000, 48, -8136},
        {"LEVEL12", 640, 11160, 7200, 5392, 2880, -2328, -1136},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(std::string(c.base) + " " + std::to_string(c.screen));
        // Must be set before the parse, which works out the scroll size from it. The display is
        // not reopened, as parsing alone builds no tiles.
        Startup.ScreenWidth = c.screen;
        Startup.ScreenHeight = c.screen == 640 ? 480 : 600;
        ParseOnly(c.base, "[LAYERS]\n0 3 4\nMAIN.LAY 16 16 0 TOP X NO_COLLISION\n");
        EXPECT_EQ(Layer(0).extentX, c.extentX);
        EXPECT_EQ(Layer(0).extentY, c.extentY);
        EXPECT_EQ(CameraPosition.ScrollWidth, c.scrollWidth);
        EXPECT_EQ(CameraPosition.ScrollHeight, c.scrollHeight);
        EXPECT_EQ(CameraPosition.CameraX, c.cameraX);
        EXPECT_EQ(CameraPosition.CameraY, c.cameraY);
        // The scroll starts from the same a: 16 a.
        EXPECT_EQ(static_cast<int>(Layer(0).scrollX), c.cameraX + (c.scrollWidth - c.screen) / 2);
    }
}

// An extent is ten screens plus the main layer's excess over ten screens, scaled by the ratio of
// the factors. FAR.LAY gets 6400 + (25600 - 6400) * 8 / 16 = 16000 across and 4800 + (7200 - 4800)
// * 4 / 16 = 5400 down. The main layer is the second one here, so these values depend on a line
// that comes after FAR.LAY's own.
TEST_F(LayersTest, OtherLayersScaleTheirExtentsByTheMainLayer) {
    const std::string section =
        "[LAYERS]\n1 0 0\nFAR.LAY 8 4 0 TOP X NO_COLLISION\nMAIN.LAY 16 16 0 BOTTOM X "
        "NO_COLLISION\n";
    ParseOnly("LEVEL05", section);
    EXPECT_EQ((std::vector<int>{Layer(0).extentX, Layer(0).extentY, Layer(0).extent480Y}),
              (std::vector<int>{16000, 5400, 5400}));
    EXPECT_EQ(Layer(1).extent480Y, 7200);  // the main layer's own
    Startup.ScreenWidth = 800;
    Startup.ScreenHeight = 600;
    ParseOnly("LEVEL05", section);
    // At 800 x 600 the sums are 8000 + 17600 * 8 / 16 = 16800 and 6000 + 1200 * 4 / 16 = 6300. The
    // third value stays 5400 because it is reckoned for 480 lines on any screen.
    EXPECT_EQ((std::vector<int>{Layer(0).extentX, Layer(0).extentY, Layer(0).extent480Y}),
              (std::vector<int>{16800, 6300, 5400}));
}

TEST_F(LayersTest, WorldBoundsAtDepths) {
    ParseOnly("LEVEL05", "[LAYERS]\n0 0 0\nMAIN.LAY 16 16 0 TOP X NO_COLLISION\n");
    ASSERT_EQ(CameraPosition.ScrollWidth, 19840);
    struct Case {
        int margin, depth, minX, maxX, minY, maxY;
    };
    // The limit is half the scroll size, plus half a screen times depth / (100 - depth), plus the
    // margin times 100 / (100 - depth). Margin 10 at depth 50 gives 9920 + 320 + 20 = 10260. Depth
    // 100 would divide by zero and yields the same bounds as 99. A negative depth narrows the
    // range: 1440 - 80 + 16.67 is cut to 1376.
    for (const Case& c :
         {Case{0, 0, -9920, 9920, -1440, 1440}, Case{0, 50, -10240, 10240, -1680, 1680},
          Case{10, 50, -10260, 10260, -1700, 1700}, Case{0, 90, -12800, 12800, -3600, 3600},
          Case{0, 99, -41600, 41600, -25200, 25200}, Case{0, 100, -41600, 41600, -25200, 25200},
          Case{25, -50, -9830, 9830, -1376, 1376}}) {
        SCOPED_TRACE(std::to_string(c.margin) + " at " + std::to_string(c.depth));
        EXPECT_EQ(LayerMinX(c.margin, c.depth), c.minX);
        EXPECT_EQ(LayerMaxX(c.margin, c.depth), c.maxX);
        EXPECT_EQ(LayerMinY(c.margin, c.depth), c.minY);
        EXPECT_EQ(LayerMaxY(c.margin, c.depth), c.maxY);
    }
}

TEST_F(LayersTest, FaultsOfTheSectionAreFatal) {
    std::string many = "[LAYERS]\n0 0 0\n";
    // Layer 31 is one too many, so the box names L30.LAY, the first that does not fit.
    for (int i = 0; i < 31; ++i)
        many += "L" + std::to_string(i) + ".LAY 16 16 0 TOP X NO_COLLISION\n";
    struct Case {
        std::string section;
        int code;
        const char* caption;
    };
    // The main index must name a layer of the section, so with a single layer both 2 and -1 are
    // refused, and the box names the script. For a zero factor or period it names the layer. The
    // long name has 32 characters.
    const Case cases[] = {
        {"[LAYERS]\n2 0 0\nA.LAY 16 16 0 TOP X NO_COLLISION\n", kLayerBadMain.exitCode,
         "LEVEL05.CFG"},
        {"[LAYERS]\n-1 0 0\nA.LAY 16 16 0 TOP X NO_COLLISION\n", kLayerBadMain.exitCode,
         "LEVEL05.CFG"},
        {"[LAYERS]\n0 0 0\nA.LAY 0 16 0 TOP X NO_COLLISION\n", kLayerZeroFactor.exitCode, "A.LAY"},
        {"[LAYERS]\n0 0 0\nA.LAY 16 0 0 TOP X NO_COLLISION\n", kLayerZeroFactor.exitCode, "A.LAY"},
        {"[LAYERS]\n0 0 0\nA.LAY 16 16 0 TOP X NO_COLLISION\nB.LAY 8 8 0 TOP X SKY 0\n",
         kLayerZeroPeriod.exitCode, "B.LAY"},
        {many, kLayerTooMany.exitCode, "L30.LAY"},
        {"[LAYERS]\n0 0 0\nABCDEFGHIJABCDEFGHIJABCDEFGHIJAB 16 16 0 TOP X NO_COLLISION\n",
         kNameTooLong.exitCode, "ABCDEFGHIJABCDEFGHIJABCDEFGHIJAB"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.section.substr(0, 60));
        sys::ResetMessageBoxRecord();
        EXPECT_FATAL(ParseOnly("LEVEL05", c.section), c.code);
        // The exit unwound past the closing call in ParseOnly, so the archive is closed here
        // before the next case writes the same file.
        CloseAbortedLoad();
        ASSERT_GT(sys::MessageBoxCount(), 0);
        EXPECT_EQ(sys::LastMessageBox().caption, c.caption);
    }
    // A script that ends inside the section ends it.
    ParseOnly("LEVEL05", "[LAYERS]\n0 0 0\nA.LAY 16 16 0 TOP");
    EXPECT_EQ(LayerTables.LayerCount, 1);
    // With the collision word cut off, the layer gets the same kind as one marked WALL.
    EXPECT_EQ(Layer(0).collisionKind, 2);
}

TEST_F(LayersTest, LoadedLevelBuildsTilesWithTheSourcePixelsAndPlacesBottomLayers) {
    const qftool::RgbaImage picture = Picture();
    const std::vector<uint8_t> file = qftool::WriteLayerImage(picture);
    Load(
        "[LAYERS]\n0 0 0\nMAIN.LAY 16 16 0 BOTTOM X NO_COLLISION\nFAR.LAY 8 8 0 BOTTOM X "
        "NO_COLLISION\n"
        "TOP.LAY 8 8 0 TOP X NO_COLLISION\nROW.LAY 8 8 0 120 X NO_COLLISION\n",
        {PakEntry("MAIN.LAY", file), PakEntry("FAR.LAY", file), PakEntry("TOP.LAY", file),
         PakEntry("ROW.LAY", file)});
    ASSERT_EQ(LayerTables.LayerCount, 4);
    const LevelLayer& main = Layer(0);
    // 300 x 260 pixels need two cells of 256 each way; the 17 is the alpha kind stored in the
    // file's header.
    EXPECT_EQ((std::vector<int>{main.tilesAcross, main.tilesDown, main.imageWidth, main.imageHeight,
                                main.alphaKind}),
              (std::vector<int>{2, 2, 300, 260, 17}));
    EXPECT_EQ(LayerTables.LayerAlphaOffset[0], LoadU32(file.data()));
    // 720 - 260 + 1, standing as on a 480-line screen.
    EXPECT_EQ((std::vector<int>{main.offsetY, main.bottomShift}), (std::vector<int>{461, 0}));
    EXPECT_EQ((std::vector<int>{Layer(2).offsetY, Layer(2).bottomShift}), (std::vector<int>{0, 0}));
    EXPECT_EQ((std::vector<int>{Layer(3).offsetY, Layer(3).bottomShift}),
              (std::vector<int>{120, 0}));

    // Three tiles per layer hold pixels, one is empty; slots follow in layer order.
    EXPECT_EQ(main.tileEmpty[0][1], 0);
    EXPECT_EQ(main.tileEmpty[1][1], 1);
    EXPECT_EQ(main.tileSlot[1][1], -1);
    EXPECT_EQ(main.tileSlot[0][0], 0);
    // Slots are handed out row by row and an empty tile takes none: the first layer uses 0, 1 and
    // 2, so the second begins at 3. Four layers of three tiles make the 12 surfaces.
    EXPECT_EQ(main.tileSlot[1][0], 2);
    EXPECT_EQ(Layer(1).tileSlot[0][0], 3);
    EXPECT_EQ(LevelLoader.LevelSurfaceCount, 12);
    for (int row = 0; row < 2; ++row)
        for (int col = 0; col < 2; ++col) {
            if (main.tileEmpty[row][col]) continue;
            SurfaceSlot& slot = SurfaceTable[main.tileSlot[row][col]];
            ASSERT_EQ(slot.Lock(), 0);
            EXPECT_EQ(main.tilePitch[row][col], main.tileWidth[row][col]);
            for (int y = 0; y < main.tileHeight[row][col]; ++y)
                for (int x = 0; x < main.tileWidth[row][col]; ++x) {
                    // A tile covers only a rectangle inside its cell, so its place in the picture
                    // is the cell's origin plus tileX and tileY plus the position within the tile.
                    const int px = 256 * col + main.tileX[row][col] + x;
                    const int py = 256 * row + main.tileY[row][col] + y;
                    const uint8_t* p = picture.At(px, py);
                    const uint16_t want = p[3] == 255 ? qftool::OpaqueRgb565(p[0], p[1], p[2]) : 0;
                    ASSERT_EQ(slot.pixels[y * slot.pitch + x], want) << px << "," << py;
                }
            slot.Unlock();
        }

    // On an 800 x 600 screen a BOTTOM layer stands lower than on a 480-line one.
    Startup.ScreenWidth = 800;
    Startup.ScreenHeight = 600;
    // Has to follow the change of size, because the display is created from Startup's width and
    // height.
    OpenNullDisplay();
    Load(
        "[LAYERS]\n0 0 0\nMAIN.LAY 16 16 0 BOTTOM X NO_COLLISION\nFAR.LAY 8 8 0 BOTTOM X "
        "NO_COLLISION\n",
        {PakEntry("MAIN.LAY", file), PakEntry("FAR.LAY", file)});
    // The main layer keeps its extent of 7200 on both screens, so nothing shifts. FAR.LAY stands
    // at 6600 / 10 - 260 + 1 = 401, and its shift is (6600 - 6000) / 10 = 60.
    EXPECT_EQ((std::vector<int>{Layer(0).offsetY, Layer(0).bottomShift}),
              (std::vector<int>{461, 0}));
    // ExtentY 6600, 480-line extent 6000.
    EXPECT_EQ((std::vector<int>{Layer(1).offsetY, Layer(1).bottomShift}),
              (std::vector<int>{401, 60}));
}

TEST_F(LayersTest, CorruptLayerImagesAreFatalNamingTheFile) {
    const std::vector<uint8_t> valid = qftool::WriteLayerImage(Picture());
    // The header holds the directory's offset at byte 4, and an entry begins with the offset of
    // its pixel block. Reading both from the valid file keeps the edits below independent of where
    // the writer puts things.
    const uint32_t directory = LoadU32(valid.data() + 4);
    const uint32_t tile0 = directory, tile1 = directory + 32;
    const uint32_t block0 = LoadU32(valid.data() + tile0);
    auto put16 = [](std::vector<uint8_t>& f, size_t at, unsigned v) {
        f[at] = static_cast<uint8_t>(v);
        f[at + 1] = static_cast<uint8_t>(v >> 8);
    };
    auto put32 = [&](std::vector<uint8_t>& f, size_t at, uint32_t v) {
        put16(f, at, v & 0xFFFF);
        put16(f, at + 2, v >> 16);
    };
    using Edit = std::function<void(std::vector<uint8_t>&)>;
    struct Case {
        const char* what;
        Edit edit;
    };
    // The values sit just past a limit. The header needs 20 bytes, a layer may have 30 tiles each
    // way, and a directory 100 bytes before the end lacks room for 4 * 32 = 128. The first tile is
    // 80 pixels wide, so x0 = 200 ends at 280, beyond the cell's 256, and a block width of 79
    // contradicts its entry.
    const Case cases[] = {
        {"header cut", [](std::vector<uint8_t>& f) { f.resize(19); }},
        {"no tiles across", [&](std::vector<uint8_t>& f) { put16(f, 12, 0); }},
        {"31 tiles across", [&](std::vector<uint8_t>& f) { put16(f, 12, 31); }},
        {"no tiles down", [&](std::vector<uint8_t>& f) { put16(f, 14, 0); }},
        {"31 tiles down", [&](std::vector<uint8_t>& f) { put16(f, 14, 31); }},
        {"directory past the end",
         [&](std::vector<uint8_t>& f) { put32(f, 4, static_cast<uint32_t>(f.size() - 100)); }},
        {"pixel block past the end",
         [&](std::vector<uint8_t>& f) { put32(f, tile0, static_cast<uint32_t>(f.size() - 4)); }},
        {"rectangle past the cell's right",
         [&](std::vector<uint8_t>& f) { put16(f, tile0 + 8, 200); }},
        {"rectangle past the cell's bottom",
         [&](std::vector<uint8_t>& f) { put16(f, tile0 + 10, 250); }},
        {"block width differs", [&](std::vector<uint8_t>& f) { put16(f, block0, 79); }},
        {"width 0, height not", [&](std::vector<uint8_t>& f) { put16(f, tile1 + 16, 0); }},
        {"alpha part past the end",
         [&](std::vector<uint8_t>& f) { put32(f, 0, static_cast<uint32_t>(f.size())); }},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        // A fresh copy for each case, so that the edit under test is the only fault in the file.
        std::vector<uint8_t> broken = valid;
        c.edit(broken);
        sys::ResetMessageBoxRecord();
        EXPECT_FATAL(Load("[LAYERS]\n0 0 0\nMAIN.LAY 16 16 0 TOP X NO_COLLISION\n",
                          {PakEntry("MAIN.LAY", broken)}),
                     kLayerBadImage.exitCode);
        ASSERT_GT(sys::MessageBoxCount(), 0);
        EXPECT_EQ(sys::LastMessageBox().caption, "MAIN.LAY");
    }
    sys::ResetMessageBoxRecord();
    EXPECT_FATAL(Load("[LAYERS]\n0 0 0\nMISSING.LAY 16 16 0 TOP X NO_COLLISION\n", {}),
                 kLayerBadImage.exitCode);

    // A stream that ends early leaves the rest of its tile 0; nothing is read past the file.
    std::vector<uint8_t> shortStream = valid;
    // The third entry is the lower left tile. Keeping 8 bytes of its block cuts the pixel stream
    // short, and the alpha offset is set to 0 first because it would otherwise point past the new
    // end, which is fatal.
    const uint32_t last = LoadU32(valid.data() + directory + 32 * 2);
    put32(shortStream, 0, 0);
    shortStream.resize(last + 8);
    Load("[LAYERS]\n0 0 0\nMAIN.LAY 16 16 0 TOP X NO_COLLISION\n",
         {PakEntry("MAIN.LAY", shortStream)});
    EXPECT_EQ(LayerTables.LayerAlphaOffset[0], 0u);
    EXPECT_EQ(LevelLoader.LevelSurfaceCount, 3);
}

TEST_F(LayersTest, TileSlotsSkip250To259AndRunOutAt1536) {
    Load("[LAYERS]\n0 0 0\nA.LAY 16 16 0 TOP X NO_COLLISION\nB.LAY 16 16 0 TOP X NO_COLLISION\n",
         {PakEntry("A.LAY", TinyLayerFile(30, 9)), PakEntry("B.LAY", TinyLayerFile(3, 2, true))});
    const LevelLayer& a = Layer(0);
    // With 30 tiles to a row, row 8 column 9 is tile 8 * 30 + 9 = 249. The next one jumps over ten
    // slots, so the last of the 270 tiles lands in 279.
    EXPECT_EQ(a.tileSlot[8][9], 249);   // the 250th tile
    EXPECT_EQ(a.tileSlot[8][10], 260);  // the 251st
    EXPECT_EQ(a.tileSlot[8][29], 279);
    EXPECT_EQ(
        (std::vector<int>{a.tileX[0][0], a.tileY[0][0], a.tileWidth[0][0], a.tileHeight[0][0]}),
        (std::vector<int>{3, 4, 1, 1}));
    EXPECT_EQ(Layer(1).tileEmpty[1][2], 1);
    // The count includes the ten skipped slots, 270 + 10, while the six empty tiles of B.LAY add
    // nothing.
    EXPECT_EQ(LevelLoader.LevelSurfaceCount, 280);
    EXPECT_EQ(SurfaceTable[250].surface, nullptr);
    ASSERT_EQ(SurfaceTable[260].Lock(), 0);
    EXPECT_EQ(SurfaceTable[260].pixels[0], 0x1234);
    SurfaceTable[260].Unlock();

    sys::ResetMessageBoxRecord();
    // A.LAY's 900 tiles end at slot 909, which leaves 1536 - 910 = 626 slots for B.LAY; its 627th
    // tile finds none.
    EXPECT_FATAL(
        Load(
            "[LAYERS]\n0 0 0\nA.LAY 16 16 0 TOP X NO_COLLISION\nB.LAY 16 16 0 TOP X NO_COLLISION\n",
            {PakEntry("A.LAY", TinyLayerFile(30, 30)), PakEntry("B.LAY", TinyLayerFile(30, 30))}),
        kTooManySurfaces.exitCode);
    ASSERT_EQ(sys::MessageBoxCount(), 1);
    EXPECT_EQ(sys::LastMessageBox().text, "Too many surfaces");
    EXPECT_EQ(sys::LastMessageBox().caption, "Error");
    EXPECT_EQ(LevelLoader.NextSurfaceSlot, 1536);
}

TEST_F(LayersTest, SurfacesThatCannotBeMadeAreFatalNamingTheSlot) {
    struct Case {
        sys::VideoFault fault;
        int after;
        const char* text;
    };
    // Create locks once itself; the build's own lock is the second use.
    for (const Case& c : {Case{sys::VideoFault::VideoMemory, 2, "Cannot create surface 2"},
                          Case{sys::VideoFault::Lock, 1, "Cannot lock surface 0"}}) {
        SCOPED_TRACE(c.text);
        // Comes before the faults are armed, since opening the display resets the null video. Four
        // tiles are enough for slot 2 to be reached.
        OpenNullDisplay();
        sys::ResetMessageBoxRecord();
        // The last argument is the number of uses let through first: after two surfaces in video
        // memory, the third, slot 2, fails.
        sys::NullVideoInjectFault(c.fault, sys::kVideoErrGeneric, 1, c.after);
        // Arms system memory as well, with no use let through, so that a create turned to it fails
        // too.
        if (c.fault == sys::VideoFault::VideoMemory)
            sys::NullVideoInjectFault(sys::VideoFault::SystemMemory, sys::kVideoErrGeneric, 1, 0);
        EXPECT_FATAL(Load("[LAYERS]\n0 0 0\nA.LAY 16 16 0 TOP X NO_COLLISION\n",
                          {PakEntry("A.LAY", TinyLayerFile(4, 1))}),
                     kTooManySurfaces.exitCode);
        ASSERT_GT(sys::MessageBoxCount(), 0);
        EXPECT_EQ(sys::LastMessageBox().text, c.text);
        sys::NullVideoReset();
    }
}

}  // namespace
