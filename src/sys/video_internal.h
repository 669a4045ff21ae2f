// Shared between the video back ends; not for the game.
#pragma once

#include <cstdint>

#include "sys/backend.h"
#include "sys/video.h"
#include "sys/video_manual.h"

struct SDL_Renderer;

namespace sys::video_internal {

// The current back end's table: 0, or the result a test injected for the next use of this
// step (always 0 on the real back end); live surfaces counted (null back end).
int TakeFault(VideoFault fault);
void SurfaceCountChanged(int delta);
// The surface's pixel memory (pitch = width) and whether it is locked now.
const uint16_t* PixelsOf(const VideoSurface* surface);
// For writing: drops what the surface caches about its pixels.
uint16_t* MutablePixelsOf(VideoSurface* surface);
bool SurfaceLockedNow(const VideoSurface* surface);
// The clock the vertical blank runs on.
uint64_t ClockNow();
// In blank during the first twentieth of each period, phased from origin.
int BlankPhase(uint64_t now, uint64_t origin, int64_t period);

// Back-end entry points, gathered into one table per back end in video.cpp.
namespace sdl {
int DeviceCount();
int ModeCount(int device);
VideoMode ModeAt(int device, int index);
int OpenDevice(void* window);
void CloseDevice();
DesktopInfo Desktop();
int TestCooperativeLevel();
int SetMode(bool fullScreen, int width, int height, int x, int y);
void RestoreMode();
int CreatePrimary(int width, int height);
void ReleasePrimary();
bool HasPrimary();
int Present(VideoSurface* source, const VideoRect& rect);
int RestoreAll();
int QueryVerticalBlank();
void SetTickRate(int64_t ticksPerSecond);
VideoRect OutputRect();
int PresentFilm(const FilmPicture* picture);
bool FilmNeedsRepaint();
void ReleaseFilm();
}  // namespace sdl

namespace null {
int TakeFault(VideoFault fault);
int DeviceCount();
void DeviceGuid(int device, uint8_t guid[16]);
int ModeCount(int device);
VideoMode ModeAt(int device, int index);
int OpenDevice();
void CloseDevice();
DesktopInfo Desktop();
uint32_t ProbeValue();
int TestCooperativeLevel();
int SetMode(bool fullScreen, int width, int height, int x, int y);
void RestoreMode();
int CreatePrimary(int width, int height);
void ReleasePrimary();
bool HasPrimary();
int CreateClipper();
void ReleaseClipper();
int Present(VideoSurface* source, const VideoRect& rect);
int RestoreAll();
int QueryVerticalBlank();
void SurfaceCountChanged(int delta);
VideoRect OutputRect();
int PresentFilm(const FilmPicture* picture);
bool FilmNeedsRepaint();
void ReleaseFilm();
}  // namespace null

}  // namespace sys::video_internal
