// The weapon pick-ups of the sample campaign: on each of levels 5 to 9 a hen comes in with the
// next weapon in its claws; shot down, it lets the gun go and the player has that weapon, which
// the game switches to.
#include "data/sample_play_fixture.h"

namespace {

struct PickupCase {
    const char* base;
    int level;
    int weapon;
};

constexpr PickupCase kPickups[] = {
    {"LEVEL05", 5, kWeaponShotgun}, {"LEVEL06", 6, kWeaponSubMachineGun},
    {"level07", 7, kWeaponMinigun}, {"level08", 8, kWeaponLaser},
    {"level09", 9, kWeaponFlamer},
};

}  // namespace

class SamplePickupTest : public SamplePlayTest {};

TEST_F(SamplePickupTest, EachCampaignLevelSendsAHenWithTheNextWeaponThatAShotHandsOver) {
    for (const PickupCase& c : kPickups) {
        SCOPED_TRACE(c.base);
        StartSampleLevel(c.base, c.level, 0);
        KeepTargetsListed();
        const int hen = FindElementByName("GUNHEN");
        ASSERT_GE(hen, 0);
        const int gun = Elements[hen].carriedElementSlot + 3 * Elements[hen].carryChoice;
        ASSERT_GE(gun, 0);
        // Codes 60..64 give weapons 2..6.
        EXPECT_EQ(ElementObject(Elements[gun])->cartridge, 58 + c.weapon);
        ASSERT_FALSE(IsWeaponOwned(c.weapon));
        // After level 5 the player has the shotgun, whose hits bring hens down (no angels).
        if (c.weapon != kWeaponShotgun) {
            GiveWeapon(1u << (kWeaponShotgun - 1));
            for (int k = 0; k < 3; ++k) AddWeaponClip(kWeaponShotgun);
            Steps(40, Idle());  // the board shows the new weapon first
            SwitchWithKey(kWeaponShotgun, Idle());
            ASSERT_EQ(CurrentWeapon, kWeaponShotgun);
        }

        // It comes in as carriers do, and the gun is seen in its claws on the way. A hen that
        // rises as an angel keeps what it carries: it comes back with it later.
        bool gunSeen = false;
        for (int attempt = 0; attempt < 8 && !IsWeaponOwned(c.weapon); ++attempt) {
            for (int s = 0; s < 3000 && Elements[hen].actionState != kActionFly; ++s) Step(Idle());
            ASSERT_EQ(Elements[hen].actionState, kActionFly);
            int x = 0, y = 0;
            for (int s = 0; s < 1500 && !(gunSeen && OnScreen(hen, x, y)); ++s) {
                LookAt(hen);
                Step(Idle());
                gunSeen = gunSeen || OnScreen(gun, x, y);
            }
            ShootDown(hen, 600);
        }
        EXPECT_TRUE(gunSeen);
        EXPECT_TRUE(IsWeaponOwned(c.weapon));
        for (int s = 0; s < 200 && CurrentWeapon != c.weapon; ++s) Step(Idle());
        EXPECT_EQ(CurrentWeapon, c.weapon);
        EXPECT_GT(WeaponPanel::GetClips(0), 0);
        EXPECT_TRUE(IoRecorder::reports.empty());
    }
}
