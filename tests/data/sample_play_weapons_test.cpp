// The six weapons on a sample level: given as the weapon pick-ups give them, chosen with the
// number keys of the default key table, fired through the real logic step with their bursts,
// shot sounds, magazines and reloads.
#include "data/sample_play_fixture.h"
#include "frontend/panels.h"
#include "sys/audio_manual.h"

namespace {

struct WeaponCase {
    int weapon;
    int burst;         // extra shots after the first of a trigger
    int roundsPerTwo;  // rounds two triggers use
    bool autoReload;   // reloads without the reload button
};

constexpr WeaponCase kWeapons[] = {
    {kWeaponPistol, 0, 2, false},        {kWeaponShotgun, 10, 2, false},
    {kWeaponSubMachineGun, 5, 1, false}, {kWeaponMinigun, 16, 1, true},
    {kWeaponLaser, 10, 2, false},        {kWeaponFlamer, 30, 2, false},
};

}  // namespace

class SampleWeaponTest : public SamplePlayTest {
protected:
    void SetUp() override {
        SamplePlayTest::SetUp();
        StartSampleLevel("LEVEL05", 5, 0);
        KeepTargetsListed();
        // The weapon pick-ups of the level content (codes 60..64), then spare clips.
        for (int w = 2; w <= 6; ++w) GiveWeapon(1u << (w - 1));
        for (int w = 2; w <= 6; ++w)
            for (int k = 0; k < 3; ++k) AddWeaponClip(w);
    }

    // Aims at the sky, away from the hens' usual heights.
    PlayInput Aim(bool fire = false, bool reload = false) const {
        return PlayInput{320, 30, fire, reload, 0};
    }

    void SwitchWithKey(int weapon) { SamplePlayTest::SwitchWithKey(weapon, Aim()); }
    // Steps until the magazine is full (a pending size is adopted at the reload, the gauge
    // weapons fill round by round); answers the magazine size, 0 when it did not fill.
    int WaitForFullMagazine(int limit = 200) {
        const auto size = [] { return Inventory.magazineSizes[Weapons.CurrentWeapon]; };
        for (int i = 0;
             i < limit && (WeaponPanel::GetAmmo(0) < size() || Inventory.transferCounter > 0); ++i)
            Step(Aim());
        return WeaponPanel::GetAmmo(0) == size() ? size() : 0;
    }
    // One press of the fire button and the burst it starts; answers the shots fired, seen as
    // the play steps with a shot (the trigger and every step the burst counter ran).
    int OneTrigger() {
        const int before = Weapons.ShotsFired;
        Step(Aim(true));
        Step(Aim(false));  // the press reaches the fire block one step after the message
        if (Weapons.ShotsFired == before) return 0;
        int shots = 1;
        for (int i = 0; i < 40 && Weapons.BurstCounter > 0; ++i) {
            ++shots;
            Step(Aim());
        }
        return shots;
    }
    int Plays(int slot) const { return PlaysOfSlot(slot, sys::AudioNullCalls()); }
};

TEST_F(SampleWeaponTest, NumberKeysChooseEachWeaponThatFiresItsBurstsEmptiesItsMagazineAndReloads) {
    ASSERT_EQ(Profile.SettingsBlock.keyCodes[kKeySlotWeapon1], NumberKey(1));
    for (const WeaponCase& c : kWeapons) {
        SCOPED_TRACE("weapon " + std::to_string(c.weapon));
        const WeaponSounds& sounds = Weapons.WeaponSoundTable[c.weapon];
        SwitchWithKey(c.weapon);
        ASSERT_EQ(Weapons.CurrentWeapon, c.weapon);
        ASSERT_EQ(WeaponPanel::GetCurrent(), c.weapon);
        const int magazine = WaitForFullMagazine();
        ASSERT_GT(magazine, 0);
        const int clips = WeaponPanel::GetClips(0);

        // Two triggers: each a whole burst with one shot sound; rounds by the weapon's rule.
        sys::AudioNullClearCalls();
        EXPECT_EQ(OneTrigger(), c.burst + 1);
        EXPECT_EQ(OneTrigger(), c.burst + 1);
        EXPECT_EQ(WeaponPanel::GetAmmo(0), magazine - c.roundsPerTwo);
        // Released between the triggers, a looping shot sound also starts again.
        EXPECT_EQ(Plays(sounds.shot), 2);

        // Fired dry: the next trigger clicks empty, or the minigun reloads on its own.
        sys::AudioNullClearCalls();
        int triggers = 2;
        while (WeaponPanel::GetAmmo(0) > 0 && WeaponPanel::GetClips(0) == clips &&
               triggers < 2 * magazine + 2) {
            OneTrigger();
            ++triggers;
        }
        // Two triggers a round, the first of them perhaps on an odd count.
        EXPECT_GE(triggers, magazine * 2 / c.roundsPerTwo - 1);
        if (c.autoReload) {
            Steps(2, Aim());
            EXPECT_EQ(Plays(sounds.reload), 1);
            EXPECT_EQ(WeaponPanel::GetAmmo(0), magazine);
            EXPECT_EQ(WeaponPanel::GetClips(0), clips - 1);
            continue;
        }
        sys::AudioNullClearCalls();
        EXPECT_EQ(OneTrigger(), 0);
        EXPECT_EQ(Plays(sounds.empty), 1);
        EXPECT_EQ(Plays(sounds.shot), 0);
        // The reload button: the reload sound, a full magazine, one clip fewer (the pistol
        // reloads without clips).
        Step(Aim(false, true));
        Step(Aim(false, false));
        EXPECT_EQ(Plays(sounds.reload), 1);
        EXPECT_EQ(WaitForFullMagazine(), magazine);
        EXPECT_EQ(WeaponPanel::GetClips(0), c.weapon == kWeaponPistol ? clips : clips - 1);
    }
    EXPECT_TRUE(IoRecorder::reports.empty());
}

