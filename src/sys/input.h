// The keyboard as a buffered device: key events (key number, 0x80 press / 0 release) queue
// in a 16-event buffer while the keyboard is acquired; the game polls them once per logic
// step. Key numbers are the PC's set-1 scan codes, +0x80 for E0-extended keys. The window's
// event pump feeds the buffer; the real back end reads the current keyboard from SDL, the
// null back end from what tests set. Main thread only.
#pragma once

#include <array>
#include <cstddef>
#include <cstdint>

namespace sys {

constexpr int kKeyEventBufferSize = 16;
constexpr int kKeyNumberCount = 256;
constexpr uint8_t kKeyDataPressed = 0x80;
constexpr int KeyNameSize = 41;  // at most 40 characters and the terminator

struct KeyEvent {
    uint8_t key = 0;
    uint8_t data = 0;
};

enum class KeyboardResult { Ok, Overflow, Lost, Failed };

// The key number of an SDL scancode; 0 for keys without one.
int KeyNumberForScancode(int sdlScancode);

bool OpenKeyboard();
void CloseKeyboard();
bool KeyboardOpen();
// Becoming acquired empties the buffer and clears the overflow; acquiring when acquired
// changes nothing.
bool AcquireKeyboard();
void UnacquireKeyboard();
bool KeyboardAcquired();
// How many events wait; Overflow when an event was lost to a full buffer since the last
// read. Removes nothing.
KeyboardResult PeekKeyEvents(int* count);
// Takes up to max waiting events in order; Lost when the device lost its input.
KeyboardResult ReadKeyEvents(KeyEvent* out, int max, int* count);
// The keyboard now: 0x80 for each key number that is down.
std::array<uint8_t, kKeyNumberCount> CurrentKeyboard();
// The English name of a key record (bits 16-23 scan code, bit 24 extended) into out (at
// most size - 1 characters); the length, 0 when the key is unknown.
int KeyNameText(uint32_t keyRecord, char* out, int size);

// From the window's pump, before the key message is queued. Repeats and keys without a
// number are dropped.
void FeedKeyEvent(int sdlScancode, bool down, bool repeat);

// Back to closed, unacquired and empty (tests).
void ResetKeyboard();

}  // namespace sys
