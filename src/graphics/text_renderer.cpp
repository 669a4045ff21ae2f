/*
 * Renders a string into two 16-bit work buffers, the letters and their outline, and packs both as
 * one-bit planes into a GlyphRecord. TextRendererInit must have opened all four faces first; until
 * then rendering answers 0. TextRendererRenderWithin measures the text, checks every limit, and
 * only then draws and writes, so a refused text leaves the output untouched. The faces and buffers
 * are shared by all calls, which therefore must not overlap.
 */
#include "graphics/text_renderer.h"

#include <algorithm>
#include <array>
#include <string>
#include <vector>

#include "graphics/outlined_text.h"
#include "graphics/pixel_kernels.h"
#include "platform/diagnostics.h"
#include "sys/text.h"

namespace {

constexpr int kTextX = 2, kTextY = 2;  // where the text starts in the render buffer
constexpr int kSizeMargin = 2;         // added to the measured width and height
// WritePlane tests pixels for non-zero only, so neither this value nor kInk reaches the record
// itself.
constexpr uint16_t kOutlineValue = 3;
constexpr uint16_t kInk = 0xFFFF;
// Room for every accepted record and the outline walk one pixel beyond it.
constexpr int kBufferWidth = kArchivePictureWidthLimit + 16;
constexpr int kBufferHeight = kTextRendererHeightLimit + 8;
constexpr size_t kRecordTrailerBytes = 6;  // T = 0 and the end record

// The buffers keep their memory after a release; on alone decides whether rendering is allowed.
struct RendererState {
    bool on = false;
    std::array<sys::TextFace*, kTextRendererFaces> faces{};
    std::vector<uint16_t> render, outline;
};
RendererState g_renderer;

void CloseFaces() {
    for (sys::TextFace*& face : g_renderer.faces) {
        sys::CloseTextFace(face);
        face = nullptr;
    }
}

// Sizes above 2 share the third face and every negative size takes the fixed one: 5 picks
// faces[2], -7 picks faces[3].
sys::TextFace* FaceForSize(int size) {
    if (size < 0) return g_renderer.faces[3];
    return g_renderer.faces[std::min(size, 2)];
}

int RoundUpEven(int v) {
    return (v + 1) & ~1;
}

// Packs 16 pixels to a word, leftmost pixel in the highest bit, and stores the low byte first. A
// row with only pixel 0 set starts with the bytes 00 80. Bits at or beyond width stay 0, so stale
// buffer pixels there never enter the record.
void WritePlane(uint8_t* out, const std::vector<uint16_t>& plane, int width, int height) {
    const int words = GlyphWordsPerRow(width);
    for (int y = 0; y < height; ++y) {
        const uint16_t* row = plane.data() + static_cast<size_t>(y) * kBufferWidth;
        for (int w = 0; w < words; ++w) {
            unsigned bits = 0;
            for (int b = 0; b < 16; ++b) {
                const int x = w * 16 + b;
                if (x < width && row[x] != 0) bits |= 0x8000u >> b;
            }
            *out++ = static_cast<uint8_t>(bits);
            *out++ = static_cast<uint8_t>(bits >> 8);
        }
    }
}

void PutU16(uint8_t* out, int v) {
    out[0] = static_cast<uint8_t>(v);
    out[1] = static_cast<uint8_t>(v >> 8);
}

}  // namespace

