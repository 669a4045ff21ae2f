// How the game ends, as a launcher sees it: the status after a fatal content error, and a
// scripted quit that lands anywhere around the end of the intro.
#include <gtest/gtest.h>

#include <filesystem>
#include <memory>
#include <string>
#include <vector>

#include "common/build_paths.h"
#include "game_process.h"

using namespace e2e;

namespace {

// Code 2304 keeps no bit in an 8-bit status: the launcher must still see a failure.
TEST_F(GameTest, ABadLayerImageEndsWithANonZeroStatusAndTheWholeCode) {
    ReplaceEntry(dir_ / "level12.PAK", "SKY.LAY", std::vector<uint8_t>(600, 0x5A));
    game_.Start(dir_, "");
    EXPECT_EQ(game_.Wait(kRunTimeout), 1);
    const std::string& out = game_.Output();
    EXPECT_NE(out.find("fatal content error 2304: Bad layer image file [SKY.LAY]"),
              std::string::npos)
        << out;
    // The game's own box, as a headless run prints it: its caption, then its text.
    EXPECT_NE(out.find("[SKY.LAY]\nBad layer image file\n"), std::string::npos) << out;
}

// The quit at every call from the last film's end through the start-up after it and the menu
// scene's load (every fourth call of the load): each run ends at once in order. A quit lost
// to a later state would go on to the wait at kGuardCalls, which ends the run with 3.
TEST_F(GameTest, AQuitAnywhereAroundTheEndOfTheIntroEndsTheGame) {
    // With the sample films the intro ends near calls 340 to 365, the start-up after it comes
    // eleven calls later, and the menu scene has loaded near call 555 (on the script clock).
    std::vector<int> calls;
    for (int n = 330; n <= 410; ++n) calls.push_back(n);
    for (int n = 414; n <= 600; n += 4) calls.push_back(n);
    constexpr int kGuardCalls = 700;
    constexpr size_t kAtOnce = 6;
    const fs::path data = build_paths::kDataDir;
    for (size_t first = 0; first < calls.size(); first += kAtOnce) {
        std::vector<std::unique_ptr<GameProcess>> runs;
        const size_t end = std::min(calls.size(), first + kAtOnce);
        for (size_t i = first; i < end; ++i) {
            const fs::path dir = dir_ / ("quit" + std::to_string(calls[i]));
            fs::create_directories(dir);
            for (const auto& item : fs::directory_iterator(data))
                if (item.is_regular_file())
                    fs::create_symlink(item.path(), dir / item.path().filename());
            runs.push_back(std::make_unique<GameProcess>());
            runs.back()->Start(dir, std::to_string(calls[i]) + " quit\n" +
                                        std::to_string(calls[i] + kGuardCalls) +
                                        " wait dialog 0 1\n");
        }
        for (size_t i = first; i < end; ++i) {
            SCOPED_TRACE("quit at call " + std::to_string(calls[i]));
            GameProcess& run = *runs[i - first];
            EXPECT_EQ(run.Wait(kRunTimeout), 0) << run.Output();
            const std::vector<std::string> lines = run.TraceLines();
            EXPECT_FALSE(lines.empty() || lines.back() != "shutdown 14 exit") << run.Output();
        }
    }
}

}  // namespace
