/*
 * Converts pictures between RGBA and the game's binary formats, in both directions. The sprite,
 * .B16 and animation writers bring pixels to 16-bit colours in which 0 means transparent, compress
 * them where the format allows and patch in offsets and sizes once these are known. The readers
 * check or decode bytes through the game's own functions and end in FromRgb565, apart from 8-bit
 * sprites, which fill the alpha channel directly. ReadSpr and ReadAnim change global drawing state
 * for a while and put it back, so neither may run beside other drawing.
 */
#include "qftool/image_writers.h"

#include <algorithm>
#include <cmath>
#include <map>
#include <stdexcept>
#include <string>

#include "graphics/anim_stream.h"
#include "graphics/bmp24.h"
#include "graphics/display.h"
#include "graphics/pictures.h"
#include "graphics/pixel_kernels.h"
#include "graphics/rgb565.h"
#include "graphics/sprite.h"
#include "graphics/sprite_frame.h"
#include "graphics/surface_slot.h"
#include "platform/setup_state.h"

namespace qftool {

namespace {

std::string FrameSize(int width, int height) {
    return std::to_string(width) + " x " + std::to_string(height);
}

// Later code indexes rgba by width and height without further checks, so a buffer of any other
// length has to stop here.
void CheckSize(const RgbaImage& image) {
    if (image.width <= 0 || image.height <= 0 || image.width > 65535 || image.height > 65535 ||
        image.rgba.size() != static_cast<size_t>(image.width) * image.height * 4)
        throw std::runtime_error("picture size out of range");
}

// A short count: a byte below 255, else 0xFF and a u16.
void ShortCount(ByteWriter& w, unsigned n) {
    if (n < 255) {
        w.U8(n);
    } else {
        w.U8(0xFF);
        w.U16(n);
    }
}

// The colour is stored already multiplied by its share, total - weight. The weight fits under the
// red product, whose low 11 bits are 0 in 5-6-5 colours. With total 4, weight 1 and colour 0xFFFF
// the share is 3, giving 0x2E801, 0x17A0 and 0x5D.
void PutRecord(ByteWriter& w, const AlphaRecord& r, int total) {
    uint32_t cover = static_cast<uint32_t>(total - r.weight);
    w.U32(((r.colour & kRedMask) * cover) | static_cast<uint32_t>(r.weight));
    w.U32((r.colour & kGreenMask) * cover);
    w.U16((r.colour & kBlueMask) * cover);
}

}  // namespace

// Records must come sorted by row and then by x, as WriteSpr's scan yields them. A skip counts
// from the previous pixel of the row, or from column 0 after a row move.
std::vector<uint8_t> RowAlphaPart(const std::vector<AlphaRecord>& records, int total,
                                  std::vector<std::string>* warnings) {
    ByteWriter w;
    w.U16(0);
    w.U16(static_cast<unsigned>(total));
    int row = 0, x = 0;
    for (const AlphaRecord& r : records) {
        // Pixels (2,0), (5,0), (0,3) give skip 2, skip 3, then a 0 byte, row count 3 and skip 0,
        // each skip followed by its record.
        if (r.y > row) {
            w.U8(0);
            ShortCount(w, static_cast<unsigned>(r.y - row));
            row = r.y;
            x = 0;
            ShortCount(w, static_cast<unsigned>(r.x));
        } else if (r.x == x) {
            // Only a next-rows command can be followed by a skip of 0.
            if (warnings) warnings->push_back("alpha pixel (0, 0) cannot be addressed; dropped");
            continue;
        } else {
            ShortCount(w, static_cast<unsigned>(r.x - x));
        }
        x = r.x;
        PutRecord(w, r, total);
    }
    // A row move of 0 rows ends the part; the loop never writes one, since it moves only when r.y
    // is larger.
    w.U8(0);
    w.U16(0);
    return w.bytes;
}

// The table has an offset per column, counted from the start of this part, with 0 for a column
// without pixels and 0xFFFFFFFF as the closing entry. For width 3 it fills bytes 2 to 17, so the
// first column's data starts at 18.
std::vector<uint8_t> ColumnAlphaPart(const std::vector<AlphaRecord>& records, int width,
                                     int total) {
    std::vector<std::vector<AlphaRecord>> columns(static_cast<size_t>(width));
    for (const AlphaRecord& r : records) columns[r.x].push_back(r);
    ByteWriter w;
    w.U16(static_cast<unsigned>(total));
    size_t table = w.Size();
    for (int i = 0; i <= width; ++i) w.U32(0);
    w.PutU32At(table + 4 * static_cast<size_t>(width), 0xFFFFFFFFu);
    for (int col = 0; col < width; ++col) {
        auto& list = columns[col];
        if (list.empty()) continue;
        std::sort(list.begin(), list.end(),
                  [](const AlphaRecord& a, const AlphaRecord& b) { return a.y < b.y; });
        w.PutU32At(table + 4 * static_cast<size_t>(col), static_cast<uint32_t>(w.Size()));
        w.U16(static_cast<unsigned>(list.size()));
        for (const AlphaRecord& r : list) {
            ShortCount(w, static_cast<unsigned>(r.y));
            PutRecord(w, r, total);
        }
    }
    return w.bytes;
}

// A pixel is a plain u16, a run is 0xFFFF, the value and the count: 5 5 7 7 7 becomes 5 5 FFFF 7
// 3. Runs are sought in the flat pixel list, so they may cross row ends.
std::vector<uint8_t> Rle16Block(int width, int height, const std::vector<uint16_t>& px) {
    ByteWriter w;
    w.U16(static_cast<unsigned>(width));
    w.U16(static_cast<unsigned>(height));
    w.U16(0);
    for (size_t i = 0; i < px.size();) {
        size_t n = 1;
        while (i + n < px.size() && px[i + n] == px[i] && n < 65535) ++n;
        // Three equal pixels cost the same either way and longer runs save space. The value 0xFFFF
        // is the marker, so even a single one has to go out as a run.
        if (n >= 3 || px[i] == 0xFFFF) {
            w.U16(0xFFFF);
            w.U16(px[i]);
            w.U16(static_cast<unsigned>(n));
            i += n;
        } else {
            w.U16(px[i]);
            ++i;
        }
    }
    return w.bytes;
}

namespace {

// The palette size is stored in bytes, so 256 colours give 512. Every colour in px has to be in
// the palette: the map lookup would add a missing one with index 0 and the pixel would silently
// change colour.
std::vector<uint8_t> PalettedBlock(int width, int height, const std::vector<uint16_t>& px,
                                   const std::vector<uint16_t>& palette) {
    std::map<uint16_t, unsigned> index;
    for (size_t i = 0; i < palette.size(); ++i) index[palette[i]] = static_cast<unsigned>(i);
    ByteWriter w;
    w.U16(static_cast<unsigned>(width));
    w.U16(static_cast<unsigned>(height));
    w.U16(static_cast<unsigned>(palette.size() * 2));
    for (uint16_t c : palette) w.U16(c);
    for (size_t i = 0; i < px.size();) {
        size_t n = 1;
        while (i + n < px.size() && px[i + n] == px[i] && n < 255) ++n;
        unsigned idx = index[px[i]];
        // Index 0xFF is the run marker, so the 256th colour is written as a run even when it
        // stands alone.
        if (n >= 3 || idx == 0xFF) {
            w.U8(0xFF);
            w.U8(idx);
            w.U8(static_cast<unsigned>(n));
            i += n;
        } else {
            w.U8(idx);
            ++i;
        }
    }
    return w.bytes;
}

std::vector<uint8_t> Image16Block(int width, int height, const std::vector<uint16_t>& px) {
    ByteWriter w;
    w.U16(static_cast<unsigned>(width));
    w.U16(static_cast<unsigned>(height));
    for (uint16_t p : px) w.U16(p);
    return w.bytes;
}

// Colours are listed in order of first appearance. The scan stops once limit + 1 are found, so a
// result longer than the limit means too many colours and is not a usable palette.
std::vector<uint16_t> PaletteOf(const std::vector<uint16_t>& px, size_t limit) {
    std::vector<uint16_t> palette;
    std::map<uint16_t, bool> seen;
    for (uint16_t p : px) {
        if (seen.emplace(p, true).second) {
            palette.push_back(p);
            if (palette.size() > limit) break;
        }
    }
    return palette;
}

// Restores the globals a software-mode draw needs when it goes out of scope.
class SoftwareDrawScope {
public:
    // target must hold kWorkSurfaceSize squared pixels and outlive the scope. The old values are
    // copied in the initialiser list, before the body overwrites the globals.
    SoftwareDrawScope(uint16_t* target)
        : mode_(Sprites.SoftwareDrawMode),
          alpha_(Sprites.AlphaSpritesEnabled),
          pixels_(Video.RenderTargetPixels),
          pitch_(Video.RenderTargetPitch),
          viewX_(Video.ViewOffsetX),
          viewY_(Video.ViewOffsetY),
          screenW_(Startup.ScreenWidth),
          screenH_(Startup.ScreenHeight) {
        Sprites.SoftwareDrawMode = 1;
        Sprites.AlphaSpritesEnabled = 1;
        Video.RenderTargetPixels = target;
        Video.RenderTargetPitch = kWorkSurfaceSize;
        Video.ViewOffsetX = Video.ViewOffsetY = 0;
        Startup.ScreenWidth = Startup.ScreenHeight = kWorkSurfaceSize;
    }
    // Runs on an exception as well, so a failed draw does not leave the globals pointing at a
    // freed buffer.
    ~SoftwareDrawScope() {
        Sprites.SoftwareDrawMode = mode_;
        Sprites.AlphaSpritesEnabled = alpha_;
        Video.RenderTargetPixels = pixels_;
        Video.RenderTargetPitch = pitch_;
        Video.ViewOffsetX = viewX_;
        Video.ViewOffsetY = viewY_;
        Startup.ScreenWidth = screenW_;
        Startup.ScreenHeight = screenH_;
    }

private:
    uint8_t mode_, alpha_;
    uint16_t* pixels_;
    int pitch_, viewX_, viewY_, screenW_, screenH_;
};

}  // namespace

// 0 means transparent, so a colour that packs to 0 becomes 1, the darkest blue, and stays visible.
uint16_t OpaqueRgb565(uint8_t r, uint8_t g, uint8_t b) {
    const uint16_t c = Rgb565FromRgb888(r, g, b);
    return c == 0 ? 1 : c;
}

// Transparency is all or nothing here: alpha 127 gives 0, alpha 128 gives the full colour.
uint16_t PixelRgb565(const uint8_t* rgba) {
    return rgba[3] < 128 ? 0 : OpaqueRgb565(rgba[0], rgba[1], rgba[2]);
}

RgbaImage FromRgb565(int width, int height, const uint16_t* pixels) {
    RgbaImage out{width, height, std::vector<uint8_t>(static_cast<size_t>(width) * height * 4)};
    for (size_t i = 0; i < static_cast<size_t>(width) * height; ++i) {
        uint16_t v = pixels[i];
        uint8_t* o = &out.rgba[i * 4];
        o[0] = static_cast<uint8_t>(ExpandTo8(Red565(v), kRedBits));
        o[1] = static_cast<uint8_t>(ExpandTo8(Green565(v), kGreenBits));
        o[2] = static_cast<uint8_t>(ExpandTo8(Blue565(v), kBlueBits));
        o[3] = v == 0 ? 0 : 255;
    }
    return out;
}

// Scales alpha 0..255 to levels 0..31; adding 127 rounds to the nearest, so 128 gives 4095 / 255 =
// 16 and 255 gives 31.
IndexedImage LevelsFromAlpha(const RgbaImage& image) {
    CheckSize(image);
    IndexedImage out{image.width, image.height, {}, {}};
    out.indices.resize(static_cast<size_t>(image.width) * image.height);
    for (size_t i = 0; i < out.indices.size(); ++i)
        out.indices[i] = static_cast<uint8_t>((image.rgba[i * 4 + 3] * 31 + 127) / 255);
    // An identity palette marks the picture as blend levels: ReadB8 recognises it by its first 32
    // entries.
    for (unsigned i = 0; i < 256; ++i) out.palette.push_back(static_cast<uint16_t>(i));
    return out;
}

std::vector<uint8_t> WriteB8(const IndexedImage& image) {
    if (image.width <= 0 || image.height <= 0 || image.width > 65535 || image.height > 65535 ||
        image.indices.size() != static_cast<size_t>(image.width) * image.height ||
        image.palette.size() > 256)
        throw std::runtime_error("indexed picture out of range");
    ByteWriter w;
    w.U16(static_cast<unsigned>(image.width));
    w.U16(static_cast<unsigned>(image.height));
    // A shorter palette is filled up with 0 so that the indexes always start at the same offset.
    for (size_t i = 0; i < 256; ++i) w.U16(i < image.palette.size() ? image.palette[i] : 0);
    for (uint8_t i : image.indices) w.U8(i);
    return w.bytes;
}

std::vector<uint8_t> WriteB16(const RgbaImage& image) {
    CheckSize(image);
    std::vector<uint16_t> px(static_cast<size_t>(image.width) * image.height);
    for (size_t i = 0; i < px.size(); ++i) px[i] = PixelRgb565(&image.rgba[i * 4]);
    return Image16Block(image.width, image.height, px);
}

// Builds the header, the image block and an optional alpha part. Byte 3 of the header names the
// encoding, the u16 at 4 holds the offset of the alpha part and the u16 at 6 marks the column
// layout; they are filled in as the parts become known. warnings may be null.
std::vector<uint8_t> WriteSpr(const RgbaImage& image, const SprOptions& options,
                              std::vector<std::string>* warnings) {
    CheckSize(image);
    // Only what the game draws: a frame goes into a surface of its own size, and its alpha part
    // is composed only where the whole frame lies inside the work surface.
    if (image.width > kSurfaceSlotMaxSide || image.height > kSurfaceSlotMaxSide)
        throw std::runtime_error(FrameSize(image.width, image.height) +
                                 ": the game draws frames up to " +
                                 FrameSize(kSurfaceSlotMaxSide, kSurfaceSlotMaxSide));
    if (options.alpha != AlphaLayout::None &&
        (image.width > kAlphaFrameMaxSide || image.height > kAlphaFrameMaxSide))
        throw std::runtime_error(
            FrameSize(image.width, image.height) +
            " with an alpha part: the game draws soft edges only on frames "
            "up to " +
            FrameSize(kAlphaFrameMaxSide, kAlphaFrameMaxSide) +
            " (inside its 1024 x 1024 work surface); write it without --alpha");
    const int total = options.totalWeight;
    if (options.alpha != AlphaLayout::None &&
        (total < 1 || total > 1024 || (total & (total - 1)) != 0))
        throw std::runtime_error("alpha total weight must be a power of two up to 1024");

    ByteWriter w;
    for (int i = 0; i < kSpriteFrameHeaderSize; ++i) w.U8(0);
    // The alpha channel becomes the levels here, so the encoding and alpha layout options do not
    // shape the output and the colours are lost.
    if (options.image8) {
        w.bytes[3] = kEncodingImage8;
        w.Append(WriteB8(LevelsFromAlpha(image)));
        return w.bytes;
    }

    std::vector<uint16_t> px(static_cast<size_t>(image.width) * image.height);
    std::vector<AlphaRecord> records;
    for (int y = 0; y < image.height; ++y)
        for (int x = 0; x < image.width; ++x) {
            const uint8_t* p = image.At(x, y);
            size_t i = static_cast<size_t>(y) * image.width + x;
            // A soft pixel from alpha 128 up also stays in the image block in full colour, while
            // one below 128 is a transparent 0 there and shows through its record alone.
            px[i] = PixelRgb565(p);
            if (options.alpha == AlphaLayout::None || p[3] == 0 || p[3] == 255) continue;
            // With total 4, alpha 64 rounds to a share of 1 and leaves weight 3. A share that
            // rounds to 0, such as alpha 20, would add nothing and gets no record.
            int weight = total - static_cast<int>(std::lround(p[3] * total / 255.0));
            if (weight < total) records.push_back({x, y, OpaqueRgb565(p[0], p[1], p[2]), weight});
        }

    int encoding = options.encoding;
    std::vector<uint16_t> palette = PaletteOf(px, 256);
    if (encoding == 0) encoding = palette.size() <= 256 ? kEncodingPalettedRle : kEncodingRle16;
    std::vector<uint8_t> block;
    switch (encoding) {
        case kEncodingRaw:
            block = Image16Block(image.width, image.height, px);
            break;
        case kEncodingRle16:
            block = Rle16Block(image.width, image.height, px);
            break;
        case kEncodingPalettedRle:
            if (palette.size() > 256) throw std::runtime_error("more than 256 colours");
            block = PalettedBlock(image.width, image.height, px, palette);
            break;
        default:
            throw std::runtime_error("encoding must be 1, 3 or 5");
    }
    w.bytes[3] = static_cast<uint8_t>(encoding);
    w.Append(block);
    if (options.alpha != AlphaLayout::None) {
        // The header keeps the alpha part's offset in a u16. A raw 200 x 200 picture already takes
        // 80000 bytes and throws here.
        if (w.Size() > 65535)
            throw std::runtime_error(
                "image block ends past 65535 bytes: no room for an alpha part");
        w.PutU16At(4, static_cast<unsigned>(w.Size()));
        if (options.alpha == AlphaLayout::Rows) {
            w.Append(RowAlphaPart(records, total, warnings));
        } else {
            w.PutU16At(6, kAlphaColumnLayout << 8);
            w.Append(ColumnAlphaPart(records, image.width, total));
        }
    }
    return w.bytes;
}

namespace {

// One frame's chunks: its colour table and its skip/run data against the previous frame.
void AnimFrameChunks(ByteWriter& w, const RgbaImage& frame, const std::vector<uint16_t>* prev,
                     std::vector<uint16_t>& now, uint32_t& largest) {
    const size_t n = static_cast<size_t>(frame.width) * frame.height;
    now.resize(n);
    for (size_t i = 0; i < n; ++i) now[i] = PixelRgb565(&frame.rgba[i * 4]);
    std::vector<uint16_t> palette = PaletteOf(now, 256);
    if (palette.size() > 256) throw std::runtime_error("a frame has more than 256 colours");
    std::map<uint16_t, uint8_t> index;
    for (size_t i = 0; i < palette.size(); ++i) index[palette[i]] = static_cast<uint8_t>(i);

    // The chunk length counts its own 6 header bytes: 3 colours give 6 + 2 * 3 = 12.
    w.U8(4);
    w.U8(0);
    w.U32(static_cast<uint32_t>(6 + 2 * palette.size()));
    for (uint16_t c : palette) w.U16(c);

    auto changed = [&](size_t i) { return prev == nullptr || (*prev)[i] != now[i]; };
    size_t at = 0;
    while (at < n && !changed(at)) ++at;
    // With nothing changed, start equals n and the run list stays empty, yet the frame still gets
    // its chunk.
    uint32_t start = static_cast<uint32_t>(std::min(at, n));
    std::vector<uint8_t> runs;
    size_t pos = start;
    // A step writes a skip, a count and that many indexes. Two changed pixels a b, 300 unchanged
    // and one changed c give 0 2 a b, 255 0, 45 1 c: a gap over 255 is bridged by a step with
    // count 0.
    while (pos < n) {
        size_t skip = 0;
        while (pos + skip < n && !changed(pos + skip) && skip < 255) ++skip;
        if (pos + skip >= n) break;
        size_t count = 0;
        while (pos + skip + count < n && changed(pos + skip + count) && count < 255) ++count;
        runs.push_back(static_cast<uint8_t>(skip));
        runs.push_back(static_cast<uint8_t>(count));
        for (size_t k = 0; k < count; ++k) runs.push_back(index[now[pos + skip + k]]);
        pos += skip + count;
    }

    std::vector<uint8_t> packed;
    // A second pass packs the run bytes themselves: 7 7 7 7 7 becomes FF 07 05. Three equal bytes
    // would gain nothing, and a lone FF must be escaped because it is the marker.
    for (size_t i = 0; i < runs.size();) {
        size_t r = 1;
        while (i + r < runs.size() && runs[i + r] == runs[i] && r < 255) ++r;
        if (r >= 4 || runs[i] == 0xFF) {
            packed.push_back(0xFF);
            packed.push_back(runs[i]);
            packed.push_back(static_cast<uint8_t>(r));
            i += r;
        } else {
            packed.push_back(runs[i++]);
        }
    }
    // 10 is the 6-byte chunk header plus the u32 start; the packed form adds a u32 for the plain
    // size, hence 14. largest takes the plain size even when the packed chunk is written.
    uint32_t plain = static_cast<uint32_t>(10 + runs.size());
    largest = std::max(largest, plain);
    if (14 + packed.size() < plain) {
        w.U8(2);
        w.U8(0);
        w.U32(static_cast<uint32_t>(14 + packed.size()));
        w.U32(plain);
        w.U32(start);
        w.bytes.insert(w.bytes.end(), packed.begin(), packed.end());
    } else {
        w.U8(1);
        w.U8(0);
        w.U32(plain);
        w.U32(start);
        w.bytes.insert(w.bytes.end(), runs.begin(), runs.end());
    }
}

}  // namespace

std::vector<uint8_t> WriteAnim(const std::vector<RgbaImage>& frames) {
    if (frames.empty() || frames.size() > 65535) throw std::runtime_error("no frames");
    for (const RgbaImage& f : frames) {
        CheckSize(f);
        if (f.width != frames[0].width || f.height != frames[0].height)
            throw std::runtime_error("frames differ in size");
    }
    ByteWriter w;
    w.U8('F');
    w.U8(0);
    w.U16(0);
    w.U16(static_cast<unsigned>(frames.size()));
    w.U16(static_cast<unsigned>(frames[0].width));
    w.U16(static_cast<unsigned>(frames[0].height));
    for (int i = 0; i < 6; ++i) w.U8(0);
    // The largest plain chunk size is known after the last frame, so this field at byte 16 is
    // patched at the end.
    w.U32(0);
    uint32_t largest = 0;
    std::vector<uint16_t> prev, now;
    for (size_t i = 0; i < frames.size(); ++i) {
        // Frame 0 is whole: the stream starts over on top of its last frame.
        AnimFrameChunks(w, frames[i], i == 0 ? nullptr : &prev, now, largest);
        prev.swap(now);
    }
    w.PutU32At(16, largest);
    return w.bytes;
}

// A bit stands for a 4 x 4 block and is set when some pixel in it has alpha 128 or more. A 10 x 5
// picture gives 3 x 2 blocks in one byte, and pixel (9, 4) sets bit 1 * 3 + 2 = 5.
std::vector<uint8_t> WriteHitMask(const RgbaImage& image) {
    CheckSize(image);
    int cw = (image.width + 3) / 4, ch = (image.height + 3) / 4;
    ByteWriter w;
    w.U16(static_cast<unsigned>(cw));
    w.U16(static_cast<unsigned>(ch));
    std::vector<uint8_t> bits((static_cast<size_t>(cw) * ch + 7) / 8, 0);
    for (int y = 0; y < image.height; ++y)
        for (int x = 0; x < image.width; ++x) {
            if (image.At(x, y)[3] < 128) continue;
            size_t bit = static_cast<size_t>(y / 4) * cw + x / 4;
            bits[bit / 8] = static_cast<uint8_t>(bits[bit / 8] | (1u << (bit % 8)));
        }
    w.Append(bits);
    return w.bytes;
}

// Alpha is ignored in both forms. The 24-bit form returns from its own branch, so the header code
// at the end serves RLE8.
std::vector<uint8_t> WriteBmp(const RgbaImage& image, bool rle8) {
    CheckSize(image);
    const int width = image.width, height = image.height;
    ByteWriter data;
    std::vector<uint32_t> colours;  // 0x00RRGGBB
    if (rle8) {
        std::map<uint32_t, uint8_t> index;
        std::vector<uint8_t> idx(static_cast<size_t>(width) * height);
        for (int y = 0; y < height; ++y)
            for (int x = 0; x < width; ++x) {
                const uint8_t* p = image.At(x, y);
                uint32_t c = (uint32_t{p[0]} << 16) | (uint32_t{p[1]} << 8) | p[2];
                auto it = index.find(c);
                if (it == index.end()) {
                    if (colours.size() == 256) throw std::runtime_error("more than 256 colours");
                    it = index.emplace(c, static_cast<uint8_t>(colours.size())).first;
                    colours.push_back(c);
                }
                idx[static_cast<size_t>(y) * width + x] = it->second;
            }
        // BMP rows are stored bottom-up, so y = 0 comes last and carries the end-of-picture code 0
        // 1 instead of the end-of-line code 0 0.
        for (int y = height - 1; y >= 0; --y) {
            const uint8_t* row = &idx[static_cast<size_t>(y) * width];
            for (int x = 0; x < width;) {
                int run = 1;
                while (x + run < width && row[x + run] == row[x] && run < 255) ++run;
                if (run >= 2) {
                    data.U8(static_cast<unsigned>(run));
                    data.U8(row[x]);
                    x += run;
                    continue;
                }
                // A literal stretch up to the next pair of equal pixels.
                int lit = 1;
                // Indexes 1 2 3 4 4 stop the stretch at 3, written 0 3 1 2 3 and a 0 that pads it
                // to an even length; the pair follows as 2 4.
                while (x + lit < width && lit < 255 &&
                       !(x + lit + 1 < width && row[x + lit] == row[x + lit + 1]))
                    ++lit;
                // After a 0 byte the values 0 to 2 are RLE8 control codes, so a literal block
                // needs at least 3 pixels; shorter stretches go out as runs of one.
                if (lit < 3) {
                    for (int k = 0; k < lit; ++k) {
                        data.U8(1);
                        data.U8(row[x + k]);
                    }
                } else {
                    data.U8(0);
                    data.U8(static_cast<unsigned>(lit));
                    for (int k = 0; k < lit; ++k) data.U8(row[x + k]);
                    if (lit & 1) data.U8(0);
                }
                x += lit;
            }
            data.U8(0);
            data.U8(y == 0 ? 1 : 0);
        }
    } else {
        const size_t stride = Bmp24RowBytes(width);
        for (int y = height - 1; y >= 0; --y) {
            for (int x = 0; x < width; ++x) {
                const uint8_t* p = image.At(x, y);
                data.U8(p[2]);
                data.U8(p[1]);
                data.U8(p[0]);
            }
            // BMP rows fill up to a multiple of four bytes: 5 pixels take 15 and get one 0.
            for (size_t k = static_cast<size_t>(width) * 3; k < stride; ++k) data.U8(0);
        }
        // The same header as the game's screenshots, with the size and resolution filled in.
        std::vector<uint8_t> file(kBmpHeaderBytes);
        WriteBmp24Header(file.data(), width, height, static_cast<uint32_t>(data.Size()), 2835);
        file.insert(file.end(), data.bytes.begin(), data.bytes.end());
        return file;
    }
    const uint32_t tableBytes = rle8 ? 256 * 4 : 0;
    // File header, info header and a full colour table put the pixels at 14 + 40 + 1024 = 1078.
    const uint32_t offset = 14 + 40 + tableBytes;
    ByteWriter w;
    w.U8('B');
    w.U8('M');
    w.U32(offset + static_cast<uint32_t>(data.Size()));
    w.U32(0);
    w.U32(offset);
    w.U32(40);
    w.U32(static_cast<uint32_t>(width));
    w.U32(static_cast<uint32_t>(height));
    w.U16(1);
    w.U16(rle8 ? 8 : 24);
    w.U32(rle8 ? 1 : 0);
    w.U32(static_cast<uint32_t>(data.Size()));
    w.U32(2835);
    w.U32(2835);
    w.U32(rle8 ? 256 : 0);
    w.U32(0);
    if (rle8) {
        for (size_t i = 0; i < 256; ++i) {
            uint32_t c = i < colours.size() ? colours[i] : 0;
            w.U8(c & 0xFF);
            w.U8((c >> 8) & 0xFF);
            w.U8((c >> 16) & 0xFF);
            w.U8(0);
        }
    }
    w.Append(data.bytes);
    return w.bytes;
}

// Takes one of three ways: 8-bit frames become black with their levels as alpha, frames too large
// for alpha composing are decoded and keyed, and the rest are drawn by the game's sprite code over
// the background. The frame is freed by hand, so a new exit after CreateSpriteFrame has to free it
// too.
RgbaImage ReadSpr(const std::vector<uint8_t>& bytes, uint16_t background) {
    if (CheckSpriteFrame(bytes.data(), bytes.size()) != 0)
        throw std::runtime_error("not a sprite frame");
    SpriteFrame* frame = CreateSpriteFrame(bytes.data(), static_cast<uint32_t>(bytes.size()));
    if (frame == nullptr) throw std::runtime_error("out of memory");
    const int width = SpriteFrameWidth(frame), height = SpriteFrameHeight(frame);
    if (SpriteFrameEncoding(frame) == kEncodingImage8) {
        RgbaImage out{width, height, std::vector<uint8_t>(static_cast<size_t>(width) * height * 4)};
        const uint8_t* idx = SpriteFrameImage(frame) + kImage8PixelOffset;
        // The colour bytes stay 0. Levels above 31 count as 31, so 31 gives 255 and 16 gives 16 *
        // 255 / 31 = 131.
        for (size_t i = 0; i < static_cast<size_t>(width) * height; ++i)
            out.rgba[i * 4 + 3] = static_cast<uint8_t>(std::min(idx[i], uint8_t{31}) * 255 / 31);
        FreeSpriteFrame(frame);
        return out;
    }
    if (width > kSurfaceSlotMaxSide || height > kSurfaceSlotMaxSide) {
        FreeSpriteFrame(frame);
        throw std::runtime_error("frame " + FrameSize(width, height) +
                                 " larger than the game draws (" +
                                 FrameSize(kSurfaceSlotMaxSide, kSurfaceSlotMaxSide) + ")");
    }
    if (width > kAlphaFrameMaxSide || height > kAlphaFrameMaxSide) {
        // Beyond the work surface the game draws the picture alone, keyed, as here.
        std::vector<uint16_t> px(static_cast<size_t>(width) * height, 0);
        const int encoding = SpriteFrameEncoding(frame);
        bool drawn = true;
        if (encoding == kEncodingInPlace) {
            const uint8_t* image = SpriteFrameImage(frame);
            for (size_t i = 0; i < px.size(); ++i) px[i] = LoadU16(image + 4 + 2 * i);
        } else {
            drawn = DecodeSpriteFrameImage(frame, width, height, px.data(), kDecodePixelsOnly) == 0;
        }
        FreeSpriteFrame(frame);
        if (!drawn)
            throw std::runtime_error("encoding " + std::to_string(encoding) + " is not drawn");
        // 0 is the transparent key; with a background of 0 these pixels stay transparent in the
        // result.
        for (uint16_t& p : px)
            if (p == 0) p = background;
        return FromRgb565(width, height, px.data());
    }
    // Filled with the background first, so that it shows wherever the sprite draws nothing and
    // lies under the soft edges.
    std::vector<uint16_t> target(static_cast<size_t>(kWorkSurfaceSize) * kWorkSurfaceSize,
                                 background);
    std::vector<uint16_t> buffer(2 + static_cast<size_t>(width) * height);
    {
        // The inner block ends the scope, and with it the changed globals, before the frame is
        // freed.
        SoftwareDrawScope scope(target.data());
        Sprite sprite(0);
        sprite.parallax = 0;
        sprite.decodeBuffer = buffer.data();
        sprite.decodeBufferWords = buffer.size();
        // Origin (1, 1): strictly inside the work surface, where alpha parts are drawn.
        sprite.Place(1, 1, 0, frame, -1, false);
        sprite.Draw();
    }
    FreeSpriteFrame(frame);
    // The frame was placed at (1, 1), so that offset is added when its pixels are copied out.
    std::vector<uint16_t> px(static_cast<size_t>(width) * height);
    for (int y = 0; y < height; ++y)
        for (int x = 0; x < width; ++x)
            px[static_cast<size_t>(y) * width + x] =
                target[static_cast<size_t>(y + 1) * kWorkSurfaceSize + x + 1];
    return FromRgb565(width, height, px.data());
}

RgbaImage ReadB16(const std::vector<uint8_t>& bytes) {
    if (CheckImage16(bytes.data(), bytes.size()) != 0) throw std::runtime_error("not a .B16");
    int width = LoadU16(bytes.data()), height = LoadU16(bytes.data() + 2);
    std::vector<uint16_t> px(static_cast<size_t>(width) * height);
    for (size_t i = 0; i < px.size(); ++i) px[i] = LoadU16(bytes.data() + 4 + 2 * i);
    return FromRgb565(width, height, px.data());
}

RgbaImage ReadB8(const std::vector<uint8_t>& bytes) {
    if (CheckImage8(bytes.data(), bytes.size()) != 0) throw std::runtime_error("not a .B8");
    int width = LoadU16(bytes.data()), height = LoadU16(bytes.data() + 2);
    std::vector<uint16_t> px(static_cast<size_t>(width) * height);
    bool levels = true;
    // A palette whose first 32 entries equal their own index is taken as blend levels, as
    // LevelsFromAlpha writes it; any other is treated as colours.
    for (unsigned i = 0; i < 32; ++i)
        levels = levels && LoadU16(bytes.data() + kImage8PaletteOffset + 2 * i) == i;
    if (levels) {
        // Blend levels: shown as black blended over white, as the game blends them.
        std::fill(px.begin(), px.end(), uint16_t{0xFFFF});
        BlendPalettedImage(1, bytes.data(), px.data());
    } else {
        for (size_t i = 0; i < px.size(); ++i)
            px[i] =
                LoadU16(bytes.data() + kImage8PaletteOffset + 2 * bytes[kImage8PixelOffset + i]);
    }
    return FromRgb565(width, height, px.data());
}

std::vector<RgbaImage> ReadAnim(const std::vector<uint8_t>& bytes) {
    if (bytes.size() < kAnimHeaderSize || bytes[0] != 'F')
        throw std::runtime_error("not a frame stream");
    AnimStreamHeader h = ReadAnimStreamHeader(bytes.data());
    std::vector<uint16_t> pixels(static_cast<size_t>(h.width) * h.height);
    AnimStream stream;
    // InitAnimSurface runs with the draw mode at 0, and the global is put back before the frames
    // are decoded.
    uint8_t saved = Sprites.SoftwareDrawMode;
    Sprites.SoftwareDrawMode = 0;
    uint32_t scratchBytes = InitAnimSurface(&stream, h.width, bytes.data(),
                                            static_cast<uint32_t>(bytes.size()), pixels.data());
    Sprites.SoftwareDrawMode = saved;
    std::vector<uint8_t> scratch(std::max<uint32_t>(scratchBytes, 1));
    std::vector<RgbaImage> frames;
    // Frames hold differences, so they must be decoded in order into the same pixels buffer;
    // FromRgb565 copies each finished state.
    for (unsigned i = 0; i < h.frameCount; ++i) {
        int r = DecodeAnimFrameToSurface(&stream, bytes.data(), 0, 0, h.width, pixels.data(),
                                         scratch.data());
        if (r < 0) throw std::runtime_error("malformed frame stream");
        frames.push_back(FromRgb565(h.width, h.height, pixels.data()));
    }
    return frames;
}

// Gives one pixel a block, white where set and transparent elsewhere: the mask of a 10 x 5 picture
// comes back as 3 x 2. TestHitMask takes picture pixels, hence the factor 4.
RgbaImage ReadHitMask(const std::vector<uint8_t>& bytes) {
    if (CheckHitMask(bytes.data(), bytes.size()) != 0) throw std::runtime_error("not a hit mask");
    HitMask mask = MakeHitMask(bytes.data());
    std::vector<uint16_t> px(static_cast<size_t>(mask.width) * mask.height);
    for (int y = 0; y < mask.height; ++y)
        for (int x = 0; x < mask.width; ++x)
            px[static_cast<size_t>(y) * mask.width + x] =
                TestHitMask(&mask, x * 4, y * 4) ? 0xFFFF : 0;
    return FromRgb565(mask.width, mask.height, px.data());
}

// The decoder's output begins with width and height in two words, so the pixels start at
// out.data() + 2.
RgbaImage ReadBmp(const std::vector<uint8_t>& bytes) {
    std::vector<uint16_t> out(kBmpScreenImageWords);
    char why[96];
    if (DecodeBmpScreen565(bytes.data(), bytes.size(), out.data(), why, sizeof why) != 0)
        throw std::runtime_error(std::string("the game does not read this BMP: ") + why);
    return FromRgb565(out[0], out[1], out.data() + 2);
}

}  // namespace qftool
