/*
 * Checks text handling from code-page bytes to pixels: splitting strings into characters,
 * upper-casing them in place, converting to and from UTF-8, and measuring and drawing them with a
 * face. The conversion tests walk tables of byte strings and expected results. The face tests open
 * a face, measure or render through it and close it again. The back end is a global choice: the
 * TextFreeType fixture selects the real one and puts the null one back, while TextNull selects
 * nothing and so needs the null one to be in force already.
 */
#include "sys/text.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <string>
#include <vector>

#include "sys/backend.h"

namespace {

TEST(TextCodePage, DecodesSingleAndDoubleByteCharacters) {
    struct Case {
        int codePage;
        const char* bytes;
        std::vector<char32_t> chars;
        // Bytes taken by each character, parallel to chars: in the 932 row 82 A0 is one character,
        // so three characters have the lengths 1, 2, 1.
        std::vector<size_t> lengths;
    };
    const Case cases[] = {
        {1252, "A\x80\x9F\xE9", {U'A', U'\u20AC', U'\u0178', U'\u00E9'}, {1, 1, 1, 1}},
        {1250, "\x8A\xE8", {U'\u0160', U'\u010D'}, {1, 1}},
        {1251, "\xC0\xFF", {U'\u0410', U'\u044F'}, {1, 1}},
        {1253, "\xC1", {U'\u0391'}, {1}},
        {932, "a\x82\xA0z", {U'a', U'\u3042', U'z'}, {1, 2, 1}},  // hiragana a: one character
        {936, "\xC4\xE3", {U'\u4F60'}, {2}},
        {949, "\xB0\xA1", {U'\uAC00'}, {2}},
        {950, "\xA4\xA4", {U'\u4E2D'}, {2}},
        {874, "\xA1", {U'\u0E01'}, {1}},
        {7777, "\xE9", {U'\u00E9'}, {1}},  // an unknown code page reads as 1252
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.codePage);
        const std::vector<sys::CodePageChar> decoded = sys::DecodeCodePage(c.codePage, c.bytes);
        // Fatal on a mismatch, because the loop below indexes chars and lengths by the decoded
        // count.
        ASSERT_EQ(decoded.size(), c.chars.size());
        for (size_t i = 0; i < decoded.size(); ++i) {
            EXPECT_TRUE(decoded[i].valid) << i;
            EXPECT_EQ(decoded[i].ch, c.chars[i]) << i;
            EXPECT_EQ(decoded[i].length, c.lengths[i]) << i;
        }
    }
}

// Bytes that decode to nothing still yield an entry with valid false and length 1, so no input
// byte disappears from the result.
TEST(TextCodePage, InvalidAndIncompleteBytesKeepTheirPlace) {
    struct Case {
        int codePage;
        const char* bytes;
        std::vector<bool> valid;
    };
    const Case cases[] = {
        {1252, "a\x81z", {true, false, true}},  // 0x81 is unassigned in 1252
        {932, "a\x82", {true, false}},          // a lead byte at the end
        {936, "\xFF", {false}},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.codePage);
        const std::vector<sys::CodePageChar> decoded = sys::DecodeCodePage(c.codePage, c.bytes);
        ASSERT_EQ(decoded.size(), c.valid.size());
        for (size_t i = 0; i < decoded.size(); ++i) {
            EXPECT_EQ(decoded[i].valid, c.valid[i]) << i;
            // Each entry in these cases is one byte long, so entry i starts at byte i. A case with
            // a valid double-byte character would break this equality.
            EXPECT_EQ(decoded[i].offset, i) << i;
            EXPECT_EQ(decoded[i].length, 1u) << i;
        }
    }
    // Encoding goes the other way for a single character; one that the code page lacks gives an
    // empty string, not a substitute.
    EXPECT_EQ(sys::EncodeCodePage(1250, U'\u0160'), "\x8A");
    EXPECT_EQ(sys::EncodeCodePage(1252, U'\u0410'), "");
}

