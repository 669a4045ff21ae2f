#include <string>

#include "game/level_flow.h"
#include "game/level_load.h"
#include "game/level_start.h"
#include "game/logic_step.h"
#include "game/render_frame.h"
#include "game/tuning_file.h"
#include "graphics/display.h"
#include "graphics/frame_pacing.h"
#include "graphics/surface_slot.h"
#include "level/content_errors.h"
#include "level/elements.h"
#include "level_fixture.h"
#include "platform/timers.h"
#include "platform/window_proc.h"
#include "qftool/layer_tool.h"
#include "qftool/wav_writer.h"
#include "sound/music_stream.h"
#include "sound/sound_engine.h"
#include "sys/audio.h"
#include "sys/audio_manual.h"
#include "sys/timer.h"
#include "sys/timer_manual.h"
#include "sys/video.h"
#include "sys/video_manual.h"

namespace {

class LevelLoaderTest : public LevelFixture {};

TEST_F(LevelLoaderTest, MusicNamesByModeLevelAndBonusOrigin) {
    struct Case {
        int mode, level, fromArcade;
        const char* musicA;
    } cases[] = {
        {0, 5, 0, "LEVEL05.MUZ"},   {1, 5, 0, "LEVEL05C.MUZ"},  {1, 21, 1, "LEVEL05.MUZ"},
        {1, 21, 0, "LEVEL05C.MUZ"}, {0, 20, 0, "LEVEL05C.MUZ"}, {0, 20, 1, "LEVEL05.MUZ"},
    };
    for (const Case& c : cases) {
        GameMode = c.mode;
        LevelNumber = c.level;
        BonusFromArcade = static_cast<uint8_t>(c.fromArcade);
        MakeLevelFileNames("LEVEL05");
        EXPECT_STREQ(LevelMusic.LevelMusicNameA, c.musicA)
            << c.mode << " " << c.level << " " << c.fromArcade;
        EXPECT_STREQ(LevelMusic.LevelMusicNameB, "LEVEL05B.MUZ");
        EXPECT_STREQ(LevelPakName, "LEVEL05.PAK");
        EXPECT_STREQ(LevelCfgName, "LEVEL05.CFG");
    }
}

TEST_F(LevelLoaderTest, OverlongBaseNameIsFatal) {
    std::string base(59, 'L');  // "%sB.MUZ" would need 64 characters
    EXPECT_FATAL(MakeLevelFileNames(base.c_str()), kNameTooLong.exitCode);
    MakeLevelFileNames(std::string(58, 'L').c_str());
    EXPECT_EQ(std::string(LevelMusic.LevelMusicNameB).size(), 63u);
}

TEST_F(LevelLoaderTest, RepeatFactorsForEveryOptionAndClientCount) {
    struct Case {
        int option2, option4, clients;
        float object, net;
    } cases[] = {
        {0, 0, 1, 0.5f * 2.0f, 1.0f}, {1, 1, 2, 0.7f * 3.0f, 2.0f},  {2, 2, 3, 1.0f * 4.0f, 3.0f},
        {3, 3, 0, 0.7f * 3.0f, 2.0f}, {-1, 7, 4, 0.7f * 3.0f, 2.0f},
    };
    for (const Case& c : cases) {
        option2_ = c.option2;
        option4_ = c.option4;
        clients_ = c.clients;
        SetRepeatFactors();
        EXPECT_FLOAT_EQ(ObjectRepeatFactor, c.object) << c.option2 << " " << c.clients;
        EXPECT_FLOAT_EQ(NetRepeatFactor, c.net) << c.option4;
    }
}

TEST_F(LevelLoaderTest, LoadServesBothRequestsAndLoadsFramesInScriptOrder) {
    WriteLevel("LEVEL05",
               "[ACTORS]\nNAME = A\nFRAMES =\nONE.SPR\nTWO.SPR\nEND\nRECIPE FLY = 1 0 END\nEND\n",
               {PakEntry("ONE.SPR", SolidSpr(3, 3, 5)), PakEntry("TWO.SPR", SolidSpr(4, 2, 3))});
    LoadLevelTables("LEVEL05");
    EXPECT_EQ(SpawnElementsPending, 0);
    EXPECT_EQ(BuildLayersPending, 0);
    EXPECT_EQ(LevelSurfacesReady, 1);
    EXPECT_EQ(LevelLoaded, 1);
    EXPECT_EQ(LevelPak, -1);
    EXPECT_EQ(LoadingProgressNames, (std::vector<std::string>{"ONE.SPR", "TWO.SPR"}));
    ASSERT_EQ(ActorCount, 1);
    EXPECT_EQ(Actor(0).FlyFrameCount, 2);
    EXPECT_EQ(Actor(0).FlyFrames[0], 1);
    EXPECT_EQ(Actor(0).FlyFrames[1], 0);
}

// The render callback serves the spawn request before the layer request, each once.
int SpawnServedAt = -1;
int PumpCalls = 0;
void CountingPump() {
    ++PumpCalls;
    if (SpawnElementsPending && PumpCalls < 3) return;  // frames that present nothing
    if (SpawnElementsPending) SpawnServedAt = PumpCalls;
    DirectLevelPump();
}

TEST_F(LevelLoaderTest, LoadPumpsUntilEachRequestIsServed) {
    WriteLevel("LEVEL05", "");
    PumpCalls = 0;
    LevelLoadPump = CountingPump;
    LoadLevelTables("LEVEL05");
    EXPECT_EQ(SpawnServedAt, 3);
    EXPECT_EQ(PumpCalls, 4);
}

TEST_F(LevelLoaderTest, ResetKeepsOnlyTheGlobalSounds) {
    OpenGlobal({PakEntry("G1.WAV", {1}), PakEntry("G2.WAV", {2}), PakEntry("L1.WAV", {3})});
    LoadSound(Startup.GlobalPak, "G1.WAV");
    LoadSound(Startup.GlobalPak, "G2.WAV");
    FirstLevelSoundId = NextSoundId;
    LoadSound(Startup.GlobalPak, "L1.WAV");
    TrackLevelBlock(new uint8_t[4]);
    ResetLevelData();
    EXPECT_EQ(NextSoundId, 3);
    EXPECT_EQ(HighestSoundId, 0);
    EXPECT_EQ(LevelBlockCount, 0);
    // The global sounds' names are forgotten: a level naming one loads its own copy.
    EXPECT_EQ(FindLevelSound("G1.WAV"), -1);
    EXPECT_EQ(LoadSound(Startup.GlobalPak, "G1.WAV"), 3);
}

TEST_F(LevelLoaderTest, LoadingALevelTwiceAndABAGiveIdenticalDumps) {
    // DIR and DIRGLOBAL frames, a global actor file with its own sizes, model frames with a
    // further size, a tint and recipes of two kinds.
    std::string scriptA =
        "[ACTORS]\nTAKEGLOBALACTOR = birds 20\nNAME = KC_PA\nCENTER = 4 5\nBGCOLOR = 255 0 0 10\n"
        "DIR = GFX\\x\nFRAMES =\nONE.SPR\nTWO.SPR\nEND\nDIRGLOBAL = SHARED\\x\nFRAMES "
        "=\nG.SPR\nEND\n"
        "RECIPE INS TEMPO 50 = 0 1 -1 2 END\nRECIPE DED GLASS 3 = 1 END\n"
        "NAME = M\nMODELFRAMES 50 =\nM??.SPR\nEND\nMARGEFRAMES 25\nRECIPE FLY = 0 1 END\nEND\n";
    std::string scriptB =
        "[ACTORS]\nNAME = B\nPOSITION = 3 4\nFLYLEVEL = 7\nMODELFRAMES 50 =\nM??.SPR\nEND\nEND\n";
    OpenGlobal(
        {TextEntry(
             "BIRDS\\ACTOR.TXT",
             "NAME = KC_P??\nTAKESCALE = 1 2\nDIRGLOBAL = BIRDS\\x\nFRAMES =\nB??.SPR\nEND\nEOA\n"),
         PakEntry("BIRDS\\B20.SPR", SolidSpr(8, 6, 5)),
         PakEntry("SHARED\\G.SPR", SolidSpr(2, 7, 3))});
    WriteLevel(
        "A1", scriptA,
        {PakEntry("GFX\\ONE.SPR", SolidSpr(3, 3, 5)), PakEntry("GFX\\TWO.SPR", SolidSpr(4, 2, 5)),
         PakEntry("M50.SPR", SolidSpr(6, 6, 5)), PakEntry("M25.SPR", SolidSpr(3, 3, 5))});
    WriteLevel("B2", scriptB, {PakEntry("M50.SPR", SolidSpr(5, 5, 5))});
    std::string first = Dump("A1");
    EXPECT_EQ(Dump("A1"), first);
    std::string b = Dump("B2");
    EXPECT_NE(b, first);
    EXPECT_EQ(Dump("A1"), first);
    for (const char* expected :
         {"ACTOR 0 Name=\"KC_P20\"", "ACTOR 1 Name=\"KC_PA\"", "ACTOR 2 Name=\"M\"",
          "INSENTRY 1.0.2 frame=-2", "ModelFrameCount=1 ", "FlyFrames=[4,5]",
          "FRAME 0 owned=1 bytes=43 width=8 height=6",
          "FRAME 3 owned=1 bytes=44 width=2 height=7 FrameHotspotX=4 FrameHotspotY=5",
          "FRAME 5 owned=1 bytes=43 width=3 height=3"}) {
        EXPECT_NE(first.find(expected), std::string::npos) << expected << "\n" << first;
    }
    EXPECT_EQ(first.find("FRAME 6 "), std::string::npos) << first;
    EXPECT_NE(b.find("FlyLevel=7"), std::string::npos);
}

TEST_F(LevelLoaderTest, DumpLinesAreOneRecordEach) {
    OpenGlobal({PakEntry("HIT.WAV", {1})});
    WriteLevel("LEVEL05", "[ACTORS]\nNAME = a\nSOUND HIT =\nhit.wav 5 6\nEND\nEND\n");
    std::string dump = Dump("LEVEL05");
    std::istringstream lines(dump);
    std::string line;
    std::vector<std::string> tables;
    while (std::getline(lines, line)) tables.push_back(line.substr(0, line.find(' ')));
    EXPECT_EQ(tables, (std::vector<std::string>{"DUMP", "LEVEL", "SOUND", "ACTOR", "SOUNDLIST",
                                                "PARAMS", "CHNR", "CHIDX"}));
    EXPECT_NE(dump.find("SOUND 1 name=\"HIT.WAV\""), std::string::npos) << dump;
    EXPECT_NE(dump.find("SOUNDLIST 0.1 kind=HIT ids=[1] p1=[5] p2=[6]"), std::string::npos) << dump;
    EXPECT_NE(dump.find("ObjectRepeatFactor=2.0999999"), std::string::npos) << dump;
}

// The sound device is open and every channel the load touches plays something.
class LevelLoaderSoundTest : public LevelLoaderTest {
protected:
    void SetUp() override {
        LevelLoaderTest::SetUp();
        sys::AudioNullFailOpen(0);
        if (!Timers.TimersInitialised) InitTimers();
        ASSERT_EQ(SoundInit(nullptr, 44100), 0);
        ASSERT_EQ(StopTimer(0), 0);  // the test is the pump
        pcm_ = qftool::WavPcmBytes(std::vector<int16_t>(4096, 3000));
    }
    void TearDown() override {
        SoundShutdown();
        sys::AudioNullClearCalls();
        LevelLoaderTest::TearDown();
    }
    void PlayEverywhere() {
        for (int slot : kSlots) {
            ASSERT_EQ(SampleCreateBuffer(slot, pcm_.data(), static_cast<uint32_t>(pcm_.size()),
                                         SoundVolumeControl | SoundPanControl | SoundMono, 44100),
                      0);
            ASSERT_EQ(SamplePlay(slot, 100, 128, 0), 0);
        }
        for (int channel = 1; channel <= 6; ++channel) {
            ASSERT_EQ(StreamStart(channel, pcm_.data(), static_cast<uint32_t>(pcm_.size()), 0,
                                  static_cast<uint32_t>(pcm_.size()),
                                  SoundMono | SoundVolumeControl, 44100, 100, 128),
                      0)
                << channel;
        }
    }
    static bool SamplePlaying(int slot) {
        return sys::AudioIsPlaying(SampleSlotTable[slot].deviceBuffer) == 1;
    }
    static bool StreamPlaying(int channel) { return SoundStreamTable[channel].deviceBuffer != 0; }

