// The input is one received handshake message: the settings a client takes (ApplyGameSettings)
// and, on the host, an acknowledgement from a player (OnSettingsAck). The sender is the player
// of the slot the acknowledgement names, but for a ninth byte, which names another (a liar).
// After them every slot, count and name is within its table.
#include <cstring>

#include "fuzz_support.h"
#include "game/game_events.h"
#include "net/game_messages.h"
#include "net/session.h"
#include "net/session_testing.h"
#include "net/settings_handshake.h"

namespace {

int DropSend(NetSession&, int, const void*, NetPlayer*, void*, uint32_t, int) {
    return 0;
}

bool ClientSlot(int s) {
    return s >= 0 && s < kClientSlotCount;
}

void CheckTables() {
    for (const char* name : GameEvents.PlayerNames)
        if (strnlen(name, kPlayerNameSize) >= static_cast<size_t>(kPlayerNameSize))
            __builtin_trap();
    for (int row : GameEvents.PlayerNumberBySlot)
        if (row < 1 || row > kPlayerSlotCount) __builtin_trap();
    for (int s : SettingsExchange.OtherPlayerSlots)
        if (!ClientSlot(s)) __builtin_trap();
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
    fuzz::Setup();
    if (size > 4096) return 0;
    SetNetSendOverride(DropSend);
    ResetSettingsHandshakeState();
    ResetNetworkGameEvents();
    ClearNetSlotTables();
    std::memset(GameEvents.PlayerNames, 0, sizeof GameEvents.PlayerNames);

    // A client: the message once, and again as the host's resend would bring it.
    SessionRoles.LocalPlayerSlot = -1;
    for (int i = 0; i < 2; ++i) ApplyGameSettings(data, static_cast<int>(size));
    if (SettingsExchange.SettingsAcked) {
        if (!ClientSlot(SessionRoles.LocalPlayerSlot)) __builtin_trap();
        if (SettingsExchange.NetClientCount < 1 ||
            SettingsExchange.NetClientCount > kClientSlotCount)
            __builtin_trap();
    } else if (SessionRoles.LocalPlayerSlot != -1) {
        __builtin_trap();
    }
    CheckTables();

    // The host with three players, each sent the settings once.
    NetPlayer players[kClientSlotCount];
    for (int i = 0; i < kClientSlotCount; ++i) {
        players[i].active = 1;
        NetMessages.RemotePlayers[i] = &players[i];
        GameEvents.PlayerSlotActive[i] = 1;
    }
    ResetSettingsHandshakeState();
    SendGameSettings();
    const bool lie = size == kSettingsAckBytes + 1;
    const int sender = lie ? data[kSettingsAckBytes] % (kClientSlotCount + 1) - 1
                       : size >= kSettingsAckBytes ? GetI32(data + 4)
                                                   : -1;
    OnSettingsAck(data, static_cast<int>(lie ? kSettingsAckBytes : size), sender);
    int acknowledged = 0;
    for (int i = 0; i < kClientSlotCount; ++i) {
        const HandshakeSlot h = HandshakeSlotState(i);
        acknowledged += h.acknowledged;
        // Only the sender's own slot can have been acknowledged.
        if (h.acknowledged && (i != sender || i != GetI32(data + 4))) __builtin_trap();
    }
    if (acknowledged > 1 || SettingsExchange.SettingsAcked) __builtin_trap();
    CheckTables();

    ClearNetSlotTables();
    SetNetSendOverride(nullptr);
    return 0;
}
