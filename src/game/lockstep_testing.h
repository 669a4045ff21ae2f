// Test controls of the lockstep: the wait for a mark without a real sleep. Not for the game.
#pragma once

// Called, with the inbox lock released, where the wait would sleep on it; null: a real wait.
// A test moves the manual clock here (the wait's limit reads sys::WallClockNs) or files a mark.
using LockstepIdleFn = void (*)();
// A replaceable call, not state: its own global.
extern LockstepIdleFn LockstepIdleHook;