// The conversion writes into the caller's buffer, so a character whose upper case is missing from
// the code page or would need more bytes must stay as it is.
TEST(TextCodePage, UpperCasesByCharacterKeepingTheLength) {
    struct Case {
        int codePage;
        const char* in;
        const char* out;
    };
    const Case cases[] = {
        {1252, "caf\xE9 \xFF", "CAF\xC9 \x9F"},  // y with diaeresis is 0x9F upper
        {1250, "\xE8\x9A\xB3", "\xC8\x8A\xA3"},  // c, s with caron, l with stroke
        {1251, "\xE0\xFF", "\xC0\xDF"},
        {1252,
         "stra\xDF"
         "e",
         "STRA\xDF"
         "E"},                            // sharp s has no one-character upper case
        {1252, "\xB5", "\xB5"},           // micro sign: its upper case is not in 1252
        {932, "\x83\x61x", "\x83\x61X"},  // katakana with a lower-case trail byte
        {932, "\x82\x81", "\x82\x60"},    // full-width a -> full-width A, both two bytes
        {1252, "a\x81z", "A\x81Z"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.in);
        // A writable copy, since the call changes the text through the pointer. It gets no length,
        // so the terminator is the only mark of the end.
        std::string text = c.in;
        sys::UpperCaseInCodePage(c.codePage, text.data());
        EXPECT_EQ(text, c.out);
    }
    // The ASCII variant takes no code page and leaves bytes above 0x7F alone: E9 stays E9 here,
    // while the 1252 table above turns it into C9.
    std::string ascii = "ab\xE9z";
    sys::UpperCaseAscii(ascii.data());
    EXPECT_EQ(ascii, "AB\xE9Z");
}

TEST(TextCodePage, ConvertsToAndFromUtf8DroppingWhatTheCodePageLacks) {
    struct Case {
        int codePage;
        const char* bytes;  // in the code page
        const char* utf8;
    };
    // Pairs that survive both directions. The last byte of the 932 row, 7B, is an ASCII brace when
    // it stands alone, so the decoder has to consume it together with its lead byte 96.
    const Case both[] = {
        {1252, "Bob", "Bob"},
        {1252, "caf\xe9 \x80", "caf\xc3\xa9 \xe2\x82\xac"},
        {1251, "\xc4\xe0", "\xd0\x94\xd0\xb0"},
        {932, "a\x93\xfa\x96\x7b", "a\xe6\x97\xa5\xe6\x9c\xac"},
    };
    for (const Case& c : both) {
        SCOPED_TRACE(c.utf8);
        EXPECT_EQ(sys::CodePageToUtf8(c.codePage, c.bytes), c.utf8);
        EXPECT_EQ(sys::Utf8ToCodePage(c.codePage, c.utf8), c.bytes);
    }
    // Typed characters outside the code page, and malformed UTF-8, are not kept.
    EXPECT_EQ(sys::Utf8ToCodePage(932, "x\xe2\x82\xacy"), "xy");
    // D0 94 is well-formed UTF-8 for U+0414, which 1252 lacks, so both bytes go and only the
    // exclamation mark remains.
    EXPECT_EQ(sys::Utf8ToCodePage(1252, "\xd0\x94!"), "!");
    EXPECT_EQ(sys::Utf8ToCodePage(1252, "a\xc3"), "a");
    EXPECT_EQ(sys::Utf8ToCodePage(1252, "\xc0\xaf/"), "/");  // an overlong slash
    // A byte invalid in the code page shows as the replacement character.
    EXPECT_EQ(sys::CodePageToUtf8(932, "\xa0"), "\xef\xbf\xbd");
    // Receives the number of bytes consumed. Malformed input is told by a count of 0, along with a
    // returned character of 0.
    size_t n = 0;
    EXPECT_EQ(sys::DecodeUtf8("\xf0\x9f\x98\x80", &n), U'\U0001F600');
    EXPECT_EQ(n, 4u);
    EXPECT_EQ(sys::DecodeUtf8("\xed\xa0\x80", &n), 0u);  // a surrogate
    EXPECT_EQ(n, 0u);
}

TEST(TextCodePage, RepertoiresHoldTheirCodePagesCharacters) {
    // The searches below need ascending order, which also makes the front the smallest entry: a
    // space there means that no control characters are listed.
    const std::vector<char32_t> latin = sys::CodePageRepertoire(1252);
    EXPECT_EQ(latin.front(), U' ');
    EXPECT_TRUE(std::binary_search(latin.begin(), latin.end(), U'\u20AC'));
    EXPECT_FALSE(std::binary_search(latin.begin(), latin.end(), U'\u0414'));
    const std::vector<char32_t> japanese = sys::CodePageRepertoire(932);
    // Single bytes could give at most 256 characters, so this size shows that the double-byte ones
    // are included.
    EXPECT_GT(japanese.size(), 7000u);
    EXPECT_TRUE(std::binary_search(japanese.begin(), japanese.end(), U'\u65E5'));
    EXPECT_TRUE(std::is_sorted(japanese.begin(), japanese.end()));
}

