// Play on the built sample content: a sample level loaded through LoadLevel (StartLevel at its
// end) with the gameplay assets of the sample archives, on the null back ends, then real logic
// steps (GameLogicFrame, each after the frame RenderFrame draws) with scripted aim, buttons and
// keys. The 17 ms game clock runs on the manual clock, advanced by one frame before each call.
#pragma once

#include <gtest/gtest.h>

#include <algorithm>
#include <array>
#include <bitset>
#include <cstdint>
#include <functional>
#include <string>
#include <vector>

#include "common/build_paths.h"
#include "frontend/game_hud.h"
#include "frontend/loading_screen.h"
#include "frontend/menu_commands.h"
#include "frontend/panels.h"
#include "frontend/screen_banner.h"
#include "frontend/weapon_panel.h"
#include "game/app_state.h"
#include "game/camera.h"
#include "game/combos.h"
#include "game/element_update.h"
#include "game/game_clock.h"
#include "game/game_events.h"
#include "game/game_level_fixture.h"
#include "game/gameplay_assets.h"
#include "game/level_flow.h"
#include "game/level_load.h"
#include "game/level_start.h"
#include "game/logic_step.h"
#include "game/play_rules.h"
#include "game/render_frame.h"
#include "game/scene_effects.h"
#include "game/scoring.h"
#include "game/step_clocks.h"
#include "game/tuning_file.h"
#include "game/weapons.h"
#include "graphics/sprite.h"
#include "level/elements.h"
#include "level/level_layers.h"
#include "level/level_objects.h"
#include "net/session.h"
#include "platform/input.h"
#include "platform/profile_store.h"
#include "platform/timers.h"
#include "platform/window_proc.h"
#include "sound/sound_engine.h"
#include "sys/audio.h"
#include "sys/audio_manual.h"
#include "sys/input.h"
#include "sys/input_manual.h"
#include "sys/timer_manual.h"
#include "sys/window.h"

// What the player does in one logic step: where the crosshair is, which buttons are held,
// which key goes down (0 none; it is released at the next step).
struct PlayInput {
    int x = 320;
    int y = 240;
    bool fire = false;
    bool reload = false;
    int key = 0;
};

// What each element went through during a run of steps.
struct ElementHistory {
    std::bitset<kActionNameCount> states;  // every ACTION state seen after a step
    int reentries = 0;                     // NEW_POSITION events queued for it
    int queuedLeaves = 0;                  // times it went into the respawn queue
    int burntFalls = 0;                    // falls begun with a darkened sprite
    int translucentAngels = 0;             // angel steps drawn translucent
    bool wasRemoved = false;
    int lastState = -1;
};

class SamplePlayTest : public GameLevelFixture {
protected:
    static constexpr uint64_t kFrameNs = 1000000000ull / 60;

    void SetUp() override {
        GameLevelFixture::SetUp();
        SetFileBaseDirectory(build_paths::kDataDir);
        ResetLogicStepState();
        ResetLevelFlowState();
        ResetWindowProcState();
        ResetSettingsToDefaults();
        // Music streams are heard, not played with: they stay off here.
        Profile.SettingsBlock.musicVolume = 0;
        MainWindow.CursorOverWindow = 1;

        sys::ResetManualClock();
        ASSERT_EQ(InitTimers(), 0);
        sys::ResetKeyboard();
        ResetInputState();
        ASSERT_EQ(InitInput(nullptr, nullptr), 0);
        ASSERT_EQ(CreateKeyboard(), 0);
        SetInputActive(1);
        ASSERT_EQ(SoundInit(nullptr, 44100), 0);

        Startup.GlobalPak = OpenPak("global.pak", kPakReadOnlyFlags);
        ASSERT_GE(Startup.GlobalPak, 0);
        Startup.LanguagePak = OpenPak("language.pak", kPakReadOnlyFlags);
        ASSERT_GE(Startup.LanguagePak, 0);

        // The session as StartGameSession sets it up, without the menu scene.
        WeaponPanel::Reset(Startup.ScreenWidth, Startup.ScreenHeight, OnWeaponChanged);
        ResetSessionState();
        LoadGameplayAssets();
        ResetWeaponClips();
        InstallElementStateHandlers();
        // No frame pacing on the manual clock: the level start's wait steps the loading screen
        // itself, which draws nothing from the game generator.
        LevelStartPumpHook = [] { LoadingScreen::Animate(); };
        ASSERT_TRUE(IoRecorder::reports.empty()) << IoRecorder::reports.front().name;
    }

