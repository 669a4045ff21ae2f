// The play scene of every sample level draws the whole view, wherever the camera can go and
// wherever the drifting layers wander. The game never clears the view between frames: a pixel
// that no layer covers keeps what an earlier frame left there, and a new display (Alt+Enter)
// starts from black, so such a gap shows up as a band the moment the display is made again.
#include "data/sample_play_fixture.h"
#include "game/scene_drawing.h"

namespace {

struct SampleLevel {
    const char* base;
    int number;
};
constexpr SampleLevel kLevels[] = {{"LEVEL05", 5},  {"LEVEL06", 6}, {"level07", 7},
                                   {"level08", 8},  {"level09", 9}, {"level10", 10},
                                   {"level21", 21}, {"level12", 12}};

struct Resolution {
    int width, height;
};
constexpr Resolution kResolutions[] = {{640, 480}, {800, 600}};

// Offsets a layer's drift reaches: from below its own width to the right bound of the drift.
constexpr int kDriftRightBound = 900;
constexpr int kDriftSamples = 6;

// Two frames drawn over two different fills: where they differ, nothing drew the pixel.
constexpr uint16_t kFillA = 0x0821;
constexpr uint16_t kFillB = 0xF7BE;

// A frame of the play scene over a view filled with `fill`, as the view then stands.
std::vector<uint16_t> FrameOver(uint16_t fill) {
    if (!Video.RenderTargetPixels) LockRenderTarget();
    if (!Video.RenderTargetPixels) return {};
    for (int y = 0; y < Startup.ScreenHeight; ++y)
        std::fill_n(Video.RenderTargetPixels +
                        static_cast<size_t>(Video.ViewOffsetY + y) * Video.RenderTargetPitch +
                        Video.ViewOffsetX,
                    Startup.ScreenWidth, fill);
    DrawPlayScene();
    if (!Video.RenderTargetPixels) LockRenderTarget();
    std::vector<uint16_t> view(static_cast<size_t>(Startup.ScreenWidth) * Startup.ScreenHeight);
    if (!Video.RenderTargetPixels) return {};
    for (int y = 0; y < Startup.ScreenHeight; ++y)
        std::copy_n(Video.RenderTargetPixels +
                        static_cast<size_t>(Video.ViewOffsetY + y) * Video.RenderTargetPitch +
                        Video.ViewOffsetX,
                    Startup.ScreenWidth,
                    view.begin() + static_cast<ptrdiff_t>(y) * Startup.ScreenWidth);
    return view;
}

struct Gap {
    int pixels = 0;
    int firstX = -1, firstY = -1;
};

Gap UndrawnPixels() {
    FrameOver(kFillA);  // the same alpha redraw decision for both frames below
    const std::vector<uint16_t> a = FrameOver(kFillA);
    const std::vector<uint16_t> b = FrameOver(kFillB);
    Gap gap;
    if (a.empty() || a.size() != b.size()) {
        gap.pixels = -1;
        return gap;
    }
    for (size_t i = 0; i < a.size(); ++i) {
        if (a[i] == b[i]) continue;
        if (gap.pixels++ == 0) {
            gap.firstX = static_cast<int>(i % static_cast<size_t>(Startup.ScreenWidth));
            gap.firstY = static_cast<int>(i / static_cast<size_t>(Startup.ScreenWidth));
        }
    }
    return gap;
}

// Steps the camera the one way until it stops (its bounds, or the boss level's field).
float MainScrollX() {
    return LayerTables.LevelLayers[LayerTables.MainLayer].scrollX;
}
float MainScrollY() {
    return LayerTables.LevelLayers[LayerTables.MainLayer].scrollY;
}
void CameraToBound(void (*step)(), float (*scroll)()) {
    for (int i = 0; i < 5000; ++i) {
        const float before = scroll();
        step();
        if (scroll() == before) return;
    }
}

bool Drifts(const LevelLayer& layer) {
    return layer.sky != 0 || layer.cloud != 0;
}

}  // namespace

class SampleViewTest : public SamplePlayTest {};

TEST_F(SampleViewTest, EveryLevelDrawsTheWholeViewWhereverTheCameraAndTheDriftTakeIt) {
    for (const Resolution& r : kResolutions) {
        Startup.ScreenWidth = r.width;
        Startup.ScreenHeight = r.height;
        OpenNullDisplay();
        // Where start-up puts the view in the work surface.
        Video.ViewOffsetX = (1024 - Startup.ScreenWidth) / 2;
        Video.ViewOffsetY = (1024 - Startup.ScreenHeight) / 2;
        for (const SampleLevel& level : kLevels) {
            SCOPED_TRACE(std::string(level.base) + " at " + std::to_string(r.width));
            StartSampleLevel(level.base, level.number, 0);
            ASSERT_GE(LayerTables.MainLayer, 0);
            const int layers = std::clamp(LayerTables.LayerCount, 0, kLevelLayerCount);
            struct Corner {
                void (*x)();
                void (*y)();
                const char* name;
            };
            const Corner corners[] = {{ScrollCameraLeft, ScrollCameraUp, "left top"},
                                      {ScrollCameraLeft, ScrollCameraDown, "left bottom"},
                                      {ScrollCameraRight, ScrollCameraUp, "right top"},
                                      {ScrollCameraRight, ScrollCameraDown, "right bottom"}};
            for (const Corner& c : corners) {
                CameraToBound(c.x, MainScrollX);
                CameraToBound(c.y, MainScrollY);
                std::vector<int> drifting;
                for (int i = 0; i < layers; ++i)
                    if (Drifts(LayerTables.LevelLayers[i])) drifting.push_back(i);
                const int samples = drifting.empty() ? 1 : kDriftSamples + 1;
                for (int s = 0; s < samples; ++s) {
                    for (int i : drifting) {
                        LevelLayer& l = LayerTables.LevelLayers[i];
                        const int low = -l.imageWidth - 10;
                        l.offsetX = low + (kDriftRightBound - low) * s / kDriftSamples;
                    }
                    const Gap gap = UndrawnPixels();
                    EXPECT_EQ(gap.pixels, 0)
                        << c.name << ", drift sample " << s << ": first undrawn pixel at ("
                        << gap.firstX << ", " << gap.firstY << ")";
                }
            }
            ResetLevelData();
        }
    }
}
