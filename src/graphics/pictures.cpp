#include "graphics/pictures.h"

#include <algorithm>
#include <cstdio>
#include <memory>
#include <new>
#include <string>

#include "graphics/rgb565.h"
#include "graphics/sprite_frame.h"
#include "platform/file_table.h"

namespace {

constexpr size_t kBmpFileHeaderBytes = 14;
constexpr size_t kBmpInfoHeaderBytes = 40;
constexpr uint32_t kBiRgb = 0, kBiRle8 = 1, kBiRle4 = 2;

int32_t LoadI32(const uint8_t* p) {
    return static_cast<int32_t>(LoadU32(p));
}

int Reject(uint16_t* out) {
    out[0] = 0;
    out[1] = 0;
    return -1;
}

// Decodes RLE8 or RLE4 into one index per pixel, bottom row first. Every write stays inside
// the picture; a run or delta that would leave it ends the decoding, as does the data's end.
void DecodeBmpRle(const uint8_t* p, const uint8_t* end, bool fourBit, int width, int height,
                  uint8_t* work) {
    const size_t total = static_cast<size_t>(width) * height;
    size_t x = 0, y = 0;
    auto at = [&]() { return y * width + x; };
    while (end - p >= 2 && at() < total) {
        unsigned count = p[0], value = p[1];
        p += 2;
        if (count > 0) {
            if (at() + count > total) return;
            for (unsigned i = 0; i < count; ++i) {
                unsigned v = fourBit ? ((i & 1) ? value & 0x0F : value >> 4) : value;
                work[at()] = static_cast<uint8_t>(v);
                if (++x == static_cast<size_t>(width)) x = 0, ++y;
            }
            continue;
        }
        if (value == 0) {  // end of line
            if (x != 0) x = 0, ++y;
        } else if (value == 1) {  // end of picture
            return;
        } else if (value == 2) {  // delta
            if (end - p < 2) return;
            x += p[0];
            y += p[1];
            p += 2;
            if (x >= static_cast<size_t>(width) || y >= static_cast<size_t>(height)) return;
        } else {  // absolute run, padded to 16 bits
            size_t bytes = fourBit ? (value + 1) / 2 : value;
            if (static_cast<size_t>(end - p) < bytes || at() + value > total) return;
            for (unsigned i = 0; i < value; ++i) {
                unsigned v = fourBit ? ((i & 1) ? p[i / 2] & 0x0F : p[i / 2] >> 4) : p[i];
                work[at()] = static_cast<uint8_t>(v);
                if (++x == static_cast<size_t>(width)) x = 0, ++y;
            }
            p += bytes + (bytes & 1);
        }
    }
}

}  // namespace

int CheckImage16(const uint8_t* bytes, size_t size) {
    if (bytes == nullptr || size < kImage16HeaderBytes) return -1;
    uint64_t pixels = static_cast<uint64_t>(LoadU16(bytes)) * LoadU16(bytes + 2);
    return kImage16HeaderBytes + 2 * pixels <= size ? 0 : -1;
}

int CheckImage8(const uint8_t* bytes, size_t size) {
    if (bytes == nullptr || size < kImage8PixelOffset) return -1;
    uint64_t pixels = static_cast<uint64_t>(LoadU16(bytes)) * LoadU16(bytes + 2);
    return kImage8PixelOffset + pixels <= size ? 0 : -1;
}