// The null face gives every character a cell half as wide as the height, whatever the font name or
// weight. At height 10 a cell is 5 wide, so the four characters of the first string measure 20.
TEST(TextNull, BoxesOfFixedMetrics) {
    sys::TextFace* face = nullptr;
    ASSERT_EQ(sys::OpenTextFace("Comic Sans MS", 10, true, 1252, &face), 0);
    int w = 0, h = 0;
    sys::MeasureText(face, "ab c", &w, &h);
    EXPECT_EQ(w, 4 * 5);
    EXPECT_EQ(h, 10);
    sys::MeasureText(face, "\x82\xA0", &w, &h);  // two characters in 1252
    EXPECT_EQ(w, 2 * 5);
    std::vector<uint16_t> px(12 * 12, 0);
    // Draws from (1, 1) in colour 7 into a 12 x 12 buffer with a stride of 12. The cells start at
    // x 1, 6 and 11, so the last box would need columns 11 to 14 and has to be clipped.
    sys::RenderText(face, "a b", 1, 1, px.data(), 12, 12, 12, 7);
    int set = 0;
    for (uint16_t p : px) set += p == 7;
    // a: 4 x 8 at (1, 2); the space nothing; b: columns 11.. cut to one column.
    EXPECT_EQ(set, 4 * 8 + 1 * 8);
    // Indexes are y * 12 + x. The probes are the top left pixel of the first box, the blank row
    // above it, and the blank fifth column of its cell.
    EXPECT_EQ(px[2 * 12 + 1], 7);
    EXPECT_EQ(px[1 * 12 + 1], 0);
    EXPECT_EQ(px[2 * 12 + 5], 0);
    sys::CloseTextFace(face);
    sys::TextFace* cjk = nullptr;
    ASSERT_EQ(sys::OpenTextFace("Arial", 10, false, 932, &cjk), 0);
    sys::MeasureText(cjk, "\x82\xA0", &w, &h);  // one character in 932
    EXPECT_EQ(w, 5);
    sys::CloseTextFace(cjk);
    EXPECT_EQ(sys::OpenTextFace("Arial", 0, false, 1252, &face), sys::kTextErrNoFace);
}

// The real back end on the installed faces; skipped with a message where one is missing.
class TextFreeType : public ::testing::Test {
protected:
    void SetUp() override { sys::SetBackend(sys::Backend::Real); }
    // Runs before the fixture's destructor, so real faces are closed while the null back end is
    // chosen. That works only because a face stays with the back end that opened it.
    void TearDown() override { sys::SetBackend(sys::Backend::Null); }
    // Returns null when no face can be opened. The fixture keeps the handle and closes it, so a
    // test must not close it as well.
    sys::TextFace* Open(const char* name, int height, bool bold, int codePage = 1252) {
        sys::TextFace* face = nullptr;
        if (sys::OpenTextFace(name, height, bold, codePage, &face) != 0) return nullptr;
        faces_.push_back(face);
        return face;
    }
    ~TextFreeType() override {
        for (sys::TextFace* f : faces_) sys::CloseTextFace(f);
    }
    std::vector<sys::TextFace*> faces_;
};

