// The logic call run on its own in a test: no level data, no window, the level flow and the
// logic step at their start state.
#pragma once

#include "frontend/menu_commands.h"
#include "game/game_events.h"
#include "game/gameplay_assets.h"
#include "game/level_flow.h"
#include "game/level_load.h"
#include "game/logic_step.h"
#include "level/level_loader.h"
#include "net/session.h"
#include "platform/profile_store.h"
#include "platform/window_proc.h"
#include "sys/window.h"
#include "sys/window_manual.h"

inline void ResetForLogicCalls() {
    ResetLevelFlowState();
    ResetLogicStepState();
    sys::ResetMainWindow();
    ResetWindowProcState();
    ResetMenuCommandsState();
    ClearLevelEventQueues();
    Profile.SettingsBlock = SettingsRecord{};
    Play.SinglePlayerFlag = 1;
    LoadLevelCall = [](const char*) {};  // no data here: no scene is loaded
    LoadGameplayAssetsCall = [] {};
}

// The level flow's reset puts the real loaders back.
inline void RestoreAfterLogicCalls() {
    ResetLevelFlowState();
    ResetLogicStepState();
    sys::ResetMainWindow();
    ResetWindowProcState();
    ResetMenuCommandsState();
    ClearLevelEventQueues();
    Profile.SettingsBlock = SettingsRecord{};
}
