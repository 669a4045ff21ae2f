// The input is a symbol map for the crash reporter's reader; its first bytes choose the fault
// and AppWin addresses and the chunk size the map is handed out in.
#include <cstddef>
#include <cstdint>
#include <cstdlib>
#include <cstring>

#include "platform/crash_map.h"

namespace {

uint64_t TakeWord(const uint8_t*& data, size_t& size) {
    uint64_t value = 0;
    const size_t n = size < 8 ? size : 8;
    for (size_t i = 0; i < n; ++i) value |= uint64_t{data[i]} << (8 * i);
    data += n;
    size -= n;
    return value;
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
    const uintptr_t fault = static_cast<uintptr_t>(TakeWord(data, size));
    const uintptr_t appWin = static_cast<uintptr_t>(TakeWord(data, size));
    const size_t chunk = 1 + static_cast<size_t>(TakeWord(data, size) % 8192);
    MapMemorySource source;
    source.data = reinterpret_cast<const char*>(data);
    source.size = size;
    source.chunk = chunk;
    char out[kMapLocationChars + 8];
    std::memset(out, 0x5A, sizeof out);
    LookupMapLocation(ReadMapMemory, &source, fault, appWin, out, kMapLocationChars);
    // Terminated inside its buffer, and nothing written past it.
    if (std::memchr(out, '\0', kMapLocationChars) == nullptr) std::abort();
    for (size_t i = kMapLocationChars; i < sizeof out; ++i)
        if (out[i] != 0x5A) std::abort();
    return 0;
}
