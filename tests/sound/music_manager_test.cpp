// The music manager over the real streams on the null audio back end.
#include "sound/music_manager.h"

#include <gtest/gtest.h>
#include <unistd.h>

#include <algorithm>
#include <cstdlib>
#include <cstring>
#include <filesystem>
#include <fstream>
#include <random>
#include <string>
#include <vector>

#include "game/boss_phase.h"
#include "game/level_flow.h"
#include "game/logic_step.h"
#include "level/level_loader.h"
#include "platform/file_table.h"
#include "platform/profile_store.h"
#include "platform/timers.h"
#include "qftool/muz_tool.h"
#include "sound/music_stream.h"
#include "sound/sound_engine.h"
#include "sys/audio.h"
#include "sys/audio_manual.h"

namespace {

bool NoRetry(int, const char*) {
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

TEST_F(MusicManagerTest, CrossFadeBetweenTheChannels) {
    PlayMusic("A.PCM");
    EXPECT_STREQ(M(6).requestedName, "A.MUZ");
    // The first call takes the request, the next one starts the piece.
    Service();
    EXPECT_STREQ(M(6).currentName, "A.MUZ");
    EXPECT_FALSE(Playing(6));
    Service();
    EXPECT_EQ(Music.ActiveMusicChannel, 6);
    EXPECT_TRUE(Playing(6));
    EXPECT_EQ(M(6).volume, 4);
    Service(15);
    EXPECT_EQ(M(6).volume, 64);  // the music volume setting
    Service(5);
    EXPECT_EQ(M(6).volume, 64);

    PlayMusic("B.MUZ");
    EXPECT_STREQ(M(6).requestedName, "");
    EXPECT_STREQ(M(5).requestedName, "B.MUZ");
    Service(2);
    EXPECT_EQ(Music.ActiveMusicChannel, 5);
    EXPECT_TRUE(Playing(5));
    EXPECT_EQ(M(5).volume, 4);
    EXPECT_EQ(M(6).volume, 56);
    EXPECT_EQ(LastVolume(6), SoundVolumeToBuffer(56));
    Service(13);
    EXPECT_EQ(M(6).volume, 4);
    EXPECT_TRUE(Playing(6));
    EXPECT_EQ(M(5).volume, 56);
    Service();
    EXPECT_EQ(M(6).volume, 0);
    EXPECT_EQ(SoundStreamTable[6].deviceBuffer, 0);  // stopped and freed
    EXPECT_STREQ(M(6).currentName, "");
    Service(20);
    EXPECT_EQ(M(5).volume, 64);
    EXPECT_FALSE(Playing(6));
}

TEST_F(MusicManagerTest, SamePieceIsIgnoredInEitherFormAndAfterStop) {
    PlayMusic("A.MUZ");
    Service(20);
    PlayMusic("A.PCM");
    PlayMusic("A.MUZ");
    EXPECT_STREQ(M(5).requestedName, "");
    EXPECT_STREQ(M(6).requestedName, "A.MUZ");
    StopMusic();
    PlayMusic("A.PCM");  // still the current piece while it fades out
    EXPECT_STREQ(M(5).requestedName, "");
    Service(16);
    EXPECT_EQ(M(6).volume, 0);
    EXPECT_FALSE(Playing(6));
    EXPECT_FALSE(Playing(5));
}

TEST_F(MusicManagerTest, SecondRequestInOneFrameReplacesTheFirst) {
    PlayMusic("A.MUZ");
    PlayMusic("B.MUZ");
    EXPECT_STREQ(M(6).requestedName, "B.MUZ");
    Service(2);
    EXPECT_STREQ(M(6).currentName, "B.MUZ");
    EXPECT_TRUE(Playing(6));
}

TEST_F(MusicManagerTest, DuckAndRecover) {
    PlayMusic("A.MUZ");
    Service(20);
    DuckMusic(12, 1);  // 60 calls
    Service(52);
    EXPECT_EQ(M(6).volume, 12);
    EXPECT_EQ(M(6).ducked, 1);
    Service(9);
    EXPECT_EQ(M(6).ducked, 0);
    EXPECT_EQ(M(6).volume, 12);
    Service();
    EXPECT_EQ(M(6).volume, 16);
    Service(20);
    EXPECT_EQ(M(6).volume, 64);
}

TEST_F(MusicManagerTest, JingleIsHeardToItsEndOverDuckedMusic) {
    PlayMusic("A.MUZ");
    Service(20);
    DuckMusic(64 / 5, 10);
    PlayJingle("JINGLE.PCM");
    EXPECT_TRUE(Playing(5));
    EXPECT_EQ(LastVolume(5), SoundVolumeToBuffer(Profile.SettingsBlock.effectsVolume));
    EXPECT_STREQ(M(5).requestedName, "");
    // 120 frames: about 12.5 s of jingle; the service must not cut it.
    for (int call = 0; call < 100; ++call) {
        Service();
        ASSERT_TRUE(Playing(5)) << call;
    }
    EXPECT_EQ(M(5).volume, 0);
    EXPECT_TRUE(Playing(6));
}

TEST_F(MusicManagerTest, TopMusicVolumePlaysAsTheLoudest) {
    Profile.SettingsBlock.musicVolume = 128;
    PlayMusic("A.MUZ");
    Service(40);
    EXPECT_EQ(M(6).volume, 128);
    EXPECT_EQ(LastVolume(6), 0);
}

TEST_F(MusicManagerTest, SelectedMusicByMode) {
    std::strcpy(LevelMusic.LevelMusicNameA, "LA.MUZ");
    std::strcpy(LevelMusic.LevelMusicNameB, "LB.MUZ");
    struct {
        int mode;
        const char* requested;
    } cases[] = {{0, "LA.MUZ"}, {1, "LB.MUZ"}, {2, ""}};
    for (const auto& c : cases) {
        ResetMusicChannels();
        Profile.SettingsBlock.musicMode = c.mode;
        PlaySelectedMusic();
        EXPECT_EQ(Profile.MusicModePlaying, c.mode);
        EXPECT_STREQ(M(6).requestedName, c.requested) << c.mode;
        EXPECT_STREQ(M(5).requestedName, "") << c.mode;
    }
    LevelMusic.LevelMusicNameA[0] = 0;
    LevelMusic.LevelMusicNameB[0] = 0;
}

TEST_F(MusicManagerTest, LongNamesAreCut) {
    std::string longName(80, 'X');
    longName += ".PCM";
    PlayMusic(longName.c_str());
    EXPECT_EQ(std::strlen(M(6).requestedName), 63u);
    char out[kMusicNameSize];
    MusicFileName("AB.PCM.PCM", out);
    EXPECT_STREQ(out, "AB.MUZ.PCM");
}

TEST_F(MusicManagerTest, PauseAllSoundsLeavesMusicAlone) {
    PlayMusic("A.MUZ");
    Service(2);
    std::vector<uint8_t> pcm(8820, 0x10);
    ASSERT_EQ(SampleCreateBuffer(7, pcm.data(), uint32_t(pcm.size()),
                                 SoundMono | SoundVolumeControl | SoundLoops, 44100),
              0);
    ASSERT_EQ(SampleCreateBuffer(8, pcm.data(), uint32_t(pcm.size()),
                                 SoundMono | SoundVolumeControl, 44100),
              0);
    ASSERT_EQ(SamplePlay(7, 100, 128, 0), 0);
    PauseAllSounds();
    EXPECT_EQ(SoundGetStatus(kSampleChannel | 7), SoundPaused);
    EXPECT_EQ(SoundGetStatus(kSampleChannel | 8), 0);
    EXPECT_TRUE(Playing(6));
    ResumeAllSounds();
    EXPECT_EQ(SoundGetStatus(kSampleChannel | 7), SoundPlaying);
    EXPECT_EQ(SoundGetStatus(kSampleChannel | 8), 0);
    EXPECT_TRUE(Playing(6));
}

TEST_F(MusicManagerTest, FailedStartLeavesTheManagerCarryingOn) {
    PlayMusic("NOSUCH.PCM");
    Service(2);
    EXPECT_EQ(Music.ActiveMusicChannel, 6);
    EXPECT_FALSE(Playing(6));
    Service(20);
    EXPECT_EQ(M(6).volume, 64);
    PlayMusic("A.MUZ");
    Service(2);
    EXPECT_TRUE(Playing(5));
}

// The high-score jingles of a game: each once, over the music ducked to a fifth.
TEST_F(MusicManagerTest, HighScoreJinglesPlayOncePerGameOverDuckedMusic) {
    Write("HIENTRY.MUZ", 120, -1);
    Write("HIFIRST.MUZ", 120, -1);
    EntryJinglePlayed = 0;
    TopJinglePlayed = 0;
    PlayMusic("A.MUZ");
    Service(20);
    ASSERT_EQ(M(6).volume, 64);
    auto creates = [] {
        int n = 0;
        for (const sys::AudioCall& c : sys::AudioNullCalls())
            n += c.kind == sys::AudioCallKind::Create;
        return n;
    };
    struct Step {
        void (*play)();
        int duckTicks;
    };
    for (const Step& step :
         {Step{PlayHighScoreEntryJingle, 8 * 60}, Step{PlayHighScoreTopJingle, 10 * 60}}) {
        const int before = creates();
        step.play();
        EXPECT_EQ(creates(), before + 1);
        EXPECT_TRUE(Playing(5));
        EXPECT_EQ(M(6).ducked, 1);
        EXPECT_EQ(M(6).duckTicks, step.duckTicks);
        EXPECT_EQ(M(6).duckLevel, 64 / 5);
        step.play();  // once per game
        EXPECT_EQ(creates(), before + 1);
        Service(60);
        EXPECT_EQ(M(6).volume, 64 / 5);
        EXPECT_TRUE(Playing(5));
        EXPECT_TRUE(Playing(6));
    }
    EXPECT_EQ(EntryJinglePlayed, 1);
    EXPECT_EQ(TopJinglePlayed, 1);
    EntryJinglePlayed = 0;
    TopJinglePlayed = 0;
}

// Broken loose files through the game's own path: requested by name, started by the service,
// refilled by the pump and heard through the mixer, one logic call at a time for 40 seconds.
TEST_F(MusicManagerTest, TheBossKeySilencesAndPausesTheMusicAndGivesItBack) {
    PlayMusic("A.PCM");
    Service(20);
    ASSERT_EQ(Music.ActiveMusicChannel, 6);
    ASSERT_TRUE(Playing(6));
    ASSERT_EQ(M(6).volume, 64);
    AppState = kStatePlaying;
    EnterBossKey();
    EXPECT_EQ(LastVolume(6), SoundVolumeToBuffer(0));
    EXPECT_TRUE(SoundGetStatus(6) & SoundPaused);
    EXPECT_EQ(SoundGetStatus(5), 0) << "a silent channel has nothing to pause";
    // The boss-key state services no music.
    LeaveBossKey();
    EXPECT_TRUE(Playing(6));
    EXPECT_EQ(LastVolume(6), SoundVolumeToBuffer(64)) << "the channel's own volume";
    EXPECT_EQ(AppState, kStatePlaying);
    AppState = 0;
    WorldFrozen = 0;
}

TEST_F(MusicManagerTest, TruncatedAndCorruptPiecesPlaySilenceWithoutAHang) {
    qftool::PcmAudio pcm;
    std::vector<uint8_t> mp3;
    std::string error;
    ASSERT_TRUE(qftool::SynthesiseTune("120|C5/4,E5/4,G5/4,C6/4|C3/8", &pcm, &error)) << error;
    ASSERT_TRUE(qftool::EncodeMusicMp3(pcm, &mp3, &error)) << error;
    auto piece = [&](int loopFrame) {
        std::vector<uint8_t> muz;
        EXPECT_TRUE(qftool::BuildMuz(mp3, loopFrame, &muz, &error)) << error;
        return muz;
    };
    const std::vector<uint8_t> once = piece(-1);
    const std::vector<uint8_t> looping = piece(0);
    const size_t middle = kMuzHeaderSize + (looping.size() - kMuzHeaderSize) / 2;
    auto cut = [](std::vector<uint8_t> muz, size_t size) {
        muz.resize(size);
        return muz;
    };
    std::vector<uint8_t> garbage = looping;
    std::minstd_rand noise(7);
    for (size_t i = kMuzHeaderSize; i < garbage.size(); ++i) garbage[i] = uint8_t(noise() >> 8);
    // The frame header nearest the middle loses its sync.
    size_t frame = 0;
    while (frame + 4 <= mp3.size() && kMuzHeaderSize + frame < middle) {
        const uint32_t h = uint32_t(mp3[frame]) << 24 | uint32_t(mp3[frame + 1]) << 16 |
                           uint32_t(mp3[frame + 2]) << 8 | mp3[frame + 3];
        ASSERT_GT(MuzFrameSize(h), 0);
        frame += size_t(MuzFrameSize(h));
    }
    std::vector<uint8_t> corrupt = looping;
    corrupt[kMuzHeaderSize + frame] ^= 0xFF;

    struct Case {
        const char* what;
        std::vector<uint8_t> bytes;
        bool heardFirst;  // in the first two seconds
        bool heardLast;   // in the last ten
    };
    const Case cases[] = {
        {"header only", cut(looping, kMuzHeaderSize), false, false},
        {"header and half a frame", cut(looping, kMuzHeaderSize + 200), false, false},
        {"scrambled stream", garbage, false, false},
        {"cut inside a frame, played once", cut(once, middle + 100), true, false},
        // What there is loops: a pass ends where the file does.
        {"cut inside a frame, looping", cut(looping, middle + 100), true, true},
        {"corrupt frame, looping", corrupt, true, false},
    };
    constexpr int kCalls = 40 * 60;
    constexpr int kCallFrames = 735;  // 1/60 s of output
    std::vector<int16_t> out(2 * kCallFrames);
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        std::ofstream(dir / "BROKEN.MUZ", std::ios::binary)
            .write(reinterpret_cast<const char*>(c.bytes.data()), std::streamsize(c.bytes.size()));
        ResetMusicChannels();
        PlayMusic("BROKEN.PCM");
        int peakFirst = 0;
        int peakLast = 0;
        for (int call = 0; call < kCalls; ++call) {
            Service();
            sys::AudioMix(out.data(), kCallFrames);
            if (call % 3 == 2) SoundPumpTick();  // the 50 ms pump
            int peak = 0;
            for (int16_t v : out) peak = std::max(peak, std::abs(int(v)));
            if (call < 2 * 60) peakFirst = std::max(peakFirst, peak);
            if (call >= kCalls - 10 * 60) peakLast = std::max(peakLast, peak);
        }
        EXPECT_EQ(peakFirst > 64, c.heardFirst) << peakFirst;
        EXPECT_EQ(peakLast > 64, c.heardLast) << peakLast;
        // Whatever it played, it stops and gives everything back.
        StopMusic();
        Service(20);
        EXPECT_FALSE(Playing(5));
        EXPECT_FALSE(Playing(6));
        EXPECT_EQ(SoundStreamTable[6].deviceBuffer, 0);
        EXPECT_EQ(SoundStreamTable[6].fileSlot, -1);
    }
}

}  // namespace
