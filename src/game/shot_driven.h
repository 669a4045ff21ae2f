// Shot-driven props: STAY, STAY_CYCLE, BY_SHOOT_BY_STEP, BY_SHOOT_ONE_CYCLE, BY_SHOOT_CYCLE,
// BY_SHOOT_FEW_CYCLE_DEC, BY_SHOOT_SPEEDUP_DEC, BY_SHOOT_DEC_GRAVITY and SYNCHRO_TO. A hit
// (CHANGE_STATE 23) sets their points still to award to 0; they act and arm themselves again.
#pragma once

// The per-element counters of the level back to their start.
void ResetShotDrivenState();
