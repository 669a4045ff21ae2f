#include "program/startup.h"

#include <algorithm>
#include <cctype>
#include <cstdarg>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <string>

#include "frontend/dialog_manager.h"
#include "frontend/high_score_board.h"
#include "frontend/language_strings.h"
#include "frontend/menu_commands.h"
#include "frontend/menu_screen.h"
#include "game/app_state.h"
#include "game/game_clock.h"
#include "game/game_events.h"
#include "game/level_flow.h"
#include "game/level_start.h"
#include "game/loading_pump.h"
#include "game/logic_step.h"
#include "game/render_frame.h"
#include "game/scene_draw.h"
#include "game/scoring.h"
#include "game/star_fields.h"
#include "game/step_clocks.h"
#include "game/tuning_file.h"
#include "graphics/display.h"
#include "graphics/film_player.h"
#include "graphics/frame_pacing.h"
#include "graphics/outlined_text.h"
#include "graphics/sprite.h"
#include "graphics/surface_slot.h"
#include "graphics/text_renderer.h"
#include "level/level_loader.h"
#include "level/level_resources.h"
#include "net/session.h"
#include "net/settings_handshake.h"
#include "platform/crash_reporter.h"
#include "platform/diagnostics.h"
#include "platform/file_table.h"
#include "platform/game_random.h"
#include "platform/input.h"
#include "platform/pak_archive.h"
#include "platform/profile_store.h"
#include "platform/setup_state.h"
#include "platform/timers.h"
#include "platform/window_proc.h"
#include "program/startup_script.h"
#include "sound/music_manager.h"
#include "sound/sound_engine.h"
#include "sys/app.h"
#include "sys/timer.h"
#include "sys/window.h"

namespace {

constexpr const char* kGameName = "Quillfray 2";
constexpr int kPakOpenFlags = 0x8020;

// WaitMessage wakes in 100 ms slices to notice a termination request anyway.
constexpr int64_t kIdleWaitMaxMs = 100;

// Steps that have nothing to do on this platform keep their place in the order.
void RegisterWindowClass() {}
void InitCommonControls() {}
void ComInitialize() {}
void ComUninitialize() {}

// Stops the timer threads and SDL first; returns only where a test replaced the exit.
void EndProcess(int code) {
    sys::ExitProcess(code);
}

// Ctrl+C or SIGTERM noticed inside a message box.
void ShutdownOnTermination() {
    Trace("termination requested");
    ShutdownGame();
}

// A font entry larger than its buffer would overrun the block, and one the drawers cannot
// walk safely would read outside it: either is reported once and the font left empty
// (every code glyph-less, advance 0).
template <size_t N>
void LoadFont(int pak, const char* pattern, int n, std::array<uint8_t, N>& buffer, size_t& loaded) {
    char name[32];
    std::snprintf(name, sizeof name, pattern, n);
    loaded = 0;
    const int size = PakFileSize(pak, name);
    if (size < 0) return;  // already reported by the archive layer
    if (static_cast<size_t>(size) > N) {
        IoErrorBox(-9, name);
        return;
    }
    const int read = LoadPakFileCounted(pak, name, buffer.data(), static_cast<int>(N));
    const bool usable =
        read >= 0 && CheckOutlinedFont(buffer.data(), static_cast<size_t>(read)) == 0;
    if (!usable) {
        std::fill(buffer.begin(), buffer.begin() + OutlinedFont::kTableBytes, 0);
        if (read >= 0) IoErrorBox(-9, name);  // a failed read was reported by the archive layer
        return;
    }
    loaded = static_cast<size_t>(read);
}

// Whole milliseconds, rounded up: waking a little late only shortens the wait for the blank
// or a late frame by less than half a period; at least one, so a flag that FrameTick cannot
// serve yet is never spun on.
int IdleWaitMs(int64_t ticks) {
    if (Timers.TscTicksPerSecond <= 0) return 1;
    const int64_t ms = (ticks * 1000 + Timers.TscTicksPerSecond - 1) / Timers.TscTicksPerSecond;
    return static_cast<int>(std::clamp<int64_t>(ms, 1, kIdleWaitMaxMs));
}

void RunMainLoop() {
    for (;;) {
        if (sys::TerminationRequested()) {
            Trace("termination requested");
            ShutdownGame();
            return;
        }
        sys::Message m;
        if (sys::PeekMessage(&m)) {
            if (!sys::GetMessage(&m)) {
                ShutdownGame();
                return;
            }
            if (!Dialogs.ForwardMessage(m)) sys::DispatchMessage(m);
        } else if (MainWindow.AppActive != 0) {
            const uint64_t calls = StepClocks.LogicCallCount;
            FrameTick();
            // Nothing was due: wait for the next event until the next frame is due, rather
            // than spin a core.
            if (calls == StepClocks.LogicCallCount)
                sys::WaitMessage(IdleWaitMs(FrameTicksUntilDue()));
        } else {
            sys::WaitMessage(-1);
        }
        FilmService();
    }
}

}  // namespace

