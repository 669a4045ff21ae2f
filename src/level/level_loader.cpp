/*
 * Drives the loading of one level: it clears what the previous level left, opens the archive and
 * its script, and runs the section readers in a fixed order. ReadLevelTables is the entry point.
 * Spawning elements and building layer surfaces are requested through pending flags in
 * LevelLoader, which ServeLevelTableRequests clears, and the load waits on each flag in turn. The
 * archive and script handles are valid only between opening and closing inside that one call, so
 * what needs them must run in that stretch.
 */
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

LevelLoaderState LevelLoader;

namespace {

// A setting that has not been bound yet counts as 0.
int SettingValue(const int32_t* setting) {
    return setting != nullptr ? *setting : 0;
}

// The middle entry for any value outside the table.
float RatioFor(const std::array<float, 3>& table, int index) {
    // With the start-up players table, a count of 3 gives index 2 and 4.0, while a count of 4
    // gives index 3, outside the table, and so 3.0.
    return table[index >= 0 && index <= 2 ? index : 1];
}

void FormatLevelName(char* out, const char* format, const char* base) {
    int length = std::snprintf(out, kLevelFileNameSize, format, base);
    // snprintf returns the length it wanted to write; a length equal to the buffer size is already
    // too long, because the terminator needs a byte.
    if (length < 0 || length >= kLevelFileNameSize) LevelFatal(kNameTooLong, base);
}

void ReleaseLevelSprites() {
    for (int i = 0; i < kSpriteTableSize; ++i) {
        // The effect sprites outlive a level, so their slots are skipped.
        if (i >= kFirstEffectSprite && i <= kLastEffectSprite) continue;
        Sprite* sprite = Sprites.SpriteTable[i];
        if (sprite == nullptr) continue;
        // What the sprite holds, its own pixels or a surface slot, has to be released before the
        // record that names it is deleted.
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
        // A slot may point at a frame it does not own; such a pointer is only dropped.
        if (FrameStore.FrameTable[slot] != nullptr && FrameStore.FrameOwned[slot])
            FreeSpriteFrame(FrameStore.FrameTable[slot]);
        FrameStore.FrameTable[slot] = nullptr;
        FrameStore.FrameOwned[slot] = 0;
    }
}

void ReleaseLevelSounds() {
    for (auto& name : LevelResources.LevelSoundNames) name.fill('\0');
    for (auto& reason : LevelResources.LevelSoundRefusals) reason.fill('\0');
    // Ids below FirstLevelSoundId are kept. Afterwards the counter goes back, so the next level
    // uses the same ids again.
    for (int id = LevelResources.FirstLevelSoundId; id < LevelResources.NextSoundId; ++id)
        SampleFree(id);
    LevelResources.NextSoundId = LevelResources.FirstLevelSoundId;
}

void PumpUntilServed(const uint8_t& pending, void (*pump)()) {
    // pending refers to a flag in LevelLoader, so the loop sees it being cleared. A pump that
    // never leads to ServeLevelTableRequests would keep the load waiting here.
    while (pending != 0) {
        if (pump)
            pump();
        else
            ServeLevelTableRequests();
    }
}

}  // namespace

void MakeLevelFileNames(const char* base) {
    FormatLevelName(LevelLoader.LevelPakName, "%s.PAK", base);
    FormatLevelName(LevelLoader.LevelCfgName, "%s.CFG", base);
    FormatLevelName(LevelMusic.LevelMusicNameB, "%sB.MUZ", base);
    int musicMode = Play.GameMode;
    // On the two bonus levels the music follows the mode the player came from, not the current
    // GameMode.
    if (Play.LevelNumber == kSecondBonusLevel || Play.LevelNumber == kBonusLevel)
        musicMode = Play.BonusFromArcade ? kGameModeArcade : kGameModeClassic;
    // For base "X" the arcade track is X.MUZ and the track of other modes XC.MUZ.
    FormatLevelName(LevelMusic.LevelMusicNameA, musicMode == kGameModeArcade ? "%s.MUZ" : "%sC.MUZ",
                    base);
}

void SetRepeatFactors() {
    LevelLoader.ObjectRepeatFactor =
        RatioFor(LevelLoader.NetRatios.chickens, SettingValue(LevelLoader.NetOption2Ptr));
    LevelLoader.NetRepeatFactor =
        RatioFor(LevelLoader.NetRatios.ammunition, SettingValue(LevelLoader.NetOption4Ptr));
    // Only the object factor also grows with the players; the count is 1-based, the table 0-based.
    // With the start-up tables, option 1 and two players give 0.7 * 3.0 = 2.1.
    LevelLoader.ObjectRepeatFactor *=
        RatioFor(LevelLoader.NetRatios.players, SettingValue(LevelLoader.NetPlayerCountPtr) - 1);
}

