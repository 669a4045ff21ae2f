/*
 * Turns RGB565 pixels into a 24-bit BMP held in memory. EncodeBmp24 sizes one buffer, writes the
 * header at its start and encodes the rows behind it. Header, buffer and padding all take the row
 * size from Bmp24RowBytes, so they agree on where each row ends.
 */
#include "graphics/bmp24.h"

#include <cstring>

namespace {

// Low byte first, as BMP fields are little-endian: 0x1234 is stored as 34 12.
void PutU16(uint8_t* p, uint32_t v) {
    p[0] = static_cast<uint8_t>(v);
    p[1] = static_cast<uint8_t>(v >> 8);
}
void PutU32(uint8_t* p, uint32_t v) {
    PutU16(p, v & 0xFFFF);
    PutU16(p + 2, v >> 16);
}

}  // namespace

size_t Bmp24RowBytes(int width) {
    const size_t row = static_cast<size_t>(width) * 3;
    // Width 5 gives 15 bytes, which (15 + 3) / 4 * 4 rounds up to 16.
    return (row + 3) / 4 * 4;
}

void WriteBmp24Header(uint8_t* out, int width, int height, uint32_t imageSize,
                      uint32_t pixelsPerMetre) {
    std::memset(out, 0, kBmpHeaderBytes);
    const size_t rows = Bmp24RowBytes(width) * static_cast<size_t>(height);
    out[0] = 'B';
    out[1] = 'M';
    PutU32(out + 2, static_cast<uint32_t>(kBmpHeaderBytes + rows));
    PutU32(out + 10, kBmpHeaderBytes);
    PutU32(out + 14, 40);
    PutU32(out + 18, static_cast<uint32_t>(width));
    PutU32(out + 22, static_cast<uint32_t>(height));
    PutU16(out + 26, 1);
    PutU16(out + 28, 24);
    PutU32(out + 34, imageSize);
    PutU32(out + 38, pixelsPerMetre);
    PutU32(out + 42, pixelsPerMetre);
}

void EncodeBmp24Row(const uint16_t* pixels, int width, uint8_t* out) {
    for (int x = 0; x < width; ++x) Rgb565ToBgr(pixels[x], out + 3 * x);
    const size_t end = Bmp24RowBytes(width);
    for (size_t k = static_cast<size_t>(width) * 3; k < end; ++k) out[k] = 0;
}

std::vector<uint8_t> EncodeBmp24(int width, int height, const uint16_t* pixels, int pitch) {
    std::vector<uint8_t> file;
    if (width <= 0 || height <= 0 || pixels == nullptr || pitch < width) return file;
    const size_t row = Bmp24RowBytes(width);
    file.assign(kBmpHeaderBytes + row * static_cast<size_t>(height), 0);
    WriteBmp24Header(file.data(), width, height);
    uint8_t* out = file.data() + kBmpHeaderBytes;
    // The file's first row is the picture's last: the source is walked backwards while the output
    // moves forwards.
    for (int y = height - 1; y >= 0; --y, out += row)
        EncodeBmp24Row(pixels + static_cast<size_t>(y) * static_cast<size_t>(pitch), width, out);
    return file;
}
