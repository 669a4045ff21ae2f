#include <gtest/gtest.h>

#include <cstdlib>
#include <string>
#include <vector>

#include "common/io_fixture.h"
#include "qftool/level_dump.h"
#include "qftool/pak_tool.h"
#include "qftool/wav_writer.h"

namespace {

class LevelDumpToolTest : public IoFixture {};

// The tool ends as the game would: its stderr line, the code's low 8 bits as the status.
TEST_F(LevelDumpToolTest, ScriptErrorEndsWithTheGamesTextAndCode) {
    std::string script = "[ACTORS]\nNAME = a\nRECIPE FLY = 0 END\nEND\n";
    qftool::PakEntrySpec cfg;
    cfg.name = "LEVEL05.CFG";
    cfg.data.assign(script.begin(), script.end());
    cfg.text = true;
    qftool::WritePak(Path("LEVEL05.PAK"), {cfg});
    qftool::WritePak(Path("global.pak"), {});
    std::string pak = Path("LEVEL05.PAK");
    std::vector<char*> argv = {const_cast<char*>("dump"), pak.data()};
    GTEST_FLAG_SET(death_test_style, "threadsafe");
    EXPECT_EXIT(qftool::RunLevelCommand(static_cast<int>(argv.size()), argv.data()),
                testing::ExitedWithCode(1004 & 0xFF), "Numer klatki za duzy.*Analiza recepty");
}

// A sound the game refuses: the dump still loads the level, names the sound and its reason,
// and ends with status 1; the same level with a playable sound ends with 0.
TEST_F(LevelDumpToolTest, RefusedSoundIsNamedAndFailsTheDump) {
    struct Case {
        const char* name;
        std::vector<uint8_t> wav;
        int status;
        const char* stderrPattern;
    };
    const std::vector<Case> cases = {
        {"24-bit",
         qftool::WavRiff(
             {{"fmt ", qftool::WavFmtBody(1, 8000, 24)}, {"data", std::vector<uint8_t>(30, 0)}}),
         1, "sound W.WAV refused: 24-bit samples \\(8 or 16 bits only\\).*1 sound refused"},
        {"16-bit", qftool::WriteWav({1, 22050, std::vector<int16_t>(30, 5), false, {}}), 0, ""},
    };
    GTEST_FLAG_SET(death_test_style, "threadsafe");
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        std::string script = "[BKG_RND_SFX]\nW.WAV 1 2 3\nEND\n";
        qftool::PakEntrySpec cfg;
        cfg.name = "LEVEL05.CFG";
        cfg.data.assign(script.begin(), script.end());
        cfg.text = true;
        qftool::PakEntrySpec wav;
        wav.name = "W.WAV";
        wav.data = c.wav;
        qftool::WritePak(Path("LEVEL05.PAK"), {cfg, wav});
        qftool::WritePak(Path("global.pak"), {});
        std::string pak = Path("LEVEL05.PAK");
        std::vector<char*> argv = {const_cast<char*>("dump"), pak.data()};
        EXPECT_EXIT(std::_Exit(qftool::RunLevelCommand(static_cast<int>(argv.size()), argv.data())),
                    testing::ExitedWithCode(c.status), c.stderrPattern);
    }
}

}  // namespace
