/*
 * Checks the decoder for palette-based animation streams and the bit masks used for hit tests.
 * Stream builds a file image byte by byte, and Target holds the pixels, the decoder state and a
 * scratch buffer for one playback. Init must run before Next on the same bytes: the data size is
 * handed to Init alone, so the decoder has to take the end of the data from the state that Init
 * filled in. Next then draws one frame per call over what is already in the target.
 */
#include "graphics/anim_stream.h"

#include <gtest/gtest.h>

#include <vector>

#include "graphics/sprite.h"

namespace {

struct Stream {
    std::vector<uint8_t> b;
    Stream& U8(unsigned v) {
        b.push_back(static_cast<uint8_t>(v));
        return *this;
    }
    // Low byte first, so every number in the built stream is little-endian; U32 sends its low half
    // first for the same reason.
    Stream& U16(unsigned v) { return U8(v & 0xFF).U8(v >> 8); }
    Stream& U32(uint32_t v) { return U16(v & 0xFFFF).U16(v >> 16); }
    Stream& Bytes(std::vector<uint8_t> v) {
        b.insert(b.end(), v.begin(), v.end());
        return *this;
    }
    // The header takes 20 bytes: magic, a zero byte, then five 16-bit and two 32-bit values. The
    // last one, largest, is what InitAnimSurface returns for an accepted stream.
    static Stream Header(int frames, int w, int h, uint32_t largest, char magic = 'F') {
        Stream s;
        s.U8(magic).U8(0).U16(0).U16(frames).U16(w).U16(h).U16(0).U32(0).U32(largest);
        return s;
    }
    Stream& Colours(std::vector<uint16_t> c) {
        // A chunk's length counts its own 6-byte head (kind, zero byte, 32-bit length), so two
        // colours give 6 + 4 = 10.
        U8(4).U8(0).U32(6 + 2 * c.size());
        for (uint16_t v : c) U16(v);
        return *this;
    }
    Stream& Plain(uint32_t start, std::vector<uint8_t> runs) {
        // The 4-byte start position belongs to the frame head, hence 10 plus the runs. The runs in
        // these tests are a 0, a pixel count and that many colour indexes.
        return U8(1).U8(0).U32(10 + runs.size()).U32(start).Bytes(runs);
    }
    // The unpacked size is counted as for a plain frame, including its 10 head bytes: five bytes
    // of runs are announced as 15.
    Stream& Packed(uint32_t unpacked, uint32_t start, std::vector<uint8_t> packed) {
        return U8(2).U8(0).U32(14 + packed.size()).U32(unpacked).U32(start).Bytes(packed);
    }
};

// Decodes into a zeroed target of rowLength x rows.
struct Target {
    int rowLength;
    std::vector<uint16_t> px;
    AnimStream stream;
    std::vector<uint8_t> scratch = std::vector<uint8_t>(4096);
    Target(int rl, int rows) : rowLength(rl), px(static_cast<size_t>(rl) * rows, 0) {}
    int Init(const Stream& s) {
        return static_cast<int>(InitAnimSurface(&stream, rowLength, s.b.data(),
                                                static_cast<uint32_t>(s.b.size()), px.data()));
    }
    // Passing withScratch as false hands the decoder a null scratch buffer.
    int Next(const Stream& s, int x = 0, int y = 0, bool withScratch = true) {
        return DecodeAnimFrameToSurface(&stream, s.b.data(), x, y, rowLength, px.data(),
                                        withScratch ? scratch.data() : nullptr);
    }
};

// Next answers 1 when it has drawn the last frame of the cycle and 0 for an earlier one, so two
// frames give 0, 1, 0. A stream with a single frame answers 1 straight away.
TEST(AnimStream, FrameCycleAndDrawingOverThePreviousFrame) {
    Stream s = Stream::Header(2, 2, 1, 14);
    s.Colours({0, 0x1111, 0x2222}).Plain(0, {0, 2, 1, 1});
    s.Plain(1, {0, 1, 2});
    Target t(2, 1);
    EXPECT_EQ(t.Init(s), 14);
    EXPECT_EQ(t.Next(s), 0);
    EXPECT_EQ(t.px, (std::vector<uint16_t>{0x1111, 0x1111}));
    EXPECT_EQ(t.Next(s), 1);
    EXPECT_EQ(t.px, (std::vector<uint16_t>{0x1111, 0x2222}));  // pixel 0 kept
    EXPECT_EQ(t.Next(s), 0);                                   // starts over at frame 0
    EXPECT_EQ(t.px, (std::vector<uint16_t>{0x1111, 0x1111}));
}

TEST(AnimStream, PackedAndPlainFramesDrawTheSame) {
    Stream plain = Stream::Header(1, 3, 1, 15);
    plain.Colours({0, 0, 0, 0, 0, 0, 0, 0x7777}).Plain(0, {0, 3, 7, 7, 7});
    Stream packed = Stream::Header(1, 3, 1, 15);
    // The bytes 0xFF, 0x07, 0x03 unpack to three bytes of 7, which gives the same runs as the
    // plain stream: 0, 3, 7, 7, 7.
    packed.Colours({0, 0, 0, 0, 0, 0, 0, 0x7777}).Packed(15, 0, {0, 3, 0xFF, 0x07, 0x03});
    // The packed frame must also decode when there is no scratch buffer, with the same pixels.
    for (bool scratch : {true, false}) {
        Target a(3, 1), b(3, 1);
        a.Init(plain);
        b.Init(packed);
        EXPECT_EQ(a.Next(plain), 1);
        EXPECT_EQ(b.Next(packed, 0, 0, scratch), 1);
        EXPECT_EQ(a.px, (std::vector<uint16_t>{0x7777, 0x7777, 0x7777}));
        EXPECT_EQ(b.px, a.px);
    }
}

TEST(AnimStream, RowsWrapAtTheStreamWidthAndStartPosition) {
    Stream s = Stream::Header(1, 2, 3, 20);
    // The start position counts pixels in the stream's own width of 2, not in the target's 4: 3 =
    // 1 * 2 + 1. The x of 1 passed to Next is added to the column afterwards.
    s.Colours({0, 0x1111}).Plain(3, {0, 3, 1, 1, 1});
    Target t(4, 4);  // a wider target: rows advance by 4
    t.Init(s);
    EXPECT_EQ(t.Next(s, 1, 0), 1);
    std::vector<uint16_t> want(16, 0);
    want[1 * 4 + 1 + 1] = 0x1111;  // start 3: row 1, column 1
    want[2 * 4 + 1 + 0] = 0x1111;
    want[2 * 4 + 1 + 1] = 0x1111;
    EXPECT_EQ(t.px, want);
}

TEST(AnimStream, DrawingStopsAtTheStreamArea) {
    Stream s = Stream::Header(1, 2, 1, 20);
    // The area holds two pixels and drawing starts at the second, so one of the five is drawn and
    // the rest are dropped without an error. The two spare target rows would show any overrun.
    s.Colours({0, 0x1111}).Plain(1, {0, 5, 1, 1, 1, 1, 1});
    Target t(2, 3);
    t.Init(s);
    EXPECT_EQ(t.Next(s), 1);
    EXPECT_EQ(t.px, (std::vector<uint16_t>{0, 0x1111, 0, 0, 0, 0}));
}

TEST(AnimStream, ColourTableKeepsAtMost256Entries) {
    Stream s = Stream::Header(1, 1, 1, 20);
    std::vector<uint16_t> many(300, 0x0101);
    // Index 255 is the last one a byte can address. The decoder must still step over all 300
    // stored colours to find the frame chunk behind them.
    many[255] = 0x4242;
    s.Colours(many).Plain(0, {0, 1, 255});
    Target t(1, 1);
    t.Init(s);
    EXPECT_EQ(t.Next(s), 1);
    EXPECT_EQ(t.px[0], 0x4242);
}

TEST(AnimStream, MalformedStreamsAnswerMinusOneAtOnce) {
    // A well-formed header for a 2 x 1 picture with 16 as its largest frame, so each case that
    // uses it fails for the one fault added behind it or for its row length.
    auto head = [] { return Stream::Header(2, 2, 1, 16); };
    struct Case {
        const char* name;
        Stream s;
        int rowLength;
    } cases[] = {
        {"not F", Stream::Header(1, 2, 1, 16, 'G').Plain(0, {0, 2, 1, 1}), 2},
        {"narrow row", head().Plain(0, {0, 2, 1, 1}), 1},
        {"chunk below 6", head().U8(4).U8(0).U32(3).U32(0), 2},
        {"chunk past the end", head().U8(1).U8(0).U32(400).U32(0), 2},
        {"no frame chunk", head().Colours({0, 1}), 2},
        {"frame chunk below 10", head().U8(1).U8(0).U32(8).U16(0), 2},
        {"L below 10", head().Packed(9, 0, {0, 1}), 2},
        {"L above the largest", head().Packed(17, 0, {0, 1}), 2},
        {"header size over the limit", Stream::Header(1, 2, 1, kMaxAnimFrameBytes + 1).Plain(0, {}),
         2},
        {"shorter than a header", Stream{{'F', 0, 0}}, 2},
    };
    for (Case& c : cases) {
        Target t(c.rowLength, 2);
        // The result is not checked, because some of these streams are already refused here and
        // others fail in Next.
        t.Init(c.s);
        // Gives the check after Next a known value, whatever Init left for a refused stream.
        t.stream.currentFrame = 0;
        EXPECT_EQ(t.Next(c.s), -1) << c.name;
        EXPECT_EQ(t.stream.currentFrame, 0) << c.name;
        EXPECT_EQ(t.px, std::vector<uint16_t>(t.px.size(), 0)) << c.name;
    }
}

// Normally whole target rows are cleared: two stream rows of row length 3 make six zeros, and the
// third row keeps its 9s. With SoftwareDrawMode set, the buffer receives width and height first
// and then 2 * 2 zeros without row padding, so the seventh entry stays 9.
TEST(InitAnimSurface, ClearsTheTargetByMode) {
    Stream s = Stream::Header(1, 2, 2, 33);
    std::vector<uint16_t> surface(3 * 3, 9);
    AnimStream st;
    EXPECT_EQ(
        InitAnimSurface(&st, 3, s.b.data(), static_cast<uint32_t>(s.b.size()), surface.data()),
        33u);
    EXPECT_EQ(surface, (std::vector<uint16_t>{0, 0, 0, 0, 0, 0, 9, 9, 9}));
    std::vector<uint16_t> image(2 + 4 + 1, 9);
    Sprites.SoftwareDrawMode = 1;
    InitAnimSurface(&st, 3, s.b.data(), static_cast<uint32_t>(s.b.size()), image.data());
    // This flag is global, so it is put back before other tests run.
    Sprites.SoftwareDrawMode = 0;
    EXPECT_EQ(image, (std::vector<uint16_t>{2, 2, 0, 0, 0, 0, 9}));
    Stream huge = Stream::Header(1, 1, 1, kMaxAnimFrameBytes + 1);
    EXPECT_EQ(
        InitAnimSurface(&st, 1, huge.b.data(), static_cast<uint32_t>(huge.b.size()), image.data()),
        0u);
}

TEST(HitMask, CellAndBitOrder) {
    // 3 x 2 cells: bits of cells (1, 0) and (0, 1).
    std::vector<uint8_t> file{3, 0, 2, 0, 0x02 | 0x08};
    ASSERT_EQ(CheckHitMask(file.data(), file.size()), 0);
    HitMask m = MakeHitMask(file.data());
    // A cell covers 4 x 4 pixels and its bit number is row * 3 + column, lowest bit first. Pixel
    // (7, 0) is cell (1, 0), bit 1, and (0, 4) is cell (0, 1), bit 3. Points outside the 12 x 8
    // pixels miss.
    struct Case {
        int x, y;
        bool hit;
    } cases[] = {{7, 0, true},   {4, 3, true},  {3, 0, false},  {0, 4, true},
                 {3, 7, true},   {4, 4, false}, {12, 0, false}, {-1, 0, false},
                 {0, -4, false}, {0, 8, false}, {11, 7, false}};
    for (const Case& c : cases) EXPECT_EQ(TestHitMask(&m, c.x, c.y), c.hit) << c.x << "," << c.y;
}

// The file is a 16-bit width and height followed by the bits, rounded up to whole bytes. A width
// of 0 needs no bits and passes, while 65535 x 65535 does not fit a signed 32-bit int and must
// still be refused.
TEST(CheckHitMask, NeedsEveryBit) {
    struct Case {
        std::vector<uint8_t> file;
        int want;
    } cases[] = {
        {{}, -1},
        {{1, 0, 1}, -1},
        {{3, 0, 3, 0}, -1},  // 9 bits need 2 bytes
        {{3, 0, 3, 0, 0}, -1},
        {{3, 0, 3, 0, 0, 0}, 0},
        {{0, 0, 5, 0}, 0},
        {{0xFF, 0xFF, 0xFF, 0xFF, 0}, -1},  // 64-bit product, not wrapped
    };
    for (const Case& c : cases) EXPECT_EQ(CheckHitMask(c.file.data(), c.file.size()), c.want);
}

}  // namespace
