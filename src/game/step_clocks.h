// The clocks of the fixed-rate logic step: the calls and steps counted, the game's and the
// interface's ticks, and the catch-up that keeps the steps in line with the 17 ms timer.
#pragma once

#include <atomic>
#include <cstdint>

#include "platform/module_state.h"

struct StepClockState {
    uint64_t LogicCallCount = 0;
    uint64_t KeyDebounceCount = 0;
    uint64_t GameTick = 0;
    uint64_t UiTick = 0;
    // Advanced by the 17 ms timer thread.
    SharedValue<uint64_t> TimerTicks{0};
    // Read by the timer thread.
    SharedValue<uint8_t> WorldFrozen{0};
    float TimeScale = 1.0f;
    uint8_t CatchUp = 0;
    int StepCount = 0;
    int StepsLeft = 0;
    uint8_t HoldingStep = 0;
    uint8_t HeldLastCall = 0;
    uint64_t LastStepTick = 0;
    uint8_t FrameAdvanced = 0;
};
extern StepClockState StepClocks;

// Logic steps run since start-up, never reset (so not in the clocks' struct, which tests
// reset): the host judges its clients' score reports by the steps between them (read by the
// network thread).
extern std::atomic<uint64_t> LogicStepsRun;

// The most catch-up steps one call runs.
constexpr int kMaxStepsPerCall = 60;

// The catch-up decision of one call, on its inputs.
struct CatchUpDecision {
    uint8_t catchUp = 0;
    int stepCount = 1;
    uint8_t holding = 0;
    float timeScale = 1.0f;
};
CatchUpDecision DecideCatchUp(uint64_t timerTicks, uint64_t gameTick, bool frozen,
                              bool heldLastCall);
