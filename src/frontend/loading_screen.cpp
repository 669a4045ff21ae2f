/*
 * Animates the loading screen, where a runner follows a hen above a row of eggs that hatch with
 * the progress, and also paints gauge bars into pixel buffers. Start sets up the pictures and
 * counters in one shared state, Animate steps them and Draw paints them. Finish only requests the
 * end: the runner completes its lap, the logo and caption leave, and the done event goes out once
 * the caption is no longer visible. The gauge bars do not use that state: Build fixes size, buffer
 * and colours, and Fill repaints the bar for a percentage.
 */
#include "frontend/loading_screen.h"

#include <cmath>
#include <cstdint>

#include "game/level_start.h"
#include "graphics/pixel_kernels.h"

LoadingScreenState Loading;

namespace {

// HUD sprite numbers of the screen's pictures.
constexpr int kRunnerPicture = 202;
constexpr int kRunnerFrames = 16;
constexpr int kLogoPicture = 218;
constexpr int kHenRunPicture = 219;
constexpr int kHenRunFrames = 12;
constexpr int kHenJumpPicture = 231;
constexpr int kEggPicture = 239;
constexpr int kEggLastFrame = 9;

constexpr int kStartX = -320;
constexpr int kGroundAboveBottom = 215;
constexpr int kHenLead = 200;  // the hen runs this far ahead of the runner
constexpr int kHenAboveGround = 40;
constexpr int kLapBeyondScreen = 200;  // the runner turns back this far past the right edge
constexpr int kRunnerStep = 9;
constexpr int kHenRunStep = 3;
constexpr int kHenJumpStep = 6;
constexpr int kHenFinishBoost = 3;
constexpr int kRunnerShotFrame = 5;   // the runner fires, the hen jumps
constexpr int kRunnerLandFrame = 12;  // the hen lands
constexpr int kHenLandFrame = 5;
constexpr int kHenJumpHeight = 8;
constexpr int kRunnerEvery = 3;  // runner steps come every third count
constexpr int kDropStep = 3;
constexpr int kDropMax = 64;
constexpr int kCellRowFromGround = 140;
constexpr int kEggRowFromGround = 184;

constexpr uint32_t kPictureFlags = 0x800;
constexpr uint32_t kLogoFlags = 0x60000844;     // from above, centred, fast
constexpr uint32_t kCaptionFlags = 0x6AAC0014;  // from the left, centred, pulses and glow
constexpr uint32_t kCaptionFonts = 0x333;
constexpr int kCaptionY = 185;
constexpr int kCaptionSpeed = 10 << 16;
constexpr uint32_t kCaptionOutlineGlow = 0x216000;
constexpr int kLogoTargetY = 10;

// The largest screen is 800 pixels wide.
static_assert(800 / kLoadingCellWidth + 1 <= kLoadingCellMax, "the egg row fits its cells");

LoadingScreen::Fields S;

bool Visible(const MenuImage& image) {
    return (image.flags & kMenuVisible) != 0;
}

void Send(int code) {
    if (S.onEvent) S.onEvent(code);
}

// Before the finish the hen steps on every second count, by 3 pixels when running and 6 in a jump.
// Finishing makes the step 6 + 3 = 9, the same as the runner's, and both then step on every count,
// so the gap between them holds.
void StepHen() {
    MenuImage& hen = S.hen;
    if (S.jump || S.finishing) {
        // Run and jump share this counter but have their own frame lists, so it is wrapped to the
        // current list before it picks a picture.
        S.henFrame %= static_cast<int>(kHenJumpFrames.size());
        hen.x += kHenJumpStep + kHenFinishBoost * S.finishing;
        hen.SetPicture(kHenJumpPicture + kHenJumpFrames[S.henFrame], 0);
    } else {
        S.henFrame %= kHenRunFrames;
        hen.x += kHenRunStep;
        hen.SetPicture(kHenRunPicture + S.henFrame, 0);
    }
    S.henFrame += 1;
}

void StepRunner() {
    MenuImage& runner = S.runner;
    S.runnerFrame %= kRunnerFrames;
    runner.x += kRunnerStep;
    runner.SetPicture(kRunnerPicture + S.runnerFrame, 0);
    S.runnerFrame += 1;
    // On a 640 pixel wide screen the runner turns back once x passes 840: from -320 that takes 129
    // steps of 9, ending at 841. The hen is put back along with it, which restores the lead of 200
    // whatever the gap has become.
    if (runner.x > S.screenWidth + kLapBeyondScreen) {
        runner.x = S.startX;
        S.hen.x = S.startX + kHenLead;
        // A requested finish takes effect only here, at the end of a lap, so both figures run out
        // past the right edge before they are hidden.
        if (S.finishing) {
            runner.flags &= ~kMenuVisible;
            S.hen.flags &= ~kMenuVisible;
            S.logo.flags |= kMenuOutUp;
            S.caption.flags |= kMenuOutRight;
        } else {
            runner.flags |= kMenuVisible;
            S.hen.flags |= kMenuVisible;
        }
    }
    // The frame was already counted up, so 5 means the fifth picture has just been set. The hen
    // rises 8 pixels here and comes down by the same 8 at count 12; unequal amounts would make it
    // drift with each cycle of 16.
    if (S.runnerFrame == kRunnerShotFrame) {
        S.jump = 1;
        S.henFrame = 0;
        S.hen.y -= kHenJumpHeight;
        // A hidden runner goes on through its cycle, so the shot is sent only while the runner is
        // visible.
        if (Visible(runner)) Send(kLoadingEventShot);
    }
    if (S.runnerFrame == kRunnerLandFrame) {
        S.hen.y += kHenJumpHeight;
        S.henFrame = kHenLandFrame;
        S.jump = 0;
    }
}

}  // namespace

