/*
 * Takes a loaded level into play and keeps the clock, detail and weapon-change rules that go with
 * it. StartLevel does the bulk in a fixed order: per-level resets and random draws first, then the
 * level's sounds, then a wait for the loading screen, then the network handshake, and last the
 * steps that must follow a successful start. The waits run through Pump, because the flags and
 * counters they watch change while frames and messages are being processed. LevelStart holds the
 * results that outlive these calls, such as sound ranges, snow windows and layer visibility, while
 * the boss gauge sprites and their buffers live beside it and are built and released separately.
 */
#include "game/level_start.h"

#include <cstdio>

#include "frontend/game_hud.h"
#include "frontend/loading_screen.h"
#include "frontend/menu_commands.h"
#include "frontend/panels.h"
#include "frontend/screen_banner.h"
#include "frontend/weapon_panel.h"
#include "game/app_state.h"
#include "game/boss_phase.h"
#include "game/camera.h"
#include "game/combos.h"
#include "game/element_fall.h"
#include "game/element_update.h"
#include "game/fire_input.h"
#include "game/flight.h"
#include "game/game_events.h"
#include "game/hidden_targets.h"
#include "game/hit_tests.h"
#include "game/level_flow.h"
#include "game/level_scripts.h"
#include "game/loading_pump.h"
#include "game/logic_step.h"
#include "game/play_rules.h"
#include "game/recipe_objects.h"
#include "game/render_frame.h"
#include "game/respawn.h"
#include "game/scene_draw.h"
#include "game/scene_effects.h"
#include "game/scoring.h"
#include "game/shot_driven.h"
#include "game/sprite_holders.h"
#include "game/weapons.h"
#include "graphics/frame_pacing.h"
#include "graphics/sprite.h"
#include "level/elements.h"
#include "level/level_layers.h"
#include "level/level_objects.h"
#include "level/level_params.h"
#include "level/level_resources.h"
#include "level/script_reader.h"
#include "net/game_messages.h"
#include "net/network_menu.h"
#include "net/session.h"
#include "net/settings_handshake.h"
#include "platform/game_random.h"
#include "platform/pak_archive.h"
#include "platform/profile_store.h"
#include "platform/setup_state.h"
#include "platform/window_proc.h"

LevelStartState LevelStart;

std::array<Sprite*, kBossGaugeCount> GaugeSprites{};

void DefaultLevelStartPump() {
    LoadingWaitPump();
}
LevelStartPump LevelStartPumpHook = DefaultLevelStartPump;

