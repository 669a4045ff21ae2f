/*
 * Builds outlined fonts and single text pictures from scalable faces, and renders either into a
 * PNG preview. A font is made code by code: the glyph is drawn into a scratch buffer, cropped,
 * given an outline and optional soft edges, and encoded; the records are then assembled and
 * checked against a size limit. A text picture is left to the game's text renderer, which is set
 * up, used once and released. Previews check the data first and then draw it with the game's own
 * drawing functions on an RGB565 canvas. Options arrive as key=value parameters, and errors are
 * thrown up to the two command functions.
 */
#include "qftool/font_tool.h"

#include <algorithm>
#include <array>
#include <cmath>
#include <cstdio>
#include <cstring>
#include <fstream>
#include <map>
#include <memory>
#include <stdexcept>

#include "graphics/outlined_text.h"
#include "graphics/rgb565.h"
#include "graphics/text_renderer.h"
#include "qftool/art.h"
#include "qftool/font_writer.h"
#include "qftool/pak_tool.h"
#include "qftool/png_io.h"
#include "sys/text.h"

namespace qftool {

namespace {

// Upper limit of the `top` option, the extra pixel rows above every glyph.
constexpr int kMaxFontTop = 64;

// The two weights of a soft edge pixel add up to this, so its coverage is kept in quarters.
constexpr int kSoftEdgeTotal = 4;
constexpr int kFullCoverage = 255;
constexpr int kPreviewMargin = 8;
constexpr int kShadowOffset = 2;
constexpr int kShadowOutlineLevel = 8;
constexpr int kShadowBodyLevel = 6;
// Also the upper limit for an encoded text picture, since the renderer is told this size.
constexpr size_t kPictureScratchBytes = 64 * 1024;

// Lets FaceHandle close the face on every way out, including the exceptions thrown while a font is
// being built.
struct FaceCloser {
    void operator()(sys::TextFace* face) const { sys::CloseTextFace(face); }
};
using FaceHandle = std::unique_ptr<sys::TextFace, FaceCloser>;

// The face as the game matches it, refused where the game would let DejaVu Sans stand in;
// `used` gets the family it found.
FaceHandle OpenFace(const std::string& name, int height, bool bold, int codePage,
                    std::string* used) {
    if (height < 1)
        throw std::runtime_error("height=" + std::to_string(height) +
                                 ": a cell height is 1 pixel or more");
    // A slash marks a font file, so one in the current folder has to be written as "./name". The
    // file is opened once beforehand to tell a missing file from one that is no usable font.
    const bool file = name.find('/') != std::string::npos;
    if (file && !std::ifstream(name)) throw std::runtime_error("no font file '" + name + "'");
    sys::TextFace* face = nullptr;
    if (sys::OpenTextFace(name.c_str(), height, bold, codePage, &face) != 0)
        throw std::runtime_error(file ? "'" + name + "' is no scalable font file"
                                      : "no scalable face for '" + name + "'");
    FaceHandle handle(face);
    if (sys::TextFaceIsStandIn(face))
        throw std::runtime_error("no face '" + name +
                                 "' is installed: name one of the game's faces (\"Comic Sans "
                                 "MS\", \"Arial\"), an installed family (fc-list : family) or a "
                                 "font file");
    if (used) *used = sys::TextFaceFamily(face);
    return handle;
}

// Looks at the pixel and its eight neighbours, skipping those outside the planes. Diagonal
// neighbours count as touching.
bool NextToOutline(const GlyphPlanes& g, int x, int y) {
    for (int dy = -1; dy <= 1; ++dy)
        for (int dx = -1; dx <= 1; ++dx) {
            const int nx = x + dx, ny = y + dy;
            if (nx >= 0 && ny >= 0 && nx < g.width && ny < g.height &&
                g.outline[static_cast<size_t>(ny) * g.width + nx])
                return true;
        }
    return false;
}

// Makes one code's glyph: measure, draw into a buffer with room on all sides, find the inked
// columns, crop, outline, encode. A code the face lacks returns an empty FontCode, and a blank one
// such as a space returns an advance without a record.
FontCode BuildCode(sys::TextFace* face, int code, const FontBuildOptions& o) {
    const char text[2] = {static_cast<char>(code), '\0'};
    FontCode out;
    if (!sys::TextFaceHasGlyphs(face, text)) return out;  // lacked: no glyph, no advance
    int advance = 0, cell = 0;
    sys::MeasureText(face, text, &advance, &cell);
    // The cell gets one row above and one below for the outline, plus the rows asked for by `top`.
    // A cell of 16 with top = 0 gives 18 rows, with the text starting at row 1.
    const int height = cell + 2 + o.top;  // row o.top lies one pixel above the cell top
    const int penY = 1 + o.top;
    // Columns needed beside the ink: one for the outline, and a second for the soft edge around
    // it.
    const int margin = o.softEdges ? 2 : 1;
    // Ink may reach left of the pen or beyond the advance, so both sides get 2 * cell + 8 spare
    // columns. With a cell of 16 the pen stands at column 40 and the buffer is advance + 80 wide.
    const int pen = 2 * cell + 8;
    const int scratchWidth = advance + 4 * cell + 16;
    std::vector<uint16_t> ink(static_cast<size_t>(scratchWidth) * height, 0);
    sys::RenderText(face, text, pen, penY, ink.data(), scratchWidth, height, scratchWidth, 1);
    // Start values that any inked pixel replaces; maxX still at -1 afterwards means that nothing
    // was drawn.
    int minX = scratchWidth, maxX = -1;
    for (int y = 0; y < height; ++y)
        for (int x = 0; x < scratchWidth; ++x)
            if (ink[static_cast<size_t>(y) * scratchWidth + x]) {
                minX = std::min(minX, x);
                maxX = std::max(maxX, x);
            }
    if (maxX < 0) {
        // A blank code has only its advance, which is held to one byte here, a wider range than
        // that of a code with a record.
        if (advance > 0xFF)
            throw std::runtime_error("advance of code " + std::to_string(code) + " above 255");
        out.advance = advance;
        return out;
    }
    // The pen column is always kept inside the crop, so the bearing cannot be negative. With the
    // pen at 40 and margin 1, ink from 39 to 50 gives left = 38, right = 51 and a bearing of 2;
    // ink from 42 gives left = 40 and a bearing of 0.
    const int left = std::min(minX - margin, pen);
    const int right = std::max(maxX + margin, pen);
    const int bearing = pen - left;
    // Counted from the crop's left edge instead of the pen, so the bearing is added: an advance of
    // 10 with a bearing of 2 is stored as 12.
    const int advanceByte = advance + bearing;
    if (advanceByte > GlyphRecord::kMaxAdvance)
        throw std::runtime_error("code " + std::to_string(code) +
                                 ": advance and bearing above 127");
    GlyphPlanes g(right - left + 1, height);
    for (int y = 0; y < height; ++y)
        for (int x = 0; x < g.width; ++x)
            g.Body(x, y) = ink[static_cast<size_t>(y) * scratchWidth + left + x] ? 1 : 0;
    // Works from the finished body plane, and the soft edges below need the outline it leaves, so
    // this order matters.
    OutlineAroundBody(g);
    if (o.softEdges) {
        // The outline shape, antialiased: the glyph grown by one pixel on every side.
        std::vector<uint8_t> coverage(static_cast<size_t>(scratchWidth) * height, 0);
        sys::RenderTextCoverage(face, text, pen, penY, coverage.data(), scratchWidth, height,
                                scratchWidth, 1);
        for (int y = 0; y < height; ++y)
            for (int x = 0; x < g.width; ++x) {
                // Soft edges go only on free pixels that touch the outline; body and outline
                // pixels keep their full colour.
                if (g.Body(x, y) || g.Outline(x, y) || !NextToOutline(g, x, y)) continue;
                const int c = coverage[static_cast<size_t>(y) * scratchWidth + left + x];
                // Rounds coverage 0..255 to 0..4 quarters: 31 gives 0 and is left out, 32 gives 1,
                // 128 gives 2, and 224 or more gives 4.
                const int k =
                    static_cast<int>(std::lround(kSoftEdgeTotal * c / double(kFullCoverage)));
                if (k > 0) g.edges.push_back({x, y, kSoftEdgeTotal - k, k});
            }
        // Set only when there are soft pixels, so a glyph without them is encoded just like one
        // built with the option off.
        if (!g.edges.empty()) g.totalWeight = kSoftEdgeTotal;
    }
    // The advance sits in the low byte and the bearing in the byte above: 12 and 2 make 0x20C.
    out.record = EncodeGlyphRecord(g, static_cast<unsigned>(advanceByte | bearing << 8));
    return out;
}

// Hex digits with or without 0x, up to FFFF; F800 is pure red. Text without any digits makes stoul
// throw, and trailing characters are caught by comparing the length used.
uint16_t ParseColour(const std::string& text) {
    size_t used = 0;
    const unsigned long v = std::stoul(text, &used, 16);
    if (used != text.size() || v > 0xFFFF)
        throw std::runtime_error("colours are RGB565 in hex: " + text);
    return static_cast<uint16_t>(v);
}

// Widens each 5 or 6-bit channel to 8 bits and makes every pixel opaque. `px` must hold width *
// height pixels, because the loop runs over px while the image is sized from the dimensions.
RgbaImage ToRgba(const std::vector<uint16_t>& px, int width, int height) {
    RgbaImage image;
    image.width = width;
    image.height = height;
    image.rgba.resize(static_cast<size_t>(width) * height * 4);
    for (size_t i = 0; i < px.size(); ++i) {
        const uint16_t p = px[i];
        image.rgba[4 * i] = static_cast<uint8_t>(ExpandTo8(Red565(p), kRedBits));
        image.rgba[4 * i + 1] = static_cast<uint8_t>(ExpandTo8(Green565(p), kGreenBits));
        image.rgba[4 * i + 2] = static_cast<uint8_t>(ExpandTo8(Blue565(p), kBlueBits));
        image.rgba[4 * i + 3] = 0xFF;
    }
    return image;
}

// The fallback stands in for a missing key only; a key given with an empty value returns that
// empty value.
std::string Get(const ArtParams& p, const char* key, const std::string& fallback) {
    auto it = p.find(key);
    return it == p.end() ? fallback : it->second;
}

// A value that does not start with a number, or does not fit an int, throws from std::stoi and
// ends up in the command's error message.
int GetInt(const ArtParams& p, const char* key, int fallback) {
    auto it = p.find(key);
    return it == p.end() ? fallback : std::stoi(it->second);
}

// Unknown keys are not refused here, because the parameters of `font show` also carry the text to
// draw.
PreviewColours ColoursFrom(const ArtParams& p) {
    PreviewColours c;
    c.outline = ParseColour(Get(p, "outline", "0000"));
    c.body = ParseColour(Get(p, "body", "FFFF"));
    c.background = ParseColour(Get(p, "background", "4208"));
    c.shadow = GetInt(p, "shadow", 1) != 0;
    return c;
}

}  // namespace

// Accepts single codes and ranges separated by commas: "32-126,160" gives 95 codes and one more.
// Order and repeats are kept, and an empty text gives an empty list.
std::vector<int> ParseCodeList(const std::string& text) {
    std::vector<int> codes;
    size_t at = 0;
    while (at < text.size()) {
        size_t end = text.find(',', at);
        if (end == std::string::npos) end = text.size();
        const std::string part = text.substr(at, end - at);
        const size_t dash = part.find('-');
        size_t used = 0;
        const int first = std::stoi(part.substr(0, dash), &used);
        int last = first;
        if (dash != std::string::npos) last = std::stoi(part.substr(dash + 1));
        // Code 0 is excluded because it ends a C string, and a range must not run backwards. The
        // test comes before the loop, so only accepted ranges are expanded.
        if (first < 1 || last > 255 || first > last)
            throw std::runtime_error("codes are 1..255: " + part);
        for (int c = first; c <= last; ++c) codes.push_back(c);
        at = end + 1;
    }
    return codes;
}

// Codes not asked for keep the empty FontCode of the initialised array. A repeated code is simply
// built again into the same slot.
std::vector<uint8_t> BuildOutlinedFont(const FontBuildOptions& o, std::string* faceUsed) {
    FaceHandle face = OpenFace(o.face, o.height, o.bold, o.codePage, faceUsed);
    std::array<FontCode, 256> codes{};
    for (int code : o.codes) {
        // Tested again although ParseCodeList has done so, since the options can be filled in
        // without it and the code is used as an array index.
        if (code < 1 || code > 255) throw std::runtime_error("codes are 1..255");
        codes[code] = BuildCode(face.get(), code, o);
    }
    std::vector<uint8_t> font = AssembleOutlinedFont(codes);
    // The size is known only once the font is assembled. A maxBytes of 0 means no limit.
    if (o.maxBytes != 0 && font.size() > o.maxBytes)
        throw std::runtime_error("the font needs " + std::to_string(font.size()) +
                                 " bytes, its buffer holds " + std::to_string(o.maxBytes));
    return font;
}

std::vector<uint8_t> BuildTextPicture(const TextPictureOptions& o, std::string* faceUsed) {
    // Called for its checks and the family name only: the returned handle is dropped at once,
    // which closes the face, and the renderer below opens the face by name for itself.
    OpenFace(o.face, o.height, o.bold, o.codePage, faceUsed);
    if (TextRendererInit(nullptr, o.face.c_str(), o.height, o.height, o.height, o.bold, 1,
                         o.codePage) != 0)
        throw std::runtime_error("no scalable face for '" + o.face + "'");
    std::vector<uint8_t> record(kPictureScratchBytes);
    const int n =
        TextRendererRenderWithin(o.text.c_str(), record.data(), record.size(), 0,
                                 o.wide ? kArchivePictureWidthLimit : kTextRendererWidthLimit);
    // Released before the result is tested, so the throw on the next line does not leave the
    // renderer set up.
    TextRendererRelease();
    if (n <= 0) throw std::runtime_error("the text does not fit a picture: " + o.text);
    // Cuts the scratch buffer down to the bytes the renderer reported.
    record.resize(static_cast<size_t>(n));
    return record;
}

RgbaImage PreviewFontText(const std::vector<uint8_t>& font, const std::string& text,
                          const PreviewColours& c) {
    // Checked before anything measures or draws, because those calls get a bare pointer without
    // the font's size.
    if (CheckOutlinedFont(font.data(), font.size()) != 0)
        throw std::runtime_error("not a valid outlined font");
    int w = 0, h = 0;
    OutlinedTextMeasure(&w, &h, OutlinedFont{font.data()}, text.c_str());
    // Two margins on the left and right, one above and below, and room for the shadow at the
    // bottom: a text of 100 x 20 gives a picture of 132 x 38.
    const int width = w + 4 * kPreviewMargin, height = h + 2 * kPreviewMargin + kShadowOffset;
    std::vector<uint16_t> px(static_cast<size_t>(width) * height, c.background);
    const int x = 2 * kPreviewMargin, y = kPreviewMargin;
    // The shadow goes first and two pixels down and right, so that the text drawn afterwards
    // covers it where they overlap.
    if (c.shadow)
        OutlinedTextDrawShadow(kShadowOutlineLevel, kShadowBodyLevel, OutlinedFont{font.data()},
                               x + kShadowOffset, y + kShadowOffset, width, height, px.data(),
                               text.c_str());
    OutlinedTextDraw(c.outline, c.body, OutlinedFont{font.data()}, x, y, width, height, px.data(),
                     text.c_str());
    return ToRgba(px, width, height);
}

RgbaImage PreviewTextPicture(const std::vector<uint8_t>& picture, const PreviewColours& c) {
    // The drawing calls take only a pointer, so the record is checked against its size here first.
    if (CheckGlyphRecord(picture.data(), picture.size()) != 0)
        throw std::runtime_error("not a valid text picture");
    int w = 0, h = 0;
    OutlinedGlyphSize(&w, &h, TextPicture{picture.data()});
    // One margin on each side plus the shadow's offset in both directions: 100 x 20 becomes 118 x
    // 38.
    const int width = w + 2 * kPreviewMargin + kShadowOffset,
              height = h + 2 * kPreviewMargin + kShadowOffset;
    std::vector<uint16_t> px(static_cast<size_t>(width) * height, c.background);
    if (c.shadow)
        TextPictureDrawShadow(kShadowOutlineLevel, kShadowBodyLevel, TextPicture{picture.data()},
                              kPreviewMargin + kShadowOffset, kPreviewMargin + kShadowOffset, width,
                              height, px.data(), 0, w);
    TextPictureDraw(c.outline, c.body, TextPicture{picture.data()}, kPreviewMargin, kPreviewMargin,
                    width, height, px.data(), 0, w);
    return ToRgba(px, width, height);
}

// Command and list arguments are separated by spaces, so Comic_Sans_MS stands for "Comic Sans MS".
// A path is returned unchanged, as its underscores belong to the file name.
std::string FaceNameFromWord(const std::string& word) {
    if (word.find('/') != std::string::npos) return word;
    std::string face = word;
    std::replace(face.begin(), face.end(), '_', ' ');
    return face;
}

// Refuses unknown keys first, so that a mistyped option is an error instead of quietly leaving its
// default. Missing keys mostly keep the defaults of FontBuildOptions, while codes fall back to
// printable ASCII, 32-126.
FontBuildOptions FontOptionsFrom(const ArtParams& p) {
    FontBuildOptions o;
    for (const auto& [key, value] : p)
        if (key != "face" && key != "height" && key != "bold" && key != "cp" && key != "codes" &&
            key != "edges" && key != "top" && key != "max")
            throw std::runtime_error("unknown font option '" + key + "'");
    o.face = FaceNameFromWord(Get(p, "face", o.face));
    o.height = GetInt(p, "height", o.height);
    o.bold = GetInt(p, "bold", 0) != 0;
    o.codePage = GetInt(p, "cp", o.codePage);
    o.codes = ParseCodeList(Get(p, "codes", "32-126"));
    o.softEdges = GetInt(p, "edges", 0) != 0;
    o.top = GetInt(p, "top", 0);
    if (o.top < 0 || o.top > kMaxFontTop)
        throw std::runtime_error("top is 0.." + std::to_string(kMaxFontTop));
    o.maxBytes = static_cast<size_t>(GetInt(p, "max", 0));
    return o;
}

// Works like FontOptionsFrom with its own set of keys, but here bold is on unless bold=0 is given.
TextPictureOptions TextPictureOptionsFrom(const ArtParams& p) {
    TextPictureOptions o;
    for (const auto& [key, value] : p)
        if (key != "face" && key != "height" && key != "bold" && key != "cp" && key != "text" &&
            key != "wide")
            throw std::runtime_error("unknown text picture option '" + key + "'");
    o.face = FaceNameFromWord(Get(p, "face", o.face));
    o.height = GetInt(p, "height", o.height);
    o.bold = GetInt(p, "bold", 1) != 0;
    o.codePage = GetInt(p, "cp", o.codePage);
    o.text = Get(p, "text", "");
    o.wide = GetInt(p, "wide", 0) != 0;
    return o;
}

// Wrong usage gives status 2, a failed build or preview 1. At least two arguments are required,
// which also keeps argv + 2 within the array.
int FontCommand(int argc, char** argv) {
    if (argc < 2 || (std::strcmp(argv[0], "build") != 0 && std::strcmp(argv[0], "show") != 0)) {
        std::fprintf(
            stderr,
            "usage: qftool font build OUT.FNT face=NAME|FILE height=H [bold=1] [cp=1252] "
            "[codes=32-126]"
            " [edges=1] [top=ROWS] [max=BYTES]\n"
            "       qftool font show FONT.FNT OUT.PNG text=TEXT [outline=RGB565] [body=RGB565]"
            " [background=RGB565] [shadow=0]\n");
        return 2;
    }
    try {
        if (std::strcmp(argv[0], "build") == 0) {
            std::string used;
            // The font is complete before WriteBytes is entered, so a failed build does not touch
            // the output file, and `used` is filled by the time it is printed.
            WriteBytes(
                argv[1],
                BuildOutlinedFont(FontOptionsFrom(ParseArtParams({argv + 2, argv + argc})), &used));
            std::printf("%s: face %s\n", argv[1], used.c_str());
        } else {
            // Without a third argument, argv + 3 would lie behind the end of the range it starts.
            if (argc < 3) throw std::runtime_error("font show needs a font and a PNG");
            const ArtParams p = ParseArtParams({argv + 3, argv + argc});
            WritePng(argv[2], PreviewFontText(ReadBytes(argv[1]), Get(p, "text", "Quillfray"),
                                              ColoursFrom(p)));
        }
    } catch (const std::exception& error) {
        std::fprintf(stderr, "qftool font: %s\n", error.what());
        return 1;
    }
    return 0;
}

// The same frame as FontCommand, with the same statuses, for single text pictures.
int TextPictureCommand(int argc, char** argv) {
    if (argc < 2 || (std::strcmp(argv[0], "build") != 0 && std::strcmp(argv[0], "show") != 0)) {
        std::fprintf(stderr,
                     "usage: qftool textpic build OUT.PIC text=TEXT [face=NAME|FILE] [height=H] "
                     "[bold=0] [cp=1252]"
                     " [wide=1]\n"
                     "       qftool textpic show PICTURE OUT.PNG [outline=RGB565] [body=RGB565]"
                     " [background=RGB565] [shadow=0]\n");
        return 2;
    }
    try {
        if (std::strcmp(argv[0], "build") == 0) {
            std::string used;
            // As with fonts, the picture is built in full before the file is written, so an error
            // leaves an earlier output as it was.
            WriteBytes(argv[1],
                       BuildTextPicture(
                           TextPictureOptionsFrom(ParseArtParams({argv + 2, argv + argc})), &used));
            std::printf("%s: face %s\n", argv[1], used.c_str());
        } else {
            if (argc < 3) throw std::runtime_error("textpic show needs a picture and a PNG");
            // Reads the record back from the file and checks it in PreviewTextPicture, so this
            // also shows pictures that were not made by the build command.
            WritePng(argv[2],
                     PreviewTextPicture(ReadBytes(argv[1]),
                                        ColoursFrom(ParseArtParams({argv + 3, argv + argc}))));
        }
    } catch (const std::exception& error) {
        std::fprintf(stderr, "qftool textpic: %s\n", error.what());
        return 1;
    }
    return 0;
}

}  // namespace qftool
