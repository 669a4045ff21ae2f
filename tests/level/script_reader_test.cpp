/*
 * Checks the level script reader on small archives written on the spot, together with the lookups
 * and number helpers that level loading uses beside it. The fixture resets the reader's global
 * state and opens a global archive of actor and object files; Script then adds a level archive and
 * returns its script's handle. FindSection has to place that handle before ReadSection runs. While
 * reading, ScriptReader.ScriptHandle follows the file in use, so callbacks take their arguments
 * from there. Errors are checked through the recorded exit code and message box.
 */
#include "level/script_reader.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <cstring>
#include <string>
#include <tuple>
#include <vector>

#include "common/io_fixture.h"
#include "level/actors.h"
#include "level/content_errors.h"
#include "level/level_layers.h"
#include "level/level_loader.h"
#include "level/level_objects.h"
#include "level/level_resources.h"
#include "level/play_state.h"
#include "platform/game_random.h"
#include "platform/setup_state.h"
#include "platform/typed_reader.h"
#include "qftool/pak_tool.h"
#include "qftool/wav_writer.h"
#include "sys/app_manual.h"

namespace {

qftool::PakEntrySpec Text(const std::string& name, const std::string& data) {
    qftool::PakEntrySpec desc;
    desc.name = name;
    desc.data.assign(data.begin(), data.end());
    desc.text = true;
    return desc;
}

// Three of the files carry an end word, EOA or EOO, while KOT\OBJECT.TXT simply stops with its
// data, so both ways of leaving a global file can come up.
const std::vector<qftool::PakEntrySpec> GlobalFiles = {
    Text("KURY\\ACTOR.TXT", "NAME four\nEOA\nNAME never\n"),
    Text("KURY\\OBJECT.TXT", "OBJECT kura\nEOO\n"),
    Text("PIES\\OBJECT.TXT", "OBJECT pies\nEOO\n"),
    Text("KOT\\OBJECT.TXT", "OBJECT kot\n"),
};

// The state under test is global, so a test that fills tables which TearDown does not reset has to
// put them back itself before it ends.
class ScriptReaderTest : public IoFixture {
protected:
    void SetUp() override {
        IoFixture::SetUp();
        ResetScriptReading();
        ClearContentError();
        ResetPlayState();
        qftool::WritePak(Path("global.pak"), GlobalFiles);
        Startup.GlobalPak = OpenPak("global.pak", kPakReadOnlyFlags);
        // A failed ASSERT in SetUp keeps the test body from running, so no test reads through a
        // bad global handle.
        ASSERT_GE(Startup.GlobalPak, 0);
    }
    void TearDown() override {
        ResetScriptReading();
        ClearContentError();
        ResetPlayState();
        IoFixture::TearDown();
    }
    // The level archive with its script "LEVEL.CFG" and more text entries; the script's handle.
    int Script(const std::string& script, std::vector<qftool::PakEntrySpec> more = {}) {
        more.insert(more.begin(), Text("LEVEL.CFG", script));
        // Each call writes level.pak anew and points LevelLoader.LevelPak at it; INCLUDE finds its
        // files in the same archive.
        qftool::WritePak(Path("level.pak"), more);
        LevelLoader.LevelPak = OpenPak("level.pak", kPakReadOnlyFlags);
        EXPECT_GE(LevelLoader.LevelPak, 0);
        int handle = OpenPakFile(LevelLoader.LevelPak, "LEVEL.CFG", "t");
        EXPECT_GE(handle, 0);
        return handle;
    }
    // Reads the section; each NAME or OBJECT is recorded with its argument and its source.
    std::vector<std::string> Names(int script, unsigned switches) {
        std::vector<std::string> seen;
        ReadSection(script, switches, [&](const char* word) {
            if (std::strcmp(word, "NAME") != 0 && std::strcmp(word, "OBJECT") != 0) return;
            char argument[32];
            // The argument comes from the reader's current handle and not from script, because
            // inside an included or global file the words come from another handle.
            ScanPakFile(ScriptReader.ScriptHandle, "%s", argument);
            // Indexed by the value of ScriptSource, starting with the script itself, so a new
            // order in that enum needs the same order here.
            const char* sources[] = {"", "inc:", "actors:", "objects:"};
            seen.push_back(sources[static_cast<int>(CurrentScriptSource())] +
                           std::string(argument));
        });
        return seen;
    }
};

// Section names match whatever their case in the script: "[layers]" is found as "[LAYERS]".
TEST_F(ScriptReaderTest, FindSectionAnywhereUntilEof) {
    int script = Script("[layers]\nSKY\n[ACTORS]\nfirst\nEND\n[level]\nEND\nEOF\n[COMBO]\n");
    char word[32];
    EXPECT_TRUE(FindSection(script, "[LEVEL]"));
    EXPECT_TRUE(FindSection(script, "[ACTORS]"));
    // A successful search leaves the handle just behind the section's name, so the next word is
    // the first of its body.
    ScanPakFile(script, "%s", word);
    EXPECT_STREQ(word, "first");
    EXPECT_TRUE(FindSection(script, "[LAYERS]"));  // before a section read earlier
    EXPECT_FALSE(FindSection(script, "[COMBO]"));  // behind "EOF"
    EXPECT_FALSE(FindSection(script, "[BKG_RND_SFX]"));
    int noEof = Script("[ACTORS]\nEND\n");
    EXPECT_FALSE(FindSection(noEof, "[LEVEL]"));  // the end of the data
    EXPECT_TRUE(IoRecorder::reports.empty());
}

TEST_F(ScriptReaderTest, CommentsAndEnd) {
    int script = Script(
        "[ACTORS]\nname a ;comment NAME b\nNAME c\n;\nNAME eaten\nbogus words\nEND\nNAME d\n");
    ASSERT_TRUE(FindSection(script, "[ACTORS]"));
    std::vector<std::string> words;
    // Words arrive in upper case. The callback reads nothing itself, so arguments come to it as
    // words of their own, and END stops the section before "NAME d".
    ReadSection(script, 0, [&](const char* word) { words.emplace_back(word); });
    // A lone ";" drops the rest of its line, which after the word's line end is the next line.
    EXPECT_EQ(words, (std::vector<std::string>{"NAME", "A", "NAME", "C", "BOGUS", "WORDS"}));
}

TEST_F(ScriptReaderTest, IncludedAndGlobalFilesReturnAtTheirEndWordAndAtTheirEnd) {
    int script = Script(
        "[ACTORS]\nNAME one\nINCLUDE part.inc\nNAME three\nTAKEGLOBALACTOR = kury 7\nNAME five\n"
        "INCLUDE TAIL.INC\nNAME seven\nEND\n",
        {Text("PART.INC", "NAME two\nEOI\nNAME never\n"), Text("TAIL.INC", "NAME six\n")});
    ASSERT_TRUE(FindSection(script, "[ACTORS]"));
    EXPECT_EQ(Names(script, SwitchInclude | SwitchGlobalActor),
              (std::vector<std::string>{"one", "inc:two", "three", "actors:four", "five", "inc:six",
                                        "seven"}));
    // In "TAKEGLOBALACTOR = kury 7" the folder selects KURY\ACTOR.TXT, and the 7 is kept both as a
    // number and as text of two digits.
    EXPECT_EQ(ScriptReader.GlobalSizeNumber, 7);
    EXPECT_STREQ(ScriptReader.GlobalSizeText, "07");
    EXPECT_EQ(ScriptReader.ScriptHandle, script);
    EXPECT_TRUE(IoRecorder::reports.empty());
    // Only the text entries still open are the script itself.
    int open = 0;
    // An included or global file not closed on return would raise the count above 1.
    for (const PakFile& file : PakFileTable) open += file.state != PakFileState::Free;
    EXPECT_EQ(open, 1);

    // A section that does not know the switch ignores the word.
    ASSERT_TRUE(FindSection(script, "[ACTORS]"));
    // The switch words and their arguments now reach the callback as plain words, which Names
    // passes over.
    EXPECT_EQ(Names(script, 0), (std::vector<std::string>{"one", "three", "five", "seven"}));
}

TEST_F(ScriptReaderTest, NestedFilesAreAFatalError) {
    int script = Script("[LEVEL]\nINCLUDE PART.INC\nOBJECT after\nEND\n",
                        {Text("PART.INC", "OBJECT inner\nTAKEGLOBALOBJECT = X kury 40\nEOI\n")});
    ASSERT_TRUE(FindSection(script, "[LEVEL]"));
    // The second switch is met while PART.INC is still being read. Reading stops there, so "after"
    // is not recorded, and the caption names the file asked for, not the one being read.
    EXPECT_EQ(Names(script, SwitchInclude | SwitchGlobalObject),
              (std::vector<std::string>{"inc:inner"}));
    EXPECT_TRUE(ContentErrorRaised());
    EXPECT_EQ(sys::LastRecordedExitCode(), 2001);
    EXPECT_EQ(sys::LastMessageBox().text, "NESTED SCRIPT FILE");
    EXPECT_EQ(sys::LastMessageBox().caption, "KURY\\OBJECT.TXT");
    EXPECT_EQ(sys::LastMessageBox().buttons, sys::BoxButtons::Ok);
}

TEST_F(ScriptReaderTest, GlobalObjectFilesAndTheRndChoice) {
    // After RND come the number of choices and that many pairs of folder and number. The second
    // switch has a label and a single pair, without "=" or RND.
    const std::string script =
        "[LEVEL]\nOBJECT before\nTAKEGLOBALOBJECT = ORYGINAL RND 3 kury 40 pies 60 kot 5\nOBJECT "
        "after\n"
        "TAKEGLOBALOBJECT LABEL pies 12\nEND\n";
    const char* chosen[] = {"objects:kura", "objects:pies", "objects:kot"};
    const int numbers[] = {40, 60, 5};
    for (uint32_t seed : {1u, 2u, 3u, 4u}) {
        SCOPED_TRACE(seed);
        GameSrand(seed);
        // The reader draws from the same generator, so the seed is set again after this draw and
        // its own choice comes out the same. Another draw before ReadSection would break the
        // match.
        int expected = GameRand() % 3;
        GameSrand(seed);
        int handle = Script(script);
        ASSERT_TRUE(FindSection(handle, "[LEVEL]"));
        std::vector<std::string> seen;
        float scaleAfter = 0, depthInFile = 0;
        ReadSection(handle, SwitchGlobalObject, [&](const char* word) {
            if (std::strcmp(word, "OBJECT") != 0) return;
            char argument[32];
            ScanPakFile(ScriptReader.ScriptHandle, "%s", argument);
            seen.emplace_back(argument);
            // The last switch opens a second global file with its own depth, so only the object
            // seen second, the one from the random choice, is measured.
            if (CurrentScriptSource() == ScriptSource::GlobalObjects && seen.size() == 2)
                depthInFile = CurrentDepthFactor();
            // Back in the script, the scale of the last global file still stands, while the depth
            // factor is 1 again.
            if (seen.back() == "after") {
                scaleAfter = ScriptReader.GlobalObjectScale;
                EXPECT_EQ(CurrentDepthFactor(), 1.0f);
            }
        });
        // Skips the eight characters of "objects:", since this callback records bare names.
        std::string first = std::string(chosen[expected]).substr(8);
        EXPECT_EQ(seen, (std::vector<std::string>{"before", first, "after", "pies"}));
        EXPECT_EQ(scaleAfter, static_cast<float>(numbers[expected] / 50.0));
        // With 40 the scale is 40 / 50 = 0.8 and the depth 10 / 38 + 0.1, about 0.36. With 60 the
        // depth would be negative and is held at 0.1; with 5 it would be about 1.28 and is held at
        // 1.
        double depth = std::clamp((50.0 - numbers[expected]) / 38.0 + 0.1, 0.1, 1.0);
        EXPECT_EQ(depthInFile, static_cast<float>(depth));
        EXPECT_STREQ(ScriptReader.GlobalSizeText, "12");
        EXPECT_STREQ(ScriptReader.GlobalObjectLabel, "LABEL");
        // Each round opens a new level archive, so all archives are closed here and the global one
        // is opened again for the next round.
        CloseAllPaks();
        qftool::WritePak(Path("global.pak"), GlobalFiles);
        Startup.GlobalPak = OpenPak("global.pak", kPakReadOnlyFlags);
    }
    // A network game takes the first pair, whatever the generator says.
    Play.SinglePlayerFlag = 0;
    int handle = Script(script);
    ASSERT_TRUE(FindSection(handle, "[LEVEL]"));
    EXPECT_EQ(Names(handle, SwitchGlobalObject),
              (std::vector<std::string>{"before", "objects:kura", "after", "objects:pies"}));
    EXPECT_STREQ(ScriptReader.GlobalObjectLabel, "LABEL");
    EXPECT_TRUE(IoRecorder::reports.empty());
}

// The results fit a factor, with 0.5 added and the fraction then cut off: 10 * 0.75 = 7.5 gives 8,
// while -3 * 0.75 = -2.25 becomes -1.75 and then -1. Above 10000 only the excess is scaled, so
// 10010 gives 10000 + 8 for easy, yet 10000 itself is scaled whole to 7500.
TEST_F(ScriptReaderTest, ScalingTable) {
    int32_t players = 0, chickens = 0;
    LevelLoader.NetPlayerCountPtr = &players;
    LevelLoader.NetOption2Ptr = &chickens;
    struct Case {
        int (*scale)(int);
        bool network;
        int setting;  // the client count or the chickens option
        int n;
        int expected;
    };
    // For players the factors fit 1.25, 1.75 and 2.25 with one, two and three clients, while 0 and
    // 4 leave n alone. For the setting, 0 fits 0.75 and 2 fits 2.25, while 1 and 7 change nothing.
    const Case cases[] = {
        {ScaleForEasy, false, 0, 10, 8},       {ScaleForHard, false, 0, 10, 13},
        {ScaleForEasy, false, 0, 10000, 7500}, {ScaleForEasy, false, 0, 10010, 10008},
        {ScaleForHard, false, 0, -10, -12},    {ScaleForEasy, true, 0, -3, -1},
        {ScaleForPlayers, true, 1, 10, 13},    {ScaleForPlayers, true, 2, 10, 18},
        {ScaleForPlayers, true, 3, 10, 23},    {ScaleForPlayers, true, 4, 10, 10},
        {ScaleForPlayers, true, 0, 10, 10},    {ScaleForPlayers, true, 2, 10010, 10018},
        {ScaleForPlayers, false, 3, 10, 10},   {ScaleForSetting, true, 0, 10, 8},
        {ScaleForSetting, true, 1, 10, 10},    {ScaleForSetting, true, 2, 10, 23},
        {ScaleForSetting, true, 7, 10, 10},    {ScaleForSetting, true, 2, 10004, 10009},
        {ScaleForSetting, false, 2, 10, 10},   {ScaleForSetting, true, 0, -10, -7},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(testing::Message()
                     << "n " << c.n << " setting " << c.setting << " network " << c.network);
        Play.SinglePlayerFlag = c.network ? 0 : 1;
        // Both pointers lead to the same value, so one column serves whichever of the two the
        // function reads.
        players = chickens = c.setting;
        EXPECT_EQ(c.scale(c.n), c.expected);
    }
    // The pointers lead to locals of this test and must not outlive it.
    LevelLoader.NetPlayerCountPtr = nullptr;
    LevelLoader.NetOption2Ptr = nullptr;
}

TEST_F(ScriptReaderTest, DepthFactorLimits) {
    // The factor is (50 - n) / 38 + 0.1, held between 0.1 and 1: 31 gives 0.6, 12 would give 1.1
    // and is cut to 1, and 60 would fall below zero and gives 0.1.
    const std::pair<int, float> cases[] = {
        {12, 1.0f}, {0, 1.0f},   {31, static_cast<float>(19 / 38.0 + 0.1)},
        {50, 0.1f}, {100, 0.1f}, {60, 0.1f}};
    for (auto [n, expected] : cases) {
        SetDepthFactor(n);
        EXPECT_FLOAT_EQ(ScriptReader.GlobalDepthFactor, expected) << n;
    }
}

TEST_F(ScriptReaderTest, PickDistinctIndices) {
    short out[8];
    Play.SinglePlayerFlag = 0;
    std::fill(std::begin(out), std::end(out), short{-1});
    EXPECT_EQ(PickDistinctIndices(out, 3, 10), 3);
    // A network game gets the indices in order from 0. The -1 behind them shows that nothing is
    // written past the returned count.
    EXPECT_EQ(std::vector<short>(out, out + 4), (std::vector<short>{0, 1, 2, -1}));

    Play.SinglePlayerFlag = 1;
    // Asked for 7 distinct indices below 3, the function can fill only 3; 5 below 5 must use every
    // index once.
    for (auto [n, limit, filled] :
         {std::tuple{5, 5, 5}, std::tuple{7, 3, 3}, std::tuple{4, 100, 4}}) {
        SCOPED_TRACE(testing::Message() << n << " below " << limit);
        std::fill(std::begin(out), std::end(out), short{-1});
        EXPECT_EQ(PickDistinctIndices(out, n, limit), filled);
        std::vector<short> picked(out, out + filled);
        std::sort(picked.begin(), picked.end());
        // Sorting puts equal indices side by side, so this finds any repeat.
        EXPECT_EQ(std::adjacent_find(picked.begin(), picked.end()), picked.end());
        EXPECT_GE(picked.front(), 0);
        EXPECT_LT(picked.back(), limit);
        EXPECT_EQ(out[filled], -1);
    }
    EXPECT_EQ(PickDistinctIndices(out, 3, 0), 0);
    EXPECT_EQ(PickDistinctIndices(out, -2, 5), 0);
}

// The whole name has to match, and the result is the entry's index; "KC_P0" matches none and gives
// the count, 2. A call uses up remaining first and lowers wanted only when remaining is already 0:
// KC_P05 goes from 3 wanted and 1 remaining to 3 and 0, then to 2 and 0.
TEST_F(ScriptReaderTest, CountTakenActor) {
    LevelObjectTables.TakeListCount[0] = 2;
    LevelObjectTables.TakeLists[0][0] = {"KC_P05", 3, 1};
    LevelObjectTables.TakeLists[0][1] = {"KS_A", 2, 0};
    LevelObjectTables.CurrentTakeList = LevelObjectTables.TakeLists[0].data();
    LevelObjectTables.CurrentTakeListCount = &LevelObjectTables.TakeListCount[0];
    EXPECT_EQ(CountTakenActor("KC_P05"), 0);
    EXPECT_EQ(LevelObjectTables.TakeLists[0][0].remaining, 0);
    EXPECT_EQ(LevelObjectTables.TakeLists[0][0].wanted, 3);
    EXPECT_EQ(CountTakenActor("KC_P05"), 0);
    EXPECT_EQ(LevelObjectTables.TakeLists[0][0].remaining, 0);
    EXPECT_EQ(LevelObjectTables.TakeLists[0][0].wanted, 2);
    EXPECT_EQ(CountTakenActor("KS_A"), 1);
    EXPECT_EQ(LevelObjectTables.TakeLists[0][1].wanted, 1);
    EXPECT_EQ(CountTakenActor("KC_P0"), 2);
    LevelObjectTables.TakeListCount[0] = 0;
    LevelObjectTables.TakeLists[0] = {};
}

TEST_F(ScriptReaderTest, LayerIndexByName) {
    LayerTables.LayerCount = 2;
    std::strcpy(LayerTables.LayerFileNames[0], "SKY.B16");
    std::strcpy(LayerTables.LayerFileNames[1], "HILLS.B16");
    std::strcpy(LayerTables.LayerFileNames[2], "GHOST.B16");  // beyond LayerCount
    EXPECT_EQ(LayerIndexByName("HILLS.B16"), 1);
    EXPECT_FALSE(ContentErrorRaised());
    // The name is in the table but past LayerCount, so it counts as unknown.
    LayerIndexByName("GHOST.B16");
    EXPECT_TRUE(ContentErrorRaised());
    EXPECT_EQ(sys::LastRecordedExitCode(), 1005);
    EXPECT_EQ(sys::LastMessageBox().text, "Zla nazwa layera");
    EXPECT_EQ(sys::LastMessageBox().caption, "GHOST.B16");
    LayerTables.LayerCount = 0;
}

TEST_F(ScriptReaderTest, SoundListsEndAtEndAndRefuseAnEleventhLine) {
    // The sounds load from the global archive.
    std::vector<qftool::PakEntrySpec> sounds = GlobalFiles;
    qftool::WavInput wav;
    wav.samples = {0, 100, -100, 0};
    std::vector<std::string> names = {"A.WAV", "B.WAV"};
    for (int i = 0; i < 11; ++i) names.push_back("S" + std::to_string(i) + ".WAV");
    for (const std::string& name : names) {
        qftool::PakEntrySpec desc;
        desc.name = name;
        desc.data = qftool::WriteWav(wav);
        sounds.push_back(desc);
    }
    // The archive from SetUp has no sounds, so it is written again with them.
    CloseAllPaks();
    qftool::WritePak(Path("global.pak"), sounds);
    Startup.GlobalPak = OpenPak("global.pak", kPakReadOnlyFlags);
    // File names and the end word are accepted in lower case. The parser consumes the end word,
    // which leaves NEXT as the next word.
    int script = Script("a.wav 1 2\nB.WAV 3 -4\nend\nNEXT\n");
    SoundList list;
    ParseSoundList(script, list);
    EXPECT_EQ(list.count, 2);
    EXPECT_EQ(list.p1[1], 3);
    EXPECT_EQ(list.p2[1], -4);
    char word[8];
    ScanPakFile(script, "%s", word);
    EXPECT_STREQ(word, "NEXT");

    std::string eleven;
    for (int i = 0; i < 11; ++i) eleven += "S" + std::to_string(i) + ".WAV 0 0\n";
    int full = Script(eleven + "END\n");
    std::strcpy(ScriptReader.ScriptWord, "SOUNDHIT");
    // The list still holds two sounds from the first call. That the refused line is S10.WAV, the
    // eleventh, shows that counting starts again from 0.
    ParseSoundList(full, list);
    EXPECT_EQ(list.count, kSoundListRoom);
    EXPECT_EQ(sys::LastRecordedExitCode(), 2002);
    EXPECT_EQ(sys::LastMessageBox().caption, "S10.WAV");
}

TEST_F(ScriptReaderTest, ActorLookups) {
    ActorTables.ActorCount = 2;
    std::strcpy(ActorTables.ActorDefs[0].Name, "KC_P05");
    std::strcpy(ActorTables.ActorDefs[1].Name, "BOSS");
    // This name lies past ActorCount, so the search must not find it.
    std::strcpy(ActorTables.ActorDefs[2].Name, "HIDDEN");
    ActorTables.ActorDefs[1].SequenceCount = 2;
    std::strcpy(ActorTables.ActorDefs[1].SequenceNames[0], "walk");
    std::strcpy(ActorTables.ActorDefs[1].SequenceNames[1], "jump");
    ActorTables.ActorDefs[1].SequenceStart[0] = 4;
    ActorTables.ActorDefs[1].SequenceStart[1] = 17;
    EXPECT_EQ(FindActorByName("BOSS"), 1);
    EXPECT_EQ(FindActorByName("HIDDEN"), -1);
    EXPECT_EQ(FindActorByName("boss"), -1);
    // Case matters in sequence names. An unknown name, an actor without sequences and an index
    // outside the table give 0, which a caller cannot tell from a sequence starting at frame 0.
    EXPECT_EQ(SequenceStartFrame(1, "jump"), 17);
    EXPECT_EQ(SequenceStartFrame(1, "JUMP"), 0);
    EXPECT_EQ(SequenceStartFrame(0, "walk"), 0);
    EXPECT_EQ(SequenceStartFrame(-1, "walk"), 0);
    EXPECT_EQ(SequenceStartFrame(kActorDefCount, "walk"), 0);
    // The first four characters decide: KC_, KS_ or KG_ followed by P or A, and T after KS_ or KG_
    // only. What follows them does not matter, as in KC_A1.
    for (const char* counted :
         {"KC_P", "KS_P05", "KG_P", "KC_A1", "KS_A", "KG_A", "KS_T", "KG_TX"}) {
        EXPECT_TRUE(IsCountedActorName(counted)) << counted;
    }
    for (const char* other : {"KC_T", "kc_p", "KC_", "", "BOSS"})
        EXPECT_FALSE(IsCountedActorName(other)) << other;
    ActorTables.ActorCount = 0;
    for (int i = 0; i < 3; ++i) ActorTables.ActorDefs[i] = ActorDef{};
}

TEST_F(ScriptReaderTest, RandomRange) {
    Play.SinglePlayerFlag = 0;
    // A network game gets the fixed value 2; a single-player game gets a number from 2 to 5, both
    // ends included.
    EXPECT_EQ(RandomRange(5, 2), 2);
    Play.SinglePlayerFlag = 1;
    for (int i = 0; i < 50; ++i) {
        int r = RandomRange(5, 2);
        EXPECT_GE(r, 2);
        EXPECT_LE(r, 5);
    }
    EXPECT_EQ(RandomRange(7, 7), 7);
    // This range has 2 to the power of 32 values, more than a 32-bit count can hold. Any int
    // passes the check, so the point is that the call returns.
    int wide = RandomRange(INT32_MIN, INT32_MAX);
    EXPECT_GE(wide, INT32_MIN);
}

}  // namespace
