/*
 * Checks the steps of a level load around the section parsers: file names, repeat factors, the
 * serving of the spawn and layer requests, and the reset between levels. Some tests call a single
 * step and read the global state it leaves, and others run a whole load from archives written on
 * the spot. The dump tests compare the tables as text, so that anything left over from an earlier
 * level shows up as a difference.
 */
#include "level/level_loader.h"

#include <string>

#include "game/app_state.h"
#include "level/content_errors.h"
#include "level/level_resources.h"
#include "level_fixture.h"

namespace {

class LevelLoaderTest : public LevelFixture {};

TEST_F(LevelLoaderTest, MusicNamesByModeLevelAndBonusOrigin) {
    // Level 5 goes by the mode: 0 gives the plain name and 1 the one with C. On levels 20 and 21
    // BonusFromArcade decides instead, so mode 1 with the flag set gets the plain name and mode 0
    // without it gets the C.
    struct Case {
        int mode, level, fromArcade;
        const char* musicA;
    } cases[] = {
        {0, 5, 0, "LEVEL05.MUZ"},   {1, 5, 0, "LEVEL05C.MUZ"},  {1, 21, 1, "LEVEL05.MUZ"},
        {1, 21, 0, "LEVEL05C.MUZ"}, {0, 20, 0, "LEVEL05C.MUZ"}, {0, 20, 1, "LEVEL05.MUZ"},
    };
    for (const Case& c : cases) {
        Play.GameMode = c.mode;
        Play.LevelNumber = c.level;
        Play.BonusFromArcade = static_cast<uint8_t>(c.fromArcade);
        MakeLevelFileNames("LEVEL05");
        EXPECT_STREQ(LevelMusic.LevelMusicNameA, c.musicA)
            << c.mode << " " << c.level << " " << c.fromArcade;
        EXPECT_STREQ(LevelMusic.LevelMusicNameB, "LEVEL05B.MUZ");
        EXPECT_STREQ(LevelLoader.LevelPakName, "LEVEL05.PAK");
        EXPECT_STREQ(LevelLoader.LevelCfgName, "LEVEL05.CFG");
    }
}

TEST_F(LevelLoaderTest, OverlongBaseNameIsFatal) {
    std::string base(59, 'L');  // "%sB.MUZ" would need 64 characters
    EXPECT_FATAL(MakeLevelFileNames(base.c_str()), kNameTooLong.exitCode);
    // The longest base that fits: 58 + 5 for "B.MUZ" is 63 characters, or 64 with the closing
    // zero.
    MakeLevelFileNames(std::string(58, 'L').c_str());
    EXPECT_EQ(std::string(LevelMusic.LevelMusicNameB).size(), 63u);
}

TEST_F(LevelLoaderTest, RepeatFactorsForEveryOptionAndClientCount) {
    struct Case {
        int option2, option4, clients;
        // The object factor is 0.5, 0.7 or 1.0 for option 2 at 0, 1 or 2, times the clients plus
        // one. Out of range, option 2 counts as 1 and the clients as 2, so -1 with 4 clients gives
        // 0.7 * 3. The net factor is option 4 plus one, with 3 and 7 treated as 1.
        float object, net;
    } cases[] = {
        {0, 0, 1, 0.5f * 2.0f, 1.0f}, {1, 1, 2, 0.7f * 3.0f, 2.0f},  {2, 2, 3, 1.0f * 4.0f, 3.0f},
        {3, 3, 0, 0.7f * 3.0f, 2.0f}, {-1, 7, 4, 0.7f * 3.0f, 2.0f},
    };
    for (const Case& c : cases) {
        // SetRepeatFactors takes no arguments; it sees these members through the pointers that the
        // fixture put in LevelLoader.
        option2_ = c.option2;
        option4_ = c.option4;
        clients_ = c.clients;
        SetRepeatFactors();
        EXPECT_FLOAT_EQ(LevelLoader.ObjectRepeatFactor, c.object) << c.option2 << " " << c.clients;
        EXPECT_FLOAT_EQ(LevelLoader.NetRepeatFactor, c.net) << c.option4;
    }
}

TEST_F(LevelLoaderTest, LoadServesBothRequestsAndLoadsFramesInScriptOrder) {
    WriteLevel("LEVEL05",
               "[ACTORS]\nNAME = A\nFRAMES =\nONE.SPR\nTWO.SPR\nEND\nRECIPE FLY = 1 0 END\nEND\n",
               {PakEntry("ONE.SPR", SolidSpr(3, 3, 5)), PakEntry("TWO.SPR", SolidSpr(4, 2, 3))});
    ReadLevelTables("LEVEL05");
    EXPECT_EQ(LevelLoader.SpawnElementsPending, 0);
    EXPECT_EQ(LevelLoader.BuildLayersPending, 0);
    EXPECT_EQ(LevelLoader.LevelSurfacesReady, 1);
    EXPECT_EQ(LevelLoader.LevelLoaded, 1);
    EXPECT_EQ(LevelLoader.LevelPak, -1);
    EXPECT_EQ(LevelResources.LoadingProgressNames,
              (std::vector<std::string>{"ONE.SPR", "TWO.SPR"}));
    ASSERT_EQ(ActorTables.ActorCount, 1);
    // Frames load in the order of the FRAMES list, while the recipe picks them by index, so "1 0"
    // plays the second one first.
    EXPECT_EQ(Actor(0).FlyFrameCount, 2);
    EXPECT_EQ(Actor(0).FlyFrames[0], 1);
    EXPECT_EQ(Actor(0).FlyFrames[1], 0);
}

TEST_F(LevelLoaderTest, ResetKeepsOnlyTheGlobalSounds) {
    OpenGlobal({PakEntry("G1.WAV", {1}), PakEntry("G2.WAV", {2}), PakEntry("L1.WAV", {3})});
    LoadSound(Startup.GlobalPak, "G1.WAV");
    LoadSound(Startup.GlobalPak, "G2.WAV");
    // Draws the line between global and level sounds: ids 1 and 2 lie below it and survive the
    // reset, and L1.WAV, with id 3, is dropped.
    LevelResources.FirstLevelSoundId = LevelResources.NextSoundId;
    LoadSound(Startup.GlobalPak, "L1.WAV");
    // The block is handed over to the level's list, so the test does not delete it.
    TrackLevelBlock(new uint8_t[4]);
    ResetLevelData();
    EXPECT_EQ(LevelResources.NextSoundId, 3);
    EXPECT_EQ(LevelResources.HighestSoundId, 0);
    EXPECT_EQ(LevelResources.LevelBlockCount, 0);
    // The global sounds' names are forgotten: a level naming one loads its own copy.
    EXPECT_EQ(FindLevelSound("G1.WAV"), -1);
    // The freed id 3 is given out again, although the first copy of G1.WAV still holds id 1.
    EXPECT_EQ(LoadSound(Startup.GlobalPak, "G1.WAV"), 3);
}

TEST_F(LevelLoaderTest, LoadingALevelTwiceAndABAGiveIdenticalDumps) {
    // DIR and DIRGLOBAL frames, a global actor file with its own sizes, model frames with a
    // further size, a tint and recipes of two kinds.
    std::string scriptA =
        "[ACTORS]\nTAKEGLOBALACTOR = birds 20\nNAME = KC_PA\nCENTER = 4 5\nBGCOLOR = 255 0 0 10\n"
        "DIR = GFX\\x\nFRAMES =\nONE.SPR\nTWO.SPR\nEND\nDIRGLOBAL = SHARED\\x\nFRAMES "
        "=\nG.SPR\nEND\n"
        "RECIPE INS TEMPO 50 = 0 1 -1 2 END\nRECIPE DED GLASS 3 = 1 END\n"
        "NAME = M\nMODELFRAMES 50 =\nM??.SPR\nEND\nMARGEFRAMES 25\nRECIPE FLY = 0 1 END\nEND\n";
    // Differs from the first script in actor count, positions and frame sizes, so leftovers of
    // this level would change the next dump of A1.
    std::string scriptB =
        "[ACTORS]\nNAME = B\nPOSITION = 3 4\nFLYLEVEL = 7\nMODELFRAMES 50 =\nM??.SPR\nEND\nEND\n";
    OpenGlobal(
        {TextEntry(
             "BIRDS\\ACTOR.TXT",
             "NAME = KC_P??\nTAKESCALE = 1 2\nDIRGLOBAL = BIRDS\\x\nFRAMES =\nB??.SPR\nEND\nEOA\n"),
         PakEntry("BIRDS\\B20.SPR", SolidSpr(8, 6, 5)),
         PakEntry("SHARED\\G.SPR", SolidSpr(2, 7, 3))});
    WriteLevel(
        "A1", scriptA,
        {PakEntry("GFX\\ONE.SPR", SolidSpr(3, 3, 5)), PakEntry("GFX\\TWO.SPR", SolidSpr(4, 2, 5)),
         PakEntry("M50.SPR", SolidSpr(6, 6, 5)), PakEntry("M25.SPR", SolidSpr(3, 3, 5))});
    WriteLevel("B2", scriptB, {PakEntry("M50.SPR", SolidSpr(5, 5, 5))});
    std::string first = Dump("A1");
    EXPECT_EQ(Dump("A1"), first);
    std::string b = Dump("B2");
    // Without this, a dump that ignored the tables would pass the comparisons around it.
    EXPECT_NE(b, first);
    EXPECT_EQ(Dump("A1"), first);
    for (const char* expected :
         {"ACTOR 0 Name=\"KC_P20\"", "ACTOR 1 Name=\"KC_PA\"", "ACTOR 2 Name=\"M\"",
          "INSENTRY 1.0.2 frame=-2", "ModelFrameCount=1 ", "FlyFrames=[4,5]",
          "FRAME 0 owned=1 bytes=43 width=8 height=6",
          "FRAME 3 owned=1 bytes=44 width=2 height=7 FrameHotspotX=4 FrameHotspotY=5",
          "FRAME 5 owned=1 bytes=43 width=3 height=3"}) {
        EXPECT_NE(first.find(expected), std::string::npos) << expected << "\n" << first;
    }
    // Six sprites are loaded, numbered 0 to 5, so a seventh would mean one was loaded twice.
    EXPECT_EQ(first.find("FRAME 6 "), std::string::npos) << first;
    EXPECT_NE(b.find("FlyLevel=7"), std::string::npos);
}

TEST_F(LevelLoaderTest, DumpLinesAreOneRecordEach) {
    OpenGlobal({PakEntry("HIT.WAV", {1})});
    WriteLevel("LEVEL05", "[ACTORS]\nNAME = a\nSOUND HIT =\nhit.wav 5 6\nEND\nEND\n");
    std::string dump = Dump("LEVEL05");
    std::istringstream lines(dump);
    std::string line;
    std::vector<std::string> tables;
    while (std::getline(lines, line)) tables.push_back(line.substr(0, line.find(' ')));
    // Compares the first word of each line in order, so a record split over two lines or an extra
    // one fails.
    EXPECT_EQ(tables, (std::vector<std::string>{"DUMP", "LEVEL", "SOUND", "ACTOR", "SOUNDLIST",
                                                "PARAMS", "CHNR", "CHIDX"}));
    EXPECT_NE(dump.find("SOUND 1 name=\"HIT.WAV\""), std::string::npos) << dump;
    EXPECT_NE(dump.find("SOUNDLIST 0.1 kind=HIT ids=[1] p1=[5] p2=[6]"), std::string::npos) << dump;
    // The factor is 0.7 * 3 worked out in float, hence the digits just below 2.1.
    EXPECT_NE(dump.find("ObjectRepeatFactor=2.0999999"), std::string::npos) << dump;
}

}  // namespace
