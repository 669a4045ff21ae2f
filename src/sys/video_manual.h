// Test-only controls of sys/video: what a test sets and reads on the null back end, and the
// real back end's windows made without the game and its device-reset signal. Not for the game.
#pragma once

#include <cstdint>
#include <vector>

#include "sys/video.h"

struct SDL_Window;

namespace sys {

enum class VideoFault {
    OpenDevice,
    SetMode,
    PrimarySurface,
    VideoMemory,
    SystemMemory,
    Clipper,
    Fill,
    Lock,
    Unlock,
    Restore,
    PresentLost,
    StillDrawing,
    Count
};
// Back to the default: one device with 640 x 480 and 800 x 600 in 565 at 60 Hz, a 16-bit
// 1920 x 1080 desktop probing 0xFFFF, everything succeeding, vertical blank at 60 Hz of the
// manual clock's counter, the chosen pixel kernels.
void NullVideoReset();
void NullVideoSetDevices(int count);
void NullVideoClearModes(int device);
void NullVideoAddMode(int device, const VideoMode& mode);
void NullVideoSetDesktop(int width, int height, int bpp, uint32_t probeValue);
void NullVideoSetCooperativeLevel(int result);
// The display changed: a windowed display answers wrong mode until it is created again.
void NullVideoDisplayChanged();
// After `after` good uses, the next count uses of the step fail with result (still drawing:
// count blits answer it).
void NullVideoInjectFault(VideoFault fault, int result, int count, int after = 0);
// Vertical blank: period in counter ticks (0: not available) and how many nanoseconds each
// poll moves the manual clock on (sys/timer).
void NullVideoSetVerticalBlank(int64_t periodTicks, int64_t pollStepNs);
// The counter the vertical blank runs on (sys::ReadTimeStampCounter).
uint64_t NullVideoClock();
void NullVideoAdvanceClock(int64_t ns);
struct NullVideoRecord {
    int presents = 0, restores = 0, primaryCreations = 0, modeSets = 0, modeRestores = 0;
    int filmPresents = 0;
    int deviceOpens = 0, deviceCloses = 0, liveSurfaces = 0;
    bool fullScreen = false, primary = false, device = false, clipper = false;
    int windowX = 0, windowY = 0, windowW = 0, windowH = 0;
};
const NullVideoRecord& NullVideoState();
// What the last present showed, row by row.
const std::vector<uint16_t>& NullVideoFrontBuffer();
int NullVideoFrontWidth();
int NullVideoFrontHeight();
// The window was exposed: a film must present its picture again.
void NullVideoInvalidate();
// The pixel (x, y) of the last film picture presented, as RGB; false outside it, before any and
// after a black present.
bool NullVideoFilmPixel(int x, int y, uint8_t rgb[3]);

// The pixel kernels of blits and covers: the processor's widest (the default), or the base
// instruction set's, so that a test checks both on any machine.
enum class VideoKernels { Chosen, Base };
void VideoSetKernels(VideoKernels kernels);

// --- Real back end ---------------------------------------------------------------------------
// A window of the real back end for tests that run without the game window.
SDL_Window* VideoCreateTestWindow(int width, int height);
void VideoDestroyTestWindow(SDL_Window* window);
void VideoSetTestWindowSize(SDL_Window* window, int width, int height);
// What the system sends when the renderer loses its device.
void VideoPushDeviceReset();
// How the view reaches the window, for tests of both ways in one process: Auto is what the game
// does (QF_PRESENT, else what the renderer runs on), the others force one from the next making of
// the display on.
enum class VideoPresentPath { Auto, Texture, Surface };
void VideoSetPresentPath(VideoPresentPath path);
// Whether the display presents through the window's surface now.
bool VideoOnSurfacePath();

}  // namespace sys
