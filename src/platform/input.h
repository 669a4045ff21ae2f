// Keyboard input: the buffered keyboard polled once per logic step, and the mouse-button
// edges against the window procedure's MouseButtons. Key codes are key numbers (scan codes,
// +0x80 for extended keys); 250, 251 and 252 stand for either Alt, Shift or Ctrl and only
// KeyDown understands them.
#pragma once

#include <array>
#include <cstddef>
#include <cstdint>

// The game's key numbers (PC set-1 scan codes, +0x80 for the extended keys) that the code
// names.
constexpr int kKeyEscape = 0x01;
constexpr int kKeyMain7 = 0x08;
constexpr int kKeyMain9 = 0x0A;
constexpr int kKeyLetterQ = 0x10;
constexpr int kKeyLetterE = 0x12;
constexpr int kKeyEnter = 0x1C;
constexpr int kKeyLeftCtrl = 0x1D;
constexpr int kKeyLetterA = 0x1E;
constexpr int kKeyLetterD = 0x20;
constexpr int kKeyLetterF = 0x21;
constexpr int kKeyLeftShift = 0x2A;
constexpr int kKeyLetterC = 0x2E;
constexpr int kKeyRightShift = 0x36;
constexpr int kKeyLeftAlt = 0x38;
constexpr int kKeyF12 = 0x58;
constexpr int kKeyPadEnter = 0x9C;
constexpr int kKeyRightCtrl = 0x9D;
constexpr int kKeyRightAlt = 0xB8;
constexpr int kKeyUpArrow = 0xC8;
constexpr int kKeyLeftArrow = 0xCB;
constexpr int kKeyRightArrow = 0xCD;
constexpr int kKeyDownArrow = 0xD0;

constexpr int kKeyCodeEitherAlt = 250;
constexpr int kKeyCodeEitherShift = 251;
constexpr int kKeyCodeEitherCtrl = 252;

struct KeyboardState {
    // The data byte of each key's last event: 0x80 while down.
    std::array<uint8_t, 256> KeyState{};
    // 0 nothing pending, 2 pressed and not yet taken, 1 taken in this poll interval.
    std::array<uint8_t, 256> KeyNewMarks{};
};
extern KeyboardState Keyboard;

int InitInput(void* window, void* instance);
int CreateKeyboard();
void PollInput();
uint8_t KeyDown(int code);
uint8_t KeyPressed(int code);
uint8_t GetLastKey();
int MouseButtonPressed(int mask);
void SetInputActive(int state);
// The key's press is the system's, not the game's (Alt+Return's Return, which switches the
// display): a press already read and not yet seen by a logic step is taken back, one not read
// yet is dropped from the buffer.
void SkipKeyPress(int key);
void ShutdownInput();
// Back to the state before InitInput (tests).
void ResetInputState();
