// Null video back end: devices, modes, desktop and every failure are what the test sets;
// presents copy the view into a front-buffer image the test reads.
#include <algorithm>
#include <array>
#include <atomic>
#include <cstring>
#include <vector>

#include "sys/timer.h"
#include "sys/timer_manual.h"
#include "sys/video.h"
#include "sys/video_internal.h"
#include "sys/video_manual.h"

namespace sys {

namespace {

// Plays the part of a display in memory, so that video code can be driven through its success and
// failure paths. One static state sits in the middle: the test's setters write it, and the
// functions in the null namespace answer from it and count what they did. CreatePrimary sizes the
// front image that Present copies into, while PresentFilm keeps its planes apart, to be converted
// only when a pixel is read. A lost present stays lost until RestoreAll or CreatePrimary succeeds.
// Time is the manual clock, which polling the vertical blank moves on.
constexpr int kMaxNullDevices = 8;
// Outside the state: slot destructors at program exit still count down after it is gone.
std::atomic<int> g_liveSurfaces{0};

// The after uses are spent first, then count; a slot with count 0 is idle. Callers take a result
// of 0 for success, so a fault needs a nonzero one.
struct FaultSlot {
    int result = 0;
    int count = 0;
    int after = 0;
};

struct NullVideo {
    int deviceCount = 1;
    std::array<std::vector<VideoMode>, kMaxNullDevices> modes;
    DesktopInfo desktop{1920, 1080, 16};
    uint32_t probeValue = 0xFFFF;
    // Any nonzero value here hides wrongMode in TestCooperativeLevel.
    int cooperativeLevel = 0;
    bool wrongMode = false;
    // Set by an injected PresentLost; from then on Present and PresentFilm refuse.
    bool lost = false;
    std::array<FaultSlot, static_cast<size_t>(VideoFault::Count)> faults{};
    // 60 Hz on the manual clock's 1 GHz counter, in steps that divide the period, so that a
    // measurement of the refresh rate settles at once.
    int64_t blankPeriod = 16666000;
    // 50 polls make one period: 50 * 333320 = 16666000.
    int64_t pollStep = 333320;
    uint64_t blankOrigin = 0;
    NullVideoRecord record;
    std::vector<uint16_t> front;
    int frontW = 0, frontH = 0;
    // The last film picture presented (its Y, U and V planes, packed) and whether the output
    // needs it again.
    std::vector<uint8_t> film[3];
    int filmW = 0, filmH = 0;
    bool filmDirty = true;
};

// Built on first use. Only device 0 gets modes, so devices added by a higher count have none until
// the test adds them.
NullVideo& State() {
    static NullVideo state = [] {
        NullVideo s;
        s.modes[0] = {VideoMode{640, 480, 16, 60, 0xF800, 0x07E0, 0x001F},
                      VideoMode{800, 600, 16, 60, 0xF800, 0x07E0, 0x001F}};
        return s;
    }();
    return state;
}

}  // namespace

void NullVideoInvalidate() {
    State().filmDirty = true;
}

bool NullVideoFilmPixel(int x, int y, uint8_t rgb[3]) {
    const NullVideo& s = State();
    // After a black present both sizes are 0, so every coordinate fails here before the empty
    // planes are indexed.
    if (x < 0 || y < 0 || x >= s.filmW || y >= s.filmH) return false;
    // Chroma is halved rounding up, as PresentFilm packs it. In a film 5 wide, chromaW is 3 and
    // pixel (4, 3) reads chroma 1 * 3 + 2 = 5.
    const size_t chromaW = (static_cast<size_t>(s.filmW) + 1) / 2;
    const size_t chroma = static_cast<size_t>(y / 2) * chromaW + x / 2;
    // BT.601, studio range: what the renderers' YUV textures show.
    const double luma = 1.164 * (s.film[0][static_cast<size_t>(y) * s.filmW + x] - 16);
    const double u = s.film[1][chroma] - 128.0, v = s.film[2][chroma] - 128.0;
    const double channels[3] = {luma + 1.596 * v, luma - 0.392 * u - 0.813 * v, luma + 2.017 * u};
    // Adding 0.5 before the cast rounds to nearest. Y 235 with neutral chroma gives 254.9 and
    // shows as 255; Y 16 gives 0.
    for (int i = 0; i < 3; ++i)
        rgb[i] = static_cast<uint8_t>(std::clamp(channels[i] + 0.5, 0.0, 255.0));
    return true;
}

void NullVideoReset() {
    // A fresh NullVideo has no modes, so device 0 is filled again below. The live surface count is
    // kept, since surfaces may outlive the reset.
    State() = NullVideo{};
    State().modes[0] = {VideoMode{640, 480, 16, 60, 0xF800, 0x07E0, 0x001F},
                        VideoMode{800, 600, 16, 60, 0xF800, 0x07E0, 0x001F}};
    VideoSetKernels(VideoKernels::Chosen);
}

void NullVideoSetDevices(int count) {
    // Capped at the size of the modes array, because ModeCount indexes it with any device below
    // this count.
    State().deviceCount = count < 0 ? 0 : (count > kMaxNullDevices ? kMaxNullDevices : count);
}

void NullVideoClearModes(int device) {
    // Checked against the array and not deviceCount, so a test may prepare a device's modes before
    // raising the count.
    if (device >= 0 && device < kMaxNullDevices) State().modes[device].clear();
}

void NullVideoAddMode(int device, const VideoMode& mode) {
    if (device >= 0 && device < kMaxNullDevices) State().modes[device].push_back(mode);
}

void NullVideoSetDesktop(int width, int height, int bpp, uint32_t probeValue) {
    State().desktop = DesktopInfo{width, height, bpp};
    State().probeValue = probeValue;
}

void NullVideoSetCooperativeLevel(int result) {
    State().cooperativeLevel = result;
}

void NullVideoDisplayChanged() {
    if (State().record.primary && !State().record.fullScreen) State().wrongMode = true;
}

void NullVideoInjectFault(VideoFault fault, int result, int count, int after) {
    // Replaces whatever was still pending for this step; faults of one kind do not queue.
    State().faults[static_cast<size_t>(fault)] = FaultSlot{result, count, after};
}

void NullVideoSetVerticalBlank(int64_t periodTicks, int64_t pollStep) {
    State().blankPeriod = periodTicks;
    State().pollStep = pollStep;
}

uint64_t NullVideoClock() {
    return ReadTimeStampCounter();
}
void NullVideoAdvanceClock(int64_t ticks) {
    AdvanceManualClock(static_cast<uint64_t>(ticks));
}
const NullVideoRecord& NullVideoState() {
    // The count is copied in at this call, so a reference kept from earlier shows an old
    // liveSurfaces until the function is called again.
    State().record.liveSurfaces = g_liveSurfaces.load();
    return State().record;
}
const std::vector<uint16_t>& NullVideoFrontBuffer() {
    return State().front;
}
int NullVideoFrontWidth() {
    return State().frontW;
}
int NullVideoFrontHeight() {
    return State().frontH;
}

namespace video_internal {

namespace null {

// Each call uses up one step of the slot. With after 2 and count 1, two calls return 0, the third
// returns the result and the fourth returns 0 again.
int TakeFault(VideoFault fault) {
    FaultSlot& slot = State().faults[static_cast<size_t>(fault)];
    if (slot.count <= 0) return 0;
    if (slot.after > 0) {
        slot.after -= 1;
        return 0;
    }
    slot.count -= 1;
    return slot.result;
}

int DeviceCount() {
    return State().deviceCount;
}

void DeviceGuid(int device, uint8_t guid[16]) {
    // The first device is the primary display driver (all zero); the others are numbered.
    if (device > 0) guid[0] = static_cast<uint8_t>(device);
}

int ModeCount(int device) {
    if (device < 0 || device >= State().deviceCount) return 0;
    return static_cast<int>(State().modes[device].size());
}

VideoMode ModeAt(int device, int index) {
    // ModeCount gives 0 for an unknown device, so this one test covers a bad device as well as a
    // bad index.
    if (index < 0 || index >= ModeCount(device)) return VideoMode{};
    return State().modes[device][index];
}

int OpenDevice() {
    if (int fault = TakeFault(VideoFault::OpenDevice)) return fault;
    State().record.device = true;
    State().record.deviceOpens += 1;
    return 0;
}

void CloseDevice() {
    // Closing twice counts once.
    if (!State().record.device) return;
    State().record.device = false;
    State().record.deviceCloses += 1;
}

DesktopInfo Desktop() {
    return State().desktop;
}
uint32_t ProbeValue() {
    return State().probeValue;
}

int TestCooperativeLevel() {
    if (State().cooperativeLevel != 0) return State().cooperativeLevel;
    return State().wrongMode ? kVideoErrWrongMode : 0;
}

int SetMode(bool fullScreen, int width, int height, int x, int y) {
    State().wrongMode = false;  // a new creation answers to the display as it is now
    // A failure leaves the recorded mode and window as they were, but wrongMode is already
    // cleared.
    if (int fault = TakeFault(VideoFault::SetMode)) return fault;
    NullVideoRecord& r = State().record;
    r.fullScreen = fullScreen;
    r.modeSets += 1;
    // Full screen records the origin, yet width and height stay as asked; OutputRect takes the
    // desktop's size instead.
    r.windowX = fullScreen ? 0 : x;
    r.windowY = fullScreen ? 0 : y;
    r.windowW = width;
    r.windowH = height;
    return 0;
}

void RestoreMode() {
    if (!State().record.fullScreen) return;
    State().record.fullScreen = false;
    State().record.modeRestores += 1;
}

int CreatePrimary(int width, int height) {
    // Taken before anything changes, so a failed creation keeps the earlier front image and lost
    // state.
    if (int fault = TakeFault(VideoFault::PrimarySurface)) return fault;
    NullVideo& s = State();
    s.record.primary = true;
    s.record.primaryCreations += 1;
    s.lost = false;
    s.frontW = width;
    s.frontH = height;
    s.front.assign(static_cast<size_t>(width) * height, 0);
    // The blank's phase counts from this creation.
    s.blankOrigin = ClockNow();
    s.filmDirty = true;
    return 0;
}

void ReleasePrimary() {
    State().record.primary = false;
}
bool HasPrimary() {
    return State().record.primary;
}

int CreateClipper() {
    if (int fault = TakeFault(VideoFault::Clipper)) return fault;
    State().record.clipper = true;
    return 0;
}

void ReleaseClipper() {
    State().record.clipper = false;
}

int Present(VideoSurface* source, const VideoRect& rect) {
    NullVideo& s = State();
    // Comes before the fault is taken, so a present without a primary or source does not use one
    // up.
    if (!s.record.primary || !source) return kVideoErrGeneric;
    if (int fault = TakeFault(VideoFault::PresentLost)) {
        s.lost = true;
        return fault;
    }
    if (s.lost) return kVideoErrSurfaceLost;
    if (SurfaceLockedNow(source)) return kVideoErrBusy;
    const uint16_t* pixels = PixelsOf(source);
    const int sw = SurfaceWidth(source), sh = SurfaceHeight(source);
    // Cut to the front image, not scaled: an 800 x 600 rectangle on a 640 x 480 front copies its
    // top left 640 x 480.
    const int w = std::min(rect.right - rect.left, s.frontW);
    const int h = std::min(rect.bottom - rect.top, s.frontH);
    if (rect.left < 0 || rect.top < 0 || w <= 0 || h <= 0 || rect.left + w > sw ||
        rect.top + h > sh)
        return kVideoErrBadRect;
    // A smaller view overwrites only the top left; the rest keeps earlier pixels. Source rows are
    // sw pixels apart, front rows frontW.
    for (int y = 0; y < h; ++y)
        std::memcpy(s.front.data() + static_cast<size_t>(y) * s.frontW,
                    pixels + static_cast<size_t>(rect.top + y) * sw + rect.left,
                    static_cast<size_t>(w) * 2);
    s.record.presents += 1;
    return 0;
}

int RestoreAll() {
    // A failed restore leaves lost set, so presents go on failing.
    if (int fault = TakeFault(VideoFault::Restore)) return fault;
    State().lost = false;
    State().record.restores += 1;
    State().filmDirty = true;
    return 0;
}

int QueryVerticalBlank() {
    NullVideo& s = State();
    if (s.blankPeriod <= 0) return -1;
    // Moved on before the reading, so that a loop waiting for the blank sees time pass.
    AdvanceManualClock(static_cast<uint64_t>(s.pollStep));
    return BlankPhase(ClockNow(), s.blankOrigin, s.blankPeriod);
}

void SurfaceCountChanged(int delta) {
    g_liveSurfaces += delta;
}

VideoRect OutputRect() {
    const NullVideo& s = State();
    if (!s.record.primary) return VideoRect{};
    const int w = s.record.fullScreen ? s.desktop.width : s.record.windowW;
    const int h = s.record.fullScreen ? s.desktop.height : s.record.windowH;
    if (w <= 0 || h <= 0) return VideoRect{0, 0, s.frontW, s.frontH};
    return FitViewRect(w, h, s.frontW, s.frontH);
}

// Takes no injected fault itself, but a loss raised by Present stops it too. A null picture is the
// black present: it empties the planes and still counts.
int PresentFilm(const FilmPicture* picture) {
    NullVideo& s = State();
    if (!s.record.primary) return kVideoErrGeneric;
    if (s.lost) return kVideoErrSurfaceLost;
    for (std::vector<uint8_t>& plane : s.film) plane.clear();
    s.filmW = s.filmH = 0;
    if (picture) {
        for (int i = 0; i < 3; ++i) {
            const size_t w = i == 0 ? picture->width : (picture->width + 1) / 2;
            const int h = i == 0 ? picture->height : (picture->height + 1) / 2;
            for (int row = 0; row < h; ++row) {
                const uint8_t* from =
                    picture->planes[i] + static_cast<size_t>(row) * picture->pitches[i];
                // Only the w visible bytes of each row are kept, so the pitch's padding is dropped
                // and NullVideoFilmPixel can index by width.
                s.film[i].insert(s.film[i].end(), from, from + w);
            }
        }
        s.filmW = picture->width;
        s.filmH = picture->height;
    }
    s.filmDirty = false;
    s.record.filmPresents += 1;
    return 0;
}

bool FilmNeedsRepaint() {
    return State().filmDirty;
}

void ReleaseFilm() {
    // Leaves filmDirty alone: releasing does not ask for a repaint.
    for (std::vector<uint8_t>& plane : State().film) plane.clear();
    State().filmW = State().filmH = 0;
}

}  // namespace null
}  // namespace video_internal
}  // namespace sys
