// An author's slips in a sample level's script, one a row, through qftool as an author runs
// it: `content build --level` refuses the script naming the slip's line and word and keeps the
// last good archive; `level dump` of the same script prints the same line and ends with status
// 1. The unchanged script builds and dumps clean.
#include <gtest/gtest.h>
#include <sys/wait.h>
#include <unistd.h>

#include <cstdio>
#include <filesystem>
#include <fstream>
#include <sstream>
#include <string>
#include <vector>

#include "common/build_paths.h"

namespace {

namespace fs = std::filesystem;

// One finished run of the tool. A status of -1 means it did not exit by itself, for example
// because a signal ended it, so it matches neither the 0 nor the 1 the tests expect.
struct ToolRun {
    int status;
    std::string output;  // stdout and stderr
};

// Goes through the shell so that both output streams land in one log, in the order written. The
// arguments are pasted in as they stand, so callers put their own quotes around paths. The log in
// scratch is overwritten by each run.
ToolRun RunTool(const std::string& arguments, const fs::path& scratch) {
    const fs::path log = scratch / "tool.log";
    const std::string command = std::string("'") + build_paths::kQftool + "' " + arguments + " >'" +
                                log.string() + "' 2>&1";
    int raw = std::system(command.c_str());
    std::ifstream in(log);
    std::stringstream text;
    text << in.rdbuf();
    // The raw value from system() is a wait status, not an exit code: on Linux an exit with 1
    // arrives as 256, and WEXITSTATUS turns it back into 1.
    return {WIFEXITED(raw) ? WEXITSTATUS(raw) : -1, text.str()};
}

// Reads in binary so that archives can be compared byte for byte. A file that cannot be opened
// gives an empty string, not an error, which is why SetUp checks the script for emptiness.
std::string ReadAll(const fs::path& path) {
    std::ifstream in(path, std::ios::binary);
    std::stringstream text;
    text << in.rdbuf();
    return text.str();
}

// Replaces the whole file. The temporary stream is closed at the end of the statement, so a tool
// started next sees the complete text.
void WriteAll(const fs::path& path, const std::string& text) {
    std::ofstream(path, std::ios::binary) << text;
}

// 1 for the first line; 0 when the text is not there.
int LineOf(const std::string& script, const std::string& text) {
    size_t at = script.find(text);
    if (at == std::string::npos) return 0;
    int line = 1;
    for (size_t i = 0; i < at; ++i) line += script[i] == '\n';
    return line;
}

// Works on its own copy and hands it back unchanged when the text is not found; the test notices a
// slip that did not take when the misspelt text has no line.
std::string ReplaceFirst(std::string script, const std::string& from, const std::string& to) {
    size_t at = script.find(from);
    if (at != std::string::npos) script.replace(at, from.size(), to);
    return script;
}

// Gives each test a scratch directory with a pack list whose script entry is a file that Build and
// Dump rewrite. The other entries stay as SetUp extracted them, so a different result comes from
// the script alone.
class SampleScriptSlipsTest : public ::testing::Test {
protected:
    void SetUp() override {
        // The process id keeps test processes running side by side apart; removing the directory
        // first clears what an earlier process with the same id may have left.
        scratch_ = fs::temp_directory_path() / ("qf_slips_" + std::to_string(::getpid()));
        fs::remove_all(scratch_);
        fs::create_directories(scratch_ / "level09");
        fs::create_directories(scratch_ / "out");
        const fs::path levels = build_paths::kSampleLevels;
        script_ = ReadAll(levels / "level09" / "level09.CFG");
        ASSERT_FALSE(script_.empty());
        // The scene's pictures and sounds once, from the built archive; the rows change only
        // the script.
        const fs::path built = fs::path(build_paths::kDataDir) / "level09.PAK";
        ASSERT_EQ(
            RunTool("pak extract '" + built.string() + "' '" + (scratch_ / "parts").string() + "'",
                    scratch_)
                .status,
            0);
        std::string list = "level09.CFG file level09/level09.CFG\n";
        for (const auto& part : fs::directory_iterator(scratch_ / "parts")) {
            std::string name = part.path().filename().string();
            // The extracted script is left out because the list already names the one under
            // level09; listing both would bring the unchanged script back in beside the edited
            // one.
            if (name == "LEVEL09.CFG") continue;
            list += name + " file parts/" + name + "\n";
        }
        WriteAll(scratch_ / "level09.pak.txt", list);
    }
    void TearDown() override { fs::remove_all(scratch_); }

