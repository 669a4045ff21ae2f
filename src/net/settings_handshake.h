// The game-settings handshake between the host and its clients at the start of a network game.
#pragma once

#include <array>
#include <atomic>
#include <cstdint>

// Host: every slot that was sent the settings acknowledged them. Client: the settings arrived.
extern std::atomic<uint8_t> SettingsAcked;

constexpr int SettingsAckBytes = 8;
// {iSettingsAck, the client's slot}, little-endian.
std::array<uint8_t, SettingsAckBytes> EncodeSettingsAck(int slot);

// minimal until its module lands: the received iGameSettings (client) and iSettingsAck (host),
// on the network thread; they change nothing yet.
void ApplyGameSettings(const uint8_t* message, int size);
void OnSettingsAck(const uint8_t* message, int size);
