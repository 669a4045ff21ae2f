// The input is one game-event message as it arrives from a peer. It goes through the batch
// decoder and the whole-message receive entry, then a few steps of ApplyEvents over a small
// element table and the sends, once on a host (from client slot 1) and once on a client.
#include <array>

#include "fuzz_support.h"
#include "game/element_update.h"
#include "game/flight.h"
#include "game/game_events.h"
#include "graphics/sprite.h"
#include "level/actors.h"
#include "level/elements.h"
#include "level/level_layers.h"
#include "level/level_objects.h"
#include "net/game_messages.h"
#include "net/session.h"

namespace {

constexpr int FuzzElements = 6;

std::array<NetPlayer, ClientSlotCount> Clients;

// Everything that goes out must decode again as a whole batch.
int CheckSend(NetSession&, int size, const void* data, NetPlayer*, void*, uint32_t, int) {
    static std::array<GameEvent, BatchEventCapacity> back;
    const int n = DecodeGameEventBatch(static_cast<const uint8_t*>(data), static_cast<size_t>(size), back.data(),
                                       static_cast<int>(back.size()));
    if (n < 0 || BatchBytes(n) != static_cast<size_t>(size)) __builtin_trap();
    return 0;
}

void BuildTable() {
    static Sprite* sprite = new Sprite(0);
    SpriteTable[0] = sprite;
    ActorDef& a = ActorDefs[0];
    a = ActorDef{};
    a.FlyFrameCount = 3;
    a.InsRecipeCount = 2;
    a.AvoRecipeCount = 1;
    a.TbkRecipeCount = 1;
    a.DedRecipeCount = 2;
    ActorDefs[1] = ActorDef{};  // no FLY frames at all
    for (int i = 0; i < FuzzElements; ++i) {
        Element& e = Elements[static_cast<size_t>(i)];
        e = Element{};
        e.actorIndex = static_cast<int16_t>(i == 4 ? 1 : 0);
        e.actionState = ActionFly;
        e.spriteIndex = static_cast<int16_t>(i == 0 ? 0 : -1);
        e.objectIndex = static_cast<int16_t>(i < 2 ? i : -1);
        e.depthMode = static_cast<uint8_t>(i == 3);
    }
    Elements[5].actorIndex = -1;  // a free record inside the count
    Elements[1].carriedElementSlot = 2;
    ElementCount = FuzzElements;
    LayerCount = 2;
}

void RunAs(bool host, const uint8_t* data, size_t size) {
    ResetGameEventsState();
    BuildTable();
    SinglePlayerFlag = 0;
    NetIsHost = host ? 1 : 0;
    NetIsClient = host ? 0 : 1;
    LocalPlayerSlot = host ? -1 : 0;
    PlayerSlotActive = {1, 1, 0};

    static std::array<GameEvent, ReceivedQueueCapacity> events;
    (void)DecodeGameEventBatch(data, size, events.data(), static_cast<int>(events.size()));
    (void)QueueReceivedMessage(data, size, 1);
    (void)QueueReceivedMessage(data, size, 1);
    for (int step = 0; step < 4; ++step) {
        MergeReceivedEvents();
        ApplyEvents();
        MergeLocalEvents();
        SendEvents(step == 3);
        LocalQueue.count = 0;
    }
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
    fuzz::Setup();
    if (size > BatchBytes(2 * EventQueueCapacity)) return 0;
    SetNetSendOverride(CheckSend);
    for (int i = 0; i < ClientSlotCount; ++i) {
        NetPlayer& p = Clients[static_cast<size_t>(i)];
        p.gameSlot = i;
        p.active = 1;
        p.left = 0;
        RemotePlayers[static_cast<size_t>(i)] = &Clients[static_cast<size_t>(i)];
    }
    RunAs(true, data, size);
    RunAs(false, data, size);
    SetNetSendOverride(nullptr);
    return 0;
}
