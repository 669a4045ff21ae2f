/*
 * Checks how the words of a recipe become table entries. Each frame number opens an entry in a set
 * of parallel columns, and commands, points and sounds fill in the rest of it. Most tests call
 * Parse, which puts the words into a pak, runs ParseRecipe on them and returns the shared work
 * area, so a later call overwrites an earlier result. Names and number lists go to side tables
 * that keep growing from one recipe to the next, which is why tests that expect certain indexes or
 * limits begin with empty tables. Two tests load actors from a level script to see the same data
 * after it has left the work area.
 */
#include "level/recipes.h"

#include <string>
#include <vector>

#include "level/content_errors.h"
#include "level/script_reader.h"
#include "level_fixture.h"

namespace {

// Opens a global pak with two sounds for the SOUND words, and keeps the flag that ParseRecipe
// returned last.
class RecipesTest : public LevelFixture {
protected:
    void SetUp() override {
        LevelFixture::SetUp();
        OpenGlobal({PakEntry("S.WAV", {1, 2}), PakEntry("T.WAV", {3, 4})});
    }
    // Parses the words as one recipe of an actor with `bound` frames.
    const RecipeWork& Parse(const std::string& words, int bound = 10, const char* actor = "A") {
        qftool::WritePak(Path("R.PAK"), {TextEntry("R.CFG", words + "\n")});
        int pak = OpenPak("R.PAK", kPakReadOnlyFlags);
        EXPECT_GE(pak, 0);
        int script = OpenPakFile(pak, "R.CFG", "t");
        // The destructor closes the pak even when ParseRecipe is left through an exception. The
        // error tests need this, because the next Parse writes R.PAK again.
        struct Closer {
            int pak;
            ~Closer() { ClosePak(pak); }
        } closer{pak};
        threwEggs_ = ParseRecipe(script, RecipeTables.RecipeWorkArea, bound, actor);
        // This is a reference to the global work area and not a copy, so check one result before
        // parsing the next.
        return RecipeTables.RecipeWorkArea;
    }
    // Cuts a column down to the entries in use, since what lies at count and beyond is not part of
    // the recipe.
    static std::vector<int> Column(const std::array<int16_t, kRecipeWorkEntries>& column,
                                   int count) {
        return {column.begin(), column.begin() + count};
    }
    bool threwEggs_ = false;
};

TEST_F(RecipesTest, PointsAndSoundGoToTheNextEntryAndACommandToTheLast) {
    int s = LoadSoundFrom(Startup.GlobalPak, "S.WAV");
    // POINTS and SOUND wait for the next frame number and are used up by it, so POINTS 10 1 2
    // gives 10 and 0. A command goes to the entry before it, and a second one replaces the first:
    // SEQ 5 JMP 0 leaves only code 18. In the row ending SOUND S.WAV 1 2 END, the 1 and 2 are the
    // sound's own numbers and not frames, so the waiting points never reach an entry.
    struct Case {
        const char* words;
        std::vector<int> frames, points, sounds, ops;
    } cases[] = {
        {"1 2 SEQ 5 3 END", {1, 2, 3}, {0, 0, 0}, {-1, -1, -1}, {0, 1, 0}},
        {"1 SEQ 5 JMP 0 END", {1}, {0}, {-1}, {18}},
        {"POINTS 10 SOUND s.wav 100 128 4 END", {4}, {10}, {s}, {0}},
        {"POINTS 10 1 2 END", {1, 2}, {10, 0}, {-1, -1}, {0, 0}},
        {"POINTS 10 POINTS 20 1 END", {1}, {20}, {-1}, {0}},
        {"1 POINTS 10 SOUND S.WAV 1 2 END", {1}, {0}, {-1}, {0}},
        {"1 seq 2 -2 hide END", {1, -2}, {0, 0}, {-1, -1}, {1, 22}},
        {"1 2", {1, 2}, {0, 0}, {-1, -1}, {0, 0}},  // the end of data ends the recipe
    };
    for (const Case& c : cases) {
        const RecipeWork& w = Parse(c.words);
        EXPECT_EQ(Column(w.frame, w.count), c.frames) << c.words;
        EXPECT_EQ(Column(w.points, w.count), c.points) << c.words;
        EXPECT_EQ(Column(w.soundId, w.count), c.sounds) << c.words;
        EXPECT_EQ(Column(w.op, w.count), c.ops) << c.words;
    }
    const RecipeWork& w = Parse("POINTS 10 SOUND s.wav 100 128 4 END");
    EXPECT_EQ(w.soundP1[0], 100);
    EXPECT_EQ(w.soundP2[0], 128);
    EXPECT_EQ(Parse("1 SEQ 5 END").arg1[0], 5);
    // The same sound file keeps its id.
    EXPECT_EQ(LoadSoundFrom(Startup.GlobalPak, "S.WAV"), s);
}

TEST_F(RecipesTest, PointsByDifficultyAndTheFixedPointsActor) {
    // Points are scaled first and rounded afterwards: 13 becomes 10 at difficulty 0, stays 13 at 1
    // and becomes 16 at 2. A negative value is rounded by its magnitude and gets its sign back. On
    // level 5 the actor ULBO gets a fixed 50 or 100 at difficulty 0 or 2 and keeps its 7 unrounded
    // at 1, while on level 6 it is scaled like the others.
    struct Case {
        int difficulty, level;
        const char* actor;
        const char* words;
        int points;
    } cases[] = {
        {1, 5, "A", "POINTS 13 1", RoundPoints(13)},
        {0, 5, "A", "POINTS 13 1", RoundPoints(10)},
        {2, 5, "A", "POINTS 13 1", RoundPoints(16)},
        {1, 5, "A", "POINTS -13 1", -RoundPoints(13)},
        {1, 5, "A", "POINTS 10013 1", RoundPoints(10013)},
        {0, 5, "ULBO", "POINTS 7 1", 50},
        {2, 5, "ULBO", "POINTS 7 1", 100},
        {1, 5, "ULBO", "POINTS 7 1", 7},
        {0, 6, "ULBO", "POINTS 7 1", RoundPoints(5)},
    };
    for (const Case& c : cases) {
        // Both values must be set before Parse, because scaling happens while the words are read
        // and the table holds the finished number.
        difficulty_ = c.difficulty;
        Play.LevelNumber = c.level;
        EXPECT_EQ(Parse(c.words, 10, c.actor).points[0], c.points)
            << c.actor << " " << c.words << " " << c.difficulty;
    }
    // POINTSXY scales as POINTS, without the fixed points.
    difficulty_ = 0;
    // At this level and difficulty POINTS would give ULBO its fixed 50, so a scaled value here
    // shows that POINTSXY does not take that path.
    Play.LevelNumber = 5;
    const RecipeWork& w = Parse("1 POINTSXY 13 3 4", 10, "ULBO");
    EXPECT_EQ(w.arg1[0], RoundPoints(10));
}

TEST_F(RecipesTest, EveryCommandStoresItsArguments) {
    // At this difficulty points are not scaled, so the POINTSXY rows need only RoundPoints.
    difficulty_ = 1;
    // A name or list is not stored in the entry; the argument holds its index in a side table,
    // which is 0 for the first one. Two small numbers can share one argument: RUN_AT bird 2 5
    // packs them as 2 * 256 + 5 = 517, and RUN_REC_AT does the same in arg3.
    struct Case {
        const char* words;
        int code, a1, a2, a3;
    } cases[] = {
        {"SEQ 4", 1, 4, 0, 0},
        {"SEQ_RND 4 5", 2, 4, 5, 0},
        {"SEQ_CHOOSE_RND 2 7 8", 3, 0, 0, 0},
        {"SEQ_CHOOSE_RND_DED 1 7", 4, 0, 0, 0},
        {"ACTIVE ANY 4 5", 5, 4, 5, 0},
        {"IF_SHOOT_SEQ 4 5", 6, 4, 5, 0},
        {"ZERO_SHOOTS", 7, 0, 0, 0},
        {"RESET", 8, 0, 0, 0},
        {"RESETSEQ 4", 9, 4, 0, 0},
        {"IF_SHOOT_SEQ_SYNC 4 5", 10, 4, 5, 0},
        {"RUN bird", 11, 0, 0, 0},
        {"RUN_REC bird 4", 12, 0, 4, 0},
        {"RUN_REC_IFL bird 4", 13, 0, 4, 0},
        {"RUN_AT bird 2 5", 14, 0, 517, 0},
        {"MULTI_RUN_REC 1 bird 4", 15, 0, 0, 0},
        {"IF_SHOOT_SEQ_SYNC_RUN 4 5 bird", 16, 4, 5, 0},
        {"EARTHQUAKE", 17, 0, 0, 0},
        {"JMP 4", 18, 4, 0, 0},
        {"THREGG 4 5", 19, 4, 5, 0},
        {"DEDALL", 20, 0, 0, 0},
        {"DEDAREA", 21, 0, 0, 0},
        {"HIDE", 22, 0, 0, 0},
        {"IS_DEAD", 23, 0, 0, 0},
        {"STAY", 24, 0, 0, 0},
        {"UNFEATHER", 25, 0, 0, 0},
        {"SCALE 4", 27, 4, 0, 0},
        {"SHIFT 4 -5", 28, 4, -5, 0},
        {"CONST", 29, 0, 0, 0},
        {"SETDESTROYABLE bird", 30, 0, 0, 0},
        {"SCRR", 31, 0, 0, 0},
        {"END_OF_INTRO", 32, 0, 0, 0},
        {"EXTRA 4", 33, 4, 0, 0},
        {"CLASSIC_OVER", 34, 0, 0, 0},
        {"ARCADE_OVER", 35, 0, 0, 0},
        {"DEC_ENERGY", 36, 0, 0, 0},
        {"CHBUSY", 37, 0, 0, 0},
        {"CHFREE", 38, 0, 0, 0},
        {"CHBUSY2", 39, 0, 0, 0},
        {"CHFREE2", 40, 0, 0, 0},
        {"FLIP", 41, 0, 0, 0},
        {"FLIP|SEQ 4", 42, 4, 0, 0},
        {"FLIP|SHIFT 4 5", 43, 4, 5, 0},
        {"IF_FLIP|SEQ 4 5", 44, 4, 5, 0},
        {"DIST 4", 45, 4, 0, 0},
        {"SETDIST 4 5", 46, 4, 5, 0},
        {"SETBASEDIST 4", 47, 4, 0, 0},
        {"SETSORT 4", 48, 4, 0, 0},
        {"SETDY -4", 49, -4, 0, 0},
        {"BONUS_OVER", 50, 0, 0, 0},
        {"PLAY_INTRO", 51, 0, 0, 0},
        {"BOSS_DEAD", 52, 0, 0, 0},
        {"SETPOS 4 5", 53, 4, 5, 0},
        {"POINTSXY 13 4 5", 54, RoundPoints(13), 4, 5},
        {"POINTSXYABS -13 4 5", 55, -RoundPoints(13), 4, 5},
        {"STARTTIMER1 4", 56, 4, 0, 0},
        {"SEQ_CHOOSE_RND_TIMER1 1 7", 57, 0, 0, 0},
        {"DEDFORCOMBO", 58, 0, 0, 0},
        {"RUN_REC_AT bird 4 2 5", 59, 0, 4, 517},
        {"STARS 4 5 6", 60, 4, 5, 6},
        {"HIDE_INTERFACE", 61, 0, 0, 0},
        {"ANGEL 4", 62, 4, 0, 0},
    };
    for (const Case& c : cases) {
        // Without the reset, the second command that stores a name would get index 1, and the
        // expected 0 in arg1 would fail.
        ResetRecipeTables();
        // The command's words, then a frame that proves nothing more was read.
        const RecipeWork& w = Parse(std::string("1 ") + c.words + " 2 END");
        // A command that reads one word too many swallows the frame 2 and leaves one entry, and
        // one that reads too few turns its own argument into an extra entry.
        ASSERT_EQ(w.count, 2) << c.words;
        EXPECT_EQ(w.op[0], c.code) << c.words;
        EXPECT_EQ(w.arg1[0], c.a1) << c.words;
        // The second and third arguments are compared only for rows that expect a value in one of
        // them, and for code 2.
        if (c.a2 != 0 || c.a3 != 0 || c.code == 2) {
            EXPECT_EQ(w.arg2[0], c.a2) << c.words;
            EXPECT_EQ(w.arg3[0], c.a3) << c.words;
        }
        EXPECT_EQ(w.op[1], 0) << c.words;
        // The keyword is the text up to the first space. For a command without arguments find
        // returns npos, and substr then takes the whole word.
        EXPECT_STREQ(RecipeOpKeyword(c.code),
                     std::string(c.words).substr(0, std::string(c.words).find(' ')).c_str());
    }
    // Code 0 marks a frame without a command, and no row of the table above has code 26.
    EXPECT_EQ(RecipeOpKeyword(26), nullptr);
    EXPECT_EQ(RecipeOpKeyword(0), nullptr);
}

TEST_F(RecipesTest, NamesAndListsAreAppendedAtEachUse) {
    const RecipeWork& w = Parse(
        "1 RUN Bird 2 RUN Bird 3 IF_SHOOT_SEQ_SYNC_RUN 1 2 other 4 SEQ_CHOOSE_RND 3 7 -8 9 5 "
        "SEQ_CHOOSE_RND 1 6 "
        "6 MULTI_RUN_REC 2 first 10 second -3 7 MULTI_RUN_REC 0 END");
    // The first number after SEQ_CHOOSE_RND is a count, so 3 takes 7, -8 and 9, and the 5 after
    // them is a frame again. Read this way, the text has the seven frames 1 to 7.
    ASSERT_EQ(w.count, 7);
    EXPECT_EQ(w.arg1[0], 0);
    EXPECT_EQ(w.arg1[1], 1);
    // This command already fills arg1 and arg2 with its two numbers, so the index of its name goes
    // to arg3. It is 2 because the repeated Bird took two places of its own.
    EXPECT_EQ(w.arg3[2], 2);
    ASSERT_EQ(RecipeTables.RecipeRunNameCount, 3);
    EXPECT_STREQ(RecipeTables.RecipeRunNames[0].data(), "Bird");  // as written
    EXPECT_STREQ(RecipeTables.RecipeRunNames[1].data(), "Bird");
    EXPECT_STREQ(RecipeTables.RecipeRunNames[2].data(), "other");
    ASSERT_EQ(RecipeTables.ChooseListCount, 2);
    EXPECT_EQ(w.arg1[3], 0);
    EXPECT_EQ(w.arg1[4], 1);
    EXPECT_EQ(RecipeTables.ChooseTable[0].count, 3);
    EXPECT_EQ(RecipeTables.ChooseTable[0].values[1], -8);
    // A new list starts with state 0, whatever its values are.
    EXPECT_EQ(RecipeTables.ChooseTable[0].state, 0);
    EXPECT_EQ(RecipeTables.ChooseTable[1].values[0], 6);
    ASSERT_EQ(RecipeTables.MultiRunCount, 2);
    EXPECT_EQ(w.arg1[5], 0);
    EXPECT_EQ(w.arg1[6], 1);
    EXPECT_EQ(RecipeTables.MultiRunDef[0].count, 2);
    EXPECT_STREQ(RecipeTables.MultiRunDef[0].names[1], "second");
    EXPECT_EQ(RecipeTables.MultiRunDef[0].numbers[1], -3);
    // An empty MULTI_RUN_REC is legal and still takes a place in the table, unlike SEQ_CHOOSE_RND,
    // which refuses a count of 0.
    EXPECT_EQ(RecipeTables.MultiRunDef[1].count, 0);
    // A new level starts the tables again.
    ResetLevelData();
    EXPECT_EQ(RecipeTables.RecipeRunNameCount, 0);
    EXPECT_EQ(RecipeTables.ChooseListCount, 0);
    EXPECT_EQ(RecipeTables.MultiRunCount, 0);
}

TEST_F(RecipesTest, ThreggMarksTheRecipe) {
    Parse("1 THREGG 2 3 END");
    EXPECT_TRUE(threwEggs_);
    // The flag belongs to one recipe, so a recipe without THREGG must clear what the one before it
    // set.
    Parse("1 SEQ 2 END");
    EXPECT_FALSE(threwEggs_);
    LoadActors(
        "NAME = a\nFRAMES =\nF.SPR\nEND\nRECIPE INS = 0 THREGG 2 3 END\nRECIPE INS = 0 END\n",
        {PakEntry("F.SPR", SolidSpr(2, 2, 5))});
    // In a loaded actor the flag becomes 0x4 in the kind of that recipe alone, and the second INS
    // recipe stays 0.
    EXPECT_EQ(Actor(0).InsKind[0], 0x4);
    EXPECT_EQ(Actor(0).InsKind[1], 0);
    EXPECT_EQ(Actor(0).InsOp[0][0], 19);
}

TEST_F(RecipesTest, ErrorsOfTheRecipeLanguage) {
    // These scripts repeat one command until its side table is full: 61 names, 121 choice lists
    // and 11 multi runs are each too many for a single level.
    std::string runs = "1";
    for (int i = 0; i < 61; ++i) runs += " RUN n" + std::to_string(i);
    std::string choices = "1";
    for (int i = 0; i < 121; ++i) choices += " SEQ_CHOOSE_RND 1 5";
    std::string multis = "1";
    for (int i = 0; i < 11; ++i) multis += " MULTI_RUN_REC 0";
    std::string choice20 = "1 SEQ_CHOOSE_RND 20";
    for (int i = 0; i < 20; ++i) choice20 += " 1";
    // A code of 0 means that the words must parse without an error. The pairs mark the limits:
    // with 3 frames, -2 passes but 3 and -3 do not; a choice list may hold 20 values but not 21; a
    // RUN name may have 31 characters but not 32. POINTS opens no entry, so a command right after
    // it still has no frame to belong to.
    struct Case {
        std::string words;
        int bound, code;
        const char* caption;
    } cases[] = {
        {"1 SEQ5 END", 10, 763, "A"},
        {"1 2x END", 10, 763, "A"},
        {"3 END", 3, 1004, "Analiza recepty"},
        {"-2 END", 3, 0, nullptr},  // a mirrored frame is bounded by its magnitude
        {"-3 END", 3, 1004, "Analiza recepty"},
        {"SEQ 1 1 END", 10, kCommandBeforeFrame.exitCode, "A"},
        {"POINTS 5 SEQ 1 END", 10, kCommandBeforeFrame.exitCode, "A"},
        {"1 SEQ_CHOOSE_RND 0 END", 10, kBadChoiceCount.exitCode, "A"},
        {"1 SEQ_CHOOSE_RND -1 END", 10, kBadChoiceCount.exitCode, "A"},
        {choice20 + " END", 10, 0, nullptr},
        {"1 SEQ_CHOOSE_RND 21 END", 10, kBadChoiceCount.exitCode, "A"},
        {"1 MULTI_RUN_REC 11 END", 10, kBadMultiRunCount.exitCode, "A"},
        {"1 RUN " + std::string(31, 'n') + " END", 10, 0, nullptr},
        {"1 RUN " + std::string(32, 'n') + " END", 10, kNameTooLong.exitCode, "A"},
        {"1 MULTI_RUN_REC 1 " + std::string(20, 'n') + " 1 END", 10, kNameTooLong.exitCode, "A"},
        {runs + " END", 10, kTooManyRunNames.exitCode, "A"},
        {choices + " END", 10, kTooManyChoiceLists.exitCode, "A"},
        {multis + " END", 10, kTooManyMultiRuns.exitCode, "A"},
    };
    for (const Case& c : cases) {
        // The side tables outlive a recipe, so without this a case would start with the names and
        // lists of those before it and reach a limit too early.
        ResetRecipeTables();
        int boxes = sys::MessageBoxCount();
        if (c.code == 0) {
            Parse(c.words, c.bound);
            // An unchanged count shows that the legal edge cases raised no error box.
            EXPECT_EQ(sys::MessageBoxCount(), boxes) << c.words;
            continue;
        }
        EXPECT_FATAL(Parse(c.words, c.bound), c.code);
        // Most errors carry the actor's name as caption, but a frame out of bounds has a fixed
        // caption of its own.
        EXPECT_EQ(sys::LastMessageBox().caption, c.caption) << c.words;
    }
    EXPECT_FATAL(Parse("1 SEQ5 END"), 763);
    EXPECT_EQ(sys::LastMessageBox().text, "Zła komenda: 'SEQ5'");
    EXPECT_FATAL(Parse("SETPOS 1 2 1 END"), kCommandBeforeFrame.exitCode);
    EXPECT_EQ(sys::LastMessageBox().text, "Command before the first frame: SETPOS");
}

TEST_F(RecipesTest, DumpPrintsTheCommandTablesAfterTheActors) {
    // The recipe has frame 0 three times, each with a command that fills another side table. All
    // three entries therefore have arg1=0, each pointing to the first row of its own table.
    WriteLevel(
        "LEVEL05",
        "[ACTORS]\nNAME = a\nFRAMES =\nF.SPR\nEND\n"
        "RECIPE INS = 0 RUN Bird 0 SEQ_CHOOSE_RND 2 4 5 0 MULTI_RUN_REC 2 x\"y 3 z -1 END\nEND\n",
        {PakEntry("F.SPR", SolidSpr(2, 2, 5))});
    std::string dump = Dump("LEVEL05");
    // The quote inside the name x"y must come out escaped, or the end of the name could not be
    // told in the dump.
    for (const char* line :
         {"INSENTRY 0.0.0 frame=0 points=0 sound=-1 op=11 arg1=0 arg2=0 arg3=0\n",
          "INSENTRY 0.0.1 frame=0 points=0 sound=-1 op=3 arg1=0 arg2=0 arg3=0\n",
          "RUNNAME 0 name=\"Bird\"\n", "CHOOSE 0 count=2 state=0 values=[4,5]\n",
          "MULTIRUN 0 count=2 numbers=[3,-1] names=[\"x\\\"y\",\"z\"]\n"}) {
        EXPECT_NE(dump.find(line), std::string::npos) << line << dump;
    }
    EXPECT_LT(dump.find("INSENTRY"), dump.find("RUNNAME"));
    EXPECT_LT(dump.find("RUNNAME"), dump.find("CHOOSE"));
    EXPECT_LT(dump.find("CHOOSE"), dump.find("MULTIRUN"));
    // Loading the level again must give the same text. If the side tables were not emptied between
    // loads, Bird would turn up a second time as RUNNAME 1.
    EXPECT_EQ(Dump("LEVEL05"), dump);
}

}  // namespace