const LoadingScreen::Fields& LoadingScreen::State() {
    return S;
}

// Start only adds to the start count, which is kept apart from the screen's fields; this call sets
// both back.
void ResetLoadingScreenState() {
    Loading = LoadingScreenState{};
    S = LoadingScreen::Fields{};
}

void LoadingScreen::Start(int width, int height, const FontTable& fonts, const char* text,
                          LoadingEventFn onEvent) {
    Loading.LoadingScreenStarts += 1;
    S.screenWidth = width;
    S.screenHeight = height;
    S.fonts = fonts;
    S.onEvent = onEvent;
    // The extra cell covers the strip that remains at the right when the width is no multiple of
    // the cell width.
    S.cellCount = width / kLoadingCellWidth + 1;
    S.frameCounter = S.jump = S.runnerFrame = S.henFrame = S.finishing = S.progress = S.drop = 0;
    S.startX = kStartX;
    S.groundY = height - kGroundAboveBottom;
    S.cells.fill(0);

    MenuText& caption = S.caption;
    caption.Init(width, height);
    caption.ShowFormatted(0, kCaptionY, kCaptionFlags, 1, 0, kCaptionFonts, fonts, "%s",
                          text ? text : "");
    caption.SetSpeed(kCaptionSpeed, 0);
    caption.packedOutline = kCaptionOutlineGlow;
    caption.edgeBlending = 1;

    S.runner.Init(width, height);
    S.runner.SetMargins(200, 90);
    S.runner.Show(S.startX, S.groundY, kPictureFlags, kRunnerPicture);

    S.hen.Init(width, height);
    S.hen.SetMargins(200, 90);
    S.hen.mirrored = 1;
    S.hen.Show(S.startX + kHenLead, S.groundY - kHenAboveGround, kPictureFlags, kHenRunPicture);

    S.cell.Init(width, height);
    S.cell.Show(0, S.groundY + kCellRowFromGround, kPictureFlags, kEggPicture);

    S.logo.Init(width, height);
    S.logo.SetMargins(120, 90);
    S.logo.SetTarget(0, kLogoTargetY, 0, 0);
    S.logo.Show(S.startX, S.groundY, kLogoFlags, kLogoPicture);

    // The counter becomes 1 here, which is neither even nor a multiple of 3, so this first call
    // steps neither hen nor runner and only updates the pictures.
    Animate();
}

// Starts hatching the leading share of the cells: with 20 cells, 50 percent marks cells 0 to 9.
// Only cells still at 0 are touched, so a repeated call does not restart an egg and a lower
// percentage takes none back. Values above 100 are ignored, and 0 or less marks nothing.
void LoadingScreen::SetProgress(int percent) {
    if (percent > 100) return;
    S.progress = percent;
    const int hatched = percent > 0 ? percent * S.cellCount / 100 : 0;
    for (int i = 0; i < hatched && i < kLoadingCellMax; ++i)
        if (S.cells[i] == 0) S.cells[i] = 1;
}

void LoadingScreen::Finish() {
    // Nothing to wait for when no screen was started.
    if (S.onEvent == nullptr) {
        LevelStart.LoadingScreenDone = 1;
        return;
    }
    S.finishing = 1;
}

void LoadingScreen::Animate() {
    S.frameCounter += 1;
    const bool even = S.frameCounter % 2 == 0;
    if (even || S.finishing) StepHen();
    if (S.frameCounter % kRunnerEvery == 0 || S.finishing) StepRunner();
    // This reads the caption's flag as the previous Update left it. The event is sent again on
    // each further call until Start or a reset clears finishing, so the receiver must cope with
    // repeats.
    if (S.finishing && !(S.caption.flags & kMenuVisible)) Send(kLoadingEventDone);
    S.hen.Update();
    S.logo.Update();
    S.caption.Update();
    S.runner.Update();
    // A cell marked 1 grows by one on each even count and stops at 9, eight steps later. A cell at
    // 0 waits for SetProgress.
    if (even)
        for (int i = 0; i < S.cellCount && i < kLoadingCellMax; ++i) {
            uint8_t& c = S.cells[i];
            if (c >= 1 && c < kEggLastFrame) c = static_cast<uint8_t>(c + 1);
        }
}

