// The keyboard's event buffer, shared by both back ends; only the current keyboard differs.
#include "sys/input.h"

#include "sys/backend_internal.h"
#include "sys/input_manual.h"

namespace sys {
namespace detail {
// Defined beside the key table in input_keys.cpp, and declared here to keep it out of the public
// header.
std::array<uint8_t, kKeyNumberCount> SdlKeyboardState();
}

namespace {

// The events form a ring: head is the oldest one waiting, and the next free slot lies count places
// after it, wrapping at the end.
struct KeyboardDevice {
    bool open = false;
    bool acquired = false;
    bool overflow = false;
    int count = 0;
    int head = 0;
    std::array<KeyEvent, kKeyEventBufferSize> events{};
    // Null back end.
    bool failOpen = false;
    bool loseNextRead = false;
    std::array<uint8_t, kKeyNumberCount> nullState{};
};
KeyboardDevice g_kbd;

void Clear() {
    g_kbd.count = 0;
    g_kbd.head = 0;
    g_kbd.overflow = false;
}

void Push(uint8_t key, uint8_t data) {
    if (!g_kbd.open || !g_kbd.acquired) return;
    // A full buffer drops the new event and keeps the 16 older ones.
    if (g_kbd.count == kKeyEventBufferSize) {
        g_kbd.overflow = true;
        return;
    }
    // With head 14 and 3 events waiting, the new one goes to slot 17 % 16 = 1.
    g_kbd.events[(g_kbd.head + g_kbd.count) % kKeyEventBufferSize] = KeyEvent{key, data};
    g_kbd.count += 1;
}

// Only the keyboard that is down now differs: SDL's, or the one a test sets.
struct KeyboardBackendOps {
    bool (*mayOpen)();
    std::array<uint8_t, kKeyNumberCount> (*current)();
};

constexpr KeyboardBackendOps kSdlOps = {
    []() { return true; },
    detail::SdlKeyboardState,
};

constexpr KeyboardBackendOps kNullOps = {
    []() { return !g_kbd.failOpen; },
    []() { return g_kbd.nullState; },
};

constinit BackendTables<KeyboardBackendOps> g_ops{kSdlOps, kNullOps};

}  // namespace

void SelectInputBackend(Backend backend) {
    g_ops.Select(backend);
}

// A refused open changes nothing. Opening an open keyboard releases it and drops its events, so it
// must be acquired again.
bool OpenKeyboard() {
    if (!g_ops->mayOpen()) return false;
    g_kbd.open = true;
    g_kbd.acquired = false;
    Clear();
    return true;
}

void CloseKeyboard() {
    g_kbd.open = false;
    g_kbd.acquired = false;
    Clear();
}

bool KeyboardOpen() {
    return g_kbd.open;
}

bool AcquireKeyboard() {
    if (!g_kbd.open) return false;
    if (!g_kbd.acquired) {
        g_kbd.acquired = true;
        Clear();
    }
    return true;
}

void UnacquireKeyboard() {
    g_kbd.acquired = false;
    Clear();
}

bool KeyboardAcquired() {
    return g_kbd.acquired;
}

// Overflow comes with a count of 16, since any read that takes events also clears the flag.
KeyboardResult PeekKeyEvents(int* count) {
    if (count) *count = 0;
    if (!g_kbd.open || !g_kbd.acquired) return KeyboardResult::Failed;
    if (count) *count = g_kbd.count;
    return g_kbd.overflow ? KeyboardResult::Overflow : KeyboardResult::Ok;
}

// Never reports Overflow but clears it, even with max 0, so a caller who cares must peek first. A
// null out discards the events taken.
KeyboardResult ReadKeyEvents(KeyEvent* out, int max, int* count) {
    if (count) *count = 0;
    if (!g_kbd.open || !g_kbd.acquired) return KeyboardResult::Failed;
    // Tested after the acquired check, so the request stays pending until an acquired keyboard is
    // read. The caller must then acquire again.
    if (g_kbd.loseNextRead) {
        // A lost device is no longer acquired; what it held is gone.
        g_kbd.loseNextRead = false;
        UnacquireKeyboard();
        return KeyboardResult::Lost;
    }
    int n = 0;
    while (n < max && g_kbd.count > 0) {
        if (out) out[n] = g_kbd.events[g_kbd.head];
        g_kbd.head = (g_kbd.head + 1) % kKeyEventBufferSize;
        g_kbd.count -= 1;
        n += 1;
    }
    g_kbd.overflow = false;
    if (count) *count = n;
    return KeyboardResult::Ok;
}

// Independent of the buffer: it answers even while the keyboard is closed or unacquired.
std::array<uint8_t, kKeyNumberCount> CurrentKeyboard() {
    return g_ops->current();
}

void FeedKeyEvent(int sdlScancode, bool down, bool repeat) {
    if (repeat) return;
    const int key = KeyNumberForScancode(sdlScancode);
    if (key == 0) return;
    Push(static_cast<uint8_t>(key), down ? kKeyDataPressed : 0);
}

void NullPushKeyEvent(uint8_t key, uint8_t data) {
    Push(key, data);
}

// Changes only what CurrentKeyboard reports; an event has to be pushed separately.
void NullSetKeyDown(int key, bool down) {
    if (key < 0 || key >= kKeyNumberCount) return;
    g_kbd.nullState[key] = down ? kKeyDataPressed : 0;
}

void NullFailKeyboardOpen(bool fail) {
    g_kbd.failOpen = fail;
}
void NullLoseNextKeyRead() {
    g_kbd.loseNextRead = true;
}

// Also drops the null back end's held keys and pending failures, but keeps the selected back end.
void ResetKeyboard() {
    g_kbd = KeyboardDevice{};
}

}  // namespace sys
