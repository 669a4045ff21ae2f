// Level start over archives written in the test: the level's random sounds, the snow windows,
// the per-level resets and the network menu's return on the menu scene.
#include "game/level_start.h"

#include <gtest/gtest.h>

#include <cstdio>

#include "frontend/game_hud.h"
#include "frontend/panels.h"
#include "frontend/screen_banner.h"
#include "game/boss_phase.h"
#include "game/combos.h"
#include "game/element_fall.h"
#include "game/flight.h"
#include "game/game_events.h"
#include "game/game_level_fixture.h"
#include "game/hidden_targets.h"
#include "game/level_flow.h"
#include "game/level_scripts.h"
#include "game/play_rules.h"
#include "game/render_frame.h"
#include "game/respawn.h"
#include "game/scene_effects.h"
#include "game/scoring.h"
#include "game/weapons.h"
#include "level/elements.h"
#include "level/level_layers.h"
#include "net/game_messages.h"
#include "net/network_menu.h"
#include "net/session.h"
#include "platform/profile_store.h"
#include "qftool/wav_writer.h"

namespace {

// Four samples make a whole WAV file in memory. The sound tests care about which entries exist in
// the archive and what ids they get, so every entry can hold the same short content.
std::vector<uint8_t> ShortWav() {
    qftool::WavInput input;
    input.samples = {0, 100, -100, 0};
    return qftool::WriteWav(input);
}

// The tests write straight into global state that outlives a single test. SetUp therefore fixes
// the starting values after the base fixture has run, and TearDown puts back what the tests
// changed before the base fixture takes its own part down.
class LevelStartArchiveTest : public GameLevelFixture {
protected:
    void SetUp() override {
        GameLevelFixture::SetUp();
        ElementTables.ElementCount = 0;
        // Both ids start at 30, so the sound ranges expected below count from there.
        LevelResources.NextSoundId = 30;
        LevelResources.FirstLevelSoundId = 30;
    }
    void TearDown() override {
        // The network menu test leaves a client role, a cleared single player flag and menu state
        // behind; the reset test changes the cloud switch, layer visibility and layer 2.
        Play.SinglePlayerFlag = 1;
        ResetSessionRoles();
        ResetNetworkMenuState();
        LevelStart.CloudsShown = 1;
        LevelStart.LayerVisible.fill(1);
        LayerTables.LevelLayers[2] = LevelLayer{};
        GameLevelFixture::TearDown();
    }
};

TEST_F(LevelStartArchiveTest, RandomSoundsTakeConsecutiveIdsAndSkipMissingFiles) {
    std::vector<qftool::PakEntrySpec> entries;
    char name[32];
    for (int n = 1; n <= 79; ++n) {
        // Numbers below ten get a literal zero in the format, so 7 gives P07.WAV and 12 gives
        // P12.WAV.
        std::snprintf(name, sizeof name, n < 10 ? "SFXSHOT\\P0%d.WAV" : "SFXSHOT\\P%d.WAV", n);
        entries.push_back(PakEntry(name, ShortWav()));
    }
    // Only numbers 2 and 5 exist. The missing ones must not use up ids, so the two files get 70
    // and 71 with no gap between them.
    entries.push_back(PakEntry("SFXSTAY\\A2.WAV", ShortWav()));
    entries.push_back(PakEntry("SFXSTAY\\A5.WAV", ShortWav()));
    OpenGlobal(entries);
    StartLevel();
    // 40 of the 79 shot sounds, one id after the other; no fall sounds at all.
    EXPECT_EQ(LevelStart.ShotSoundFirst, 30);
    // The last id is inclusive: 40 sounds from 30 on end at 30 + 40 - 1 = 69, and the next group
    // starts at 70.
    EXPECT_EQ(LevelStart.ShotSoundLast, 69);
    // A group for which no file was found has -1 at both ends instead of an empty range.
    EXPECT_EQ(LevelStart.FallSoundFirst, -1);
    EXPECT_EQ(LevelStart.FallSoundLast, -1);
    EXPECT_EQ(LevelStart.BossShotSoundFirst, -1);  // only on level 10
    EXPECT_EQ(LevelStart.StaySoundFirst, 70);
    EXPECT_EQ(LevelStart.StaySoundLast, 71);
    EXPECT_GE(LevelResources.LoadingFileCount, 100000);
}

// The four values are two start and end pairs. The limits on the first pair depend on SnowFalling,
// those on the second pair do not. With snow at the start, the shortest values allowed are 0, 600,
// 3000 and 3600, which gives a cycle of 4500.
TEST_F(LevelStartArchiveTest, SnowWindowsFollowTheFirstBit) {
    OpenGlobal({});
    bool seen[2] = {false, false};
    for (unsigned seed = 1; seed <= 40; ++seed) {
        // A fixed seed per round makes the windows repeatable, and the checks that print the seed
        // show which round to run again.
        GameSrand(seed);
        StartLevel();
        const int s1 = LevelStart.SnowWindows[0], e1 = LevelStart.SnowWindows[1],
                  s2 = LevelStart.SnowWindows[2], e2 = LevelStart.SnowWindows[3];
        if (LevelStart.SnowFalling) {
            EXPECT_EQ(s1, 0);
            EXPECT_GE(e1, 10 * 60);
            EXPECT_LE(e1, 20 * 60);
        } else {
            // Without snow at the start, the first window opens between 300 and 3000 and lasts 600
            // to 900, a shorter upper limit than the 1200 of the other case.
            EXPECT_GE(s1, 5 * 60);
            EXPECT_LE(s1, 50 * 60);
            EXPECT_GE(e1 - s1, 10 * 60);
            EXPECT_LE(e1 - s1, 15 * 60);
        }
        seen[LevelStart.SnowFalling ? 1 : 0] = true;
        EXPECT_GE(s2 - e1, 40 * 60) << seed;
        EXPECT_LE(s2 - e1, 70 * 60) << seed;
        EXPECT_GE(e2 - s2, 10 * 60) << seed;
        EXPECT_LE(e2 - s2, 20 * 60) << seed;
        EXPECT_EQ(LevelStart.SnowCycle, e2 + 900) << seed;
        for (int w : LevelStart.SnowWindows) EXPECT_EQ(w % 60, 0) << seed;
    }
    // Both cases must turn up within the 40 seeds, otherwise one branch above would have passed
    // without being checked.
    EXPECT_TRUE(seen[0] && seen[1]);
}

// Everything is first set to a value that differs from the one expected after the start, so a
// reset that is dropped shows up as a failure. Score and FrankPower get odd values for the
// opposite reason: they must come through unchanged.
TEST_F(LevelStartArchiveTest, PerLevelStateIsResetAndCarriedStateKept) {
    OpenGlobal({});
    LayerTables.LevelLayers[2].cloud = 1;
    // Three layers bring index 2, the cloud layer, into range.
    LayerTables.LayerCount = 3;
    LevelStart.CloudsShown = 0;
    Rendering.SnowOnScene = Flight.SpecialsInPlay = Flight.EggsInPlay =
        SceneEffects.SmokeSpriteSet = Combos.AlarmPlaying = 1;
    Combos.MascotMood = 11;
    Combos.MascotSinkCounter = 77;
    Panels.LevelEndLock = PlayRules.FewTargetsLeft = HudData.LevelEndHudActive =
        PlayRules.LevelEndDecided = PlayRules.LevelTimeUp = 1;
    LevelScripts.IntroStartPrompt = 1;
    Weapons.ShotsFired = Weapons.ShotsHit = Scoring.KillCount = 5;
    Combos.LevelOver = 1;
    BossPhase.BossPhase10 = 3;
    Weapons.AreaHitCount = 2;
    PlayRules.TargetsLeftShown = 4;
    NetMessages.StatusPending.fill(1);
    NetMessages.MissedStatusReplies.fill(3);
    // One event goes into each queue, so the summed count is zero only when both were emptied.
    QueueEvent(ACTION, 0, 1, 0);
    QueueLocalEvent(ACTION, 0, 1, 0);
    Scoring.Score = 1234;
    Combos.FrankPower = 42;
    StartLevel();
    EXPECT_EQ(LevelStart.LayerVisible[2], 0);  // a cloud layer without clouds shown
    EXPECT_EQ(LevelStart.LayerVisible[1], 1);
    for (uint8_t flag :
         {Rendering.SnowOnScene, Flight.SpecialsInPlay, Flight.EggsInPlay,
          SceneEffects.SmokeSpriteSet, Combos.AlarmPlaying, Panels.LevelEndLock,
          PlayRules.FewTargetsLeft, HudData.LevelEndHudActive, PlayRules.LevelEndDecided,
          PlayRules.LevelTimeUp, LevelScripts.IntroStartPrompt, Combos.LevelOver})
        EXPECT_EQ(flag, 0);
    // The resting values here are not zero: -1 for the mood, -50 for the counter, and 110 for the
    // targets shown further down.
    EXPECT_EQ(Combos.MascotMood, -1);
    EXPECT_EQ(Combos.MascotSinkCounter, -50);
    EXPECT_EQ(Weapons.ShotsFired + Weapons.ShotsHit + Scoring.KillCount, 0);
    EXPECT_EQ(BossPhase.BossPhase10, 0);
    EXPECT_EQ(Weapons.AreaHitCount, 0);
    EXPECT_EQ(PlayRules.TargetsLeftShown, 110);
    EXPECT_EQ(GameEvents.ApplyQueue.count + GameEvents.LocalQueue.count, 0);
    EXPECT_EQ(NetMessages.StatusPending, (std::array<uint8_t, 4>{}));
    EXPECT_EQ(NetMessages.MissedStatusReplies, (std::array<int, 4>{}));
    EXPECT_EQ(Weapons.CurrentWeapon, kWeaponPistol);
    EXPECT_EQ(Scoring.Score, 1234);
    EXPECT_EQ(Combos.FrankPower, 42);

    // A second start with clouds switched on shows that visibility is worked out anew each time
    // and a hidden layer does not stay hidden.
    LevelStart.CloudsShown = 1;
    StartLevel();
    EXPECT_EQ(LevelStart.LayerVisible[2], 1);
    // StartLevel keeps these two, so the test has to put them back itself.
    Scoring.Score = 0;
    Combos.FrankPower = Combos.FrankPowerStart;
}

// What one level leaves behind, undone by the next level's start: the killers' release, the
// results banner, the HUD clock, the pools and slots of the element behaviour, the mascot's
// look, the rocket start, the demo's end, the banner and its popups made again.
TEST_F(LevelStartArchiveTest, TheNextLevelStartsWithoutWhatThePreviousLevelLeft) {
    OpenGlobal({});
    StartLevel();
    // A banner and a popup must really exist before the second start, or the banner checks at the
    // end would hold without any reset.
    ScreenBanner::Run(BannerShow(kBannerPause));
    ScreenBanner::SpawnScorePopup(100, 100, 50, 0);

    Respawn.KillersUnleashed = 1;
    Panels.LevelResultsShown = 1;
    HudData.LastShownClock = 95;
    Respawn.EggPoolStart = 40;
    Respawn.SpecialPoolStart = 60;
    Respawn.SlotTaken.fill(1);
    Respawn.LevelSlotByKind.fill(3);
    Respawn.GameSlotByKind = {0, 1, 2, 3, 4, 6};
    Respawn.LayoutRespawning = 1;
    ElementFall.RocketLaunched = 1;
    Combos.MascotLookTimer = 3;
    LevelFlow.DemoEnded = 1;
    PlayRules.BonusLevelOver = 1;
    PlayRules.HudCountMinusOne = 1;
    StartLevel();

    for (uint8_t flag : {Respawn.KillersUnleashed, Panels.LevelResultsShown,
                         Respawn.LayoutRespawning, ElementFall.RocketLaunched, LevelFlow.DemoEnded,
                         PlayRules.BonusLevelOver, PlayRules.HudCountMinusOne})
        EXPECT_EQ(flag, 0);
    EXPECT_EQ(HudData.LastShownClock, 0);
    // For pool starts and level slots -1 means none, since 0 is a usable index.
    EXPECT_EQ(Respawn.EggPoolStart, -1);
    EXPECT_EQ(Respawn.SpecialPoolStart, -1);
    EXPECT_EQ(Respawn.SlotTaken, (std::array<uint8_t, kGiftSlotCount>{}));
    for (int16_t slot : Respawn.LevelSlotByKind) EXPECT_EQ(slot, -1);
    EXPECT_EQ(Combos.MascotLookTimer, 0);
    EXPECT_EQ(Combos.MascotMood, -1);
    EXPECT_EQ(Banner.type, 0);
    EXPECT_EQ(Banner.transition, 0);
    // Only the lowest flag bit is checked; it must be clear on each popup, whatever the other bits
    // hold.
    for (const MenuText& p : Banner.popups) EXPECT_EQ(p.flags & 0x1, 0u);
    // The slots a gift carrier took stay taken for the whole game.
    EXPECT_EQ(Respawn.GameSlotByKind, (std::array<int16_t, kSlotKindCount>{0, 1, 2, 3, 4, 6}));
    // The level start leaves the game-wide slots alone, so they are released by hand.
    Respawn.GameSlotByKind.fill(-1);
}

TEST_F(LevelStartArchiveTest, TheMenuSceneAfterANetworkGameGoesBackToTheNetworkMenu) {
    OpenGlobal({});
    // One row holds the menu's active flag, the connection type from the profile and the menu
    // state expected after the start. Type 1 leads to the connect state, type 2 to the lobby, and
    // an inactive menu stays at 0.
    struct Case {
        uint8_t active;
        int connection;
        int state;
    };
    const Case cases[] = {{1, 1, NetMenuConnectState}, {1, 2, NetMenuLobbyState}, {0, 1, 0}};
    const int savedConnection = Profile.SettingsBlock.netConnectionType;
    for (const Case& c : cases) {
        // The whole setup is repeated for each row, because the start before it may have changed
        // these values.
        Play.SinglePlayerFlag = 0;
        SessionRoles.NetIsClient = 1;
        Play.LevelNumber = 12;
        NetMenu.NetworkMenuState = 0;
        // The 9 is a marker: an active menu sets the step back to 0, an inactive one must leave
        // the 9 in place.
        NetMenu.NetMenuStep = 9;
        NetMenu.NetworkMenuActive = c.active;
        Profile.SettingsBlock.netConnectionType = c.connection;
        StartLevel();  // no start handshake on the menu scene
        EXPECT_EQ(NetMenu.NetworkMenuState, c.state) << c.connection;
        EXPECT_EQ(NetMenu.NetMenuStep, c.active ? 0 : 9);
        EXPECT_EQ(GameEvents.WaitingForStart, 0);
    }
    // The connection type belongs to the global profile settings, so the value found before the
    // loop is restored.
    Profile.SettingsBlock.netConnectionType = savedConnection;
}

TEST_F(LevelStartArchiveTest, HiddenTargetsLiveFromLevelFiveAndTheBossIndicesOnlyOnLevelTen) {
    OpenGlobal({});
    // Hits and bonus flags are set once, before the loop, and must survive all four starts in a
    // row. The boss indices are filled again for each level because every start is expected to
    // clear them.
    HiddenTargets.HiddenTargetHits.fill(2);
    HiddenTargets.BonusFlagL5 = HiddenTargets.BonusFlagL6 = HiddenTargets.BonusFlagL7 =
        HiddenTargets.BonusFlagExtra = 1;
    for (int level : {7, 6, 10, 21}) {
        Play.LevelNumber = level;
        BossPhase.JajoElement = BossPhase.ShakerElement = BossPhase.MamaElement = 3;
        BossPhase.GaugeElements.fill(2);
        BossPhase.GaugeProgressElements.fill(4);
        StartLevel();
        EXPECT_TRUE(AllBonusFlagsSet()) << level;
        EXPECT_EQ(HiddenTargets.HiddenTargetHits[10], 2) << level;
        // Nothing of these names is in this level: no index survives from another one.
        EXPECT_EQ(BossPhase.JajoElement, -1) << level;
        EXPECT_EQ(BossPhase.ShakerElement, -1) << level;
        EXPECT_EQ(BossPhase.MamaElement, -1) << level;
        EXPECT_EQ(BossPhase.GaugeElements, (std::array<int, kBossPoleCount>{-1, -1, -1, -1, -1}))
            << level;
        EXPECT_EQ(BossPhase.GaugeProgressElements,
                  (std::array<int, kBossPoleCount>{-1, -1, -1, -1, -1}))
            << level;
    }
    // Level 5 is where the hidden target count begins again: the same start that kept hits and
    // flags on the other levels now clears them all.
    Play.LevelNumber = 5;
    StartLevel();
    EXPECT_EQ(HiddenTargets.HiddenTargetHits, (std::array<int, kHiddenTargetCount>{}));
    EXPECT_FALSE(HiddenTargets.BonusFlagL5 || HiddenTargets.BonusFlagL6 ||
                 HiddenTargets.BonusFlagL7 || HiddenTargets.BonusFlagExtra);
}

}  // namespace
