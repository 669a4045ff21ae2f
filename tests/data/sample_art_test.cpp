// Every picture of the built sample content is drawn art: the sprites, the palettised and 16-bit
// pictures and the layer images of every archive (global, language and each level), and the
// loose pictures beside them. An entry has data of its own (no placeholder), decodes, and, for
// anything larger than a few pixels, is neither one flat colour nor a plain box (every pixel
// opaque in at most two colours: a flat fill in a flat frame).
#include <gtest/gtest.h>

#include <filesystem>
#include <functional>
#include <map>
#include <set>
#include <string>
#include <vector>

#include "common/build_paths.h"
#include "qftool/image_writers.h"
#include "qftool/layer_tool.h"
#include "qftool/pak_tool.h"

namespace {

namespace fs = std::filesystem;

bool EndsWith(const std::string& s, const std::string& end) {
    return s.size() >= end.size() && s.compare(s.size() - end.size(), end.size(), end) == 0;
}

// A blot of one colour over most of the picture, or a plain box: every pixel opaque in at most
// two colours. Empty when the picture is drawn; a line drawing in one colour (a crosshair, a
// digit) is drawn.
std::string Flatness(const qftool::RgbaImage& image) {
    std::set<uint32_t> seen;
    size_t opaque = 0, solid = 0;
    for (size_t i = 0; i + 3 < image.rgba.size(); i += 4) {
        if (image.rgba[i + 3] == 0) continue;
        ++opaque;
        solid += image.rgba[i + 3] == 255;
        seen.insert(static_cast<uint32_t>(image.rgba[i]) << 16 | image.rgba[i + 1] << 8 |
                    image.rgba[i + 2]);
    }
    const size_t pixels = image.rgba.size() / 4;
    if (seen.size() <= 1 && opaque * 2 > pixels) return "one flat colour";
    if (solid == pixels && seen.size() <= 2) return "a plain box";
    return "";
}

using Reader = std::function<qftool::RgbaImage(const std::vector<uint8_t>&)>;

const std::map<std::string, Reader>& Readers() {
    static const std::map<std::string, Reader> readers = {
        {".SPR", [](const std::vector<uint8_t>& b) { return qftool::ReadSpr(b, 0); }},
        {".B16", qftool::ReadB16},
        {".B8", qftool::ReadB8},
        {".LAY", qftool::ReadLayerImage},
    };
    return readers;
}

const Reader* ReaderFor(const std::string& name) {
    for (const auto& [ext, reader] : Readers())
        if (EndsWith(name, ext)) return &reader;
    return nullptr;
}

// A meter's thinnest step, the interface holder and a sign seen edge on are a few pixels.
constexpr int kSmall = 8;

void ExpectDrawn(const qftool::RgbaImage& image) {
    ASSERT_GT(image.width, 0);
    ASSERT_GT(image.height, 0);
    if (image.width < kSmall || image.height < kSmall) return;
    EXPECT_EQ(Flatness(image), "");
}

TEST(SampleArt, EveryPictureOfEveryArchiveIsDrawn) {
    std::map<std::string, int> pictures;  // by archive
    for (const fs::directory_entry& file : fs::directory_iterator(build_paths::kDataDir)) {
        const std::string archive = file.path().filename().string();
        if (archive != "global.pak" && archive != "language.pak" && !EndsWith(archive, ".PAK"))
            continue;
        const std::vector<uint8_t> bytes = qftool::ReadBytes(file.path().string());
        for (const qftool::PakListing& l : qftool::ReadPakDirectory(bytes)) {
            SCOPED_TRACE(archive + " " + l.name);
            // A placeholder entry has no data of its own: the archive reads it from offset 0.
            ASSERT_NE(l.offset, 0u) << "a placeholder entry";
            ASSERT_GT(l.size, 0u);
            const Reader* read = ReaderFor(l.name);
            if (!read) continue;
            const std::vector<uint8_t> entry(bytes.begin() + l.offset,
                                             bytes.begin() + l.offset + l.size);
            ExpectDrawn((*read)(entry));
            ++pictures[archive];
        }
    }
    // The shared archives and every level, the menu scene and the bonus level among them.
    for (const char* archive :
         {"global.pak", "language.pak", "LEVEL05.PAK", "LEVEL06.PAK", "level07.PAK", "level08.PAK",
          "level09.PAK", "level10.PAK", "level12.PAK", "level21.PAK"}) {
        SCOPED_TRACE(archive);
        EXPECT_GT(pictures[archive], 0);
    }
    EXPECT_GT(pictures["global.pak"], 400);
    EXPECT_GT(pictures["level08.PAK"], 60);
}

// The boss key's neutral pictures, loose beside the archives.
TEST(SampleArt, TheLoosePicturesAreDrawn) {
    int pictures = 0;
    for (const fs::directory_entry& file : fs::directory_iterator(build_paths::kDataDir)) {
        if (file.path().extension() != ".PIC") continue;
        SCOPED_TRACE(file.path().filename().string());
        ExpectDrawn(qftool::ReadBmp(qftool::ReadBytes(file.path().string())));
        ++pictures;
    }
    EXPECT_EQ(pictures, 2);
}

// The check itself: what it calls flat and what it calls drawn.
TEST(SampleArt, FlatnessTellsBoxesFromDrawings) {
    auto image = [](int w, int h, const std::function<uint32_t(int, int)>& rgba) {
        qftool::RgbaImage out;
        out.width = w;
        out.height = h;
        for (int y = 0; y < h; ++y)
            for (int x = 0; x < w; ++x) {
                const uint32_t v = rgba(x, y);
                for (int k = 3; k >= 0; --k) out.rgba.push_back(static_cast<uint8_t>(v >> (8 * k)));
            }
        return out;
    };
    const struct {
        const char* what;
        qftool::RgbaImage picture;
        std::string flatness;
    } kCases[] = {
        {"one colour", image(10, 10, [](int, int) { return 0x804020FFu; }), "one flat colour"},
        {"a round blot",
         image(10, 10,
               [](int x, int y) {
                   return (x - 5) * (x - 5) + (y - 5) * (y - 5) < 22 ? 0x804020FFu : 0u;
               }),
         "one flat colour"},
        {"a ring",
         image(10, 10,
               [](int x, int y) {
                   const int r = (x - 5) * (x - 5) + (y - 5) * (y - 5);
                   return r >= 12 && r < 22 ? 0x804020FFu : 0u;
               }),
         ""},
        {"a framed fill",
         image(10, 10,
               [](int x, int y) {
                   return x == 0 || y == 0 || x == 9 || y == 9 ? 0x202020FFu : 0x804020FFu;
               }),
         "a plain box"},
        {"a framed fill with grain",
         image(10, 10,
               [](int x, int y) {
                   return x == 0 || y == 0 || x == 9 || y == 9 ? 0x202020FFu
                          : y == 4                             ? 0x603010FFu
                                                               : 0x804020FFu;
               }),
         ""},
        {"two colours, cut out",
         image(10, 10,
               [](int x, int y) { return x + y < 3 ? 0u
                                         : x < 5   ? 0x202020FFu
                                                   : 0x804020FFu; }),
         ""},
    };
    for (const auto& c : kCases) EXPECT_EQ(Flatness(c.picture), c.flatness) << c.what;
}

}  // namespace
