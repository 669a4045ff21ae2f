// Level tests: archives written in the test, null back ends, a fatal exit that unwinds as a
// FatalExit (common/fatal_exit.h), loads through level/'s own loader (its requests served at
// once) and a seeded generator.
#pragma once

#include <gtest/gtest.h>

#include <map>
#include <sstream>
#include <string>
#include <vector>

#include "common/fatal_exit.h"
#include "common/io_fixture.h"
#include "graphics/display.h"
#include "graphics/surface_slot.h"
#include "level/actors.h"
#include "level/level_loader.h"
#include "level/level_resources.h"
#include "level/play_state.h"
#include "platform/game_random.h"
#include "platform/setup_state.h"
#include "qftool/image_writers.h"
#include "qftool/level_dump.h"
#include "qftool/pak_tool.h"
#include "sys/app.h"
#include "sys/app_manual.h"
#include "sys/message_box_manual.h"
#include "sys/video_manual.h"

inline std::vector<uint8_t> TextBytes(const std::string& text) {
    return {text.begin(), text.end()};
}

inline qftool::PakEntrySpec PakEntry(const std::string& name, const std::vector<uint8_t>& data,
                                     bool text = false) {
    qftool::PakEntrySpec desc;
    desc.name = name;
    desc.data = data;
    desc.text = text;
    return desc;
}

inline qftool::PakEntrySpec TextEntry(const std::string& name, const std::string& text) {
    return PakEntry(name, TextBytes(text), true);
}

// A w x h sprite frame of one colour, encoding 3 or 5.
inline std::vector<uint8_t> SolidSpr(int width, int height, int encoding, uint8_t red = 200) {
    qftool::RgbaImage image;
    image.width = width;
    image.height = height;
    for (int i = 0; i < width * height; ++i)
        image.rgba.insert(image.rgba.end(), {red, 40, 80, 255});
    qftool::SprOptions options;
    options.encoding = encoding;
    return qftool::WriteSpr(image, options);
}

// A frame-stream header (no chunks) of the given size.
inline std::vector<uint8_t> StreamHeader(int width, int height, int frames) {
    std::vector<uint8_t> bytes(24, 0);
    bytes[0] = 'F';
    bytes[4] = static_cast<uint8_t>(frames);
    bytes[6] = static_cast<uint8_t>(width);
    bytes[7] = static_cast<uint8_t>(width >> 8);
    bytes[8] = static_cast<uint8_t>(height);
    bytes[9] = static_cast<uint8_t>(height >> 8);
    return bytes;
}

// Spawning and the tile build make surfaces: the null display at the screen size.
inline void OpenNullDisplay() {
    ShutdownDisplay();
    sys::NullVideoReset();
    ASSERT_EQ(InitDisplay(nullptr, nullptr), 0);
    ASSERT_EQ(CreateDisplay(1, Startup.ScreenWidth, Startup.ScreenHeight, 16, 1024, 1024, 0), 0);
}

inline void CloseNullDisplay() {
    ShutdownDisplay();
    for (SurfaceSlot& slot : SurfaceTable) slot.Release();
}

class LevelFixture : public IoFixture {
protected:
    void SetUp() override {
        IoFixture::SetUp();
        sys::SetExitHook(ThrowFatalExit);
        GameSrand(1);
        difficulty_ = 1;
        option2_ = 1;
        option4_ = 1;
        clients_ = 0;
        LevelLoader.DifficultySettingPtr = &difficulty_;
        LevelLoader.NetOption2Ptr = &option2_;
        LevelLoader.NetOption4Ptr = &option4_;
        LevelLoader.NetPlayerCountPtr = &clients_;
        ResetPlayState();
        Play.LevelNumber = 5;  // the archives the tests write are LEVEL05
        ResetStartupState();
        OpenNullDisplay();
        ResetLevelData();
        ResetLevelResourcesState();
        ResetLevelLoadCounters();
        ResetActorsState();
    }
    void TearDown() override {
        CloseAbortedLoad();
        ResetLevelData();
        ResetLevelResourcesState();
        ResetStartupState();
        CloseNullDisplay();
        sys::SetExitHook(nullptr);
        IoFixture::TearDown();
    }

    // The level archive "<base>.PAK" with its script and further entries.
    void WriteLevel(const std::string& base, const std::string& script,
                    std::vector<qftool::PakEntrySpec> entries = {}) {
        entries.push_back(TextEntry(base + ".CFG", script));
        qftool::WritePak(Path(base + ".PAK"), entries);
    }
    void OpenGlobal(const std::vector<qftool::PakEntrySpec>& entries) {
        qftool::WritePak(Path("global.pak"), entries);
        Startup.GlobalPak = OpenPak("global.pak", kPakReadOnlyFlags);
        ASSERT_GE(Startup.GlobalPak, 0);
    }
    // Loads the actors of a script whose frames and sounds are the given entries.
    void LoadActors(const std::string& actors, std::vector<qftool::PakEntrySpec> entries = {}) {
        CloseAbortedLoad();
        WriteLevel("LEVEL05", "[ACTORS]\n" + actors + "\nEND\n", std::move(entries));
        ReadLevelTables("LEVEL05");
    }
    // A load ended by the unwinding exit leaves its archive open.
    static void CloseAbortedLoad() {
        if (LevelLoader.LevelPak >= 0) ClosePak(LevelLoader.LevelPak);
        LevelLoader.LevelPak = -1;
        LevelLoader.LevelCfg = -1;
    }
    std::string Dump(const std::string& base) {
        qftool::LevelDumpOptions options;
        options.levelPak = Path(base + ".PAK");
        options.globalPak = Path("global.pak");
        options.difficulty = difficulty_;
        std::ostringstream out;
        qftool::DumpLevel(options, out);
        return out.str();
    }
    // The dump of a load as single-player or as a network game of two clients; a load that
    // shows a box fails the test.
    std::string DumpOf(const std::string& base, bool network, unsigned seed) {
        qftool::LevelDumpOptions options;
        options.levelPak = Path(base + ".PAK");
        options.globalPak = Path("global.pak");
        options.network = network;
        options.clients = network ? 2 : 0;
        options.seed = seed;
        std::ostringstream out;
        qftool::DumpLevel(options, out);
        EXPECT_EQ(sys::MessageBoxCount(), 0)
            << sys::LastMessageBox().caption << ": " << sys::LastMessageBox().text;
        return out.str();
    }
    // The dump without its first line, which names the seed.
    static std::string Tables(const std::string& dump) { return dump.substr(dump.find('\n') + 1); }
    const ActorDef& Actor(int i) const { return ActorTables.ActorDefs[i]; }

    int32_t difficulty_ = 1;
    int32_t option2_ = 1;
    int32_t option4_ = 1;
    int32_t clients_ = 0;
};
