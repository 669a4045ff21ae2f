// Loose BMP files through the screen-picture decoder.
#include <cstddef>
#include <cstdint>
#include <vector>

#include "graphics/pictures.h"

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
    static std::vector<uint16_t> out(kBmpScreenImageWords);
    DecodeBmpScreen565(data, size, out.data());
    return 0;
}
