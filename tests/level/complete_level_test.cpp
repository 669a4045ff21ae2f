// Whole loads of one complete level (complete_level_fixture.h): the pixels of its element and
// tile surfaces, and its dump. Their rebuild after the display is made again, through the
// game's hook, is tested in tests/game/display_rebuild_test.cpp.
#include <fstream>
#include <iterator>
#include <sstream>
#include <string>
#include <vector>

#include "complete_level_fixture.h"
#include "level/level_layers.h"
#include "level/level_loader.h"
#include "qftool/layer_tool.h"
#include "qftool/png_io.h"

namespace {

TEST_F(CompleteLevelTest, ElementsAndTilesShowTheirSourcePictures) {
    Load("LEVEL07");
    ASSERT_EQ(LayerTables.LayerCount, 2);
    const int hen = ElementNamed("HEN"), post = ElementNamed("POST"),
              runner = ElementNamed("RUNNER");
    // Speed 3 mirrors the hen, speed -2 leaves the post as drawn.
    EXPECT_EQ(ElementSprite(hen)->mirrored, 1);
    EXPECT_EQ(ElementSprite(post)->mirrored, 0);
    EXPECT_EQ(ElementSprite(runner)->frameStream, 1);
    // The spawner drew the stream's first frame; the others wait to be shown.
    ExpectSurfaceShows(runner, StreamFrames()[0]);
    EXPECT_EQ(ElementSprite(hen)->lastDecodedFrame, nullptr);
    ShowAll();
    ExpectSurfaceShows(hen, Pattern(7, 5, 1));
    ExpectSurfaceShows(post, Pattern(6, 8, 3));
    ExpectSurfaceShows(runner, StreamFrames()[0]);
    ExpectTilesShow(0, LayerPicture(1));
    ExpectTilesShow(1, LayerPicture(2));
    // Element surfaces come first, then the tiles of both layers.
    EXPECT_EQ(LevelLoader.LevelSurfaceCount, LevelLoader.ElementSurfaceCount + 6);
}

TEST_F(CompleteLevelTest, DumpPrintsEveryTableAndRepeatsExactly) {
    const std::string first = DumpOf("LEVEL07", false, 1);
    for (const char* kind :
         {"DUMP",   "LEVEL",    "FRAME",   "SOUND",    "ACTOR",     "TBK",     "INS",    "INSENTRY",
          "AVO",    "AVOENTRY", "DED",     "DEDENTRY", "SOUNDLIST", "RUNNAME", "CHOOSE", "MULTIRUN",
          "PARAMS", "OBJECT",   "TAKE",    "TAKEONLY", "GROUP",     "LAYOUT",  "COMBO",  "BKGSOUND",
          "LAYER",  "TILE",     "ELEMENT", "SPRITE",   "ESURFACE",  "CHNR",    "CHIDX"}) {
        EXPECT_TRUE(first.rfind(std::string(kind) + " ", 0) == 0 ||
                    first.find("\n" + std::string(kind) + " ") != std::string::npos)
            << kind;
    }
    EXPECT_EQ(DumpOf("LEVEL07", false, 1), first);
    const std::string other = DumpOf("LEVEL08", false, 1);
    EXPECT_NE(Tables(other), Tables(first));
    EXPECT_EQ(DumpOf("LEVEL07", false, 1), first);

    // A network game builds the same level whatever the seed; single-player draws.
    const std::string net = Tables(DumpOf("LEVEL07", true, 1));
    DumpOf("LEVEL08", true, 5);
    bool singleDiffers = false;
    for (unsigned seed : {2u, 3u, 99u}) {
        SCOPED_TRACE(seed);
        EXPECT_EQ(Tables(DumpOf("LEVEL07", true, seed)), net);
        singleDiffers = singleDiffers || Tables(DumpOf("LEVEL07", false, seed)) != Tables(first);
    }
    EXPECT_TRUE(singleDiffers);
}

// The content author's road: a PNG through `qftool layer`, read back by `qftool layer dump`,
// loaded by a level, its opaque pixels in the tiles.
TEST_F(CompleteLevelTest, LayerFromAPngThroughTheToolLoadsWithItsPixels) {
    const qftool::RgbaImage picture = LayerPicture(5);
    const std::string png = Path("meadow.png"), lay = Path("meadow.lay");
    qftool::WritePng(png, picture);
    auto run = [](std::vector<std::string> args) {
        std::vector<char*> argv;
        for (std::string& a : args) argv.push_back(a.data());
        return qftool::RunLayerCommand(static_cast<int>(argv.size()), argv.data());
    };
    ASSERT_EQ(run({png, lay}), 0);
    std::ifstream in(lay, std::ios::binary);
    const std::vector<uint8_t> file{std::istreambuf_iterator<char>(in),
                                    std::istreambuf_iterator<char>()};
    ASSERT_FALSE(file.empty());

    std::ostringstream dump;
    qftool::DumpLayerImage(file, dump);
    EXPECT_EQ(dump.str().rfind("LAYERFILE 0 ", 0), 0u) << dump.str();
    EXPECT_NE(dump.str().find("tilesAcross=2 tilesDown=2 imageWidth=300 imageHeight=270"),
              std::string::npos)
        << dump.str();
    EXPECT_NE(dump.str().find("TILE 1.1 block=0 x0=0 y0=0 w=0 h=0 empty=1\n"), std::string::npos)
        << dump.str();
    EXPECT_EQ(run({"dump", lay}), 0);

    std::vector<qftool::PakEntrySpec> art = art_;
    art[0] = PakEntry("MAIN.LAY", file);
    WriteLevel("LEVEL07", kCompleteLevel, art);
    Load("LEVEL07");
    ExpectTilesShow(0, picture);
}

}  // namespace
