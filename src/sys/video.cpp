// The video layer's public entry points: each picks the real or the null back end.
#include "sys/video.h"

#include "sys/backend.h"
#include "sys/timer.h"
#include "sys/video_internal.h"

namespace sys {

namespace vi = video_internal;

int VideoDeviceCount() {
    return UsingNullBackend() ? vi::null::DeviceCount() : vi::sdl::DeviceCount();
}

void VideoDeviceGuid(int device, uint8_t guid[16]) {
    for (int i = 0; i < 16; ++i) guid[i] = 0;
    if (UsingNullBackend()) vi::null::DeviceGuid(device, guid);
}

int VideoModeCount(int device) {
    return UsingNullBackend() ? vi::null::ModeCount(device) : vi::sdl::ModeCount(device);
}

VideoMode VideoModeAt(int device, int index) {
    return UsingNullBackend() ? vi::null::ModeAt(device, index) : vi::sdl::ModeAt(device, index);
}

int OpenVideoDevice(int /*device*/, void* window) {
    return UsingNullBackend() ? vi::null::OpenDevice() : vi::sdl::OpenDevice(window);
}

void CloseVideoDevice() {
    if (UsingNullBackend())
        vi::null::CloseDevice();
    else
        vi::sdl::CloseDevice();
}

DesktopInfo QueryDesktop() {
    return UsingNullBackend() ? vi::null::Desktop() : vi::sdl::Desktop();
}

int ProbeDesktopPixel(int /*colour*/, uint32_t* value) {
    // No real desktop pixel is touched: the layer converts the 16-bit view when it presents,
    // so the desktop always reads back as white on a 565 desktop.
    *value = UsingNullBackend() ? vi::null::ProbeValue() : 0xFFFFu;
    return 0;
}

int VideoTestCooperativeLevel() {
    return UsingNullBackend() ? vi::null::TestCooperativeLevel() : vi::sdl::TestCooperativeLevel();
}

int SetVideoMode(bool fullScreen, int width, int height, int x, int y) {
    return UsingNullBackend() ? vi::null::SetMode(fullScreen, width, height, x, y)
                              : vi::sdl::SetMode(fullScreen, width, height, x, y);
}

void RestoreVideoMode() {
    if (UsingNullBackend())
        vi::null::RestoreMode();
    else
        vi::sdl::RestoreMode();
}

int CreatePrimarySurface(int width, int height) {
    return UsingNullBackend() ? vi::null::CreatePrimary(width, height)
                              : vi::sdl::CreatePrimary(width, height);
}

void ReleasePrimarySurface() {
    if (UsingNullBackend())
        vi::null::ReleasePrimary();
    else
        vi::sdl::ReleasePrimary();
}

bool HasVideoPrimary() {
    return UsingNullBackend() ? vi::null::HasPrimary() : vi::sdl::HasPrimary();
}

// The real back end has no clipper: the renderer draws only into its own window.
int CreateVideoClipper() {
    return UsingNullBackend() ? vi::null::CreateClipper() : 0;
}

void ReleaseVideoClipper() {
    if (UsingNullBackend()) vi::null::ReleaseClipper();
}

int VideoPresent(VideoSurface* source, const VideoRect& rect) {
    return UsingNullBackend() ? vi::null::Present(source, rect) : vi::sdl::Present(source, rect);
}

int VideoRestoreAllSurfaces() {
    return UsingNullBackend() ? vi::null::RestoreAll() : vi::sdl::RestoreAll();
}

int VideoQueryVerticalBlank() {
    return UsingNullBackend() ? vi::null::QueryVerticalBlank() : vi::sdl::QueryVerticalBlank();
}

void VideoSetTickRate(int64_t ticksPerSecond) {
    // The null back end keeps the period its test set; see NullVideoSetVerticalBlank.
    if (!UsingNullBackend()) vi::sdl::SetTickRate(ticksPerSecond);
}

VideoRect VideoOutputRect() {
    return UsingNullBackend() ? vi::null::OutputRect() : vi::sdl::OutputRect();
}

int VideoPresentFilm(const FilmPicture* picture) {
    if (picture && (picture->width <= 0 || picture->height <= 0 ||
                    picture->width > VideoMaxSurfaceSide || picture->height > VideoMaxSurfaceSide))
        return VideoErrBadRect;
    return UsingNullBackend() ? vi::null::PresentFilm(picture) : vi::sdl::PresentFilm(picture);
}

bool VideoFilmNeedsRepaint() {
    return UsingNullBackend() ? vi::null::FilmNeedsRepaint() : vi::sdl::FilmNeedsRepaint();
}

void VideoReleaseFilm() {
    if (UsingNullBackend())
        vi::null::ReleaseFilm();
    else
        vi::sdl::ReleaseFilm();
}

namespace video_internal {

// The counter the game's ReadTsc reads (the manual clock on the null back end).
uint64_t ClockNow() {
    return ReadTimeStampCounter();
}

int BlankPhase(uint64_t now, uint64_t origin, int64_t period) {
    if (period <= 0) return -1;
    const uint64_t phase = (now - origin) % static_cast<uint64_t>(period);
    return phase < static_cast<uint64_t>(period / 20) ? 1 : 0;
}

}  // namespace video_internal

}  // namespace sys