void LoadingScreen::Draw() {
    S.hen.Draw();
    S.logo.Draw();
    S.caption.Draw();
    S.runner.Draw();
    // The egg row sinks only after the finishing lap has hidden the runner. The offset grows per
    // Draw, not per Animate: 22 draws bring it to 66, the first multiple of 3 that is not below
    // 64.
    if (S.finishing && !Visible(S.runner) && S.drop < kDropMax) S.drop += kDropStep;
    // One picture object serves the whole row, so it is set up afresh for each cell. Cell values 0
    // to 9 select pictures 239 to 248.
    for (int i = 0; i < S.cellCount && i < kLoadingCellMax; ++i) {
        S.cell.Init(S.screenWidth, S.screenHeight);
        S.cell.Show(kLoadingCellWidth * i + 1, S.groundY + kEggRowFromGround + S.drop,
                    kPictureFlags, kEggPicture + S.cells[i]);
        S.cell.Draw();
    }
}

int LoadingScreen::RunnerX() {
    return S.runner.x;
}

// --- Gauge bars -----------------------------------------------------------------------------

void GaugeBar::Build(int w, int h, uint16_t* buffer, int percent) {
    // The buffer remains the caller's and later Fill calls paint into it, so it must stay valid as
    // long as the bar is used. It needs room for the image header and (w + 2) x (h + 2) pixels,
    // the 2 being the frame: a 100 x 8 bar is stored as 102 x 10.
    width = w;
    height = h;
    pixels = buffer;
    if (pixels == nullptr || w < 0 || h < 0) return;
    pixels[0] = static_cast<uint16_t>(w + 2);
    pixels[1] = static_cast<uint16_t>(h + 2);
    hueStep = 2.0f;
    hueAccumulator = 2.0f;
    size_t n = 0;
    // The hues run 2, 4 and so on up to 198, which makes 99 colours at most; the second test stops
    // earlier if the table is shorter.
    while (static_cast<int>(hueAccumulator) < 200 && n < colourTable.size()) {
        const uint32_t hue = static_cast<uint32_t>(static_cast<int>(hueAccumulator));
        HsvToRgb565(hue << 16 | 0x6464u, &colourTable[n]);
        n += 1;
        hueAccumulator += hueStep;
    }
    lastColourIndex = kGaugeColourCount - 1;
    Fill(percent);
}

void GaugeBar::Fill(int percent) {
    if (pixels == nullptr || width < 0 || height < 0) return;
    const int rowLength = width + 2;
    uint16_t* p = Image16Pixels(pixels);
    for (int x = 0; x < rowLength; ++x) {
        p[x] = kGaugeFramePixel;
        p[static_cast<size_t>(height + 1) * rowLength + x] = kGaugeFramePixel;
    }
    for (int y = 0; y < height + 2; ++y) {
        p[static_cast<size_t>(y) * rowLength] = kGaugeFramePixel;
        p[static_cast<size_t>(y) * rowLength + width + 1] = kGaugeFramePixel;
    }
    // Each column moves c entries along the colour table. As n is about width * b, c comes to
    // about 98 / width: at width 100, both 50 and 100 percent give 0.98, so a column keeps its
    // colour while the bar grows.
    const float b = static_cast<float>(percent) / 100.0f;
    // In 64 bits: any int percentage gives a column count (above 100 the bar is full).
    const int64_t n = static_cast<int64_t>(static_cast<float>(width) * b);
    // With no filled column there is no colour step: the bar is empty.
    const float c = n > 0 ? b * 98.0f / static_cast<float>(n) : 0.0f;
    for (int r = 0; r < height; ++r) {
        uint16_t* row = p + static_cast<size_t>(r + 1) * rowLength + 1;
        float a = c;
        for (int j = 0; j < width; ++j) {
            // A negative percentage, or one too small for a whole column, such as 1 percent of
            // width 50, leaves n at 0 or below and the row empty.
            if (n <= 0 || j > n) {
                row[j] = kGaugeEmptyPixel;
            } else {
                int index = static_cast<int>(a);
                // Float accumulation may step just past the last colour at the last column.
                if (index > lastColourIndex) index = lastColourIndex;
                if (index < 0) index = 0;
                row[j] = colourTable[index];
            }
            a += c;
        }
    }
}
