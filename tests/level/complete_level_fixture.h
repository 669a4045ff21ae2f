// One complete level (two layers, actors with recipe commands, a frame-stream actor,
// objects, blocks and combos) and another, written as archives, with readers of the surfaces
// their loads make.
#pragma once

#include <string>
#include <vector>

#include "graphics/camera_position.h"
#include "graphics/sprite.h"
#include "graphics/surface_slot.h"
#include "level/elements.h"
#include "level/level_layers.h"
#include "level_fixture.h"
#include "qftool/image_writers.h"
#include "qftool/layer_tool.h"
#include "sys/message_box_manual.h"
#include "sys/video.h"

// A picture whose every pixel differs from its neighbours, opaque but for the given holes.
inline qftool::RgbaImage Pattern(int width, int height, int seed, bool holes = false) {
    // The vector is zero-filled at four bytes a pixel. The cast to size_t comes before the
    // multiplication, so the size is not computed in int.
    qftool::RgbaImage img{width, height,
                          std::vector<uint8_t>(static_cast<size_t>(width) * height * 4, 0)};
    for (int y = 0; y < height; ++y)
        for (int x = 0; x < width; ++x) {
            uint8_t* p = &img.rgba[(static_cast<size_t>(y) * width + x) * 4];
            // The casts keep the low byte, so values wrap: with seed 1, x = 0 gives 7 and x = 9
            // gives 268 - 256 = 12. The steps of 29 across and 37 down stay visible after
            // wrapping, so a picture shifted by one pixel cannot match.
            p[0] = static_cast<uint8_t>(x * 29 + seed * 7);
            p[1] = static_cast<uint8_t>(y * 37 + seed);
            p[2] = static_cast<uint8_t>((x ^ y) * 11);
            // About one pixel in seven is a hole, and the holes slide two columns left per row: x
            // = 0 and 7 in row 0, x = 5 in row 1. A hole keeps its colour and loses only its
            // alpha.
            p[3] = holes && (x + 2 * y) % 7 == 0 ? 0 : 255;
        }
    return img;
}

inline std::vector<uint8_t> PatternSpr(int width, int height, int seed, int encoding) {
    qftool::SprOptions options;
    options.encoding = encoding;
    return qftool::WriteSpr(Pattern(width, height, seed), options);
}

// Layer pictures of 2 x 2 cells: opaque patches with holes in three cells, one cell empty.
inline qftool::RgbaImage LayerPicture(int seed) {
    // 300 x 270 exceeds the 256-pixel cell both ways, which gives two columns and two rows, the
    // last ones 44 wide and 14 high. The picture starts fully transparent.
    qftool::RgbaImage img{300, 270, std::vector<uint8_t>(300 * 270 * 4, 0)};
    const qftool::RgbaImage patch = Pattern(300, 270, seed, true);
    auto copy = [&](int x0, int y0, int x1, int y1) {
        for (int y = y0; y < y1; ++y)
            for (int x = x0; x < x1; ++x)
                for (int k = 0; k < 4; ++k)
                    img.rgba[(static_cast<size_t>(y) * 300 + x) * 4 + k] = patch.At(x, y)[k];
    };
    // The bounds are half-open and each patch stays inside one cell: the first ends at x = 250,
    // the second starts at x = 256, the third at y = 256. Nothing reaches the lower right cell, so
    // ExpectTilesShow can demand exactly three tiles.
    copy(3, 4, 250, 200);
    copy(256, 10, 300, 40);
    copy(0, 256, 40, 270);
    return img;
}

// Three stream frames of 12 x 9 drawn one over the other.
inline std::vector<qftool::RgbaImage> StreamFrames() {
    // Only the middle frame has holes, so drawn over the first it lets some of its pixels through,
    // while the opaque third covers both.
    return {Pattern(12, 9, 1), Pattern(12, 9, 2, true), Pattern(12, 9, 3)};
}

