// The null text back end: boxes of fixed metrics, so tests know every width and pixel.
#include "sys/text_internal.h"

namespace sys {

namespace {

constexpr int kMinAdvance = 2;

int NullTextAdvance(const TextFace* face) {
    const int advance = face->cellHeight / 2;
    return advance < kMinAdvance ? kMinAdvance : advance;
}

// put(x, y) for each pixel of the boxes, grown by grow on every side.
template <typename Put>
void NullTextBoxes(const TextFace* face, const char* text, int x, int y, int grow, Put&& put) {
    const int advance = NullTextAdvance(face);
    int pen = x;
    for (const CodePageChar& c : DecodeCodePage(face->codePage, text)) {
        if (!(c.valid && c.ch == U' ')) {
            for (int row = 1 - grow; row <= face->cellHeight - 2 + grow; ++row)
                for (int col = -grow; col <= advance - 2 + grow; ++col) put(pen + col, y + row);
        }
        pen += advance;
    }
}

constexpr TextFaceOps kNullFaceOps = {
    // Every character a code page decodes has its box.
    [](const TextFace*, const CodePageChar&) { return true; },
    [](const TextFace* face, const char* text) {
        return static_cast<int>(DecodeCodePage(face->codePage, text).size()) *
               NullTextAdvance(face);
    },
    [](const TextFace* face, const char* text, int x, int y, const TextTarget& target,
       uint16_t* pixels, uint16_t value) {
        NullTextBoxes(face, text, x, y, 0,
                      [&](int px, int py) { target.Put(pixels, px, py, value); });
    },
    [](const TextFace* face, const char* text, int x, int y, const TextTarget& target,
       uint8_t* coverage, int grow) {
        NullTextBoxes(face, text, x, y, grow,
                      [&](int px, int py) { target.Cover(coverage, px, py, 255); });
    },
};

}  // namespace

TextFace* OpenNullTextFace(int cellHeight, int codePage) {
    auto* face = new TextFace;
    face->ops = &kNullFaceOps;
    face->cellHeight = cellHeight;
    face->ascent = cellHeight;
    face->codePage = codePage;
    face->family = "null box";
    return face;
}

}  // namespace sys