    // Writes to the same archive in out every time, so a refused script is tried against the
    // archive an earlier successful build put there.
    ToolRun Build(const std::string& script) {
        WriteAll(scratch_ / "level09" / "level09.CFG", script);
        return RunTool("content build '" + (scratch_ / "level09.pak.txt").string() + "' '" +
                           (scratch_ / "out" / "level09.PAK").string() + "' --level '" +
                           (fs::path(build_paths::kDataDir) / "global.pak").string() + "'",
                       scratch_);
    }
    // The archive packed without the check, then dumped.
    ToolRun Dump(const std::string& script) {
        WriteAll(scratch_ / "level09" / "level09.CFG", script);
        // Kept apart from out, because the test expects the last good archive to be the only file
        // there.
        const fs::path unchecked = scratch_ / "unchecked" / "level09.PAK";
        fs::create_directories(unchecked.parent_path());
        ToolRun pack = RunTool("content build '" + (scratch_ / "level09.pak.txt").string() + "' '" +
                                   unchecked.string() + "'",
                               scratch_);
        // A failed packing is handed back as the result, so the caller sees its status and message
        // in place of a dump's.
        if (pack.status != 0) return pack;
        return RunTool("level dump --global '" +
                           (fs::path(build_paths::kDataDir) / "global.pak").string() + "' '" +
                           unchecked.string() + "'",
                       scratch_);
    }

