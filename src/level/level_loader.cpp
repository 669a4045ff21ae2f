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
        Sprite* sprite = Sprites.SpriteTable[i];
        if (sprite == nullptr) continue;
        if (Sprites.SoftwareDrawMode && sprite->ownsBuffer) {
            delete[] sprite->decodeBuffer;
            sprite->decodeBuffer = nullptr;
        } else if (sprite->surfaceIndex >= 0 && sprite->surfaceIndex < kSurfaceTableSize) {
            SurfaceTable[sprite->surfaceIndex].Release();
        }
        delete sprite;
        Sprites.SpriteTable[i] = nullptr;
    }
}

void ReleaseLevelFrames() {
    for (int slot = 0; slot < kFrameTableSize; ++slot) {
        FrameStore.FrameShiftX[slot] = 0;
        FrameStore.FrameShiftY[slot] = 0;
        if (FrameStore.FrameTable[slot] != nullptr && FrameStore.FrameOwned[slot])
            FreeSpriteFrame(FrameStore.FrameTable[slot]);
        FrameStore.FrameTable[slot] = nullptr;
        FrameStore.FrameOwned[slot] = 0;
    }
}

void ReleaseLevelSounds() {
    for (auto& name : LevelSoundNames) name.fill('\0');
    for (auto& reason : LevelSoundRefusals) reason.fill('\0');
    for (int id = FirstLevelSoundId; id < NextSoundId; ++id) SampleFree(id);
    NextSoundId = FirstLevelSoundId;
}

}  // namespace

void MakeLevelFileNames(const char* base) {
    FormatLevelName(LevelPakName, "%s.PAK", base);
    FormatLevelName(LevelCfgName, "%s.CFG", base);
    FormatLevelName(LevelMusic.LevelMusicNameB, "%sB.MUZ", base);
    int musicMode = GameMode;
    if (LevelNumber == kSecondBonusLevel || LevelNumber == kBonusLevel)
        musicMode = BonusFromArcade ? kGameModeArcade : kGameModeClassic;
    FormatLevelName(LevelMusic.LevelMusicNameA, musicMode == kGameModeArcade ? "%s.MUZ" : "%sC.MUZ",
                    base);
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
