#include "game/game_events.h"

#include <cstddef>

// minimal until its module lands: events are queued locally and never applied or sent.
LocalEventQueue LocalQueue;
uint8_t WaitingForStart = 0;
std::array<uint8_t, PlayerSlotCount> PlayerPaused{};

int NormalizePlayerSlot(int slot) { return slot < 0 || slot >= PlayerSlotCount ? 3 : slot; }

void QueueLocalEvent(int32_t type, int32_t slot, int32_t code, int32_t param) {
    if (LocalQueue.count >= LocalQueueCapacity) return;
    LocalQueue.events[static_cast<size_t>(LocalQueue.count++)] = GameEvent{type, slot, code, param};
}
void QueuePauseEvent(int slot, int paused, int param) {
    QueueLocalEvent(iChangePauseState, NormalizePlayerSlot(slot), paused & 0xFF, param);
}
void MergeReceivedEvents() {}
void ApplyEvents() {}
void MergeLocalEvents() {}
void SendEvents(bool) {}
void PauseOnDeactivate() {}
