// Game events: the queues, applying them and sending them between players.
#pragma once

#include <array>
#include <cstdint>

struct GameEvent {
    int32_t type = 0;
    int32_t slot = 0;
    int32_t code = 0;
    int32_t param = 0;
};

constexpr int LocalQueueCapacity = 30;

struct LocalEventQueue {
    std::array<GameEvent, LocalQueueCapacity> events{};
    int count = 0;
};

constexpr int32_t iChangePauseState = 110;

extern LocalEventQueue LocalQueue;
constexpr int PlayerSlotCount = 4;
extern std::array<uint8_t, PlayerSlotCount> PlayerPaused;
// A player slot as an index: -1 (single player) becomes 3.
int NormalizePlayerSlot(int slot);
extern uint8_t WaitingForStart;

void QueueLocalEvent(int32_t type, int32_t slot, int32_t code, int32_t param);
void QueuePauseEvent(int slot, int paused, int param);
void MergeReceivedEvents();
void ApplyEvents();
void MergeLocalEvents();
void SendEvents(bool force);
void PauseOnDeactivate();
