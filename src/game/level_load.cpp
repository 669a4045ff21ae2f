#include "game/level_load.h"

#include <cstring>

#include "game/level_flow.h"
#include "game/level_start.h"
#include "game/loading_pump.h"
#include "game/logic_step.h"
#include "level/actors.h"
#include "level/combos.h"
#include "level/content_errors.h"
#include "level/elements.h"
#include "level/frame_lists.h"
#include "level/level_layers.h"
#include "level/level_loader.h"
#include "level/level_objects.h"
#include "level/level_params.h"
#include "level/level_resources.h"
#include "level/level_surfaces.h"
#include "level/recipes.h"
#include "level/script_reader.h"
#include "platform/pak_archive.h"
#include "sound/sound_engine.h"

LevelPumpFn LevelLoadPump = DefaultLevelPump;

namespace {

void PumpUntilServed(const uint8_t& pending) {
    while (pending != 0) LevelLoadPump();
}
}  // namespace

void ServeLevelLoadRequests() {
    if (SpawnElementsPending) {
        SpawnLevelElements();
        SpawnElementsPending = 0;
    }
    if (BuildLayersPending) {
        BuildLayerSurfaces();
        ClearImpactDecals();  // they marked the surfaces just rebuilt
        BuildLayersPending = 0;
    }
}

void DefaultLevelPump() {
    LoadingWaitPump();
}
void DirectLevelPump() {
    ServeLevelLoadRequests();
}

void LoadLevelTables(const char* base) {
    // A fatal error of an earlier load that a tool or test survived must not end this one.
    ClearContentError();
    LevelIoErrorScope ioErrors;
    ClearLevelRunningState();

    SetRepeatFactors();

    ResetLevelCounters();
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
    ResetLevelTicks();
    ParseActorsSection(LevelCfg);
    ParseLevelSection(LevelCfg);
    ApplyTakeOnly();

    ElementCount = 0;
    LoadLayerImages();

    SpawnElementsPending = 1;
    PumpUntilServed(SpawnElementsPending);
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
    PumpUntilServed(BuildLayersPending);
    LevelLoaded = 1;

    PlaceBottomLayers();
}

void LoadLevel(const char* base) {
    LoadLevelTables(base);
    ResetLevelTicks();
    StartLevel();
    // The menu scene keeps its music playing into the menu.
    if (!NameHoldsLevelDigits(base, kMenuSceneLevel)) SoundStop(kMusicChannelA);
}
