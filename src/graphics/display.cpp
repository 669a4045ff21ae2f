#include "graphics/display.h"

#include "graphics/frame_pacing.h"

// minimal until its module lands: no device, nothing presented.
int DisplayCreated = 0;
int DisplayModeFlags = 0;
int DisplayBpp = 0;
int DisplayInitialised = 0;
int DisplayWidth = 0;
int DisplayHeight = 0;
int ViewOffsetX = 0;
int ViewOffsetY = 0;
uint16_t* RenderTargetPixels = nullptr;
int RenderTargetPitch = 0;
PostPresentFn PostPresentCallback = NoPostPresent;
SurfaceReloadFn SurfaceReloadCallback = nullptr;

void NoPostPresent() {}

int InitDisplay(void*, SurfaceReloadFn reloadCallback) {
    SurfaceReloadCallback = reloadCallback;
    PostPresentCallback = NoPostPresent;
    return 0;
}

int CreateDisplay(int, int width, int height, int, int, int, int) {
    DisplayWidth = width < 0 ? -width : width;
    DisplayHeight = height;
    DisplayCreated += 1;
    DisplayInitialised = 1;
    DetectRefreshRate();
    return 0;
}

int ChangeDisplayMode(int, int, int) { return 0; }

int PresentFrame(int reason) {
    if (reason < 10 && PostPresentCallback) PostPresentCallback();
    DisplayBusy = 0;
    return 0;
}

void ShutdownDisplay() {
    DisplayCreated = 0;
    DisplayInitialised = 0;
}

// minimal until its module lands: the work surface in memory.
int Is555Display = 0;
namespace {
uint16_t MinimalWorkSurface[1024 * 1024];
}
int LockRenderTarget() {
    RenderTargetPixels = MinimalWorkSurface;
    RenderTargetPitch = 1024;
    return 0;
}
int UnlockRenderTarget() {
    RenderTargetPixels = nullptr;
    return 0;
}
int TestCooperativeLevel() { return 0; }
int HasPrimarySurface() { return DisplayCreated ? 1 : 0; }
int QueryVerticalBlank() { return -1; }
void DrawDebugText(int, int, const char*, ...) {}
