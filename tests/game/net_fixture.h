// Recording transport and role set-up for tests of the game-event traffic.
#pragma once

#include <cstdint>
#include <vector>

#include "game/game_events.h"
#include "net/game_messages.h"
#include "net/session.h"
#include "net/session_testing.h"

// One send as the transport received it. The bytes are a copy, so a test can decode them after the
// caller's buffer is gone, while `to` points at a record owned elsewhere.
struct SentMessage {
    NetPlayer* to = nullptr;
    std::vector<uint8_t> bytes;
    uint32_t flags = 0;
    int timeoutMs = 0;
};

// An inline function's static is one object for the whole program, so RecordSend and the tests
// share this list; it grows until ResetNetFixture clears it.
inline std::vector<SentMessage>& SentMessages() {
    static std::vector<SentMessage> sent;
    return sent;
}

inline int RecordSend(NetSession&, int size, const void* data, NetPlayer* to, void*, uint32_t flags,
                      int timeoutMs) {
    const auto* p = static_cast<const uint8_t*>(data);
    SentMessages().push_back(SentMessage{to, std::vector<uint8_t>(p, p + size), flags, timeoutMs});
    return 0;
}

// Three client records the host sends to by slot.
inline std::array<NetPlayer, kClientSlotCount>& FakeClients() {
    static std::array<NetPlayer, kClientSlotCount> clients;
    return clients;
}

enum class Role { Single, Host, Client };

// Single leaves both network flags at 0. Each call also overwrites the local slot, so leaving the
// argument out puts it back to -1.
inline void SetRole(Role role, int localSlot = -1) {
    Play.SinglePlayerFlag = role == Role::Single;
    SessionRoles.NetIsHost = role == Role::Host;
    SessionRoles.NetIsClient = role == Role::Client;
    SessionRoles.LocalPlayerSlot = localSlot;
}

// Fresh event state, a recording transport and every client slot wired to a fake record.
inline void ResetNetFixture() {
    ResetGameEventsState();
    SentMessages().clear();
    SetNetSendOverride(RecordSend);
    for (int i = 0; i < kClientSlotCount; ++i) {
        NetPlayer& p = FakeClients()[i];
        p.gameSlot = i;
        p.active = 1;
        p.left = 0;
        NetMessages.RemotePlayers[i] = &FakeClients()[i];
    }
    // The role is set last, so a test that needs a host or a client must call SetRole after this
    // function.
    SetRole(Role::Single);
}

inline void TearDownNetFixture() {
    SetNetSendOverride(nullptr);
    ClearNetSlotTables();
    SetRole(Role::Single);
    ResetGameEventsState();
}

inline std::vector<GameEvent> DecodeAll(const std::vector<uint8_t>& bytes) {
    // One spare entry keeps the buffer non-empty for short input: two whole events give room for
    // three.
    std::vector<GameEvent> events(bytes.size() / kBatchEventBytes + 1);
    const int n = DecodeGameEventBatch(bytes.data(), bytes.size(), events.data(),
                                       static_cast<int>(events.size()));
    // A negative result becomes an empty list, so a rejected batch looks the same here as one
    // without events.
    events.resize(n < 0 ? 0 : static_cast<size_t>(n));
    return events;
}

inline bool operator==(const GameEvent& a, const GameEvent& b) {
    return a.type == b.type && a.slot == b.slot && a.code == b.code && a.param == b.param;
}
