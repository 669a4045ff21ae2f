// The crash reporter in the running game: a scripted fault on the main thread.
#include "game_process.h"

namespace {

using e2e::GameTest;

// A missing file gives an empty string, so the checks on the log fail instead of this read. Binary
// mode keeps the bytes as written.
std::string ReadFile(const e2e::fs::path& path) {
    std::ifstream in(path, std::ios::binary);
    std::ostringstream text;
    text << in.rdbuf();
    return text.str();
}

TEST_F(GameTest, ACrashLeavesTheLogAndTheStderrCopyAndEndsByTheSignal) {
    const std::vector<std::string> env = {"SDL_AUDIODRIVER=dummy",
                                          std::string("ASAN_OPTIONS=") + QF_CRASH_ASAN_OPTIONS};
    game_.Start(dir_, "600 crash\n", env);
    // A death by signal reads as 128 plus its number: 139 for SIGSEGV, which is 11 on Linux.
    EXPECT_EQ(game_.Wait(e2e::kRunTimeout), 128 + SIGSEGV);
    const std::string log = ReadFile(dir_ / "qferror.log");
    EXPECT_EQ(log.rfind("Exception at EIP=$", 0), 0u) << log;
    // The text stops before the line number, so edits to that source file pass but renaming
    // FeedInputScript fails.
    EXPECT_NE(
        log.find(
            ": * ACCESS VIOLATION *\nAt: startup_script.cpp.o(src/program/startup_script.cpp)\n"
            "In Function:   FeedInputScript,  Line: "),
        std::string::npos)
        << log;
    EXPECT_NE(log.find(" while attempting to write memory at $"), std::string::npos) << log;
    EXPECT_NE(game_.Output().find("QUILLFRAY 2 Error\n" + log), std::string::npos);

    // The instance lock went with the process.
    e2e::GameProcess again;
    again.Start(dir_, "100 quit\n");
    // A lock still held would end this run with 1.
    EXPECT_EQ(again.Wait(e2e::kRunTimeout), 0) << again.Output();
}

}  // namespace
