// Level tests of the game's side: the level fixture (level/level_fixture.h) with the game's
// per-level counters reset and its level loading pump serving the requests at once.
#pragma once

#include "game/level_load.h"
#include "game/level_start.h"
#include "level/level_fixture.h"

class GameLevelFixture : public LevelFixture {
protected:
    void SetUp() override {
        LevelFixture::SetUp();
        ResetLevelCounters();
        LevelLoadPump = DirectLevelPump;
    }
    void TearDown() override {
        LevelLoadPump = DefaultLevelPump;
        LevelFixture::TearDown();
    }
};
