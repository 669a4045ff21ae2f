// The text renderer on the null text back end: every character but the space is a box of
// (advance - 1) x (height - 2) with advance = height / 2, one row below the cell top.
#include "graphics/text_renderer.h"

#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "graphics/outlined_text.h"

namespace {

constexpr int kRecordBytes = 1 << 15;

uint16_t U16(const std::vector<uint8_t>& b, size_t at) {
    return static_cast<uint16_t>(b[at] | b[at + 1] << 8);
}

// Bit (x, y) of a plane of a record.
bool Bit(const std::vector<uint8_t>& r, int plane, int x, int y) {
    const int width = U16(r, 0), height = U16(r, 2), words = (width + 15) / 16;
    const size_t at = 8 +
                      2 * static_cast<size_t>(words) * (static_cast<size_t>(plane) * height + y) +
                      2 * (x / 16);
    return (U16(r, at) >> (15 - x % 16)) & 1;
}

class TextRenderer : public ::testing::Test {
protected:
    void SetUp() override {
        ASSERT_EQ(TextRendererInit(nullptr, "Comic Sans MS", 10, 14, 20, true, 1, 1252), 0);
    }
    void TearDown() override { TextRendererRelease(); }
    std::vector<uint8_t> record = std::vector<uint8_t>(kRecordBytes, 0xAA);
    int Render(const std::string& text, int size, size_t capacity = kRecordBytes) {
        return TextRendererRender(text.c_str(), record.data(), capacity, size);
    }
};

TEST_F(TextRenderer, SizeArithmeticAndLimits) {
    // Advances: size 0 five, size 1 seven, size 2 and above ten, below 0 nine (18 pixels).
    struct Plain {
        std::string text;
        int size, width, height;
    };
    const Plain plain[] = {
        {"abc", 0, 18, 12},                                      // 15 + 2 = 17, rounded up to even
        {"abc", 1, 24, 16},                                      // 21 + 2 = 23 -> 24; 14 + 2
        {"ab", 2, 22, 22},                                       // 20 + 2; 20 + 2
        {"ab", 5, 22, 22},                                       // sizes above 2 use the third face
        {"ab", -1, 20, 20},                                      // the 18-pixel face: advance 9
        {"", 0, 2, 12},     {std::string(64, 'x'), 2, 642, 22},  // 640 wide: 642 is accepted
    };
    for (const Plain& c : plain) {
        SCOPED_TRACE(c.text.size());
        SCOPED_TRACE(c.size);
        const int words = (c.width + 15) / 16;
        EXPECT_EQ(Render(c.text, c.size), 14 + 4 * words * c.height);
        EXPECT_EQ(U16(record, 0), c.width);
        EXPECT_EQ(U16(record, 2), c.height);
        EXPECT_EQ(U16(record, 4), c.width);
        EXPECT_EQ(U16(record, 6), words);
        EXPECT_EQ(CheckGlyphRecord(record.data(), static_cast<size_t>(14 + 4 * words * c.height)),
                  0);
    }
    // Advance 8: 640 pixels of text give 642 (accepted), 648 give 650 (refused).
    TextRendererRelease();
    ASSERT_EQ(TextRendererInit(nullptr, "Arial", 16, 16, 16, false, 1, 1252), 0);
    EXPECT_EQ(Render(std::string(80, 'x'), 0), 14 + 4 * 41 * 18);
    EXPECT_EQ(U16(record, 0), 642);
    std::vector<uint8_t> before = record;
    EXPECT_EQ(Render(std::string(81, 'x'), 0), 0);
    EXPECT_EQ(record, before) << "a refused text writes nothing";
}

TEST_F(TextRenderer, RefusesTallTextsAndSmallDestinations) {
    // 20 + 2 = 22 high fits; a 64-pixel face gives 66.
    TextRendererRelease();
    ASSERT_EQ(TextRendererInit(nullptr, "Arial", 62, 63, 64, false, 1, 1252), 0);
    EXPECT_GT(Render("a", 0), 0);  // 62 + 2 = 64
    EXPECT_EQ(Render("a", 1), 0);  // 63 + 2 = 65 -> 66
    EXPECT_EQ(Render("a", 2), 0);
    const int needed = Render("abc", 0);
    ASSERT_GT(needed, 0);
    std::fill(record.begin(), record.end(), 0xAA);
    EXPECT_EQ(Render("abc", 0, static_cast<size_t>(needed) - 1), 0);
    EXPECT_EQ(record[0], 0xAA);
    EXPECT_EQ(Render("abc", 0, static_cast<size_t>(needed)), needed);
}

TEST_F(TextRenderer, RecordLayoutBitsAndOutlineRing) {
    // "a" at size 0: a 4 x 8 box at (2, 3) of an 8 x 12 record (5 + 2 = 7 -> 8 wide).
    const int n = Render("a", 0);
    ASSERT_EQ(n, 14 + 4 * 1 * 12);
    for (int y = 0; y < 12; ++y)
        for (int x = 0; x < 8; ++x) {
            SCOPED_TRACE(testing::Message() << x << "," << y);
            const bool inBox = x >= 2 && x <= 5 && y >= 3 && y <= 10;
            const bool ring = !inBox && x >= 1 && x <= 6 && y >= 2 && y <= 11;
            EXPECT_EQ(Bit(record, 0, x, y), inBox);
            EXPECT_EQ(Bit(record, 1, x, y), ring);
        }
    // Row 3 of the body: bits 15-2 = columns 0-5 -> 0x3C00, stored low byte first.
    const size_t row3 = 8 + 2 * 3;
    EXPECT_EQ(record[row3], 0x00);
    EXPECT_EQ(record[row3 + 1], 0x3C);
    for (int i = 0; i < 6; ++i) EXPECT_EQ(record[static_cast<size_t>(n) - 6 + i], 0) << i;
    EXPECT_EQ(record[n], 0xAA) << "nothing past the answer";
    // Two words a row: bit 15 of the second word is column 16.
    ASSERT_GT(Render("abc", 0), 0);      // 18 wide
    EXPECT_TRUE(Bit(record, 0, 12, 3));  // third box: columns 12..15
    EXPECT_FALSE(Bit(record, 0, 16, 3));
    EXPECT_TRUE(Bit(record, 1, 16, 3));  // its ring
}

TEST_F(TextRenderer, NoStalePixelsFromAWiderText) {
    ASSERT_GT(Render("abcdef", 0), 0);
    std::vector<uint8_t> fresh(kRecordBytes, 0xAA);
    const int n = Render("a b", 0);
    ASSERT_GT(n, 0);
    std::vector<uint8_t> first(record.begin(), record.begin() + n);
    TextRendererRelease();
    ASSERT_EQ(TextRendererInit(nullptr, "Comic Sans MS", 10, 14, 20, true, 1, 1252), 0);
    ASSERT_EQ(Render("a b", 0), n);
    EXPECT_EQ(std::vector<uint8_t>(record.begin(), record.begin() + n), first);
    EXPECT_FALSE(Bit(record, 0, 7, 3)) << "the space draws nothing";
}

TEST(TextRendererLife, OffBeforeInitAfterReleaseAndAfterAFailedInit) {
    std::vector<uint8_t> out(64, 0xAA);
    TextRendererRelease();
    EXPECT_EQ(TextRendererRender("a", out.data(), out.size(), 0), 0);
    ASSERT_EQ(TextRendererInit(nullptr, "Arial", 10, 10, 10, false, 1, 1252), 0);
    EXPECT_GT(TextRendererRender("a", out.data(), out.size(), 0), 0);
    TextRendererRelease();
    TextRendererRelease();
    std::fill(out.begin(), out.end(), 0xAA);
    EXPECT_EQ(TextRendererRender("a", out.data(), out.size(), 0), 0);
    EXPECT_EQ(TextRendererInit(nullptr, "Arial", 0, 10, 10, false, 1, 1252),
              -1);  // a face cannot open
    EXPECT_EQ(TextRendererRender("a", out.data(), out.size(), 2), 0);
    EXPECT_EQ(out[0], 0xAA);
    EXPECT_EQ(TextRendererRender(nullptr, out.data(), out.size(), 0), 0);
}

}  // namespace
