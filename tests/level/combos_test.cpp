/*
 * Checks how the [COMBO] and [BKG_RND_SFX] sections of a level script fill ComboTables and mark
 * the elements that belong to a combo. Combos refer to elements by name, so NameElements has to
 * run before ParseSections when a script lists OBJECTS. ParseSections then writes the level, opens
 * it and runs both section parsers on the same file, leaving the global tables for the test to
 * inspect.
 */
#include "level/combos.h"

#include <cstring>
#include <string>
#include <vector>

#include "level/content_errors.h"
#include "level/elements.h"
#include "level/level_layers.h"
#include "level/script_reader.h"
#include "level_fixture.h"

namespace {

class CombosTest : public LevelFixture {
protected:
    // The box record is cleared so that a test can expect zero boxes, and the archive opened here
    // holds the sound the [COMBO] scripts use.
    void SetUp() override {
        LevelFixture::SetUp();
        sys::ResetMessageBoxRecord();
        OpenGlobal({PakEntry("BONUS.WAV", {1}), PakEntry("OTHER.WAV", {2})});
    }
    void TearDown() override {
        ResetScriptReading();
        LevelFixture::TearDown();
        // After the fixture's ResetLevelData, which frees the layer images.
        ResetLevelLayersState();
        ResetElementsState();
    }
    // Elements with these names, in no combo yet; what the spawner leaves behind.
    static void NameElements(const std::vector<std::string>& names) {
        // Frees the slots of an earlier call first, so a name left from a longer list cannot be
        // matched.
        MarkAllElementsFree();
        for (size_t i = 0; i < names.size(); ++i) {
            Element& element = ElementTables.Elements[i];
            element = Element{};
            element.actorIndex = 0;
            std::snprintf(element.name, sizeof element.name, "%s", names[i].c_str());
        }
        ElementTables.ElementCount = static_cast<int>(names.size());
    }
    // Reads [COMBO] and [BKG_RND_SFX] of a script the way the loader's step 11 does.
    void ParseSections(const std::string& script, std::vector<qftool::PakEntrySpec> entries = {}) {
        // A fatal error in the previous call skips the closing lines at the end, so its leftovers
        // are cleared here before the same level is written again.
        ResetScriptReading();
        CloseAbortedLoad();
        ClearContentError();
        WriteLevel("LEVEL05", script, std::move(entries));
        LevelLoader.LevelPak = OpenPak("LEVEL05.PAK", kPakReadOnlyFlags);
        LevelLoader.LevelCfg = OpenPakFile(LevelLoader.LevelPak, "LEVEL05.CFG", "t");
        // Makes each call fill the table from slot 0. BkgSoundCount is left alone, because a test
        // below expects its section parser to reset it.
        ComboTables.ComboCount = 0;
        ParseComboSection(LevelLoader.LevelCfg);
        ParseBkgSfxSection(LevelLoader.LevelCfg);
        ClosePakFile(LevelLoader.LevelCfg);
        CloseAbortedLoad();
    }
};

// Membership is kept twice, in the combo's elements and in the element's comboIndex. HEN3 is
// listed by both combos: its comboIndex ends at 1, but the first combo still counts it. LONER
// keeps -1, meaning no combo.
TEST_F(CombosTest, MembersCarryTheirComboAndTheLaterComboWins) {
    NameElements({"HEN1", "HEN2", "HEN3", "LONER"});
    ParseSections(
        "[COMBO]\n"
        "NAME = first\nOBJECTS = hen1 HEN2 Hen3 END\nPOSITION = 120 -40\nPOINTS = 500\n"
        "SOUND = bonus.wav 90 60\n"
        "; the second one takes HEN3 over\n"
        "NAME = Second\nOBJECTS = HEN3 END\nPOINTS = -300\n"
        "END\n");
    ASSERT_EQ(ComboTables.ComboCount, 2);
    const ComboDef& first = ComboTables.ComboDefs[0];
    EXPECT_STREQ(first.name, "FIRST");
    EXPECT_EQ(first.count, 3);
    EXPECT_EQ(first.elements[0], 0);
    EXPECT_EQ(first.elements[1], 1);
    EXPECT_EQ(first.elements[2], 2);
    EXPECT_EQ(first.x, 120);
    EXPECT_EQ(first.y, -40);
    EXPECT_EQ(first.points, 500);
    EXPECT_EQ(first.sound, FindLevelSound("BONUS.WAV"));
    // A combo without a SOUND line holds 0, so comparing the two lookups is not enough; the number
    // must also be a real one.
    EXPECT_GE(first.sound, 1);
    EXPECT_EQ(first.soundP1, 90);
    EXPECT_EQ(first.soundP2, 60);
    EXPECT_STREQ(ComboTables.ComboDefs[1].name, "SECOND");
    EXPECT_EQ(ComboTables.ComboDefs[1].count, 1);
    // A penalty keeps its sign through the rounding.
    EXPECT_EQ(ComboTables.ComboDefs[1].points, -300);
    EXPECT_EQ(ElementTables.Elements[0].comboIndex, 0);
    EXPECT_EQ(ElementTables.Elements[1].comboIndex, 0);
    EXPECT_EQ(ElementTables.Elements[2].comboIndex, 1);
    EXPECT_EQ(ElementTables.Elements[3].comboIndex, -1);
    EXPECT_EQ(sys::MessageBoxCount(), 0);
}

TEST_F(CombosTest, PointsByDifficultyAndDistanceWords) {
    NameElements({"A"});
    // No layers are loaded here, so the table that DISTANCE searches is filled by hand. HILLS.LAY
    // sits at index 1, and the lower-case hills.lay must find it.
    LayerTables.LayerCount = 3;
    LayerTables.MainLayer = 2;
    std::snprintf(LayerTables.LayerFileNames[1], kLayerFileNameSize, "%s", "HILLS.LAY");
    struct Case {
        int difficulty;
        const char* distance;
        int points;  // of POINTS 100
        int layer;
    };
    const Case cases[] = {
        {0, "LAYER3", 75, 2},
        {1, "layer hills.lay", 100, 1},
        {2, "40", 125, 0},  // any other word leaves the layer alone
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.distance);
        difficulty_ = c.difficulty;
        // A planted value: if NAME did not clear the record, the last row would show 7 instead of
        // 0.
        ComboTables.ComboDefs[0].layer = 7;
        ParseSections(std::string("[COMBO]\nNAME = C\nPOINTS = 100\nDISTANCE = ") + c.distance +
                      "\nEND\n");
        ASSERT_EQ(ComboTables.ComboCount, 1);
        EXPECT_EQ(ComboTables.ComboDefs[0].points, c.points);
        // NAME starts a fresh record, so only the word's own effect can show.
        EXPECT_EQ(ComboTables.ComboDefs[0].layer, c.layer);
    }
}

