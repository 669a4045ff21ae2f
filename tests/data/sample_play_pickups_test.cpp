// The weapon pick-ups of the sample campaign: on each of levels 5 to 9 a hen comes in with the
// next weapon in its claws; shot down, it lets the gun go and the player has that weapon, which
// the game switches to.
#include "data/sample_play_fixture.h"
#include "game/flight.h"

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

class SamplePickupTest : public SamplePlayTest {
protected:
    // The carrier comes in as carriers do, and what it carries is seen in its claws on the
    // way; it is shot down until taken() holds (a hen that rises as an angel keeps what it
    // carries and comes back with it later). True when the carried element was seen.
    bool MeetAndShootDown(int hen, int item, const std::function<bool()>& taken) {
        bool seen = false;
        for (int attempt = 0; attempt < 8 && !taken(); ++attempt) {
            for (int s = 0; s < 3000 && ElementTables.Elements[hen].actionState != kActionFly; ++s)
                Step(Idle());
            EXPECT_EQ(ElementTables.Elements[hen].actionState, kActionFly);
            if (ElementTables.Elements[hen].actionState != kActionFly) return seen;
            int x = 0, y = 0;
            for (int s = 0; s < 1500 && !(seen && OnScreen(hen, x, y)); ++s) {
                LookAt(hen);
                Step(Idle());
                seen = seen || OnScreen(item, x, y);
            }
            ShootDown(hen, 600);
            Steps(5, Idle());  // the item is handed over as the hen falls
        }
        return seen;
    }
};

TEST_F(SamplePickupTest, EachCampaignLevelSendsAHenWithTheNextWeaponThatAShotHandsOver) {
    for (const PickupCase& c : kPickups) {
        SCOPED_TRACE(c.base);
        StartSampleLevel(c.base, c.level, 0);
        KeepTargetsListed();
        const int hen = FindElementByName("GUNHEN");
        ASSERT_GE(hen, 0);
        const int gun = ElementTables.Elements[hen].carriedElementSlot +
                        3 * ElementTables.Elements[hen].carryChoice;
        ASSERT_GE(gun, 0);
        // Codes 60..64 give weapons 2..6.
        EXPECT_EQ(ElementObject(ElementTables.Elements[gun])->cartridge, 58 + c.weapon);
        ASSERT_FALSE(IsWeaponOwned(c.weapon));
        // After level 5 the player has the shotgun, whose hits bring hens down (no angels).
        if (c.weapon != kWeaponShotgun) {
            GiveWeapon(1u << (kWeaponShotgun - 1));
            for (int k = 0; k < 3; ++k) AddWeaponClip(kWeaponShotgun);
            Steps(40, Idle());  // the board shows the new weapon first
            SwitchWithKey(kWeaponShotgun, Idle());
            ASSERT_EQ(Weapons.CurrentWeapon, kWeaponShotgun);
        }

        EXPECT_TRUE(MeetAndShootDown(hen, gun, [&] { return IsWeaponOwned(c.weapon); }));
        EXPECT_TRUE(IsWeaponOwned(c.weapon));
        for (int s = 0; s < 200 && Weapons.CurrentWeapon != c.weapon; ++s) Step(Idle());
        EXPECT_EQ(Weapons.CurrentWeapon, c.weapon);
        EXPECT_GT(WeaponPanel::GetClips(0), 0);
        EXPECT_TRUE(IoRecorder::reports.empty());
    }
}

namespace {

// The other pick-ups, met on the second level: a hen flies in with the item in its claws;
// shot down, it lets the item go and the player has what the item gives.
struct ItemCase {
    const char* base;
    int level;
    int mode;
    const char* hen;
    int code;
};

constexpr ItemCase kItems[] = {
    {"LEVEL06", 6, kGameModeArcade, "MAGHEN", 16},     // a larger pistol magazine
    {"LEVEL06", 6, kGameModeClassic, "TIMEHEN", 8},    // 30 seconds on the classic clock
    {"LEVEL06", 6, kGameModeArcade, "CLIPHEN", 2},     // spare shotgun clips
    {"LEVEL06", 6, kGameModeArcade, "SPREADHEN", 30},  // a wider shotgun spread
};

}  // namespace

