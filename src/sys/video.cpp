// The video layer's public entry points: each calls the back end chosen with SetBackend.
#include "sys/video.h"

#include "sys/backend_internal.h"
#include "sys/dialog.h"
#include "sys/timer.h"
#include "sys/video_internal.h"

namespace sys {

namespace vi = video_internal;

namespace {

// One entry per operation, filled by position in the two tables below, so a new member needs its
// entry at the same place in both. Neighbours of one signature, such as createClipper and
// restoreAll, could be swapped without a compile error, and an entry left off the end would be a
// null pointer that is called unchecked.
struct VideoBackendOps {
    int (*deviceCount)();
    void (*deviceGuid)(int device, uint8_t guid[16]);
    int (*modeCount)(int device);
    VideoMode (*modeAt)(int device, int index);
    int (*openDevice)(void* window);
    void (*closeDevice)();
    DesktopInfo (*desktop)();
    uint32_t (*probeValue)();
    int (*testCooperativeLevel)();
    int (*setMode)(bool fullScreen, int width, int height, int x, int y);
    void (*restoreMode)();
    int (*createPrimary)(int width, int height);
    void (*releasePrimary)();
    bool (*hasPrimary)();
    int (*createClipper)();
    void (*releaseClipper)();
    int (*present)(VideoSurface* source, const VideoRect& rect);
    int (*restoreAll)();
    int (*queryVerticalBlank)();
    void (*setTickRate)(int64_t ticksPerSecond);
    VideoRect (*outputRect)();
    int (*presentFilm)(const FilmPicture* picture);
    bool (*filmNeedsRepaint)();
    void (*releaseFilm)();
    int (*takeFault)(VideoFault fault);
    void (*surfaceCountChanged)(int delta);
};

// Captureless lambdas convert to plain function pointers; here they fill the slots for which the
// SDL side declares no function, so callers never have to test a slot for null.
constexpr VideoBackendOps kSdlOps = {
    vi::sdl::DeviceCount,
    [](int, uint8_t*) {},  // one device, the primary display driver: an all-zero guid
    vi::sdl::ModeCount,
    vi::sdl::ModeAt,
    vi::sdl::OpenDevice,
    vi::sdl::CloseDevice,
    vi::sdl::Desktop,
    // No real desktop pixel is touched: the layer converts the 16-bit view when it presents,
    // so the desktop always reads back as white on a 565 desktop.
    []() -> uint32_t { return 0xFFFFu; },
    vi::sdl::TestCooperativeLevel,
    vi::sdl::SetMode,
    vi::sdl::RestoreMode,
    vi::sdl::CreatePrimary,
    vi::sdl::ReleasePrimary,
    vi::sdl::HasPrimary,
    // The renderer draws only into its own window: no clipper to make.
    []() { return 0; },
    []() {},
    vi::sdl::Present,
    vi::sdl::RestoreAll,
    vi::sdl::QueryVerticalBlank,
    vi::sdl::SetTickRate,
    vi::sdl::OutputRect,
    vi::sdl::PresentFilm,
    vi::sdl::FilmNeedsRepaint,
    vi::sdl::ReleaseFilm,
    [](VideoFault) { return 0; },
    [](int) {},
};

// OpenDevice takes no window here, so a lambda drops the argument to fit the shared signature.
constexpr VideoBackendOps kNullOps = {
    vi::null::DeviceCount,
    vi::null::DeviceGuid,
    vi::null::ModeCount,
    vi::null::ModeAt,
    [](void*) { return vi::null::OpenDevice(); },
    vi::null::CloseDevice,
    vi::null::Desktop,
    vi::null::ProbeValue,
    vi::null::TestCooperativeLevel,
    vi::null::SetMode,
    vi::null::RestoreMode,
    vi::null::CreatePrimary,
    vi::null::ReleasePrimary,
    vi::null::HasPrimary,
    vi::null::CreateClipper,
    vi::null::ReleaseClipper,
    vi::null::Present,
    vi::null::RestoreAll,
    vi::null::QueryVerticalBlank,
    // The null back end keeps the period its test set; see NullVideoSetVerticalBlank.
    [](int64_t) {},
    vi::null::OutputRect,
    vi::null::PresentFilm,
    vi::null::FilmNeedsRepaint,
    vi::null::ReleaseFilm,
    vi::null::TakeFault,
    vi::null::SurfaceCountChanged,
};

// constinit makes the compiler reject any initialiser that would have to run at startup, so code
// running during static initialisation elsewhere already finds both tables filled.
constinit BackendTables<VideoBackendOps> g_ops{kSdlOps, kNullOps};

}  // namespace

int VideoDeviceCount() {
    return g_ops->deviceCount();
}

void VideoDeviceGuid(int device, uint8_t guid[16]) {
    // Cleared first because the SDL entry writes nothing: the caller then gets sixteen zero bytes
    // instead of whatever the buffer held.
    for (int i = 0; i < 16; ++i) guid[i] = 0;
    g_ops->deviceGuid(device, guid);
}

int VideoModeCount(int device) {
    return g_ops->modeCount(device);
}

VideoMode VideoModeAt(int device, int index) {
    return g_ops->modeAt(device, index);
}

// The device index is ignored by both back ends; only the window is passed on.
int OpenVideoDevice(int /*device*/, void* window) {
    return g_ops->openDevice(window);
}

void CloseVideoDevice() {
    g_ops->closeDevice();
}

DesktopInfo QueryDesktop() {
    return g_ops->desktop();
}

// The colour is ignored and nothing is drawn: the back end supplies the value directly. value must
// not be null.
int ProbeDesktopPixel(int /*colour*/, uint32_t* value) {
    *value = g_ops->probeValue();
    return 0;
}

int VideoTestCooperativeLevel() {
    return g_ops->testCooperativeLevel();
}

int SetVideoMode(bool fullScreen, int width, int height, int x, int y) {
    return g_ops->setMode(fullScreen, width, height, x, y);
}

void RestoreVideoMode() {
    g_ops->restoreMode();
}

int CreatePrimarySurface(int width, int height) {
    return g_ops->createPrimary(width, height);
}

void ReleasePrimarySurface() {
    g_ops->releasePrimary();
}

bool HasVideoPrimary() {
    return g_ops->hasPrimary();
}

int CreateVideoClipper() {
    return g_ops->createClipper();
}

void ReleaseVideoClipper() {
    g_ops->releaseClipper();
}

// The dialog code hears of a frame only when the present returned 0; a failed present reaches the
// caller unchanged and is not counted as shown.
int VideoPresent(VideoSurface* source, const VideoRect& rect) {
    const int result = g_ops->present(source, rect);
    if (result == 0) DialogFrameShown();
    return result;
}

int VideoRestoreAllSurfaces() {
    return g_ops->restoreAll();
}

int VideoQueryVerticalBlank() {
    return g_ops->queryVerticalBlank();
}

void VideoSetTickRate(int64_t ticksPerSecond) {
    g_ops->setTickRate(ticksPerSecond);
}

VideoRect VideoOutputRect() {
    return g_ops->outputRect();
}

int VideoPresentFilm(const FilmPicture* picture) {
    // A null picture skips the size check and goes through, since it asks for a black view.
    // Otherwise each side must be 1 to 4096: a width of 4097 is refused before either back end
    // sees it. Planes and pitches are not checked here.
    if (picture &&
        (picture->width <= 0 || picture->height <= 0 || picture->width > kVideoMaxSurfaceSide ||
         picture->height > kVideoMaxSurfaceSide))
        return kVideoErrBadRect;
    return g_ops->presentFilm(picture);
}

bool VideoFilmNeedsRepaint() {
    return g_ops->filmNeedsRepaint();
}

void VideoReleaseFilm() {
    g_ops->releaseFilm();
}

// Only the table choice is passed on; this function itself closes no device and releases no
// primary surface.
void SelectVideoBackend(Backend backend) {
    g_ops.Select(backend);
}

namespace video_internal {

// On SDL the answer is 0, so shared code can ask at each step without knowing which back end runs.
int TakeFault(VideoFault fault) {
    return g_ops->takeFault(fault);
}

void SurfaceCountChanged(int delta) {
    g_ops->surfaceCountChanged(delta);
}

// The counter the game's ReadTsc reads (the manual clock on the null back end).
uint64_t ClockNow() {
    // Counter ticks or nanoseconds, depending on the timer's source, so the rate given to
    // VideoSetTickRate must be in the same unit.
    return ReadTimeStampCounter();
}

// With period 1000 and origin 500, now 2530 gives phase 30, below 1000 / 20 = 50, so 1; now 2550
// gives phase 50, so 0. The subtraction is unsigned, so origin must not be later than now. A
// period under 20 makes the limit 0 and never reports blank.
int BlankPhase(uint64_t now, uint64_t origin, int64_t period) {
    // Answers "not available" and also keeps the remainder below from dividing by zero.
    if (period <= 0) return -1;
    const uint64_t phase = (now - origin) % static_cast<uint64_t>(period);
    return phase < static_cast<uint64_t>(period / 20) ? 1 : 0;
}

}  // namespace video_internal

}  // namespace sys