namespace {

// A null hook makes this a no-op, so the wait loops rely on the hook's rounds to move
// LoadingScreenDone, WaitingForStart or NetFrameCounter.
void Pump() {
    if (LevelStartPumpHook) LevelStartPumpHook();
}

// The gauge frames: a frame record, a sprite-frame header whose picture lies in place (so the
// bar's Fill shows at the next draw), then the bar's Image16, sized by the largest bar.
struct GaugeSize {
    int width, height;
};
constexpr std::array<GaugeSize, kBossGaugeCount> kGaugeSizes = {
    {{100, 2}, {100, 2}, {160, 4}, {100, 2}, {60, 2}}};
// Two leading words, read back in BuildGauges as row length and height, then the pixels of a
// picture two columns wider and two rows taller than the bar. A 100 by 2 bar needs 2 + 102 * 4 =
// 410 words.
constexpr size_t GaugePictureWords(const GaugeSize& g) {
    return 2 + static_cast<size_t>(g.width + 2) * static_cast<size_t>(g.height + 2);
}
// The 160 by 4 bar decides this: 2 + 162 * 6 = 974 words. Being computed from the table, the
// buffer grows by itself when a larger bar is entered.
constexpr size_t LargestGaugePictureWords() {
    size_t most = 0;
    for (const GaugeSize& g : kGaugeSizes)
        most = GaugePictureWords(g) > most ? GaugePictureWords(g) : most;
    return most;
}
constexpr size_t kGaugeBufferWords = LargestGaugePictureWords();
constexpr size_t kGaugeFrameBytes =
    sizeof(SpriteFrame) + kSpriteFrameHeaderSize + kGaugeBufferWords * 2;
// The raw bytes are accessed as a SpriteFrame and as 16-bit words, so the buffer must be aligned
// for both.
struct alignas(8) GaugeFrameBuffer {
    std::array<uint8_t, kGaugeFrameBytes> bytes;
};
std::array<GaugeFrameBuffer, kBossGaugeCount> GaugeBuffers{};

// The bar holds a plain copy of the sprite pointer, so it is cleared along with the owning one and
// can't dangle. Calling this with no gauges built does no harm, since deleting null has no effect.
void ReleaseGauges() {
    for (int g = 0; g < kBossGaugeCount; ++g) {
        delete GaugeSprites[g];
        GaugeSprites[g] = nullptr;
        Loading.BossGaugeBars[g].sprite = nullptr;
    }
}

// Starts with a release, so building twice leaks no sprites. Frame and picture point into
// GaugeBuffers, which is static storage and must outlast the sprites.
void BuildGauges() {
    ReleaseGauges();
    for (int g = 0; g < kBossGaugeCount; ++g) {
        const GaugeSize& size = kGaugeSizes[g];
        std::array<uint8_t, kGaugeFrameBytes>& bytes = GaugeBuffers[g].bytes;
        bytes.fill(0);
        SpriteFrame* frame = reinterpret_cast<SpriteFrame*>(bytes.data());
        // A size in bytes: the header plus two bytes for each picture word of this bar, not of the
        // largest one.
        frame->size = static_cast<uint32_t>(kSpriteFrameHeaderSize + GaugePictureWords(size) * 2);
        frame->Bytes()[3] = kEncodingInPlace;
        uint16_t* picture = reinterpret_cast<uint16_t*>(frame->Bytes() + kSpriteFrameHeaderSize);
        GaugeBar& bar = Loading.BossGaugeBars[g];
        // Must run before the sprite is set up: the buffer has just been zeroed, and the sprite
        // takes its row length and height from the first two words of the picture.
        bar.Build(size.width, size.height, picture, 100);
        Sprite* s = new Sprite(0);
        s->frame = frame;
        s->decodeBuffer = picture;
        s->decodeBufferWords = GaugePictureWords(size);
        s->rowLength = picture[0];
        s->surfaceHeight = picture[1];
        GaugeSprites[g] = s;
        bar.sprite = s;
    }
}

// StartLevel leaves the alpha part of sprites alone for elements in one of these states.
bool FlightState(int state) {
    return state == kActionFly || state == kActionFlyDown || state == kActionInsertion ||
           state == kActionAvoid || state == kActionFallDown || state == kActionAngel ||
           state == kActionTurnBack || state == kActionEscapeBack || state == kActionBurned;
}

// Loads the existing ones of count numbered sounds; first and last loaded id.
template <typename Number>
void LoadRandomSounds(const Number* numbers, int count, const char* lowFormat,
                      const char* highFormat, int& first, int& last) {
    // Both stay -1 when no file exists. Missing files are skipped, so the range can cover fewer
    // sounds than count.
    first = -1;
    last = -1;
    for (int k = 0; k < count; ++k) {
        const int n = numbers[k];
        char name[64];
        // The low format carries the leading zero where names need one: 7 gives P07.WAV and 23
        // gives P23.WAV. A null high format means the low one serves every number.
        std::snprintf(name, sizeof name, n < 10 || !highFormat ? lowFormat : highFormat, n);
        if (!PakFileExists(Startup.GlobalPak, name)) continue;
        const int id = LoadSound(Startup.GlobalPak, name);
        if (first == -1) first = id;
        last = id;
    }
}

void LoadLevelRandomSounds() {
    std::array<short, 40> drawn{};
    int n = PickDistinctIndices(drawn.data(), 40, 79);
    // Shifts a drawn 0 to file number 1. The shift runs over the whole array, but only the first n
    // entries are loaded.
    for (short& d : drawn) d = static_cast<short>(d + 1);
    LoadRandomSounds(drawn.data(), n, "SFXSHOT\\P0%d.WAV", "SFXSHOT\\P%d.WAV",
                     LevelStart.ShotSoundFirst, LevelStart.ShotSoundLast);
    n = PickDistinctIndices(drawn.data(), 40, 150);
    for (short& d : drawn) d = static_cast<short>(d + 1);
    LoadRandomSounds(drawn.data(), n, "SFXFALLD\\S%d.WAV", nullptr, LevelStart.FallSoundFirst,
                     LevelStart.FallSoundLast);
    if (Play.LevelNumber == kLastCampaignLevel) {
        const int boss[] = {1, 2, 3, 4, 5, 6};
        LoadRandomSounds(boss, 6, "SFXSHOT\\M0%d.WAV", nullptr, LevelStart.BossShotSoundFirst,
                         LevelStart.BossShotSoundLast);
    }
    LevelResources.LoadingFileCount = 100000;
    const int stay[] = {1, 2, 3, 4, 5, 6, 7};
    LoadRandomSounds(stay, 7, "SFXSTAY\\A%d.WAV", nullptr, LevelStart.StaySoundFirst,
                     LevelStart.StaySoundLast);
}

// Draws two snow windows as tick offsets into a cycle, each bound added to the one before so they
// stay in ascending order. With bit 1 and draws of 20, 12, 50 and 10, the windows are 1200 to 1920
// and 4920 to 5520, and the cycle is 6420. With bit 0 the first window opens at tick 0, which is
// why SnowFalling starts at 1 there.
void DrawSnowWindows() {
    const int bit = GameRand() & 1;
    InitSnow();
    if (bit == 1) {
        LevelStart.SnowWindows[0] = RandomBetween(5, 50) * 60;
        LevelStart.SnowWindows[1] = LevelStart.SnowWindows[0] + RandomBetween(10, 15) * 60;
        LevelStart.SnowFalling = 0;
    } else {
        LevelStart.SnowWindows[0] = 0;
        LevelStart.SnowWindows[1] = RandomBetween(10, 20) * 60;
        LevelStart.SnowFalling = 1;
    }
    LevelStart.SnowWindows[2] = LevelStart.SnowWindows[1] + RandomBetween(40, 70) * 60;
    LevelStart.SnowWindows[3] = LevelStart.SnowWindows[2] + RandomBetween(10, 20) * 60;
    LevelStart.SnowCycle = LevelStart.SnowWindows[3] + 900;
}

// A slot without a player record counts as gone, just like one that is inactive or has left.
bool PlayerGone(int slot) {
    const NetPlayer* p = NetMessages.RemotePlayers[slot];
    return !p || !p->active || p->left;
}

// The host puts client slot i in row i + 1. A client puts the host in row 1 and packs the other
// clients from row 2 without its own slot: with local slot 1, slot 0 gets row 2 and slot 2, if
// there is one, row 3.
void NameHudRows() {
    if (SessionRoles.NetIsHost) {
        for (int i = 0; i < kClientSlotCount; ++i) {
            GameHud::SetPlayerName(i + 1, GameEvents.PlayerNames[i]);
            GameHud::SetPlayerState(i + 1, GameEvents.PlayerSlotActive[i] ? 0 : 2);
        }
    } else if (SessionRoles.NetIsClient) {
        GameHud::SetPlayerName(1, "Host");
        int row = 2;
        for (int i = 0; i < kClientSlotCount && row <= 3; ++i) {
            if (i == SessionRoles.LocalPlayerSlot) continue;
            GameHud::SetPlayerName(row++, GameEvents.PlayerNames[i]);
        }
    }
    GameHud::Update();
}

// What the element behaviour and the mascot keep for one level: the pools and gift slots are
// element indices of the level that ends, a rocket start and a look belong to it too.
void ClearLevelBehaviourTables() {
    ResetRespawnLevelState();
    ElementFall.RocketLaunched = 0;
    Combos.MascotLookTimer = 0;
    ResetRecipeObjectState();
    ResetShotDrivenState();
}

}  // namespace

