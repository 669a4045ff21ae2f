// The game's level loading driver over the level's loader: its pump until each request is
// served, the sounds a load stops, and the deferred steps in the render callback.
#include "game/level_load.h"

#include <string>

#include "game/app_state.h"
#include "game/game_level_fixture.h"
#include "game/level_flow.h"
#include "game/level_start.h"
#include "game/render_frame.h"
#include "graphics/display.h"
#include "graphics/frame_pacing.h"
#include "graphics/surface_slot.h"
#include "level/elements.h"
#include "platform/timers.h"
#include "platform/window_proc.h"
#include "qftool/layer_tool.h"
#include "qftool/wav_writer.h"
#include "sound/music_stream.h"
#include "sound/sound_engine.h"
#include "sys/audio.h"
#include "sys/audio_manual.h"
#include "sys/timer_manual.h"
#include "sys/video_manual.h"

namespace {

class LevelLoaderTest : public GameLevelFixture {};

// The render callback serves the spawn request before the layer request, each once.
int SpawnServedAt = -1;
int PumpCalls = 0;
void CountingPump() {
    ++PumpCalls;
    if (LevelLoader.SpawnElementsPending && PumpCalls < 3) return;  // frames that present nothing
    if (LevelLoader.SpawnElementsPending) SpawnServedAt = PumpCalls;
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
    App.AppState = kStateLoading;
    LevelFlow.LevelLoadPending = 1;
    Pacing.LoadingPacing = 1;
    LevelLoadPump = PacedPump;
    PacedPumps = PacedLoads = 0;
    for (int i = 0; i < 10 && PacedLoads == 0; ++i) {
        sys::AdvanceManualClock(sys::kNanosecondsPerSecond / 60);
        FrameTick();
    }
    EXPECT_GE(PacedLoads, 1);
    EXPECT_EQ(LevelLoader.SpawnElementsPending, 0);
    EXPECT_EQ(LevelLoader.BuildLayersPending, 0);
    EXPECT_EQ(LevelLoader.LevelSurfacesReady, 1);
    EXPECT_EQ(LevelLoader.LevelLoaded, 1);
    ASSERT_EQ(ActorTables.ActorCount, 1);
    EXPECT_EQ(ElementTables.ElementCount, 2);
    EXPECT_EQ(LevelLoader.ElementSurfaceCount, 2);
    EXPECT_EQ(LevelLoader.LevelSurfaceCount, 4);
    // Loading pacing presents every second period: each request waits for a present.
    EXPECT_GE(PacedPumps, 2);
    EXPECT_EQ(PacingFlags.DisplayBusy, 0);

    LevelFlow.LevelLoadPending = 0;
    Pacing.LoadingPacing = 0;
    App.AppState = 0;
    FrameCallback = nullptr;
    PostPresentCallback = NoPostPresent;
    ShutdownDisplay();
    for (SurfaceSlot& slot : SurfaceTable) slot.Release();
    sys::NullVideoReset();
    sys::ResetManualClock();
}

}  // namespace