namespace {

// The steps of WinMain, in the order it takes them.

// 1. A second instance, a bad instance name or a bad input script ends at once: false, with
// the exit code.
bool StartInstance(int* exitCode) {
    if (InstanceNameRefused()) {
        std::fprintf(stderr, "QF_INSTANCE: letters, digits, '-' and '_', at most %zu\n",
                     kInstanceNameMax);
        *exitCode = 2;
        return false;
    }
    if (InstanceMutexExisted()) {
        *exitCode = 1;
        return false;
    }
    Trace("startup instance");
    sys::InstallTerminationHandler();
    sys::SetOrderlyShutdown(ShutdownOnTermination);
    std::string scriptError;
    if (!LoadInputScriptFromEnvironment(&scriptError)) {
        std::fprintf(stderr, "QF_SCRIPT: %s\n", scriptError.c_str());
        EndProcess(2);
        *exitCode = 2;
        return false;
    }
    return true;
}

// The window procedure's calls into the game, the sound engine and the film player, and the
// program's own parts that the logic step and the loading pump call.
void BindProgramCalls() {
    WindowProcServices.pauseOnDeactivate = PauseOnDeactivate;
    WindowProcServices.soundSuspendAll = SoundSuspendAll;
    WindowProcServices.filmOnActivate = FilmOnActivate;
    WindowProcServices.repaint = FrameTick;
    WindowProcServices.filmEvents = FilmHandleEvents;
    BeforeLogicCall = TraceClocksEachSecond;
    LoadingQuitCall = ShutdownGame;
}

// 4-6. The window and the first drain of its messages; false when a quit came in it.
bool OpenWindow(void* previousInstance) {
    if (previousInstance == nullptr) RegisterWindowClass();
    AppWin = sys::CreateMainWindow(kGameName, 300, 300, MainWndProc);
    sys::ShowMainWindow();
    Trace("startup window");
    FeedInputScript(0);
    sys::Message m;
    while (sys::PeekMessage(&m)) {
        if (!sys::GetMessage(&m)) return false;
        sys::DispatchMessage(m);
    }
    return true;
}

// 7-12. The crash reporter, the settings, the screen size and the load progress; the
// result of the settings' first load in *settingsResult.
ScreenLayout LoadProfile(int* settingsResult) {
    CrashReporterServices.shutdownDisplay = ShutdownDisplay;
    CrashHandlerInstall();
    LevelLoader.DifficultySettingPtr = &Profile.SettingsBlock.difficulty;
    LevelLoader.NetOption2Ptr = &Profile.SettingsBlock.netChickens;
    LevelLoader.NetOption4Ptr = &Profile.SettingsBlock.netAmmunition;
    LevelLoader.NetPlayerCountPtr = &SettingsExchange.NetClientCount;
    // No installer makes the key here: the first start makes it as one would.
    ProfileFrontEndCalls.setBoardRow = HighScoreBoard::SetEntry;
    ProfileFrontEndCalls.readSettingsPage = ReadSettingsFromMenu;
    ProfileFrontEndCalls.unpackKeyRecords = UnpackAllKeyBindings;
    CreateProfileKeyIfMissing();
    *settingsResult = LoadSettings();
    std::snprintf(Menu.MenuFileName, sizeof Menu.MenuFileName, "%s", "MENU.CFG");
    const ScreenLayout layout = LayoutForResolution(Profile.SettingsBlock.resolution);
    Startup.ScreenWidth = layout.width;
    Startup.ScreenHeight = layout.height;
    SetLoadProgressCallback(LoadingMessagePump);
    Trace("startup profile %dx%d %s", Startup.ScreenWidth, Startup.ScreenHeight,
          Profile.InWindow != 0 ? "window" : "full");
    return layout;
}

// 14-17. Timers, input, COM.
void StartTimersAndInput(int settingsResult) {
    InitTimers();
    if (settingsResult != 0) {
        // Only what could not be read takes the factory settings.
        ResetUnreadSettingsToDefaults();
        LoadSettings();
    }
    InitInput(AppWin, Startup.AppInstance);
    CreateKeyboard();
    InitCommonControls();
    MainWindow.CursorOverWindow = 1;
    ComInitialize();
    Music.AltMusicCounter = static_cast<short>(GameRand() % 2);
    Trace("startup timers and input");
}

// 22-25. Display and frame callbacks.
void OpenDisplay(const ScreenLayout& layout) {
    InitDisplay(AppWin, OnDisplayRecreated);
    CreateDisplay(Profile.InWindow != 0 ? 1 : 2, Startup.ScreenWidth, Startup.ScreenHeight, 16,
                  kWorkSurfaceSize, kWorkSurfaceSize, 0);
    Startup.InitialDisplayDone = 1;
    Video.ViewOffsetX = layout.viewOffsetX;
    Video.ViewOffsetY = layout.viewOffsetY;
    FrameCallback = GameLogicFrame;
    PostPresentCallback = RenderFrame;
    Trace("startup display");
}

// 26-33. Game data.
void LoadGameData() {
    ResetMusicChannels();
    ResetGameProgress();
    std::snprintf(Startup.VersionTag, sizeof Startup.VersionTag, "%s", "V.2.00");
    Startup.GlobalPak = OpenPak("global.pak", kPakOpenFlags);
    Startup.GraphicsPak = Startup.GlobalPak;
    Startup.SoundPak = Startup.GlobalPak;
    LoadGameCfg();
    LoadTextPictures();
    for (int n = 1; n <= kFontsPerTable; ++n)
        LoadFont(Startup.LanguagePak, "A%d.FNT", n, FontsA[n - 1], Startup.FontBytes[n - 1]);
    for (int n = 1; n <= kFontsPerTable; ++n)
        LoadFont(Startup.GlobalPak, "L%d.FNT", n, FontsL[n - 1],
                 Startup.FontBytes[kFontsPerTable + n - 1]);
    for (int n = 1; n <= kFontsPerTable; ++n)
        LoadFont(Startup.GlobalPak, "SL%d.FNT", n, FontsSL[n - 1],
                 Startup.FontBytes[2 * kFontsPerTable + n - 1]);
    InitStarFields();
    BackgroundSurface.Create(Startup.ScreenWidth, Startup.ScreenHeight,
                             SurfaceSlots.UseVideoMemory);
    MenuScreen::SetSoundCallback(PlayMenuEventSound);
    NameKeyboard::SetSoundCallback(PlayMenuClickSound);
    Trace("startup data");
}

}  // namespace

