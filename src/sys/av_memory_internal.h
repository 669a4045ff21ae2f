// Reading an image in memory through libav's custom I/O, shared by the libav back ends.
#pragma once

extern "C" {
#include <libavformat/avio.h>
#include <libavutil/error.h>
}

#include <cstdint>
#include <cstdio>
#include <cstring>

namespace sys {

// The image is borrowed, not owned. Position never exceeds size, which ReadMemory needs for its
// unsigned subtraction.
struct MemoryInput {
    const uint8_t* data = nullptr;
    size_t size = 0;
    size_t position = 0;
};

inline int ReadMemory(void* opaque, uint8_t* buffer, int capacity) {
    auto* in = static_cast<MemoryInput*>(opaque);
    const size_t left = in->size - in->position;
    // libav expects this code at the end of the data, not a count of 0.
    if (left == 0) return AVERROR_EOF;
    const size_t n = left < static_cast<size_t>(capacity) ? left : static_cast<size_t>(capacity);
    std::memcpy(buffer, in->data + in->position, n);
    in->position += n;
    return static_cast<int>(n);
}

inline int64_t SeekMemory(void* opaque, int64_t offset, int whence) {
    auto* in = static_cast<MemoryInput*>(opaque);
    // A question about the length, not a move: position stays.
    if (whence == AVSEEK_SIZE) return static_cast<int64_t>(in->size);
    int64_t base = 0;
    if ((whence & ~AVSEEK_FORCE) == SEEK_CUR) base = static_cast<int64_t>(in->position);
    if ((whence & ~AVSEEK_FORCE) == SEEK_END) base = static_cast<int64_t>(in->size);
    const int64_t target = base + offset;
    // The end itself is allowed: with size 100, SEEK_END and -10 gives 90, while SEEK_SET and 100
    // makes the next read report the end. A refused seek leaves position alone.
    if (target < 0 || target > static_cast<int64_t>(in->size)) return -1;
    in->position = static_cast<size_t>(target);
    return target;
}

}  // namespace sys
