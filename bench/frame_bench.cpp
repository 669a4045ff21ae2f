// One full frame of a full level at 800 x 600 on the null back ends: the render callback in
// the play state plus one play step of the logic, and the scene drawing and the element update
// alone, against memcpy of one 800 x 600 x 2 frame. Argument 1: a quarter of the elements are
// recipe objects and shot-driven props instead of flyers. The full frame's second argument puts
// all five star fields playing over the scene. BM_FullFrameHud is the full frame with the HUD of
// an arcade game drawn over it: scores, counter, bonus meter, the pause banner at rest, ten
// rising score popups, the weapon board and the bullet row, from the sample archives.
#include <benchmark/benchmark.h>

#include <algorithm>
#include <array>
#include <cstdio>
#include <cstring>
#include <filesystem>
#include <iterator>
#include <string>
#include <vector>

#include "frontend/game_hud.h"
#include "frontend/language_strings.h"
#include "frontend/menu_commands.h"
#include "frontend/screen_banner.h"
#include "frontend/weapon_panel.h"
#include "game/app_state.h"
#include "game/element_update.h"
#include "game/flight.h"
#include "game/gameplay_assets.h"
#include "game/hit_tests.h"
#include "game/level_flow.h"
#include "game/level_start.h"
#include "game/logic_step.h"
#include "game/recipe_objects.h"
#include "game/render_frame.h"
#include "game/scene_draw.h"
#include "game/star_fields.h"
#include "game/step_clocks.h"
#include "game/weapons.h"
#include "graphics/display.h"
#include "graphics/sprite.h"
#include "level/actors.h"
#include "level/elements.h"
#include "level/level_layers.h"
#include "level/level_objects.h"
#include "level/level_resources.h"
#include "net/session.h"
#include "platform/file_table.h"
#include "platform/game_random.h"
#include "platform/pak_archive.h"
#include "platform/setup_state.h"
#include "platform/window_proc.h"
#include "program/startup.h"
#include "qftool/art.h"
#include "qftool/image_writers.h"
#include "qftool/pak_tool.h"
#include "qftool/scene_builder.h"
#include "qftool/star_path_tool.h"
#include "sys/backend.h"
#include "sys/video.h"
#include "sys/video_manual.h"

namespace {

constexpr int kW = 800;
constexpr int kH = 600;
constexpr int kLayers = 30;
constexpr int kElements = kSpriteTableSize;  // every sprite slot in use
constexpr int kActors = 16;
constexpr int kFrameBase = 100;
constexpr int kSmokeFrameBase = 200;
constexpr int kSnowFrame = 220;
constexpr int kRecipeActor = kActors + 1;  // BY_SHOOT_ONE objects
constexpr int kPropActor = kActors + 2;    // the shot-driven props
constexpr int kPropEvery = 4;              // every fourth element
constexpr int kTargetsListed = 100000;
// Armed and self-playing recipe objects, then each shot-driven state.
constexpr int kPropStates[] = {
    kActionByShootOne,       kActionByShootOne,         kActionStay,
    kActionStayCycle,        kActionByShootByStep,      kActionByShootOneCycle,
    kActionByShootCycle,     kActionByShootFewCycleDec, kActionByShootSpeedupDec,
    kActionByShootDecGravity};
constexpr int kPropStateCount = static_cast<int>(std::size(kPropStates));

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
        Startup.ScreenWidth = kW;
        Startup.ScreenHeight = kH;
        Video.ViewOffsetX = (1024 - kW) / 2;
        Video.ViewOffsetY = (1024 - kH) / 2;
        CameraPosition.ScrollWidth = 1536;
        CameraPosition.ScrollHeight = 1024;
        Play.SinglePlayerFlag = 1;
        // The pointer in the middle: at an edge it would scroll the view off the elements.
        MainWindow.MouseX = kW / 2;
        MainWindow.MouseY = kH / 2;
        Play.LevelNumber = 5;
        App.AppState = kStatePlaying;

        // 30 layers of 6 x 4 keyed tiles, half of each tile transparent: 720 surfaces.
        int slot = 0;
        for (int i = 0; i < kLayers; ++i)
            slot = qftool::PutSceneLayer(i, 99 - 3 * i, static_cast<uint16_t>(0x0841 * (i + 1)),
                                         slot, 6, 4, 256, 256, -256, -200, true);
        LayerTables.MainLayer = kLayers - 1;

