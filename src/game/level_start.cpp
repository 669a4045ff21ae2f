#include "game/level_start.h"

#include <cstdio>

#include "frontend/game_hud.h"
#include "frontend/loading_screen.h"
#include "frontend/menu_commands.h"
#include "frontend/panels.h"
#include "frontend/screen_banner.h"
#include "frontend/weapon_panel.h"
#include "game/boss_phase.h"
#include "game/camera.h"
#include "game/combos.h"
#include "game/element_fall.h"
#include "game/element_update.h"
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

int ShotSoundFirst = -1, ShotSoundLast = -1;
int FallSoundFirst = -1, FallSoundLast = -1;
int BossShotSoundFirst = -1, BossShotSoundLast = -1;
int StaySoundFirst = -1, StaySoundLast = -1;

int SnowCycle = 1000;
std::array<int, 4> SnowWindows{};
uint8_t SnowFalling = 0;
int SnowFallStep = 10;

int PreviousLevel = -1;
int StarFieldTurn = 0;
uint8_t InterfaceSpriteSet = 0;
int CampaignRound = 0;

uint8_t StartWaitFlag = 0;

uint8_t CloudsShown = 1;
uint8_t LayerDrawFlagOn = 1;
uint8_t LayerDrawFlagAlways = 1;
uint8_t StaticAlphaParts = 1;

std::array<uint8_t, kLevelLayerCount> LayerVisible = [] {
    std::array<uint8_t, kLevelLayerCount> all{};
    all.fill(1);
    return all;
}();

uint8_t LoadingScreenDone = 1;
std::array<Sprite*, kBossGaugeCount> GaugeSprites{};

std::atomic<int32_t> ClassicSecondsPlayed{0};

void DefaultLevelStartPump() {
    LoadingWaitPump();
}
LevelStartPump LevelStartPumpHook = DefaultLevelStartPump;