int WinMain(void* instance, void* previousInstance, const char* commandLine, int) {
    // 1. A second instance ends at once.
    int exitCode = 0;
    if (!StartInstance(&exitCode)) return exitCode;
    BindProgramCalls();

    // Before the window: "sys" on the command line keeps surfaces in system memory, neither
    // session is live yet (the first create releases nothing), and the input opens on the
    // instance.
    if (CommandLineWantsSystemMemory(commandLine)) SurfaceSlots.UseVideoMemory = 0;
    GameSession.initialised = 0;
    LobbySession.initialised = 0;
    Startup.AppInstance = instance;

    if (!OpenWindow(previousInstance)) {
        EndProcess(0);
        return 0;
    }
    int settingsResult = 0;
    const ScreenLayout layout = LoadProfile(&settingsResult);

    // 13. Warm-up of the random generator.
    for (uint64_t n = ReadTsc() % 100; n > 0; --n) GameRand();

    StartTimersAndInput(settingsResult);

    // 18-19. Language.
    Startup.LanguagePak = OpenPak("language.pak", kPakOpenFlags);
    LoadLanguageStrings(Startup.LanguagePak);
    MakeLanguageTag(Language.LanguageId, Startup.LanguageTag, sizeof Startup.LanguageTag);
    Trace("startup language %s", Startup.LanguageTag);

    // 20-21. Game clock and sound.
    StartGameClock();
    SoundInit(AppWin, 44100);
    Trace("startup clock and sound");

    OpenDisplay(layout);
    LoadGameData();

    // Into the main loop: no score, no level yet, the intro films first, the clocks at zero.
    Scoring.Score = 0;
    Play.LevelNumber = -1;
    App.AppState = kStateIntroFilms;
    ResetLevelTicks();
    Trace("startup main loop");
    FeedInputScript(1);
    RunMainLoop();
    return 0;
}

