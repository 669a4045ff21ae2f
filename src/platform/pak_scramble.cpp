#include "platform/pak_scramble.h"

#include <array>
#include <cstring>

namespace {

constexpr uint8_t NextKey(uint8_t key) {
    return static_cast<uint8_t>(key * 37u + 11u);
}

// The key runs through all 256 values and repeats, so byte i takes the key kKeyTable[i % 256].
constexpr std::array<uint8_t, 256> kKeyTable = [] {
    std::array<uint8_t, 256> table{};
    uint8_t key = kPakScrambleSeed;
    for (uint8_t& k : table) {
        k = key;
        key = NextKey(key);
    }
    return table;
}();

static_assert(NextKey(kKeyTable[255]) == kPakScrambleSeed, "the key must repeat after 256 bytes");

// Thirty-two bytes a lane group: one step with AVX2, two on the base instruction set.
using ByteLanes = uint8_t __attribute__((vector_size(32)));
constexpr size_t kLaneBytes = sizeof(ByteLanes);
constexpr size_t kKeyLanes = kKeyTable.size() / kLaneBytes;
using KeyLanes = std::array<ByteLanes, kKeyLanes>;

// One 256-byte period of the key.
[[gnu::always_inline]] inline void ScramblePeriod(uint8_t* data, const KeyLanes& key) {
    for (size_t k = 0; k < kKeyLanes; ++k) {
        ByteLanes v;
        std::memcpy(&v, data + k * kLaneBytes, kLaneBytes);
        v ^= key[k];
        std::memcpy(data + k * kLaneBytes, &v, kLaneBytes);
    }
}

// Built for AVX2 as well where the compiler can, the one the processor runs chosen when the
// program loads: a text entry is unscrambled whole each time it is opened. Called from this
// file, so that every compiler emits the choice here.
#if defined(__x86_64__) && defined(__linux__)
__attribute__((target_clones("avx2", "default")))
#endif
void ScrambleWhole(uint8_t* data, size_t size) {
    // The key on the stack, where the stores into data cannot reach it.
    KeyLanes key;
    std::memcpy(key.data(), kKeyTable.data(), kKeyTable.size());
    size_t i = 0;
    for (; i + kKeyTable.size() <= size; i += kKeyTable.size()) ScramblePeriod(data + i, key);
    for (size_t j = 0; i < size; ++i, ++j) data[i] ^= kKeyTable[j];
}

}  // namespace

void PakScramble(uint8_t* data, size_t size) {
    ScrambleWhole(data, size);
}
