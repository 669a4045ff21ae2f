// Keyboard input: the buffered keyboard polled once per logic step, and the mouse-button
// edges against the window procedure's MouseButtons. Key codes are key numbers (scan codes,
// +0x80 for extended keys); 250, 251 and 252 stand for either Alt, Shift or Ctrl and only
// KeyDown understands them.
#pragma once

#include <array>
#include <cstddef>
#include <cstdint>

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
