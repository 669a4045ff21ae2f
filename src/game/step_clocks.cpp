#include "game/step_clocks.h"

StepClockState StepClocks;
std::atomic<uint64_t> LogicStepsRun{0};

CatchUpDecision DecideCatchUp(uint64_t timerTicks, uint64_t gameTick, bool frozen,
                              bool heldLastCall) {
    CatchUpDecision d;
    if (timerTicks > gameTick && timerTicks - gameTick > 20 && !frozen) {
        d.catchUp = 1;
        // A clock jump (a peer's clock event) must not stall one call for long.
        const uint64_t steps = (timerTicks - gameTick) / 10;
        d.stepCount = steps > kMaxStepsPerCall ? kMaxStepsPerCall : static_cast<int>(steps);
    } else if (gameTick > timerTicks && gameTick - timerTicks > 10 && !heldLastCall) {
        d.holding = 1;
        d.timeScale = 0.0f;
    }
    return d;
}
