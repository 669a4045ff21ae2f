// The sample fonts and text pictures pass the checks the game runs when it loads them, fit
// their buffers and grow with their numbers.
#include <gtest/gtest.h>

#include <cstdio>
#include <filesystem>
#include <string>
#include <vector>

#include "graphics/outlined_text.h"
#include "platform/startup.h"
#include "qftool/pak_tool.h"

namespace {

namespace fs = std::filesystem;

struct Archive {
    std::vector<uint8_t> bytes;
    std::vector<qftool::PakListing> listing;
    explicit Archive(const char* name)
        : bytes(qftool::ReadBytes((fs::path(QF_DATA_DIR) / name).string())) {
        listing = qftool::ReadPakDirectory(bytes);
    }
    std::vector<uint8_t> Entry(const std::string& name) const {
        for (const qftool::PakListing& l : listing)
            if (l.name == name)
                return {bytes.begin() + l.offset, bytes.begin() + l.offset + l.size};
        return {};
    }
};

TEST(SampleText, FontsPassTheCheckFitTheirBuffersAndGrow) {
    const Archive language("language.pak"), global("global.pak");
    struct Family {
        const Archive& archive;
        const char* format;
        size_t limit;
    };
    const Family families[] = {{language, "A%d.FNT", kFontSizeA},
                               {global, "L%d.FNT", kFontSizeL},
                               {global, "SL%d.FNT", kFontSizeSL}};
    for (const Family& f : families) {
        int lastHeight = 0;
        for (int n = 1; n <= kFontsPerTable; ++n) {
            char name[16];
            std::snprintf(name, sizeof name, f.format, n);
            SCOPED_TRACE(name);
            const std::vector<uint8_t> font = f.archive.Entry(name);
            ASSERT_FALSE(font.empty());
            EXPECT_LE(font.size(), f.limit);
            ASSERT_EQ(CheckOutlinedFont(font.data(), font.size()), 0);
            int w = 0, h = 0;
            OutlinedTextMeasure(&w, &h, OutlinedFont{font.data()}, "Quillfray 2");
            EXPECT_GT(w, 0);
            EXPECT_GT(h, lastHeight);
            lastHeight = h;
        }
    }
}

TEST(SampleText, EveryTextPicturePassesTheCheck) {
    const Archive language("language.pak");
    for (int n = 0; n <= 109; ++n) {
        char name[24];
        std::snprintf(name, sizeof name, "PIC\\ID%03d.PIC", n);
        SCOPED_TRACE(name);
        const std::vector<uint8_t> picture = language.Entry(name);
        ASSERT_FALSE(picture.empty());
        EXPECT_EQ(CheckGlyphRecord(picture.data(), picture.size()), 0);
        int w = 0, h = 0;
        OutlinedGlyphSize(&w, &h, TextPicture{picture.data()});
        EXPECT_GT(w, 2);
        EXPECT_GT(h, 2);
    }
}

}  // namespace
