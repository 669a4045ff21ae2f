#include "graphics/sprite_frame.h"

#include <cstring>
#include <new>

// minimal until its module lands
SpriteFrame* CreateSpriteFrame(const uint8_t* bytes, uint32_t size) {
    void* memory = ::operator new(sizeof(SpriteFrame) + size, std::nothrow);
    if (memory == nullptr) return nullptr;
    auto* frame = static_cast<SpriteFrame*>(memory);
    frame->size = size;
    frame->reserved = 0;
    if (size > 0) std::memcpy(frame->Bytes(), bytes, size);
    return frame;
}

// minimal until its module lands
void FreeSpriteFrame(SpriteFrame* frame) { ::operator delete(frame); }

// minimal until its module lands
int CheckSpriteFrame(const uint8_t*, size_t size) { return size >= kSpriteFrameHeaderSize + 4 ? 0 : -1; }
