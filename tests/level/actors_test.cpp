/*
 * Checks how the [ACTORS] section of a level script turns into entries of the global ActorTables,
 * with their frame slots and recipes. A test builds the script as text, packs it with small
 * sprites, loads it and compares the fields of Actor(n). Whatever a script takes from the global
 * archive has to be opened with OpenGlobal before the load. The tables are shared, so tests that
 * load repeatedly rely on each load starting the actor count again.
 */
#include <string>

#include "level/content_errors.h"
#include "level/frame_lists.h"
#include "level/script_reader.h"
#include "level_fixture.h"

namespace {

class ActorsTest : public LevelFixture {
protected:
    // Packs F0.SPR up to F(n-1).SPR, the same names FrameList(n) writes, so the two are called
    // with matching counts. With n = 3 the valid frame numbers are 0 to 2.
    std::vector<qftool::PakEntrySpec> Frames(int n) {
        std::vector<qftool::PakEntrySpec> entries;
        for (int i = 0; i < n; ++i)
            entries.push_back(PakEntry("F" + std::to_string(i) + ".SPR", SolidSpr(2 + i, 2, 5)));
        return entries;
    }
    std::string FrameList(int n) {
        std::string list = "FRAMES =\n";
        for (int i = 0; i < n; ++i) list += "F" + std::to_string(i) + ".SPR\n";
        return list + "END\n";
    }
};

// Difficulty moves a POWER of 100 to 75 or 125 but leaves 102, 300 and -5 as written. TAKESCALE 25
// 50 halves coordinates, then adds 0.5 and truncates: 21 becomes 10.5 and ends as 11, while -9
// becomes -4.5 and ends as -4.
TEST_F(ActorsTest, KeywordLinesGiveTheirFields) {
    OpenGlobal({});
    struct Case {
        int difficulty;
        const char* line;
        int ActorDef::*intField;
        int16_t ActorDef::*shortField;
        // DISTANCE = LAYERn is stored as 100 + n, so LAYER2 gives 102. A DISTANCE or FLYLEVEL of
        // -1 asks for a default, here 80 and 1 because no actor size has been given.
        int expected;
    } cases[] = {
        {1, "POWER = 100", nullptr, &ActorDef::Power, 100},
        {0, "POWER = 100", nullptr, &ActorDef::Power, RoundPoints(75)},
        {2, "POWER = 100", nullptr, &ActorDef::Power, 125},
        {0, "POWER = 102", nullptr, &ActorDef::Power, 102},
        {2, "POWER = 300", nullptr, &ActorDef::Power, 300},
        {0, "POWER = -5", nullptr, &ActorDef::Power, -5},
        {1, "SANTA = 7", nullptr, &ActorDef::Santa, 7},
        {1, "DISTANCE = 30", nullptr, &ActorDef::Distance, 30},
        {1, "DISTANCE = LAYER2", nullptr, &ActorDef::Distance, 102},
        {1, "DISTANCE = LAYER3", nullptr, &ActorDef::Distance, 103},
        {1, "DISTANCE = -1", nullptr, &ActorDef::Distance, 80},
        {1, "FLYLEVEL = -1", nullptr, &ActorDef::FlyLevel, 1},
        {1, "DISTANCEADD = -3", &ActorDef::DistanceAdd, nullptr, -3},
        {1, "TAKESCALE = 25 50\nCENTER = 10 21", &ActorDef::CenterY, nullptr, 11},
        {1, "TAKESCALE = 25 50\nEGGPOSITION = 10 -9", nullptr, &ActorDef::EggPositionY, -4},
        {1, "TRANSPARENTTYPE = 4", nullptr, &ActorDef::TransparentType, 4},
        {1, "POSITION = 3 9", nullptr, &ActorDef::PositionB, 9},
        {1, "RENEWABLE = YES\nCOLOR = 1 2 3 4\nSANTA = 2", nullptr, &ActorDef::Santa, 2},
    };
    for (const Case& c : cases) {
        difficulty_ = c.difficulty;
        LoadActors(std::string("NAME = a\n") + c.line + "\n");
        ASSERT_EQ(ActorTables.ActorCount, 1) << c.line;
        // Each row sets one of the two member pointers and leaves the other null, because the
        // fields differ in type.
        int value = c.intField != nullptr ? Actor(0).*c.intField : Actor(0).*c.shortField;
        EXPECT_EQ(value, c.expected) << c.line << " difficulty " << c.difficulty;
    }
}

TEST_F(ActorsTest, FlagsAndDefaults) {
    LoadActors(
        "NAME = plain\nNAME = flags\nNOBURN\nSHTTRANSP\nSHOOTS_CNT\nBOMBGO\nBGCOLOR = 255 255 255 "
        "9\n");
    ASSERT_EQ(ActorTables.ActorCount, 2);
    const ActorDef& plain = Actor(0);
    EXPECT_STREQ(plain.Name, "PLAIN");
    EXPECT_EQ(plain.FlyTempo, 100);
    EXPECT_EQ(plain.SmokeX, 10000);
    EXPECT_EQ(plain.Power, -1);
    EXPECT_EQ(plain.Distance, 40);
    EXPECT_EQ(plain.Santa, -1);
    EXPECT_EQ(plain.Burnable, 1);
    EXPECT_EQ(plain.ShootsCnt, 1);
    EXPECT_EQ(plain.InsShootLimit[7], 32000);
    const ActorDef& flags = Actor(1);
    EXPECT_EQ(flags.Burnable, 0);
    EXPECT_EQ(flags.ShtTransp, 1);
    EXPECT_EQ(flags.ShootsCnt, 0);
    EXPECT_EQ(flags.BombGo, 1);
    // BGCOLOR acts on the level, not on the actor it stands under: three numbers make a 16-bit
    // colour, the fourth is the tint level.
    EXPECT_TRUE(FrameLists.LevelTint.on);
    EXPECT_EQ(FrameLists.LevelTint.colour, 0xFFFF);
    EXPECT_EQ(FrameLists.LevelTint.level, 9);
}

TEST_F(ActorsTest, GlobalActorFileNamesAndSizeDefaults) {
    OpenGlobal(
        {TextEntry("BIRDS\\ACTOR.TXT",
                   "NAME = KC_P??\nTAKESCALE = 99 10\nDISTANCE = -1\nFLYLEVEL = -1\nEOA\n")});
    LoadActors("TAKEGLOBALACTOR = birds 20\nNAME = after\nDISTANCE = -1\nFLYLEVEL = -1\n");
    ASSERT_EQ(ActorTables.ActorCount, 2);
    EXPECT_STREQ(Actor(0).Name, "KC_P20");
    EXPECT_EQ(Actor(0).TakeScale, 20);  // the file's size number replaces the first number
    EXPECT_EQ(Actor(0).Distance, 65);
    EXPECT_EQ(Actor(0).FlyLevel, 20);
    EXPECT_STREQ(Actor(1).Name, "AFTER");
    // The size outlives the global file: the -1 values of this later actor still give 65 and 20,
    // not the 80 and 1 seen without a size.
    EXPECT_EQ(Actor(1).Distance, 65);
    EXPECT_EQ(Actor(1).FlyLevel, 20);
    // Nothing of the global file's actor carries over into the next NAME.
    EXPECT_EQ(Actor(1).TakeScale, 0);
}

// Most tempos are stored as 10000 divided by the written number, fraction dropped: FLY 200 gives
// 50, AVO 25 gives 400 and DED 3 gives 3333. HIT.WAV comes from the global archive, so that is
// opened first.
TEST_F(ActorsTest, RecipeOptionsOfEveryKind) {
    OpenGlobal({PakEntry("HIT.WAV", {1})});
    LoadActors("NAME = a\n" + FrameList(3) +
                   "RECIPE FLY BACK TEMPO 200 SMOKE 10 -4 = 0 1 END\n"
                   "RECIPE TBK TEMPO 50 = 2 END\n"
                   "RECIPE AVO UNFEATHER TEMPO 25 = 1 END\n"
                   "RECIPE DED GLASS 3 STAY FALL GRAVITY GRAVITYADD 4 NOSOUND = 0 END\n"
                   "RECIPE DED ANGEL CONST0 7 TEMPO 3 = 0 END\n"
                   "RECIPE INS NORMAL 1 THREGG CYCLE UNFEATHER FALL_DOWN UP 9 TEMPO 1200 "
                   "SHOOT_JMP_SYNC 4 -5 "
                   "SOUND HIT hit.wav 6 7 SHX 2 WALKTO 1 2 3 = 1 END\n"
                   "RECIPE INS FALL_DOWN RND ANGEL X SHOOT_JMP_SYNC 1 5 NOSOUND TEMPO 50 x 2 END\n"
                   "RECIPE INS FALL_DOWN SOFT SHOOT_JMP_SYNC 1 0 = 0 END\n",
               Frames(3));
    const ActorDef& a = Actor(0);
    EXPECT_EQ(a.FlyMovement, 2);
    EXPECT_EQ(a.FlyBack, 1);
    EXPECT_EQ(a.FlyTempo, 50);
    EXPECT_EQ(a.SmokeX, 10);  // trunc(10 x 1.9 / 2 + 0.5)
    EXPECT_EQ(a.SmokeY, -3);
    EXPECT_EQ(a.FlyFrameCount, 2);
    EXPECT_EQ(a.TbkRecipeCount, 1);
    EXPECT_EQ(a.TbkTempo[0], 200);
    EXPECT_EQ(a.AvoFlags[0], 2);
    EXPECT_EQ(a.AvoTempo[0], 400);
    ASSERT_EQ(a.DedRecipeCount, 2);
    EXPECT_EQ(a.DedFlags[0], 0x8);  // the last kind option wins
    EXPECT_EQ(a.DedParam[0], 3);
    EXPECT_EQ(a.DedFallKind[0], 2);
    EXPECT_EQ(a.DedGravityAdd[0], 4);
    EXPECT_EQ(a.DedSoundOn[0], 0);
    EXPECT_EQ(a.DedFlags[1], 0x100);
    EXPECT_EQ(a.DedParam[1], 7);
    EXPECT_EQ(a.DedTempo[1], 3333);
    ASSERT_EQ(a.InsRecipeCount, 3);
    EXPECT_EQ(a.InsKind[0], 0x1 | 0x2 | 0x4 | 0x20 | 0x80 | 0x100);
    EXPECT_EQ(a.InsUnfeather[0], 1);
    EXPECT_EQ(a.FallDownUp, 9);
    // Plain division would give 10000 / 1200 = 8, but a large INS tempo ends at 1050; the 50 of
    // the next recipe gives the usual 200.
    EXPECT_EQ(a.InsTempo[0], 1050);
    EXPECT_EQ(a.InsShootJmp[0][0], 4);
    // A nonzero second number is stored 1000 further from zero with its sign kept: -5 becomes
    // -1005, 5 becomes 1005.
    EXPECT_EQ(a.InsShootJmp[0][1], -1005);
    EXPECT_EQ(a.InsHitSound[0], 1);
    EXPECT_EQ(a.InsHitSoundP1[0], 6);
    EXPECT_EQ(a.InsHitSoundP2[0], 7);
    EXPECT_EQ(a.InsShx[0], 2);
    // The index order is number, then recipe, the reverse of InsShootJmp: this is the third WALKTO
    // number of recipe 0.
    EXPECT_EQ(a.InsWalkTo[2][0], 3);
    EXPECT_EQ(a.InsKind[1], 0x10 | 0x40);
    EXPECT_EQ(a.InsShootJmp[1][1], 1005);
    EXPECT_EQ(a.InsSoundOn[1], 0);
    EXPECT_EQ(a.InsTempo[1], 200);
    // The first word that is no option ("x" here) is dropped, not read as a frame.
    EXPECT_EQ(a.InsCount[1], 1);
    EXPECT_EQ(a.InsFrames[1][0], 2);
    EXPECT_EQ(a.InsKind[2], 0x8);
    EXPECT_EQ(a.InsShootJmp[2][1], 0);  // SHOOT_JMP_SYNC with 0 leaves the value
    EXPECT_EQ(a.InsHitSound[2], -1);
}

// A stored entry is the written number plus the start of the chosen sequence plus the actor's
// first slot. Here b starts at slot 2 and WALK at frame 2, so 0 becomes 4. A negative entry is a
// mirrored frame and grows away from zero: -1 becomes -(1 + 2 + 2) = -5.
TEST_F(ActorsTest, EntriesMapToSlotsWithTheSeqBaseAndMirroring) {
    // Another actor takes slots 0..1 first, so frame numbers and slots differ.
    LoadActors(
        "NAME = first\n" + FrameList(2) +
            "NAME = b\nFRAMES =\nF0.SPR\nSEQ run\nF1.SPR\nSEQ WALK\nF2.SPR\nEND\n"
            "RECIPE TBK SEQ WALK = 0 -1 END\nRECIPE INS SEQ run = 0 END\nRECIPE DED = 2 END\n",
        Frames(3));
    const ActorDef& b = Actor(1);
    ASSERT_EQ(b.SequenceCount, 2);
    EXPECT_STREQ(b.SequenceNames[0], "run");
    EXPECT_EQ(b.SequenceStart[1], 2);
    EXPECT_EQ(b.TbkFrames[0][0], 2 + 2);
    EXPECT_EQ(b.TbkFrames[0][1], -3 - 2);
    // "run" was written in lower case: the option's upper-cased word does not find it.
    EXPECT_EQ(b.InsFrames[0][0], 2);
    EXPECT_EQ(b.DedFrames[0][0], 4);
}

// Three frames are listed, so 3 and -3 lie outside them, and DED refuses even -1, which TBK
// accepts above. The zero rows fail because those numbers are divisors. A third RECIPE TBK passes
// the limit of two, and POWER before the first NAME has no actor to go to. A null caption is not
// compared.
TEST_F(ActorsTest, FatalErrorsOfTheSection) {
    struct Case {
        std::string actors;
        int code;
        const char* caption;
    } cases[] = {
        {"NAME = a\n" + FrameList(3) + "RECIPE FLY = 3 END\n", 1004, "Analiza recepty"},
        {"NAME = a\n" + FrameList(3) + "RECIPE INS = -3 END\n", 1004, "Analiza recepty"},
        {"NAME = a\n" + FrameList(3) + "RECIPE DED = -1 END\n", 1004, "Analiza recepty"},
        {"NAME = a\n" + FrameList(3) + "RECIPE FLY = SEQ5 END\n", 763, "A"},
        {"NAME = a\nRECIPE FLY TEMPO 0 = END\n", kDivisionByZero.exitCode, "A"},
        {"NAME = a\nRECIPE INS TEMPO 0 = END\n", kDivisionByZero.exitCode, "A"},
        {"NAME = a\nTAKESCALE = 5 0\n", kDivisionByZero.exitCode, "A"},
        {"NAME = a\nCUTFRAMES 0\n", kDivisionByZero.exitCode, "A"},
        {"NAME = a\nRECIPE TBK = END\nRECIPE TBK = END\nRECIPE TBK = END\n", kTooManyTbk.exitCode,
         "A"},
        {"NAME = " + std::string(32, 'n') + "\n", kNameTooLong.exitCode, nullptr},
        {"NAME = a\nDIR = " + std::string(70, 'd') + "\n", kNameTooLong.exitCode, nullptr},
        {"POWER = 5\n", 2116, "POWER"},
        {"NAME = a\nDISTANCE = LAYER nowhere.lay\n", 1005, "NOWHERE.LAY"},
    };
    for (const Case& c : cases) {
        EXPECT_FATAL(LoadActors(c.actors, Frames(3)), c.code);
        if (c.caption != nullptr) {
            EXPECT_EQ(sys::LastMessageBox().caption, c.caption) << c.actors;
        }
        ResetLevelData();
    }
    // The record holds the last message shown, so the row with the unknown layer file has to stay
    // last.
    EXPECT_EQ(sys::LastMessageBox().text, "Zla nazwa layera");
}

TEST_F(ActorsTest, ActorAndInsRecipeLimits) {
    std::string names;
    for (int i = 0; i < 449; ++i) names += "NAME = a" + std::to_string(i) + "\n";
    LoadActors(names);
    EXPECT_EQ(ActorTables.ActorCount, 449);
    int boxes = sys::MessageBoxCount();
    EXPECT_FATAL(LoadActors(names + "NAME = last\n"), 123);
    EXPECT_EQ(sys::MessageBoxCount(), boxes);  // no box, only the stderr line

    std::string recipes = "NAME = a\n";
    for (int i = 0; i < 149; ++i) recipes += "RECIPE INS = END\n";
    LoadActors(recipes);
    EXPECT_EQ(Actor(0).InsRecipeCount, 149);
    EXPECT_FATAL(LoadActors(recipes + "RECIPE INS = END\n"), 385);
    EXPECT_EQ(sys::LastMessageBox().text, "Za duzo recept INS");
}

TEST_F(ActorsTest, ListsEndAtTheEndOfData) {
    WriteLevel("LEVEL05", "[ACTORS]\nNAME = a\nFRAMES =\nF0.SPR\nF1.SPR\nEND\nRECIPE INS = 1 0 ",
               Frames(2));
    ReadLevelTables("LEVEL05");
    ASSERT_EQ(ActorTables.ActorCount, 1);
    EXPECT_EQ(Actor(0).InsRecipeCount, 1);
    EXPECT_EQ(Actor(0).InsCount[0], 2);  // no frame 0 from the empty word at the end
    WriteLevel("LEVEL05", "[ACTORS]\nNAME = a\nFRAMES =\nF0.SPR\n", Frames(1));
    ReadLevelTables("LEVEL05");
    // No RECIPE FLY was read, so the actor has no flying frames, yet the sprite listed before the
    // data ran out did reach slot 0.
    EXPECT_EQ(Actor(0).FlyFrameCount, 0);
    EXPECT_NE(FrameStore.FrameTable[0], nullptr);
}

// An included file ends at EOI and a global one at EOA, after which reading goes on at the
// script's next line. The actors called never stand behind those words and would push the count
// past 4.
TEST_F(ActorsTest, IncludedAndGlobalFilesReturnToTheScript) {
    OpenGlobal({TextEntry("BIRDS\\ACTOR.TXT", "NAME = global\nEOA\nNAME = never\n")});
    WriteLevel(
        "LEVEL05",
        "[ACTORS]\nINCLUDE INC.TXT\nNAME = after\nTAKEGLOBALACTOR = birds 7\nNAME = last\nEND\n",
        {TextEntry("INC.TXT", "NAME = inside\nEOI\nNAME = never\n")});
    ReadLevelTables("LEVEL05");
    ASSERT_EQ(ActorTables.ActorCount, 4);
    EXPECT_STREQ(Actor(0).Name, "INSIDE");
    EXPECT_STREQ(Actor(1).Name, "AFTER");
    EXPECT_STREQ(Actor(2).Name, "GLOBAL");
    EXPECT_STREQ(Actor(3).Name, "LAST");
}

// Tries both orders: a global file inside an include, and an include inside a global file.
TEST_F(ActorsTest, FilesDoNotNest) {
    OpenGlobal({TextEntry("BIRDS\\ACTOR.TXT", "NAME = global\nINCLUDE INC.TXT\nEOA\n")});
    const char* scripts[] = {
        "[ACTORS]\nINCLUDE INC.TXT\nEND\n",
        "[ACTORS]\nTAKEGLOBALACTOR = birds 7\nEND\n",
    };
    for (const char* script : scripts) {
        WriteLevel("LEVEL05", script,
                   {TextEntry("INC.TXT", "NAME = inside\nTAKEGLOBALACTOR = birds 7\nEOI\n")});
        EXPECT_FATAL(ReadLevelTables("LEVEL05"), 2001);
        EXPECT_EQ(sys::LastMessageBox().text, "NESTED SCRIPT FILE") << script;
        // The refused load stopped before closing its files, and the next pass writes the same
        // level again.
        CloseAbortedLoad();
    }
    // A load after the refused one reads its section whole.
    WriteLevel("LEVEL05", "[ACTORS]\nNAME = a\nNAME = b\nEND\n");
    ReadLevelTables("LEVEL05");
    EXPECT_EQ(ActorTables.ActorCount, 2);
}

}  // namespace