void ReleaseLevelSurfaces() {
    for (SurfaceSlot& slot : SurfaceTable) slot.Release();
}

void ResetLevelData() {
    ResetTakeSelection();
    ReleaseLevelSprites();
    ReleaseLevelFrames();
    ReleaseLevelSounds();
    // Must run before the count is cleared, as the count tells which slots the level used.
    for (int i = 0; i < LevelLoader.LevelSurfaceCount && i < kSurfaceTableSize; ++i)
        SurfaceTable[i].Release();
    LevelLoader.LevelSurfaceCount = 0;
    LevelLoader.NextSurfaceSlot = 0;
    FreeLayerImages();
    FreeLevelBlocks();
    LevelResources.HighestSoundId = 0;
    ResetRecipeTables();
    ResetLevelObjectCounts();
    ResetLevelParams();
}

void ResetLevelLoadCounters() {
    LevelResources.LoadingFileCount = 0;
    LevelResources.LoadingPercent = 0;
    LevelResources.LoadingProgressNames.clear();
    ElementTables.RespawnQueueLength = 0;
    ClearLevelParamCounters();
    LevelResources.FrameSlotHighWater = 0;
    ElementTables.ElementHighWater = 0;
}

bool ServeLevelTableRequests() {
    if (LevelLoader.SpawnElementsPending) {
        SpawnLevelElements();
        // Cleared after the work is done, because the waiting load goes on as soon as it reads 0.
        LevelLoader.SpawnElementsPending = 0;
    }
    if (!LevelLoader.BuildLayersPending) return false;
    BuildLayerSurfaces();
    LevelLoader.BuildLayersPending = 0;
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
    ElementTables.QueuedFlyerCount = 0;
    // Playback stops before ResetLevelData frees the samples.
    for (int i = 0; i < kSampleSlotCount; ++i) SoundStop(kSampleChannel | i);
    for (int channel = 1; channel <= 4; ++channel) SoundStop(channel);

    // Both ready marks go down before the tables are torn down, and come back only when their part
    // is complete.
    LevelLoader.LevelSurfacesReady = 0;
    LevelLoader.LevelLoaded = 0;
    ResetLevelData();
    ReleaseLevelSurfaces();
    MarkAllElementsFree();
    ResetFrameListLevelState();
    ResetScriptReading();

    MakeLevelFileNames(base);
    LevelLoader.LevelPak = OpenPak(LevelLoader.LevelPakName, kPakReadOnlyFlags);
    LevelLoader.LevelCfg = LevelLoader.LevelPak >= 0
                               ? OpenPakFile(LevelLoader.LevelPak, LevelLoader.LevelCfgName, "t")
                               : -1;
    CheckScriptSections(LevelLoader.LevelCfg);

    // The layers are read ahead of the other sections because they set the scroll size and the
    // camera.
    ParseLayersSection(LevelLoader.LevelCfg);
    if (calls.resetClocks) calls.resetClocks();
    ParseActorsSection(LevelLoader.LevelCfg);
    ParseLevelSection(LevelLoader.LevelCfg);
    ApplyTakeOnly();

    ElementTables.ElementCount = 0;
    LoadLayerImages();

    LevelLoader.SpawnElementsPending = 1;
    PumpUntilServed(LevelLoader.SpawnElementsPending, calls.pump);
    // Taken between the two requests, so it counts the slots used before the layer surfaces are
    // built.
    LevelLoader.ElementSurfaceCount = LevelLoader.NextSurfaceSlot;
    LevelLoader.LevelSurfacesReady = 1;

    ComboTables.ComboCount = 0;
    ParseComboSection(LevelLoader.LevelCfg);
    ParseBkgSfxSection(LevelLoader.LevelCfg);
    // The script is closed before the archive that contains it. From here on the layers have to be
    // built from the images already in memory.
    if (LevelLoader.LevelCfg >= 0) ClosePakFile(LevelLoader.LevelCfg);
    if (LevelLoader.LevelPak >= 0) ClosePak(LevelLoader.LevelPak);
    LevelLoader.LevelCfg = -1;
    LevelLoader.LevelPak = -1;

    LevelLoader.BuildLayersPending = 1;
    PumpUntilServed(LevelLoader.BuildLayersPending, calls.pump);
    LevelLoader.LevelLoaded = 1;

    // Placed last because it reads imageHeight, which neither the parse nor LoadLayerImages sets.
    PlaceBottomLayers();
}

void ResetLevelLoaderState() {
    // This also unbinds the setting pointers, so SetRepeatFactors reads zeros until they are bound
    // again.
    LevelLoader = LevelLoaderState{};
}
