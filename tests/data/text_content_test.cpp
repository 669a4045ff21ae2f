// The sample fonts and text pictures pass the checks the game runs when it loads them, fit
// their buffers and grow with their numbers.
#include <gtest/gtest.h>

#include <algorithm>
#include <cstdio>
#include <filesystem>
#include <string>
#include <utility>
#include <vector>

#include "common/build_paths.h"
#include "frontend/game_hud.h"
#include "frontend/menu_text.h"
#include "graphics/outlined_text.h"
#include "platform/setup_state.h"
#include "qftool/pak_tool.h"

namespace {

namespace fs = std::filesystem;

struct Archive {
    std::vector<uint8_t> bytes;
    std::vector<qftool::PakListing> listing;
    explicit Archive(const char* name)
        : bytes(qftool::ReadBytes((fs::path(build_paths::kDataDir) / name).string())) {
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

// The local score as the HUD lays it out with the sample's score fonts: a seven-digit score,
// through a whole flash (the pulse up to the family's largest font and back), keeps every
// pixel of its digits inside the view at both screen sizes, and its resting digits read at a
// glance.
TEST(SampleText, TheHudScoreAtItsLargestStaysInsideTheView) {
    const Archive global("global.pak");
    for (int n = 0; n < kFontsPerTable; ++n) {
        const std::string name = "L" + std::to_string(n + 1) + ".FNT";
        const std::vector<uint8_t> font = global.Entry(name);
        ASSERT_FALSE(font.empty()) << name;
        ASSERT_LE(font.size(), FontsL[n].size()) << name;
        std::copy(font.begin(), font.end(), FontsL[n].begin());
    }
    constexpr int kLargest = 9999995;
    constexpr int kRateWindow = 75, kRatePoints = 100;
    for (const auto& [w, h] : {std::pair{640, 480}, std::pair{800, 600}}) {
        SCOPED_TRACE(std::to_string(w) + " x " + std::to_string(h));
        ResetGameHudState();
        GameHud::Open(w, h, FontTable(&FontsL), FontTable(&FontsL), FontTable(&FontsL), 1, "0:00",
                      kRateWindow, kRatePoints, kRateWindow, kRatePoints);
        GameHud::SetScore(kLargest, kRatePoints, 0);
        const MenuText& score = HudData.scoreTexts[0];
        ASSERT_NE(std::string(score.fullText).find(std::to_string(kLargest)), std::string::npos);
        // Pixels of the digits, drawn where the element stands, on a canvas with a wide margin.
        constexpr int kMargin = 200;
        const int cw = w + 2 * kMargin, ch = h + 2 * kMargin;
        int largestFont = 0, restingHeight = 0;
        for (int step = 0; step < 120; ++step) {
            SCOPED_TRACE("step " + std::to_string(step));
            std::vector<uint16_t> canvas(static_cast<size_t>(cw) * ch, 0);
            OutlinedTextDraw(2, 3, score.fontTable.At(score.currentFont), score.x + kMargin,
                             score.y + kMargin, cw, ch, canvas.data(), score.fullText);
            int top = ch, bottom = -1, left = cw, right = -1;
            for (int y = 0; y < ch; ++y)
                for (int x = 0; x < cw; ++x)
                    if (canvas[static_cast<size_t>(y) * cw + x] != 0) {
                        top = std::min(top, y - kMargin);
                        bottom = std::max(bottom, y - kMargin);
                        left = std::min(left, x - kMargin);
                        right = std::max(right, x - kMargin);
                    }
            ASSERT_GE(bottom, 0);
            EXPECT_GE(top, 0);
            EXPECT_GE(left, 0);
            EXPECT_LT(right, w);
            // Clear of the second player's name row below it.
            EXPECT_LT(bottom, 56 - 6 + 18);
            largestFont = std::max(largestFont, score.currentFont);
            if (step == 119) restingHeight = bottom - top + 1;
            GameHud::Update();
        }
        EXPECT_EQ(largestFont, kMenuFontMax) << "the flash reaches the largest font";
        EXPECT_EQ(score.currentFont, 0);
        // The resting digits stand tall enough to read at a glance.
        EXPECT_GE(restingHeight, 20);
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

// The statistics rows: each label picture stands as tall as the values beside it, which the
// screen writes in font A4 (font word 0x333), so label and value read as one row.
TEST(SampleText, TheStatisticsLabelsAreAsTallAsTheirValues) {
    const Archive language("language.pak");
    const std::vector<uint8_t> font = language.Entry("A4.FNT");
    ASSERT_FALSE(font.empty());
    int valueWidth = 0, valueHeight = 0;
    OutlinedTextMeasure(&valueWidth, &valueHeight, OutlinedFont{font.data()}, "100%");
    for (int id = 91; id <= 96; ++id) {
        const std::string name = "PIC\\ID0" + std::to_string(id) + ".PIC";
        SCOPED_TRACE(name);
        const std::vector<uint8_t> picture = language.Entry(name);
        ASSERT_FALSE(picture.empty());
        int w = 0, h = 0;
        OutlinedGlyphSize(&w, &h, TextPicture{picture.data()});
        EXPECT_NEAR(h, valueHeight, valueHeight / 4);
    }
}

}  // namespace