TEST_F(TextFreeType, AliasesPickTheExpectedFamilies) {
    struct Case {
        const char* name;
        int codePage;
        const char* family;
    };
    const Case cases[] = {
        {"Comic Sans MS", 1252, "Comic Neue"},    {"Arial", 1252, "Liberation Sans"},
        {"Times New Roman", 1252, "DejaVu Sans"}, {"Comic Sans MS", 932, "Droid Sans Fallback"},
        {"Arial", 1361, "Droid Sans Fallback"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        sys::TextFace* face = Open(c.name, 30, true, c.codePage);
        // Skipping returns from the test, so the cases after the first missing face are not
        // checked either.
        if (!face)
            GTEST_SKIP() << "no face for " << c.name
                         << "; install the fonts of .ci/debian-packages";
        EXPECT_EQ(sys::TextFaceFamily(face), c.family);
    }
}

TEST_F(TextFreeType, FacesKeepTheBackEndThatOpenedThem) {
    sys::SetBackend(sys::Backend::Null);
    sys::TextFace* box = Open("Arial", 10, false);
    sys::SetBackend(sys::Backend::Real);
    sys::TextFace* real = Open("Arial", 10, false);
    if (!real) GTEST_SKIP() << "no face for Arial; install the fonts of .ci/debian-packages";
    ASSERT_NE(box, nullptr);
    int realWidth = 0, w = 0, h = 0;
    sys::MeasureText(real, "ill", &realWidth, &h);
    // Guards the test itself: if both faces measured 15, the checks below could not tell which
    // back end had answered.
    ASSERT_NE(realWidth, 3 * 5);  // narrow letters: not the boxes' width
    sys::SetBackend(sys::Backend::Null);
    // The first pass runs with the null back end chosen; the switch at the end of the body makes
    // the second run with the real one.
    for (int pass = 0; pass < 2; ++pass) {
        SCOPED_TRACE(pass == 0 ? "null chosen" : "real chosen");
        sys::MeasureText(box, "ill", &w, &h);
        EXPECT_EQ(w, 3 * 5);  // boxes of half the cell
        EXPECT_EQ(sys::TextFaceFamily(box), "null box");
        sys::MeasureText(real, "ill", &w, &h);
        EXPECT_EQ(w, realWidth);
        EXPECT_TRUE(sys::TextFaceHasGlyphs(real, "ill"));
        sys::SetBackend(sys::Backend::Real);
    }
}

TEST_F(TextFreeType, InterfaceFacesCoverTheirCodePages) {
    // The file of each code page's face has glyphs for the language's own letters.
    struct Case {
        int codePage;
        const char* sample;  // in the code page
    };
    const Case cases[] = {
        {1252, "Caf\xe9"}, {1251, "\xc4\xe0"}, {932, "\x93\xfa\x96\x7b"},
        {874, "\xa1\xa2"}, {1255, "\xe0\xe1"}, {1256, "\xc7\xc8"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.codePage);
        int index = -1;
        const std::string file = sys::InterfaceFontFile(c.codePage, &index);
        if (file.empty()) GTEST_SKIP() << "install the fonts of .ci/debian-packages";
        EXPECT_GE(index, 0);
        // The file goes in where other tests pass a family name, so OpenTextFace has to accept
        // both.
        sys::TextFace* face = Open(file.c_str(), 20, false, c.codePage);
        // A failure, not a skip: the font file was found, so it must open.
        ASSERT_NE(face, nullptr) << file;
        EXPECT_TRUE(sys::TextFaceHasGlyphs(face, c.sample)) << file;
    }
}

TEST_F(TextFreeType, CellHeightWidthsBoldAndPixels) {
    // Verdana has no alias: DejaVu Sans.
    for (const char* name : {"Comic Sans MS", "Arial", "Verdana"}) {
        SCOPED_TRACE(name);
        for (int height : {18, 38, 48, 60}) {
            SCOPED_TRACE(height);
            sys::TextFace* regular = Open(name, height, false);
            sys::TextFace* bold = Open(name, height, true);
            if (!regular || !bold) GTEST_SKIP() << "no face for " << name;
            EXPECT_EQ(sys::TextFaceCellHeight(regular), height);
            int w = 0, h = 0, wa = 0, wb = 0;
            sys::MeasureText(regular, "Wave", &w, &h);
            EXPECT_EQ(h, height);
            sys::MeasureText(regular, "Wa", &wa, &h);
            sys::MeasureText(regular, "ve", &wb, &h);
            // Widths add up across a split, so no kerning is applied between the letters on either
            // side of it.
            EXPECT_EQ(w, wa + wb);
            // Bold strokes hold more ink (Comic Neue's bold advances are not wider).
            auto ink = [&](sys::TextFace* face) {
                // Twice the regular width plus 8 leaves room for a wider bold face; the 4 extra
                // rows leave a margin around the origin at (2, 2).
                const int stride = 2 * w + 8;
                std::vector<uint16_t> px(static_cast<size_t>(stride) * (height + 4), 0);
                sys::RenderText(face, "Wave", 2, 2, px.data(), stride, height + 4, stride, 0xFFFF);
                int set = 0;
                for (uint16_t p : px) {
                    // Rendering is not antialiased: a pixel is either untouched or has the full
                    // colour.
                    EXPECT_TRUE(p == 0 || p == 0xFFFF);
                    set += p != 0;
                }
                return set;
            };
            const int regularInk = ink(regular);
            EXPECT_GT(regularInk, height);
            EXPECT_GT(ink(bold), regularInk);
        }
    }
}

}  // namespace