int TextRendererInit(void*, const char* faceName, int height0, int height1, int height2, bool bold,
                     int, int codePage) {
    // Releasing first means that a failed second init leaves the renderer off instead of running
    // on the old faces.
    TextRendererRelease();
    const int heights[kTextRendererFaces] = {height0, height1, height2, kTextRendererFixedHeight};
    const bool bolds[kTextRendererFaces] = {bold, bold, bold, true};
    bool ok = faceName != nullptr;
    // Stops at the first face that fails; CloseFaces below then gives back those already opened.
    for (int i = 0; ok && i < kTextRendererFaces; ++i)
        ok = sys::OpenTextFace(faceName, heights[i], bolds[i], codePage, &g_renderer.faces[i]) == 0;
    Trace("text renderer %s %d %d %d cp=%d %s", faceName ? faceName : "", height0, height1, height2,
          codePage, ok ? "ok" : "off");
    if (!ok) {
        // Without a face every run-time text (key names, high-score names) is blank; say so
        // once, where a player starting from a terminal sees it.
        static bool told = false;
        if (!told && faceName != nullptr) {
            told = true;
            DebugPrint(
                "no TrueType face for \"%s\" (fontconfig finds none): run-time texts stay "
                "empty; install the README's fonts",
                faceName);
        }
        CloseFaces();
        return -1;
    }
    g_renderer.render.assign(static_cast<size_t>(kBufferWidth) * kBufferHeight, 0);
    g_renderer.outline.assign(g_renderer.render.size(), 0);
    g_renderer.on = true;
    return 0;
}

int TextRendererRender(const char* text, uint8_t* out, size_t capacity, int size) {
    return TextRendererRenderWithin(text, out, capacity, size, kTextRendererWidthLimit);
}

int TextRendererRenderWithin(const char* text, uint8_t* out, size_t capacity, int size,
                             int widthLimit) {
    if (!g_renderer.on || !text || !out) return 0;
    // The buffers are only kBufferWidth wide, so a larger limit from the caller is cut down before
    // it can let the drawing run past a row.
    if (widthLimit > kArchivePictureWidthLimit) widthLimit = kArchivePictureWidthLimit;
    sys::TextFace* face = FaceForSize(size);
    int measuredWidth = 0, measuredHeight = 0;
    sys::MeasureText(face, text, &measuredWidth, &measuredHeight);
    // The margin is added before rounding: a measured 13 becomes 15 and then 16, a measured 14
    // stays at 16.
    const int width = RoundUpEven(measuredWidth + kSizeMargin);
    const int height = RoundUpEven(measuredHeight + kSizeMargin);
    // The width limit is exclusive and the height limit inclusive: at the usual 650 the widest
    // record is 648, while a height of 64 passes.
    if (width >= widthLimit || height > kTextRendererHeightLimit) return 0;
    const int words = GlyphWordsPerRow(width);
    // Two planes of two-byte words make four bytes per word and row.
    const size_t bytes =
        GlyphRecord::kHeaderBytes + 4 * static_cast<size_t>(words) * height + kRecordTrailerBytes;
    if (bytes > capacity) return 0;

    // Only the record's rectangle is read back; whatever lies outside it may stay.
    ClearRect16(0, 0, width, height, kBufferWidth, g_renderer.render.data());
    ClearRect16(0, 0, width, height, kBufferWidth, g_renderer.outline.data());
    // The added space is drawn but was not measured, so it does not widen the record.
    const std::string drawn = std::string(text) + " ";
    sys::RenderText(face, drawn.c_str(), kTextX, kTextY, g_renderer.render.data(), kBufferWidth,
                    kBufferHeight, kBufferWidth, kInk);
    OutlineMask16(kOutlineValue, width, height, kBufferWidth, g_renderer.render.data(),
                  g_renderer.outline.data());

    PutU16(out + GlyphRecord::kWidthOffset, width);
    PutU16(out + GlyphRecord::kHeightOffset, height);
    PutU16(out + GlyphRecord::kAdvanceOffset, width);
    PutU16(out + GlyphRecord::kWordsPerRowOffset, words);
    const size_t planeBytes = 2 * static_cast<size_t>(words) * height;
    uint8_t* plane = out + GlyphRecord::kHeaderBytes;
    WritePlane(plane, g_renderer.render, width, height);
    WritePlane(plane + planeBytes, g_renderer.outline, width, height);
    // The six closing bytes are zero and were already counted in the capacity check.
    std::fill(plane + 2 * planeBytes, plane + 2 * planeBytes + kRecordTrailerBytes, 0);
    return static_cast<int>(bytes);
}

void TextRendererRelease() {
    CloseFaces();
    g_renderer.on = false;
}