TEST_F(SampleWeaponTest, AHeldSubMachineGunOrMinigunKeepsFiringUntilReleased) {
    for (int weapon : {kWeaponSubMachineGun, kWeaponMinigun}) {
        SCOPED_TRACE("weapon " + std::to_string(weapon));
        const int shot = Weapons.WeaponSoundTable[weapon].shot;
        SwitchWithKey(weapon);
        ASSERT_EQ(Weapons.CurrentWeapon, weapon);
        ASSERT_GT(WaitForFullMagazine(), 0);
        sys::AudioNullClearCalls();
        const int before = Weapons.ShotsFired;
        Steps(90, Aim(true));
        // A new trigger as soon as each burst is over (the minigun after its rate).
        const int burst = WeaponPatternTable[weapon].burstLength + 1;
        EXPECT_GE(Weapons.ShotsFired - before, 90 / (burst + 8));
        EXPECT_GT(WeaponPanel::GetAmmo(0), 0);
        EXPECT_EQ(Plays(shot), 1);
        EXPECT_EQ(Weapons.LoopSoundPlaying, 1);
        // Released: the loop stops.
        const int h = SampleSlotTable[shot].deviceBuffer;
        Steps(3, Aim(false));
        int stops = 0;
        for (const sys::AudioCall& call : sys::AudioNullCalls())
            stops += call.kind == sys::AudioCallKind::Stop && call.handle == h;
        EXPECT_GE(stops, 1);
        EXPECT_EQ(Weapons.LoopSoundPlaying, 0);
        const int held = Weapons.ShotsFired;
        Steps(40, Aim(false));
        EXPECT_EQ(Weapons.ShotsFired, held);
    }
}

namespace {

int ChangeCalls = 0;
void RecordingWeaponChanged(int weapon) {
    ChangeCalls += 1;
    OnWeaponChanged(weapon);
}

}  // namespace

TEST_F(SampleWeaponTest,
       ThePointerRestingOnTheBoardOpensTheChooserAndAClickTakesAWeaponWithoutAShot) {
    // The HUD frames as start-up loads them, and the new game's panel on them.
    LoadHudSprites();
    ChangeCalls = 0;
    WeaponPanel::Reset(Startup.ScreenWidth, Startup.ScreenHeight, RecordingWeaponChanged);
    for (int w = 2; w <= 6; ++w) {
        GiveWeapon(1u << (w - 1));
        AddWeaponClip(w);
    }
    for (int i = 0; i < 300 && (Inventory.commandInProgress || Inventory.deferredCommand); ++i)
        Step(Aim());
    ASSERT_EQ(Weapons.CurrentWeapon, kWeaponPistol);
    const MenuImage& board = Inventory.slots[0].icon;
    const int restY = board.y;
    const PlayInput over{board.x + board.width / 2, board.y + board.height / 2};
    for (int i = 0; i < 60 && !Panels.WeaponChooserOpen; ++i) Step(over);
    ASSERT_EQ(Panels.WeaponChooserOpen, 1);
    EXPECT_EQ(StepClocks.WorldFrozen.load(), 1);
    EXPECT_EQ(CameraMotion.EdgeScrollOn, 0);
    for (int i = 0; i < 300 && !(Inventory.stateBits & kPanelChooserOpen); ++i) Step(over);
    const int taken = Inventory.highlight;
    ASSERT_GE(taken, kWeaponShotgun);

    // A click of five steps, the crosshair going back over the scene meanwhile.
    const int shots = Weapons.ShotsFired;
    PlayInput click = over;
    click.fire = true;
    Step(click);
    EXPECT_EQ(Panels.WeaponChooserOpen, 0);
    EXPECT_EQ(StepClocks.WorldFrozen.load(), 0);
    bool flewOut = false;
    int steps = 0;
    for (; steps < 300 && Weapons.CurrentWeapon != taken; ++steps) {
        Step(Aim(steps < 4));
        flewOut = flewOut || (board.flags & 0x80) != 0;
    }
    EXPECT_TRUE(flewOut);
    EXPECT_GT(steps, 4) << "the switch waits for the board to fly out";
    EXPECT_EQ(Weapons.CurrentWeapon, taken);
    for (int i = 0; i < 300 && Inventory.commandInProgress; ++i) Step(Aim());
    EXPECT_EQ(board.y, restY) << "the board is back";
    EXPECT_EQ(Inventory.stateBits & kPanelBoardShown, kPanelBoardShown);
    EXPECT_EQ(ChangeCalls, 1);
    EXPECT_EQ(Weapons.ShotsFired, shots) << "the click that took the weapon fired";
    Inventory.weaponChanged = OnWeaponChanged;
}
