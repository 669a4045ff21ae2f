/*
 * Decodes frame streams into 16-bit pixels and tests points against hit masks. InitAnimSurface
 * comes first, since it records the file's size, which bounds the later chunk reads; a
 * DecodeAnimFrameToSurface call then walks the chunks from the saved offset until a frame or end
 * chunk closes the frame. Colour chunks change the table kept in the stream, and packed frames are
 * expanded into scratch, then drawn by the same routine as plain ones. A mask must pass
 * CheckHitMask before use, as TestHitMask reads its bits without knowing the file's size.
 */
#include "graphics/anim_stream.h"

#include <algorithm>
#include <cstring>
#include <memory>
#include <new>

#include "graphics/sprite.h"
#include "graphics/sprite_frame.h"

namespace {

enum AnimChunk : int { kChunkEnd = 0, kChunkFrame = 1, kChunkPacked = 2, kChunkColours = 4 };

constexpr size_t kFrameDataOffset = 10;   // type 1: head, then the start position
constexpr size_t kPackedDataOffset = 14;  // type 2: head, L, start position

// The 8-bit run-length code: a byte other than 0xFF is itself; 0xFF, value, count is a run.
// Stops at the end of the input and when out is full. Answers the bytes written.
size_t UnpackBytes(const uint8_t* in, size_t inBytes, uint8_t* out, size_t outBytes) {
    // The bytes 05 FF 07 03 unpack to 05 07 07 07. A literal 0xFF has to be written as a run, FF
    // FF 01, and a run cut off by the end of the input is dropped.
    size_t i = 0, o = 0;
    while (i < inBytes && o < outBytes) {
        uint8_t b = in[i++];
        if (b != 0xFF) {
            out[o++] = b;
            continue;
        }
        if (inBytes - i < 2) break;
        uint8_t value = in[i], count = in[i + 1];
        i += 2;
        size_t n = std::min<size_t>(count, outBytes - o);
        std::memset(out + o, value, n);
        o += n;
    }
    return o;
}

int FailAnim(AnimStream* stream) {
    // Going back to frame 0 makes the next call read the header again and start from the first
    // chunk.
    stream->currentFrame = 0;
    return -1;
}

}  // namespace

// Reads up to byte 19 without a size test, so the caller must first make sure that kAnimHeaderSize
// bytes are there.
AnimStreamHeader ReadAnimStreamHeader(const uint8_t* data) {
    AnimStreamHeader h;
    h.magic = data[0];
    h.frameCount = LoadU16(data + 4);
    h.width = LoadU16(data + 6);
    h.height = LoadU16(data + 8);
    h.maxFrameBytes = LoadU32(data + 16);
    return h;
}

uint32_t InitAnimSurface(AnimStream* stream, int rowLength, const uint8_t* data, uint32_t size,
                         uint16_t* pixels) {
    *stream = AnimStream{};
    stream->size = size;
    if (data == nullptr || size < kAnimHeaderSize) return 0;
    stream->header = ReadAnimStreamHeader(data);
    const AnimStreamHeader& h = stream->header;
    if (Sprites.SoftwareDrawMode) {
        // In this mode the buffer starts with width and height, so it needs room for two values
        // more than the pixels.
        pixels[0] = h.width;
        pixels[1] = h.height;
        std::fill_n(pixels + 2, static_cast<size_t>(h.width) * h.height, uint16_t{0});
    } else if (rowLength > 0) {
        std::fill_n(pixels, static_cast<size_t>(rowLength) * h.height, uint16_t{0});
    }
    return h.maxFrameBytes <= kMaxAnimFrameBytes ? h.maxFrameBytes : 0;
}

void UnpackRleSpriteWrapped(const uint8_t* runs, size_t runBytes, uint32_t start, int width,
                            size_t areaPixels, const uint16_t* colours, int x, int y, int rowLength,
                            uint16_t* pixels) {
    if (rowLength == 0 || width == 0 || rowLength < width) return;
    size_t at = start;
    size_t i = 0;
    // The position counts pixels in the stream's own width and is turned into a target row and
    // column here. Nothing is clipped against the target, which must have room for the whole area
    // at (x, y).
    auto put = [&](uint8_t index) {
        size_t row = at / static_cast<size_t>(width), col = at % static_cast<size_t>(width);
        pixels[(y + row) * static_cast<size_t>(rowLength) + x + col] = colours[index];
        ++at;
    };
    while (runBytes - i >= 2 && at < areaPixels) {
        // Skipped pixels are left untouched, which is how the frame before shows through. With
        // width 10 and start 0, the bytes 12 2 5 6 draw colours 5 and 6 at columns 2 and 3 of row
        // 1.
        at += runs[i];
        size_t count = runs[i + 1];
        i += 2;
        count = std::min(count, runBytes - i);
        for (size_t k = 0; k < count && at < areaPixels; ++k) put(runs[i + k]);
        i += count;
    }
}

