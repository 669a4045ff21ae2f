// The game-settings handshake at the start of a network game: the host sends each client the
// settings, its slot and the other clients' slots and names (GameSettingsMsg), each round until
// the client acknowledges them (iSettingsAck); a client takes the first valid message it gets.
//
// Threads: SendGameSettings and the round's give-up run on the main thread; ApplyGameSettings
// and OnSettingsAck on the session's network thread. The per-slot entries and SettingsAcked are
// changed under the handshake lock, which is never held while sending. A client writes the
// settings, slots, counts and names before it sets SettingsAcked (release); the game reads them
// only after it has seen SettingsAcked set (acquire).
#pragma once

#include <array>
#include <cstddef>
#include <cstdint>

#include "game/game_events.h"
#include "platform/module_state.h"

struct SettingsHandshakeState {
    // Host: at least one slot acknowledged and every slot that was sent the settings did.
    // Client: the settings arrived.
    SharedValue<uint8_t> SettingsAcked{0};
    // The clients of the game (host: counted each round; client: from the message).
    int NetClientCount = 0;
    // Host: by slot, the slot itself. Client: the other clients' slots in message order.
    std::array<int, kClientSlotCount> OtherPlayerSlots{};
};
extern SettingsHandshakeState SettingsExchange;

// Per client slot; guarded by the handshake lock.
struct HandshakeSlot {
    uint8_t acknowledged = 0;
    uint8_t sent = 0;
    int sendCount = 0;
};
// A copy taken under the lock (tests, the trace).
HandshakeSlot HandshakeSlotState(int slot);

// The ranges a received message is checked against; one outside them voids the message.
constexpr int kGameSettingsHeadWords = 10;
constexpr int32_t kSettingsGameTimeMax = 4;
constexpr int32_t kSettingsChoiceMax = 2;  // chickens, ammunition
constexpr int32_t kSettingsSpeedMin = 50;
constexpr int32_t kSettingsSpeedMax = 200;
constexpr int32_t kSettingsLevelMax = 5;
constexpr int32_t kSettingsClientsMin = 1;
constexpr int32_t kSettingsClientsMax = kClientSlotCount;
// A name travels as strlen / 4 + 1 words; longer names end the parse.
constexpr int kSettingsNameMaxChars = kPlayerNameSize - 1;

struct GameSettingsPeer {
    int32_t slot = 0;
    std::array<char, kPlayerNameSize> name{};
};

// iGameSettings: little-endian i32 words, sent with 4 x the number of words.
struct GameSettingsMsg {
    int32_t ammunition = 0;
    int32_t chickens = 0;
    int32_t speed = 0;
    int32_t gameTime = 0;
    int32_t reserved = 0;
    int32_t level = 0;
    int32_t connectionType = 0;
    int32_t clientCount = 0;
    int32_t receiverSlot = 0;
    int peerCount = 0;  // the other clients that follow (at most kClientSlotCount - 1)
    std::array<GameSettingsPeer, kClientSlotCount - 1> peers{};
};
constexpr size_t kGameSettingsMaxBytes =
    4 * (kGameSettingsHeadWords + (kClientSlotCount - 1) * (1 + kPlayerNameSize / 4));

// The bytes written (4 x words), or 0 when out is too small.
size_t EncodeGameSettings(const GameSettingsMsg& m, uint8_t* out, size_t size);
// False when the message is void: shorter than its head, another code, a count, slot or option
// outside its range. The other clients are read in order until a slot outside 0..2, a name
// without its terminator within the message or longer than kSettingsNameMaxChars, or the
// message's end; what was read before stays.
bool ParseGameSettings(const uint8_t* bytes, size_t size, GameSettingsMsg* out);

// The handshake begins (both roles, before OnNetMessage is installed): SettingsAcked and every
// slot's entries cleared.
void BeginSettingsHandshake();
// Host, each round: the settings to every active slot that has not acknowledged them.
void SendGameSettings();
// Host, after each round's send: slots sent more than this many times without an
// acknowledgement are given up and their players removed. Then SettingsAcked is recomputed.
constexpr int kSettingsSendLimit = 5;
void GiveUpUnacknowledged();
// Client, network thread: the received message (ignored once acknowledged or when void).
void ApplyGameSettings(const uint8_t* message, int size);
void SendSettingsAck();
// A client's own network settings (the host's words 1..7 stand in for them during a game) come
// back once the game is over, however it ended; nothing when no game changed them.
void RestoreOwnNetSettings();
// Saves the profile with the player's own network settings, also while a game holds the host's.
int SaveOwnSettings();
// Host, network thread: an acknowledgement counts only for the sender's own slot.
void OnSettingsAck(const uint8_t* message, int size, int senderSlot);

constexpr int kSettingsAckBytes = 8;
// {iSettingsAck, the client's slot}, little-endian.
std::array<uint8_t, kSettingsAckBytes> EncodeSettingsAck(int slot);

// Everything back to its start (tests, a new run).
void ResetSettingsHandshakeState();