void ShutdownGame() {
    // Once: a box shown from here on answers a termination request without starting it again.
    sys::SetOrderlyShutdown(nullptr);
    Trace("shutdown 1 film");
    FilmClose();
    Trace("shutdown 2 sound");
    SoundShutdown();
    Trace("shutdown 3 text renderer");
    TextRendererRelease();
    Trace("shutdown 4 text pictures");
    ReleaseTextPictures();
    Trace("shutdown 5 instance mutex");
    ReleaseInstanceMutex();
    Trace("shutdown 6 menu file");
    MenuScreen::CloseFile();
    Trace("shutdown 7 network sessions");
    int step = 0;
    while (DP_Shutdown(GameSession, step, 12000) == 0) {
    }
    step = 0;
    while (DP_Shutdown(LobbySession, step, 12000) == 0) {
    }
    Trace("shutdown 8 network lock");
    if (NetLockCreated()) DP_DeleteLock();
    Trace("shutdown 9 archives and files");
    CloseAllPaks();
    CloseAllFiles();
    Trace("shutdown 10 com");
    ComUninitialize();
    Trace("shutdown 11 input");
    ShutdownInput();
    Trace("shutdown 12 timers");
    StopAllTimers();
    Trace("shutdown 13 display");
    ShutdownDisplay();
    Trace("shutdown 14 exit");
    EndProcess(0);
}

void TraceClocksEachSecond() {
    if (!TraceEnabled()) return;
    // Every change of the application state, as soon as a call sees it.
    static int lastState = -1;
    if (App.AppState != lastState) {
        lastState = App.AppState;
        Trace("state %d level=%d mode=%d score=%d", App.AppState, Play.LevelNumber.load(),
              Play.GameMode.load(), Scoring.Score);
    }
    // On the game's own clock: a scripted run's script clock, else the wall clock.
    static const uint64_t start = sys::MonotonicNs();
    static uint64_t next = start;
    static unsigned long long total = 0;  // logic calls since the start, never reset
    total += 1;
    const uint64_t now = sys::MonotonicNs();
    if (now < next) return;
    next = now + sys::kNanosecondsPerSecond;
    const long long ms = static_cast<long long>((now - start) / 1'000'000);
    Trace(
        "clocks ms=%lld total=%llu calls=%llu ui=%llu game=%llu timer=%llu frozen=%d state=%d "
        "score=%d mode=%d level=%d",
        ms, total, static_cast<unsigned long long>(StepClocks.LogicCallCount),
        static_cast<unsigned long long>(StepClocks.UiTick),
        static_cast<unsigned long long>(StepClocks.GameTick),
        static_cast<unsigned long long>(StepClocks.TimerTicks.load()),
        StepClocks.WorldFrozen.load(), App.AppState, Scoring.Score, Play.GameMode.load(),
        Play.LevelNumber.load());
}
