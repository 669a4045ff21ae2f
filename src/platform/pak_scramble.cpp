#include "platform/pak_scramble.h"

void PakScramble(uint8_t* data, size_t size) {
    uint8_t key = PakScrambleSeed;
    for (size_t i = 0; i < size; ++i) {
        data[i] ^= key;
        key = static_cast<uint8_t>(key * 37u + 11u);
    }
}
