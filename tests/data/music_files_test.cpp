// The loose music of the built sample content: every piece the program asks for by name, and
// each level's pieces as the level loader names them, is found as the game finds loose files
// and plays as music: a valid .MUZ, audible, looping unless it is a jingle.
#include <gtest/gtest.h>

#include <algorithm>
#include <cstdio>
#include <cstdlib>
#include <filesystem>
#include <set>
#include <string>
#include <vector>

#include "common/build_paths.h"
#include "common/io_fixture.h"
#include "game/level_flow.h"
#include "level/level_loader.h"
#include "level/play_state.h"
#include "platform/file_table.h"
#include "qftool/muz_tool.h"
#include "qftool/pak_tool.h"
#include "sound/music_manager.h"

namespace {

namespace fs = std::filesystem;

struct MusicWant {
    std::string name;
    bool loops;
};

std::string MusicFile(const char* request) {
    char file[kMusicNameSize];
    MusicFileName(request, file);
    return file;
}

// Both music names of every level the flow selects, in every mode that changes them.
std::set<std::string> LevelMusicNames() {
    std::set<std::string> names;
    for (int level : {5, 6, 7, 8, 9, 10, 12, 21}) {
        for (int mode : {0, 1}) {
            Play.LevelNumber = level;
            Play.GameMode = mode;
            Play.BonusFromArcade = uint8_t(mode == 0 ? 1 : 0);
            FormatLevelName();
            MakeLevelFileNames(LevelFlow.LevelNameBuffer);
            names.insert(LevelMusic.LevelMusicNameA);
            names.insert(LevelMusic.LevelMusicNameB);
        }
    }
    return names;
}

class SampleMusicTest : public ::testing::Test {
protected:
    void SetUp() override {
        IoRecorder::Reset();
        saved_ = IoErrorHandler;
        IoErrorHandler = IoRecorder::Handler;
        SetFileBaseDirectory(build_paths::kDataDir);
    }
    void TearDown() override {
        SetFileBaseDirectory("");
        IoErrorHandler = saved_;
        ResetPlayState();
    }
    IoErrorHandlerFn saved_ = nullptr;
};

TEST_F(SampleMusicTest, EveryPieceTheProgramAsksForIsThereAudibleAndLoopsUnlessAJingle) {
    std::vector<MusicWant> wants;
    for (const char* screen :
         {"LOADING.PCM", "ENTRY.PCM", "STATS.PCM", "INTMUS2.PCM", "HIDISP.PCM"})
        wants.push_back({MusicFile(screen), true});
    for (const char* jingle : {"HIENTRY.PCM", "HIFIRST.PCM"})
        wants.push_back({MusicFile(jingle), false});
    const std::set<std::string> levels = LevelMusicNames();
    // Three names a level: "%s.MUZ", "%sC.MUZ" and "%sB.MUZ".
    EXPECT_EQ(levels.size(), 8u * 3u);
    for (const std::string& name : levels) wants.push_back({name, true});

    for (const MusicWant& want : wants) {
        SCOPED_TRACE(want.name);
        ASSERT_EQ(want.name.substr(want.name.size() - 4), ".MUZ");
        // As MusicPlayFile opens it: a loose name, letter case ignored.
        int slot = OpenFileSlot(want.name.c_str(), "rb");
        ASSERT_GE(slot, 0);
        CloseFile(slot);
        const std::vector<uint8_t> muz = qftool::ReadBytes(ResolveLoosePath(want.name.c_str()));
        MuzHeader header;
        std::string report;
        ASSERT_TRUE(qftool::MuzInfo(muz, &header, &report)) << report;
        EXPECT_EQ(header.loopLength > 0, want.loops);
        qftool::PcmAudio pcm;
        std::string error;
        ASSERT_TRUE(qftool::MuzToPcm(muz, &pcm, &error)) << error;
        int peak = 0;
        for (int16_t v : pcm.samples) peak = std::max(peak, std::abs(int(v)));
        EXPECT_GT(peak, 1000);
    }
    EXPECT_TRUE(IoRecorder::reports.empty());
}

}  // namespace
