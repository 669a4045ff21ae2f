// The sprites the game draws from the shared archives (the HUD, the weapon board, the loading
// screen, the crosshair and gun, the pick-ups, the menus) and the hidden-target boards of the
// levels are drawn art: an entry with data that decodes, and, for anything larger than a few
// pixels, not a plain box (every pixel opaque in one colour, or a flat fill in a flat frame).
#include <gtest/gtest.h>

#include <filesystem>
#include <set>
#include <string>
#include <vector>

#include "qftool/image_writers.h"
#include "qftool/pak_tool.h"

namespace {

namespace fs = std::filesystem;

bool EndsWith(const std::string& s, const std::string& end) {
    return s.size() >= end.size() && s.compare(s.size() - end.size(), end.size(), end) == 0;
}

bool PlainBox(const qftool::RgbaImage& image) {
    std::set<uint32_t> seen;
    for (size_t i = 0; i + 3 < image.rgba.size(); i += 4) {
        if (image.rgba[i + 3] != 255) return false;
        seen.insert(static_cast<uint32_t>(image.rgba[i]) << 16 | image.rgba[i + 1] << 8 |
                    image.rgba[i + 2]);
    }
    return seen.size() <= 2;
}

TEST(SampleArt, EverySharedSpriteAndHiddenTargetIsDrawn) {
    // A meter's thinnest step and the interface holder are pictures of a few pixels.
    constexpr int kSmall = 8;
    int pictures = 0;
    for (const fs::directory_entry& file : fs::directory_iterator(QF_DATA_DIR)) {
        const std::string archive = file.path().filename().string();
        const bool shared = archive == "global.pak" || archive == "language.pak";
        if (!shared && !EndsWith(archive, ".PAK")) continue;
        const std::vector<uint8_t> bytes = qftool::ReadBytes(file.path().string());
        for (const qftool::PakListing& l : qftool::ReadPakDirectory(bytes)) {
            if (!EndsWith(l.name, ".SPR")) continue;
            if (!shared && l.name.rfind("SECRET\\", 0) != 0) continue;
            SCOPED_TRACE(archive + " " + l.name);
            ASSERT_GT(l.size, 0u) << "a placeholder entry";
            const std::vector<uint8_t> entry(bytes.begin() + l.offset,
                                             bytes.begin() + l.offset + l.size);
            const qftool::RgbaImage image = qftool::ReadSpr(entry, 0);
            ASSERT_GT(image.width, 0);
            ASSERT_GT(image.height, 0);
            ++pictures;
            if (image.width < kSmall || image.height < kSmall) continue;
            EXPECT_FALSE(PlainBox(image)) << "a plain box";
        }
    }
    EXPECT_GT(pictures, 400);
}

}  // namespace
