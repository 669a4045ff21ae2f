#include "game/level_load.h"

#include "game/level_start.h"
#include "game/loading_pump.h"
#include "game/logic_step.h"
#include "level/level_loader.h"
#include "level/play_state.h"
#include "sound/sound_engine.h"

LevelPumpFn LevelLoadPump = DefaultLevelPump;

namespace {

void PumpOnce() {
    LevelLoadPump();
}

}  // namespace

void ServeLevelLoadRequests() {
    if (ServeLevelTableRequests()) ClearImpactDecals();  // they marked the surfaces just rebuilt
}

void DefaultLevelPump() {
    LoadingWaitPump();
}
void DirectLevelPump() {
    ServeLevelLoadRequests();
}

void LoadLevelTables(const char* base) {
    LevelLoadCalls calls;
    calls.resetCounters = ResetLevelCounters;
    calls.resetClocks = ResetLevelTicks;
    calls.pump = PumpOnce;
    ReadLevelTables(base, calls);
}

void LoadLevel(const char* base) {
    LoadLevelTables(base);
    ResetLevelTicks();
    StartLevel();
    // The menu scene keeps its music playing into the menu.
    if (!NameHoldsLevelDigits(base, kMenuSceneLevel)) SoundStop(kMusicChannelA);
}
