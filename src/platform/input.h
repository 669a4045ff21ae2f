// Keyboard input: a buffered keyboard polled once per logic step, and the mouse-button edges.
#pragma once

#include <cstdint>

int InitInput(void* window, void* instance);
int CreateKeyboard();
void PollInput();
uint8_t KeyDown(int code);
uint8_t KeyPressed(int code);
uint8_t GetLastKey();
int MouseButtonPressed(int mask);
void SetInputActive(int state);
void ShutdownInput();
