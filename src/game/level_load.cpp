/*
 * Reads one level archive into the level tables, then starts the level. The load itself parses the
 * sections in order, but spawning elements and building layer surfaces are handed over: it raises
 * a pending flag, calls the installed pump until the flag drops, and only then goes on.
 * ServeLevelLoadRequests does that work and lowers the flags. The order matters, since each stage
 * uses the tables filled by the one before.
 */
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

// The flag comes by reference, so every round reads it afresh. A pump that never leads to
// ServeLevelLoadRequests would keep this loop running for good.
void PumpUntilServed(const uint8_t& pending) {
    while (pending != 0) LevelLoadPump();
}
}  // namespace

void ServeLevelLoadRequests() {
    if (LevelLoader.SpawnElementsPending) {
        SpawnLevelElements();
        // Lowered after the work, not before: the waiting load reads the element tables as soon as
        // it sees 0.
        LevelLoader.SpawnElementsPending = 0;
    }
    if (LevelLoader.BuildLayersPending) {
        BuildLayerSurfaces();
        ClearImpactDecals();  // they marked the surfaces just rebuilt
        LevelLoader.BuildLayersPending = 0;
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
    ElementTables.QueuedFlyerCount = 0;
    for (int i = 0; i < kSampleSlotCount; ++i) SoundStop(kSampleChannel | i);
    for (int channel = 1; channel <= 4; ++channel) SoundStop(channel);

    // Both flags drop before the tables and surfaces are released, and each rises again only once
    // its own part is complete.
    LevelLoader.LevelSurfacesReady = 0;
    LevelLoader.LevelLoaded = 0;
    ResetLevelData();
    ReleaseLevelSurfaces();
    MarkAllElementsFree();
    ResetFrameListLevelState();
    ResetScriptReading();

    MakeLevelFileNames(base);
    LevelLoader.LevelPak = OpenPak(LevelLoader.LevelPakName, kPakReadOnlyFlags);
    // Without an archive the file handle is -1; the section parsers are still called with it, and
    // the closing calls below are skipped.
    LevelLoader.LevelCfg = LevelLoader.LevelPak >= 0
                               ? OpenPakFile(LevelLoader.LevelPak, LevelLoader.LevelCfgName, "t")
                               : -1;
    CheckScriptSections(LevelLoader.LevelCfg);

    ParseLayersSection(LevelLoader.LevelCfg);
    ResetLevelTicks();
    ParseActorsSection(LevelLoader.LevelCfg);
    ParseLevelSection(LevelLoader.LevelCfg);
    ApplyTakeOnly();

    ElementTables.ElementCount = 0;
    LoadLayerImages();

    LevelLoader.SpawnElementsPending = 1;
    PumpUntilServed(LevelLoader.SpawnElementsPending);
    // Taken after the spawn has been served and before the layers are requested.
    LevelLoader.ElementSurfaceCount = LevelLoader.NextSurfaceSlot;
    LevelLoader.LevelSurfacesReady = 1;

    ComboTables.ComboCount = 0;
    ParseComboSection(LevelLoader.LevelCfg);
    ParseBkgSfxSection(LevelLoader.LevelCfg);
    if (LevelLoader.LevelCfg >= 0) ClosePakFile(LevelLoader.LevelCfg);
    if (LevelLoader.LevelPak >= 0) ClosePak(LevelLoader.LevelPak);
    LevelLoader.LevelCfg = -1;
    LevelLoader.LevelPak = -1;

    LevelLoader.BuildLayersPending = 1;
    PumpUntilServed(LevelLoader.BuildLayersPending);
    LevelLoader.LevelLoaded = 1;

    PlaceBottomLayers();
}

void LoadLevel(const char* base) {
    LoadLevelTables(base);
    // Reset a second time, because the waits inside the load may have let ticks pass.
    ResetLevelTicks();
    StartLevel();
    // The menu scene keeps its music playing into the menu.
    if (!NameHoldsLevelDigits(base, kMenuSceneLevel)) SoundStop(kMusicChannelA);
}
