/*
 * Holds encoded sprite frames in memory, unpacks their image part to 16-bit pixels and blends
 * their alpha part over a background. A frame is one heap block that CreateSpriteFrame copies
 * without checking; CheckSpriteFrame tests raw bytes separately, and its verdict is the caller's
 * to act on. DecodeSpriteFrameImage picks a decoder by encoding, and the run-length decoders push
 * their pixels through PixelSink, which handles row ends and mirroring. The alpha part goes
 * another way: SpriteFrameAlpha finds it and its size, and the caller passes both to the row or
 * the column blender, according to the layout. The decoders and blenders check sizes as they read,
 * so truncated data ends a picture early.
 */
#include "graphics/sprite_frame.h"

#include <algorithm>
#include <cstring>
#include <new>

#include "graphics/pixel_kernels.h"
#include "graphics/rgb565.h"
#include "graphics/shared_frames.h"

namespace {

constexpr int kMaxTotalWeight = 1024;

// Accepts only powers of two from 1 to 1024, because the blenders divide by the total with a shift
// taken from ShiftTable.
bool ValidTotalWeight(int t) {
    return t >= 1 && t <= kMaxTotalWeight && (t & (t - 1)) == 0;
}

// Where the alpha part's total weight sits depends on the layout.
int AlphaWeightOffset(int layout) {
    return (layout >> 8) == kAlphaColumnLayout ? 0 : 2;
}

// Bounded little-endian reads over the alpha data; false once the data has ended.
struct ByteReader {
    const uint8_t* p;
    const uint8_t* end;
    bool U8(int& v) {
        if (end - p < 1) return false;
        v = *p++;
        return true;
    }
    bool U16(int& v) {
        if (end - p < 2) return false;
        v = LoadU16(p);
        p += 2;
        return true;
    }
    // A byte, or 0xFF and a u16.
    bool Short(int& v) {
        if (!U8(v)) return false;
        return v != 0xFF || U16(v);
    }
    // One blended pixel: weight is the background's share of the total, and the colours are the
    // sprite's own share, already multiplied by the rest and still in their 565 bit positions.
    struct Record {
        uint32_t weight, red, green, blue;
    };
    bool Rec(Record& r) {
        if (end - p < 10) return false;
        uint32_t first = LoadU32(p);
        // Red sits in the top five bits of a 565 pixel, so any multiple of it has its low 11 bits
        // clear; the weight, at most 1024, is packed there.
        r.weight = first & 0x7FF;
        r.red = first & ~0x7FFu;
        r.green = LoadU32(p + 4);
        r.blue = LoadU16(p + 8);
        p += 10;
        return true;
    }
};

// Computes (own share + weight * background) / total per channel, in place. With total 32 (shift
// 5), weight 8 and a full blue of 31, the record holds 31 * 24 = 744; over a background blue of 15
// that gives (744 + 120) >> 5 = 27. The masks drop the fraction bits that the shift moves below
// each channel.
inline uint16_t AlphaPixel(const ByteReader::Record& r, uint16_t d, int shift) {
    uint32_t red = (r.red + r.weight * (d & kRedMask)) >> shift;
    uint32_t green = (r.green + r.weight * (d & kGreenMask)) >> shift;
    uint32_t blue = (r.blue + r.weight * (d & kBlueMask)) >> shift;
    return static_cast<uint16_t>((red & kRedMask) | (green & kGreenMask) | (blue & kBlueMask));
}

// Writes decoded pixels row by row, each row from the left or, mirrored, from the right.
class PixelSink {
public:
    PixelSink(uint16_t* dst, int width, int height, int rowLength, bool mirror)
        : row_(dst),
          width_(width),
          rowLength_(rowLength),
          mirror_(mirror),
          left_(static_cast<size_t>(width) * height) {}
    bool Full() const { return left_ == 0; }
    void One(uint16_t v) {
        row_[mirror_ ? width_ - 1 - col_ : col_] = v;
        --left_;
        if (++col_ == width_) NextRow();
    }
    // A run, cut at the pixels left.
    void Run(uint16_t v, size_t n) {
        n = std::min(n, left_);
        left_ -= n;
        // A run may cross row ends. With width 10 and col_ at 8, a run of 5 fills 2 pixels here
        // and 3 in the next row; mirrored, those are columns 0 to 1, then 7 to 9.
        while (n > 0) {
            int k = static_cast<int>(std::min<size_t>(n, static_cast<size_t>(width_ - col_)));
            uint16_t* at = mirror_ ? row_ + (width_ - col_ - k) : row_ + col_;
            std::fill(at, at + k, v);
            col_ += k;
            n -= static_cast<size_t>(k);
            if (col_ == width_) NextRow();
        }
    }
    void FillRest() { Run(0, left_); }

private:
    void NextRow() {
        col_ = 0;
        row_ += rowLength_;
    }
    uint16_t* row_;
    int width_;
    int rowLength_;
    bool mirror_;
    size_t left_;
    int col_ = 0;
};

// Common start of the decoders: the destination check and the optional header.
uint16_t* BeginDecode(const uint8_t* block, int dstRowLength, int dstRows, uint16_t* dst, int flags,
                      int& width, int& height) {
    width = LoadU16(block);
    height = LoadU16(block + 2);
    if (width > dstRowLength || height > dstRows) return nullptr;
    if (flags < 128) {
        dst[0] = static_cast<uint16_t>(width);
        dst[1] = static_cast<uint16_t>(height);
        return dst + 2;
    }
    return dst;
}

}  // namespace