namespace {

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
constexpr size_t GaugePictureWords(const GaugeSize& g) {
    return 2 + static_cast<size_t>(g.width + 2) * static_cast<size_t>(g.height + 2);
}
constexpr size_t LargestGaugePictureWords() {
    size_t most = 0;
    for (const GaugeSize& g : kGaugeSizes)
        most = GaugePictureWords(g) > most ? GaugePictureWords(g) : most;
    return most;
}
constexpr size_t kGaugeBufferWords = LargestGaugePictureWords();
constexpr size_t kGaugeFrameBytes =
    sizeof(SpriteFrame) + kSpriteFrameHeaderSize + kGaugeBufferWords * 2;
struct alignas(8) GaugeFrameBuffer {
    std::array<uint8_t, kGaugeFrameBytes> bytes;
};
std::array<GaugeFrameBuffer, kBossGaugeCount> GaugeBuffers{};

void ReleaseGauges() {
    for (int g = 0; g < kBossGaugeCount; ++g) {
        delete GaugeSprites[g];
        GaugeSprites[g] = nullptr;
        BossGaugeBars[g].sprite = nullptr;
    }
}

void BuildGauges() {
    ReleaseGauges();
    for (int g = 0; g < kBossGaugeCount; ++g) {
        const GaugeSize& size = kGaugeSizes[g];
        std::array<uint8_t, kGaugeFrameBytes>& bytes = GaugeBuffers[g].bytes;
        bytes.fill(0);
        SpriteFrame* frame = reinterpret_cast<SpriteFrame*>(bytes.data());
        frame->size = static_cast<uint32_t>(kSpriteFrameHeaderSize + GaugePictureWords(size) * 2);
        frame->Bytes()[3] = kEncodingInPlace;
        uint16_t* picture = reinterpret_cast<uint16_t*>(frame->Bytes() + kSpriteFrameHeaderSize);
        GaugeBar& bar = BossGaugeBars[g];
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

bool FlightState(int state) {
    return state == kActionFly || state == kActionFlyDown || state == kActionInsertion ||
           state == kActionAvoid || state == kActionFallDown || state == kActionAngel ||
           state == kActionTurnBack || state == kActionEscapeBack || state == kActionBurned;
}

// Loads the existing ones of count numbered sounds; first and last loaded id.
template <typename Number>
void LoadRandomSounds(const Number* numbers, int count, const char* lowFormat,
                      const char* highFormat, int& first, int& last) {
    first = -1;
    last = -1;
    for (int k = 0; k < count; ++k) {
        const int n = numbers[k];
        char name[64];
        std::snprintf(name, sizeof name, n < 10 || !highFormat ? lowFormat : highFormat, n);
        if (!PakFileExists(GlobalPak, name)) continue;
        const int id = LoadSound(GlobalPak, name);
        if (first == -1) first = id;
        last = id;
    }
}

void LoadLevelRandomSounds() {
    std::array<short, 40> drawn{};
    int n = PickDistinctIndices(drawn.data(), 40, 79);
    for (short& d : drawn) d = static_cast<short>(d + 1);
    LoadRandomSounds(drawn.data(), n, "SFXSHOT\\P0%d.WAV", "SFXSHOT\\P%d.WAV", ShotSoundFirst,
                     ShotSoundLast);
    n = PickDistinctIndices(drawn.data(), 40, 150);
    for (short& d : drawn) d = static_cast<short>(d + 1);
    LoadRandomSounds(drawn.data(), n, "SFXFALLD\\S%d.WAV", nullptr, FallSoundFirst, FallSoundLast);
    if (LevelNumber == kLastCampaignLevel) {
        const int boss[] = {1, 2, 3, 4, 5, 6};
        LoadRandomSounds(boss, 6, "SFXSHOT\\M0%d.WAV", nullptr, BossShotSoundFirst,
                         BossShotSoundLast);
    }
    LoadingFileCount = 100000;
    const int stay[] = {1, 2, 3, 4, 5, 6, 7};
    LoadRandomSounds(stay, 7, "SFXSTAY\\A%d.WAV", nullptr, StaySoundFirst, StaySoundLast);
}

void DrawSnowWindows() {
    const int bit = GameRand() & 1;
    InitSnow();
    if (bit == 1) {
        SnowWindows[0] = RandomBetween(5, 50) * 60;
        SnowWindows[1] = SnowWindows[0] + RandomBetween(10, 15) * 60;
        SnowFalling = 0;
    } else {
        SnowWindows[0] = 0;
        SnowWindows[1] = RandomBetween(10, 20) * 60;
        SnowFalling = 1;
    }
    SnowWindows[2] = SnowWindows[1] + RandomBetween(40, 70) * 60;
    SnowWindows[3] = SnowWindows[2] + RandomBetween(10, 20) * 60;
    SnowCycle = SnowWindows[3] + 900;
}

bool PlayerGone(int slot) {
    const NetPlayer* p = RemotePlayers[slot];
    return !p || !p->active || p->left;
}

void NameHudRows() {
    if (NetIsHost) {
        for (int i = 0; i < kClientSlotCount; ++i) {
            GameHud::SetPlayerName(i + 1, PlayerNames[i]);
            GameHud::SetPlayerState(i + 1, PlayerSlotActive[i] ? 0 : 2);
        }
    } else if (NetIsClient) {
        GameHud::SetPlayerName(1, "Host");
        int row = 2;
        for (int i = 0; i < kClientSlotCount && row <= 3; ++i) {
            if (i == LocalPlayerSlot) continue;
            GameHud::SetPlayerName(row++, PlayerNames[i]);
        }
    }
    GameHud::Update();
}

// What the element behaviour and the mascot keep for one level: the pools and gift slots are
// element indices of the level that ends, a rocket start and a look belong to it too.
void ClearLevelBehaviourTables() {
    ResetRespawnLevelState();
    ElementFall.RocketLaunched = 0;
    MascotLookTimer = 0;
    ResetRecipeObjectState();
    ResetShotDrivenState();
}

}  // namespace

void RecomputeAllReady() {
    bool all = true;
    for (int i = 0; i < kClientSlotCount; ++i)
        if (PlayerSlotActive[i] && !PlayerSlotReady[i]) all = false;
    AllPlayersReady = all ? 1 : 0;
}

void ClearWaitBanner() {
    if (!WaitBannerShown) return;
    // Run while below: after a long wait the counter is already past 200.
    while (NetFrameCounter < 200) Pump();
    ScreenBanner::Run(kInputFlyOut);
    NetFrameCounter = 0;
    for (int k = 0; k < 60; ++k) Pump();
    WaitBannerShown = 0;
}

void ResetLevelRandomSounds() {
    ShotSoundFirst = ShotSoundLast = -1;
    FallSoundFirst = FallSoundLast = -1;
    BossShotSoundFirst = BossShotSoundLast = -1;
    StaySoundFirst = StaySoundLast = -1;
}

void ResetLevelCounters() {
    if (PreviousLevel == kLastCampaignLevel) ReleaseGauges();
    PreviousLevel = LevelNumber;
    Rendering.CrosshairShown = 0;
    InterfaceSpriteSet = 0;
    LoadingFileCount = 0;
    LoadingPercent = 0;
    LoadingProgressNames.clear();
    RespawnQueueLength = 0;
    ClearLevelParamCounters();
    FrameSlotHighWater = 0;
    ElementHighWater = 0;
}

bool RunStartHandshake() {
    WaitingForStart = 1;
    if (NetIsClient) SendReadyDue = 1;
    StatusCheckDue = 0;
    NetFrameCounter = 0;
    WaitBannerShown = 0;
    ClearNetStatus();
    StartWaitFlag = 1;
    while (WaitingForStart) {
        Pump();
        NetworkMenuState = 0;
        if (StatusCheckDue) {
            StatusCheckDue = 0;
            CheckStatusReplies(0);
            SendStatusRequests();
        }
        if (NetIsHost) {
            for (int i = 0; i < kClientSlotCount; ++i)
                if (PlayerSlotActive[i] && PlayerGone(i)) PlayerSlotReady[i] = 1;
            RecomputeAllReady();
        }
        if (!WaitingForStart) break;
        if (NetFrameCounter > kWaitBannerAfterFrames && !WaitBannerShown) {
            ScreenBanner::Run(BannerShow(kBannerWaiting));
            WaitBannerShown = 1;
        }
        if (WaitBannerShown &&
            (LogicInput.keyPressed(kKeyEscape) || NetFrameCounter > kStartWaitLimitFrames)) {
            ClearWaitBanner();
            OpenGameOver();
            WaitingForStart = 0;
        }
    }
    if (AppState == kStateGameOver) {
        NetworkMenuActive = 0;
        return false;
    }
    StartWaitFlag = 0;
    ClearWaitBanner();
    return true;
}

void StartLevel() {
    for (ObjectGroupDef& g : ObjectGroup)
        if (g.memberCount > 0) g.chosenMember = static_cast<int16_t>(GameRand() % g.memberCount);
    ClearLevelEventQueues();
    SnowFallStep = LevelNumber == kFirstCampaignLevel ? 60 : 10;
    ResetCrosshairTilt();
    if (LevelNumber == kLastCampaignLevel) BuildGauges();

    for (int i = 0; i < kLevelLayerCount; ++i)
        LayerVisible[i] = LevelLayers[i].cloud && !CloudsShown ? 0 : 1;

    if (!StaticAlphaParts) {
        for (int i = 0; i < ElementCount && i < kElementCount; ++i) {
            const Element& e = Elements[i];
            if (e.actorIndex < 0 || FlightState(e.actionState)) continue;
            if (e.spriteIndex >= 0 && e.spriteIndex < kSpriteTableSize &&
                SpriteTable[e.spriteIndex])
                SpriteTable[e.spriteIndex]->alphaPart = 0;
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
    StarFieldTurn = GameRand() % 10;
    SelectTakeList(0);
    // After the switch is asked: its panel callback may set the weapon state on its own.
    RequestWeaponSwitch(kWeaponPistol);
    ResetWeaponsLevelState();
    ResetKillCount();

    LoadLevelRandomSounds();

    RecreateUiObjects();
    LoadingScreen::Finish();
    while (!LoadingScreenDone) Pump();
    StopLoadingPacing();
    ResetExtraTargets();

    GameHud::SetScore(Score, 0, 0);
    DrawSnowWindows();

    ClearAreaHitCount();
    ClearLevelResultsFlag();
    ResetBossPhase();
    ResetPlayRules();
    ClearLevelBehaviourTables();
    ClearDemoEnded();
    InitScreenBanner(ScreenWidth, ScreenHeight, kBannerNoName);
    ScreenBanner::InitScorePopups(ScreenWidth, ScreenHeight);

    if (LevelNumber >= 0 && LevelNumber < static_cast<int>(LevelKindTable.size()) &&
        SettingsBlock.highestLevel < LevelKindTable[LevelNumber])
        SettingsBlock.highestLevel = LevelKindTable[LevelNumber];

    if (CampaignRound > 2) {
        LevelParams.eggLimit = {5, 5};
        LevelParams.eggSpeed = {20, 20};
        LevelParams.eggMinTime = {1.0f, 1.0f};
    }

    if (!SinglePlayerFlag && LevelNumber != kMenuSceneLevel) {
        if (!RunStartHandshake()) return;
    }

    ClearPlayerPauses();
    // Every end of a network game comes back to the menu scene, with the player's own settings.
    if (LevelNumber == kMenuSceneLevel) RestoreOwnNetSettings();
    if (LevelNumber == kMenuSceneLevel && NetworkMenuActive) ResumeNetworkMenu();
    if (!SinglePlayerFlag) NameHudRows();

    ClearNetStatus();
    RequestRefreshMeasure();
    RestartNetFrameCounter();

    if (LevelNumber == kFirstCampaignLevel) ResetHiddenTargetState();
    ResetCloseUpView();

    FindBossLevelElements();
}

void StartLevelClock() {
    const int number = LevelNumber.load();
    const int level = number >= 0 && number < kLevelTimeTableSize ? number : 0;
    const int table = LevelTimeTable[level];
    if (!SinglePlayerFlag) {
        LevelClock = table;
    } else if (GameMode == kGameModeArcade) {
        LevelClock = 0;
    } else if (LevelNumber == kBonusLevel) {
        LevelClock = table;
        ClassicSecondsPlayed = 0;
    } else if (LevelKindTable[level] == 4) {
        LevelClock = CarriedClock;
    } else {
        LevelClock = table + StatsClock;
    }
}

void ApplyDetailLevel(int level) {
    if (level < 0 || level > 10) return;
    CloudsShown = level >= 6 ? 1 : 0;
    LayerDrawFlagAlways = level >= 5 ? 1 : 0;
    LayerDrawFlagOn = level >= 4 ? 1 : 0;
    StaticAlphaParts = level >= 3 ? 1 : 0;
}

void OnWeaponChanged(int) {
    for (int w = 2; w <= 6; ++w) StopWeaponSound(w);
    LoopSoundPlaying = 0;
    Rendering.CrosshairShown = 0;
    CurrentWeapon = WeaponPanel::GetCurrent();
    ReloadRequest = 1;
    PlayWeaponSelectSound(CurrentWeapon);
    FireLatch = 0;
    BurstCounter = 0;
}

void ClearImpactDecals() {
    for (ImpactDecal& d : HitTests.ImpactDecals) d.inUse = 0;
}
