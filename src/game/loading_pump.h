// The message pump while a level loads, and the wait of a loop on a flag the frames set.
#pragma once

#include <cstdint>

// The load-progress callback while loading: keeps the window and the frames going.
unsigned char LoadingMessagePump(const char* name, int done, int total);
// The same for a loop that waits on a flag the frames set: on the wall clock it first sleeps
// until the next frame is due or a message arrives, so the wait does not spin a core. Under the
// script clock it is the plain pump (each pump moves that clock).
void LoadingWaitPump();
// How the waiting pump waits: ns at most, less when a window message arrives. Defaults to
// WaitForMessageOrTime; tests record the waits. The pump's two hooks are replaceable calls,
// not state: they stay globals of their own.
extern void (*LoadingIdleWait)(uint64_t ns);
void WaitForMessageOrTime(uint64_t ns);
// What the pump does with the quit message: the program's ShutdownGame, bound by start-up.
// Unbound, the pump only stops draining.
extern void (*LoadingQuitCall)();