// Inactive slots don't count, so with no active client the result is 1.
void RecomputeAllReady() {
    bool all = true;
    for (int i = 0; i < kClientSlotCount; ++i)
        if (GameEvents.PlayerSlotActive[i] && !GameEvents.PlayerSlotReady[i]) all = false;
    GameEvents.AllPlayersReady = all ? 1 : 0;
}

// Does nothing without a banner, which lets the handshake call it on both its success and its
// give-up path. It blocks while it pumps, and leaves NetFrameCounter restarted from 0 before the
// last 60 rounds.
void ClearWaitBanner() {
    if (!Banner.WaitBannerShown) return;
    // Run while below: after a long wait the counter is already past 200.
    while (LogicStep.NetFrameCounter < 200) Pump();
    ScreenBanner::Run(kInputFlyOut);
    LogicStep.NetFrameCounter = 0;
    for (int k = 0; k < 60; ++k) Pump();
    Banner.WaitBannerShown = 0;
}

void ResetLevelStartState() {
    LevelStart = LevelStartState{};
}

void ResetLevelCounters() {
    // Tests the level being left, so it must come before PreviousLevel is overwritten. The gauges
    // thus survive until the next load begins.
    if (LevelStart.PreviousLevel == kLastCampaignLevel) ReleaseGauges();
    LevelStart.PreviousLevel = Play.LevelNumber;
    Rendering.CrosshairShown = 0;
    LevelStart.InterfaceSpriteSet = 0;
}