// Object names are lower case here but stored in upper case, so the combo and ElementNamed say HEN
// and POST. Recipe numbers count the actor's own FRAMES list from 0: FLY = 0 1 is H0.SPR, then
// H1.SPR.
inline const char* const kCompleteLevel =
    "[LAYERS]\n0 2 1\nMAIN.LAY 16 16 0 TOP SHOOT_SING NO_COLLISION\n"
    "FAR.LAY 8 8 10 BOTTOM X CLOUD 4\n"
    "[ACTORS]\n"
    "NAME = KC_PHEN\nCENTER = 2 3\nFRAMES =\nH0.SPR\nH1.SPR\nEND\nRECIPE FLY = 0 1 END\n"
    "RECIPE INS = POINTS 10 SOUND S.WAV 1 2 0 RUN_AT Bird 1 2 1 SEQ_CHOOSE_RND 2 0 1 "
    "MULTI_RUN_REC 1 Bird 3 END\n"
    "RECIPE TBK = 0 1 END\nRECIPE AVO = 1 END\nRECIPE DED = 1 0 END\nSOUND HIT =\nS.WAV 1 2\nEND\n"
    "NAME = RUNNER\nFRAMES =\nRUN.ANX\nEND\nRECIPE FLY = 0 END\n"
    "NAME = POST\nDISTANCE = LAYER3\nPOSITION = 11 -12\nFRAMES =\nP0.SPR\nEND\n"
    "RECIPE FLY FRONT = 0 END\n"
    "END\n"
    "[LEVEL]\nEGGSPEED = 4 5 6\nTAKE KCP 6\n"
    "OBJECT hen\nACTOR = KC_PHEN\nACTION = FLY\nPOSITION = RND\nSPEED = 3\nCHNR = 1\nGROUP = 1\n"
    "OBJECT post\nACTOR = POST\nACTION = STAY\nPOSITION = ACTOR_POS\nSPEED = -2\nCHIDX = 2\n"
    "OBJECT runner\nACTOR = RUNNER\nACTION = STAY\nPOSITION = ACTOR_POS\nSPEED = 2\n"
    "{\nOBJECT rep\nACTOR = KC_PHEN\nACTION = FLY\nPOSITION = RND\nGROUP = 1\n}\n"
    "TAKEONLY KCP 3\n"
    "OBJECT form\nACTOR = KC_PHEN\nLAYOUT 1.0 1.0 0 3\n*X*\nLAYOUTEND\nTEAMEND\nEND\n"
    "[COMBO]\nNAME = pair\nOBJECTS = HEN POST END\nPOINTS = 500\nPOSITION = 100 50\n"
    "SOUND = S.WAV 100 128\nEND\n"
    "[BKG_RND_SFX]\nwind.wav 40 0 100\nEND\n";

// Another level: one layer, other actors and objects.
inline const char* const kOtherLevel =
    "[LAYERS]\n0 0 0\nMAIN.LAY 16 16 0 TOP X NO_COLLISION\n"
    "[ACTORS]\nNAME = POST\nFRAMES =\nP0.SPR\nH1.SPR\nEND\nRECIPE FLY = 1 0 END\nEND\n"
    "[LEVEL]\nGRAVITY = 40\nOBJECT a\nACTOR = POST\nACTION = FLY\nPOSITION = RND\nSPEED = -5\n"
    "OBJECT b\nACTOR = POST\nACTION = STAY\nPOSITION = MIN_POS\nEND\n"
    "[COMBO]\nNAME = one\nOBJECTS = A B END\nPOINTS = 100\nEND\n";

// A test calls Load, then ShowAll, and only then compares the sprites of ordinary actors, which
// are decoded when first placed. Stream sprites and tiles can be compared straight after Load.
class CompleteLevelTest : public LevelFixture {
protected:
    void SetUp() override {
        LevelFixture::SetUp();
        // The record outlives a single test, so earlier boxes must be dropped before Load demands
        // a count of 0.
        sys::ResetMessageBoxRecord();
        OpenGlobal({PakEntry("S.WAV", {1})});
        streamFile_ = qftool::WriteAnim(StreamFrames());
        // MAIN.LAY must stay entry 0, because a test swaps in another picture by that index. Both
        // levels are packed with the whole list, including pictures kOtherLevel does not name.
        art_ = {PakEntry("MAIN.LAY", qftool::WriteLayerImage(LayerPicture(1))),
                PakEntry("FAR.LAY", qftool::WriteLayerImage(LayerPicture(2))),
                PakEntry("H0.SPR", PatternSpr(7, 5, 1, 5)),
                PakEntry("H1.SPR", PatternSpr(7, 5, 2, 5)),
                PakEntry("P0.SPR", PatternSpr(6, 8, 3, 3)),
                PakEntry("RUN.ANX", streamFile_),
                PakEntry("WIND.WAV", {2})};
        WriteLevel("LEVEL07", kCompleteLevel, art_);
        WriteLevel("LEVEL08", kOtherLevel, art_);
    }
    void Load(const std::string& base) {
        CloseAbortedLoad();
        ReadLevelTables(base.c_str());
        // A failure here leaves only Load; the calling test goes on with whatever tables were
        // read.
        ASSERT_EQ(sys::MessageBoxCount(), 0)
            << sys::LastMessageBox().caption << ": " << sys::LastMessageBox().text;
    }