        // 800 elements of 64 x 64 frames over the depths, about half of them on screen.
        for (int a = 0; a < kActors; ++a)
            qftool::PutSceneFrame(kFrameBase + a, static_cast<uint16_t>(0xF800 + 37 * a), 64, 64,
                                  true);
        for (int e = 0; e < kElements; ++e) {
            const int depth = 5 + GameRand() % 90;
            const float s = (100 - depth) / 200.0f + 0.2f;
            const float reach = 2.0f * (kW / 2) / s;
            const float x = static_cast<float>(GameRand() % 2000) / 2000.0f * 2.0f * reach - reach;
            const float y = static_cast<float>(GameRand() % 2000) / 2000.0f * 2.0f * (kH / 2) / s -
                            (kH / 2) / s;
            // One FLY frame, so that the flight places the element's own frame every step.
            ActorDef& actor = ActorTables.ActorDefs[e % kActors];
            actor.FlyFrames[0] = static_cast<int16_t>(kFrameBase + e % kActors);
            actor.FlyFrameCount = 1;
            qftool::PutSceneElement(e, e % kActors, kFrameBase + e % kActors, kActionFly, depth, x,
                                    y, slot + e, 64, true);
        }
        // The smoke sprite: the last element becomes the BURNSMOKE holder with 10 frames.
        ActorDef& smoke = ActorTables.ActorDefs[kActors];
        for (int f = 0; f < 10; ++f) {
            qftool::PutSceneFrame(kSmokeFrameBase + f, 0x8410, 24, 24, true);
            smoke.FlyFrames[f] = static_cast<int16_t>(kSmokeFrameBase + f);
        }
        smoke.FlyFrameCount = 10;
        ElementTables.Elements[kElements - 1].actorIndex = kActors;
        ElementTables.Elements[kElements - 1].actionState = kActionBurnSmoke;
        SceneEffects.SmokeSpriteSet = 1;
        // Snow on, its flakes spread over the view.
        qftool::PutSceneFrame(kSnowFrame, 0xFFFF, 4, 4);
        SceneEffects.SnowSpriteSlot = 0;
        SceneEffects.SnowSpriteFrame = kSnowFrame;
        Rendering.SnowOnScene = 1;
        InitSnow();
        for (SnowPlane& p : SceneEffects.SnowPlanes)
            for (SnowFlake& f : p.flake) f.x = (GameRand() % 1200 - 600) * 10;
        // Detail level 6.
        LevelStart.LayerDrawFlagOn = 1;
        LevelStart.LayerDrawFlagAlways = 1;
        Sprites.AlphaSpritesEnabled = 1;
        for (int k = 0; k < 9; ++k) SceneEffects.DecalFlashFrames[k] = decal.data();
        BuildPropActors();
        // An arcade level ends once its TAKE list wants no more: this one asks for plenty, so
        // that every frame is one of play, not of the level's end.
        TakeEntry& take = LevelObjectTables.TakeLists[0][0];
        std::snprintf(take.name, sizeof take.name, "FLYER");
        take.wanted = take.remaining = kTargetsListed;
        LevelObjectTables.TakeListCount[0] = 1;
        SelectTakeList(0);
        Rearm();
        built.assign(ElementTables.Elements.begin(), ElementTables.Elements.begin() + kElements);
    }

    // A door-like recipe object (armed entry, a cycling recipe with commands, a jump) and a
    // prop of eight FLY frames.
    static void BuildPropActors() {
        const int f = kFrameBase;
        qftool::BuildActor(kRecipeActor)
            .recipe({f, f + 1, f + 2}, 0, 100)
            .entry(0)
            .points(20)
            .cmd(RecipeOp::SETSORT, 5)
            .entry(2)
            .cmd(RecipeOp::SEQ, 1)
            .recipe({f + 3, f + 4, f + 5, f + 6}, kInsCycle, 100)
            .entry(1)
            .cmd(RecipeOp::SETDY, 1)
            .entry(3)
            .cmd(RecipeOp::SEQ, 1)
            .recipe({f + 7, f + 8}, kInsCycle, 1200);
        qftool::BuildActor(kPropActor).fly({f, f + 1, f + 2, f + 3, f + 4, f + 5, f + 6, f + 7});
    }

    std::vector<Element> built, start;

    // Every fourth element (never the smoke holder) a prop in the state of its turn, or a
    // flyer again; the elements as they are then are the start of every frame.
    void SetProps(bool on) {
        std::copy(built.begin(), built.end(), ElementTables.Elements.begin());
        for (int e = 0; e < kElements - 1; e += kPropEvery) {
            Element& el = ElementTables.Elements[e];
            const int state = kPropStates[(e / kPropEvery) % kPropStateCount];
            el.actorIndex = static_cast<int16_t>(!on                          ? e % kActors
                                                 : state == kActionByShootOne ? kRecipeActor
                                                                              : kPropActor);
            el.actionState = static_cast<int16_t>(on ? state : kActionFly);
            el.sequenceNumber = 0;
            el.recipeFrame = 0;
            el.baseAnimationDelay = 1;
            el.flagBits = on && (e / kPropEvery) % kPropStateCount == 1 ? kFlagPlaysByItself : 0;
            el.pointsToAward = on ? 20 : 0;
            el.active = 1;
        }
        start.assign(ElementTables.Elements.begin(), ElementTables.Elements.begin() + kElements);
    }

    // Flyers leave the view within a few hundred steps: each frame starts from the same
    // elements, so that every frame draws the full scene.
    void Restart() { std::copy(start.begin(), start.end(), ElementTables.Elements.begin()); }
    void Restart(benchmark::State& state) {
        state.PauseTiming();
        Restart();
        state.ResumeTiming();
    }

    // Smoke and decals live a few dozen steps: keep 50 and 20 of them going.
    void Rearm() {
        for (int k = 0; k < kSmokePuffCount; ++k) {
            SmokePuff& p = SceneEffects.SmokePuffs[k];
            if (p.life < 0)
                p = SmokePuff{GameRand() % 600 - 300, GameRand() % 400 - 200, 50, 0, 0, 9};
        }
        for (int k = 0; k < kImpactDecalCount; ++k) {
            ImpactDecal& d = HitTests.ImpactDecals[k];
            d.inUse = 1;
            d.kind = kDecalKindHole;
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

// Sprites and layers drawn, counted each frame (the draw list is reset by the next frame).
struct DrawnCount {
    double sprites = 0, layers = 0;
    void Frame() {
        sprites += HitTests.DrawListCount;
        for (int i = 0; i < LayerTables.LayerCount; ++i) layers += LayerShown(i);
    }
    void Report(benchmark::State& state) const {
        state.counters["sprites"] = benchmark::Counter(sprites, benchmark::Counter::kAvgIterations);
        state.counters["layers"] = benchmark::Counter(layers, benchmark::Counter::kAvgIterations);
    }
};

// The five star fields as start-up makes them, from an archive of the sample's sparkles and
// paths; they play from the middle of the view and start again once their path has ended.
struct Stars {
    Stars() {
        TheLevel();
        const std::string dir =
            (std::filesystem::temp_directory_path() / "qf_bench_stars").string();
        std::filesystem::create_directories(dir);
        std::vector<qftool::PakEntrySpec> entries;
        for (int k = 0; k < kStarFrameCount; ++k) {
            char name[32];
            std::snprintf(name, sizeof name, "GWIAZDKA_F%02d.B16", k + 1);
            qftool::PakEntrySpec e;
            e.name = name;
            e.data = qftool::WriteB16(
                qftool::DrawArt("sparkle", {{"size", "64"}, {"frame", std::to_string(k)}}));
            entries.push_back(e);
        }
        const struct {
            const char* name;
            int points, width, height, turns;
        } paths[] = {{"GWAZDKI.BIN", 240, 600, 200, 2},
                     {"GWAZDKI1.BIN", 180, 500, 300, 1},
                     {"GWAZDKI2.BIN", 300, 640, 120, 4},
                     {"GWIAZDKI1.BIN", 200, 400, 400, 3},
                     {"GWIAZDKI2.BIN", 511, 620, 260, 5}};
        for (const auto& p : paths) {
            qftool::PakEntrySpec e;
            e.name = p.name;
            e.data = qftool::StarPathFile(p.points, p.width, p.height, p.turns);
            entries.push_back(e);
        }
        qftool::WritePak(dir + "/global.pak", entries);
        SetFileBaseDirectory(dir);
        Startup.GlobalPak = OpenPak("global.pak", kPakReadOnlyFlags);
        InitStarFields();
        for (int i = 0; i < kStarFieldCount; ++i) Restart(i);
    }
    static void Restart(int i) {
        StarFieldSet.StarFields[i].StarFieldRestart(60 + 20 * i, 100 + 40 * i);
    }
    // A field whose path has ended and whose stars are all gone starts again.
    void Rearm() {
        for (int i = 0; i < kStarFieldCount; ++i) {
            StarField& f = StarFieldSet.StarFields[i];
            if (f.pathIndex + 1 < f.pathLength) continue;
            bool gone = true;
            for (int g = 0; g < f.groups; ++g)
                for (int s = 0; s < f.starsPerGroup; ++s)
                    gone = gone && f.stars[g][s].state == kStarGone;
            if (gone) Restart(i);
        }
    }
    // Stars drawn this frame, over all fields.
    static int Live() {
        int live = 0;
        for (const StarField& f : StarFieldSet.StarFields)
            for (int g = 0; g < f.groups; ++g)
                for (int s = 0; s < f.starsPerGroup; ++s)
                    live += f.playing && f.stars[g][s].state != kStarGone;
        return live;
    }
};

Stars& TheStars() {
    static Stars stars;
    return stars;
}

// The HUD of an arcade game over the scene, as the level start lays it out, from the sample
// archives (their fonts, texts and HUD frames).
struct Hud {
    static constexpr int kWarmUpFrames = 120;  // the banner and the board come to rest
    static constexpr int kWeapon = 3;
    static constexpr int kClips = 4;
    static constexpr int kPopupY = kH - 120;
    static constexpr int kPopupPoints[kScorePopupCount] = {20,  50,  80,  100,  150,
                                                           180, 250, 500, 1000, 40};
    bool loaded = false;

    Hud() {
        TheStars();  // the star fields read their own archive first
#ifdef QF_DATA_DIR
        SetFileBaseDirectory(QF_DATA_DIR);
        Startup.GlobalPak = OpenPak("global.pak", kPakReadOnlyFlags);
        Startup.LanguagePak = OpenPak("language.pak", kPakReadOnlyFlags);
        if (Startup.GlobalPak < 0 || Startup.LanguagePak < 0 ||
            LoadLanguageStrings(Startup.LanguagePak) != 0)
            return;
        LoadFonts(Startup.LanguagePak, "A%d.FNT", FontsA);
        LoadFonts(Startup.GlobalPak, "L%d.FNT", FontsL);
        LoadTextPictures();
        LoadHudSprites();
        ResetMenuPictureSprite();
        loaded = true;
#endif
    }

    template <size_t N>
    static void LoadFonts(int pak, const char* pattern,
                          std::array<std::array<uint8_t, N>, kFontsPerTable>& fonts) {
        for (int n = 1; n <= kFontsPerTable; ++n) {
            char name[32];
            std::snprintf(name, sizeof name, pattern, n);
            LoadPakFileCounted(pak, name, fonts[n - 1].data(), static_cast<int>(N));
        }
    }

    static void Show() {
        Play.GameMode = 0;
        InitScreenBanner(Startup.ScreenWidth, Startup.ScreenHeight, kBannerNoName);
        GameHud::Open(Startup.ScreenWidth, Startup.ScreenHeight, &FontsA, &FontsL, &FontsL, 1,
                      "0:00", 0, 0, 0, 0);
        GameHud::SetMode(kHudModeCounter);
        GameHud::SetScore(123450, 0, 0);
        GameHud::SetNumber(42);
        GameHud::AddBonus(5);
        GameHud::Update();
        ScreenBanner::InitScorePopups(Startup.ScreenWidth, Startup.ScreenHeight);
        ScreenBanner::Run(BannerShow(kBannerPause));
        // A picked-up weapon of 20 rounds taken: its clip digit on the board, a full bullet row.
        InitWeaponPanel();
        for (int k = 0; k < kWarmUpFrames && !(Inventory.stateBits & kPanelBoardShown); ++k)
            WeaponPanel::Update(kPanelAnimate);
        GiveWeapon(1u << (kWeapon - 1));
        WeaponPanel::SetClips(kWeapon, kClips);
        Rearm();
    }

    // Popups that have risen out of sight start again from below.
    static void Rearm() {
        int spawned = 0;
        for (const MenuText& p : Banner.popups) spawned += (p.flags & 0x1) == 0;
        for (int k = 0; k < spawned; ++k)
            ScreenBanner::SpawnScorePopup(60 + 70 * k, kPopupY, kPopupPoints[k], 0);
    }

    static int Popups() {
        int shown = 0;
        for (const MenuText& p : Banner.popups) shown += (p.flags & 0x1) != 0;
        return shown;
    }

    static bool AtRest() {
        return !HudData.LevelEndHudActive && Banner.type == kBannerPause &&
               Banner.transition == 0 && (Inventory.stateBits & kPanelBoardShown) != 0 &&
               WeaponPanel::GetCurrent() == kWeapon && Popups() == kScorePopupCount;
    }

    // Back to the HUD of program start, which draws nothing.
    static void Hide() {
        ResetGameHudState();
        ResetScreenBannerState();
        for (WeaponSlot& s : Inventory.slots) {
            s.icon.Init(Startup.ScreenWidth, Startup.ScreenHeight);
            s.counter.Init(Startup.ScreenWidth, Startup.ScreenHeight);
        }
        for (MenuImage& b : Inventory.bullets) b.Init(Startup.ScreenWidth, Startup.ScreenHeight);
        Inventory.stateBits = 0;
    }
};

Hud& TheHud() {
    static Hud hud;
    return hud;
}

// Argument 2: the five star fields play (the fields are made once, stopped while off).
void FullFrame(benchmark::State& state, bool withHud) {
    Level& level = TheLevel();
    level.SetProps(state.range(0) != 0);
    const bool withStars = state.range(1) != 0;
    Stars& stars = TheStars();
    for (StarField& f : StarFieldSet.StarFields) f.playing = 0;
    if (withStars)
        for (int i = 0; i < kStarFieldCount; ++i) Stars::Restart(i);
    const auto frame = [&] {
        level.Rearm();
        if (withStars) stars.Rearm();
        UnlockRenderTarget();  // as after a present
        RenderFrame();
    };
    const auto step = [] {
        StepClocks.TimerTicks = StepClocks.GameTick + 1;  // one step, no catch-up
        GameLogicFrame();
    };
    if (withHud) {
        if (!TheHud().loaded) {
            state.SkipWithError("no sample archives");
            return;
        }
        Hud::Show();
        for (int k = 0; k < Hud::kWarmUpFrames; ++k) {
            level.Restart();
            frame();
            step();
            Hud::Rearm();
        }
        if (!Hud::AtRest()) {
            Hud::Hide();
            state.SkipWithError("the HUD did not come to rest");
            return;
        }
    }
    DrawnCount drawn;
    double live = 0, popups = 0;
    for (auto _ : state) {
        state.PauseTiming();
        level.Restart();
        if (withHud) Hud::Rearm();
        state.ResumeTiming();
        frame();
        drawn.Frame();
        live += Stars::Live();
        if (withHud) popups += Hud::Popups();
        step();
        benchmark::DoNotOptimize(HitTests.DrawListCount);
    }
    drawn.Report(state);
    state.counters["stars"] = benchmark::Counter(live, benchmark::Counter::kAvgIterations);
    if (withHud) {
        state.counters["popups"] = benchmark::Counter(popups, benchmark::Counter::kAvgIterations);
        Hud::Hide();
    }
}

void BM_FullFrame(benchmark::State& state) {
    FullFrame(state, false);
}
BENCHMARK(BM_FullFrame)->ArgsProduct({{0, 1}, {0, 1}})->Unit(benchmark::kMicrosecond);

void BM_FullFrameHud(benchmark::State& state) {
    FullFrame(state, true);
}
BENCHMARK(BM_FullFrameHud)->ArgsProduct({{0, 1}, {0, 1}})->Unit(benchmark::kMicrosecond);

void BM_DrawPlayScene(benchmark::State& state) {
    Level& level = TheLevel();
    level.SetProps(state.range(0) != 0);
    StepClocks.GameTick += 1;
    StepClocks.FrameAdvanced = 1;
    UpdateAllElements();  // the sprites placed where the elements start
    DrawnCount drawn;
    for (auto _ : state) {
        level.Rearm();
        DrawPlayScene();
        drawn.Frame();
        benchmark::DoNotOptimize(HitTests.DrawListCount);
    }
    drawn.Report(state);
}
BENCHMARK(BM_DrawPlayScene)->Arg(0)->Arg(1)->Unit(benchmark::kMicrosecond);

void BM_UpdateAllElements(benchmark::State& state) {
    Level& level = TheLevel();
    level.SetProps(state.range(0) != 0);
    for (auto _ : state) {
        level.Restart(state);
        StepClocks.GameTick += 1;
        StepClocks.FrameAdvanced = 1;
        UpdateAllElements();
        benchmark::DoNotOptimize(ElementTables.Elements[0].x);
    }
}
BENCHMARK(BM_UpdateAllElements)->Arg(0)->Arg(1)->Unit(benchmark::kMicrosecond);

}  // namespace

BENCHMARK_MAIN();
