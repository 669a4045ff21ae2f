#include "graphics/pictures.h"

#include <fcntl.h>
#include <unistd.h>

#include <algorithm>
#include <cstdint>
#include <cstdio>
#include <memory>
#include <new>
#include <string>

#include "graphics/rgb565.h"
#include "graphics/sprite_frame.h"
#include "platform/file_table.h"
#include "sys/file_open.h"

namespace {

constexpr size_t kBmpFileHeaderBytes = 14;
constexpr size_t kBmpInfoHeaderBytes = 40;
// Information headers of other kinds, told by their size: OS/2 1.x (u16 sizes), OS/2 2.x (16
// to 64 bytes) and the Windows V2 and V3 headers among those sizes.
constexpr uint32_t kBmpCoreHeaderBytes = 12;
constexpr uint32_t kBmpOs2MinHeaderBytes = 16;
constexpr uint32_t kBmpOs2MaxHeaderBytes = 64;
constexpr uint32_t kBmpV2HeaderBytes = 52;
constexpr uint32_t kBmpV3HeaderBytes = 56;
constexpr uint32_t kBiRgb = 0, kBiRle8 = 1, kBiRle4 = 2, kBiBitfields = 3;

int32_t LoadI32(const uint8_t* p) {
    return static_cast<int32_t>(LoadU32(p));
}

// The channel under `mask` of a 16- or 32-bit pixel, scaled to 0..255.
uint8_t MaskedChannel(uint32_t pixel, uint32_t mask) {
    int shift = 0;
    while (!(mask & 1)) mask >>= 1, ++shift;
    const uint64_t value = (pixel >> shift) & mask;
    return static_cast<uint8_t>((value * 255 + mask / 2) / mask);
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

// Where a refusal's reason goes; each call writes it and answers false.
struct Refusal {
    char* why;
    size_t whySize;
    template <typename... Args>
    bool operator()(const char* format, Args... args) const {
        if (why != nullptr && whySize > 0) std::snprintf(why, whySize, format, args...);
        return false;
    }
};

// The headers of a BMP file, as far as a screen-sized picture needs them.
struct BmpLayout {
    uint32_t pixelOffset = 0;
    uint32_t infoSize = 0;
    uint32_t compression = 0;
    uint32_t colorsUsed = 0;
    int32_t width = 0;
    int32_t height = 0;
    bool topDown = false;
    int bits = 0;
};

bool ReadBmpLayout(const uint8_t* bytes, size_t size, BmpLayout* l, const Refusal& refuse) {
    if (bytes == nullptr || size < kBmpFileHeaderBytes + kBmpInfoHeaderBytes || bytes[0] != 'B' ||
        bytes[1] != 'M')
        return refuse("%s", "not a BMP file");
    const uint8_t* info = bytes + kBmpFileHeaderBytes;
    l->pixelOffset = LoadU32(bytes + 10);
    l->infoSize = LoadU32(info);
    // The sizes of the Windows information headers; every field read below lies in the first.
    const uint32_t n = l->infoSize;
    if (n == kBmpCoreHeaderBytes)
        return refuse("%s", "an OS/2 1.x BMP (12-byte header; Windows BMPs only)");
    if (n >= kBmpOs2MinHeaderBytes && n <= kBmpOs2MaxHeaderBytes && n != kBmpInfoHeaderBytes &&
        n != kBmpV2HeaderBytes && n != kBmpV3HeaderBytes)
        return refuse("an OS/2 2.x BMP (%u-byte header; Windows BMPs only)",
                      static_cast<unsigned>(n));
    if (n < kBmpInfoHeaderBytes)
        return refuse("a BMP header of %u bytes (Windows BMPs only)", static_cast<unsigned>(n));
    l->width = LoadI32(info + 4);
    const int32_t storedHeight = LoadI32(info + 8);
    // A negative height stores the top row first.
    l->topDown = storedHeight < 0 && storedHeight != INT32_MIN;
    l->height = l->topDown ? -storedHeight : storedHeight;
    l->bits = LoadU16(info + 14);
    l->compression = LoadU32(info + 16);
    l->colorsUsed = LoadU32(info + 32);
    const bool screenSize =
        (l->width == 640 && l->height == 480) || (l->width == 800 && l->height == 600);
    if (!screenSize)
        return refuse("%d x %d pixels (640 x 480 or 800 x 600 only)", static_cast<int>(l->width),
                      static_cast<int>(l->height));
    const int bits = l->bits;
    if (bits != 1 && bits != 4 && bits != 8 && bits != 16 && bits != 24 && bits != 32)
        return refuse("%d bits per pixel", bits);
    const uint32_t c = l->compression;
    const bool compressionFits = c == kBiRgb || (c == kBiRle8 && bits == 8) ||
                                 (c == kBiRle4 && bits == 4) ||
                                 (c == kBiBitfields && (bits == 16 || bits == 32));
    if (!compressionFits)
        return refuse("compression %u with %d bits per pixel", static_cast<unsigned>(c), bits);
    if (l->topDown && c != kBiRgb && c != kBiBitfields)
        return refuse("%s", "a top-down RLE picture");
    return true;
}

// The colour table of a picture of up to 8 bits, as RGB565.
bool ReadBmpPalette(const uint8_t* bytes, size_t size, const BmpLayout& l, uint16_t* palette,
                    const Refusal& refuse) {
    if (l.bits > 8) return true;
    // The colour table follows the information header, whatever its declared size.
    const size_t tableAt = kBmpFileHeaderBytes + std::max<size_t>(l.infoSize, kBmpInfoHeaderBytes);
    size_t entries = size_t{1} << l.bits;
    // Tools write only the colours used.
    if (l.colorsUsed != 0 && l.colorsUsed < entries) entries = l.colorsUsed;
    if (tableAt > size || size - tableAt < entries * 4)
        return refuse("%s", "colour table cut short");
    for (size_t i = 0; i < entries; ++i) {
        const uint8_t* e = bytes + tableAt + 4 * i;
        palette[i] = Rgb565FromRgb888(e[2], e[1], e[0]);
    }
    return true;
}

// 16 and 32 bits: the channel masks from the header, else 5-5-5 and 8-8-8.
bool ReadBmpMasks(const uint8_t* bytes, size_t size, const BmpLayout& l, uint32_t* masks,
                  const Refusal& refuse) {
    masks[0] = 0x7C00, masks[1] = 0x03E0, masks[2] = 0x001F;
    if (l.bits == 32) masks[0] = 0xFF0000, masks[1] = 0x00FF00, masks[2] = 0x0000FF;
    if (l.compression != kBiBitfields) return true;
    if (kBmpFileHeaderBytes + kBmpInfoHeaderBytes + 12 > size)
        return refuse("%s", "channel masks cut short");
    const uint8_t* info = bytes + kBmpFileHeaderBytes;
    for (int c = 0; c < 3; ++c) masks[c] = LoadU32(info + kBmpInfoHeaderBytes + 4 * c);
    for (int c = 0; c < 3; ++c)
        if (masks[c] == 0) return refuse("%s", "a channel mask of 0");
    return true;
}

// One stored row into the work buffer: palette indexes, or B, G, R bytes from 16 bits up.
void UnpackBmpRow(const uint8_t* s, const BmpLayout& l, const uint32_t* masks, uint8_t* w) {
    for (int32_t col = 0; col < l.width; ++col) {
        switch (l.bits) {
            case 1:
                w[col] = (s[col / 8] >> (7 - col % 8)) & 1;
                break;
            case 4:
                w[col] = (col & 1) ? s[col / 2] & 0x0F : s[col / 2] >> 4;
                break;
            case 8:
                w[col] = s[col];
                break;
            case 24:
                w[3 * col] = s[3 * col];
                w[3 * col + 1] = s[3 * col + 1];
                w[3 * col + 2] = s[3 * col + 2];
                break;
            default: {
                const uint32_t v = l.bits == 16 ? LoadU16(s + 2 * col) : LoadU32(s + 4 * col);
                w[3 * col] = MaskedChannel(v, masks[2]);
                w[3 * col + 1] = MaskedChannel(v, masks[1]);
                w[3 * col + 2] = MaskedChannel(v, masks[0]);
                break;
            }
        }
    }
}

// The work buffer (bottom row first) as the screen picture: its size, then its rows top first.
void StoreScreen565(const BmpLayout& l, const uint8_t* work, size_t perPixel,
                    const uint16_t* palette, uint16_t* out) {
    out[0] = static_cast<uint16_t>(l.width);
    out[1] = static_cast<uint16_t>(l.height);
    uint16_t* o = out + 2;
    for (int32_t row = 0; row < l.height; ++row) {
        const uint8_t* w = work + static_cast<size_t>(l.height - 1 - row) * l.width * perPixel;
        uint16_t* d = o + static_cast<size_t>(row) * l.width;
        if (perPixel == 3) {
            for (int32_t col = 0; col < l.width; ++col)
                d[col] = Rgb565FromRgb888(w[3 * col + 2], w[3 * col + 1], w[3 * col]);
        } else {
            for (int32_t col = 0; col < l.width; ++col) d[col] = palette[w[col]];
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

int DecodeBmpScreen565(const uint8_t* bytes, size_t size, uint16_t* out, char* why,
                       size_t whySize) {
    if (why != nullptr && whySize > 0) why[0] = '\0';
    const Refusal refuse{why, whySize};
    BmpLayout layout;
    uint16_t palette[256] = {};
    uint32_t masks[3] = {};
    if (!ReadBmpLayout(bytes, size, &layout, refuse) ||
        !ReadBmpPalette(bytes, size, layout, palette, refuse) ||
        !ReadBmpMasks(bytes, size, layout, masks, refuse))
        return Reject(out);
    if (layout.pixelOffset >= size) {
        refuse("%s", "no pixel data");
        return Reject(out);
    }

    const size_t pixels = static_cast<size_t>(layout.width) * layout.height;
    const size_t perPixel = layout.bits >= 16 ? 3 : 1;
    std::unique_ptr<uint8_t[]> work(new (std::nothrow) uint8_t[pixels * perPixel]());
    if (!work) {
        refuse("%s", "out of memory");
        return Reject(out);
    }

    const uint8_t* data = bytes + layout.pixelOffset;
    const uint8_t* end = bytes + size;
    if (layout.compression == kBiRle8 || layout.compression == kBiRle4) {
        DecodeBmpRle(data, end, layout.compression == kBiRle4, layout.width, layout.height,
                     work.get());
    } else {
        const size_t stride = ((static_cast<size_t>(layout.width) * layout.bits + 31) / 32) * 4;
        if (static_cast<size_t>(end - data) < stride * layout.height) {
            refuse("%s", "pixel data cut short");
            return Reject(out);
        }
        for (int32_t row = 0; row < layout.height; ++row) {
            // The work buffer is bottom row first, as the file usually is.
            const int32_t from = layout.topDown ? layout.height - 1 - row : row;
            UnpackBmpRow(data + stride * from, layout, masks,
                         work.get() + static_cast<size_t>(row) * layout.width * perPixel);
        }
    }
    StoreScreen565(layout, work.get(), perPixel, palette, out);
    return 0;
}

int LoadBmpScreen565(const char* path, uint16_t* out, char* why, size_t whySize) {
    if (why != nullptr && whySize > 0) why[0] = '\0';
    std::string host = ResolveLoosePath(path);
    const int fd = sys::OpenRegularFile(host.c_str(), O_RDONLY);
    if (fd < 0) return -1;
    std::FILE* file = fdopen(fd, "rb");
    if (file == nullptr) {
        close(fd);
        return -1;
    }
    // Larger than any screen picture needs: a bigger file is cut and fails the size checks.
    constexpr size_t kMaxBmpBytes = 54 + 1024 + 4 * 800 * 600 + 4096;
    std::unique_ptr<uint8_t[]> bytes(new (std::nothrow) uint8_t[kMaxBmpBytes]);
    if (!bytes) {
        std::fclose(file);
        return Reject(out);
    }
    size_t size = std::fread(bytes.get(), 1, kMaxBmpBytes, file);
    std::fclose(file);
    return DecodeBmpScreen565(bytes.get(), size, out, why, whySize);
}