// One allocation holds the struct and the bytes behind it, so the frame must be released through
// FreeSpriteFrame, not with a delete expression. Returns null when memory runs out.
SpriteFrame* CreateSpriteFrame(const uint8_t* bytes, uint32_t size) {
    void* memory = ::operator new(sizeof(SpriteFrame) + size, std::nothrow);
    if (memory == nullptr) return nullptr;
    auto* frame = new (memory) SpriteFrame{size, 0};
    if (size > 0) std::memcpy(frame->Bytes(), bytes, size);
    return frame;
}

void FreeSpriteFrame(SpriteFrame* frame) {
    // Another frame may come to the same address.
    if (frame != nullptr) ForgetSharedFrame(frame);
    ::operator delete(frame);
}

// Returns 0 for acceptable bytes and -1 otherwise. Encodings not listed in the switch pass with
// only the header and alpha checks.
int CheckSpriteFrame(const uint8_t* bytes, size_t size) {
    if (bytes == nullptr || size < kSpriteFrameHeaderSize + 4) return -1;
    const uint8_t* block = bytes + kSpriteFrameHeaderSize;
    uint64_t blockSize = size - kSpriteFrameHeaderSize;
    // 64 bits wide because two u16 sides can give nearly 2^32 pixels, and doubling that for the
    // byte count would overflow 32 bits.
    uint64_t pixels = static_cast<uint64_t>(LoadU16(block)) * LoadU16(block + 2);
    switch (bytes[3]) {
        case kEncodingInPlace:
        case kEncodingRaw:
            if (4 + 2 * pixels > blockSize) return -1;
            break;
        // The run data is not measured against the pixel count: the decoder fills whatever is
        // missing with 0.
        case kEncodingRle16:
            if (blockSize < 6) return -1;
            break;
        case kEncodingPalettedRle: {
            if (blockSize < 6) return -1;
            uint64_t paletteBytes = LoadU16(block + 4);
            if (paletteBytes > kMaxPaletteBytes || 6 + paletteBytes > blockSize) return -1;
            break;
        }
        case kEncodingImage8:
            if (516 + pixels > blockSize) return -1;
            break;
        default:
            break;
    }
    size_t alphaOffset = LoadU16(bytes + 4);
    if (alphaOffset != 0) {
        size_t weightAt = alphaOffset + AlphaWeightOffset(LoadU16(bytes + 6));
        if (weightAt + 2 > size || !ValidTotalWeight(LoadU16(bytes + weightAt))) return -1;
    }
    return 0;
}

// An offset of 0 means the frame has no alpha part. The offset and total weight are tested here
// again, so a frame that never went through CheckSpriteFrame gives null and size 0 instead of a
// read past its end. The part runs to the end of the frame.
const uint8_t* SpriteFrameAlpha(const SpriteFrame* frame, size_t& alphaSize) {
    alphaSize = 0;
    size_t offset = static_cast<size_t>(SpriteFrameAlphaOffset(frame));
    if (offset == 0 || offset >= frame->size) return nullptr;
    size_t weightAt = offset + AlphaWeightOffset(SpriteFrameAlphaLayout(frame));
    if (weightAt + 2 > frame->size || !ValidTotalWeight(LoadU16(frame->Bytes() + weightAt)))
        return nullptr;
    alphaSize = frame->size - offset;
    return frame->Bytes() + offset;
}

