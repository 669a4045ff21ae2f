// The game's pixel, RGB565: red in bits 11-15, green in 5-10, blue in 0-4. A field is a
// channel's value within its bits (0..31 or 0..63); an 8-bit channel is 0..255.
#pragma once

#include <cstdint>

constexpr int kRedBits = 5, kGreenBits = 6, kBlueBits = 5;
constexpr int kRedShift = 11, kGreenShift = 5, kBlueShift = 0;
constexpr int kRedMax = (1 << kRedBits) - 1;
constexpr int kGreenMax = (1 << kGreenBits) - 1;
constexpr int kBlueMax = (1 << kBlueBits) - 1;
// The fields in place in a pixel.
constexpr uint16_t kRedMask = kRedMax << kRedShift;
constexpr uint16_t kGreenMask = kGreenMax << kGreenShift;
constexpr uint16_t kBlueMask = kBlueMax << kBlueShift;

constexpr int Red565(uint16_t p) {
    return p >> kRedShift;
}
constexpr int Green565(uint16_t p) {
    return (p >> kGreenShift) & kGreenMax;
}
constexpr int Blue565(uint16_t p) {
    return (p >> kBlueShift) & kBlueMax;
}

// Fields in range; a wider value spills into the next field up.
constexpr uint16_t PackRgb565(int red, int green, int blue) {
    return static_cast<uint16_t>(red << kRedShift | green << kGreenShift | blue << kBlueShift);
}

// 8-bit channels keep their top bits.
constexpr uint16_t Rgb565FromRgb888(int red, int green, int blue) {
    return PackRgb565(red >> (8 - kRedBits), green >> (8 - kGreenBits), blue >> (8 - kBlueBits));
}

// A field back in 8 bits with its low bits zero.
constexpr int RedTo8(uint16_t p) {
    return Red565(p) << (8 - kRedBits);
}
constexpr int GreenTo8(uint16_t p) {
    return Green565(p) << (8 - kGreenBits);
}
constexpr int BlueTo8(uint16_t p) {
    return Blue565(p) << (8 - kBlueBits);
}

// A field of `bits` bits in 8 bits with its top bits repeated below, so that the field's
// maximum becomes 255.
constexpr int ExpandTo8(int field, int bits) {
    return field << (8 - bits) | field >> (2 * bits - 8);
}
