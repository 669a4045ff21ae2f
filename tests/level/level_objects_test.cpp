/*
 * Feeds small level scripts to the [LEVEL] parser and compares the tables it leaves behind with
 * values worked out by hand. A test sets difficulty, game mode, network and ratio state, then
 * calls ParseLevel, which resets the loader, writes a script into a pack, parses it and applies
 * the take-only picks. Results are read from the global LevelObjectTables, LevelBlockWords and
 * LevelParams, so each parse replaces what the one before it left. Settings made for one case stay
 * in force for the next parse within a test, and loops over cases therefore set them again on
 * every pass. Broken scripts are run under EXPECT_FATAL, which checks the exit code, and the
 * recorded message box shows which name was blamed.
 */
#include "level/level_objects.h"

#include <cmath>
#include <string>
#include <vector>

#include "level/content_errors.h"
#include "level/level_blocks.h"
#include "level/level_params.h"
#include "level/script_reader.h"
#include "level_fixture.h"

namespace {

std::string Repeated(const std::string& text, int times) {
    std::string out;
    for (int i = 0; i < times; ++i) out += text;
    return out;
}

// Adds to the level fixture the steps that turn a script body into filled tables. The parser
// writes to globals, so TearDown has to put back script reading, parameters and loader state, or
// one test's values would show up in the next.
class LevelObjectsTest : public LevelFixture {
protected:
    void SetUp() override {
        LevelFixture::SetUp();
        // Tests compare message box counts with exact numbers, so the record has to start empty.
        sys::ResetMessageBoxRecord();
    }
    void TearDown() override {
        ResetScriptReading();
        LevelFixture::TearDown();
        // Four of the parameters are never reset by a load; the ratios are the network's.
        ResetLevelParamsState();
        ResetLevelLoaderState();
    }
    // Reads [LEVEL] the way LoadLevel does (step 1, the resets, the section, the picks).
    void ParseLevel(const std::string& body, std::vector<qftool::PakEntrySpec> entries = {},
                    bool withEnd = true) {
        ResetScriptReading();
        // A fatal script leaves this method before the closing calls at its end, so the next parse
        // first closes whatever that load left open, ahead of writing the same pack again.
        CloseAbortedLoad();
        ClearContentError();
        WriteLevel("LEVEL05", "[LEVEL]\n" + body + (withEnd ? "\nEND\n" : ""), std::move(entries));
        // The section only adds to the tables and counters, so the running state, repeat factors,
        // level data and load counters are all put back before the first line is read. The repeat
        // factors are set here from the ratios and client count, so a test must choose those
        // before calling ParseLevel.
        ClearLevelRunningState();
        SetRepeatFactors();
        ResetLevelData();
        ResetLevelLoadCounters();
        LevelLoader.LevelPak = OpenPak("LEVEL05.PAK", kPakReadOnlyFlags);
        LevelLoader.LevelCfg = OpenPakFile(LevelLoader.LevelPak, "LEVEL05.CFG", "t");
        ParseLevelSection(LevelLoader.LevelCfg);
        // The picks need the whole section: a TAKEONLY line may stand ahead of the objects it
        // matches, and the choice depends on how many of them there are.
        ApplyTakeOnly();
        ClosePakFile(LevelLoader.LevelCfg);
        CloseAbortedLoad();
    }
    // Switches to a network game for the rest of the test. Nothing here switches back, so loops
    // that mix both kinds of game set SinglePlayerFlag to 1 before each case.
    void Network(int clients) {
        Play.SinglePlayerFlag = 0;
        clients_ = clients;
    }
    static const LevelObject& Obj(int i) { return LevelObjectTables.LevelObjects[i]; }
};

// Object a gives almost nothing and shows the defaults, b uses nearly every keyword once, and c
// covers the second form of several words. Words belong to the latest OBJECT, so the order of the
// script lines matters.
TEST_F(LevelObjectsTest, ObjectDefaultsAndKeywordFields) {
    ParseLevel(
        "OBJECT hen\nACTION = FLY\nPOSITION = RND\nACTOR = A\n"
        "OBJECT b\nACTION = BURNED\nPOSITION = NEW_POS 12 -7\nSPEED = -3\nENERGY = 4 6 2\nFLAG = "
        "1\nFLAG = 32\n"
        "NOPOINTS\nKILL = 1\nCARTRIDGE 3\nLOOPS = 2\nSTARTREPEATFRAME = 5\nSORT = 9\nSCALE = "
        "0.5\nSETSCALE = 2\n"
        "FDSENS = 0.25\nDISTANCEADD = 4\nFLYLEVEL = 40\nFLYLEVEL = -1\nDISTANCE = 30\nDISTANCE = "
        "-1\n"
        "FLYY = current\nCHNR = 2\nCHIDX = 3\nGUNALLOW = LASER\nPERIOD = 8\nMAXN = 4\nHEN = "
        "2\nEGGTEMPO = 7\n"
        "SPEEDUP = 5 "
        "6\nMUSTBEKILL\nOBJUP\nBOMBGO\nFLIP\nSHOOTS_CNT\nNODESTROYABLE\nISWATER\nLOOPRECIPES\n"
        "NOSMOOTHEDGE\nNOSHOW\nHIDEAFTERUSE\nANGEL = 3\nTRANSPARENT\nKILLCHICKENX\nRNDDESTROYABLE "
        "= 6\n"
        "OBJECT c\nACTION = SYNCHRO_TO HEN\nFLYY = 12\nGUNALLOW = PISTOL\nSETSTARTFRAME INS "
        "4\nNOTRANSPARENT\nKILLER\n"
        "SETSTARTFRAME fly 6\n");
    ASSERT_EQ(LevelObjectTables.LevelObjectCount, 3);
    const LevelObject& a = Obj(0);
    EXPECT_STREQ(a.name, "HEN");
    EXPECT_EQ(a.power, -1);
    EXPECT_EQ(a.speed, 1);
    EXPECT_EQ(a.distance, -1);
    EXPECT_EQ(a.flyLevel, -1);
    EXPECT_EQ(a.distanceAdd, 102);
    // 30001 is what FLYY, MAXN and the carry position hold while no keyword has written them,
    // where other fields use -1. Code that reads these fields has to test for the right one of the
    // two.
    EXPECT_EQ(a.flyY, 30001);
    EXPECT_EQ(a.maxN, 30001);
    EXPECT_EQ(a.carryPosX, 30001);
    EXPECT_EQ(a.angel, 256);
    EXPECT_EQ(a.group, -1);
    EXPECT_EQ(a.takeCounter, -1);
    EXPECT_EQ(a.gunAllow, -1);
    EXPECT_EQ(a.cartridge, -1);
    EXPECT_EQ(a.hen, -1);
    EXPECT_EQ(a.carriedObject, -1);
    EXPECT_EQ(a.takeOnlyEntry, -1);
    EXPECT_EQ(a.takeOnlyChosen, 1);
    // These seven flags start at 1, unlike the other switches. The keywords that concern them
    // mostly turn them off, as object b shows below.
    EXPECT_EQ(a.spawnFlag + a.destroyable + a.smoothEdge + a.shown + a.holdAtEnd + a.countShots +
                  a.pointsOn,
              7);
    EXPECT_FLOAT_EQ(a.scale, 1.0f);
    EXPECT_FLOAT_EQ(a.setScale, 1.0f);
    EXPECT_FLOAT_EQ(a.depthFactor, 1.0f);

    const LevelObject& b = Obj(1);
    EXPECT_EQ(b.actionState, 25);  // the first BURNED
    EXPECT_EQ(b.positionKind, 4);
    EXPECT_EQ(b.newPosGiven, 1);
    EXPECT_EQ(b.newPosX, 12);
    EXPECT_EQ(b.newPosY, -7);
    EXPECT_EQ(b.speed, -3);
    EXPECT_EQ(b.energy, 6);  // arcade takes the second
    EXPECT_EQ(b.energyThirdValue, 2);
    // Repeated FLAG lines are combined and do not replace each other: 1 and 32 give 33.
    EXPECT_EQ(b.flagBits, 33);
    EXPECT_EQ(b.pointsOn, 0);
    EXPECT_EQ(b.kill, 1);
    EXPECT_EQ(b.cartridge, 3);
    EXPECT_EQ(b.loops, 2);
    EXPECT_EQ(b.startRepeatFrame, 5);
    EXPECT_EQ(b.sort, 9);
    EXPECT_FLOAT_EQ(b.scale, 0.5f);
    EXPECT_EQ(b.scaleGiven, 1);
    EXPECT_FLOAT_EQ(b.setScale, 2.0f);
    EXPECT_FLOAT_EQ(b.fdSens, 0.25f);
    EXPECT_EQ(b.distanceAdd, 4);
    EXPECT_EQ(b.flyLevel, 40);  // -1 leaves it
    EXPECT_EQ(b.distance, 30);  // -1 leaves it
    // FLYY = current is stored as 30002, next to the 30001 of an unset field, while a number such
    // as the 12 of object c is stored as it is.
    EXPECT_EQ(b.flyY, 30002);
    EXPECT_EQ(b.chNr, 2);
    EXPECT_EQ(b.chIdx, 3);
    EXPECT_EQ(b.gunAllow, 5);
    EXPECT_EQ(b.period, 8);
    EXPECT_EQ(b.maxN, 4);
    EXPECT_EQ(b.hen, 7);  // HEN and EGGTEMPO write one field
    // SPEEDUP = 5 6 keeps its two numbers in the carry position fields, with carryGiven left at 0.
    // A filled carryPosX is therefore no proof that the object carries something.
    EXPECT_EQ(b.carryPosX, 5);
    EXPECT_EQ(b.carryPosY, 6);
    EXPECT_EQ(b.carryGiven, 0);
    // MUSTBEKILL, OBJUP, BOMBGO, FLIP, ISWATER, HIDEAFTERUSE and KILLCHICKENX each set one of
    // these. KILLCHICKENX shares the killer flag with KILLER but does not raise KillerCount.
    EXPECT_EQ(b.mustBeKill + b.objUp + b.bombGo + b.flip + b.water + b.hideAfterUse + b.killer, 7);
    // The other direction: five keywords clear flags that start at 1, so a sum of 0 needs every
    // one of them to have worked.
    EXPECT_EQ(b.countShots + b.destroyable + b.holdAtEnd + b.smoothEdge + b.shown, 0);
    // ANGEL is stored times eight: 3 becomes 24.
    EXPECT_EQ(b.angel, 24);
    EXPECT_EQ(b.transparency, 2);
    EXPECT_EQ(b.rndDestroyable, 6);

    const LevelObject& c = Obj(2);
    EXPECT_EQ(c.actionState, 34);
    EXPECT_STREQ(c.synchroToName, "HEN");
    EXPECT_EQ(c.flyY, 12);
    // GUNALLOW = PISTOL gives -1, the same value as no GUNALLOW at all, so the two cannot be told
    // apart afterwards.
    EXPECT_EQ(c.gunAllow, -1);
    EXPECT_EQ(c.startFlyFrame, 6);  // INS had no effect, FLY did
    EXPECT_EQ(c.transparency, 1);
    EXPECT_EQ(c.killer, 1);
    EXPECT_EQ(LevelObjectTables.KillerCount, 1);  // KILLCHICKENX is not counted
}

// Only the POWER of 10 changes with difficulty. The 102, -5 and 300 come through untouched at
// every setting, so power has values outside the range that is scaled and rounded.
TEST_F(LevelObjectsTest, ValuesByDifficultyModeAndNetwork) {
    struct Case {
        int difficulty, mode, clients;  // clients -1: single-player
        // The expected powers fit scaling first and then dropping to a multiple of five: 10 gives
        // 8 and then 5 on easy, 13 and then 10 on hard. Rounding before scaling would give other
        // numbers.
        int power10, maxNMlt, diffPeriod, diffMaxN;
    } cases[] = {
        {0, 0, -1, 5, 3, 10, 1},                             // RoundPoints(ScaleForEasy(10) = 8)
        {1, 0, -1, 10, 4, 10, 2}, {2, 1, -1, 10, 6, 10, 3},  // RoundPoints(13)
        {1, 0, 0, 10, 4, 1, 10},  {1, 0, 1, 10, 4, 2, 10},
        {1, 0, 2, 10, 4, 3, 10},  {1, 0, 3, 10, 4, 0, 10},  // other client counts leave PERIOD
    };
    for (const Case& c : cases) {
        difficulty_ = c.difficulty;
        Play.GameMode = c.mode;
        Play.SinglePlayerFlag = 1;
        if (c.clients >= 0) Network(c.clients);
        ParseLevel(
            "OBJECT a\nPOWER = 10\nPERIODMLT = 10\nPERIODNMLT = 1 4\nENERGY = 4 6 0\n"
            "OBJECT b\nPOWER = 102\nOBJECT c\nPOWER = -5\nPERIODNDIFF = 10 1 2 3\nOBJECT d\nPOWER "
            "= 300\n");
        SCOPED_TRACE(testing::Message() << c.difficulty << " " << c.mode << " " << c.clients);
        EXPECT_EQ(Obj(0).power, c.power10);
        EXPECT_EQ(Obj(1).power, 102);
        EXPECT_EQ(Obj(2).power, -5);
        EXPECT_EQ(Obj(3).power, 300);
        EXPECT_EQ(Obj(0).period, 1);  // PERIODNMLT after PERIODMLT
        // The 4 of PERIODNMLT goes through the period scaling: (2 x 4 + 1) / 3 = 3 on easy and (3
        // x 4 + 1) / 2 = 6 on hard. The scaling used for POWER would give 5 on hard.
        EXPECT_EQ(Obj(0).maxN, c.maxNMlt);
        EXPECT_EQ(Obj(0).energy, c.mode == 1 ? 4 : 6);
        // PERIODNDIFF = 10 1 2 3 swaps its roles in a network game. In single-player the 10 is the
        // period and the difficulty picks maxN from 1 2 3; in a network game the 10 becomes maxN
        // and the client count picks the period, so two clients give period 3.
        EXPECT_EQ(Obj(2).period, c.diffPeriod);
        EXPECT_EQ(Obj(2).maxN, c.diffMaxN);
    }
}

TEST_F(LevelObjectsTest, PeriodScalingByDifficulty) {
    // Rows are difficulties. The first column is the plain word and the second the NEG word, which
    // scales the opposite way: on easy 10 shrinks to 7 but grows to 15 with NEG.
    int expected[3][2] = {{7, 15}, {10, 10}, {15, 7}};  // (2n+1)/3 and (3n+1)/2 of 10
    for (int d = 0; d < 3; ++d) {
        difficulty_ = d;
        ParseLevel(
            "OBJECT a\nPERIODMLT = 10\nOBJECT b\nPERIODMLTNEG = 10\nOBJECT c\nPERIODNMLTNEG = 3 "
            "10\n");
        EXPECT_EQ(Obj(0).period, expected[d][0]) << d;
        EXPECT_EQ(Obj(1).period, expected[d][1]) << d;
        EXPECT_EQ(Obj(2).maxN, expected[d][1]) << d;
    }
}

// ACTOR also derives the take name, the key that TAKE and TAKEONLY entries are matched by, and
// decides whether the object counts. In these cases the KS_, KC_ and KG_ actors count and the
// others do not. KC_ and KG_ names lose their underscore, while KS_ keeps it.
TEST_F(LevelObjectsTest, ActorNamesGiveTakeNamesAndCounting) {
    struct Case {
        const char* actor;
        const char* take;
        int counted;
    } cases[] = {
        {"KS_PHEN", "KS_P", 1}, {"KC_P01", "KCP", 1},   {"KG_T", "KGT", 1},
        {"HEN_P", "HEN", 0},    {"L_ROAST", "LIVE", 0}, {"L_COLA_P", "LIVE", 0},
        {"DYNAMIT", "BOMB", 0}, {"plain", "plain", 0},
    };
    for (const Case& c : cases) {
        ParseLevel(std::string("OBJECT o\nACTOR = ") + c.actor + "\n");
        EXPECT_STREQ(Obj(0).actorName, c.actor);
        EXPECT_STREQ(Obj(0).takeName, c.take) << c.actor;
        EXPECT_EQ(Obj(0).counted, c.counted) << c.actor;
    }
}

// Being counted and being taken off the TAKE list are separate things, and the block around an
// object decides on each. The list name is stored in capitals, so "kcp" in the script still
// matches the KCP derived from the actors.
TEST_F(LevelObjectsTest, TeamAndExtraBlocksAndTokillAgainstTheTakeList) {
    ParseLevel(
        "TAKE kcp 3\nTAKE HEN 1\n"
        "OBJECT a\nACTOR = KC_PA\n"
        "TEAMBEGIN\nOBJECT b\nACTOR = KC_PB\nTEAMEND\n"
        "EXTRABEGIN\nOBJECT c\nACTOR = KC_PC\nEXTRAEND\n"
        "OBJECT d\nACTOR = HENRY\nTOKILL\n"
        "OBJECT e\nACTOR = KC_PE\nTAKENAME = OTHER\nTAKEALWAYS\n");
    EXPECT_EQ(Obj(0).counted, 1);
    EXPECT_EQ(Obj(0).takeCounter, 0);
    EXPECT_EQ(Obj(1).counted, 0);  // TEAM: never counted
    EXPECT_EQ(Obj(1).takeCounter, -1);
    EXPECT_EQ(Obj(2).counted, 1);  // EXTRA: counted, not taken off the list
    EXPECT_EQ(Obj(2).takeCounter, -1);
    EXPECT_STREQ(Obj(3).takeName, "HEN");
    // HENRY is not a counted actor, so ACTOR alone leaves the list as it is. TOKILL then takes the
    // object off entry 1, whose remaining count goes from 1 to 0.
    EXPECT_EQ(Obj(3).takeCounter, 1);
    // TAKEALWAYS empties the take name, even the one TAKENAME has just given. The list entry was
    // already charged when ACTOR was read, which is why e still shows in the count below.
    EXPECT_STREQ(Obj(4).takeName, "");
    EXPECT_EQ(LevelObjectTables.TakeListCount[0], 2);
    EXPECT_EQ(LevelObjectTables.TakeLists[0][0].remaining, 1);  // a and e
    EXPECT_EQ(LevelObjectTables.TakeLists[0][0].wanted, 3);
    EXPECT_EQ(LevelObjectTables.TakeLists[0][1].remaining, 0);
}

TEST_F(LevelObjectsTest, GlobalObjectFilesNameScaleAndSizeTheirObjects) {
    OpenGlobal(
        {TextEntry(
             "BIRDS\\OBJECT.TXT",
             "OBJECT first\nACTOR = KC_P??\nPOWER = ??\nOBJECT second\nACTOR = BIG??X\nEOO\n"),
         TextEntry("ORIG\\OBJECT.TXT", "OBJECT kept\nPOWER = ??\nEOO\n")});
    difficulty_ = 0;
    ParseLevel(
        "OBJECT before\nTAKEGLOBALOBJECT = FLOCK BIRDS 7\nOBJECT after\n"
        "TAKEGLOBALOBJECT ORYGINAL ORIG 25\nOBJECT last\nPOWER = ??\n");
    ASSERT_EQ(LevelObjectTables.LevelObjectCount, 6);
    // Objects from the file take the name given in the keyword, here FLOCK for both, while
    // ORYGINAL lets them keep their own.
    EXPECT_STREQ(Obj(1).name, "FLOCK");
    EXPECT_STREQ(Obj(2).name, "FLOCK");
    EXPECT_STREQ(Obj(1).actorName, "KC_P07");
    EXPECT_STREQ(Obj(1).takeName, "KCP");
    EXPECT_STREQ(Obj(2).actorName, "BIG07X");
    EXPECT_STREQ(Obj(2).takeName, "BIG0");
    EXPECT_EQ(Obj(1).power, 5);  // ??: 7, scaled for easy to 5
    EXPECT_FLOAT_EQ(Obj(0).setScale, 1.0f);
    EXPECT_FLOAT_EQ(Obj(1).setScale, static_cast<float>(7 / 50.0));
    EXPECT_FLOAT_EQ(Obj(1).depthFactor, 1.0f);  // (50 - 7) / 38 + 0.1 limited to 1.0
    // The scale is not tied to the file: it stays set for later objects until another
    // TAKEGLOBALOBJECT changes it. Object "after" is outside the file and still gets 7 / 50.
    EXPECT_FLOAT_EQ(Obj(3).setScale, static_cast<float>(7 / 50.0));  // after the file
    EXPECT_FLOAT_EQ(Obj(3).depthFactor, 1.0f);
    EXPECT_STREQ(Obj(4).name, "KEPT");
    // With 25 the depth factor is 25 / 38 + 0.1, about 0.76, which is below the limit of 1.0 that
    // the 7 ran into.
    EXPECT_FLOAT_EQ(Obj(4).depthFactor, static_cast<float>((50.0 - 25) / 38.0 + 0.1));
    EXPECT_EQ(Obj(4).power, 15);     // RoundPoints(ScaleForEasy(25) = 19)
    EXPECT_EQ(Obj(5).power, 0 + 5);  // "??" outside a file is no number: RoundPoints(0)
}

// An object that is picked up gets X as the first letter of its name, so later searches by name no
// longer find it. This keeps one object from having two carriers, and makes the result depend on
// the order in which links are made.
TEST_F(LevelObjectsTest, CarryLinksAndJoinedNames) {
    ParseLevel(
        "OBJECT egg\nOBJECT box\nOBJECT gift\n"
        "OBJECT c1\nCARRY EGG\nOBJECT c2\nCARRYPOS EGG 4 5\nOBJECT c3\nCARRYPOS box 1 2\n"
        "OBJECT m\nCARRYMULTI 2 gift c1\nOBJECT m2\nCARRYMULTI 1 m\n"
        "OBJECT j\nJOINEDSTARTANIMA = c2\nJOINEDENDANIMA = nobody\nJOINEDANIMA = 7 egg\n");
    EXPECT_EQ(Obj(3).carriedObject, 0);
    EXPECT_STREQ(Obj(0).name, "XGG");
    // The second carrier of one object carries nothing, and the box says which.
    EXPECT_EQ(Obj(4).carriedObject, -1);
    EXPECT_EQ(Obj(4).carryPosX, 4);
    EXPECT_EQ(Obj(4).carryPosY, 5);
    EXPECT_EQ(Obj(5).carriedObject, -1);  // names compare as written: "box" is not "BOX"
    // The two boxes come from the second carrier of EGG and from "box". The joined names that
    // match nothing give -1 without a message.
    EXPECT_EQ(sys::MessageBoxCount(), 2);
    EXPECT_EQ(sys::LastMessageBox().caption, "Brak rzeczy do 'Carry'");
    EXPECT_EQ(sys::LastMessageBox().text, "box");
    // For CARRYMULTI, carriedObject numbers the multi-carry entries and not the objects: m and m2
    // hold 0 and 1, although they carry objects 2, 3 and 6. Its names are matched without regard
    // to case, unlike those of CARRY.
    EXPECT_EQ(Obj(6).carriedObject, 0);
    EXPECT_EQ(Obj(6).carryMultiNumber, 0);
    EXPECT_EQ(Obj(7).carriedObject, 1);
    EXPECT_EQ(LevelObjectTables.CarryMultiCount, 2);
    EXPECT_STREQ(Obj(2).name, "XIFT");
    EXPECT_STREQ(Obj(3).name, "X1");
    EXPECT_STREQ(Obj(6).name, "X");  // "M" marked by the second CARRYMULTI
    // c2 failed to carry anything but was never picked up itself, so its name is unchanged and the
    // join still finds it as object 4.
    EXPECT_EQ(Obj(8).joinedStartAnimaObject, 4);
    EXPECT_EQ(Obj(8).joinedStartAnimaGiven, 1);
    EXPECT_EQ(Obj(8).joinedEndAnimaObject, -1);
    EXPECT_EQ(Obj(8).joinedAnimaNumber, 7);
    EXPECT_EQ(Obj(8).joinedAnimaObject, -1);  // EGG is XGG by now
    EXPECT_EQ(Obj(8).joinedStartAnima2Object, -1);
}

// The caption tells the level's writer where to look: the current object's name, the take name for
// a full list, or [LEVEL] when no object has been started. CARRYMULTI looks only among objects
// already read, so naming a later "b" is fatal.
TEST_F(LevelObjectsTest, FatalWordsAndLimits) {
    struct Case {
        std::string body;
        int code;
        const char* caption;
    } cases[] = {
        {"OBJECT a\nACTION = FLYING\n", -1, "No action"},
        {"OBJECT a\nPOSITION = TOP\n", -1, "No Position"},
        {"OBJECT a\nCARRYMULTI 1 b\nOBJECT b\n", 1234, "Brak rzeczy do 'Carry' w Multi"},
        {"OBJECT a\nDISTANCE = LAYER NONE.B16\n", 1005, "NONE.B16"},
        {"SPEED = 3\nOBJECT a\n", kNoObject.exitCode, "No OBJECT for the keyword"},
        {"DUPLICATE = 2\n", kNoObject.exitCode, "No OBJECT for the keyword"},
        {"OBJECT " + std::string(64, 'N') + "\n", kObjectNameTooLong.exitCode, "[LEVEL]"},
        {"OBJECT a\nACTOR = " + std::string(32, 'A') + "\n", kObjectNameTooLong.exitCode, "A"},
        {"OBJECT a\nACTION = SYNCHRO_TO " + std::string(16, 'S') + "\n",
         kObjectNameTooLong.exitCode, "A"},
        {"OBJECT a\nCARRY " + std::string(64, 'C') + "\n", kObjectNameTooLong.exitCode, "A"},
        {"TAKE " + std::string(32, 'T') + " 1\n", kObjectNameTooLong.exitCode, "[LEVEL]"},
        {"OBJECT a\nGROUP = 20\n", kBadGroup.exitCode, "A"},
        {"OBJECT a\nGROUP = -1\n", kBadGroup.exitCode, "A"},
        {"OBJECT a\nSCALE = 0\n", kDivisionByZero.exitCode, "A"},
        {"GOTIME = 0\n", kDivisionByZero.exitCode, "[LEVEL]"},
        {"OBJECT a\nDUPLICATE = 1000\n", kTooManyObjects.exitCode, "A"},
        {Repeated("TAKE A 1\n", 11), kTakeListFull.exitCode, "A"},
        {Repeated("TAKEONLY A 1\n", 41), kTakeOnlyFull.exitCode, "A"},
        {"OBJECT a\nGROUP = 1\n" + Repeated("DUPLICATE = 0\nGROUP = 1\n", 20), kGroupFull.exitCode,
         "A"},
        {"{\n{\n}\n", kRepeatInRepeat.exitCode, "[LEVEL]"},
        {"}\n", kRepeatInRepeat.exitCode, "[LEVEL]"},
        {"TEAMRND 0\n", kDivisionByZero.exitCode, "TEAMRND"},
        {"LAYOUTRND 0\n", kDivisionByZero.exitCode, "LAYOUTRND"},
    };
    for (const Case& c : cases) {
        // The record is emptied for each case, so the check for at least one box cannot be met by
        // a box from the case before.
        sys::ResetMessageBoxRecord();
        EXPECT_FATAL(ParseLevel(c.body), c.code);
        ASSERT_GT(sys::MessageBoxCount(), 0) << c.body;
        EXPECT_EQ(sys::LastMessageBox().caption, c.caption) << c.body;
    }
}

// A GROUP inside a repeat moves on by one with every pass. Object a and the first pass share group
// 3, and passes two to six go to groups 4 to 8.
TEST_F(LevelObjectsTest, GroupsTakeEveryPass) {
    LevelLoader.NetRatios.chickens = {0.5f, 2.0f, 1.0f};
    ParseLevel("OBJECT a\nGROUP = 3\n{\nOBJECT b\nGROUP = 3\n}\n");
    EXPECT_EQ(LevelLoader.ObjectRepeatFactor,
              2.0f * 3.0f);  // NETPLRATIO[1] for a client count of 0
    // Object a plus six passes of b, from the repeat factor of 2 x 3.
    ASSERT_EQ(LevelObjectTables.LevelObjectCount, 7);
    EXPECT_EQ(LevelObjectTables.ObjectGroup[3].memberCount, 2);
    for (int g = 4; g <= 8; ++g) EXPECT_EQ(LevelObjectTables.ObjectGroup[g].memberCount, 1) << g;
    EXPECT_EQ(LevelObjectTables.ObjectGroup[8].members[0], 6);
    EXPECT_EQ(Obj(6).group, 8);
}

// STAGEUP switches both the take list and the stage index of parameters such as EGGSPEED to 1, but
// only until the included file ends. TAIL and EGGSPEED = 9 come after the INCLUDE and land in
// stage 0 again.
TEST_F(LevelObjectsTest, TakeListsStageUpAndIncludedFiles) {
    difficulty_ = 2;
    ParseLevel(
        "TAKE hen 10\nOBJECT a\nINCLUDE INC.TXT\nOBJECT z\nTAKE TAIL 4\nEGGSPEED = 9\n",
        {TextEntry("INC.TXT", "OBJECT i1\nOBJECT i2\nSTAGEUP\nTAKE BOSS 2\nEGGSPEED = 8\nEOI\n")});
    EXPECT_EQ(LevelObjectTables.TakeListCount[0], 2);
    EXPECT_STREQ(LevelObjectTables.TakeLists[0][0].name, "HEN");
    EXPECT_EQ(LevelObjectTables.TakeLists[0][0].wanted, 13);
    EXPECT_EQ(LevelObjectTables.TakeLists[0][0].remaining, 13);
    EXPECT_STREQ(LevelObjectTables.TakeLists[0][1].name, "TAIL");
    EXPECT_EQ(LevelObjectTables.TakeListCount[1], 1);
    EXPECT_STREQ(LevelObjectTables.TakeLists[1][0].name, "BOSS");
    EXPECT_EQ(LevelObjectTables.TakeLists[1][0].wanted, 3);  // (5 x 2 + 2) / 4
    // The range holds the indexes of the first and last object of the included file, both
    // inclusive. Object a is 0, so i1 and i2 give 1 to 2.
    EXPECT_EQ(LevelBlockWords.IncludeFirstObject, 1);
    EXPECT_EQ(LevelBlockWords.IncludeLastObject, 2);
    EXPECT_EQ(LevelParams.eggSpeed[1], 8);
    EXPECT_EQ(LevelParams.eggSpeed[0], 9);
    EXPECT_EQ(CurrentTakeListIndex(), 0);
}

// Running out of text has to do the same work as EOI. Otherwise the STAGEUP would stay in force
// for the rest of the level and the range would have no end.
TEST_F(LevelObjectsTest, IncludedFileWithoutEoiClosesItsRangeToo) {
    ParseLevel("INCLUDE INC.TXT\nOBJECT z\n", {TextEntry("INC.TXT", "OBJECT i1\nSTAGEUP\n")});
    EXPECT_EQ(LevelBlockWords.IncludeFirstObject, 0);
    EXPECT_EQ(LevelBlockWords.IncludeLastObject, 0);
    EXPECT_EQ(CurrentTakeListIndex(), 0);
    EXPECT_EQ(LevelObjectTables.LevelObjectCount, 2);
}

// TAKEONLYMLT gives a wanted and a total number, and their difference is the replacement count,
// such as 15 - 8 = 7 on easy. A plain TAKEONLY keeps its 10 at every single-player difficulty and
// is scaled only in network games.
TEST_F(LevelObjectsTest, TakeOnlyVariantsByDifficultyAndMode) {
    struct Case {
        int difficulty, clients, option2;
        int mltWanted, mltTotal, mltRepl, diffWanted, onlyWanted, krgb;
    } cases[] = {
        {0, -1, 1, 8, 15, 7, 1, 10, 15},
        {1, -1, 0, 10, 20, 10, 2, 10, 20},  // single-player ignores the network options
        {2, -1, 1, 13, 25, 12, 3, 10, 25},
        {1, 2, 0, 8, 26, 18, 2, 8, 26},  // ScaleForPlayers(ScaleForSetting(20)) with two clients
        {1, 1, 2, 23, 56, 33, 5, 23, 56},
    };
    for (const Case& c : cases) {
        difficulty_ = c.difficulty;
        option2_ = c.option2;
        Play.SinglePlayerFlag = 1;
        if (c.clients >= 0) Network(c.clients);
        ParseLevel(
            "TAKEONLYMLT KRGB_UP 10 20\nTAKEONLYDIFF HEN 1 2 3\nTAKEONLY Egg 10\nTAKEONLYMLT neg 5 "
            "1\n");
        SCOPED_TRACE(testing::Message() << c.difficulty << " " << c.clients << " " << c.option2);
        ASSERT_EQ(LevelObjectTables.TakeOnlyCount, 4);
        EXPECT_EQ(LevelObjectTables.TakeOnly[0].wanted, c.mltWanted);
        EXPECT_EQ(LevelObjectTables.TakeOnly[0].total, c.mltTotal);
        EXPECT_EQ(LevelObjectTables.TakeOnly[0].replacementCount, c.mltRepl);
        // An entry named KRGB_UP also passes its scaled total on to the level parameters.
        EXPECT_EQ(LevelParams.krgbUp, c.krgb);
        EXPECT_EQ(LevelObjectTables.TakeOnly[1].wanted, c.diffWanted);
        EXPECT_EQ(LevelObjectTables.TakeOnly[1].total, c.diffWanted);
        // TAKEONLYDIFF has no total of its own, so wanted and total are equal and the replacement
        // count is a fixed 32000, not their difference.
        EXPECT_EQ(LevelObjectTables.TakeOnly[1].replacementCount, 32000);
        // Names of TAKEONLY entries are kept as written, unlike those of TAKE, where "hen" is
        // stored as HEN.
        EXPECT_STREQ(LevelObjectTables.TakeOnly[2].name, "Egg");
        EXPECT_EQ(LevelObjectTables.TakeOnly[2].wanted, c.onlyWanted);
        // Here the total of 1 is below the wanted 5. The difference stops at 0 and does not become
        // negative.
        EXPECT_EQ(LevelObjectTables.TakeOnly[3].replacementCount, 0);
    }
}

// Seven objects have take name T, namely o0 to o5 and "must", and one has U. The marks returned by
// chosen() cover the seven T objects only.
TEST_F(LevelObjectsTest, ApplyTakeOnlyPicksDistinctObjects) {
    std::string objects;
    for (int i = 0; i < 6; ++i) objects += "OBJECT o" + std::to_string(i) + "\nTAKENAME = T\n";
    objects +=
        "OBJECT must\nTAKENAME = T\nMUSTBEKILL\nOBJECT up\nTAKENAME = U\nMUSTBEKILL\nOBJUP\n";
    auto chosen = [] {
        std::string marks;
        for (int i = 0; i < 7; ++i) marks += static_cast<char>('0' + Obj(i).takeOnlyChosen);
        return marks;
    };
    GameSrand(1);
    ParseLevel("TAKEONLYMLT T 3 5\nTAKEONLY U 1\n" + objects);
    std::string single = chosen();
    EXPECT_EQ(std::count(single.begin(), single.end(), '1'), 3) << single;
    EXPECT_EQ(LevelObjectTables.TakeOnly[0].mustKillPresent, 1);
    EXPECT_EQ(LevelObjectTables.TakeOnly[1].mustKillPresent, 0);  // OBJUP objects do not count
    EXPECT_EQ(Obj(0).takeOnlyEntry, 0);  // replacements: the entry is marked
    EXPECT_EQ(Obj(7).takeOnlyEntry, -1);
    EXPECT_EQ(Obj(7).takeOnlyChosen, 1);  // one match, one wanted
    GameSrand(1);
    ParseLevel("TAKEONLYMLT T 3 5\n" + objects);
    EXPECT_EQ(chosen(), single);  // the seeded generator decides
    // Network games make no random choice: the first three matches in script order are taken, so
    // the result does not depend on the seed.
    Network(1);
    ParseLevel("TAKEONLYMLT T 3 5\n" + objects);
    EXPECT_EQ(chosen(), "1110000");
    // With more wanted than the seven that exist, every match stays chosen.
    ParseLevel("TAKEONLY T 9\n" + objects);
    EXPECT_EQ(chosen(), "1111111");
    // One object and its 60 copies give 61 matches, and asking for 51 of them is more than the
    // picker accepts. The same number stands for all three difficulties, so the current setting
    // does not matter.
    EXPECT_FATAL(ParseLevel("TAKEONLYDIFF T 51 51 51\nOBJECT t\nTAKENAME = T\nDUPLICATE = 60\n"),
                 kTakeOnlyPick.exitCode);
}

// One script is read at three difficulties. KWTMENU lines hold one window and points pair per
// difficulty, so 60 80 75 100 90 120 gives 75 and 100 on normal. WAITSTART is chosen by game mode
// instead: the first number for mode 1, the second for mode 0.
TEST_F(LevelObjectsTest, LevelParametersByDifficultyModeAndStage) {
    const char* body =
        "KWTMENU1 = 60 80 75 100 90 120\nKWTMENU2 = 1 2 3 4 5 6\nEGGMINTIMEDIFF = 1.0 2.0 "
        "3.0\nEGGSPEED = 8\n"
        "EGGLIMIT = 7\nBOSSEGGSPEED = 10 20 40\nGRAVITY = 9\nFALL = 3\nWAITSTART = 40 20\nGOCH = "
        "2\nGOTIME = 4\n"
        "CLOCK = 11\nCART = 12\nKILLERSTART = 6 50\nEGGPOINTS = 1 2 3\nEGGPOWER = 4 5 6\nACCURACY "
        "= 10 12 15\n"
        "SANTA = 50 50 -200\nMAXCHDIST = 100 200 300\nCHICKEN_ON_CH = 7 8\nMAMAPAR = 1 2 3 4 "
        "5\nBONUSTIME = 9\n"
        "FRANKPOWER = 3\nSTAGEUP\nEGGMINTIME = 0.5\nEGGSPEEDDIFF = 11 12 13\nWAITSTART = 41 21\n";
    struct Case {
        int difficulty, mode;
        int window1, points1, window2, bossEgg, wait0, wait1, speed1, maxCh;
        float eggTime0, accuracy;
        int santa0, santa2;
    } cases[] = {
        {0, 0, 60, 80, 1, 10, 20, 21, 11, 100, 1.0f, 1.0f, 35, -145},
        {1, 1, 75, 100, 3, 20, 40, 41, 12, 200, 2.0f, 1.2f, 50, -200},
        {2, 0, 90, 120, 5, 40, 20, 21, 13, 300, 3.0f, 1.5f, 60, -245},
    };
    for (const Case& c : cases) {
        difficulty_ = c.difficulty;
        Play.GameMode = c.mode;
        ParseLevel(body);
        const LevelParameters& p = LevelParams;
        SCOPED_TRACE(c.difficulty);
        EXPECT_EQ(p.kwtMenu1Window, c.window1);
        EXPECT_EQ(p.kwtMenu1Points, c.points1);
        EXPECT_EQ(p.kwtMenu2Window, c.window2);
        EXPECT_EQ(p.bossEggSpeed, c.bossEgg);
        EXPECT_EQ(p.waitStart[0], c.wait0);
        EXPECT_EQ(p.waitStart[1], c.wait1);
        EXPECT_EQ(p.eggSpeed[0], 8);
        EXPECT_EQ(p.eggSpeed[1], c.speed1);
        EXPECT_EQ(p.eggLimit[0], 7);
        // No EGGLIMIT follows STAGEUP, so stage 1 keeps its default of 20 and does not inherit the
        // 7 of stage 0.
        EXPECT_EQ(p.eggLimit[1], 20);
        EXPECT_FLOAT_EQ(p.eggMinTime[0], c.eggTime0);
        EXPECT_FLOAT_EQ(p.eggMinTime[1], 0.5f);
        // ACCURACY is written in tenths: 12 becomes 1.2.
        EXPECT_FLOAT_EQ(p.accuracy, c.accuracy);
        // The SANTA figures fit scaling followed by cutting to a multiple of five towards zero. On
        // easy 50 gives (3 x 50 + 2) / 4 = 38 and then 35, and -200 gives -149 and then -145.
        EXPECT_EQ(p.santa[0], c.santa0);
        EXPECT_EQ(p.santa[2], c.santa2);
        EXPECT_EQ(p.maxChDist, c.maxCh);
        EXPECT_EQ(p.gravity, 9);
        EXPECT_EQ(p.fall, 3);
        EXPECT_EQ(p.goCh, 2);
        EXPECT_EQ(p.goTime, 4);
        EXPECT_EQ(p.clock, 11);
        EXPECT_EQ(p.cart, 12);
        EXPECT_EQ(p.killerStartTargets, 6);
        EXPECT_EQ(p.killerStartDelay, 50);
        EXPECT_EQ(p.eggPoints[2], 3);
        EXPECT_EQ(p.eggPower[0], 4);
        EXPECT_EQ(p.chickenOnCh[1], 8);
        EXPECT_EQ(p.mamaPar[4], 5);
        EXPECT_EQ(p.bonusTime, 9);
    }
}

// The three SANTA numbers and MAXCHDIST are the four that survive a load, so a level that does not
// set them plays with those of the level before. The last two lines put their starting values back
// by hand.
TEST_F(LevelObjectsTest, ParametersResetEveryLoadButTheKeptFour) {
    ParseLevel(
        "SANTA = 10 20 30\nMAXCHDIST = 1 2 3\nBONUSTIME = 5\nTAKEONLYMLT KRGB_UP 1 4\nEGGSPEED = "
        "9\n");
    EXPECT_EQ(LevelParams.bonusTime, 5);
    EXPECT_EQ(LevelParams.krgbUp, 4);
    ParseLevel("OBJECT a\n");
    EXPECT_EQ(LevelParams.eggSpeed[0], 5);
    EXPECT_EQ(LevelParams.bonusTime, 0);
    EXPECT_EQ(LevelParams.krgbUp, 0);
    EXPECT_EQ(LevelParams.santa[1], 20);
    EXPECT_EQ(LevelParams.maxChDist, 2);
    LevelParams.santa = {50, 50, -200};
    LevelParams.maxChDist = 450;
}

// A choice by difficulty with no matching setting writes nothing, so defaults stay. PERIODNDIFF
// still stores its period of 4, because that number is not chosen by difficulty, and maxN keeps
// the 30001 of an unset field.
TEST_F(LevelObjectsTest, DifficultyOutsideTheSettingsKeepsValues) {
    difficulty_ = 5;
    ParseLevel(
        "KWTMENU1 = 1 2 3 4 5 6\nACCURACY = 1 2 3\nEGGSPEEDDIFF = 1 2 3\nOBJECT a\nPERIODNDIFF = 4 "
        "1 2 3\n");
    EXPECT_EQ(LevelParams.kwtMenu1Window, 75);
    EXPECT_FLOAT_EQ(LevelParams.accuracy, 1.2f);
    EXPECT_EQ(LevelParams.eggSpeed[0], 5);
    EXPECT_EQ(Obj(0).maxN, 30001);
    EXPECT_EQ(Obj(0).period, 4);
}

// Records are reused by index. The first level fills record 0 and makes record 1 a layout copy,
// and the second level's b and c then land on the same two records.
TEST_F(LevelObjectsTest, StaleRecordsDoNotSurviveAnotherLevel) {
    ParseLevel(
        "OBJECT a\nACTION = FLY\nACTOR = KC_PX\nGROUP = 2\nJOINEDANIMA = 3 A\nLAYOUT 1 1 0 "
        "4\n*X\nLAYOUTEND\n");
    ParseLevel("OBJECT b\nOBJECT c\n");
    EXPECT_EQ(Obj(0).actionState, 0);
    EXPECT_STREQ(Obj(0).actorName, "");
    EXPECT_EQ(Obj(0).group, -1);
    EXPECT_EQ(Obj(0).joinedAnimaGiven, 0);
    EXPECT_EQ(Obj(1).layoutCopy, 0);
    EXPECT_EQ(LevelObjectTables.ObjectGroup[2].memberCount, 0);
    EXPECT_EQ(LevelBlockWords.LayoutCount, 0);
}

// The object count and the carry links are completed even when the script stops without END. The
// carried name is in capitals because CARRY compares names as written and OBJECT stores them in
// capitals.
TEST_F(LevelObjectsTest, SectionWithoutEndStillCountsAndLinks) {
    CloseAbortedLoad();
    WriteLevel("LEVEL05", "[LEVEL]\nOBJECT a\nOBJECT b\nCARRY A\n");
    LevelLoader.LevelPak = OpenPak("LEVEL05.PAK", kPakReadOnlyFlags);
    LevelLoader.LevelCfg = OpenPakFile(LevelLoader.LevelPak, "LEVEL05.CFG", "t");
    ParseLevelSection(LevelLoader.LevelCfg);
    EXPECT_EQ(LevelObjectTables.LevelObjectCount, 2);
    EXPECT_EQ(Obj(1).carriedObject, 0);
    CloseAbortedLoad();
}

// Joins the names of the counted records in table order, so one comparison covers which objects
// were kept, how many there are and their order.
std::string Names() {
    std::string names;
    for (int i = 0; i < LevelObjectTables.LevelObjectCount; ++i)
        names += std::string(names.empty() ? "" : " ") + LevelObjectTables.LevelObjects[i].name;
    return names;
}

// The fraction left over after one repeat block is added to the next. With 0.5 the sums are 0.5,
// 1.0, 0.5, 1.0, so only b2 and b4 get a pass; with 1.5 the blocks get 1, 2, 1 and 2 passes.
TEST_F(LevelObjectsTest, RepeatSumsCarryFromBlockToBlock) {
    struct Case {
        float factor;
        const char* names;
        const char* groups;
    } cases[] = {
        {0.5f, "B2 B4", "00"},
        {1.5f, "B1 B2 B2 B3 B4 B4", "001001"},
        {1.0f, "B1 B2 B3 B4", "0000"},
        {0.0f, "", ""},
    };
    for (const Case& c : cases) {
        // All three ratios are equal, so the outcome does not depend on which one the current
        // setting selects.
        LevelLoader.NetRatios.chickens = {c.factor, c.factor, c.factor};
        LevelLoader.NetRatios.players = {1.0f, 1.0f, 1.0f};
        ParseLevel(
            "{\nOBJECT b1\nGROUP = 0\n}\n{\nOBJECT b2\nGROUP = 0\n}\n"
            "{\nOBJECT b3\nGROUP = 0\n}\n{\nOBJECT b4\nGROUP = 0\n}\n");
        EXPECT_EQ(Names(), c.names) << c.factor;
        std::string groups;
        for (int i = 0; i < LevelObjectTables.LevelObjectCount; ++i)
            groups += static_cast<char>('0' + LevelObjectTables.LevelObjects[i].group);
        EXPECT_EQ(groups, c.groups) << c.factor;
        EXPECT_EQ(LevelLoader.RepeatIndex, 0);
    }
}

// A game skips the blocks meant for the other kind, and TEAM blocks are read in single-player
// only. The stray SINGLEEND and TEAMNO at the end have no block to close and must change nothing.
TEST_F(LevelObjectsTest, BlocksInNetworkAndSinglePlayerGames) {
    const char* body =
        "SINGLEBEGIN\nOBJECT s\nSINGLEEND\nNETBEGIN\nOBJECT n\n{\nOBJECT r\n}\nNETEND\n"
        "TEAMBEGIN\nOBJECT t\nACTOR = KC_PT\nTEAMEND\nOBJECT z\nACTOR = KC_PZ\nSINGLEEND\nTEAMNO "
        "2\n";
    LevelLoader.NetRatios.ammunition = {3.0f, 2.0f, 1.0f};
    ParseLevel(body);
    EXPECT_EQ(Names(), "S T Z");
    EXPECT_EQ(Obj(1).counted, 0);
    EXPECT_EQ(Obj(2).counted, 1);
    EXPECT_EQ(LevelBlockWords.InNetBlock, 0);
    Network(1);
    ParseLevel(body);
    EXPECT_EQ(Names(), "N R R Z");  // NETAMMORATIO[1] = 2 passes inside the NET block
    EXPECT_EQ(LevelBlockWords.InNetBlock, 0);
}

// The draw decides where reading starts, not which single part is read: everything up to the drawn
// TEAMNO is skipped and the later parts all follow. A draw of 1 therefore gives "B C".
TEST_F(LevelObjectsTest, RandomAlternativesSeededAndInNetworkGames) {
    const char* body =
        "TEAMRND 3\nTEAMNO 0\nOBJECT a\nTEAMNO 1\nOBJECT b\nTEAMNO 2\nOBJECT c\n"
        "LAYOUTRND 2\nLAYOUTNO 0\nOBJECT d\nLAYOUTNO 1\nOBJECT e\n";
    const char* const teams[] = {"A B C", "B C", "C"};
    const char* const layouts[] = {" D E", " E"};
    for (unsigned seed : {1u, 2u, 3u, 7u}) {
        GameSrand(seed);
        // Repeats the parser's draws ahead of it: TEAMRND takes the first number after seeding and
        // LAYOUTRND the second. An extra GameRand call earlier in the load would shift both and
        // break this test.
        int team = GameRand() % 3;
        int layout = GameRand() % 2;
        GameSrand(seed);
        ParseLevel(body);
        EXPECT_EQ(Names(), std::string(teams[team]) + layouts[layout]) << seed;
    }
    // Network games skip nothing here, so the seed has no influence and all five objects are
    // present.
    Network(2);
    for (unsigned seed : {1u, 2u}) {
        GameSrand(seed);
        ParseLevel(body);
        EXPECT_EQ(Names(), "A B C D E") << seed;
    }
}

// The x marks the place of the object itself and each * adds a copy. Objects between LAYOUTEND and
// TEAMEND are left out, which is why "dropped" is missing.
TEST_F(LevelObjectsTest, LayoutCopiesCellsAndOffsets) {
    OpenGlobal({TextEntry("G\\OBJECT.TXT", "EOO\n")});
    const char* grid =
        "OBJECT a\nSPEED = 2\nLAYOUT 1.5 2.0 9 -4\n*x*\n.*\nLAYOUTEND\nOBJECT "
        "dropped\nTEAMEND\nOBJECT z\n";
    for (float scale : {1.0f, 0.5f}) {
        // The global file holds no objects and is used only for its scale, 25 / 50 = 0.5.
        ParseLevel(std::string(scale == 1.0f ? "" : "TAKEGLOBALOBJECT ORYGINAL G 25\n") + grid);
        ASSERT_EQ(Names(), "A A A A Z");
        EXPECT_EQ(LevelBlockWords.LayoutCount, 1);
        const LayoutDef& layout = LevelBlockWords.LayoutDefs[0];
        EXPECT_EQ(layout.cellCount, 3);
        EXPECT_EQ(layout.anchorColumn, 1);
        EXPECT_EQ(layout.anchorRow, 0);
        // An offset is the anchor minus the cell, times the spacing, times 50. Spacing 1.5 makes a
        // column 75 wide, so the star left of the anchor has +75 and the one on its right -75; the
        // star one row below has -100.
        float expectDx[] = {75.0f * scale, -75.0f * scale, 0.0f};
        float expectDy[] = {0.0f, 0.0f, -100.0f * scale};
        for (int i = 0; i < 3; ++i) {
            EXPECT_FLOAT_EQ(layout.cellDx[i], expectDx[i]) << i;
            EXPECT_FLOAT_EQ(layout.cellDy[i], expectDy[i]) << i;
        }
        EXPECT_EQ(Obj(0).layoutMember, 1);
        EXPECT_EQ(Obj(0).layoutCopy, 0);
        for (int i = 1; i <= 3; ++i) {
            EXPECT_EQ(Obj(i).layoutMember, 0);
            EXPECT_EQ(Obj(i).layoutCopy, 1);
            EXPECT_EQ(Obj(i).layoutCell, i - 1);
            EXPECT_EQ(Obj(i).layoutIndex, 0);
            // The last number of the LAYOUT line replaces the SPEED = 2 given earlier, in the
            // copies and in the object itself.
            EXPECT_EQ(Obj(i).speed, -4);
        }
        EXPECT_EQ(Obj(0).speed, -4);
        EXPECT_EQ(Obj(4).layoutCopy, 0);
    }
}

// Covers a grid with too many cells, a level with too many layouts, and a layout with no object
// before it to copy.
TEST_F(LevelObjectsTest, LayoutLimits) {
    EXPECT_FATAL(ParseLevel("OBJECT a\nLAYOUT 1 1 0 1\n" + std::string(16, '*') + "\nLAYOUTEND\n"),
                 kTooManyLayoutCells.exitCode);
    EXPECT_FATAL(ParseLevel("OBJECT a\n" + Repeated("LAYOUT 1 1 0 1\nX\nLAYOUTEND\nTEAMEND\n", 11)),
                 kTooManyLayouts.exitCode);
    EXPECT_FATAL(ParseLevel("LAYOUT 1 1 0 1\nX\nLAYOUTEND\n"), kNoObject.exitCode);
}

// Copies take the record as it stands when DUPLICATE is read. Later words go to the last copy
// only, so SPEED = 9 reaches the third record and not the first two.
TEST_F(LevelObjectsTest, DuplicateCopiesTheRecordBefore) {
    ParseLevel("OBJECT a\nSPEED = 3\nDUPLICATE = 2\nSPEED = 9\nOBJECT b\n");
    ASSERT_EQ(Names(), "A A A B");
    EXPECT_EQ(Obj(0).speed, 3);
    EXPECT_EQ(Obj(1).speed, 3);
    EXPECT_EQ(Obj(2).speed, 9);
}

TEST_F(LevelObjectsTest, SkipsAndListsWithoutTheirEndStopAtTheEndOfTheScript) {
    // A ratio of 0.5 gives the first repeat block no pass at all, which forces the "{" case to
    // skip in search of a closing brace that never comes.
    LevelLoader.NetRatios.chickens = {0.5f, 0.5f, 0.5f};
    LevelLoader.NetRatios.players = {1.0f, 1.0f, 1.0f};
    struct Case {
        const char* body;
        bool network;
    } cases[] = {
        {"SINGLEBEGIN\nOBJECT s\n", true},
        {"NETBEGIN\nOBJECT n\n", false},
        {"{\nOBJECT r\n", false},
        {"TEAMBEGIN\nOBJECT t\n", true},
        {"TEAMRND 2\nOBJECT t\nTEAMNO\n", true},
        {"LAYOUTRND 2\nLAYOUTNO 5\n", true},
        {"LAYOUT 1 1 0 1\n*X\n", false},  // the grid and then the TEAMEND skip run out
        {"OBJECT b\nCARRYMULTI 3 A\n", false},
    };
    for (const Case& c : cases) {
        Play.SinglePlayerFlag = c.network ? 0 : 1;
        // Left without END on purpose: every skip has to stop when the text runs out, or the load
        // would never return.
        ParseLevel(std::string("OBJECT a\n") + c.body, {}, false);
        // The section ends there with its count and links.
        EXPECT_GE(LevelObjectTables.LevelObjectCount, 1) << c.body;
        // Checks the length of the name and not its letter, because the CARRYMULTI case marks "A"
        // as picked up and turns it into "X".
        EXPECT_EQ(Obj(0).name[1], '\0') << c.body;
    }
}

// An infinite factor is never used up by passes, so only the limit on repeats can end the loop.
TEST_F(LevelObjectsTest, RepeatsThatNeverUseUpTheirFactorAreFatal) {
    LevelLoader.NetRatios.chickens = {INFINITY, INFINITY, INFINITY};
    EXPECT_FATAL(ParseLevel("{\n}\n"), kTooManyRepeats.exitCode);
}

// The current take list is held as pointers into the tables. Addresses are compared, and not just
// contents, because a reset that left them aimed at a temporary's arrays could still read as
// empty.
TEST_F(LevelObjectsTest, TheWholeResetMakesTheFirstTakeListOfItsOwnTablesCurrent) {
    LevelObjectTables.LevelObjects[3].power = 7;
    LevelObjectTables.TakeListCount = {2, 3};
    SelectTakeList(1);
    ResetLevelObjectsState();
    EXPECT_EQ(CurrentTakeListIndex(), 0);
    EXPECT_EQ(LevelObjectTables.CurrentTakeList, LevelObjectTables.TakeLists[0].data());
    EXPECT_EQ(LevelObjectTables.CurrentTakeListCount, &LevelObjectTables.TakeListCount[0]);
    EXPECT_EQ(*LevelObjectTables.CurrentTakeListCount, 0);
    // The records' own defaults, not zeros.
    EXPECT_EQ(Obj(3).power, kPowerOfActor);
    EXPECT_EQ(Obj(3).speed, 1);
}

}  // namespace
