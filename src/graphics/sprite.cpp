#include "graphics/sprite.h"

// minimal until its module lands
uint8_t SoftwareDrawMode = 0;
std::array<Sprite*, kSpriteTableSize> SpriteTable{};
Sprite::Sprite(int mirroredFlag) : mirrored(mirroredFlag) {}
