// qftool's fonts and text pictures: made through sys/text (the null back end here, whose
// boxes are exact), drawn back by the game's drawers.
#include "qftool/font_tool.h"

#include <gtest/gtest.h>

#include <stdexcept>
#include <vector>

#include "graphics/outlined_text.h"
#include "graphics/text_renderer.h"
#include "sys/backend.h"
#include "sys/text.h"

namespace {

// Unpacks the 4-byte little-endian table entry of a character code: the low 24 bits are the
// glyph's offset from the start of the font, 0 for no glyph, and the top byte is its advance. p[3]
// is widened before the shift, since 128 or more shifted by 24 would not fit an int.
uint32_t Entry(const std::vector<uint8_t>& font, int code) {
    const uint8_t* p = font.data() + 4 * code;
    return static_cast<uint32_t>(p[0] | p[1] << 8 | p[2] << 16) | static_cast<uint32_t>(p[3]) << 24;
}

// Builds a font from the null boxes and follows glyph A by hand from its table entry to the drawn
// pixels, so the layout read here has to agree with both CheckOutlinedFont and OutlinedTextDraw.
TEST(FontTool, AWrittenFontPassesTheCheckAndDrawsTheRasterisersPixels) {
    qftool::FontBuildOptions o;
    o.height = 10;  // null boxes: advance 5, a 4 x 8 box one row below the cell top
    o.codes = qftool::ParseCodeList("32,65-66,200");
    const std::vector<uint8_t> font = qftool::BuildOutlinedFont(o);
    ASSERT_EQ(CheckOutlinedFont(font.data(), font.size()), 0);
    EXPECT_EQ(Entry(font, ' '), 5u << 24) << "no ink: glyph-less with its advance";
    EXPECT_EQ(Entry(font, 'C'), 0u) << "not asked for";
    EXPECT_NE(Entry(font, 200) & 0xFFFFFF, 0u);
    // Glyph A: a box with one pixel of margin, its row 0 one pixel above the cell top.
    const uint8_t* a = font.data() + (Entry(font, 'A') & 0xFFFFFF);
    EXPECT_EQ(a[0] | a[1] << 8, 6);   // 4 + two margins
    EXPECT_EQ(a[2] | a[3] << 8, 12);  // the cell and a row above and below
    EXPECT_EQ(a[4], 6);               // advance 5 + bearing 1
    EXPECT_EQ(a[5], 1);

    // Drawn at pen x: the body is the rasteriser's box, the outline its ring.
    std::vector<uint16_t> px(20 * 14, 0x1111);
    // The bearing of 1 puts A's left column at 3 - 1 = 2. Glyph row 0 lands on y 0, so the cell
    // top is y 1 and the body starts a row below it, at y 2, and runs 8 rows to y 9. B follows 5
    // pixels on, which gives its body x 8 to 11.
    OutlinedTextDraw(0x0001, 0xFFFF, OutlinedFont{font.data()}, 3, 0, 20, 14, px.data(), "AB");
    for (int y = 0; y < 14; ++y)
        for (int x = 0; x < 20; ++x) {
            SCOPED_TRACE(testing::Message() << x << "," << y);
            const bool body = ((x >= 3 && x <= 6) || (x >= 8 && x <= 11)) && y >= 2 && y <= 9;
            const bool ring = x == 2 && y >= 1 && y <= 10;
            const uint16_t got = px[static_cast<size_t>(y) * 20 + x];
            if (body) {
                EXPECT_EQ(got, 0xFFFF);
            } else if (ring) {
                EXPECT_EQ(got, 0x0001);
            }
        }
    int w = 0, h = 0;
    OutlinedTextMeasure(&w, &h, OutlinedFont{font.data()}, "AB");
    EXPECT_EQ(w, 10);  // 5 + 5, plus the last bearing 1, made even
    EXPECT_EQ(h, 12);
}

TEST(FontTool, SoftEdgesAndLimits) {
    qftool::FontBuildOptions o;
    o.height = 12;
    o.codes = {65};
    o.softEdges = true;
    const std::vector<uint8_t> font = qftool::BuildOutlinedFont(o);
    ASSERT_EQ(CheckOutlinedFont(font.data(), font.size()), 0);
    const uint8_t* a = font.data() + (Entry(font, 'A') & 0xFFFFFF);
    const int width = a[0] | a[1] << 8, height = a[2] | a[3] << 8, words = (width + 15) / 16;
    // Skips the 8-byte glyph header and then 4 bytes for each 16-pixel word of each row; a width
    // of 6 needs one word, 17 would need two. The 16-bit value found there is 0 for a glyph
    // without soft edges.
    const size_t t = 8 + 4 * static_cast<size_t>(words) * height;
    EXPECT_EQ(a[t] | a[t + 1] << 8, 0)
        << "boxes grown by a pixel cover the outline exactly: no soft edge";
    o.maxBytes = font.size() - 1;
    EXPECT_THROW(qftool::BuildOutlinedFont(o), std::runtime_error);
    o.maxBytes = 0;
    o.height = 260;  // advance 130 + bearing above 127
    EXPECT_THROW(qftool::BuildOutlinedFont(o), std::runtime_error);
    // Two refused lists: one reaching down to code 0 and one whose range runs backwards.
    EXPECT_THROW(qftool::ParseCodeList("0-5"), std::runtime_error);
    EXPECT_THROW(qftool::ParseCodeList("200-100"), std::runtime_error);
}

TEST(FontTool, SoftEdgesOfARealFace) {
    sys::SetBackend(sys::Backend::Real);
    qftool::FontBuildOptions o;
    o.height = 30;
    o.bold = true;
    o.codes = {'O'};
    o.softEdges = true;
    std::vector<uint8_t> font;
    // A machine without a usable face skips the test. The null back end is put back before
    // GTEST_SKIP and before the first ASSERT, because both return from the test body and other
    // tests count on the null boxes.
    try {
        font = qftool::BuildOutlinedFont(o);
    } catch (const std::runtime_error& error) {
        sys::SetBackend(sys::Backend::Null);
        GTEST_SKIP() << error.what();
    }
    sys::SetBackend(sys::Backend::Null);
    ASSERT_EQ(CheckOutlinedFont(font.data(), font.size()), 0);
    const uint8_t* g = font.data() + (Entry(font, 'O') & 0xFFFFFF);
    const int width = g[0] | g[1] << 8, height = g[2] | g[3] << 8, words = (width + 15) / 16;
    const size_t t = 8 + 4 * static_cast<size_t>(words) * height;
    EXPECT_EQ(g[t] | g[t + 1] << 8, 4);
    EXPECT_NE(g[t + 2] | g[t + 3] | g[t + 4], 0) << "at least one edge pixel";
}

// A face word means the same on the command line and in a content list, the face used is
// named, and a face that is not installed is refused (the game would let DejaVu Sans stand in).
TEST(FontTool, FacesAreNamedOrRefused) {
    sys::SetBackend(sys::Backend::Real);
    struct Backend {
        // Runs whichever way the test is left, the skips and the ASSERT included, so the real back
        // end does not leak into later tests.
        ~Backend() { sys::SetBackend(sys::Backend::Null); }
    } restore;
    // Default options and one letter tell whether this machine can build a font at all; if not,
    // the cases below would fail for a reason that is not theirs.
    qftool::FontBuildOptions probe;
    probe.codes = {'A'};
    std::string family;
    try {
        qftool::BuildOutlinedFont(probe, &family);
    } catch (const std::runtime_error& error) {
        GTEST_SKIP() << error.what();
    }
    struct Case {
        const char* word;
        const char* family;  // nullptr: refused with `refusal`
        std::string refusal;
    } cases[] = {
        {"Comic_Sans_MS", "Comic Neue", ""},
        {"Comic Sans MS", "Comic Neue", ""},
        {"Arial", "Liberation Sans", ""},
        {"DejaVu_Sans", "DejaVu Sans", ""},
        {"No_Such_Face_Anywhere", nullptr,
         "no face 'No Such Face Anywhere' is installed: name one of the game's faces (\"Comic "
         "Sans MS\", \"Arial\"), an installed family (fc-list : family) or a font file"},
        {"/no/such_font.ttf", nullptr, "no font file '/no/such_font.ttf'"},
    };
    // Keeps the font of the first Comic Neue case; the second spelling has to give the same bytes.
    std::vector<uint8_t> comic;
    for (const Case& c : cases) {
        SCOPED_TRACE(c.word);
        qftool::ArtParams words{{"face", c.word}, {"height", "16"}, {"codes", "65-66"}};
        std::string used;
        try {
            const std::vector<uint8_t> font =
                qftool::BuildOutlinedFont(qftool::FontOptionsFrom(words), &used);
            ASSERT_NE(c.family, nullptr) << "built";
            // Another family here means the host lacks the expected one. The skip ends the whole
            // test, so the remaining cases are not run.
            if (used != c.family) GTEST_SKIP() << c.family << " is not installed: " << used;
            if (std::string(c.family) == "Comic Neue") {
                if (!comic.empty()) EXPECT_EQ(font, comic) << "underscores stand for spaces";
                comic = font;
            }
            words.erase("codes");
            words["text"] = "AB";
            EXPECT_FALSE(
                qftool::BuildTextPicture(qftool::TextPictureOptionsFrom(words), &used).empty());
            EXPECT_EQ(used, c.family);
        } catch (const std::runtime_error& error) {
            // Reached by a refused face, whose family is null; for a face that should build, this
            // line reports the unexpected error. The picture builder then has to refuse the same
            // word.
            EXPECT_EQ(c.family, nullptr) << error.what();
            EXPECT_EQ(std::string(error.what()), c.refusal);
            words.erase("codes");
            words["text"] = "AB";
            EXPECT_THROW(qftool::BuildTextPicture(qftool::TextPictureOptionsFrom(words)),
                         std::runtime_error);
        }
    }
}

// A cell height of 0 has a reason of its own, on either back end.
TEST(FontTool, HeightZeroIsNamed) {
    for (const char* height : {"0", "-3"}) {
        SCOPED_TRACE(height);
        const qftool::ArtParams words{{"face", "Arial"}, {"height", height}};
        const std::string reason =
            "height=" + std::string(height) + ": a cell height is 1 pixel or more";
        try {
            qftool::BuildOutlinedFont(qftool::FontOptionsFrom(words));
            ADD_FAILURE() << "built";
        } catch (const std::runtime_error& error) {
            EXPECT_EQ(std::string(error.what()), reason);
        }
        qftool::ArtParams picture = words;
        picture["text"] = "A";
        try {
            qftool::BuildTextPicture(qftool::TextPictureOptionsFrom(picture));
            ADD_FAILURE() << "built";
        } catch (const std::runtime_error& error) {
            EXPECT_EQ(std::string(error.what()), reason);
        }
    }
}

TEST(FontTool, TextPictureIsTheRenderersRecord) {
    qftool::TextPictureOptions o;
    o.face = "Arial";
    o.height = 20;
    o.text = "HIGH SCORES";
    const std::vector<uint8_t> picture = qftool::BuildTextPicture(o);
    // Renders the same words with the game's renderer directly, at the same face and height, and
    // cuts the buffer to the byte count it returns before comparing.
    ASSERT_EQ(TextRendererInit(nullptr, "Arial", 20, 20, 20, true, 1, 1252), 0);
    std::vector<uint8_t> record(kTextRendererMaxRecordBytes);
    const int n = TextRendererRender("HIGH SCORES", record.data(), record.size(), 1);
    TextRendererRelease();
    record.resize(static_cast<size_t>(n));
    EXPECT_EQ(picture, record);
    o.text = std::string(80, 'x');  // 800 wide: only an archive picture may be that wide
    EXPECT_THROW(qftool::BuildTextPicture(o), std::runtime_error);
    o.wide = true;
    // 800 pixels would fill 50 words of 16 exactly; the margin spills into a 51st, and the 20 rows
    // become 22, so the record takes 14 + 4 * 51 * 22 = 4502 bytes. The temporary picture lives
    // until the check has returned.
    EXPECT_EQ(CheckGlyphRecord(qftool::BuildTextPicture(o).data(), 14 + 4 * 51 * 22), 0);
}

}  // namespace
