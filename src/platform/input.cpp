#include "platform/input.h"

#include "platform/window_proc.h"
#include "sys/input.h"

std::array<uint8_t, 256> KeyState{};
std::array<uint8_t, 256> KeyNewMarks{};

namespace {

struct InputFlags {
    uint8_t initialised = 0;
    uint8_t locked = 0;
    uint8_t suspended = 0;
    uint8_t pollRunning = 0;
    uint8_t keyboard = 0;
    void* window = nullptr;
};
InputFlags Input;
uint8_t LastKey = 0;
// Indexed by mask - 1: 2 armed, 1 taken, 0 disarmed.
std::array<uint8_t, 2> MouseArms{2, 2};
std::array<sys::KeyEvent, sys::kKeyEventBufferSize> EventBuffer{};

void ClearKeys() {
    KeyState.fill(0);
    KeyNewMarks.fill(0);
}

void TakeEvent(const sys::KeyEvent& e) {
    KeyState[e.key] = e.data;
    LastKey = 0;
    if (e.data & 0x80) {
        if (KeyNewMarks[e.key] == 0) KeyNewMarks[e.key] = 2;
        LastKey = e.key;
    } else {
        KeyNewMarks[e.key] = 0;
    }
}

// After lost events the buffer no longer tells which keys are down: take them from the
// keyboard itself, so that a key whose release was lost does not stay down.
void Resync() {
    const std::array<uint8_t, 256> now = sys::CurrentKeyboard();
    for (size_t k = 0; k < now.size(); ++k) {
        if (now[k] & 0x80) {
            KeyState[k] = 0x80;
        } else {
            KeyState[k] = 0;
            KeyNewMarks[k] = 0;
        }
    }
}

void PollKeyboard() {
    for (;;) {
        int waiting = 0;
        const sys::KeyboardResult peek = sys::PeekKeyEvents(&waiting);
        if (peek != sys::KeyboardResult::Ok && peek != sys::KeyboardResult::Overflow) return;
        const bool overflow = peek == sys::KeyboardResult::Overflow;
        int count = 0;
        const sys::KeyboardResult read =
            sys::ReadKeyEvents(EventBuffer.data(), sys::kKeyEventBufferSize, &count);
        if (read == sys::KeyboardResult::Lost) {
            if (!sys::AcquireKeyboard()) return;
            continue;
        }
        if (read != sys::KeyboardResult::Ok) return;
        for (int i = 0; i < count; ++i) TakeEvent(EventBuffer[i]);
        if (overflow) Resync();
        for (uint8_t& mark : KeyNewMarks) {
            if (mark != 2) mark = 0;
        }
        return;
    }
}

}  // namespace

int InitInput(void* window, void*) {
    Input.window = window;
    Input.initialised = 1;
    Input.locked = 0;
    Input.pollRunning = 0;
    MouseArms = {2, 2};
    return 0;
}

int CreateKeyboard() {
    if (!Input.initialised || Input.keyboard) return 1;
    Input.locked = 1;
    KeyState.fill(0);
    if (!sys::OpenKeyboard()) {
        sys::CloseKeyboard();
        Input.locked = 0;
        return 1;
    }
    Input.keyboard = 1;
    Input.locked = 0;
    return 0;
}

void PollInput() {
    if (!Input.initialised || Input.locked || Input.suspended) return;
    Input.pollRunning = 1;
    for (int mask = 1; mask <= 2; ++mask) MouseArms[mask - 1] = (MouseButtons & mask) ? 0 : 2;
    if (Input.keyboard) PollKeyboard();
    Input.pollRunning = 0;
}

uint8_t KeyDown(int code) {
    if (!Input.initialised || code < 0 || code > 255) return 0;
    auto down = [](int k) { return (KeyState[k] & 0x80) != 0; };
    bool result = false;
    switch (code) {
        case kKeyCodeEitherAlt:
            result = down(kKeyLeftAlt) || down(kKeyRightAlt);
            break;
        case kKeyCodeEitherShift:
            result = down(kKeyLeftShift) || down(kKeyRightShift);
            break;
        case kKeyCodeEitherCtrl:
            result = down(kKeyLeftCtrl) || down(kKeyRightCtrl);
            break;
        default:
            result = down(code);
            break;
    }
    return result ? 0x80 : 0;
}

uint8_t KeyPressed(int code) {
    if (code < 0 || code > 255 || (code >= kKeyCodeEitherAlt && code <= kKeyCodeEitherCtrl))
        return 0;
    uint8_t& mark = KeyNewMarks[code];
    const uint8_t down = KeyDown(code);
    if (mark == 0 || down == 0) return 0;
    mark = 1;
    return down;
}

uint8_t GetLastKey() {
    if (LastKey == 0) PollInput();
    return LastKey;
}

int MouseButtonPressed(int mask) {
    if (mask != 1 && mask != 2) return 0;
    uint8_t& arm = MouseArms[mask - 1];
    if (arm == 0 || (MouseButtons & mask) != mask) return 0;
    arm = 1;
    return 1;
}

void SetInputActive(int state) {
    if (!Input.initialised) return;
    if (state == 0) {
        Input.suspended = 1;
        sys::UnacquireKeyboard();
        ClearKeys();
    } else if (state == 1 || state == 2) {
        sys::AcquireKeyboard();
        Input.suspended = 0;
    }
}

void ShutdownInput() {
    sys::CloseKeyboard();
    Input = InputFlags{};
    ClearKeys();
    LastKey = 0;
}

void ResetInputState() {
    ShutdownInput();
    MouseArms = {2, 2};
    sys::ResetKeyboard();
}
