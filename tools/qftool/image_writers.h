// Writers of the game's picture formats from RGBA pictures in memory, and readers that turn
// each format back into RGBA through the game's own decoders. Errors throw std::runtime_error.
#pragma once

#include <cstdint>
#include <string>
#include <vector>

namespace qftool {

struct RgbaImage {
    int width = 0;
    int height = 0;
    std::vector<uint8_t> rgba;  // 4 bytes a pixel, rows top-down
    const uint8_t* At(int x, int y) const {
        return &rgba[(static_cast<size_t>(y) * width + x) * 4];
    }
};

// An indexed picture: one byte a pixel and its palette as RGB565.
struct IndexedImage {
    int width = 0;
    int height = 0;
    std::vector<uint8_t> indices;
    std::vector<uint16_t> palette;
};

// Rgb565FromRgb888, with an opaque colour that would be 0 turned into 1.
uint16_t OpaqueRgb565(uint8_t r, uint8_t g, uint8_t b);
// The game's pixel of an RGBA pixel: 0 below half alpha, else its opaque colour.
uint16_t PixelRgb565(const uint8_t* rgba);

enum class AlphaLayout { None, Rows, Columns };

// Little-endian output of the writers.
class ByteWriter {
public:
    std::vector<uint8_t> bytes;
    void U8(unsigned v) { bytes.push_back(static_cast<uint8_t>(v)); }
    void U16(unsigned v) {
        U8(v & 0xFF);
        U8((v >> 8) & 0xFF);
    }
    void U32(uint32_t v) {
        U16(v & 0xFFFF);
        U16(v >> 16);
    }
    void Append(const std::vector<uint8_t>& more) {
        bytes.insert(bytes.end(), more.begin(), more.end());
    }
    void PutU16At(size_t at, unsigned v) {
        bytes[at] = static_cast<uint8_t>(v);
        bytes[at + 1] = static_cast<uint8_t>(v >> 8);
    }
    void PutU32At(size_t at, uint32_t v) {
        PutU16At(at, v & 0xFFFF);
        PutU16At(at + 2, v >> 16);
    }
    size_t Size() const { return bytes.size(); }
};

// One partly transparent pixel of an alpha part.
struct AlphaRecord {
    int x, y;
    uint16_t colour;
    int weight;  // background weight w, 0..T
};

// The encoders of the sprite-frame writer, shared by the layer image writer. Alpha records
// come in row order (the column part sorts each column itself).
std::vector<uint8_t> RowAlphaPart(const std::vector<AlphaRecord>& records, int total,
                                  std::vector<std::string>* warnings);
std::vector<uint8_t> ColumnAlphaPart(const std::vector<AlphaRecord>& records, int width, int total);
// An encoding-3 block: width, height, a spare word and the pixel words with runs.
std::vector<uint8_t> Rle16Block(int width, int height, const std::vector<uint16_t>& px);

struct SprOptions {
    int encoding = 0;  // 0: 5 when the colours fit 256 entries, else 3; or 1, 3, 5
    AlphaLayout alpha = AlphaLayout::None;
    int totalWeight = 16;  // T of the alpha part: a power of two up to 1024
    bool image8 = false;   // write an Image8 block of alpha levels (encoding byte 8)
};

std::vector<uint8_t> WriteSpr(const RgbaImage& image, const SprOptions& options,
                              std::vector<std::string>* warnings = nullptr);
std::vector<uint8_t> WriteB16(const RgbaImage& image);
std::vector<uint8_t> WriteB8(const IndexedImage& image);
// Index = alpha level 0..31, palette entry i = i: the form blend pictures take.
IndexedImage LevelsFromAlpha(const RgbaImage& image);
std::vector<uint8_t> WriteAnim(const std::vector<RgbaImage>& frames);
std::vector<uint8_t> WriteHitMask(const RgbaImage& image);
// 24-bit, or 8-bit RLE8 (the colours must fit 256 entries).
std::vector<uint8_t> WriteBmp(const RgbaImage& image, bool rle8);

// Readers. An SPR's alpha part is composed over background (RGB565) through Sprite in
// software mode; pixels left 0 come out transparent.
RgbaImage ReadSpr(const std::vector<uint8_t>& bytes, uint16_t background);
RgbaImage ReadB16(const std::vector<uint8_t>& bytes);
RgbaImage ReadB8(const std::vector<uint8_t>& bytes);
std::vector<RgbaImage> ReadAnim(const std::vector<uint8_t>& bytes);
RgbaImage ReadHitMask(const std::vector<uint8_t>& bytes);  // one pixel a cell
RgbaImage ReadBmp(const std::vector<uint8_t>& bytes);

RgbaImage FromRgb565(int width, int height, const uint16_t* pixels);

}  // namespace qftool
