// Sprite: one drawable instance of a sprite frame.
#pragma once

#include <array>
#include <cstdint>

// minimal until its module lands
extern uint8_t SoftwareDrawMode;

class Sprite {
public:
    explicit Sprite(int mirrored);
    uint16_t* decodeBuffer = nullptr;
    uint8_t ownsBuffer = 0;
    int surfaceIndex = -1;
    int mirrored = 0;
};

constexpr int kSpriteTableSize = 800;
extern std::array<Sprite*, kSpriteTableSize> SpriteTable;
