#include "platform/input.h"

// minimal until its module lands: no keyboard, every query answers 0.
int InitInput(void*, void*) { return 1; }
int CreateKeyboard() { return 1; }
void PollInput() {}
uint8_t KeyDown(int) { return 0; }
uint8_t KeyPressed(int) { return 0; }
uint8_t GetLastKey() { return 0; }
int MouseButtonPressed(int) { return 0; }
void SetInputActive(int) {}
void ShutdownInput() {}
