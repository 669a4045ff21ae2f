#include "level/level_loader.h"

#include <cstdio>
#include <cstring>

#include "graphics/sprite.h"
#include "graphics/sprite_frame.h"
#include "graphics/surface_slot.h"
#include "level/actors.h"
#include "level/combos.h"
#include "level/content_errors.h"
#include "level/elements.h"
#include "level/frame_lists.h"
#include "level/level_layers.h"
#include "level/level_objects.h"
#include "level/level_params.h"
#include "level/level_resources.h"
#include "level/level_surfaces.h"
#include "level/play_state.h"
#include "level/recipes.h"
#include "level/script_reader.h"
#include "platform/pak_archive.h"
#include "sound/sound_engine.h"

int32_t* DifficultySettingPtr = nullptr;
int32_t* NetOption2Ptr = nullptr;
int32_t* NetOption4Ptr = nullptr;
int32_t* NetPlayerCountPtr = nullptr;

char LevelPakName[kLevelFileNameSize] = {};
char LevelCfgName[kLevelFileNameSize] = {};

int LevelPak = -1;
int LevelCfg = -1;

NetRatioTable NetRatios = {{0.5f, 0.7f, 1.0f}, {1.0f, 2.0f, 3.0f}, {2.0f, 3.0f, 4.0f}};
float ObjectRepeatFactor = 1.0f;
float NetRepeatFactor = 1.0f;
float ObjectRepeatAccum = 0.0f;
float NetRepeatAccum = 0.0f;
int RepeatIndex = 0;

uint8_t SpawnElementsPending = 0;
uint8_t BuildLayersPending = 0;
uint8_t LevelSurfacesReady = 0;
uint8_t LevelLoaded = 0;

int NextSurfaceSlot = 0;
int ElementSurfaceCount = 0;
int LevelSurfaceCount = 0;

namespace {

int SettingValue(const int32_t* setting) {
    return setting != nullptr ? *setting : 0;
}

// The middle entry for any value outside the table.
float RatioFor(const std::array<float, 3>& table, int index) {
    return table[index >= 0 && index <= 2 ? index : 1];
}

void FormatLevelName(char* out, const char* format, const char* base) {
    int length = std::snprintf(out, kLevelFileNameSize, format, base);
    if (length < 0 || length >= kLevelFileNameSize) LevelFatal(kNameTooLong, base);
}

void ReleaseLevelSprites() {
    for (int i = 0; i < kSpriteTableSize; ++i) {
        if (i >= kFirstEffectSprite && i <= kLastEffectSprite) continue;
        Sprite* sprite = SpriteTable[i];
        if (sprite == nullptr) continue;
        if (SoftwareDrawMode && sprite->ownsBuffer) {
            delete[] sprite->decodeBuffer;
            sprite->decodeBuffer = nullptr;
        } else if (sprite->surfaceIndex >= 0 && sprite->surfaceIndex < kSurfaceTableSize) {
            SurfaceTable[sprite->surfaceIndex].Release();
        }
        delete sprite;
        SpriteTable[i] = nullptr;
    }
}

void ReleaseLevelFrames() {
    for (int slot = 0; slot < kFrameTableSize; ++slot) {
        FrameShiftX[slot] = 0;
        FrameShiftY[slot] = 0;
        if (FrameTable[slot] != nullptr && FrameOwned[slot]) FreeSpriteFrame(FrameTable[slot]);
        FrameTable[slot] = nullptr;
        FrameOwned[slot] = 0;
    }
}

void ReleaseLevelSounds() {
    for (auto& name : LevelSoundNames) name.fill('\0');
    for (auto& reason : LevelSoundRefusals) reason.fill('\0');
    for (int id = FirstLevelSoundId; id < NextSoundId; ++id) SampleFree(id);
    NextSoundId = FirstLevelSoundId;
}

void PumpUntilServed(const uint8_t& pending, void (*pump)()) {
    while (pending != 0) {
        if (pump)
            pump();
        else
            ServeLevelTableRequests();
    }
}

}  // namespace

