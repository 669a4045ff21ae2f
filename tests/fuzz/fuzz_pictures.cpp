// .B16 and .B8 archive entries through their size checks and the kernels that read them.
#include <cstddef>
#include <cstdint>
#include <cstring>
#include <vector>

#include "graphics/display.h"
#include "graphics/pictures.h"
#include "graphics/pixel_kernels.h"

// Uses the first byte to select blend level, scale step, shrink and display format, and treats the
// rest as one picture file. The same bytes go to both size checks, and each kernel runs only on
// data its check accepted, with buffers sized from the picture's header.
extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
    if (size < 5) return 0;
    const uint8_t selector = data[0];
    data += 1;
    size -= 1;
    // Width and height are little-endian words: 00 01 00 01 is 256 x 256, exactly the 65536 pixels
    // still allowed.
    size_t pixels = static_cast<size_t>(data[0] | (data[1] << 8)) * (data[2] | (data[3] << 8));
    if (pixels > (1u << 16)) return 0;
    std::vector<uint16_t> dst(pixels + 2, 0x4208);
    if (CheckImage16(data, size) == 0) {
        // Pixels in memory as the game holds them.
        std::vector<uint16_t> image((size + 1) / 2);
        std::memcpy(image.data(), data, size);
        int level = selector % 40 - 4;
        BlendImage16(level, image.data(), dst.data());
        std::vector<uint16_t> copy(image);
        FadeStepTowards(image.data(), copy.data());
        int w = image[0], h = image[1];
        std::vector<uint16_t> out(static_cast<size_t>(w) * h + 2);
        ScaleImage16(w / 2, h / 2, 0, (selector & 1) ? -2 : 2, image.data(), out.data());
        std::vector<uint16_t> background(static_cast<size_t>(w) * h + 2, 0x1111);
        ShrinkImage16(1 + selector % 100, selector & 2, image.data(), background.data(),
                      out.data());
        std::vector<uint16_t> target(static_cast<size_t>(w) * (h + 1) + 1);
        Video.RenderTargetPixels = target.data();
        Video.RenderTargetPitch = w;
        Video.Is555Display = selector & 4;
        DrawImage16(0, 0, image.data());
        // The target is a local vector, so the global pointer must not outlast it.
        Video.RenderTargetPixels = nullptr;
        Video.Is555Display = 0;
    }
    if (CheckImage8(data, size) == 0) BlendPalettedImage(0xF81F, data, dst.data());
    return 0;
}
