// The music manager over the real streams on the null audio back end: silent pieces written
// as loose files in a folder of the process's own, the sound engine open, the service called
// as the frame logic calls it.
#pragma once

#include <gtest/gtest.h>
#include <unistd.h>

#include <filesystem>
#include <fstream>
#include <string>
#include <vector>

#include "platform/file_table.h"
#include "platform/profile_store.h"
#include "platform/timers.h"
#include "qftool/muz_tool.h"
#include "sound/music_manager.h"
#include "sound/music_stream.h"
#include "sound/sound_engine.h"
#include "sys/audio.h"
#include "sys/audio_manual.h"

inline bool NoRetry(int, const char*) {
    return false;
}

class MusicManagerTest : public ::testing::Test {
protected:
    void SetUp() override {
        // Own folder per process: CTest runs the cases side by side.
        dir = std::filesystem::path(::testing::TempDir()) /
              ("music_manager_test_" + std::to_string(getpid()));
        std::filesystem::create_directories(dir);
        SetFileBaseDirectory(dir.string());
        savedHandler = IoErrorHandler;
        IoErrorHandler = NoRetry;
        savedSettings = Profile.SettingsBlock;
        for (const char* name : {"A.MUZ", "B.MUZ", "LA.MUZ", "LB.MUZ"}) Write(name, 400, 0);
        Write("JINGLE.MUZ", 120, -1);
        sys::AudioNullFailOpen(0);
        if (!Timers.TimersInitialised) InitTimers();
        ASSERT_EQ(SoundInit(nullptr, 44100), 0);
        StopTimer(0);
        ResetMusicChannels();
        sys::AudioNullClearCalls();
    }
    void TearDown() override {
        SoundShutdown();
        EXPECT_EQ(sys::AudioNullLiveBuffers(), 0);
        ResetMusicChannels();
        Profile.SettingsBlock = savedSettings;
        IoErrorHandler = savedHandler;
        SetFileBaseDirectory("");
        std::filesystem::remove_all(dir);
    }
    void Write(const char* name, int frames, int loopFrame) {
        std::vector<uint8_t> muz;
        std::string error;
        ASSERT_TRUE(qftool::BuildMuz(qftool::MakeSilentFrames(frames), loopFrame, &muz, &error));
        std::ofstream(dir / name, std::ios::binary)
            .write(reinterpret_cast<const char*>(muz.data()), std::streamsize(muz.size()));
    }
    // One frame-logic call's music service.
    void Service(int calls = 1) {
        for (int i = 0; i < calls; ++i) {
            UpdateMusicChannel5();
            UpdateMusicChannel6();
        }
    }
    bool Playing(int ch) { return SoundGetStatus(ch) == SoundPlaying; }
    // The last buffer volume set on a channel, in hundredths of a dB.
    int64_t LastVolume(int ch) {
        int64_t v = 1;
        for (const sys::AudioCall& c : sys::AudioNullCalls())
            if (c.kind == sys::AudioCallKind::SetVolume &&
                c.handle == SoundStreamTable[size_t(ch)].deviceBuffer)
                v = c.a;
        return v;
    }
    MusicChannel& M(int ch) { return MusicChannelFor(ch); }

    std::filesystem::path dir;
    IoErrorHandlerFn savedHandler = nullptr;
    SettingsRecord savedSettings;
};
