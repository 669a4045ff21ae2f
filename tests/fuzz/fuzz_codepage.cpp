// Bytes in a code page: decoding (which covers every byte once), upper-casing (which keeps
// the length) and the text renderer on the null back end.
#include <cstddef>
#include <cstdint>
#include <cstring>
#include <iterator>
#include <string>
#include <vector>

#include "fuzz_support.h"
#include "graphics/text_renderer.h"
#include "sys/text.h"

namespace {

// Every code page of the language table, and one that is none (read as 1252).
constexpr int kCodePages[] = {874,  932,  936,  949,  950,  1250, 1251, 1252,
                              1253, 1254, 1255, 1256, 1257, 1258, 1361, 0};
constexpr int kRendererHeights[3] = {10, 20, 30};

}  // namespace

// The first byte picks the code page and the renderer's size; the rest is the text.
extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
    fuzz::Setup();
    if (size < 1) return 0;
    const int codePage = kCodePages[data[0] % std::size(kCodePages)];
    // Up to the first zero, as the game's texts end.
    const std::string text(reinterpret_cast<const char*>(data + 1),
                           strnlen(reinterpret_cast<const char*>(data + 1), size - 1));
    size_t covered = 0;
    for (const sys::CodePageChar& c : sys::DecodeCodePage(codePage, text.c_str())) {
        if (c.offset != covered || c.length == 0) __builtin_trap();
        covered += c.length;
    }
    if (covered != text.size()) __builtin_trap();
    std::string upper = text;
    sys::UpperCaseInCodePage(codePage, upper.data());
    if (std::strlen(upper.c_str()) != text.size()) __builtin_trap();

    static int rendererPage = -1;
    static bool rendererOn = false;
    if (rendererPage != codePage) {
        rendererOn =
            TextRendererInit(nullptr, "Comic Sans MS", kRendererHeights[0], kRendererHeights[1],
                             kRendererHeights[2], true, 1, codePage) == 0;
        rendererPage = codePage;
    }
    if (!rendererOn) __builtin_trap();  // the null back end always has its faces
    static std::vector<uint8_t> record(kTextRendererMaxRecordBytes);
    const int size0 = data[0] / std::size(kCodePages) % 4 - 1;  // -1 .. 2
    const int n = TextRendererRender(upper.c_str(), record.data(), record.size(), size0);
    if (n < 0 || static_cast<size_t>(n) > record.size()) __builtin_trap();
    return 0;
}
