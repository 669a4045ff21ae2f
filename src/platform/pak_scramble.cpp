#include "platform/pak_scramble.h"

#include <array>

namespace {

constexpr uint8_t NextKey(uint8_t key) { return static_cast<uint8_t>(key * 37u + 11u); }

// The key runs through all 256 values and repeats, so byte i takes the key KeyTable[i % 256].
constexpr std::array<uint8_t, 256> KeyTable = [] {
    std::array<uint8_t, 256> table{};
    uint8_t key = PakScrambleSeed;
    for (uint8_t& k : table) {
        k = key;
        key = NextKey(key);
    }
    return table;
}();

static_assert(NextKey(KeyTable[255]) == PakScrambleSeed, "the key must repeat after 256 bytes");

}  // namespace

void PakScramble(uint8_t* data, size_t size) {
    size_t i = 0;
    for (; i + KeyTable.size() <= size; i += KeyTable.size()) {
        for (size_t j = 0; j < KeyTable.size(); ++j) data[i + j] ^= KeyTable[j];
    }
    for (size_t j = 0; i < size; ++i, ++j) data[i] ^= KeyTable[j];
}
