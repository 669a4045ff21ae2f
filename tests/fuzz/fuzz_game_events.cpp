// The input is one game-event message as it arrives from a peer. It goes through the batch
// decoder and the whole-message receive entry, then a few steps of ApplyEvents over a small
// element table and the sends, once on a host (from client slot 1) and once on a client. The
// names, states and scores the events carry reach the real HUD, drawn after every step. On the
// host nothing a client sends may move its crosshair, its input or its own pause, and every
// element keeps a state of the table.
#include <array>
#include <vector>

#include "../common/box_font.h"
#include "frontend/game_hud.h"
#include "fuzz_game_steps.h"
#include "fuzz_support.h"
#include "game/element_update.h"
#include "game/game_events.h"
#include "graphics/display.h"
#include "net/game_messages.h"
#include "net/session.h"
#include "net/session_testing.h"
#include "platform/window_proc.h"

namespace {

std::array<NetPlayer, kClientSlotCount> Clients;

// Everything that goes out must decode again as a whole batch.
int CheckSend(NetSession&, int size, const void* data, NetPlayer*, void*, uint32_t, int) {
    fuzz::TrapUnlessWholeBatch(data, size);
    return 0;
}

void RunAs(bool host, const uint8_t* data, size_t size) {
    ResetGameEventsState();
    fuzz::BuildElementTable();
    // The host's crosshair, after the targets.
    constexpr int kCrosshair = fuzz::kTableElements;
    ElementTables.Elements[kCrosshair] = Element{};
    ElementTables.Elements[kCrosshair].actorIndex = 0;
    ElementTables.Elements[kCrosshair].actionState = kActionSight;
    ElementTables.Elements[kCrosshair].x = 320.0f;
    ElementTables.Elements[kCrosshair].y = 240.0f;
    ElementTables.ElementCount = kCrosshair + 1;
    MainWindow.MouseX = 320;
    MainWindow.MouseY = 240;
    Play.SinglePlayerFlag = 0;
    SessionRoles.NetIsHost = host ? 1 : 0;
    SessionRoles.NetIsClient = host ? 0 : 1;
    SessionRoles.LocalPlayerSlot = host ? -1 : 0;
    GameEvents.PlayerSlotActive = {1, 1, 0};

    const FontTable fonts(&menutest::Fonts());
    GameHud::Open(640, 480, fonts, fonts, fonts, 4, "0:00", 75, 100, 75, 100);
    GameHud::SetMode(host ? 1 : 0);

    static std::array<GameEvent, kReceivedQueueCapacity> events;
    (void)DecodeGameEventBatch(data, size, events.data(), static_cast<int>(events.size()));
    (void)QueueReceivedMessage(data, size, 1);
    (void)QueueReceivedMessage(data, size, 1);
    // The HUD steps and draws between the play steps, and once more after them.
    const auto hud = [] {
        GameHud::Update();
        GameHud::Draw();
    };
    fuzz::RunPlaySteps(hud);
    hud();
    for (int i = 0; i < ElementTables.ElementCount; ++i)
        if (ElementTables.Elements[i].actionState < 0 ||
            ElementTables.Elements[i].actionState >= kActionNameCount)
            __builtin_trap();
    if (!host) return;
    const Element& sight = ElementTables.Elements[kCrosshair];
    if (sight.actionState != kActionSight || sight.x != 320.0f || sight.y != 240.0f)
        __builtin_trap();
    if (MainWindow.MouseX != 320 || MainWindow.MouseY != 240 || GameEvents.PlayerPaused[3] != 0)
        __builtin_trap();
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
    fuzz::Setup();
    if (size > BatchBytes(2 * kEventQueueCapacity)) return 0;
    static std::vector<uint16_t> surface(static_cast<size_t>(kWorkSurfaceSize) * kWorkSurfaceSize);
    Video.RenderTargetPixels = surface.data();
    Video.RenderTargetPitch = kWorkSurfaceSize;
    Video.ViewOffsetX = 192;
    Video.ViewOffsetY = 272;
    SetNetSendOverride(CheckSend);
    for (int i = 0; i < kClientSlotCount; ++i) {
        NetPlayer& p = Clients[i];
        p.gameSlot = i;
        p.active = 1;
        p.left = 0;
        NetMessages.RemotePlayers[i] = &Clients[i];
    }
    RunAs(true, data, size);
    RunAs(false, data, size);
    SetNetSendOverride(nullptr);
    return 0;
}
