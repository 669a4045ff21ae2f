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
constexpr int KeyEscape = 0x01;
constexpr int KeyMain7 = 0x08;
constexpr int KeyMain9 = 0x0A;
constexpr int KeyLetterQ = 0x10;
constexpr int KeyLetterE = 0x12;
constexpr int KeyEnter = 0x1C;
constexpr int KeyLeftCtrl = 0x1D;
constexpr int KeyLetterA = 0x1E;
constexpr int KeyLetterD = 0x20;
constexpr int KeyLetterF = 0x21;
constexpr int KeyLeftShift = 0x2A;
constexpr int KeyLetterC = 0x2E;
constexpr int KeyRightShift = 0x36;
constexpr int KeyLeftAlt = 0x38;
constexpr int KeyF12 = 0x58;
constexpr int KeyPadEnter = 0x9C;
constexpr int KeyRightCtrl = 0x9D;
constexpr int KeyRightAlt = 0xB8;
constexpr int KeyUpArrow = 0xC8;
constexpr int KeyLeftArrow = 0xCB;
constexpr int KeyRightArrow = 0xCD;
constexpr int KeyDownArrow = 0xD0;

constexpr int KeyCodeEitherAlt = 250;
constexpr int KeyCodeEitherShift = 251;
constexpr int KeyCodeEitherCtrl = 252;

// The data byte of each key's last event: 0x80 while down.
extern std::array<uint8_t, 256> KeyState;
// 0 nothing pending, 2 pressed and not yet taken, 1 taken in this poll interval.
extern std::array<uint8_t, 256> KeyNewMarks;

int InitInput(void* window, void* instance);
int CreateKeyboard();
void PollInput();
uint8_t KeyDown(int code);
uint8_t KeyPressed(int code);
uint8_t GetLastKey();
int MouseButtonPressed(int mask);
void SetInputActive(int state);
void ShutdownInput();
// Back to the state before InitInput (tests).
void ResetInputState();