    static constexpr int kSlots[] = {1, 77, 199};
    std::vector<uint8_t> pcm_;
};

TEST_F(LevelLoaderSoundTest, LoadStopsEverySampleAndStreamAndTheMusicUnlessTheMenuScene) {
    struct Case {
        const char* base;
        bool musicKeepsPlaying;
    } cases[] = {{"LEVEL05", false}, {"LEVEL12", true}, {"MENU12X", true}, {"LEVEL1_2", false}};
    for (const Case& c : cases) {
        WriteLevel(c.base, "");
        PlayEverywhere();
        LoadLevel(c.base);
        for (int slot : kSlots) {
            EXPECT_FALSE(SamplePlaying(slot)) << c.base << " slot " << slot;
            // Stopped, not freed: the slots below the level's first id are global sounds.
            EXPECT_NE(SampleSlotTable[slot].deviceBuffer, 0);
        }
        for (int channel = 1; channel <= 4; ++channel)
            EXPECT_FALSE(StreamPlaying(channel)) << c.base << channel;
        EXPECT_EQ(StreamPlaying(5), c.musicKeepsPlaying) << c.base;
        EXPECT_TRUE(StreamPlaying(6)) << c.base;
        for (int channel = 5; channel <= 6; ++channel) StreamFree(channel);
    }
}

// The deferred steps through the real pacing on the null display: the logic call loads the
// level, the pump runs a nested FrameTick, and the render callback after a present serves
// each request.
int PacedPumps = 0;
int PacedLoads = 0;
void PacedPump() {
    ++PacedPumps;
    sys::AdvanceManualClock(sys::kNanosecondsPerSecond / 60);
    DefaultLevelPump();
}
void LoadOnFirstLogicCall() {
    if (PacedLoads++ == 0) LoadLevelTables("LEVEL05");
}

TEST_F(LevelLoaderTest, DeferredStepsRunInTheRenderCallbackUnderRealPacing) {
    // A complete level: a layer of two tiles, an actor and two objects of it.
    const qftool::RgbaImage layer{300, 4, std::vector<uint8_t>(300 * 4 * 4, 255)};
    WriteLevel("LEVEL05",
               "[LAYERS]\n0 0 0\nMAIN.LAY 16 16 0 TOP X NO_COLLISION\n[ACTORS]\nNAME = A\nFRAMES "
               "=\nONE.SPR\nEND\n"
               "RECIPE FLY = 0 END\nEND\n[LEVEL]\nOBJECT one\nACTOR = A\nACTION = FLY\nOBJECT "
               "two\nACTOR = A\nEND\n",
               {PakEntry("ONE.SPR", SolidSpr(3, 3, 5)),
                PakEntry("MAIN.LAY", qftool::WriteLayerImage(layer))});
    sys::NullVideoReset();
    sys::ResetManualClock();
    Timers.TscTicksPerSecond = static_cast<int64_t>(sys::kNanosecondsPerSecond);
    ASSERT_EQ(InitDisplay(nullptr, nullptr), 0);
    ASSERT_EQ(CreateDisplay(1, 640, 480, 16, 1024, 1024, 0), 0);
    PacingDisplay = DefaultPacingDisplayHooks();
    PostPresentCallback = RenderFrame;
    FrameCallback = LoadOnFirstLogicCall;
    SetFrameRate(60);
    MainWindow.AppActive = 1;
    AppState = kStateLoading;
    LevelLoadPending = 1;
    Pacing.LoadingPacing = 1;
    LevelLoadPump = PacedPump;
    PacedPumps = PacedLoads = 0;
    for (int i = 0; i < 10 && PacedLoads == 0; ++i) {
        sys::AdvanceManualClock(sys::kNanosecondsPerSecond / 60);
        FrameTick();
    }
    EXPECT_GE(PacedLoads, 1);
    EXPECT_EQ(SpawnElementsPending, 0);
    EXPECT_EQ(BuildLayersPending, 0);
    EXPECT_EQ(LevelSurfacesReady, 1);
    EXPECT_EQ(LevelLoaded, 1);
    ASSERT_EQ(ActorCount, 1);
    EXPECT_EQ(ElementCount, 2);
    EXPECT_EQ(ElementSurfaceCount, 2);
    EXPECT_EQ(LevelSurfaceCount, 4);
    // Loading pacing presents every second period: each request waits for a present.
    EXPECT_GE(PacedPumps, 2);
    EXPECT_EQ(PacingFlags.DisplayBusy, 0);

    LevelLoadPending = 0;
    Pacing.LoadingPacing = 0;
    AppState = 0;
    FrameCallback = nullptr;
    PostPresentCallback = NoPostPresent;
    ShutdownDisplay();
    for (SurfaceSlot& slot : SurfaceTable) slot.Release();
    sys::NullVideoReset();
    sys::ResetManualClock();
}

}  // namespace
