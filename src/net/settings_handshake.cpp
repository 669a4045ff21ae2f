#include "net/settings_handshake.h"

#include "game/game_events.h"
#include "net/game_messages.h"

std::atomic<uint8_t> SettingsAcked{0};

std::array<uint8_t, SettingsAckBytes> EncodeSettingsAck(int slot) {
    std::array<uint8_t, SettingsAckBytes> out{};
    PutI32(out.data(), iSettingsAck);
    PutI32(out.data() + 4, slot);
    return out;
}

// minimal until its module lands
void ApplyGameSettings(const uint8_t*, int) {}

// minimal until its module lands
void OnSettingsAck(const uint8_t*, int) {}
