// The level flow as a player meets it: the intro, the loading screen and the main menu over
// the live menu scene, seen in a screenshot.
#include <gtest/gtest.h>

#include <algorithm>
#include <cstdint>
#include <filesystem>
#include <fstream>
#include <iterator>
#include <set>
#include <string>
#include <vector>

#include "game_process.h"
#include "qftool/art.h"
#include "qftool/image_writers.h"

using namespace e2e;

namespace {

// The trace lines of the flow, in order.
std::vector<std::string> FlowSteps(const std::vector<std::string>& lines) {
    std::vector<std::string> steps;
    for (const std::string& l : lines)
        if (l.rfind("flow ", 0) == 0) steps.push_back(l.substr(5));
    return steps;
}

// A 24-bit bottom-up BMP as the game's RGB565 pixels, rows top-down.
std::vector<uint16_t> ReadScreenshot(const fs::path& path, int* width, int* height) {
    std::ifstream in(path, std::ios::binary);
    const std::vector<uint8_t> bytes((std::istreambuf_iterator<char>(in)), {});
    if (bytes.size() < 54 || bytes[0] != 'B' || bytes[1] != 'M') return {};
    const auto u32 = [&](size_t at) {
        return static_cast<int>(bytes[at] | bytes[at + 1] << 8 | bytes[at + 2] << 16 |
                                bytes[at + 3] << 24);
    };
    *width = u32(18);
    *height = u32(22);
    const size_t row = (static_cast<size_t>(*width) * 3 + 3) / 4 * 4;
    if (*width <= 0 || *height <= 0 || bytes.size() < 54 + row * static_cast<size_t>(*height))
        return {};
    std::vector<uint16_t> pixels(static_cast<size_t>(*width) * static_cast<size_t>(*height));
    for (int y = 0; y < *height; ++y) {
        const uint8_t* p = bytes.data() + 54 + row * static_cast<size_t>(*height - 1 - y);
        for (int x = 0; x < *width; ++x, p += 3)
            pixels[static_cast<size_t>(y) * static_cast<size_t>(*width) + static_cast<size_t>(x)] =
                static_cast<uint16_t>((p[2] >> 3) << 11 | (p[1] >> 2) << 5 | p[0] >> 3);
    }
    return pixels;
}

// Every colour of a layer drawing of the menu scene, as the game shows it.
std::set<uint16_t> LayerColours(const std::string& shape, const std::vector<std::string>& params) {
    const qftool::RgbaImage image = qftool::DrawArt(shape, qftool::ParseArtParams(params));
    std::set<uint16_t> colours;
    for (int y = 0; y < image.height; ++y)
        for (int x = 0; x < image.width; ++x) {
            const uint16_t c = qftool::PixelRgb565(image.At(x, y));
            if (c != 0) colours.insert(c);
        }
    return colours;
}

TEST_F(GameTest, TheIntroLeadsThroughTheLoadingScreenToTheMainMenuOverTheMenuScene) {
    game_.Start(dir_, "300 keydown F12\n302 keyup F12\n340 quit\n");
    EXPECT_EQ(game_.Wait(kRunTimeout), 0);
    const std::string& out = game_.Output();
    EXPECT_EQ(out.find("I/O Error"), std::string::npos) << out;
    EXPECT_EQ(out.find("fatal content error"), std::string::npos) << out;

    // No film in the sample data: both count as ended at once.
    const std::vector<std::string> want = {"intro done", "loading screen", "level level12 loaded",
                                           "main menu"};
    EXPECT_EQ(FlowSteps(game_.TraceLines()), want);

    int width = 0, height = 0;
    fs::path shotPath;
    for (const auto& item : fs::directory_iterator(dir_))
        if (item.path().extension() == ".BMP") shotPath = item.path();
    ASSERT_FALSE(shotPath.empty()) << out;
    const std::vector<uint16_t> shot = ReadScreenshot(shotPath, &width, &height);
    ASSERT_FALSE(shot.empty()) << out;
    ASSERT_EQ(width, 640);
    ASSERT_EQ(height, 480);
    const std::set<uint16_t> distinct(shot.begin(), shot.end());
    EXPECT_GT(distinct.size(), 20u) << "a blank or flat screen";

    // The sky fills the top of the scene, the meadow and the trees its bottom: most points of
    // each band show colours of those layers (hens, the mascot and the menu cover a few).
    const std::set<uint16_t> sky = LayerColours("sky", {"width=896", "height=640"});
    std::set<uint16_t> ground =
        LayerColours("hills", {"width=1136", "height=170", "seed=9", "colour=7DC24B"});
    const std::set<uint16_t> trees =
        LayerColours("trees", {"width=1376", "height=260", "count=4", "seed=8"});
    ground.insert(trees.begin(), trees.end());
    ground.insert(sky.begin(), sky.end());
    int skyHits = 0, groundHits = 0, points = 0;
    for (int x = 20; x < 640; x += 60) {
        points += 1;
        skyHits += sky.count(shot[static_cast<size_t>(10) * 640 + static_cast<size_t>(x)]) ? 1 : 0;
        groundHits +=
            ground.count(shot[static_cast<size_t>(430) * 640 + static_cast<size_t>(x)]) ? 1 : 0;
    }
    EXPECT_GE(skyHits, points - 2) << skyHits << " of " << points;
    EXPECT_GE(groundHits, points - 3) << groundHits << " of " << points;
}

}  // namespace
