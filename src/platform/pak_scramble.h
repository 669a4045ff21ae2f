// The byte transform of text entries in archives, shared by the game (which unscrambles a
// text entry once when it loads it) and qftool (which scrambles when it packs).
#pragma once

#include <cstddef>
#include <cstdint>

// Each byte is XORed with a running key byte. The key starts at kPakScrambleSeed and after
// every byte advances as key = key * 37 + 11 (mod 256): an odd multiplier one above a
// multiple of four and an odd increment, so the key runs through all 256 values before it
// repeats. XOR makes the transform its own inverse: the same call scrambles and unscrambles.
constexpr uint8_t kPakScrambleSeed = 0xA7;

void PakScramble(uint8_t* data, size_t size);