void MakeLevelFileNames(const char* base) {
    FormatLevelName(LevelPakName, "%s.PAK", base);
    FormatLevelName(LevelCfgName, "%s.CFG", base);
    FormatLevelName(LevelMusicNameB, "%sB.MUZ", base);
    int musicMode = GameMode;
    if (LevelNumber == kSecondBonusLevel || LevelNumber == kBonusLevel)
        musicMode = BonusFromArcade ? kGameModeArcade : kGameModeClassic;
    FormatLevelName(LevelMusicNameA, musicMode == kGameModeArcade ? "%s.MUZ" : "%sC.MUZ", base);
}

void SetRepeatFactors() {
    ObjectRepeatFactor = RatioFor(NetRatios.chickens, SettingValue(NetOption2Ptr));
    NetRepeatFactor = RatioFor(NetRatios.ammunition, SettingValue(NetOption4Ptr));
    ObjectRepeatFactor *= RatioFor(NetRatios.players, SettingValue(NetPlayerCountPtr) - 1);
}

void ReleaseLevelSurfaces() {
    for (SurfaceSlot& slot : SurfaceTable) slot.Release();
}

void ResetLevelData() {
    ResetTakeSelection();
    ReleaseLevelSprites();
    ReleaseLevelFrames();
    ReleaseLevelSounds();
    for (int i = 0; i < LevelSurfaceCount && i < kSurfaceTableSize; ++i) SurfaceTable[i].Release();
    LevelSurfaceCount = 0;
    NextSurfaceSlot = 0;
    FreeLayerImages();
    FreeLevelBlocks();
    HighestSoundId = 0;
    ResetRecipeTables();
    ResetLevelObjectCounts();
    ResetLevelParams();
}

void ResetLevelLoadCounters() {
    LoadingFileCount = 0;
    LoadingPercent = 0;
    LoadingProgressNames.clear();
    RespawnQueueLength = 0;
    ClearLevelParamCounters();
    FrameSlotHighWater = 0;
    ElementHighWater = 0;
}

bool ServeLevelTableRequests() {
    if (SpawnElementsPending) {
        SpawnLevelElements();
        SpawnElementsPending = 0;
    }
    if (!BuildLayersPending) return false;
    BuildLayerSurfaces();
    BuildLayersPending = 0;
    return true;
}

void ReadLevelTables(const char* base, const LevelLoadCalls& calls) {
    // A fatal error of an earlier load that a tool or test survived must not end this one.
    ClearContentError();
    LevelIoErrorScope ioErrors;
    ClearLevelRunningState();

    SetRepeatFactors();

    if (calls.resetCounters) calls.resetCounters();
    ResetLevelLoadCounters();
    QueuedFlyerCount = 0;
    for (int i = 0; i < kSampleSlotCount; ++i) SoundStop(kSampleChannel | i);
    for (int channel = 1; channel <= 4; ++channel) SoundStop(channel);

    LevelSurfacesReady = 0;
    LevelLoaded = 0;
    ResetLevelData();
    ReleaseLevelSurfaces();
    MarkAllElementsFree();
    ResetFrameListLevelState();
    ResetScriptReading();

    MakeLevelFileNames(base);
    LevelPak = OpenPak(LevelPakName, kPakReadOnlyFlags);
    LevelCfg = LevelPak >= 0 ? OpenPakFile(LevelPak, LevelCfgName, "t") : -1;
    CheckScriptSections(LevelCfg);

    ParseLayersSection(LevelCfg);
    if (calls.resetClocks) calls.resetClocks();
    ParseActorsSection(LevelCfg);
    ParseLevelSection(LevelCfg);
    ApplyTakeOnly();

    ElementCount = 0;
    LoadLayerImages();

    SpawnElementsPending = 1;
    PumpUntilServed(SpawnElementsPending, calls.pump);
    ElementSurfaceCount = NextSurfaceSlot;
    LevelSurfacesReady = 1;

    ComboCount = 0;
    ParseComboSection(LevelCfg);
    ParseBkgSfxSection(LevelCfg);
    if (LevelCfg >= 0) ClosePakFile(LevelCfg);
    if (LevelPak >= 0) ClosePak(LevelPak);
    LevelCfg = -1;
    LevelPak = -1;

    BuildLayersPending = 1;
    PumpUntilServed(BuildLayersPending, calls.pump);
    LevelLoaded = 1;

    PlaceBottomLayers();
}