TEST_F(CombosTest, NameStartsAFreshRecord) {
    NameElements({"A", "B"});
    ParseSections(
        "[COMBO]\nNAME = OLD\nOBJECTS = A B END\nPOSITION = 5 6\nPOINTS = 200\nSOUND = BONUS.WAV 1 "
        "2\nEND\n");
    ASSERT_EQ(ComboTables.ComboDefs[0].count, 2);
    // The script does not set these two, so they are raised by hand. The second parse lands in the
    // same slot 0 and must clear them.
    ComboTables.ComboDefs[0].closed = 1;
    ComboTables.ComboDefs[0].awardPending = 1;
    NameElements({"A", "B"});
    ParseSections("[COMBO]\nNAME = BARE\nEND\n");
    const ComboDef& combo = ComboTables.ComboDefs[0];
    EXPECT_STREQ(combo.name, "BARE");
    EXPECT_EQ(combo.count, 0);
    EXPECT_EQ(combo.x, 0);
    EXPECT_EQ(combo.points, 0);
    EXPECT_EQ(combo.sound, 0);
    EXPECT_EQ(combo.closed, 0);
    EXPECT_EQ(combo.awardPending, 0);
}

TEST_F(CombosTest, MissingSectionsAndMissingEnds) {
    NameElements({"A", "B"});
    // Stands for a count left by an earlier level; a script without the section has to bring it
    // back to 0.
    ComboTables.BkgSoundCount = 5;
    ParseSections("[LEVEL]\nEND\n");
    EXPECT_EQ(ComboTables.ComboCount, 0);
    EXPECT_EQ(ComboTables.BkgSoundCount, 0);

    // Without END the section still counts its combos; a member list without END ends there.
    ParseSections("[COMBO]\nNAME = ONE\nNAME = TWO\nOBJECTS = A B");
    EXPECT_EQ(ComboTables.ComboCount, 2);
    EXPECT_EQ(ComboTables.ComboDefs[1].count, 2);
    EXPECT_EQ(ElementTables.Elements[1].comboIndex, 1);

    // With no [COMBO] in the script, the failed search for it must not keep the next parser from
    // finding its own section.
    ParseSections("[BKG_RND_SFX]\nWIND.WAV 40 100 50\n", {PakEntry("WIND.WAV", {1})});
    EXPECT_EQ(ComboTables.BkgSoundCount, 1);
}

