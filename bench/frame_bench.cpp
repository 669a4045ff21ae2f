// One full frame of a full level at 800 x 600 on the null back ends: the render callback in
// the play state plus one play step of the logic (also with all five star fields playing over
// it), and the scene drawing and the element update alone, against memcpy of one 800 x 600 x 2
// frame.
#include <benchmark/benchmark.h>

#include <cstdio>
#include <cstring>
#include <filesystem>
#include <string>
#include <vector>

#include "game/element_update.h"
#include "game/hit_tests.h"
#include "game/level_flow.h"
#include "game/level_start.h"
#include "game/logic_step.h"
#include "game/render_frame.h"
#include "game/scene_draw.h"
#include "game/star_fields.h"
#include "graphics/display.h"
#include "graphics/sprite.h"
#include "level/actors.h"
#include "level/elements.h"
#include "level/level_layers.h"
#include "level/level_resources.h"
#include "net/session.h"
#include "platform/file_table.h"
#include "platform/game_random.h"
#include "platform/pak_archive.h"
#include "platform/startup.h"
#include "qftool/art.h"
#include "qftool/image_writers.h"
#include "qftool/pak_tool.h"
#include "qftool/scene_builder.h"
#include "qftool/star_path_tool.h"
#include "sys/backend.h"
#include "sys/video.h"

namespace {

constexpr int kW = 800;
constexpr int kH = 600;
constexpr int kLayers = 30;
constexpr int kElements = kSpriteTableSize;  // every sprite slot in use
constexpr int kActors = 16;
constexpr int kFrameBase = 100;
constexpr int kSmokeFrameBase = 200;
constexpr int kSnowFrame = 220;

std::vector<uint8_t> DecalPicture() {
    // A 32 x 32 blend picture: palette level 16 everywhere.
    std::vector<uint8_t> p(516 + 32 * 32, 0);
    p[0] = 32;
    p[2] = 32;
    p[4 + 2 * 1] = 16;
    for (size_t i = 516; i < p.size(); ++i) p[i] = 1;
    return p;
}

struct Level {
    std::vector<uint8_t> decal = DecalPicture();

    Level() {
        sys::SetBackend(sys::Backend::Null);
        sys::NullVideoReset();
        GameSrand(3);
        InitDisplay(nullptr, nullptr);
        CreateDisplay(1, kW, kH, 16, 1024, 1024, 0);
        ScreenWidth = kW;
        ScreenHeight = kH;
        ViewOffsetX = (1024 - kW) / 2;
        ViewOffsetY = (1024 - kH) / 2;
        ScrollWidth = 1536;
        ScrollHeight = 1024;
        SinglePlayerFlag = 1;
        LevelNumber = 5;
        AppState = StatePlaying;

        // 30 layers of 6 x 4 keyed tiles, half of each tile transparent: 720 surfaces.
        int slot = 0;
        for (int i = 0; i < kLayers; ++i)
            slot = qftool::PutSceneLayer(i, 99 - 3 * i, static_cast<uint16_t>(0x0841 * (i + 1)), slot,
                                         6, 4, 256, 256, -256, -200, true);
        MainLayer = kLayers - 1;

        // 800 elements of 64 x 64 frames over the depths, about half of them on screen.
        for (int a = 0; a < kActors; ++a)
            qftool::PutSceneFrame(kFrameBase + a, static_cast<uint16_t>(0xF800 + 37 * a), 64, 64, true);
        for (int e = 0; e < kElements; ++e) {
            const int depth = 5 + GameRand() % 90;
            const float s = (100 - depth) / 200.0f + 0.2f;
            const float reach = 2.0f * (kW / 2) / s;
            const float x = static_cast<float>(GameRand() % 2000) / 2000.0f * 2.0f * reach - reach;
            const float y = static_cast<float>(GameRand() % 2000) / 2000.0f * 2.0f * (kH / 2) / s -
                            (kH / 2) / s;
            ActorDefs[static_cast<size_t>(e % kActors)].FlyFrameCount = 0;
            qftool::PutSceneElement(e, e % kActors, kFrameBase + e % kActors, ActionFly, depth, x, y,
                                    slot + e, 64, true);
        }
        // The smoke sprite: the last element becomes the BURNSMOKE holder with 10 frames.
        ActorDef& smoke = ActorDefs[kActors];
        for (int f = 0; f < 10; ++f) {
            qftool::PutSceneFrame(kSmokeFrameBase + f, 0x8410, 24, 24, true);
            smoke.FlyFrames[static_cast<size_t>(f)] = static_cast<int16_t>(kSmokeFrameBase + f);
        }
        smoke.FlyFrameCount = 10;
        Elements[kElements - 1].actorIndex = kActors;
        Elements[kElements - 1].actionState = ActionBurnSmoke;
        SmokeSpriteSet = 1;
        // Snow on, its flakes spread over the view.
        qftool::PutSceneFrame(kSnowFrame, 0xFFFF, 4, 4);
        SnowSpriteSlot = 0;
        SnowSpriteFrame = kSnowFrame;
        SnowOnScene = 1;
        InitSnow();
        for (SnowPlane& p : SnowPlanes)
            for (SnowFlake& f : p.flake) f.x = (GameRand() % 1200 - 600) * 10;
        // Detail level 6.
        LayerDrawFlagOn = 1;
        LayerDrawFlagAlways = 1;
        AlphaSpritesEnabled = 1;
        for (int k = 0; k < 9; ++k) DecalFlashFrames[static_cast<size_t>(k)] = decal.data();
        Rearm();
    }

