// Elements, actors and level objects built in code for the respawn and fall rules, with the
// events they queue read back from the apply queue.
#pragma once

#include <gtest/gtest.h>

#include <vector>

#include "common/game_state_reset.h"
#include "game/boss_phase.h"
#include "game/element_update.h"
#include "game/game_events.h"
#include "game/level_flow.h"
#include "game/level_start.h"
#include "game/logic_step.h"
#include "game/play_rules.h"
#include "game/respawn.h"
#include "level/actors.h"
#include "level/elements.h"
#include "level/level_blocks.h"
#include "level/level_layers.h"
#include "level/level_objects.h"
#include "level/level_params.h"
#include "net/session.h"
#include "platform/game_random.h"
#include "platform/setup_state.h"

// Each test starts from a reset game in which element e, level object e and actor definition 0
// belong together, so a test names its subject by one small number. The calls under test change
// global tables and queue events, and a test judges them by reading both back. Because the tables
// are global, the reset runs after each test as well as before it.
class RespawnTest : public ::testing::Test {
protected:
    static constexpr int kCount = 40;

    void SetUp() override {
        ResetGameState();
        Play.LevelNumber = 5;
        CameraPosition.ScrollWidth = 2000;
        CameraPosition.ScrollHeight = 1000;
        ActorTables.ActorDefs[0].FlyLevel = 100;
        ActorTables.ActorDefs[0].Santa = -1;
        for (int i = 0; i < kCount; ++i) {
            Element& e = ElementTables.Elements[i];
            e.actorIndex = 0;
            // Element i points at level object i, which is what lets Obj(e) give the object of
            // El(e).
            e.objectIndex = static_cast<int16_t>(i);
            e.spawnFlag = 1;
            e.horizontalSpeed = 4;
            e.depth = 50;
            // -1 stands for no TAKE entry; 0 would tie the element to the first entry of the list.
            e.takeCounter = -1;
        }
        ElementTables.ElementCount = kCount;
        // A fixed seed makes the random positions and deadlines the same on each run.
        GameSrand(1);
    }
    void TearDown() override { ResetGameState(); }

    static Element& El(int e) { return ElementTables.Elements[e]; }
    static LevelObject& Obj(int e) { return LevelObjectTables.LevelObjects[e]; }
    static std::vector<GameEvent> Events() {
        return {GameEvents.ApplyQueue.events.begin(),
                GameEvents.ApplyQueue.events.begin() + GameEvents.ApplyQueue.count};
    }
    // Only the count drops; Events reads no further than it, so the old entries no longer show.
    static void ClearEvents() { GameEvents.ApplyQueue.count = 0; }
    // The events that name element e (either variant slot).
    static std::vector<GameEvent> EventsOf(int e) {
        std::vector<GameEvent> out;
        for (const GameEvent& ev : Events())
            if (ev.slot == e || ev.slot == e + kEventVariantOffset) out.push_back(ev);
        return out;
    }
    static void SetTake(int list, std::vector<std::pair<int, int>> wantedRemaining) {
        LevelObjectTables.TakeListCount[list] = static_cast<int>(wantedRemaining.size());
        for (size_t i = 0; i < wantedRemaining.size(); ++i) {
            LevelObjectTables.TakeLists[list][i].wanted = wantedRemaining[i].first;
            LevelObjectTables.TakeLists[list][i].remaining = wantedRemaining[i].second;
        }
    }
};
