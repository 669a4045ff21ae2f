/*
 * Converts an RGBA picture into a layer image file, turns such a file back into RGBA, and lists
 * its header and tile directory as records, with a command-line front end. Writing splits the
 * picture by alpha: fully opaque pixels go into 256-pixel cells, each cropped and run-length
 * coded, while partly transparent ones become records of one alpha part for the whole picture. The
 * file is header, tile directory, cell blocks, then alpha part, tied together by byte offsets.
 * Reading and dumping both validate the bytes before following those offsets. Failures travel as
 * exceptions up to the command, which turns them into an exit code.
 */
#include "qftool/layer_tool.h"

#include <cmath>
#include <cstdio>
#include <cstring>
#include <fstream>
#include <iostream>
#include <iterator>
#include <stdexcept>

#include "graphics/sprite_frame.h"
#include "level/level_layers.h"
#include "qftool/dump_record.h"
#include "qftool/png_io.h"

namespace qftool {

namespace {

constexpr int kCell = kLayerTileSize;

// Only alpha 255 counts. Alpha 1 to 254 is left to PartlyTransparent, so no pixel lands in both
// the cells and the alpha part.
bool Opaque(const uint8_t* p) {
    return p[3] == 255;
}

// x0 and y0 are relative to the cell's own corner, not the picture. An empty cell keeps all four
// numbers 0 and has no block bytes.
struct CellBlock {
    int x0 = 0, y0 = 0, width = 0, height = 0;
    std::vector<uint8_t> block;
};

// The bounding rectangle of the cell's opaque pixels as an encoding-3 block.
CellBlock EncodeCell(const RgbaImage& image, int cellX, int cellY) {
    const int left = cellX * kCell, top = cellY * kCell;
    // Cells in the last column and row stop at the picture's edge, which keeps At() within the
    // pixel data.
    const int right = std::min(left + kCell, image.width),
              bottom = std::min(top + kCell, image.height);
    // The bounds start inverted, so a cell without an opaque pixel still has maxX below minX after
    // the scan and returns empty.
    int minX = right, minY = bottom, maxX = left - 1, maxY = top - 1;
    for (int y = top; y < bottom; ++y)
        for (int x = left; x < right; ++x)
            if (Opaque(image.At(x, y))) {
                minX = std::min(minX, x);
                maxX = std::max(maxX, x);
                minY = std::min(minY, y);
                maxY = std::max(maxY, y);
            }
    CellBlock cell;
    if (maxX < minX) return cell;
    cell.x0 = minX - left;
    cell.y0 = minY - top;
    cell.width = maxX - minX + 1;
    cell.height = maxY - minY + 1;
    std::vector<uint16_t> px;
    px.reserve(static_cast<size_t>(cell.width) * cell.height);
    for (int y = minY; y <= maxY; ++y)
        for (int x = minX; x <= maxX; ++x) {
            const uint8_t* p = image.At(x, y);
            // Black stays visible: 0 is the colour key.
            px.push_back(Opaque(p) ? OpaqueRgb565(p[0], p[1], p[2]) : 0);
        }
    cell.block = Rle16Block(cell.width, cell.height, px);
    return cell;
}

// Collects records for alpha 1 to 254, top row first and left to right, the order the alpha
// encoders expect.
std::vector<AlphaRecord> PartlyTransparent(const RgbaImage& image, int total) {
    std::vector<AlphaRecord> records;
    for (int y = 0; y < image.height; ++y)
        for (int x = 0; x < image.width; ++x) {
            const uint8_t* p = image.At(x, y);
            if (p[3] == 0 || p[3] == 255) continue;
            // The weight is the background's share. With total 16, alpha 128 gives 16 - 8 = 8;
            // alpha 254 rounds to 16 and gives weight 0, which is kept; alpha 7 rounds to 0 and
            // gives weight 16, pure background, so the pixel is dropped.
            int weight = total - static_cast<int>(std::lround(p[3] * total / 255.0));
            if (weight < total) records.push_back({x, y, OpaqueRgb565(p[0], p[1], p[2]), weight});
        }
    return records;
}

// The size test comes first because the checker takes a 32-bit length, and a longer file would be
// cut short by the cast.
void RequireValid(const std::vector<uint8_t>& bytes) {
    if (bytes.size() > UINT32_MAX ||
        CheckLayerImage(bytes.data(), static_cast<uint32_t>(bytes.size())) != 0)
        throw std::runtime_error("not a valid layer image file");
}

struct TileEntry {
    uint32_t block;
    int x0, y0, width, height;
};

// Does no bounds check of its own, so callers run RequireValid first. The directory's position
// comes from the header word at offset 4, and the field offsets must match those WriteLayerImage
// fills in.
TileEntry EntryAt(const std::vector<uint8_t>& bytes, int index) {
    const uint8_t* e =
        bytes.data() + LoadU32(bytes.data() + 4) + static_cast<size_t>(index) * kLayerTileEntrySize;
    return {LoadU32(e), LoadU16(e + 8), LoadU16(e + 10), LoadU16(e + 16), LoadU16(e + 18)};
}

}  // namespace

std::vector<uint8_t> WriteLayerImage(const RgbaImage& image, const LayerOptions& options,
                                     std::vector<std::string>* warnings) {
    if (image.width <= 0 || image.height <= 0 ||
        image.rgba.size() != static_cast<size_t>(image.width) * image.height * 4)
        throw std::runtime_error("picture size out of range");
    // Rounds up so a partial cell counts: a width of 257 needs 2 cells, 256 needs 1.
    const int across = (image.width + kCell - 1) / kCell;
    const int down = (image.height + kCell - 1) / kCell;
    if (across > kLayerTileGrid || down > kLayerTileGrid)
        throw std::runtime_error("picture larger than 30 x 30 cells of 256 pixels");
    const int total = options.totalWeight;
    // A power of two shares no bit with the number below it: 16 & 15 is 0, but 12 & 11 is 8 and is
    // refused.
    if (total < 1 || total > 1024 || (total & (total - 1)) != 0)
        throw std::runtime_error("alpha total weight must be a power of two up to 1024");
    // The header's kind field below knows just rows and columns; None would otherwise be stored as
    // columns.
    if (options.alpha == AlphaLayout::None)
        throw std::runtime_error("a layer image has an alpha part");

    ByteWriter w;
    // Placeholder for the alpha part's offset, filled in once the cell blocks are written and
    // their total size is known.
    w.U32(0);
    w.U32(kLayerImageHeaderSize);
    w.U16(options.alpha == AlphaLayout::Rows ? kLayerAlphaRows : kLayerAlphaColumns);
    w.U16(0);
    w.U16(static_cast<unsigned>(across));
    w.U16(static_cast<unsigned>(down));
    w.U16(static_cast<unsigned>(image.width));
    w.U16(static_cast<unsigned>(image.height));
    const size_t directory = w.Size();
    // The whole directory is reserved before any block, so block offsets are final when taken.
    // Zero filling also covers the entry bytes that are never set below. Entries are addressed by
    // offset, not pointer, as appending may move the buffer.
    w.bytes.resize(directory + static_cast<size_t>(across) * down * kLayerTileEntrySize, 0);
    for (int row = 0; row < down; ++row)
        for (int col = 0; col < across; ++col) {
            CellBlock cell = EncodeCell(image, col, row);
            const size_t entry =
                directory + (static_cast<size_t>(row) * across + col) * kLayerTileEntrySize;
            // An empty cell keeps block offset 0 and size 0, and ReadLayerImage skips it by its
            // width.
            if (cell.width > 0) {
                w.PutU32At(entry, static_cast<uint32_t>(w.Size()));
                w.Append(cell.block);
            }
            w.PutU16At(entry + 8, static_cast<unsigned>(cell.x0));
            w.PutU16At(entry + 10, static_cast<unsigned>(cell.y0));
            w.PutU16At(entry + 16, static_cast<unsigned>(cell.width));
            w.PutU16At(entry + 18, static_cast<unsigned>(cell.height));
        }
    // Pads to an even offset for the alpha part. The padding must precede the offset patch, and
    // the patch must precede the append, or the header would point to the wrong place.
    if (w.Size() & 1) w.U8(0);
    w.PutU32At(0, static_cast<uint32_t>(w.Size()));
    std::vector<AlphaRecord> records = PartlyTransparent(image, total);
    w.Append(options.alpha == AlphaLayout::Rows ? RowAlphaPart(records, total, warnings)
                                                : ColumnAlphaPart(records, image.width, total));
    // Every stored offset is at most the final size, so this one test also shows that none of the
    // earlier 32-bit casts lost bits.
    if (w.Size() > UINT32_MAX) throw std::runtime_error("layer image file too large");
    return w.bytes;
}

// Rebuilds the opaque cells only. The alpha part is not decoded, so partly transparent pixels stay
// 0 in the RGB565 buffer.
RgbaImage ReadLayerImage(const std::vector<uint8_t>& bytes) {
    RequireValid(bytes);
    const int across = LoadU16(bytes.data() + 12), down = LoadU16(bytes.data() + 14);
    // A stored size of 0 is read as 1, so the pixel buffer is never empty.
    const int width = std::max(LoadU16(bytes.data() + 16), static_cast<uint16_t>(1));
    const int height = std::max(LoadU16(bytes.data() + 18), static_cast<uint16_t>(1));
    std::vector<uint16_t> pixels(static_cast<size_t>(width) * height, 0);
    std::vector<uint16_t> tile(static_cast<size_t>(kCell) * kCell);
    for (int row = 0; row < down; ++row)
        for (int col = 0; col < across; ++col) {
            TileEntry e = EntryAt(bytes, row * across + col);
            if (e.width == 0) continue;
            // The buffer is shared by all cells; clearing it keeps an earlier cell's pixels from
            // showing wherever the decoder writes nothing.
            std::fill(tile.begin(), tile.end(), 0);
            DecodeRle16(bytes.data() + e.block, bytes.size() - e.block, e.width, e.height,
                        tile.data(), 128);
            for (int y = 0; y < e.height; ++y)
                for (int x = 0; x < e.width; ++x) {
                    // Decoded rows are packed at the entry's width, not at 256, hence the e.width
                    // stride below. Pixels beyond the picture's edge are dropped.
                    const int ix = col * kCell + e.x0 + x, iy = row * kCell + e.y0 + y;
                    if (ix < width && iy < height)
                        pixels[static_cast<size_t>(iy) * width + ix] =
                            tile[static_cast<size_t>(y) * e.width + x];
                }
        }
    return FromRgb565(width, height, pixels.data());
}

void DumpLayerImage(const std::vector<uint8_t>& bytes, std::ostream& out) {
    RequireValid(bytes);
    const uint8_t* h = bytes.data();
    const int across = LoadU16(h + 12), down = LoadU16(h + 14);
    Record(out, "LAYERFILE", "0")("bytes", bytes.size())("alphaOffset", LoadU32(h))(
        "directory", LoadU32(h + 4))("alphaKind", LoadU16(h + 8))("tilesAcross", across)(
        "tilesDown", down)("imageWidth", LoadU16(h + 16))("imageHeight", LoadU16(h + 18));
    for (int row = 0; row < down; ++row)
        for (int col = 0; col < across; ++col) {
            TileEntry e = EntryAt(bytes, row * across + col);
            Record(out, "TILE", Dotted(row, col))("block", e.block)("x0", e.x0)("y0", e.y0)(
                "w", e.width)("h", e.height)("empty", e.width == 0 && e.height == 0 ? 1 : 0);
        }
}

namespace {

std::vector<uint8_t> ReadFileBytes(const std::string& path) {
    std::ifstream in(path, std::ios::binary);
    if (!in) throw std::runtime_error("cannot open " + path);
    return {std::istreambuf_iterator<char>(in), std::istreambuf_iterator<char>()};
}

// Returns 2 for bad arguments, distinct from the 1 that RunLayerCommand returns for a failed
// conversion or dump.
int LayerUsage() {
    std::fprintf(stderr,
                 "usage: qftool layer [--alpha column|row] IN.png OUT\n"
                 "       qftool layer dump FILE\n");
    return 2;
}

}  // namespace

// argv begins after the "layer" word. Warnings go to stderr and leave the exit code at 0.
int RunLayerCommand(int argc, char** argv) {
    try {
        // With exactly two arguments a leading "dump" is always the subcommand, so a picture of
        // that name needs a path such as ./dump.
        if (argc == 2 && std::strcmp(argv[0], "dump") == 0) {
            DumpLayerImage(ReadFileBytes(argv[1]), std::cout);
            return 0;
        }
        LayerOptions options;
        std::vector<std::string> files;
        for (int i = 0; i < argc; ++i) {
            std::string arg = argv[i];
            if (arg == "--alpha") {
                if (i + 1 >= argc) return LayerUsage();
                std::string layout = argv[++i];
                if (layout == "column")
                    options.alpha = AlphaLayout::Columns;
                else if (layout == "row")
                    options.alpha = AlphaLayout::Rows;
                else
                    return LayerUsage();
            } else if (!arg.empty() && arg[0] == '-') {
                // Any other argument with a leading dash is refused, so file names cannot begin
                // with one.
                return LayerUsage();
            } else {
                files.push_back(arg);
            }
        }
        if (files.size() != 2) return LayerUsage();
        std::vector<std::string> warnings;
        std::vector<uint8_t> bytes = WriteLayerImage(ReadPng(files[0]), options, &warnings);
        for (const std::string& warning : warnings)
            std::fprintf(stderr, "qftool layer: %s\n", warning.c_str());
        // Opened only after encoding has succeeded, so a bad picture does not truncate an existing
        // output file.
        std::ofstream out(files[1], std::ios::binary);
        out.write(reinterpret_cast<const char*>(bytes.data()),
                  static_cast<std::streamsize>(bytes.size()));
        // A failed open leaves the stream in a failed state through the write, so this test
        // catches that too.
        if (!out) throw std::runtime_error("cannot write " + files[1]);
        return 0;
    } catch (const std::exception& error) {
        std::fprintf(stderr, "qftool layer: %s\n", error.what());
        return 1;
    }
}

}  // namespace qftool