TEST_F(CombosTest, BackgroundSoundsFromTheLevelArchive) {
    ParseSections(
        "[BKG_RND_SFX]\n"
        "; ambient\n"
        "wind.wav 40 320 100\n"
        "WIND.WAV 60 0 50\n"
        "end 10 20 30\n"
        "END\n"
        "OTHER.WAV 1 1 1\n",
        {PakEntry("WIND.WAV", {1}), PakEntry("END", {2})});
    // Only the upper-case END closes the list. The OTHER.WAV line behind it names a sound the
    // level archive lacks, so reading on would be fatal.
    ASSERT_EQ(ComboTables.BkgSoundCount, 3);
    // The same sound whatever the case it is written in.
    EXPECT_EQ(ComboTables.BkgSounds[0].sound, ComboTables.BkgSounds[1].sound);
    EXPECT_EQ(ComboTables.BkgSounds[0].sound, FindLevelSound("WIND.WAV"));
    EXPECT_EQ(ComboTables.BkgSounds[0].volume, 40);
    EXPECT_EQ(ComboTables.BkgSounds[0].x, 320);
    EXPECT_EQ(ComboTables.BkgSounds[0].width, 100);
    EXPECT_EQ(ComboTables.BkgSounds[1].volume, 60);
    // A lower-case "end" is a sound name like any other.
    EXPECT_EQ(ComboTables.BkgSounds[2].sound, FindLevelSound("END"));
    EXPECT_EQ(ComboTables.BkgSounds[2].width, 30);
    // The global archive's sound is not where background sounds come from.
    EXPECT_FATAL(
        ParseSections("[BKG_RND_SFX]\nBONUS.WAV 1 2 3\nEND\n", {PakEntry("WIND.WAV", {1})}),
        kLoadFailed.exitCode);
    EXPECT_EQ(sys::LastMessageBox().caption, "BONUS.WAV");
}

// The loops build lists longer than the tables take. Caption C10 is the eleventh name, so ten
// combos fit, and one element repeated eleven times counts as eleven members. W.WAV is packed for
// each case, so the sound list fails on its length and not on a missing entry.
TEST_F(CombosTest, FaultsAreFatalAndNameWhatIsWrong) {
    NameElements({"A"});
    std::string members;
    for (int i = 0; i < 11; ++i) members += " A";
    std::string combos;
    for (int i = 0; i < 11; ++i) combos += "NAME = C" + std::to_string(i) + "\n";
    std::string sounds;
    for (int i = 0; i < 21; ++i) sounds += "W.WAV 1 2 3\n";
    struct Case {
        std::string script;
        int code;
        const char* text;
        const char* caption;
    };
    const Case cases[] = {
        {"[COMBO]\nNAME = C\nOBJECTS = A nobody END\nEND\n", 1006, "NOBODY",
         "BAD NAME OF OBJECT IN COMBO"},
        {"[COMBO]\nPOINTS = 100\nNAME = C\nEND\n", kNoCombo.exitCode, "POINTS", nullptr},
        {"[COMBO]\nOBJECTS = A END\nEND\n", kNoCombo.exitCode, "OBJECTS", nullptr},
        {"[COMBO]\n" + combos + "END\n", kTooManyCombos.exitCode, nullptr, "C10"},
        {"[COMBO]\nNAME = C\nOBJECTS =" + members + " END\nEND\n", kTooManyComboMembers.exitCode,
         nullptr, "C"},
        {"[COMBO]\nNAME = " + std::string(32, 'N') + "\nEND\n", kObjectNameTooLong.exitCode,
         nullptr, "[COMBO]"},
        {"[COMBO]\nNAME = C\nDISTANCE = LAYER NOWHERE.LAY\nEND\n", 1005, "Zla nazwa layera",
         "NOWHERE.LAY"},
        {"[BKG_RND_SFX]\n" + sounds + "END\n", kTooManyBkgSounds.exitCode, nullptr, "W.WAV"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.script.substr(0, 60));
        // Without this, a box left by the previous case could satisfy the checks below.
        sys::ResetMessageBoxRecord();
        EXPECT_FATAL(ParseSections(c.script, {PakEntry("W.WAV", {1})}), c.code);
        ASSERT_GE(sys::MessageBoxCount(), 1);
        if (c.text != nullptr) {
            EXPECT_EQ(sys::LastMessageBox().text, c.text);
        }
        if (c.caption != nullptr) {
            EXPECT_EQ(sys::LastMessageBox().caption, c.caption);
        }
    }
    // Nothing is written for the unknown name, nor for what follows it.
    NameElements({"A", "B"});
    EXPECT_FATAL(ParseSections("[COMBO]\nNAME = C\nOBJECTS = A nobody B END\nEND\n"), 1006);
    EXPECT_EQ(ElementTables.Elements[1].comboIndex, -1);
}

}  // namespace
