// The null text back end: boxes of fixed metrics, so tests know every width and pixel.
#include "sys/text_internal.h"

namespace sys {

namespace {
constexpr int kMinAdvance = 2;
}

TextFace* OpenNullTextFace(int cellHeight, int codePage) {
    auto* face = new TextFace;
    face->null = true;
    face->cellHeight = cellHeight;
    face->ascent = cellHeight;
    face->codePage = codePage;
    face->family = "null box";
    return face;
}

int NullTextAdvance(const TextFace* face) {
    const int advance = face->cellHeight / 2;
    return advance < kMinAdvance ? kMinAdvance : advance;
}

void NullMeasureText(const TextFace* face, const char* text, int* width, int* height) {
    *width = static_cast<int>(DecodeCodePage(face->codePage, text).size()) * NullTextAdvance(face);
    *height = face->cellHeight;
}

}  // namespace sys
