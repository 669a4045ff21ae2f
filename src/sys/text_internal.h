// What the two back ends of sys/text share.
#pragma once

#include <string>

#include "sys/text.h"

namespace sys {

struct TextFace {
    bool null = false;
    int cellHeight = 0;
    int ascent = 0;
    int codePage = 0;
    bool emboldened = false;  // bold asked of a face without a bold style
    bool standIn = false;     // the name matched no face: DejaVu Sans stands in
    std::string family;
    void* ft = nullptr;  // FT_Face of the real back end
};

// A pixel write clipped to the buffer.
struct TextTarget {
    int width, height, stride;
    bool Inside(int x, int y) const { return x >= 0 && y >= 0 && x < width && y < height; }
};

TextFace* OpenNullTextFace(int cellHeight, int codePage);
int NullTextAdvance(const TextFace* face);
void NullMeasureText(const TextFace* face, const char* text, int* width, int* height);
// put(x, y, coverage) for each pixel of the boxes; coverage 255 inside, grown by grow.
template <typename Put>
void NullTextBoxes(const TextFace* face, const char* text, int x, int y, int grow, Put&& put);

}  // namespace sys

// The boxes of the null back end.
template <typename Put>
void sys::NullTextBoxes(const TextFace* face, const char* text, int x, int y, int grow, Put&& put) {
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