int DecodeAnimFrameToSurface(AnimStream* stream, const uint8_t* data, int x, int y, int rowLength,
                             uint16_t* pixels, uint8_t* scratch) {
    const uint32_t size = stream->size;
    if (data == nullptr || size < kAnimHeaderSize) return FailAnim(stream);
    // After the last frame the counter stays at frameCount until this call wraps it, and the block
    // below then rewinds the read offset.
    if (stream->currentFrame >= stream->header.frameCount) stream->currentFrame = 0;
    if (stream->currentFrame == 0) {
        stream->header = ReadAnimStreamHeader(data);
        stream->readOffset = kAnimHeaderSize;
        if (stream->header.magic != 'F' || rowLength < stream->header.width ||
            stream->header.maxFrameBytes > kMaxAnimFrameBytes)
            return FailAnim(stream);
    }
    const AnimStreamHeader& h = stream->header;
    const size_t area = static_cast<size_t>(h.width) * h.height;
    for (bool done = false; !done;) {
        uint32_t off = stream->readOffset;
        // Testing off against size first keeps the unsigned subtraction from wrapping. The minimum
        // length below also guarantees that each chunk moves the offset on, without which a zero
        // length would loop forever.
        if (off > size || size - off < kAnimChunkHeadSize) return FailAnim(stream);
        const uint8_t* chunk = data + off;
        uint32_t length = LoadU32(chunk + 2);
        if (length < kAnimChunkHeadSize || length > size - off) return FailAnim(stream);
        switch (chunk[0]) {
            // An end chunk closes the frame without drawing, yet still counts as one.
            case kChunkEnd:
                done = true;
                break;
            case kChunkFrame: {
                if (length < kFrameDataOffset) return FailAnim(stream);
                UnpackRleSpriteWrapped(chunk + kFrameDataOffset, length - kFrameDataOffset,
                                       LoadU32(chunk + 6), h.width, area, stream->colours.data(), x,
                                       y, rowLength, pixels);
                done = true;
                break;
            }
            case kChunkPacked: {
                if (length < kPackedDataOffset) return FailAnim(stream);
                uint32_t unpacked = LoadU32(chunk + 6);
                // The unpacked length includes the 10 bytes before the run data, so 110 means 100
                // bytes of runs. The lower bound keeps that subtraction from wrapping, the upper
                // one keeps the output inside scratch.
                if (unpacked < kFrameDataOffset || unpacked > h.maxFrameBytes)
                    return FailAnim(stream);
                std::unique_ptr<uint8_t[]> own;
                // A caller's scratch must hold maxFrameBytes; with null a buffer is allocated for
                // this call alone, and a failed allocation ends in -1.
                if (scratch == nullptr) {
                    own.reset(new (std::nothrow) uint8_t[h.maxFrameBytes]);
                    if (!own) return FailAnim(stream);
                    scratch = own.get();
                }
                size_t runs = UnpackBytes(chunk + kPackedDataOffset, length - kPackedDataOffset,
                                          scratch, unpacked - kFrameDataOffset);
                UnpackRleSpriteWrapped(scratch, runs, LoadU32(chunk + 10), h.width, area,
                                       stream->colours.data(), x, y, rowLength, pixels);
                done = true;
                break;
            }
            case kChunkColours: {
                // Entries take two bytes each: a chunk of 26 bytes replaces the first 10 colours
                // and keeps the rest. The loop goes on afterwards, so the new colours apply to the
                // frame that follows in the same call.
                size_t n = std::min<size_t>((length - kAnimChunkHeadSize) / 2, kAnimColourCount);
                for (size_t i = 0; i < n; ++i) stream->colours[i] = LoadU16(chunk + 6 + 2 * i);
                break;
            }
            // Unknown chunk types are stepped over by their length.
            default:
                break;
        }
        stream->readOffset = off + length;
    }
    stream->currentFrame += 1;
    return stream->currentFrame >= h.frameCount ? 1 : 0;
}

int CheckHitMask(const uint8_t* bytes, size_t size) {
    if (bytes == nullptr || size < kHitMaskHeaderSize) return -1;
    // Cells are packed without padding between rows: 5 x 3 cells need 15 bits, so 2 bytes, and the
    // file must have at least 6. The 64-bit product cannot overflow for two 16-bit sizes.
    uint64_t cells = static_cast<uint64_t>(LoadU16(bytes)) * LoadU16(bytes + 2);
    return kHitMaskHeaderSize + (cells + 7) / 8 <= size ? 0 : -1;
}

// The mask points into the given bytes and copies none of the bits, so the file must stay loaded
// as long as the mask is used.
HitMask MakeHitMask(const uint8_t* bytes) {
    return HitMask{LoadU16(bytes), LoadU16(bytes + 2), bytes + kHitMaskHeaderSize};
}

bool TestHitMask(const HitMask* mask, int x, int y) {
    if (x < 0 || y < 0) return false;
    int cx = x >> kHitMaskCellShift, cy = y >> kHitMaskCellShift;
    if (cx >= mask->width || cy >= mask->height) return false;
    // Bits run row by row, lowest bit of each byte first. In a mask 5 cells wide, pixel (13, 5) is
    // cell (3, 1), bit 8, so the lowest bit of byte 1.
    size_t bit = static_cast<size_t>(cy) * mask->width + cx;
    return (mask->bits[bit / 8] >> (bit % 8)) & 1;
}
