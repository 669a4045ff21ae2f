// Sprite frame bytes through the frame check, both run-length decoders and both alpha drawers.
#include <cstddef>
#include <cstdint>
#include <vector>

#include "graphics/sprite_frame.h"

namespace {
constexpr int kSide = 256;
}

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
    if (CheckSpriteFrame(data, size) != 0) return 0;
    SpriteFrame* frame = CreateSpriteFrame(data, static_cast<uint32_t>(size));
    if (frame == nullptr) return 0;
    // Both buffers are allocated once and kept for the whole process, so pixels still holds what
    // earlier inputs wrote to it.
    static std::vector<uint16_t> pixels(2 + kSide * kSide);
    static std::vector<uint16_t> background(kSide * kSide, 0x8410);
    const uint8_t* block = SpriteFrameImage(frame);
    size_t blockSize = SpriteFrameImageSize(frame);
    // The four values cover both states of bit 1 and of bit 128; 129 sets the two together.
    for (int flags : {0, 1, 128, 129}) {
        DecodeRle16(block, blockSize, kSide, kSide, pixels.data(), flags);
        DecodePalettedRle16(block, blockSize, kSide, kSide, pixels.data(), flags);
        DecodeRaw16(block, blockSize, kSide, kSide, pixels.data(), flags);
    }
    size_t alphaSize;
    const uint8_t* alpha = SpriteFrameAlpha(frame, alphaSize);
    int w = SpriteFrameWidth(frame), h = SpriteFrameHeight(frame);
    // background holds exactly kSide rows of kSide pixels, so a frame of 256 or more on either
    // side skips the alpha drawers and goes straight to the release.
    if (alpha != nullptr && w < kSide && h < kSide) {
        for (int mirror : {0, 1}) {
            DrawAlphaSprite(mirror, alpha, alphaSize, 0, 0, kSide, background.data(), kSide,
                            pixels.data(), w, h, static_cast<uint16_t>(size), data[0], 0);
        }
        DrawAlphaSpriteColumns(0, 0, w, h, alpha, alphaSize, 0, 0, kSide, background.data(), kSide,
                               pixels.data(), w, h, 0);
        // Same call with half the size in front: a 101 by 40 frame passes 50 and 20.
        DrawAlphaSpriteColumns(w / 2, h / 2, w, h, alpha, alphaSize, 0, 0, kSide, background.data(),
                               kSide, pixels.data(), w, h, 0);
    }
    // block and alpha were obtained from the frame, so it is freed only after the last draw.
    FreeSpriteFrame(frame);
    return 0;
}
