// The readers' checking mode: each word a reader skips, defaults or cuts is named with its
// file, line and what the game does with it, and the tables come out as they do with the mode
// off (the game reads as before).
#include "level/script_check.h"

#include <string>
#include <vector>

#include "level/content_errors.h"
#include "level/script_reader.h"
#include "level_fixture.h"

namespace {

class ScriptCheckTest : public LevelFixture {
protected:
    void TearDown() override {
        EndScriptCheck();
        ResetScriptReading();
        LevelFixture::TearDown();
    }
    // One actor with one frame, the crosshair and the gun, then `levelLines`; `actorLines` go
    // into the actor.
    static std::string Script(const std::string& actorLines, const std::string& levelLines,
                              const std::string& comboLines = "") {
        return "[ACTORS]\nNAME = A\nDIR = -\nFRAMES =\nF.SPR\nEND\n" + actorLines +
               "END\n[LEVEL]\nOBJECT CROSSHAIR\nACTOR = A\nACTION = SIGHT\nPOSITION = "
               "ACTOR_POS\nOBJECT GUN\nACTOR = A\nACTION = SIGHTMASK\nPOSITION = ACTOR_POS\n" +
               levelLines + "END\n" +
               (comboLines.empty() ? "" : "[COMBO]\n" + comboLines + "END\n");
    }
    std::string Load(const std::string& script) {
        CloseAbortedLoad();
        WriteLevel("LEVEL05", script, {PakEntry("F.SPR", SolidSpr(4, 4, 5))});
        return Tables(Dump("LEVEL05"));
    }
};

TEST_F(ScriptCheckTest, EachSkippedWordIsNamedAndTheTablesStayAsTheGameReadsThem) {
    OpenGlobal({});
    struct Case {
        std::string actorLines;
        std::string levelLines;
        std::string comboLines;
        std::string slipLine;  // the line the note names, as written
        std::string note;      // "WORD: what" ("": none)
        size_t count = 1;      // notes in all: the first, and what follows from it
    };
    const std::vector<Case> cases = {
        {"", "SETSTARTFRAME INS 3\n", "", "SETSTARTFRAME INS 3",
         "INS: not FLY: the game reads the number and does nothing"},
        {"", "GUNALLOW = PISTOL\n", "", "GUNALLOW = PISTOL", "PISTOL: not LASER"},
        {"", "FLYY = high\n", "", "FLYY = high", "high: not CURRENT or a number"},
        {"", "DISTANCE = far\n", "", "DISTANCE = far",
         "far: not a layer word or a depth: the object keeps its actor's depth"},
        {"DISTANCE = 150\n", "", "", "DISTANCE = 150",
         "150: not a depth (0 to 99, -1 for the default): the game draws the actor at depth 150"},
        {"RECIPE DED FALL SIDEWAYS = 0 END\n", "", "", "RECIPE DED FALL SIDEWAYS",
         "SIDEWAYS: not CONST, GRAVITY or PLANE"},
        {"RECIPE INS SOUND PERM S.WAV 1 2 = 0 END\n", "", "", "RECIPE INS SOUND PERM",
         "PERM: not HIT"},
        {"RECIPE WOBBLE = 0 END\n", "", "", "RECIPE WOBBLE", "WOBBLE: not a recipe kind"},
        {"SOUND BOOM =\nEND\n", "", "", "SOUND BOOM", "BOOM: not a sound list"},
        {"", "KILL = 40000\n", "", "KILL = 40000",
         "40000: does not fit the 16-bit field of KILL (-32768 to 32767): the game keeps -25536"},
        {"", "", "NAME = C\nDISTANCE = LAYER9\n", "DISTANCE = LAYER9",
         "LAYER9: not LAYER3 or LAYER: DISTANCE does nothing"},
        {"", "", "NAME = C\nPOINTZ = 5\n", "POINTZ = 5", "POINTZ: not a keyword of [COMBO]"},
        {"", "SPEED 5\n", "", "SPEED 5",
         "5: stands where the label of SPEED goes (=): the game reads it as the label", 3},
        {"RENEWABLE = YES\n", "", "", "", ""},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.slipLine);
        const std::string script = Script(c.actorLines, c.levelLines, c.comboLines);
        const std::string asTheGameReadsIt = Load(script);
        ASSERT_TRUE(ScriptCheck.ScriptNotes.empty());
        BeginScriptCheck();
        const std::string checked = Load(script);
        EndScriptCheck();
        EXPECT_EQ(checked, asTheGameReadsIt);
        int line = 1;
        for (size_t i = 0; i < script.find(c.slipLine); ++i) line += script[i] == '\n';
        std::vector<std::string> notes;
        for (const ScriptNote& note : ScriptCheck.ScriptNotes)
            notes.push_back(FormatScriptNote(note));
        ScriptCheck.ScriptNotes.clear();
        if (c.note.empty()) {
            EXPECT_TRUE(notes.empty()) << testing::PrintToString(notes);
            continue;
        }
        EXPECT_EQ(notes.size(), c.count) << testing::PrintToString(notes);
        const std::string want = "LEVEL05.CFG:" + std::to_string(line) + ": " + c.note;
        EXPECT_TRUE(!notes.empty() && notes[0].rfind(want, 0) == 0)
            << want << "\n"
            << testing::PrintToString(notes);
        ScriptCheck.ScriptNotes.clear();
    }
    // The sample shape of the script itself draws no note.
    BeginScriptCheck();
    Load(Script("", ""));
    EndScriptCheck();
    EXPECT_TRUE(ScriptCheck.ScriptNotes.empty())
        << FormatScriptNote(ScriptCheck.ScriptNotes.front());
}

// A fatal error raised after the script was read names the object's own line, and the word.
TEST_F(ScriptCheckTest, TheSpawnsFatalErrorNamesTheObjectsLine) {
    OpenGlobal({});
    const std::string script = Script("", "OBJECT HEN\nACTOR = NOBODY\nACTION = FLY\n");
    EXPECT_FATAL(Load(script), kBadActorName.exitCode);
    const ContentErrorReport& report = LastContentError();
    EXPECT_EQ(report.text, "NOBODY");
    EXPECT_EQ(report.caption, "Bad name of actor!");
    EXPECT_EQ(report.place.archive, "LEVEL05.PAK");
    EXPECT_EQ(report.place.file, "LEVEL05.CFG");
    EXPECT_EQ(report.place.line, 17);
    EXPECT_EQ(report.owner, "object HEN");
    EXPECT_EQ(report.word, "NOBODY");
}

}  // namespace