    void TearDown() override {
        LevelStartPumpHook = DefaultLevelStartPump;
        StopAllTimers();
        sys::ResetManualClock();
        SoundShutdown();
        ShutdownInput();
        sys::ResetKeyboard();
        ResetInputState();
        ResetWindowProcState();
        ResetLogicStepState();
        ResetLevelFlowState();
        ResetSettingsToDefaults();
        GameLevelFixture::TearDown();
    }

    // A new game of the mode on the level, as the menu's new-game items begin it: the level
    // loads behind the loading screen and play begins. A classic game that reaches a later
    // level carries the seconds the level before it left (level 6's own time is 0).
    void StartSampleLevel(const char* base, int level, int mode, int carriedSeconds = 0) {
        Play.GameMode = mode;
        ResetMagazineSizes();
        ResetGameProgress();
        LoadGameCfg();
        PlayRules.StatsClock = carriedSeconds;
        LevelFlow.LevelClockRunning = 1;
        Scoring.Score = 0;
        std::snprintf(LevelFlow.LevelNameBuffer, sizeof LevelFlow.LevelNameBuffer, "%s", base);
        Play.LevelNumber = level;
        LoadAndBeginLevel();
        ASSERT_EQ(LevelLoader.LevelLoaded, 1);
        ASSERT_EQ(App.AppState, kStatePlaying);
        ASSERT_EQ(sys::MessageBoxCount(), 0) << sys::LastMessageBox().text;
        ASSERT_TRUE(IoRecorder::reports.empty()) << IoRecorder::reports.front().name;
        // Play from the first step: the level-start cross-fade would hold the clocks.
        SceneEffects.LevelStartFadeTicks = 0;
        // The level's ambient sounds stay off: their draws from the game generator would
        // shift the sequence that the scripted runs here were tuned on.
        CameraMotion.AmbientDeadline = UINT64_MAX;
        // The 17 ms game clock, as start-up starts it (again for a further level).
        StopTimer(1);
        ASSERT_EQ(StartTimer(1, 17, OnTimerTick, 1), 0);
        histories_.assign(kElementCount, ElementHistory{});
        Observe();
    }

    // The panels stay up until their module closes them: a test that plays to a level's end
    // starts and ends without one.
    static void ResetPanels() {
        Panels.TimeUpPanelShown = 0;
        Panels.ActivePanel = 0;
        SessionRoles.IgnoreSessionLoss = 0;
        Panels.LevelStatsActive = 0;
        Combos.AlarmPlaying = 0;
    }
    // The pointer at rest near the top, clear of the edges that scroll the view.
    static PlayInput Idle() { return PlayInput{320, 60}; }

    // An arcade level ends once its listed targets are used up; a test about flight, falls or
    // weapons keeps its level asking for more, as a level with a long TAKE list would.
    static void KeepTargetsListed() {
        for (int i = 0; i < *LevelObjectTables.CurrentTakeListCount && i < kTakeListSize; ++i)
            LevelObjectTables.CurrentTakeList[i].wanted =
                LevelObjectTables.CurrentTakeList[i].remaining = 100000;
    }

    // One logic call with this input.
    void Step(const PlayInput& in) {
        if (pendingRelease_ != 0) {
            sys::NullPushKeyEvent(static_cast<uint8_t>(pendingRelease_), 0);
            pendingRelease_ = 0;
        }
        if (in.x != MainWindow.MouseX || in.y != MainWindow.MouseY)
            MainWndProc(nullptr, sys::WM_MOUSEMOVE, 0,
                        static_cast<intptr_t>((in.x & 0xFFFF) | ((in.y & 0xFFFF) << 16)));
        if (in.fire != (MainWindow.LeftButtonHeld != 0))
            MainWndProc(nullptr, in.fire ? sys::WM_LBUTTONDOWN : sys::WM_LBUTTONUP, 0, 0);
        if (in.reload != (MainWindow.RightButtonHeld != 0))
            MainWndProc(nullptr, in.reload ? sys::WM_RBUTTONDOWN : sys::WM_RBUTTONUP, 0, 0);
        if (in.key != 0) {
            sys::NullPushKeyEvent(static_cast<uint8_t>(in.key), sys::kKeyDataPressed);
            pendingRelease_ = in.key;
        }
        sys::AdvanceManualClock(kFrameNs);
        // As frame pacing calls them: the frame is drawn (the shot tests what it drew), then
        // the logic runs.
        RenderFrame();
        GameLogicFrame();
        Observe();
    }
    void Steps(int n, const PlayInput& in = {}) {
        for (int i = 0; i < n; ++i) Step(in);
    }

