#include "common/game_state_reset.h"

#include "frontend/credits_screen.h"
#include "frontend/dialog_manager.h"
#include "frontend/game_hud.h"
#include "frontend/high_score_board.h"
#include "frontend/language_strings.h"
#include "frontend/level_stats_screen.h"
#include "frontend/menu_commands.h"
#include "frontend/menu_screen.h"
#include "frontend/panels.h"
#include "frontend/screen_banner.h"
#include "game/background.h"
#include "game/boss_phase.h"
#include "game/camera.h"
#include "game/combos.h"
#include "game/element_fall.h"
#include "game/element_update.h"
#include "game/flight.h"
#include "game/game_events.h"
#include "game/gameplay_assets.h"
#include "game/hidden_targets.h"
#include "game/hit_tests.h"
#include "game/level_flow.h"
#include "game/level_scripts.h"
#include "game/logic_step.h"
#include "game/play_rules.h"
#include "game/recipe_objects.h"
#include "game/render_frame.h"
#include "game/respawn.h"
#include "game/scene_drawing.h"
#include "game/scene_effects.h"
#include "game/scoring.h"
#include "game/shot_driven.h"
#include "game/sprite_holders.h"
#include "game/weapons.h"
#include "game/world_transforms.h"
#include "graphics/display.h"
#include "graphics/frame_pacing.h"
#include "level/combos.h"
#include "level/frame_lists.h"
#include "level/level_blocks.h"
#include "level/level_loader.h"
#include "level/level_objects.h"
#include "level/script_reader.h"
#include "net/chat_lobby.h"
#include "net/connect_flow.h"
#include "net/hiscore_upload.h"
#include "net/hosted_game_listing.h"
#include "net/network_menu.h"
#include "net/session.h"
#include "net/settings_handshake.h"
#include "platform/input.h"
#include "platform/profile_store.h"
#include "platform/window_proc.h"
#include "sound/music_manager.h"

void ResetGameState() {
    // The front end and the network menus first: their resets destroy dialogs and sprites the
    // level tables' release below would otherwise find still in use.
    ResetDialogManagerState();
    ResetMenuScreenState();
    ResetMenuCommandsState();
    ResetPanelsState();
    ResetGameHudState();
    ResetGameHudLevelState();
    ResetScreenBannerState();
    ResetCreditsScreenState();
    ResetHighScoreBoardState();
    ResetLevelStatsScreenState();
    ResetLanguageStringsState();
    ResetNetworkMenuState();
    ResetConnectFlowState();
    ResetChatLobbyState();
    ResetHostedGameListingState();
    ResetHiscoreUploadState();
    ResetSettingsHandshakeState();
    ResetSessionRoles();

    // The game (its events' reset ends the lockstep too).
    ResetLogicStepState();
    ResetLevelFlowState();
    ResetGameEventsState();
    ResetPlayRulesState();
    ResetScoringState();
    ResetWeaponsState();
    ResetRespawnState();
    ResetBossPhaseState();
    ResetRenderFrameState();
    ResetLevelScriptState();
    ResetCombosLevelState();
    ResetHitTestsState();
    ResetHiddenTargetState();
    ResetFlightState();
    ResetCameraMotionState();
    ResetSpriteHoldersState();
    ResetSceneDrawingState();
    ResetRecipeObjectState();
    ResetShotDrivenState();
    ResetElementUpdateState();
    ResetElementFallState();
    ResetWorldTransformsState();
    ResetBackgroundState();
    ResetSmoke();
    ResetGameplayAssets();

    // The level's tables and what it loaded.
    ResetLevelData();
    ResetLevelObjectTables();
    ResetLayouts();
    ResetComboTables();
    ResetFrameListLevelState();
    ResetScriptReading();

    // Display, music, platform.
    ResetDisplayMode();
    ResetFramePacing();
    ResetMusicChannels();
    ResetProfileStore();
    ResetInputState();
    ResetWindowProcState();
}
