// What the game-message fuzz targets share: a small element table that received game events
// are applied on (six elements, one without FLY frames, one free record inside the count, a
// carried partner and two layers), the play steps that apply and send them, and the check
// that what goes out is a whole batch.
#pragma once

#include <array>
#include <cstddef>
#include <cstdint>

#include "game/element_update.h"
#include "game/flight.h"
#include "game/game_events.h"
#include "graphics/sprite.h"
#include "level/actors.h"
#include "level/elements.h"
#include "level/level_layers.h"
#include "level/level_objects.h"

namespace fuzz {

constexpr int kTableElements = 6;

inline void BuildElementTable() {
    static Sprite* sprite = new Sprite(0);
    Sprites.SpriteTable[0] = sprite;
    ActorDef& a = ActorTables.ActorDefs[0];
    a = ActorDef{};
    a.FlyFrameCount = 3;
    a.InsRecipeCount = 2;
    a.AvoRecipeCount = 1;
    a.TbkRecipeCount = 1;
    a.DedRecipeCount = 2;
    ActorTables.ActorDefs[1] = ActorDef{};  // no FLY frames at all
    for (int i = 0; i < kTableElements; ++i) {
        Element& e = ElementTables.Elements[i];
        e = Element{};
        e.actorIndex = static_cast<int16_t>(i == 4 ? 1 : 0);
        e.actionState = kActionFly;
        e.spriteIndex = static_cast<int16_t>(i == 0 ? 0 : -1);
        e.objectIndex = static_cast<int16_t>(i < 2 ? i : -1);
        e.depthMode = static_cast<uint8_t>(i == 3);
    }
    ElementTables.Elements[5].actorIndex = -1;  // a free record inside the count
    ElementTables.Elements[1].carriedElementSlot = 2;
    ElementTables.ElementCount = kTableElements;
    LayerTables.LayerCount = 2;
}

// Traps unless the bytes are a whole game-event batch.
inline void TrapUnlessWholeBatch(const void* data, int size) {
    static std::array<GameEvent, kBatchEventCapacity> back;
    const int n = DecodeGameEventBatch(static_cast<const uint8_t*>(data), static_cast<size_t>(size),
                                       back.data(), static_cast<int>(back.size()));
    if (n < 0 || BatchBytes(n) != static_cast<size_t>(size)) __builtin_trap();
}

// A few play steps: received events merged and applied, local ones merged, all sent.
template <typename EachStep>
void RunPlaySteps(EachStep eachStep) {
    for (int step = 0; step < 4; ++step) {
        eachStep();
        MergeReceivedEvents();
        ApplyEvents();
        MergeLocalEvents();
        SendEvents(step == 3);
        GameEvents.LocalQueue.count = 0;
    }
}

}  // namespace fuzz