    static int ElementNamed(const char* name) {
        // A miss is recorded but the negative index is still returned, since ASSERT cannot be used
        // in a function that returns a value.
        const int e = FindElementByName(name);
        EXPECT_GE(e, 0) << name;
        return e;
    }
    // The first frame of play: every sprite placed on screen with its frame, which decodes it.
    static void ShowAll() {
        for (int e = 0; e < ElementTables.ElementCount; ++e) {
            Sprite* s = ElementSprite(e);
            if (s == nullptr || s->frameStream) continue;
            const bool parallax = s->parallax != 0;
            // The sprite's current frame is passed back unchanged, so the frame decoded is the one
            // the spawner chose, for the hen H0.SPR.
            s->Place(parallax ? CameraPosition.CameraX : 100,
                     parallax ? CameraPosition.CameraY : 100, ElementTables.Elements[e].depth,
                     s->frame, -1, false);
            EXPECT_EQ(s->visible, 1) << e;
        }
    }
    // Every pixel of every surface the level made, slot by slot.
    static std::vector<std::vector<uint16_t>> SurfacePixels() {
        std::vector<std::vector<uint16_t>> all;
        for (int i = 0; i < LevelLoader.LevelSurfaceCount; ++i) {
            SurfaceSlot& slot = SurfaceTable[i];
            std::vector<uint16_t> pixels;
            // The pitch counts 16-bit pixels, so pitch times height takes in the padding right of
            // the picture. A slot that cannot be locked adds an empty vector, which keeps index
            // and slot number equal.
            if (slot.Lock() == 0) {
                pixels.assign(slot.pixels, slot.pixels + static_cast<size_t>(slot.pitch) *
                                                             sys::SurfaceHeight(slot.surface));
                slot.Unlock();
            }
            all.push_back(std::move(pixels));
        }
        return all;
    }
    // The surface the element draws from (its own, or the picture it shares with every sprite
    // of that frame) holds the picture at its top left, mirrored when the sprite is.
    static void ExpectSurfaceShows(int element, const qftool::RgbaImage& picture) {
        const Sprite* s = ElementSprite(element);
        ASSERT_NE(s, nullptr);
        SurfaceSlot& own = SurfaceTable[s->surfaceIndex];
        ASSERT_EQ(own.Lock(), 0);
        // The decode buffer must be the element's own surface even when the sprite draws from a
        // shared picture. The lock is given back before the comparison, because the surface drawn
        // may be this same slot.
        EXPECT_EQ(s->decodeBuffer, own.pixels);
        own.Unlock();
        SurfaceSlot* drawn = s->sharedPicture.Held() ? s->sharedPicture.Slot() : &own;
        ASSERT_NE(drawn, nullptr);
        SurfaceSlot& slot = *drawn;
        ASSERT_EQ(slot.Lock(), 0);
        for (int y = 0; y < picture.height; ++y)
            for (int x = 0; x < picture.width; ++x) {
                // In a mirrored picture 7 wide, surface column 0 must hold picture column 6.
                const int from = s->mirrored ? picture.width - 1 - x : x;
                ASSERT_EQ(slot.pixels[y * slot.pitch + x], qftool::PixelRgb565(picture.At(from, y)))
                    << "element " << element << " at " << x << "," << y;
            }
        slot.Unlock();
    }
    // Every tile of the layer holds the picture's opaque pixels of its rectangle.
    static void ExpectTilesShow(int layer, const qftool::RgbaImage& picture) {
        const LevelLayer& l = LayerTables.LevelLayers[layer];
        int tiles = 0;
        for (int row = 0; row < l.tilesDown; ++row)
            for (int col = 0; col < l.tilesAcross; ++col) {
                if (l.tileEmpty[row][col]) continue;
                ++tiles;
                SurfaceSlot& slot = SurfaceTable[l.tileSlot[row][col]];
                ASSERT_EQ(slot.Lock(), 0);
                for (int y = 0; y < l.tileHeight[row][col]; ++y)
                    for (int x = 0; x < l.tileWidth[row][col]; ++x) {
                        // Tile offsets are relative to the 256-pixel cell: column 1 with tileX 0
                        // and x 5 is picture column 261.
                        const int px = 256 * col + l.tileX[row][col] + x;
                        const int py = 256 * row + l.tileY[row][col] + y;
                        ASSERT_EQ(slot.pixels[y * l.tilePitch[row][col] + x],
                                  qftool::PixelRgb565(picture.At(px, py)))
                            << "layer " << layer << " at " << px << "," << py;
                    }
                slot.Unlock();
            }
        // Without this count a layer whose cells all came out empty would pass with nothing
        // compared.
        EXPECT_EQ(tiles, 3) << "layer " << layer;
    }

    std::vector<uint8_t> streamFile_;
    std::vector<qftool::PakEntrySpec> art_;
};
