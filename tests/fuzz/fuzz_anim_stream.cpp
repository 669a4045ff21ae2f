// Frame-stream files through several decode calls, with and without a scratch buffer.
#include <cstddef>
#include <cstdint>
#include <vector>

#include "graphics/anim_stream.h"

// Decodes one input up to six times into the same surface, so later calls meet the stream state
// and pixels left by earlier ones.
extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
    if (size < kAnimHeaderSize) return 0;
    AnimStreamHeader h = ReadAnimStreamHeader(data);
    size_t area = static_cast<size_t>(h.width) * h.height;
    if (h.width == 0 || area > (1u << 18)) return 0;
    // Rows are 0 to 3 pixels longer than the picture is wide.
    const int rowLength = h.width + (data[1] & 3);
    std::vector<uint16_t> pixels(static_cast<size_t>(rowLength) * (h.height + 1));
    AnimStream stream;
    uint32_t scratchBytes =
        InitAnimSurface(&stream, rowLength, data, static_cast<uint32_t>(size), pixels.data());
    std::vector<uint8_t> scratch(scratchBytes);
    for (int i = 0; i < 6; ++i) {
        // Even passes use the scratch buffer, odd ones or an empty buffer pass null.
        uint8_t* s = (i & 1) || scratch.empty() ? nullptr : scratch.data();
        if (DecodeAnimFrameToSurface(&stream, data, 0, 1, rowLength, pixels.data(), s) < 0) break;
    }
    return 0;
}