    // Scan code of the number key above the letters: "1" is 0x02.
    static constexpr int NumberKey(int n) { return n + 1; }
    // The number key of the weapon, once the switch may happen again, with `rest` before and
    // after it.
    void SwitchWithKey(int weapon, PlayInput rest) {
        rest.key = 0;
        for (int i = 0; i < 40 && StepClocks.GameTick < Weapons.WeaponSwitchDeadline; ++i)
            Step(rest);
        PlayInput in = rest;
        in.key = NumberKey(weapon);
        Step(in);
        // The switch is made once the board has flown out.
        for (int i = 0; i < 200 && Weapons.CurrentWeapon != weapon; ++i) Step(rest);
    }

    // The centre of an element's sprite on the screen, when it is drawn there.
    static bool OnScreen(int element, int& x, int& y) {
        const Element& e = ElementTables.Elements[element];
        if (e.spriteIndex < 0 || e.spriteIndex >= kSpriteTableSize) return false;
        const Sprite* s = Sprites.SpriteTable[e.spriteIndex];
        if (!s || !s->visible || s->clipWidth <= 0 || s->clipHeight <= 0) return false;
        x = s->dstX + s->clipWidth / 2;
        y = s->dstY + s->clipHeight / 2;
        return x > 8 && y > 8 && x < Startup.ScreenWidth - 8 && y < Startup.ScreenHeight - 8;
    }
    static const Sprite* SpriteOfElement(int element) {
        const Element& e = ElementTables.Elements[element];
        if (e.spriteIndex < 0 || e.spriteIndex >= kSpriteTableSize) return nullptr;
        return Sprites.SpriteTable[e.spriteIndex];
    }

    // The camera straight to an element, faster than edge scrolling would take it there (the
    // layers keep their scroll). The next step places the sprites for it.
    static void LookAt(int element) {
        const Element& e = ElementTables.Elements[element];
        CameraPosition.CameraX = static_cast<int>(e.x);
        CameraPosition.CameraY = static_cast<int>(e.y);
    }

    // The hens of the level (actor name "KC_P..."), in element order.
    static std::vector<int> Hens() {
        std::vector<int> out;
        for (int i = 0; i < ElementTables.ElementCount; ++i) {
            const Element& e = ElementTables.Elements[i];
            if (e.actorIndex >= 0 &&
                std::string(ActorTables.ActorDefs[e.actorIndex].Name).rfind("KC_P", 0) == 0)
                out.push_back(i);
        }
        return out;
    }
    // A flying hen on the screen to aim at, or -1.
    static int FlyingHenOnScreen(int& x, int& y) {
        for (int i : Hens()) {
            const Element& e = ElementTables.Elements[i];
            if (e.actionState == kActionFly && !e.removed && OnScreen(i, x, y)) return i;
        }
        return -1;
    }
    // A hen in flight inside the world, carried by none, for the camera to follow; -1 none.
    static int HenInFlight(int after = -1) {
        const std::vector<int> hens = Hens();
        for (size_t k = 0; k < hens.size(); ++k) {
            const int i = hens[(k + static_cast<size_t>(after + 1)) % hens.size()];
            const Element& e = ElementTables.Elements[i];
            if (e.actionState != kActionFly || e.removed || IsCarried(i)) continue;
            if (e.x > LayerMinX(0, e.depth) && e.x < LayerMaxX(0, e.depth)) return i;
        }
        return -1;
    }
    static bool IsCarried(int element) {
        for (int i = 0; i < ElementTables.ElementCount; ++i) {
            const Element& e = ElementTables.Elements[i];
            if (e.carriedElementSlot >= 0 && e.carriedElementSlot + 3 * e.carryChoice == element)
                return true;
        }
        return false;
    }

