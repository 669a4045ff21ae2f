/*
 * Packs glyph masks into the binary records of an outlined font and joins up to 256 of them behind
 * a table of u32 entries. OutlineAroundBody can derive the outline mask from the body,
 * EncodeGlyphRecord turns masks and soft edge pixels into one record, and AssembleOutlinedFont
 * places finished records in the file. The three share no state and do not call one another, so
 * the caller keeps the order.
 */
#include "qftool/font_writer.h"

#include <algorithm>
#include <stdexcept>
#include <string>

#include "graphics/outlined_text.h"
#include "qftool/image_writers.h"

namespace qftool {

namespace {

// A row move is stored as a u16 and a skip as one byte; a longer distance has no encoding, so
// EncodeGlyphRecord throws.
constexpr int kMaxRowMove = 0xFFFF;
constexpr int kMaxSkip = 0xFF;

// The leftmost pixel takes the highest bit of its word: x = 17 becomes 0x4000 in word 1. Bits past
// the width stay 0.
void WritePlane(ByteWriter& out, const std::vector<uint8_t>& mask, int width, int height) {
    const int words = GlyphWordsPerRow(width);
    for (int y = 0; y < height; ++y) {
        for (int w = 0; w < words; ++w) {
            unsigned bits = 0;
            for (int b = 0; b < 16; ++b) {
                const int x = w * 16 + b;
                if (x < width && mask[static_cast<size_t>(y) * width + x]) bits |= 0x8000u >> b;
            }
            out.U16(bits);
        }
    }
}

}  // namespace

std::vector<uint8_t> EncodeGlyphRecord(const GlyphPlanes& glyph, unsigned field4) {
    if (glyph.width < 0 || glyph.height < 0 || glyph.width > 0xFFFF || glyph.height > 0xFFFF)
        throw std::runtime_error("glyph size out of range");
    const int t = glyph.totalWeight;
    // t & (t - 1) clears the lowest set bit, so 8 gives 0 and passes while 12 gives 8 and throws.
    if (t < 0 || t > GlyphRecord::kMaxEdgeWeight || (t & (t - 1)) != 0)
        throw std::runtime_error("edge weight total must be 0 or a power of two up to 1024");
    ByteWriter out;
    out.U16(static_cast<unsigned>(glyph.width));
    out.U16(static_cast<unsigned>(glyph.height));
    out.U16(field4);
    out.U16(static_cast<unsigned>(GlyphWordsPerRow(glyph.width)));
    WritePlane(out, glyph.body, glyph.width, glyph.height);
    WritePlane(out, glyph.outline, glyph.width, glyph.height);
    out.U16(static_cast<unsigned>(t));
    std::vector<EdgePixel> edges = glyph.edges;
    std::sort(edges.begin(), edges.end(), [](const EdgePixel& a, const EdgePixel& b) {
        return a.y != b.y ? a.y < b.y : a.x < b.x;
    });
    int row = 0, x = 0;
    bool started = false;  // a skip of 0 is a pixel only right after a row move
    for (const EdgePixel& e : edges) {
        if (e.x < 0 || e.y < 0 || e.x >= glyph.width || e.y >= glyph.height)
            throw std::runtime_error("edge pixel outside the glyph");
        if (e.w < 0 || e.w > t || e.k < 0 || e.k > GlyphRecord::kMaxPartWeight ||
            t - e.k - e.w < 0 || t - e.k - e.w > GlyphRecord::kMaxPartWeight)
            throw std::runtime_error("edge pixel weights out of range");
        // Edges (3,0), (5,0), (0,2) give skip 3, skip 2, then a 0 byte, a u16 2 and skip 0, with
        // the two weights after each skip.
        if (e.y != row) {
            if (e.y - row > kMaxRowMove) throw std::runtime_error("edge row move too long");
            out.U8(0);
            out.U16(static_cast<unsigned>(e.y - row));
            row = e.y;
            x = 0;
            started = false;
        } else if (started && e.x == x) {
            throw std::runtime_error("edge pixel given twice");
        } else if (!started && e.x == 0 && x == 0) {
            // At the start of the stream a skip byte of 0 would read as a row move.
            if (row == 0) continue;  // (0, 0) has no encoding
        }
        const int skip = e.x - x;
        if (skip > kMaxSkip) throw std::runtime_error("edge pixels too far apart in a row");
        out.U8(static_cast<unsigned>(skip));
        out.U8(static_cast<unsigned>(e.w));
        out.U8(static_cast<unsigned>(e.k));
        x = e.x;
        started = true;
    }
    out.U8(0);
    out.U16(0);
    return out.bytes;
}

// An entry holds either a shifted advance or the record's offset from the start of the file, which
// is why the table is reserved before the first record is appended.
std::vector<uint8_t> AssembleOutlinedFont(const std::array<FontCode, 256>& codes) {
    ByteWriter out;
    out.bytes.resize(OutlinedFont::kTableBytes);
    for (size_t code = 0; code < codes.size(); ++code) {
        const FontCode& c = codes[code];
        if (c.record.empty()) {
            if (c.advance < 0 || c.advance > 0xFF) throw std::runtime_error("advance out of range");
            out.PutU32At(4 * code, static_cast<uint32_t>(c.advance) << OutlinedFont::kAdvanceShift);
            continue;
        }
        if (out.Size() > OutlinedFont::kOffsetMask) throw std::runtime_error("font too large");
        out.PutU32At(4 * code, static_cast<uint32_t>(out.Size()));
        out.Append(c.record);
    }
    return out.bytes;
}

// Neighbours outside the box count as clear, so a body touching the border gets no outline beyond
// it. Outline values under body pixels are left as they were.
void OutlineAroundBody(GlyphPlanes& glyph) {
    for (int y = 0; y < glyph.height; ++y) {
        for (int x = 0; x < glyph.width; ++x) {
            if (glyph.Body(x, y)) continue;
            bool near = false;
            for (int dy = -1; dy <= 1 && !near; ++dy)
                for (int dx = -1; dx <= 1 && !near; ++dx) {
                    const int nx = x + dx, ny = y + dy;
                    near = nx >= 0 && ny >= 0 && nx < glyph.width && ny < glyph.height &&
                           glyph.Body(nx, ny);
                }
            glyph.Outline(x, y) = near ? 1 : 0;
        }
    }
}

}  // namespace qftool