    fs::path scratch_;
    std::string script_;
};

TEST_F(SampleScriptSlipsTest, EachSlipIsNamedWithItsLineAndTheBuildKeepsTheLastGoodArchive) {
    // Must come before the rows: this build creates the archive that the refused ones have to
    // leave untouched.
    ToolRun clean = Build(script_);
    ASSERT_EQ(clean.status, 0) << clean.output;
    EXPECT_EQ(clean.output, "");
    ToolRun cleanDump = Dump(script_);
    EXPECT_EQ(cleanDump.status, 0) << cleanDump.output.substr(
        cleanDump.output.size() > 2000 ? cleanDump.output.size() - 2000 : 0);
    const std::string good = ReadAll(scratch_ / "out" / "level09.PAK");

    std::string randomBytes;
    // A fixed seed and unsigned arithmetic that wraps at 32 bits give the same 3000 bytes on every
    // run. The first step yields 3554416254, whose top byte is 0xD3.
    uint32_t seed = 12345;
    for (int i = 0; i < 3000; ++i) {
        seed = seed * 1103515245u + 12345u;
        randomBytes += static_cast<char>(seed >> 24);
    }
    // With both objects taken out, HUDPLATE moves up to be object 0, which is the number its row
    // expects in the message.
    const std::string noSights =
        ReplaceFirst(ReplaceFirst(script_,
                                  "OBJECT CROSSHAIR\nACTOR = CROSSHAIR\nACTION = SIGHT\n"
                                  "POSITION = ACTOR_POS\n",
                                  ""),
                     "OBJECT GUN\nACTOR = GUN\nACTION = SIGHTMASK\nPOSITION = ACTOR_POS\n", "");
    // "OBJECT EGG12" is 12 characters, so 13 keeps the character after it too and the script ends
    // before the object gets an ACTOR.
    const std::string cut = script_.substr(0, script_.find("OBJECT EGG12") + 13);

    struct Case {
        const char* name;
        std::string script;
        std::string lineOf;  // the text whose line the message names ("" any line)
        std::string said;    // what the message says after "FILE:LINE: "
    };
    // Starts from the unchanged script_ each time, so a row holds its own slip and none from the
    // rows before it.
    auto slip = [this](const std::string& from, const std::string& to) {
        return ReplaceFirst(script_, from, to);
    };
    // The expected texts are matched as parts of the output, so a row may stop early, as CYCEL
    // does just before a second line number. The wrapped NEW_POS shows the 16-bit arithmetic:
    // 2000000000 modulo 65536 is 37888, and less 65536 that is -27648.
    const std::vector<Case> cases = {
        {"misspelt [LEVEL]", slip("[LEVEL]", "[LEVLE]"), "[LEVLE]",
         "[LEVLE]: not a section header"},
        {"misspelt [LAYERS]", slip("[LAYERS]", "[LAYRES]"), "[LAYRES]",
         "[LAYRES]: not a section header"},
        {"misspelt [BKG_RND_SFX]", slip("[BKG_RND_SFX]", "[BKG_RND_FX]"), "[BKG_RND_FX]",
         "[BKG_RND_FX]: not a section header"},
        {"ACTOIN", slip("ACTION = FLY", "ACTOIN = FLY"), "ACTOIN",
         "ACTOIN: not a keyword of [LEVEL]: the game skips it"},
        {"POSITON", slip("POSITION = RND", "POSITON = RND"), "POSITON",
         "POSITON: not a keyword of [LEVEL]"},
        {"SPEDE", slip("SPEED = -5", "SPEDE = -5"), "SPEDE", "SPEDE: not a keyword of [LEVEL]"},
        {"TAEK", slip("TAKE KCP", "TAEK KCP"), "TAEK", "TAEK: not a keyword of [LEVEL]"},
        {"GOHC", slip("GOCH = 4", "GOHC = 4"), "GOHC", "GOHC: not a keyword of [LEVEL]"},
        {"CENTRE", slip("CENTER = 28 20", "CENTRE = 28 20"), "CENTRE",
         "CENTRE: not a keyword of [ACTORS]"},
        {"NO_COLISION", slip("0 TOP - NO_COLLISION", "0 TOP - NO_COLISION"), "NO_COLISION",
         "NO_COLISION: not a layer kind (NO_COLLISION, SOLID, TO_SHOOT_L, TO_SHOOT_R, CLOUD, "
         "SKY): the game takes collision kind 2"},
        {"SPEED = fast", slip("SPEED = -5", "SPEED = fast"), "SPEED = fast",
         "fast: not a number: SPEED takes 0"},
        {"random bytes", randomBytes, "",
         "the script holds none of the sections [LAYERS], [ACTORS], [LEVEL], [COMBO], "
         "[BKG_RND_SFX]: the game loads an empty black level"},
        {"no CROSSHAIR and GUN", noSights, "OBJECT HUDPLATE",
         "HUDPLATE: object 0 is not the crosshair (ACTION SIGHT): the game has no crosshair in "
         "play"},
        {"NEW_POS wrapped", slip("NEW_POS 0 0", "NEW_POS 2000000000 0"), "NEW_POS 2000000000",
         "2000000000: does not fit the 16-bit field of POSITION (-32768 to 32767): the game "
         "keeps -27648"},
        {"background x wrapped", slip("BIRDS.WAV 60 700 60", "BIRDS.WAV 60 -99999 60"), "BIRDS.WAV",
         "-99999: does not fit the 16-bit field of a background sound's x"},
        {"volume 900", slip("WIND.WAV 25 0 100", "WIND.WAV 900 0 100"), "WIND.WAV 900",
         "900: a volume is a percentage (0 to 100)"},
        {"DISTANCE -5", slip("DISTANCE = 40", "DISTANCE = -5"), "DISTANCE = -5",
         "-5: not a depth (0 to 99, -1 for the default): the game draws the object at depth -5"},
        {"camera start 99999", slip("\n2 150 18\n", "\n2 99999 18\n"), "2 99999 18",
         "99999: the camera's start x is 0 to 300 steps at 640 pixels"},
        // The reader's own messages, now with the place, the actor or object and the word.
        {"CYCEL", slip("RECIPE FLY = 0 END", "RECIPE INS CYCEL TEMPO 40 = 0 END"), "CYCEL",
         "TEMPO: Zła komenda: 'TEMPO' [PICKFLAMER]: the game ends with exit code 763 "
         "(level09.PAK, actor PICKFLAMER; the recipe's options ended at 'CYCEL' "
         "(LEVEL09.CFG:"},
        {"frame number too large", slip("RECIPE FLY = 0 END", "RECIPE FLY = 5 END"),
         "RECIPE FLY = 5",
         "5: Numer klatki za duzy [Analiza recepty]: the game ends with exit "
         "code 1004 (level09.PAK, actor PICKFLAMER)"},
        {"lower-case end",
         ReplaceFirst(script_, "CREAK.WAV 50 1800 60\nEND", "CREAK.WAV 50 1800 60\nend"),
         "CREAK.WAV 50 1800 60\nend", "end: the section's END must be capitals"},
        {"script cut in half", cut, "OBJECT EGG12",
         "\"\": [Bad name of actor!]: the game ends with exit code -1 (level09.PAK, object EGG12 "
         "(it has no ACTOR))"},
    };
    const std::string file = (scratch_ / "level09" / "level09.CFG").string();
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        // 0 stands for a message without a line, as in the random bytes row; such a row is checked
        // for its words alone.
        int line = c.lineOf.empty() ? 0 : LineOf(c.script, c.lineOf);
        if (!c.lineOf.empty()) {
            // Also catches a replacement that found nothing, since the misspelt word is then
            // missing from the script.
            ASSERT_GT(line, 0) << "the row's text is not in its script";
            // The named text spans two lines only where the slip is on its second.
            if (c.lineOf.find('\n') != std::string::npos) ++line;
        }
        // Place and words are searched for as one string, so the right message at the wrong line
        // fails the row.
        const std::string where = file + ":" + (line > 0 ? std::to_string(line) + ": " : "");
        ToolRun built = Build(c.script);
        EXPECT_EQ(built.status, 1) << built.output;
        EXPECT_NE(built.output.find(line > 0 ? where + c.said : c.said), std::string::npos)
            << built.output;
        // Compares contents, not just existence: a build that wrote a new archive before refusing
        // the script would show up here.
        EXPECT_EQ(ReadAll(scratch_ / "out" / "level09.PAK"), good);
        // Catches temporary or half-written files that a refused build leaves beside the archive.
        for (const auto& item : fs::directory_iterator(scratch_ / "out"))
            EXPECT_EQ(item.path().filename(), "level09.PAK") << "left behind: " << item.path();

        ToolRun dumped = Dump(c.script);
        EXPECT_NE(dumped.status, 0) << dumped.output.substr(0, 2000);
        // The dump reads the script out of the archive, so it names the entry LEVEL09.CFG where
        // the build names the file on disk. The line number is the same for both.
        const std::string dumpWhere =
            "LEVEL09.CFG:" + (line > 0 ? std::to_string(line) + ": " : std::string());
        EXPECT_NE(dumped.output.find(line > 0 ? dumpWhere + c.said : c.said), std::string::npos)
            << dumped.output.substr(dumped.output.size() > 3000 ? dumped.output.size() - 3000 : 0);
    }
}

}  // namespace