// Blocks until WaitingForStart is cleared, either during a pump round or by giving up below. On
// failure StartWaitFlag stays set and the caller must abandon the rest of the level start.
bool RunStartHandshake() {
    GameEvents.WaitingForStart = 1;
    if (SessionRoles.NetIsClient) GameEvents.SendReadyDue = 1;
    LogicStep.StatusCheckDue = 0;
    LogicStep.NetFrameCounter = 0;
    Banner.WaitBannerShown = 0;
    ClearNetStatus();
    LevelStart.StartWaitFlag = 1;
    while (GameEvents.WaitingForStart) {
        Pump();
        NetMenu.NetworkMenuState = 0;
        // Replies to the earlier requests are checked before new requests go out.
        if (LogicStep.StatusCheckDue) {
            LogicStep.StatusCheckDue = 0;
            CheckStatusReplies(0);
            SendStatusRequests();
        }
        if (SessionRoles.NetIsHost) {
            // A client that has gone can no longer report ready, so it is marked ready here;
            // otherwise AllPlayersReady would stay 0 and the start would hang on it.
            for (int i = 0; i < kClientSlotCount; ++i)
                if (GameEvents.PlayerSlotActive[i] && PlayerGone(i))
                    GameEvents.PlayerSlotReady[i] = 1;
            RecomputeAllReady();
        }
        // The flag may have been cleared by this round's pump. Leaving now avoids showing the
        // banner, or giving up, after the start has arrived.
        if (!GameEvents.WaitingForStart) break;
        if (LogicStep.NetFrameCounter > kWaitBannerAfterFrames && !Banner.WaitBannerShown) {
            ScreenBanner::Run(BannerShow(kBannerWaiting));
            Banner.WaitBannerShown = 1;
        }
        // Escape and the time limit count only once the banner is up, so a wait of up to 120
        // frames can't be cancelled here.
        if (Banner.WaitBannerShown && (LogicInput.keyPressed(kKeyEscape) ||
                                       LogicStep.NetFrameCounter > kStartWaitLimitFrames)) {
            ClearWaitBanner();
            OpenGameOver();
            GameEvents.WaitingForStart = 0;
        }
    }
    // Tests the state rather than how the loop ended, so a game over opened during a pump round
    // also fails the handshake.
    if (App.AppState == kStateGameOver) {
        NetMenu.NetworkMenuActive = 0;
        return false;
    }
    LevelStart.StartWaitFlag = 0;
    ClearWaitBanner();
    return true;
}

