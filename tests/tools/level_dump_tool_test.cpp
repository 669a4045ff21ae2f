#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "common/io_fixture.h"
#include "qftool/level_dump.h"
#include "qftool/pak_tool.h"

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

}  // namespace