    // Smoke and decals live a few dozen steps: keep 50 and 20 of them going.
    void Rearm() {
        for (int k = 0; k < kSmokePuffCount; ++k) {
            SmokePuff& p = SmokePuffs[static_cast<size_t>(k)];
            if (p.life < 0) p = SmokePuff{GameRand() % 600 - 300, GameRand() % 400 - 200, 50, 0, 0, 9};
        }
        for (int k = 0; k < ImpactDecalCount; ++k) {
            ImpactDecal& d = ImpactDecals[static_cast<size_t>(k)];
            d.inUse = 1;
            d.kind = DecalKindHole;
            d.firstFrame = 3;
            d.layer = k;
            d.shotX = 40 * k;
            d.shotY = 30 * k;
            d.colour = 0x8410;
            d.surfaceSlot = -1;
        }
    }
};

Level& TheLevel() {
    static Level level;
    return level;
}

void BM_Memcpy800x600(benchmark::State& state) {
    std::vector<uint16_t> a(static_cast<size_t>(kW) * kH, 1), b(a.size());
    for (auto _ : state) {
        std::memcpy(b.data(), a.data(), a.size() * 2);
        benchmark::DoNotOptimize(b.data());
        benchmark::ClobberMemory();
    }
    state.SetBytesProcessed(static_cast<int64_t>(state.iterations()) * 960000);
}
BENCHMARK(BM_Memcpy800x600);

void BM_FullFrame(benchmark::State& state) {
    Level& level = TheLevel();
    for (auto _ : state) {
        level.Rearm();
        UnlockRenderTarget();  // as after a present
        RenderFrame();
        TimerTicks = GameTick + 1;  // one step, no catch-up
        GameLogicFrame();
        benchmark::DoNotOptimize(DrawListCount);
    }
    state.counters["drawn"] = DrawListCount;
}
BENCHMARK(BM_FullFrame)->Unit(benchmark::kMicrosecond);

// The five star fields as start-up makes them, from an archive of the sample's sparkles and
// paths; they play from the middle of the view and start again once their path has ended.
struct Stars {
    Stars() {
        TheLevel();
        const std::string dir = (std::filesystem::temp_directory_path() / "qf_bench_stars").string();
        std::filesystem::create_directories(dir);
        std::vector<qftool::PakEntrySpec> entries;
        for (int k = 0; k < kStarFrameCount; ++k) {
            char name[32];
            std::snprintf(name, sizeof name, "GWIAZDKA_F%02d.B16", k + 1);
            qftool::PakEntrySpec e;
            e.name = name;
            e.data = qftool::WriteB16(qftool::DrawArt("sparkle", {{"size", "64"}, {"frame", std::to_string(k)}}));
            entries.push_back(e);
        }
        const struct {
            const char* name;
            int points, width, height, turns;
        } paths[] = {{"GWAZDKI.BIN", 240, 600, 200, 2}, {"GWAZDKI1.BIN", 180, 500, 300, 1},
                     {"GWAZDKI2.BIN", 300, 640, 120, 4}, {"GWIAZDKI1.BIN", 200, 400, 400, 3},
                     {"GWIAZDKI2.BIN", 511, 620, 260, 5}};
        for (const auto& p : paths) {
            qftool::PakEntrySpec e;
            e.name = p.name;
            e.data = qftool::StarPathFile(p.points, p.width, p.height, p.turns);
            entries.push_back(e);
        }
        qftool::WritePak(dir + "/global.pak", entries);
        SetFileBaseDirectory(dir);
        GlobalPak = OpenPak("global.pak", PakReadOnlyFlags);
        InitStarFields();
        Restart();
    }
    void Restart() {
        for (int i = 0; i < StarFieldCount; ++i) StarFields[static_cast<size_t>(i)].StarFieldRestart(60 + 20 * i, 100 + 40 * i);
    }
    // A field whose path has ended and whose stars are all gone starts again.
    void Rearm() {
        for (int i = 0; i < StarFieldCount; ++i) {
            StarField& f = StarFields[static_cast<size_t>(i)];
            if (f.pathIndex + 1 < f.pathLength) continue;
            bool gone = true;
            for (int g = 0; g < f.groups; ++g)
                for (int s = 0; s < f.starsPerGroup; ++s)
                    gone = gone && f.stars[static_cast<size_t>(g)][static_cast<size_t>(s)].state == kStarGone;
            if (gone) f.StarFieldRestart(60 + 20 * i, 100 + 40 * i);
        }
    }
};

void BM_FullFrameWithStars(benchmark::State& state) {
    Level& level = TheLevel();
    static Stars stars;
    for (auto _ : state) {
        level.Rearm();
        stars.Rearm();
        UnlockRenderTarget();  // as after a present
        RenderFrame();
        TimerTicks = GameTick + 1;  // one step, no catch-up
        GameLogicFrame();
        benchmark::DoNotOptimize(DrawListCount);
    }
    int live = 0;
    for (const StarField& f : StarFields)
        for (int g = 0; g < f.groups; ++g)
            for (int s = 0; s < f.starsPerGroup; ++s) live += f.playing && f.stars[static_cast<size_t>(g)][static_cast<size_t>(s)].state != kStarGone;
    state.counters["drawn"] = DrawListCount;
    state.counters["stars"] = live;
}
BENCHMARK(BM_FullFrameWithStars)->Unit(benchmark::kMicrosecond);

void BM_DrawPlayScene(benchmark::State& state) {
    Level& level = TheLevel();
    for (auto _ : state) {
        level.Rearm();
        DrawPlayScene();
        benchmark::DoNotOptimize(DrawListCount);
    }
    state.counters["drawn"] = DrawListCount;
}
BENCHMARK(BM_DrawPlayScene)->Unit(benchmark::kMicrosecond);

void BM_UpdateAllElements(benchmark::State& state) {
    TheLevel();
    for (auto _ : state) {
        GameTick += 1;
        FrameAdvanced = 1;
        UpdateAllElements();
        benchmark::DoNotOptimize(Elements[0].x);
    }
}
BENCHMARK(BM_UpdateAllElements)->Unit(benchmark::kMicrosecond);

}  // namespace

BENCHMARK_MAIN();
