// The input is one message on GameSession as a peer sends it. It goes through OnNetMessage on
// a host (from the client of slot 1) and on a client (from the server), then a few steps merge,
// apply and send what was received over a small element table.
#include <algorithm>
#include <array>

#include "fuzz_game_steps.h"
#include "fuzz_support.h"
#include "game/game_events.h"
#include "net/game_messages.h"
#include "net/session.h"
#include "net/session_testing.h"
#include "net/settings_handshake.h"

namespace {

std::array<NetPlayer, kClientSlotCount> Clients;
NetPlayer Server;

// What goes out is a status reply, the acknowledgement of taken settings (this copy's own slot),
// or decodes again as a whole batch.
int CheckSend(NetSession&, int size, const void* data, NetPlayer*, void*, uint32_t, int) {
    const auto* bytes = static_cast<const uint8_t*>(data);
    NetStatusMsg status;
    if (size == kNetStatusMsgBytes && DecodeNetStatusMsg(bytes, static_cast<size_t>(size), status))
        return 0;
    if (size == kSettingsAckBytes) {
        const auto ack = EncodeSettingsAck(SessionRoles.LocalPlayerSlot);
        if (std::equal(ack.begin(), ack.end(), bytes)) return 0;
    }
    fuzz::TrapUnlessWholeBatch(data, size);
    return 0;
}

void RunAs(bool host, const uint8_t* data, size_t size) {
    ResetGameEventsState();
    ClearNetSlotTables();
    fuzz::BuildElementTable();
    Play.SinglePlayerFlag = 0;
    SessionRoles.NetIsHost = host ? 1 : 0;
    SessionRoles.NetIsClient = host ? 0 : 1;
    SessionRoles.LocalPlayerSlot = host ? -1 : 0;
    GameSession.host = host ? 1 : 0;
    GameEvents.PlayerSlotActive = {1, 1, 0};
    for (int i = 0; i < kClientSlotCount; ++i) {
        NetPlayer& p = Clients[i];
        p.gameSlot = GameEvents.PlayerSlotActive[i] ? i : -1;
        p.active = 1;
        p.left = 0;
        NetMessages.RemotePlayers[i] = &p;
    }
    NetPlayer* from = host ? &Clients[1] : &Server;
    const int n = static_cast<int>(size);
    OnNetMessage(NetEventReceive, n, data, from, &GameSession);
    OnNetMessage(NetEventReceive, n, data, from, &GameSession);
    fuzz::RunPlaySteps([] {
        CheckStatusReplies(1);
        SendStatusRequests();
    });
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
    fuzz::Setup();
    if (size > BatchBytes(2 * kEventQueueCapacity)) return 0;
    SetNetSendOverride(CheckSend);
    Server.active = 1;
    RunAs(true, data, size);
    RunAs(false, data, size);
    SetNetSendOverride(nullptr);
    GameSession.host = 0;
    return 0;
}