int DecodeRle16(const uint8_t* block, size_t blockSize, int dstRowLength, int dstRows,
                uint16_t* dst, int flags) {
    if (block == nullptr || blockSize < 6) return -1;
    int width, height;
    uint16_t* out = BeginDecode(block, dstRowLength, dstRows, dst, flags, width, height);
    if (out == nullptr) return -1;
    PixelSink sink(out, width, height, dstRowLength, flags & 1);
    const uint8_t* p = block + 6;
    const uint8_t* end = block + blockSize;
    while (!sink.Full() && end - p >= 2) {
        uint16_t word = LoadU16(p);
        p += 2;
        // 0xFFFF introduces a run, value then count, so a pixel of that value can only be stored
        // as a run: 0xFFFF, 0xFFFF, 1.
        if (word != 0xFFFF) {
            sink.One(word);
            continue;
        }
        // A run cut off by the end of the data is dropped and the rest of the picture becomes 0;
        // the result is still success.
        if (end - p < 4) break;
        sink.Run(LoadU16(p), LoadU16(p + 2));
        p += 4;
    }
    sink.FillRest();
    return 0;
}

int DecodePalettedRle16(const uint8_t* block, size_t blockSize, int dstRowLength, int dstRows,
                        uint16_t* dst, int flags) {
    if (block == nullptr || blockSize < 6) return -1;
    size_t paletteBytes = LoadU16(block + 4);
    if (paletteBytes > kMaxPaletteBytes || 6 + paletteBytes > blockSize) return -1;
    int width, height;
    uint16_t* out = BeginDecode(block, dstRowLength, dstRows, dst, flags, width, height);
    if (out == nullptr) return -1;
    // Indices past the palette give 0.
    uint16_t palette[256] = {};
    for (size_t i = 0; i < paletteBytes / 2; ++i) palette[i] = LoadU16(block + 6 + 2 * i);
    PixelSink sink(out, width, height, dstRowLength, flags & 1);
    const uint8_t* p = block + 6 + paletteBytes;
    const uint8_t* end = block + blockSize;
    while (!sink.Full() && p < end) {
        uint8_t b = *p++;
        // 0xFF introduces a run of index then count, one byte each, so a run covers at most 255
        // pixels and palette entry 255 is reachable only through a run.
        if (b != 0xFF) {
            sink.One(palette[b]);
            continue;
        }
        if (end - p < 2) break;
        sink.Run(palette[p[0]], p[1]);
        p += 2;
    }
    sink.FillRest();
    return 0;
}

int DecodeRaw16(const uint8_t* block, size_t blockSize, int dstRowLength, int dstRows,
                uint16_t* dst, int flags) {
    if (block == nullptr || blockSize < 4) return -1;
    uint64_t pixels = static_cast<uint64_t>(LoadU16(block)) * LoadU16(block + 2);
    if (4 + 2 * pixels > blockSize) return -1;
    int width, height;
    uint16_t* out = BeginDecode(block, dstRowLength, dstRows, dst, flags, width, height);
    if (out == nullptr) return -1;
    for (int row = 0; row < height; ++row) {
        const uint8_t* s = block + 4 + 2 * static_cast<size_t>(row) * width;
        uint16_t* d = out + static_cast<std::ptrdiff_t>(row) * dstRowLength;
        for (int col = 0; col < width; ++col) d[col] = LoadU16(s + 2 * col);
    }
    return 0;
}

int DecodeSpriteFrameImage(const SpriteFrame* frame, int dstRowLength, int dstRows, uint16_t* dst,
                           int flags) {
    const uint8_t* block = SpriteFrameImage(frame);
    const size_t size = SpriteFrameImageSize(frame);
    switch (SpriteFrameEncoding(frame)) {
        case kEncodingRaw:
            // Raw frames come out unmirrored whatever the flags ask.
            return DecodeRaw16(block, size, dstRowLength, dstRows, dst, flags & ~1);
        case kEncodingRle16:
            return DecodeRle16(block, size, dstRowLength, dstRows, dst, flags);
        case kEncodingPalettedRle:
            return DecodePalettedRle16(block, size, dstRowLength, dstRows, dst, flags);
        // In-place and 8-bit images end here too, with dst untouched, so callers have to handle
        // those encodings themselves.
        default:
            return -1;
    }
}

