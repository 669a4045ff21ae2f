#include "game/logic_step.h"

// minimal until its module lands
void ResetLevelTicks() {
    GameTick = 0;
    UiTick = 0;
    LogicCallCount = 0;
    KeyDebounceCount = 0;
    LastStepTick = 0;
    TimerTicks = 0;
    PauseKeyDeadline = 0;
}