int DecodeBmpScreen565(const uint8_t* bytes, size_t size, uint16_t* out) {
    if (bytes == nullptr || size < kBmpFileHeaderBytes + kBmpInfoHeaderBytes) return Reject(out);
    const uint8_t* info = bytes + kBmpFileHeaderBytes;
    uint32_t pixelOffset = LoadU32(bytes + 10);
    uint32_t infoSize = LoadU32(info);
    int32_t width = LoadI32(info + 4);
    int32_t height = LoadI32(info + 8);
    int bits = LoadU16(info + 14);
    uint32_t compression = LoadU32(info + 16);
    bool screenSize = (width == 640 && height == 480) || (width == 800 && height == 600);
    if (!screenSize) return Reject(out);
    if (bits != 1 && bits != 4 && bits != 8 && bits != 24) return Reject(out);
    bool compressionFits = compression == kBiRgb || (compression == kBiRle8 && bits == 8) ||
                           (compression == kBiRle4 && bits == 4);
    if (!compressionFits) return Reject(out);

    uint16_t palette[256] = {};
    if (bits <= 8) {
        // The colour table follows the information header, whatever its declared size.
        size_t tableAt = kBmpFileHeaderBytes + std::max<size_t>(infoSize, kBmpInfoHeaderBytes);
        size_t entries = size_t{1} << bits;
        if (tableAt > size || size - tableAt < entries * 4) return Reject(out);
        for (size_t i = 0; i < entries; ++i) {
            const uint8_t* e = bytes + tableAt + 4 * i;
            palette[i] = Rgb565FromRgb888(e[2], e[1], e[0]);
        }
    }
    if (pixelOffset >= size) return Reject(out);

    const size_t pixels = static_cast<size_t>(width) * height;
    const size_t perPixel = bits == 24 ? 3 : 1;
    std::unique_ptr<uint8_t[]> work(new (std::nothrow) uint8_t[pixels * perPixel]());
    if (!work) return Reject(out);

    const uint8_t* data = bytes + pixelOffset;
    const uint8_t* end = bytes + size;
    if (compression != kBiRgb) {
        DecodeBmpRle(data, end, compression == kBiRle4, width, height, work.get());
    } else {
        size_t stride = ((static_cast<size_t>(width) * bits + 31) / 32) * 4;
        if (static_cast<size_t>(end - data) < stride * height) return Reject(out);
        for (int32_t row = 0; row < height; ++row) {
            const uint8_t* s = data + stride * row;
            uint8_t* w = work.get() + static_cast<size_t>(row) * width * perPixel;
            for (int32_t col = 0; col < width; ++col) {
                switch (bits) {
                    case 1:
                        w[col] = (s[col / 8] >> (7 - col % 8)) & 1;
                        break;
                    case 4:
                        w[col] = (col & 1) ? s[col / 2] & 0x0F : s[col / 2] >> 4;
                        break;
                    case 8:
                        w[col] = s[col];
                        break;
                    default:
                        w[3 * col] = s[3 * col];
                        w[3 * col + 1] = s[3 * col + 1];
                        w[3 * col + 2] = s[3 * col + 2];
                        break;
                }
            }
        }
    }

    out[0] = static_cast<uint16_t>(width);
    out[1] = static_cast<uint16_t>(height);
    uint16_t* o = out + 2;
    for (int32_t row = 0; row < height; ++row) {
        // Stored bottom row first.
        const uint8_t* w = work.get() + static_cast<size_t>(height - 1 - row) * width * perPixel;
        uint16_t* d = o + static_cast<size_t>(row) * width;
        if (bits == 24) {
            for (int32_t col = 0; col < width; ++col)
                d[col] = Rgb565FromRgb888(w[3 * col + 2], w[3 * col + 1], w[3 * col]);
        } else {
            for (int32_t col = 0; col < width; ++col) d[col] = palette[w[col]];
        }
    }
    return 0;
}

int LoadBmpScreen565(const char* path, uint16_t* out) {
    std::string host = ResolveLoosePath(path);
    std::FILE* file = std::fopen(host.c_str(), "rb");
    if (file == nullptr) return -1;
    // Larger than any screen picture needs: a bigger file is cut and fails the size checks.
    constexpr size_t kMaxBmpBytes = 54 + 1024 + 3 * 800 * 600 + 4 * 600 + 4096;
    std::unique_ptr<uint8_t[]> bytes(new (std::nothrow) uint8_t[kMaxBmpBytes]);
    if (!bytes) {
        std::fclose(file);
        return Reject(out);
    }
    size_t size = std::fread(bytes.get(), 1, kMaxBmpBytes, file);
    std::fclose(file);
    return DecodeBmpScreen565(bytes.get(), size, out);
}
