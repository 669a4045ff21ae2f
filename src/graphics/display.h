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

struct VideoState {
    std::array<DisplayDeviceRecord, kMaxDisplayDevices> DisplayDevice{};
    int DeviceCount = 0;
    int DesktopBpp = 0;
    int DesktopWidth = 0;
    int DesktopHeight = 0;
    uint16_t DesktopFormat = 16;
    // DisplayModeFlags (kWindowed or kFullScreen), DisplayBpp and DisplayCreated stand in
    // platform/display_state.h.
    int DisplayWidth = 0;
    int DisplayHeight = 0;
    int WorkWidth = 0;
    int WorkHeight = 0;
    int Is555Display = 0;
    int DisplayInitialised = 0;
    uint16_t* RenderTargetPixels = nullptr;
    int RenderTargetPitch = 0;
    int ViewOffsetX = 0;
    int ViewOffsetY = 0;
    sys::VideoRect ViewRect{};
};
extern VideoState Video;
// The work surface: everything is drawn into it, the view rectangle of it is presented. Their
// own globals: only the display's shutdown releases them.
extern sys::VideoSurface* BackSurface;
extern sys::VideoSurface* RenderTarget;
// Their own globals: the calls start-up installs.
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