void StartLevel() {
    // Empty groups are skipped, which also keeps the modulo from dividing by zero.
    for (ObjectGroupDef& g : LevelObjectTables.ObjectGroup)
        if (g.memberCount > 0) g.chosenMember = static_cast<int16_t>(GameRand() % g.memberCount);
    ClearLevelEventQueues();
    LevelStart.SnowFallStep = Play.LevelNumber == kFirstCampaignLevel ? 60 : 10;
    ResetCrosshairTilt();
    if (Play.LevelNumber == kLastCampaignLevel) BuildGauges();

    // Computed only here in the level start, so a detail change that turns clouds on or off
    // doesn't alter LayerVisible by itself.
    for (int i = 0; i < kLevelLayerCount; ++i)
        LevelStart.LayerVisible[i] =
            LayerTables.LevelLayers[i].cloud && !LevelStart.CloudsShown ? 0 : 1;

    // Without static alpha parts, sprites of elements that have an actor and aren't in a flight
    // state lose theirs. The change is made on the sprite table entry, so elements sharing a
    // sprite index share the effect.
    if (!LevelStart.StaticAlphaParts) {
        for (int i = 0; i < ElementTables.ElementCount && i < kElementCount; ++i) {
            const Element& e = ElementTables.Elements[i];
            if (e.actorIndex < 0 || FlightState(e.actionState)) continue;
            if (e.spriteIndex >= 0 && e.spriteIndex < kSpriteTableSize &&
                Sprites.SpriteTable[e.spriteIndex])
                Sprites.SpriteTable[e.spriteIndex]->alphaPart = 0;
        }
    }

    ResetRenderFrameLevelState();
    ResetPoolCounts();
    ResetSmokeSpriteSet();
    ResetGameHudLevelState();
    ResetFreezeSoundPause();
    GameHud::DrainBonus();
    ResetCombosLevelState();
    ResetQuake();
    ClearLevelEndLock();
    ClearKillersUnleashed();
    ClearLevelEndFlags();
    ResetLevelScriptState();
    ResetTargetAndDrift();
    LevelStart.StarFieldTurn = GameRand() % 10;
    SelectTakeList(0);
    // After the switch is asked: its panel callback may set the weapon state on its own.
    RequestWeaponSwitch(kWeaponPistol);
    ResetWeaponsLevelState();
    ResetKillCount();

    LoadLevelRandomSounds();

    RecreateUiObjects();
    // Asks the loading screen to end, then pumps until it reports done. Pacing stops only
    // afterwards, because the closing frames still run through the loading pump.
    LoadingScreen::Finish();
    while (!LevelStart.LoadingScreenDone) Pump();
    StopLoadingPacing();
    ResetExtraTargets();

    GameHud::SetScore(Scoring.Score, 0, 0);
    DrawSnowWindows();

    ClearAreaHitCount();
    ClearLevelResultsFlag();
    ResetBossPhase();
    ResetPlayRules();
    ClearLevelBehaviourTables();
    ClearDemoEnded();
    InitScreenBanner(Startup.ScreenWidth, Startup.ScreenHeight, kBannerNoName);
    ScreenBanner::InitScorePopups(Startup.ScreenWidth, Startup.ScreenHeight);

    // Only ever raises the stored value, so replaying an earlier level keeps the progress. The
    // range test comes first because LevelNumber indexes the table.
    if (Play.LevelNumber >= 0 &&
        Play.LevelNumber < static_cast<int>(PlayRules.LevelKindTable.size()) &&
        Profile.SettingsBlock.highestLevel < PlayRules.LevelKindTable[Play.LevelNumber])
        Profile.SettingsBlock.highestLevel = PlayRules.LevelKindTable[Play.LevelNumber];

    // From the third round on, these values replace the level's own egg parameters, so this must
    // run after the level's parameters are loaded.
    if (LevelStart.CampaignRound > 2) {
        LevelParams.eggLimit = {5, 5};
        LevelParams.eggSpeed = {20, 20};
        LevelParams.eggMinTime = {1.0f, 1.0f};
    }

    // The menu scene needs no agreement between players and skips the wait. A failed handshake
    // returns at once, leaving the steps below undone because the game-over screen has taken over.
    if (!Play.SinglePlayerFlag && Play.LevelNumber != kMenuSceneLevel) {
        if (!RunStartHandshake()) return;
    }

    ClearPlayerPauses();
    // Every end of a network game comes back to the menu scene, with the player's own settings.
    if (Play.LevelNumber == kMenuSceneLevel) RestoreOwnNetSettings();
    // Comes after the player's own settings are restored, so the reopened menu doesn't start from
    // those of the finished network game.
    if (Play.LevelNumber == kMenuSceneLevel && NetMenu.NetworkMenuActive) ResumeNetworkMenu();
    if (!Play.SinglePlayerFlag) NameHudRows();

    ClearNetStatus();
    RequestRefreshMeasure();
    // The handshake uses the same counter for its banner and time limit, so it is restarted once
    // the waiting is over.
    RestartNetFrameCounter();

    if (Play.LevelNumber == kFirstCampaignLevel) ResetHiddenTargetState();
    ResetCloseUpView();

    FindBossLevelElements();
}

