// Hit-mask files through the size check and point tests inside and around them.
#include <cstddef>
#include <cstdint>

#include "graphics/anim_stream.h"

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
    if (CheckHitMask(data, size) != 0) return 0;
    HitMask mask = MakeHitMask(data);
    int w = mask.width * 4, h = mask.height * 4;
    const int xs[] = {-5, -1, 0, 3, w / 2, w - 1, w, w + 4, 1 << 30};
    const int ys[] = {-5, -1, 0, 3, h / 2, h - 1, h, h + 4, 1 << 30};
    int hits = 0;
    for (int x : xs)
        for (int y : ys) hits += TestHitMask(&mask, x, y);
    return hits < 0;
}
