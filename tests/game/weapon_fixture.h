// The fire step driven one play step at a time, with recorded sounds and a seeded generator.
#pragma once

#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "common/game_state_reset.h"
#include "frontend/weapon_panel.h"
#include "game/fire_input.h"
#include "game/game_events.h"
#include "game/hit_tests.h"
#include "game/level_start.h"
#include "game/logic_step.h"
#include "game/step_clocks.h"
#include "game/weapons.h"
#include "level/elements.h"
#include "level/level_layers.h"
#include "net/session.h"
#include "platform/game_random.h"
#include "platform/profile_store.h"
#include "platform/window_proc.h"

struct SoundCall {
    int slot;
    int volume;
    int frequency;  // -1 for a stop
    int pan = 127;
};

struct SoundRecorder {
    static inline std::vector<SoundCall> calls;
    static int Play(int slot, int volume, int pan, int frequency) {
        calls.push_back({slot, volume, frequency, pan});
        return 1;
    }
    static void Stop(int channel) { calls.push_back({channel, 0, -1}); }
};

inline int SoundPlays(int slot) {
    int n = 0;
    for (const SoundCall& c : SoundRecorder::calls) n += c.slot == slot && c.frequency >= 0;
    return n;
}
inline int SoundStops(int slot) {
    int n = 0;
    for (const SoundCall& c : SoundRecorder::calls)
        n += c.slot == (0x200 | slot) && c.frequency < 0;
    return n;
}

// Sample slots: shot 10 + w, empty 20 + w, reload 30 + w.
constexpr int ShotSlot(int w) {
    return 10 + w;
}
constexpr int EmptySlot(int w) {
    return 20 + w;
}
constexpr int ReloadSlot(int w) {
    return 30 + w;
}

// The panel's steps until its board, chooser and switch have come to rest (bounded).
inline void SettlePanel() {
    for (int i = 0; i < 500 && (Inventory.commandInProgress != 0 || Inventory.deferredCommand != 0);
         ++i)
        WeaponPanel::Update(0);
}

// The weapon state of a fresh game with the pistol, sounds recorded; scenes add to it.
inline void ResetWeaponState() {
    GameSrand(1);
    ResetWeaponsState();
    ShotSounds = ShotSoundCalls{SoundRecorder::Play, SoundRecorder::Stop};
    for (int w = 1; w < kWeaponRecordCount; ++w) {
        Weapons.WeaponSoundTable[w].shot = ShotSlot(w);
        Weapons.WeaponSoundTable[w].empty = EmptySlot(w);
        Weapons.WeaponSoundTable[w].reload = ReloadSlot(w);
    }
    Profile.SettingsBlock.effectsVolume = 90;
    Inventory.magazineSizes = {0, 5, 10, 20, 20, 15, 15};
    Inventory.pendingMagazineSizes.fill(0);
    WeaponPanel::Reset(640, 480, OnWeaponChanged);
    WeaponPanel::SetAvailable(1);
    SettlePanel();
    ResetWeaponClips();
    // The panel's settling switched weapons: the firing state starts afresh after it.
    ResetFiringState();
    ResetLogicStepState();
    StepClocks.GameTick = 100;
    ClearLevelEventQueues();
    ElementTables.ElementCount = 0;
    LayerTables.LayerCount = 0;
    HitTests.DrawListCount = 0;
    Play.SinglePlayerFlag = 1;
    SessionRoles.NetIsHost = 0;
    SessionRoles.LocalPlayerSlot = -1;
    MainWindow.MouseX = 200;
    MainWindow.MouseY = 300;
    SoundRecorder::calls.clear();
}

inline void RestoreWeaponState() {
    ResetWeaponsState();
    WeaponPanel::SetAvailable(1);
    ElementTables.ElementCount = 0;
    ClearLevelEventQueues();
}

// One play step: the weapon stage, the latches, the panel's step; then the tick.
inline void WeaponStep(int primary, int secondary = 0) {
    FireInput.FireInputs = {primary, secondary};
    RunWeaponStage(FireInput.FireInputs);
    RunTriggerLatches(FireInput.FireInputs);
    WeaponPanel::Update(0);
    StepClocks.GameTick += 1;
}

// Owned with n clips and a full magazine, and current.
inline void ArmWeapon(int w, int clips) {
    WeaponPanel::SetAvailable(Inventory.availableMask | (1u << (w - 1)));
    WeaponPanel::SetClips(w, clips + 1);
    Inventory.ammo[w].rounds = 0;
    WeaponPanel::Reload(w);
    WeaponPanel::Select(w);
    Weapons.CurrentWeapon = w;
    SoundRecorder::calls.clear();
}

class WeaponFixture : public ::testing::Test {
protected:
    void SetUp() override {
        ResetGameState();
        ResetWeaponState();
    }
    void TearDown() override {
        RestoreWeaponState();
        ResetGameState();
    }
    void Step(int primary, int secondary = 0) { WeaponStep(primary, secondary); }
    void Arm(int w, int clips) { ArmWeapon(w, clips); }
    int PlaysOf(int slot) const { return SoundPlays(slot); }
    int StopsOf(int slot) const { return SoundStops(slot); }
};