// The order of the cases matters: a network game takes the table time whatever its mode, and
// arcade starts at 0 even on the bonus level. Kind 4 continues with the carried clock and ignores
// the table. Otherwise the stats clock is added: a table time of 90 with 25 gives 115.
void StartLevelClock() {
    // Read once, so the range check and the lookups use the same number; one outside the table
    // falls back to entry 0.
    const int number = Play.LevelNumber.load();
    const int level = number >= 0 && number < kLevelTimeTableSize ? number : 0;
    const int table = LevelFlow.LevelTimeTable[level];
    if (!Play.SinglePlayerFlag) {
        LevelFlow.LevelClock = table;
    } else if (Play.GameMode == kGameModeArcade) {
        LevelFlow.LevelClock = 0;
    } else if (Play.LevelNumber == kBonusLevel) {
        LevelFlow.LevelClock = table;
        LevelStart.ClassicSecondsPlayed = 0;
    } else if (PlayRules.LevelKindTable[level] == 4) {
        LevelFlow.LevelClock = PlayRules.CarriedClock;
    } else {
        LevelFlow.LevelClock = table + PlayRules.StatsClock;
    }
}

// The thresholds are cumulative: level 4 turns on StaticAlphaParts and LayerDrawFlagOn but not the
// other two. A level outside 0 to 10 leaves the flags as they were.
void ApplyDetailLevel(int level) {
    if (level < 0 || level > 10) return;
    LevelStart.CloudsShown = level >= 6 ? 1 : 0;
    LevelStart.LayerDrawFlagAlways = level >= 5 ? 1 : 0;
    LevelStart.LayerDrawFlagOn = level >= 4 ? 1 : 0;
    LevelStart.StaticAlphaParts = level >= 3 ? 1 : 0;
}

// Ignores its argument and takes the weapon from the panel, so the panel must already hold the new
// choice. Sounds are stopped first, and the latch and burst count are cleared so neither carries
// over from the previous weapon.
void OnWeaponChanged(int) {
    for (int w = 2; w <= 6; ++w) StopWeaponSound(w);
    Weapons.LoopSoundPlaying = 0;
    Rendering.CrosshairShown = 0;
    Weapons.CurrentWeapon = WeaponPanel::GetCurrent();
    Weapons.ReloadRequest = 1;
    PlayWeaponSelectSound(Weapons.CurrentWeapon);
    FireInput.FireLatch = 0;
    Weapons.BurstCounter = 0;
}

// Only frees the slots; the other fields keep their old values until a slot is used again.
void ClearImpactDecals() {
    for (ImpactDecal& d : HitTests.ImpactDecals) d.inUse = 0;
}
