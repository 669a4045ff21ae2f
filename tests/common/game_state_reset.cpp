/*
 * Brings the global state that tests in one process share back to where the game starts, by
 * calling the modules' own resets in a fixed order. Control runs straight down: the front end and
 * network menus, then the game, then the level's tables, then display, sound and platform. The
 * calls hand nothing to each other. What ties them is the global data behind them, so the order
 * matters wherever one call must release something by means of data that a later call clears.
 */
#include "common/game_state_reset.h"

#include "frontend/credits_screen.h"
#include "frontend/dialog_manager.h"
#include "frontend/game_hud.h"
#include "frontend/high_score_board.h"
#include "frontend/language_strings.h"
#include "frontend/level_stats_screen.h"
#include "frontend/loading_screen.h"
#include "frontend/menu_commands.h"
#include "frontend/menu_screen.h"
#include "frontend/menu_text.h"
#include "frontend/panels.h"
#include "frontend/screen_banner.h"
#include "frontend/weapon_panel.h"
#include "game/background.h"
#include "game/boss_phase.h"
#include "game/camera.h"
#include "game/combos.h"
#include "game/element_fall.h"
#include "game/element_update.h"
#include "game/flight.h"
#include "game/game_clock.h"
#include "game/game_events.h"
#include "game/gameplay_assets.h"
#include "game/gift_carriers.h"
#include "game/hidden_targets.h"
#include "game/hit_tests.h"
#include "game/level_flow.h"
#include "game/level_scripts.h"
#include "game/level_start.h"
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
#include "graphics/camera_position.h"
#include "graphics/display.h"
#include "graphics/frame_pacing.h"
#include "level/actors.h"
#include "level/combos.h"
#include "level/elements.h"
#include "level/frame_lists.h"
#include "level/level_blocks.h"
#include "level/level_layers.h"
#include "level/level_loader.h"
#include "level/level_objects.h"
#include "level/level_params.h"
#include "level/level_resources.h"
#include "level/level_surfaces.h"
#include "level/play_state.h"
#include "level/recipes.h"
#include "level/script_check.h"
#include "level/script_reader.h"
#include "net/chat_lobby.h"
#include "net/connect_flow.h"
#include "net/game_messages.h"
#include "net/game_room.h"
#include "net/hiscore_upload.h"
#include "net/hosted_game_listing.h"
#include "net/network_menu.h"
#include "net/session.h"
#include "net/settings_handshake.h"
#include "platform/input.h"
#include "platform/profile_store.h"
#include "platform/setup_state.h"
#include "platform/window_proc.h"
#include "sound/level_music.h"
#include "sound/music_manager.h"
#include "sound/positional_sound.h"

// Nothing collects the resets by itself: a module that gains one has to be added here by hand, in
// the group it belongs to, or its state leaks from one test into the next. Call this before a
// fixture sets its own values, since it wipes them.
void ResetGameState() {
    // The front end and the network menus first: their resets destroy dialogs and sprites the
    // level tables' release below would otherwise find still in use.
    ResetDialogManagerState();
    // The release meant above is ResetLevelData, so this group down to ResetGameRoomState has to
    // stay ahead of it. A new reset that destroys dialogs or sprites belongs up here too.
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
    ResetLoadingScreenState();
    ResetMenuTextState();
    ResetWeaponPanelState();
    ResetNetworkMenuState();
    ResetConnectFlowState();
    ResetChatLobbyState();
    ResetHostedGameListingState();
    ResetHiscoreUploadState();
    ResetSettingsHandshakeState();
    ResetSessionRoles();
    ResetGameMessagesState();
    ResetGameRoomState();

    // The game (its events' reset ends the lockstep too).
    ResetLogicStepState();
    ResetLevelFlowState();
    ResetLevelStartState();
    ResetGameClockState();
    ResetGameEventsState();
    ResetPlayRulesState();
    ResetScoringState();
    ResetWeaponsState();
    ResetRespawnState();
    ResetBossPhaseState();
    ResetRenderFrameState();
    ResetLevelScriptState();
    ResetCombosState();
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
    ResetSceneEffectsState();
    ResetGiftCarrierState();
    // Pictures and HUD frames that a test puts into GameplayAssets, as SetPicture and
    // WritePanelFrames do, have to be written after ResetGameState has run.
    ResetGameplayAssets();

    // The level's tables and what it loaded. The release reads the counts the whole resets
    // clear, so it comes first; so does leaving a file the script reader switched to.
    ResetLevelData();
    ResetScriptReading();
    // Has to follow ResetScriptReading, which needs the reader's state to leave a file it switched
    // to; swapped, that state would be gone first.
    ResetScriptReaderState();
    ResetScriptCheckState();
    // From here to ResetLevelLoaderState come whole resets. Moving one that clears a count above
    // ResetLevelData would hide loaded entries from the release.
    ResetRecipesState();
    ResetLevelBlocksState();
    ResetComboTablesState();
    ResetLevelSurfacesState();
    ResetLevelParamsState();
    ResetLevelResourcesState();
    ResetLevelObjectsState();
    ResetLevelLayersState();
    ResetElementsState();
    ResetFrameListsState();
    ResetActorsState();
    ResetLevelLoaderState();
    ResetPlayState();

    // Display, camera, sound, music, platform.
    ResetDisplayMode();
    ResetCameraPositionState();
    ResetFramePacing();
    ResetMusicChannels();
    ResetLevelMusicState();
    ResetPositionalSoundState();
    ResetProfileStore();
    ResetInputState();
    ResetWindowProcState();
    // Screen size, archives and fonts go back to their start values here, so a fixture that needs
    // them sets them up afterwards.
    ResetStartupState();
}
