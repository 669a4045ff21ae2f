// Recipe objects and shot-driven props built in code: actors and recipes through qftool's
// scene builder, elements with sprites and 8 x 8 frames, sounds recorded, the clock and the
// flags set by hand.
#pragma once

#include <gtest/gtest.h>

#include "common/game_state_reset.h"
#include "game/camera.h"
#include "game/element_update.h"
#include "game/flight.h"
#include "game/gameplay_assets.h"
#include "game/level_flow.h"
#include "game/play_rules.h"
#include "game/recipe_objects.h"
#include "game/respawn.h"
#include "game/scene_effects.h"
#include "game/scoring.h"
#include "game/shot_driven.h"
#include "graphics/sprite.h"
#include "level/combos.h"
#include "level/level_objects.h"
#include "level/level_params.h"
#include "level/level_resources.h"
#include "platform/profile_store.h"
#include "platform/setup_state.h"
#include "qftool/scene_builder.h"
#include "weapon_fixture.h"

// Base for tests of recipe-driven elements: SetUp builds eight armed elements, and Step or Tick
// moves the clock by hand before updating them. SetUp begins by clearing the scene, so a
// table-driven test may call SetUp and TearDown itself for each row.
class RecipeTest : public ::testing::Test {
protected:
    static constexpr int kCount = 8;
    static constexpr int kFrames = 10;  // frame slots 1..10

    void SetUp() override {
        qftool::ClearScene();
        ResetGameState();
        ResetWeaponState();
        // Each slot gets its own colour value and frame, so tests can tell which entry a sprite
        // shows by comparing frame pointers.
        for (int f = 1; f <= kFrames; ++f)
            qftool::PutSceneFrame(f, static_cast<uint16_t>(f * 1000), 8, 8);
        for (int i = 0; i < kCount; ++i) {
            qftool::BuildActor(i);
            Element& e = El(i);
            // The names E0 to E7 let a command that triggers by name find these elements.
            std::snprintf(e.name, sizeof e.name, "E%d", i);
            // Element, actor, object and sprite share one index, so El(3), Actor(3) and Obj(3)
            // belong together.
            e.actorIndex = e.objectIndex = e.spriteIndex = static_cast<int16_t>(i);
            e.actionState = kActionByShootOne;
            e.active = e.destroyable = 1;
            // Non-zero points mean armed: the element waits for a hit. Tests write 0 to make it
            // play.
            e.pointsToAward = e.basePoints = 20;
            e.baseAnimationDelay = 1;
            // The last recipe holds at its end unless a test clears this.
            e.holdAtEnd = 1;
            e.x = 100.0f + 50.0f * static_cast<float>(i);
            e.y = 200.0f;
            e.depth = 50;
            Sprites.SpriteTable[i] = new Sprite(0);
        }
        ElementTables.ElementCount = kCount;
        Play.LevelNumber = 5;
        StepClocks.GameTick = 600;
        CameraPosition.ScrollHeight = 600;
        Profile.SettingsBlock.detailLevel = 2;
        InstallElementStateHandlers();
    }
    void TearDown() override {
        qftool::ClearScene();
        RestoreWeaponState();
        ResetGameState();
    }

    static Element& El(int i) { return ElementTables.Elements[i]; }
    static LevelObject& Obj(int i) { return LevelObjectTables.LevelObjects[i]; }
    static ActorDef& Actor(int i) { return ActorTables.ActorDefs[i]; }
    static qftool::ActorBuilder Build(int i) { return qftool::BuildActor(i); }

    // One logic step: the clock moves on and every element updates.
    static void Step(int count = 1) {
        // Updating all elements lets one element's command affect another within the same step.
        for (int k = 0; k < count; ++k) {
            StepClocks.GameTick += 1;
            StepClocks.FrameAdvanced = 1;
            UpdateAllElements();
        }
    }
    // One update of one element.
    static void Tick(int e) {
        // The other elements are not updated here, so a test can read what a command did to them
        // before they play on.
        StepClocks.GameTick += 1;
        StepClocks.FrameAdvanced = 1;
        UpdateElement(e);
    }
    static void Hit(int e, int param = 0) { ApplyGameEvent(GameEvent{CHANGE_STATE, e, 23, param}); }
};
