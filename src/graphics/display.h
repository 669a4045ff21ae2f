// The display: device and mode choice, windowed or full screen, the 1024 x 1024 work surface,
// presenting, the render-target lock, DirectDraw-style error texts and debug text.
#pragma once

#include <cstdint>

using SurfaceReloadFn = void (*)();
using PostPresentFn = void (*)();

extern int DisplayCreated;
// Bit 0 windowed, bit 1 full screen.
extern int DisplayModeFlags;
extern int DisplayBpp;
extern int DisplayInitialised;
extern int DisplayWidth;
extern int DisplayHeight;
extern int ViewOffsetX;
extern int ViewOffsetY;
extern uint16_t* RenderTargetPixels;
extern int RenderTargetPitch;
extern int Is555Display;  // minimal until its module lands
extern PostPresentFn PostPresentCallback;
extern SurfaceReloadFn SurfaceReloadCallback;

void NoPostPresent();

int InitDisplay(void* window, SurfaceReloadFn reloadCallback);
int CreateDisplay(int flags, int width, int height, int bpp, int workWidth, int workHeight,
                  int device);
int ChangeDisplayMode(int resize, int width, int height);
int PresentFrame(int reason);
void ShutdownDisplay();
int LockRenderTarget();
void DrawDebugText(int x, int y, const char* format, ...) __attribute__((format(printf, 3, 4)));
int UnlockRenderTarget();

// What frame pacing asks of the display between presents.
// The cooperative-level test: 0 when the display may be drawn to now.
int TestCooperativeLevel();
// 1 while a primary surface exists.
int HasPrimarySurface();
// Vertical-blank status: 1 in blank, 0 not in blank, -1 not available.
int QueryVerticalBlank();