TEST_F(SamplePickupTest, TheFirstLevelsSendHensWithClipsAMagazineASpreadAndTime) {
    for (const ItemCase& c : kItems) {
        SCOPED_TRACE(c.hen);
        // A classic game carries level 5's seconds into level 6: a minute.
        StartSampleLevel(c.base, c.level, c.mode, 60);
        KeepTargetsListed();
        const int hen = FindElementByName(c.hen);
        ASSERT_GE(hen, 0);
        const int item = ElementTables.Elements[hen].carriedElementSlot +
                         3 * ElementTables.Elements[hen].carryChoice;
        ASSERT_GE(item, 0);
        EXPECT_EQ(ElementObject(ElementTables.Elements[item])->cartridge, c.code);
        // The shotgun of level 5, as a player who shot its hen has it: its hits bring hens
        // down, where the pistol's may send one up as an angel that keeps what it carries.
        {
            GiveWeapon(1u << (kWeaponShotgun - 1));
            if (c.code != 2) AddWeaponClip(kWeaponShotgun);
            Steps(40, Idle());
            SwitchWithKey(kWeaponShotgun, Idle());
            ASSERT_EQ(Weapons.CurrentWeapon, kWeaponShotgun);
        }
        const int clips = WeaponPanel::GetClips(kWeaponShotgun);
        const int spread = Weapons.WeaponSpread[kWeaponShotgun];
        const int magazine = Inventory.magazineSizes[kWeaponPistol];
        // The classic clock stands still, so only the item moves it.
        if (c.code == 8) LevelFlow.LevelClockRunning = 0;
        const int clock = LevelFlow.LevelClock.load();
        // What the player has once the item is taken.
        const auto given = [&] {
            switch (c.code) {
                case 16:
                    return std::max(Inventory.pendingMagazineSizes[kWeaponPistol],
                                    Inventory.magazineSizes[kWeaponPistol]) > magazine;
                case 8:
                    return LevelFlow.LevelClock.load() > clock;
                case 2:
                    return WeaponPanel::GetClips(kWeaponShotgun) > clips;
                default:
                    return Weapons.WeaponSpread[kWeaponShotgun] > spread;
            }
        };
        EXPECT_TRUE(MeetAndShootDown(hen, item, given)) << "the item is seen in the hen's claws";
        ASSERT_TRUE(given());
        // What the HUD shows of it: the clock's new time, the board's clip digit.
        Steps(70, Idle());
        if (c.code == 8) {
            EXPECT_GT(HudData.LastShownClock, clock);
        }
        if (c.code == 2) {
            // The shotgun's digit (on the board when it is in hand, else in the chooser).
            EXPECT_EQ(Inventory.slots[kWeaponShotgun].clips, WeaponPanel::GetClips(kWeaponShotgun));
            EXPECT_EQ(Inventory.slots[0].clips, WeaponPanel::GetClips(0));
        }
        EXPECT_TRUE(IoRecorder::reports.empty());
    }
}

namespace {

// The hens that carry a pick-up, by level.
struct CarrierCase {
    const char* base;
    int level;
    int mode;
    const char* hen;
};

constexpr CarrierCase kCarriers[] = {
    {"LEVEL05", 5, kGameModeArcade, "GUNHEN"},  {"LEVEL06", 6, kGameModeArcade, "GUNHEN"},
    {"LEVEL06", 6, kGameModeArcade, "CLIPHEN"}, {"LEVEL06", 6, kGameModeArcade, "SPREADHEN"},
    {"LEVEL06", 6, kGameModeArcade, "MAGHEN"},  {"LEVEL06", 6, kGameModeClassic, "TIMEHEN"},
    {"level07", 7, kGameModeArcade, "GUNHEN"},  {"level08", 8, kGameModeArcade, "GUNHEN"},
    {"level09", 9, kGameModeArcade, "GUNHEN"},
};

struct CarrierScreen {
    int width, height;
};
constexpr CarrierScreen kCarrierScreens[] = {{640, 480}, {800, 600}};

}  // namespace

// A player who stays where the level starts meets every carrier soon: within a minute each
// flies through the view with what it carries, whatever the game's draws, on both sizes.
TEST_F(SamplePickupTest, EveryCarrierFliesThroughTheStartingViewWithinAMinute) {
    constexpr int kMinute = 60 * 60;
    for (const CarrierScreen& screen : kCarrierScreens) {
        for (const CarrierCase& c : kCarriers) {
            for (const uint32_t seed : {1u, 2u, 3u}) {
                SCOPED_TRACE(std::string(c.base) + " " + c.hen + " at " +
                             std::to_string(screen.width) + ", seed " + std::to_string(seed));
                GameSrand(seed);
                Startup.ScreenWidth = screen.width;
                Startup.ScreenHeight = screen.height;
                OpenNullDisplay();
                WeaponPanel::Reset(Startup.ScreenWidth, Startup.ScreenHeight, OnWeaponChanged);
                ResetSessionState();
                StartSampleLevel(c.base, c.level, c.mode, 60);
                KeepTargetsListed();
                // Neither the eggs nor the classic clock end the game first.
                LogicStep.EggDamageOn = 0;
                LevelFlow.LevelClockRunning = 0;
                const int hen = FindElementByName(c.hen);
                ASSERT_GE(hen, 0);
                const PlayInput middle{Startup.ScreenWidth / 2, Startup.ScreenHeight / 2};
                int met = -1;
                for (int s = 0; s < kMinute && met < 0; ++s) {
                    Step(middle);
                    int x = 0, y = 0;
                    const Element& e = ElementTables.Elements[hen];
                    if (e.actionState == kActionFly && CarriedElementOf(hen) >= 0 &&
                        OnScreen(hen, x, y))
                        met = s;
                }
                EXPECT_GE(met, 0) << "not in view within a minute";
                EXPECT_EQ(App.AppState, kStatePlaying);
            }
        }
    }
}
