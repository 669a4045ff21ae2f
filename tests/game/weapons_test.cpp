/*
 * Drives the weapon code through the fixture one play step at a time and checks firing, reloading,
 * switching, area hits, upgrades and pickups. Most tests arm a weapon or set its rounds and clips
 * directly, run steps or call a weapon function, then compare the global weapon, panel and event
 * queue state with the recorded sounds. Weapon changes finish only when the panel has come to
 * rest, so SettlePanel has to run before the current weapon is read. Tests that loop over
 * independent cases call SetUp again to drop the state of the case before.
 */
#include "game/weapons.h"

#include <gtest/gtest.h>

#include "game/level_flow.h"
#include "level/level_objects.h"
#include "weapon_fixture.h"

namespace {

class WeaponsTest : public WeaponFixture {};

// The trigger is down for one step only, yet the burst runs on by itself. The shots column is the
// number of steps until BurstCounter is back at 0, counting the trigger step, while ShotsFired,
// the magazine and the sound each move once per trigger. Volumes follow from the fixture's effects
// volume of 90: 45 is half of it, 60 two thirds.
TEST_F(WeaponsTest, OneTriggerPerWeapon) {
    const struct {
        int weapon, shots, volume, frequency;
    } cases[] = {
        {1, 1, 45, 0},      {2, 11, 60, 0}, {3, 6, 60, 0},
        {4, 17, 90, 44000}, {5, 11, 60, 0}, {6, 31, 90, 0},
    };
    for (const auto& c : cases) {
        SetUp();
        Arm(c.weapon, 2);
        // Argument 0 asks for the current weapon, which Arm has just set.
        const int rounds = WeaponPanel::GetAmmo(0);
        Step(1);
        int steps = 1;
        while (Weapons.BurstCounter > 0 && steps < 100) {
            Step(0);
            ++steps;
        }
        EXPECT_EQ(steps, c.shots) << c.weapon;
        EXPECT_EQ(Weapons.ShotsFired, 1) << c.weapon;
        EXPECT_EQ(WeaponPanel::GetAmmo(0), rounds - 1) << c.weapon;
        // Has to be fatal: calls[0] below would read an empty vector if no sound had been
        // recorded.
        ASSERT_EQ(PlaysOf(ShotSlot(c.weapon)), 1) << c.weapon;
        EXPECT_EQ(SoundRecorder::calls[0].volume, c.volume) << c.weapon;
        EXPECT_EQ(SoundRecorder::calls[0].frequency, c.frequency) << c.weapon;
        if (c.weapon == 5) {
            EXPECT_EQ(Weapons.LaserFlashFrames, 7);
        }
    }
}

TEST_F(WeaponsTest, PistolFiresOncePerPress) {
    for (int i = 0; i < 10; ++i) Step(1);
    EXPECT_EQ(Weapons.ShotsFired, 1);
    // A released step is needed between presses, or the held trigger stays latched. The pistol's
    // magazine of 5 then ends at 3 after two shots.
    Step(0);
    Step(1);
    EXPECT_EQ(Weapons.ShotsFired, 2);
    EXPECT_EQ(WeaponPanel::GetAmmo(0), 3);
}

TEST_F(WeaponsTest, HeldSubMachineGunKeepsFiring) {
    Arm(3, 2);
    // Triggers fall on steps 1, 7 and 13. The first and the third take a round, so the magazine
    // goes from 20 to 18.
    for (int i = 0; i < 18; ++i) Step(1);
    EXPECT_EQ(Weapons.ShotsFired, 3);        // a new trigger after every 6-shot burst
    EXPECT_EQ(WeaponPanel::GetAmmo(0), 18);  // one round per two triggers
    EXPECT_EQ(PlaysOf(ShotSlot(3)), 1);      // the loop starts once
    Step(0);
    EXPECT_EQ(StopsOf(ShotSlot(3)), 1);
    EXPECT_EQ(Weapons.LoopSoundPlaying, 0);
}

TEST_F(WeaponsTest, HeldSubMachineGunRetriggersRightAfterLevelStart) {
    Arm(3, 2);
    StepClocks.GameTick = 0;  // GameTick - 6 would wrap as an unsigned tick
    for (int i = 0; i < 12; ++i) Step(1);
    EXPECT_EQ(Weapons.ShotsFired, 2);
}

TEST_F(WeaponsTest, MinigunRateAndItsGuard) {
    // The frequencies fit 704000 / (8 - rate): -8 gives 704000 / 16 = 44000 and 7 gives 704000 /
    // 1. From rate 8 on the divisor would be zero or negative, and the result is 0.
    const struct {
        int rate, frequency;
    } cases[] = {{-8, 44000}, {-6, 50285}, {-4, 58666}, {7, 704000}, {8, 0}, {9, 0}, {100, 0}};
    for (const auto& c : cases) {
        Weapons.WeaponSpread[kWeaponMinigun] = c.rate;
        EXPECT_EQ(MinigunShotFrequency(), c.frequency) << c.rate;
    }
}

TEST_F(WeaponsTest, ZeroSpreadGivesNoOffset) {
    Weapons.WeaponSpread[1] = 0;
    Weapons.WeaponHalfSpread[1] = 0;
    // Starting from 7 shows that SpreadOffset writes both outputs even when the offset is zero.
    int x = 7, y = 7;
    SpreadOffset(1, &x, &y);
    EXPECT_EQ(x, 0);
    EXPECT_EQ(y, 0);
    ResetWeaponSpreads();
    EXPECT_EQ(Weapons.WeaponSpread[6], -50);
    EXPECT_EQ(Weapons.WeaponHalfSpread[6], -25);
    for (int i = 0; i < 50; ++i) {
        SpreadOffset(2, &x, &y);
        // The range is half-open: -15 may come up, 15 may not.
        EXPECT_GE(x, -15);
        EXPECT_LT(x, 15);
    }
}

TEST_F(WeaponsTest, ShotgunLastRoundFiresTheWholeBurst) {
    // No clips remain after Arm has loaded the magazine, so the single round set next is the last
    // one. The trigger step takes it, and the ten released steps complete the 11-step burst
    // without an empty click.
    Arm(2, 0);
    Inventory.ammo[2].rounds = 1;
    WeaponPanel::SetAvailable(3);
    Step(1);
    for (int i = 0; i < 10; ++i) Step(0);
    EXPECT_EQ(Weapons.BurstCounter, 0);
    EXPECT_EQ(Inventory.ammo[2].rounds, 0);
    EXPECT_EQ(PlaysOf(EmptySlot(2)), 0);
    // Running dry with no clips switched back to the pistol at the last pellet.
    SettlePanel();
    EXPECT_EQ(Weapons.CurrentWeapon, 1);
}

TEST_F(WeaponsTest, EmptyTriggerClicksAndSwitches) {
    Arm(6, 0);
    Inventory.ammo[6].rounds = 0;
    StepClocks.GameTick = 500;
    Step(1);
    EXPECT_EQ(PlaysOf(EmptySlot(6)), 1);
    EXPECT_EQ(Weapons.ShotsFired, 0);
    SettlePanel();
    EXPECT_EQ(Weapons.CurrentWeapon, 1);  // nothing else owned: the pistol
    // The pistol only clicks.
    Inventory.ammo[1].rounds = 0;
    WeaponPanel::SetClips(1, 0);
    SoundRecorder::calls.clear();
    // The switch requested around tick 500 holds off further ones for 30 ticks; 600 is well past
    // that, so the throttle is not what keeps the pistol current.
    StepClocks.GameTick = 600;
    // Releases the trigger held since the first click, so that the next step counts as a new
    // press.
    Step(0);
    Step(1);
    EXPECT_EQ(PlaysOf(EmptySlot(1)), 1);
}

TEST_F(WeaponsTest, ReloadRules) {
    // Only the minigun reloads by itself when empty; the shotgun waits for secondary fire or a
    // request. ReloadRequest must be 0 after the step in either case.
    const struct {
        int weapon;
        bool secondary, request;
        bool reloads;
    } cases[] = {
        {4, false, false, true}, {2, false, false, false}, {2, true, false, true},
        {2, false, true, true},  {1, true, false, true},
    };
    for (const auto& c : cases) {
        SetUp();
        Arm(c.weapon, 2);
        Inventory.ammo[c.weapon].rounds = 0;
        Weapons.ReloadRequest = c.request ? 1 : 0;
        Step(0, c.secondary ? 1 : 0);
        EXPECT_EQ(WeaponPanel::GetAmmo(0) > 0, c.reloads) << c.weapon;
        EXPECT_EQ(PlaysOf(ReloadSlot(c.weapon)), c.reloads ? 1 : 0) << c.weapon;
        EXPECT_EQ(Weapons.ReloadRequest, 0);
    }
    // A held secondary fire reloads once per press.
    SetUp();
    Arm(2, 3);
    Inventory.ammo[2].rounds = 0;
    Step(0, 1);
    // Emptied again while secondary fire is still held: a second reload would refill the magazine
    // and bring the clips from 2 down to 1.
    Inventory.ammo[2].rounds = 0;
    Step(0, 1);
    EXPECT_EQ(WeaponPanel::GetAmmo(0), 0);
    EXPECT_EQ(WeaponPanel::GetClips(0), 2);
}

TEST_F(WeaponsTest, SwitchesAreThrottledAndGoThroughThePanel) {
    WeaponPanel::SetAvailable(0x3F);
    for (int w = 2; w <= 6; ++w) WeaponPanel::SetClips(w, 1);
    RequestWeaponSwitch(3);
    // The request came at tick 100, and the deadline is 30 ticks later.
    EXPECT_EQ(Weapons.WeaponSwitchDeadline, 130u);
    SettlePanel();  // the board flies out, the switch is made and the board comes back
    EXPECT_EQ(Weapons.CurrentWeapon, 3);
    // SettlePanel runs only the panel, so no weapon stage has used up the request yet.
    EXPECT_EQ(Weapons.ReloadRequest, 1);
    EXPECT_EQ(PlaysOf(ReloadSlot(3)), 1);
    StepClocks.GameTick = 129;
    RequestWeaponSwitch(5);
    SettlePanel();
    EXPECT_EQ(Weapons.CurrentWeapon, 3);
    // The deadline tick itself is already allowed; 129 above was refused.
    StepClocks.GameTick = 130;
    RequestWeaponSwitch(5);
    SettlePanel();
    EXPECT_EQ(Weapons.CurrentWeapon, 5);
}

// Weapon 4 has a clip but no rounds and still counts as usable. It comes before weapon 5, which
// has rounds, and the pistol is passed over although it is loaded.
TEST_F(WeaponsTest, AutoSwitchTakesTheFirstUsableWeapon) {
    WeaponPanel::SetAvailable(0x3F);
    WeaponPanel::SetClips(4, 1);
    Inventory.ammo[5].rounds = 3;
    Weapons.CurrentWeapon = 2;
    AutoSwitchWeapon();
    SettlePanel();
    EXPECT_EQ(Weapons.CurrentWeapon, 4);
}

TEST_F(WeaponsTest, AreaHitsAndTheGunAllowRule) {
    ElementTables.ElementCount = 3;
    for (int i = 0; i < 3; ++i) {
        ElementTables.Elements[i] = Element{};
        ElementTables.Elements[i].actorIndex = 0;
    }
    ElementTables.Elements[1].gunAllow = 3;  // only the sub-machine gun
    ElementTables.Elements[2].gunAllow = 1;
    // Hits are taken last in, first out, one per step: element 2 goes first, then element 1. The
    // refused hit leaves the list as well, so it cannot block later ones.
    QueueAreaHit(1, 2);
    QueueAreaHit(2, 2);
    Step(0);  // takes the last one queued
    ASSERT_EQ(GameEvents.LocalQueue.count, 1);
    EXPECT_EQ(GameEvents.LocalQueue.events[0].type, CHANGE_STATE);
    EXPECT_EQ(GameEvents.LocalQueue.events[0].slot, 2 + kEventVariantOffset);
    EXPECT_EQ(GameEvents.LocalQueue.events[0].code, 32);
    EXPECT_EQ(Weapons.AreaShot, 1);
    Step(0);
    EXPECT_EQ(GameEvents.LocalQueue.count, 1);  // GUNALLOW 3 refuses the pistol
    EXPECT_EQ(Weapons.AreaHitCount, 0);
    EXPECT_EQ(Weapons.ShotsFired, 0);  // area hits fire no shot
    // A full list takes nothing more.
    for (int i = 0; i < kHitTableSize + 5; ++i) QueueAreaHit(0, 1);
    EXPECT_EQ(Weapons.AreaHitCount, kHitTableSize);
}

// A stage counts only if it raises the signed value, which serves both spreads (30 to 50) and
// negative rates (-50 to -30). Taking stage 2 first therefore leaves stage 1 refused and not
// marked as taken.
TEST_F(WeaponsTest, UpgradesAndTheirStages) {
    ApplyMagazineUpgrade(2, 2);
    EXPECT_EQ(Inventory.pendingMagazineSizes[2], 12);
    ApplyMagazineUpgrade(2, 1);  // lower than the pending size: kept
    EXPECT_EQ(Inventory.pendingMagazineSizes[2], 12);
    EXPECT_TRUE(IsMagazineStageTaken(2, 2));
    EXPECT_FALSE(IsMagazineStageTaken(2, 1));
    EXPECT_EQ(WeaponPanel::GetClips(2), 2);
    ApplyMagazineUpgrade(5, 1);  // recorded, the size stays
    EXPECT_TRUE(IsMagazineStageTaken(5, 1));
    EXPECT_EQ(Inventory.pendingMagazineSizes[5], 0);
    ApplySpreadUpgrade(2, 2);
    EXPECT_EQ(Weapons.WeaponSpread[2], 50);
    EXPECT_EQ(Weapons.WeaponHalfSpread[2], 25);
    ApplySpreadUpgrade(2, 1);
    EXPECT_EQ(Weapons.WeaponSpread[2], 50);
    EXPECT_FALSE(IsSpreadStageTaken(2, 1));
    ApplySpreadUpgrade(6, 1);  // rates: -30 replaces -50
    EXPECT_EQ(Weapons.WeaponSpread[6], -30);
    // Weapon 9 and stage 3 lie outside the tables, whose rows hold stages 0 to 2; such calls must
    // change nothing.
    ApplyMagazineUpgrade(9, 1);
    ApplySpreadUpgrade(2, 3);
    EXPECT_FALSE(IsSpreadStageTaken(2, 3));
}

// Element 0 is the pickup, and element 1 carries it through carriedElementSlot. Writing the
// cartridge code of object 0 therefore changes what both the direct and the carried tests hand
// out.
class PickupTest : public WeaponFixture {
protected:
    void SetUp() override {
        WeaponFixture::SetUp();
        ElementTables.ElementCount = 2;
        ElementTables.Elements[0].objectIndex = 0;
        ElementTables.Elements[1].objectIndex = 1;
        ElementTables.Elements[1].carriedElementSlot = 0;
    }
    void Give(int code) {
        LevelObjectTables.LevelObjects[0].cartridge = static_cast<int16_t>(code);
        ApplyPickup(0, NormalizePlayerSlot(SessionRoles.LocalPlayerSlot));
    }
};

TEST_F(PickupTest, CodesTable) {
    Give(3);
    EXPECT_EQ(WeaponPanel::GetClips(3), 1);
    ASSERT_GE(GameEvents.LocalQueue.count, 1);
    EXPECT_EQ(GameEvents.LocalQueue.events[0].code, 23);
    EXPECT_EQ(GameEvents.LocalQueue.events[0].param, -12345);
    // Eleven clips are offered in all, and the count stops at 8.
    for (int i = 0; i < 10; ++i) Give(3);
    EXPECT_EQ(WeaponPanel::GetClips(3), 8);  // nothing beyond 8
    Give(62);
    EXPECT_TRUE(IsWeaponOwned(4));
    EXPECT_EQ(WeaponPanel::GetClips(4), 1);
    Give(35);
    EXPECT_EQ(Weapons.WeaponSpread[4], -4);
    Give(19);
    EXPECT_EQ(Inventory.pendingMagazineSizes[4], 40);
    Give(99);
    Give(-1);
    // The clock is global and not preset here, so the checks are relative to this value, which is
    // put back at the end.
    const int before = LevelFlow.LevelClock.load();
    Play.GameMode = 1;
    Give(8);
    EXPECT_EQ(LevelFlow.LevelClock.load(), before + 30);
    Give(42);
    EXPECT_EQ(LevelFlow.LevelClock.load(), before + 50);
    Play.GameMode = 0;
    Give(9);  // arcade: only the item goes
    EXPECT_EQ(LevelFlow.LevelClock.load(), before + 50);
    LevelFlow.LevelClock = before;
}

// Slot 0 is not the local player, whose slot is -1 in the fixture: the item's event is queued but
// no clip is given.
TEST_F(PickupTest, OtherPlayersPickupOnlyDisappears) {
    LevelObjectTables.LevelObjects[0].cartridge = 3;
    ApplyPickup(0, 0);
    EXPECT_EQ(WeaponPanel::GetClips(3), 0);
    EXPECT_EQ(GameEvents.LocalQueue.count, 1);
    Play.SinglePlayerFlag = 0;  // a client decides nothing
    ApplyPickup(0, 0);
    EXPECT_EQ(GameEvents.LocalQueue.count, 1);
    ApplyPickup(5, 0);  // no such element
    ApplyPickup(-1, 0);
    EXPECT_EQ(GameEvents.LocalQueue.count, 1);
}

TEST_F(PickupTest, CarriedPickupsAndUselessOnes) {
    // Only the pistol is owned here, so a clip for weapon 3 (code 3) is useless. Unknown code 99
    // is not reported as useless.
    const struct {
        int code;
        bool useless;
    } cases[] = {{3, true},   {16, false}, {13, true}, {31, true},
                 {61, false}, {1, false},  {99, false}};
    for (const auto& c : cases) {
        LevelObjectTables.LevelObjects[0].cartridge = static_cast<int16_t>(c.code);
        EXPECT_EQ(IsPickupUseless(1), c.useless) << c.code;
    }
    // With all six weapons owned, code 61 has nothing left to give. Code 14 becomes useless only
    // after weapon 3 has taken magazine stage 2.
    WeaponPanel::SetAvailable(0x3F);
    LevelObjectTables.LevelObjects[0].cartridge = 61;
    EXPECT_TRUE(IsPickupUseless(1));
    LevelObjectTables.LevelObjects[0].cartridge = 14;
    EXPECT_FALSE(IsPickupUseless(1));
    ApplyMagazineUpgrade(3, 2);
    EXPECT_TRUE(IsPickupUseless(1));
    // A carry link outside the table means none.
    ElementTables.Elements[1].carriedElementSlot = 0;
    ElementTables.Elements[1].carryChoice = 400;
    EXPECT_FALSE(IsPickupUseless(1));
    ApplyCarriedPickup(1, NormalizePlayerSlot(SessionRoles.LocalPlayerSlot));
    EXPECT_EQ(GameEvents.LocalQueue.count, 0);
    // Makes the carry link valid again, so the same call that queued nothing above now gives the
    // clip.
    ElementTables.Elements[1].carryChoice = 0;
    LevelObjectTables.LevelObjects[0].cartridge = 2;
    ApplyCarriedPickup(1, NormalizePlayerSlot(SessionRoles.LocalPlayerSlot));
    EXPECT_EQ(WeaponPanel::GetClips(2), 1);
    Play.SinglePlayerFlag = 0;
    EXPECT_FALSE(IsPickupUseless(1));
}

}  // namespace
