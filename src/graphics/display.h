// The display: device and mode choice, windowed or full screen, the 1024 x 1024 work surface,
// presenting, the render-target lock, error texts and debug text.
#pragma once

#include <array>
#include <cstdint>

#include "platform/display_state.h"
#include "sys/video.h"

using SurfaceReloadFn = void (*)();
using PostPresentFn = void (*)();

constexpr int kMaxDisplayDevices = 4;
constexpr int kMaxDisplayModes = 64;

struct DisplayModeInfo {
    int width = 0;
    int height = 0;
    int bpp = 0;
    int refresh = 0;
    uint32_t redMask = 0;
    uint32_t greenMask = 0;
    uint32_t blueMask = 0;
};

struct DisplayDeviceRecord {
    std::array<uint8_t, 16> guid{};  // all zero for the primary display driver
    int modeCount = 0;
    std::array<DisplayModeInfo, kMaxDisplayModes> modes{};
};

extern std::array<DisplayDeviceRecord, kMaxDisplayDevices> DisplayDevice;
extern int DeviceCount;
extern int DesktopBpp;
extern int DesktopWidth;
extern int DesktopHeight;
extern uint16_t DesktopFormat;
// DisplayModeFlags (kWindowed or kFullScreen), DisplayBpp and DisplayCreated stand in
// platform/display_state.h.
extern int DisplayWidth;
extern int DisplayHeight;
extern int WorkWidth;
extern int WorkHeight;
extern int Is555Display;
extern int DisplayInitialised;
// The work surface: everything is drawn into it, the view rectangle of it is presented.
extern sys::VideoSurface* BackSurface;
extern sys::VideoSurface* RenderTarget;
extern uint16_t* RenderTargetPixels;
extern int RenderTargetPitch;
extern int ViewOffsetX;
extern int ViewOffsetY;
extern sys::VideoRect ViewRect;
extern PostPresentFn PostPresentCallback;
extern SurfaceReloadFn SurfaceReloadCallback;

void NoPostPresent();

int InitDisplay(void* window, SurfaceReloadFn reloadCallback);
int CreateDisplay(int flags, int width, int height, int bpp, int workWidth, int workHeight,
                  int device);
int ChangeDisplayMode(int resize, int width, int height);
int PresentFrame(int reason);
void ShutdownDisplay();
// After a shutdown: no mode, the desktop format and the view as at start-up, the default
// post-present call (tests).
void ResetDisplayMode();
int LockRenderTarget();
int UnlockRenderTarget();
int ClearSurface(sys::VideoSurface* surface);
const char* ShowDirectDrawError(int result, int show);
void DrawDebugText(int x, int y, const char* format, ...) __attribute__((format(printf, 3, 4)));
int ProbeDesktopFormat(int colour);

// What frame pacing asks of the display between presents.
// The cooperative-level test: 0 when the display may be drawn to now.
int TestCooperativeLevel();
// 1 while a primary surface exists.
int HasPrimarySurface();
// Vertical-blank status: 1 in blank, 0 not in blank, -1 not available.
int QueryVerticalBlank();