void DrawAlphaSprite(int mirror, const uint8_t* alpha, size_t alphaSize, int x, int y,
                     int bgRowLength, const uint16_t* bg, int pixRowLength, uint16_t* pixels,
                     int width, int height, uint16_t tintColour, uint16_t tintLevel, int) {
    if (alpha == nullptr || alphaSize < 4) return;
    int total = LoadU16(alpha + 2);
    if (!ValidTotalWeight(total)) return;
    int shift = ShiftTable[total];
    int level = ClampLevel(tintLevel);
    ByteReader in{alpha + 4, alpha + alphaSize};
    // Kept far below overflow: anything past the picture is skipped anyway.
    constexpr int kFar = 1 << 24;
    int row = 0, col = 0;
    // Each record is a skip and a 10-byte pixel; a 0 byte instead moves down n rows, and n of 0
    // ends the data. Skips count from the last pixel's column, so 1 means its neighbour. Skips 5
    // and 1, then 0, 2 and a skip of 0, then 0, 0 draw columns 5 and 6 of row 0 and column 0 of
    // row 2.
    for (;;) {
        int b;
        if (!in.U8(b)) return;
        if (b == 0) {
            int n;
            if (!in.U8(n) || n == 0) return;
            if (n == 0xFF && !in.U16(n)) return;
            row = std::min(row + n, kFar);
            col = 0;
            // The record after next rows may have a skip of 0.
            if (!in.U8(b)) return;
        }
        int skip = b;
        if (b == 0xFF && !in.U16(skip)) return;
        col = std::min(col + skip, kFar);
        ByteReader::Record r;
        if (!in.Rec(r)) return;
        // The record is already consumed, so leaving a pixel out here keeps the stream in step.
        // The weight test also keeps cover below from wrapping under zero.
        if (r.weight > static_cast<uint32_t>(total) || col >= width || row >= height) continue;
        int at = mirror ? pixRowLength - 1 - col : col;
        // Tinting needs the plain colour, so the own share is divided by cover, blended and
        // multiplied back. A pixel that is all background has no own share and would divide by 0.
        if (tintColour != 0 && r.weight < static_cast<uint32_t>(total)) {
            uint32_t cover = static_cast<uint32_t>(total) - r.weight;
            int coverShift = ShiftTable[cover];
            uint32_t red, green, blue;
            // A shift of 0 is genuine only for a cover of 1; otherwise it marks a cover that is no
            // power of two. Cover 16 shifts, while cover 24 divides: blue 744 / 24 = 31.
            if (cover == 1 || coverShift != 0) {
                red = r.red >> coverShift;
                green = r.green >> coverShift;
                blue = r.blue >> coverShift;
            } else {
                red = r.red / cover;
                green = r.green / cover;
                blue = r.blue / cover;
            }
            auto own =
                static_cast<uint16_t>((red & kRedMask) | (green & kGreenMask) | (blue & kBlueMask));
            uint16_t tinted = BlendPixel565(own, tintColour, level);
            r.red = (tinted & kRedMask) * cover;
            r.green = (tinted & kGreenMask) * cover;
            r.blue = (tinted & kBlueMask) * cover;
        }
        uint16_t d = bg[static_cast<std::ptrdiff_t>(y + row) * bgRowLength + x + at];
        pixels[static_cast<std::ptrdiff_t>(row) * pixRowLength + at] = AlphaPixel(r, d, shift);
    }
}

// Blends a window of the frame, placing its corner (colStart, rowStart) at (x, y) in both bg and
// out: with colStart 3 and x 10, column 5 lands at 12. A table of column offsets lets it go
// straight to the first column wanted.
void DrawAlphaSpriteColumns(int colStart, int rowStart, int colCount, int rowCount,
                            const uint8_t* alpha, size_t alphaSize, int x, int y, int bgRowLength,
                            const uint16_t* bg, int outRowLength, uint16_t* out, int width,
                            int height, int) {
    if (alpha == nullptr || alphaSize < 2 || colStart < 0 || rowStart < 0) return;
    int total = LoadU16(alpha);
    if (!ValidTotalWeight(total)) return;
    int shift = ShiftTable[total];
    int colEnd = std::min(colStart + colCount, width);
    int rowEnd = std::min(rowStart + rowCount, height);
    for (int col = colStart; col < colEnd; ++col) {
        size_t tableAt = 2 + 4 * static_cast<size_t>(col);
        if (tableAt + 4 > alphaSize) return;
        uint32_t offset = LoadU32(alpha + tableAt);
        // All ones ends the table and the drawing; an offset of 0 only marks a column without
        // alpha pixels. Offsets count from the start of the alpha part.
        if (offset == 0xFFFFFFFFu) return;
        if (offset == 0 || static_cast<size_t>(offset) + 2 > alphaSize) continue;
        ByteReader in{alpha + offset, alpha + alphaSize};
        int count;
        // Cannot fail, since the test above left room for these two bytes.
        in.U16(count);
        int outX = x + col - colStart;
        for (int k = 0; k < count; ++k) {
            int row;
            ByteReader::Record r;
            if (!in.Short(row) || !in.Rec(r)) break;
            if (row < rowStart) continue;
            // Rows are absolute and must ascend within a column, because the first one past the
            // window ends it.
            if (row >= rowEnd) break;
            if (r.weight > static_cast<uint32_t>(total)) continue;
            int outY = y + row - rowStart;
            uint16_t d = bg[static_cast<std::ptrdiff_t>(outY) * bgRowLength + outX];
            out[static_cast<std::ptrdiff_t>(outY) * outRowLength + outX] = AlphaPixel(r, d, shift);
        }
    }
}
