#include "platform/input.h"

#include "platform/window_proc.h"
#include "sys/input.h"

KeyboardState Keyboard;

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
// By key: the end-of-step polls a fresh press still holds its key down through, and whether
// its release waits for them. A press read outside the end-of-step poll (GetLastKey) has not
// been seen by the logic step yet, so it holds one poll longer.
std::array<uint8_t, 256> KeyHoldPolls{};
std::array<uint8_t, 256> KeyReleaseWaits{};
// By key: its next press in the buffer is dropped (SkipKeyPress).
std::array<uint8_t, 256> KeyPressSkips{};

void ClearKeys() {
    Keyboard = KeyboardState{};
    KeyHoldPolls.fill(0);
    KeyReleaseWaits.fill(0);
    KeyPressSkips.fill(0);
}

void ReleaseKey(uint8_t key) {
    Keyboard.KeyState[key] = 0;
    LastKey = 0;
    Keyboard.KeyNewMarks[key] = 0;
    KeyReleaseWaits[key] = 0;
}

// A key tapped between two polls counts as down for the step after the poll that read it.
void TakeEvent(const sys::KeyEvent& e, bool endOfStep) {
    // A skipped press, or the release of one whose press the buffer never had, ends the skip.
    if (KeyPressSkips[e.key]) {
        KeyPressSkips[e.key] = 0;
        if (e.data & 0x80) return;
    }
    if (e.data & 0x80) {
        Keyboard.KeyState[e.key] = e.data;
        if (Keyboard.KeyNewMarks[e.key] == 0) Keyboard.KeyNewMarks[e.key] = 2;
        LastKey = e.key;
        KeyHoldPolls[e.key] = endOfStep ? 1 : 2;
        KeyReleaseWaits[e.key] = 0;
    } else if (KeyHoldPolls[e.key] > 0) {
        // Still down for the step: the window procedure's capture of a tap asks for its key.
        KeyReleaseWaits[e.key] = 1;
    } else {
        ReleaseKey(e.key);
    }
}

void AgeKeyLatches() {
    for (size_t k = 0; k < KeyHoldPolls.size(); ++k) {
        if (KeyHoldPolls[k] == 0) continue;
        KeyHoldPolls[k] -= 1;
        if (KeyHoldPolls[k] == 0 && KeyReleaseWaits[k]) ReleaseKey(static_cast<uint8_t>(k));
    }
}

// After lost events the buffer no longer tells which keys are down: take them from the
// keyboard itself, so that a key whose release was lost does not stay down.
void Resync() {
    const std::array<uint8_t, 256> now = sys::CurrentKeyboard();
    for (size_t k = 0; k < now.size(); ++k) {
        if (now[k] & 0x80) {
            Keyboard.KeyState[k] = 0x80;
        } else {
            Keyboard.KeyState[k] = 0;
            Keyboard.KeyNewMarks[k] = 0;
        }
    }
}

void PollKeyboard(bool endOfStep) {
    if (endOfStep) AgeKeyLatches();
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
        for (int i = 0; i < count; ++i) TakeEvent(EventBuffer[i], endOfStep);
        if (overflow) Resync();
        for (uint8_t& mark : Keyboard.KeyNewMarks) {
            if (mark != 2) mark = 0;
        }
        return;
    }
}

void Poll(bool endOfStep) {
    if (!Input.initialised || Input.locked || Input.suspended) return;
    Input.pollRunning = 1;
    if (endOfStep) {
        for (int mask = 1; mask <= 2; ++mask)
            MouseArms[mask - 1] = (MainWindow.MouseButtons & mask) ? 0 : 2;
    }
    if (Input.keyboard) PollKeyboard(endOfStep);
    Input.pollRunning = 0;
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
    Keyboard.KeyState.fill(0);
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
    // Mouse buttons come from the window, not the keyboard device: they age even while the
    // keyboard is suspended, or a quick click's release would wait for the next activation.
    AgeWindowLatches();
    Poll(true);
}

uint8_t KeyDown(int code) {
    if (!Input.initialised || code < 0 || code > 255) return 0;
    auto down = [](int k) { return (Keyboard.KeyState[k] & 0x80) != 0; };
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
    uint8_t& mark = Keyboard.KeyNewMarks[code];
    const uint8_t down = KeyDown(code);
    if (mark == 0 || down == 0) return 0;
    mark = 1;
    return down;
}

uint8_t GetLastKey() {
    // The keyboard only: a poll from the window procedure must not take the mouse-button edges
    // from the logic step that has not run yet. Always read: a key still down (held, or a tap
    // held for its step) would otherwise name itself for the next key's message.
    Poll(false);
    return LastKey;
}

int MouseButtonPressed(int mask) {
    if (mask != 1 && mask != 2) return 0;
    uint8_t& arm = MouseArms[mask - 1];
    if (arm == 0 || (MainWindow.MouseButtons & mask) != mask) return 0;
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

void SkipKeyPress(int key) {
    if (key < 0 || key > 255) return;
    const auto k = static_cast<uint8_t>(key);
    if ((Keyboard.KeyState[k] & 0x80) == 0) {
        KeyPressSkips[k] = 1;
    } else if (Keyboard.KeyNewMarks[k] == 2) {
        ReleaseKey(k);
        KeyHoldPolls[k] = 0;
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