    // Follows the hen with the camera and shoots at it until it falls; false when it could
    // not be brought down within the limit.
    bool ShootDown(int hen, int limit) {
        for (int s = 0; s < limit; ++s) {
            const Element& e = ElementTables.Elements[hen];
            if (Falling(e.actionState)) return true;
            if (e.removed || e.actionState == kActionNothing || App.AppState != kStatePlaying)
                return false;
            LookAt(hen);
            PlayInput in{MainWindow.MouseX, MainWindow.MouseY};
            int x = 0, y = 0;
            if (OnScreen(hen, x, y)) {
                in.x = x;
                in.y = y;
                const bool burst = Weapons.CurrentWeapon != kWeaponPistol;
                in.fire = burst || (s % 2 == 0);
                if (WeaponPanel::GetAmmo(0) <= 0) {
                    in.fire = false;
                    in.reload = s % 2 == 0;
                }
            }
            Step(in);
        }
        return Falling(ElementTables.Elements[hen].actionState);
    }
    static bool Falling(int state) { return state == kActionFallDown || state == kActionAngel; }

    // Shoots at the element's sprite (a prop, a board, a boss) until done() holds, reloading
    // when the magazine is empty; false at the limit.
    bool ShootAt(int element, int limit, const std::function<bool()>& done) {
        for (int s = 0; s < limit; ++s) {
            if (done()) return true;
            if (App.AppState == kStateLevelPanels && Panels.ContinueAfterResults) {
                // A results banner the level goes on after: clicked away as a player does.
                PlayInput click = Idle();
                click.fire = s % 2 == 0;
                Step(click);
                continue;
            }
            if (App.AppState != kStatePlaying) return false;
            PlayInput in = Idle();
            int x = 0, y = 0;
            if (element >= 0 && OnScreen(element, x, y)) {
                in.x = x;
                in.y = y;
                in.fire = s % 2 == 0;
                if (WeaponPanel::GetAmmo(0) <= 0) {
                    in.fire = false;
                    in.reload = s % 2 == 0;
                }
            }
            Step(in);
        }
        return done();
    }

    // Plays of a sample slot on the null audio device (the slot's buffer was started).
    static int PlaysOfSlot(int slot, const std::vector<sys::AudioCall>& calls) {
        if (slot <= 0 || slot >= kSampleSlotCount) return 0;
        const int h = SampleSlotTable[slot].deviceBuffer;
        int n = 0;
        for (const sys::AudioCall& c : calls)
            n += c.kind == sys::AudioCallKind::Play && c.handle == h && h != 0;
        return n;
    }

    const ElementHistory& History(int element) const { return histories_[element]; }
    int StatesSeenByAny(int state) const {
        int n = 0;
        for (const ElementHistory& h : histories_) n += h.states.test(static_cast<size_t>(state));
        return n;
    }

    int pendingRelease_ = 0;
    std::vector<ElementHistory> histories_;

private:
    // After a call: the states every element is in, the leaves into the respawn queue and
    // the re-entries the deciding machine queued for the next step.
    void Observe() {
        for (int i = 0; i < ElementTables.ElementCount && i < kElementCount; ++i) {
            const Element& e = ElementTables.Elements[i];
            ElementHistory& h = histories_[i];
            if (e.actionState >= 0 && e.actionState < kActionNameCount)
                h.states.set(static_cast<size_t>(e.actionState));
            if (e.removed && !h.wasRemoved) h.queuedLeaves += 1;
            h.wasRemoved = e.removed != 0;
            const Sprite* s = SpriteOfElement(i);
            if (e.actionState == kActionFallDown && h.lastState != kActionFallDown && s &&
                s->darkened)
                h.burntFalls += 1;
            if (e.actionState == kActionAngel && s && s->translucent) h.translucentAngels += 1;
            h.lastState = e.actionState;
        }
        for (int k = 0; k < GameEvents.ApplyQueue.count; ++k) {
            const GameEvent& ev = GameEvents.ApplyQueue.events[k];
            const int element = ev.slot % kEventVariantOffset;
            if (ev.type == NEW_POSITION && element >= 0 && element < kElementCount)
                histories_[element].reentries += 1;
        }
    }
};
