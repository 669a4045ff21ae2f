/*
 * Owns the video device, its surfaces and the path of a frame from drawing to screen. InitDisplay
 * lists the devices and their modes, CreateDisplay picks a mode from that list and builds the
 * device, primary surface, work surface and clipper, and ShutdownDisplay takes them down. Between
 * those calls, drawing goes through LockRenderTarget into the work surface and PresentFrame shows
 * the view rectangle of it. A lost mode or lost surface is noticed in PresentFrame, which rebuilds
 * or restores from there. Video and DisplayMode carry the sizes and flags from one call to the
 * next, so a rebuild can repeat the last creation.
 */
#include "graphics/display.h"

#include <algorithm>
#include <cstdarg>
#include <cstdio>
#include <cstring>

#include "graphics/film_player.h"
#include "graphics/frame_pacing.h"
#include "graphics/rgb565.h"
#include "graphics/surface_slot.h"
#include "platform/diagnostics.h"
#include "platform/timers.h"
#include "platform/window_proc.h"
#include "sys/message_box.h"
#include "sys/timer.h"
#include "sys/window.h"

VideoState Video;
sys::VideoSurface* BackSurface = nullptr;
sys::VideoSurface* RenderTarget = nullptr;
PostPresentFn PostPresentCallback = NoPostPresent;
SurfaceReloadFn SurfaceReloadCallback = nullptr;

namespace {

void* g_window = nullptr;
// These three flags record what exists, so a creation that stops halfway is undone by the same
// release functions as a complete one.
bool g_deviceOpen = false;
bool g_primary = false;
bool g_clipper = false;
char g_errorText[256];

// The manual clock on the null back end: tests never wait for real time.
void DisplaySleep(int ms) {
    sys::SleepMs(ms);
}

// Surfaces go before the device that made them, so CloseDevice comes after this. RenderTarget is a
// second pointer to BackSurface, not a second surface: one release, then both are nulled along
// with the pixel pointer into it.
void ReleaseDisplayObjects() {
    if (g_clipper) sys::ReleaseVideoClipper();
    g_clipper = false;
    sys::ReleaseVideoSurface(BackSurface);
    BackSurface = nullptr;
    RenderTarget = nullptr;
    Video.RenderTargetPixels = nullptr;
    Video.RenderTargetPitch = 0;
    if (g_primary) sys::ReleasePrimarySurface();
    g_primary = false;
}

void CloseDevice() {
    if (g_deviceOpen) sys::CloseVideoDevice();
    g_deviceOpen = false;
}

// Work surface: video memory first, system memory when that runs out.
int CreateWorkSurface(int width, int height) {
    int result = 0;
    BackSurface = sys::CreateVideoSurface(width, height, true, &result);
    if (!BackSurface) BackSurface = sys::CreateVideoSurface(width, height, false, &result);
    // A failure must not return 0, which BuildDisplay would read as success.
    if (!BackSurface) return result != 0 ? result : sys::kVideoErrOutOfVideoMemory;
    return sys::FillVideoSurface(BackSurface, nullptr, 0);
}

// Steps 6 to 8 of a creation: device, window mode, primary, work surface, clipper.
int BuildDisplay(int flags, int width, int height, int device) {
    if (int r = sys::OpenVideoDevice(device, g_window)) return r;
    g_deviceOpen = true;
    const bool fullScreen = flags == kFullScreen;
    // Centres the window, one pixel up and left of the exact middle: a 1920 wide desktop and a 640
    // wide game give 959 - 320 = 639.
    const int x = (Video.DesktopWidth / 2 - 1) - width / 2;
    const int y = (Video.DesktopHeight / 2 - 1) - height / 2;
    // The window's size limits are the game size's: taken again before it is sized, or a new
    // resolution's window would be held to the old size.
    if (!fullScreen) sys::RefreshWindowLimits();
    if (int r = sys::SetVideoMode(fullScreen, width, height, x, y)) return r;
    if (int r = sys::CreatePrimarySurface(width, height)) return r;
    g_primary = true;
    if (int r = CreateWorkSurface(Video.WorkWidth, Video.WorkHeight)) return r;
    if (int r = sys::CreateVideoClipper()) return r;
    g_clipper = true;
    return 0;
}

// Clearing DisplayCreated makes PresentFrame return at once and lets the next CreateDisplay store
// its sizes as a first creation does. The error box comes last, after the desktop mode is back and
// the device is closed.
int FailCreation(int result, int flags) {
    DisplayMode.DisplayModeFlags = 0;
    Video.DisplayWidth = Video.DisplayHeight = 0;
    Video.WorkWidth = Video.WorkHeight = 0;
    Video.ViewOffsetX = Video.ViewOffsetY = 0;
    DisplayMode.DisplayCreated = 0;
    ReleaseDisplayObjects();
    if (flags == kFullScreen) sys::RestoreVideoMode();
    CloseDevice();
    ShowDirectDrawError(result, 1);
    return -1;
}

// Step 4 of a creation: the mode entry, or false when the mode cannot be used.
bool FindMode(int flags, int width, int height, int bpp, int device) {
    if (device < 0 || device >= Video.DeviceCount) return false;
    const DisplayDeviceRecord& dev = Video.DisplayDevice[device];
    for (int i = 0; i < dev.modeCount; ++i) {
        const DisplayModeInfo& m = dev.modes[i];
        if (m.width != width || m.height != height || m.bpp != bpp) continue;
        // A window shares the desktop's pixel layout, so the desktop format decides about 555 and
        // the entry's masks are not looked at.
        if (flags == kWindowed) {
            if (Video.DesktopFormat == 15) Video.Is555Display = 1;
            return true;
        }
        if (bpp != 16) return true;
        if (m.redMask == kRedMask && m.greenMask == kGreenMask && m.blueMask == kBlueMask) {
            Video.Is555Display = 0;
            return true;
        }
        if (m.redMask == 0x7C00 && m.greenMask == 0x03E0 && m.blueMask == 0x001F) {
            Video.Is555Display = 1;  // keep looking: a later 565 entry is preferred
            continue;
        }
        return true;
    }
    // A 16-bit full-screen mode listed just as 555 runs through the loop without returning and is
    // accepted here by its flag.
    return flags == kFullScreen && Video.Is555Display != 0;
}

// Step 3 of a present, also for a failed restore. True when the present ends here.
bool HandleCooperativeFailure(int result, int reason) {
    if (result == sys::kVideoErrWrongMode) {
        // Not from the present of a creation: a wrong mode that persists would recurse.
        if (MainWindow.AppActive && reason != 20)
            CreateDisplay(DisplayMode.DisplayModeFlags, Video.DisplayWidth, Video.DisplayHeight,
                          DisplayMode.DisplayBpp, Video.WorkWidth, Video.WorkHeight, 0);
        // The short sleep keeps a main loop that retries its presents from spinning while the
        // display is unavailable.
        DisplaySleep(10);
        return true;
    }
    if (result == sys::kVideoErrNoExclusiveMode ||
        result == sys::kVideoErrExclusiveModeAlreadySet) {
        DisplaySleep(10);
        return true;
    }
    return false;
}

}  // namespace

// A default that does nothing, so PresentFrame can call the pointer without a null test.
void NoPostPresent() {}

// Tells the desktop's pixel format from how the given colour reads back, which works for white: 24
// bits give 0xFFFFFF, 15 bits 0x7FFF and 8 bits 0xFF. Other values, such as 0xFFFF, leave the
// preset 16, and so does a failed probe.
int ProbeDesktopFormat(int colour) {
    Video.DesktopFormat = 16;
    uint32_t value = 0;
    if (sys::ProbeDesktopPixel(colour, &value) != 0) return -1;
    if (value == 0xFFFFFF)
        Video.DesktopFormat = 24;
    else if (value == 0x7FFF)
        Video.DesktopFormat = 15;
    else if (value == 0xFF)
        Video.DesktopFormat = 8;
    return static_cast<int>(value);
}

int InitDisplay(void* window, SurfaceReloadFn reloadCallback) {
    g_window = window;
    SurfaceReloadCallback = reloadCallback;
    Video.DisplayDevice = {};
    Video.DeviceCount = 0;
    const int found = sys::VideoDeviceCount();
    for (int d = 0; d < found && Video.DeviceCount < kMaxDisplayDevices; ++d) {
        if (sys::OpenVideoDevice(d, window) != 0) continue;
        DisplayDeviceRecord& rec = Video.DisplayDevice[Video.DeviceCount];
        sys::VideoDeviceGuid(d, rec.guid.data());
        const int modes = sys::VideoModeCount(d);
        for (int i = 0; i < modes && rec.modeCount < kMaxDisplayModes; ++i) {
            const sys::VideoMode m = sys::VideoModeAt(d, i);
            // Palette modes are left out, in line with CreateDisplay's refusal of 8 bits.
            if (m.bpp <= 8) continue;
            rec.modes[rec.modeCount++] = DisplayModeInfo{
                m.width, m.height, m.bpp, m.refresh, m.redMask, m.greenMask, m.blueMask};
        }
        // The count is raised further down, so the probe runs once, while the first device that
        // opened is still open.
        if (Video.DeviceCount == 0) ProbeDesktopFormat(0xFFFFFF);
        sys::CloseVideoDevice();
        Video.DeviceCount += 1;
    }
    if (Video.DeviceCount == 0) return -1;
    PostPresentCallback = NoPostPresent;
    return 0;
}

int CreateDisplay(int flags, int width, int height, int bpp, int workWidth, int workHeight,
                  int device) {
    // A negative width marks a mode change: its absolute value is used, and the desktop data and
    // 555 flag of the earlier creation stay. A query made in full screen could report the game's
    // own mode as the desktop.
    if (width < 0) {
        width = -width;
    } else {
        Video.Is555Display = 0;
        const sys::DesktopInfo desktop = sys::QueryDesktop();
        Video.DesktopBpp = desktop.bpp;
        Video.DesktopWidth = desktop.width;
        Video.DesktopHeight = desktop.height;
    }
    const bool usable = (flags & (kWindowed | kFullScreen)) != 0 && bpp != 8;
    if (usable) {
        // A window needs the desktop's colour depth and a desktop larger in both directions;
        // otherwise a windowed request becomes full screen. A 640 x 480 game on a 640 x 480
        // desktop therefore runs full screen. From here flags holds exactly one of the two values,
        // which the later equality tests rely on.
        const bool windowed = (flags & kWindowed) != 0 && Video.DesktopBpp == bpp &&
                              Video.DesktopWidth > width && Video.DesktopHeight > height;
        flags = windowed ? kWindowed : kFullScreen;
    }
    // The mode is checked before anything is released, so a refused request leaves an existing
    // display's device and surfaces in place.
    if (!usable || !FindMode(flags, width, height, bpp, device)) {
        ShowDirectDrawError(0, 1);
        return -2;
    }

    // A rebuild doesn't store the sizes passed in: Video keeps its own, and ChangeDisplayMode
    // writes new ones there beforehand. The desktop mode is restored just for a step from full
    // screen to a window, as another full-screen mode is set directly.
    if (DisplayMode.DisplayCreated != 0) {
        ReleaseAllSlotSurfaces();
        ReleaseDisplayObjects();
        if (DisplayMode.DisplayModeFlags == kFullScreen && flags == kWindowed)
            sys::RestoreVideoMode();
        CloseDevice();
    } else {
        Video.DisplayWidth = width;
        Video.DisplayHeight = height;
        DisplayMode.DisplayBpp = bpp;
        Video.WorkWidth = workWidth;
        Video.WorkHeight = workHeight;
        Video.ViewOffsetX = Video.ViewOffsetY = 0;
    }

    DisplayMode.DisplayModeFlags = flags;
    if (int r = BuildDisplay(flags, width, height, device)) return FailCreation(r, flags);

    DisplayMode.DisplayCreated += 1;
    Video.DisplayInitialised = 1;
    RenderTarget = BackSurface;
    if (int r = ClearSurface(RenderTarget)) return FailCreation(r, flags);
    sys::VideoSetTickRate(Timers.TscTicksPerSecond);
    Trace("display %s %dx%d", flags == kWindowed ? "window" : "full screen", width, height);
    // Reason 20 keeps this present from starting another creation on a wrong mode and from running
    // the post-present call.
    PresentFrame(20);
    // Needs the primary surface, whose vertical blank it times. It runs for each creation because
    // a new mode may refresh at another rate.
    DetectRefreshRate();
    // Slot surfaces were released in a rebuild, so their contents are loaded again once the new
    // display stands.
    if (SurfaceReloadCallback) SurfaceReloadCallback();
    return 0;
}

// With resize set, the current window or full-screen state stays and the size changes; without it,
// the display switches between the two. DisplayBusy is held for the whole change.
int ChangeDisplayMode(int resize, int width, int height) {
    PacingFlags.DisplayBusy = 1;
    int target = kFullScreen;
    if (DisplayMode.DisplayModeFlags == kFullScreen) {
        const bool windowFits = Video.DesktopBpp == DisplayMode.DisplayBpp &&
                                Video.DesktopWidth > Video.DisplayWidth &&
                                Video.DesktopHeight > Video.DisplayHeight &&
                                (Video.DesktopFormat != 15 || Video.Is555Display != 0);
        if (windowFits) {
            target = kWindowed;
        } else if (width == Video.DisplayWidth) {
            PacingFlags.DisplayBusy = 0;
            return 0;
        }
    }
    int result;
    if (resize) {
        // Stored before the call, because CreateDisplay leaves these fields alone while a display
        // exists.
        Video.DisplayWidth = width;
        Video.DisplayHeight = height;
        result = CreateDisplay(DisplayMode.DisplayModeFlags, -width, height, DisplayMode.DisplayBpp,
                               Video.WorkWidth, Video.WorkHeight, 0);
    } else {
        result = CreateDisplay(target, -Video.DisplayWidth, Video.DisplayHeight,
                               DisplayMode.DisplayBpp, Video.WorkWidth, Video.WorkHeight, 0);
    }
    PacingFlags.DisplayBusy = 0;
    return result;
}

int PresentFrame(int reason) {
    if (DisplayMode.DisplayCreated == 0) return 0;
    // A view reaching past the work surface is not taken over, and the last valid rectangle is
    // presented again. With a 1024 work width and a 640 display, offset 384 still fits and 385
    // does not.
    if (Video.ViewOffsetX + Video.DisplayWidth <= Video.WorkWidth &&
        Video.ViewOffsetY + Video.DisplayHeight <= Video.WorkHeight)
        Video.ViewRect = sys::VideoRect{Video.ViewOffsetX, Video.ViewOffsetY,
                                        Video.ViewOffsetX + Video.DisplayWidth,
                                        Video.ViewOffsetY + Video.DisplayHeight};
    if (HandleCooperativeFailure(sys::VideoTestCooperativeLevel(), reason)) return 0;
    const int film = FilmGetState();
    // An open film owns the window's picture, and a present would draw the game over it.
    if (film == kFilmPaused || film == kFilmRunning) return 0;

    // Ends any lock and clears the pixel pointer, so drawing after a present has to lock again.
    UnlockRenderTarget();
    int result = sys::VideoPresent(BackSurface, Video.ViewRect);
    if (result == sys::kVideoErrSurfaceLost) {
        const int restored = sys::VideoRestoreAllSurfaces();
        if (restored != 0) {
            if (HandleCooperativeFailure(restored, reason)) return 0;
            result = restored;
        } else {
            Trace("display restored");
            if (SurfaceReloadCallback)
                SurfaceReloadCallback();  // the lost frame is not shown again
        }
    }
    // Reasons below 10 are ordinary frames. After a successful restore the result is still the
    // surface-lost code, so the call is skipped and the caller receives that code.
    if (result == 0 && reason < 10) PostPresentCallback();
    PacingFlags.DisplayBusy = 0;
    return result;
}

void ResetDisplayMode() {
    DisplayMode.DisplayModeFlags = Video.DisplayWidth = Video.DisplayHeight =
        DisplayMode.DisplayBpp = 0;
    Video.WorkWidth = Video.WorkHeight = Video.Is555Display = 0;
    Video.DesktopFormat = 16;
    Video.ViewOffsetX = Video.ViewOffsetY = 0;
    Video.ViewRect = sys::VideoRect{};
    PostPresentCallback = NoPostPresent;
}

// DisplayInitialised makes a second shutdown do nothing.
void ShutdownDisplay() {
    if (!Video.DisplayInitialised) return;
    if (DisplayMode.DisplayModeFlags == kFullScreen) sys::RestoreVideoMode();
    ReleaseAllSlotSurfaces();
    ReleaseDisplayObjects();
    CloseDevice();
    Video.DisplayInitialised = 0;
    DisplayMode.DisplayCreated = 0;
}

int LockRenderTarget() {
    uint16_t* pixels = nullptr;
    int bytePitch = 0;
    if (!RenderTarget || sys::LockVideoSurface(RenderTarget, &pixels, &bytePitch) != 0) {
        Video.RenderTargetPixels = nullptr;
        Video.RenderTargetPitch = 0;
        return -1;
    }
    Video.RenderTargetPixels = pixels;
    // The pitch comes in bytes and is kept in 16-bit pixels: 2048 bytes are 1024 pixels.
    Video.RenderTargetPitch = bytePitch / 2;
    return 0;
}

int UnlockRenderTarget() {
    if (!RenderTarget || sys::UnlockVideoSurface(RenderTarget) != 0) return -1;
    // The pitch keeps its old value, so the pointer is what tells whether the target is locked.
    Video.RenderTargetPixels = nullptr;
    return 0;
}

int ClearSurface(sys::VideoSurface* surface) {
    if (!surface) return sys::kVideoErrGeneric;
    return sys::FillVideoSurface(surface, nullptr, 0);
}

// Returns a shared buffer that the next call overwrites. With show 0 the text is produced without
// a box, and a code not listed, 0 included, gives the unknown-error text.
const char* ShowDirectDrawError(int result, int show) {
    const char* text = "Unknown Error.";
    switch (result) {
        case sys::kVideoErrGeneric:
            text = "There is an undefined error condition.";
            break;
        case sys::kVideoErrUnsupported:
            text = "The operation is not supported.";
            break;
        case sys::kVideoErrOutOfVideoMemory:
            text = "DirectDraw does not have enough display memory to perform the operation.";
            break;
        case sys::kVideoErrSurfaceLost:
            text =
                "Access to the surface is refused because the surface memory is gone. Call the "
                "IDirectDrawSurface7::Restore method on this surface to restore the memory "
                "associated with it.";
            break;
        case sys::kVideoErrWrongMode:
            text = "This surface cannot be restored because it was created in a different mode.";
            break;
        case sys::kVideoErrNoExclusiveMode:
            text =
                "The operation requires the application to have exclusive mode, but the "
                "application does not have exclusive mode.";
            break;
        case sys::kVideoErrExclusiveModeAlreadySet:
            text =
                "An attempt was made to set the cooperative level when it was already set to "
                "exclusive.";
            break;
        default:
            break;
    }
    std::snprintf(g_errorText, sizeof g_errorText, "%s", text);
    if (show) {
        sys::MessageBoxRequest box;
        box.text = g_errorText;
        box.caption = "ERROR: DirectDraw";
        box.buttons = sys::BoxButtons::Ok;
        box.icon = sys::BoxIcon::Information;
        box.ownedByWindow = false;
        box.topmost = true;
        sys::ShowMessageBox(box);
    }
    return g_errorText;
}

void DrawDebugText(int x, int y, const char* format, ...) {
    // Callers give positions within the visible view; the offset turns them into work-surface
    // positions.
    x += Video.ViewOffsetX;
    y += Video.ViewOffsetY;
    if (!RenderTarget) return;
    char line[260];
    va_list args;
    va_start(args, format);
    // Longer text is cut to 259 characters and its terminator.
    std::vsnprintf(line, sizeof line, format, args);
    va_end(args);
    const int length = static_cast<int>(std::strlen(line));
    UnlockRenderTarget();
    // The box is clipped to the render target; 64-bit because x is anything a caller passes.
    const int64_t w = sys::SurfaceWidth(RenderTarget), h = sys::SurfaceHeight(RenderTarget);
    const int64_t left = std::max<int64_t>(x, 0), top = std::max<int64_t>(y, 0);
    // The black box behind the text allows 10 pixels a character and 15 in height: six characters
    // at x 20 cover 20 to 80.
    const int64_t right = std::min<int64_t>(static_cast<int64_t>(x) + 10 * length, w);
    const int64_t bottom = std::min<int64_t>(static_cast<int64_t>(y) + 15, h);
    if (left < right && top < bottom) {
        const sys::VideoRect box{static_cast<int>(left), static_cast<int>(top),
                                 static_cast<int>(right), static_cast<int>(bottom)};
        sys::FillVideoSurface(RenderTarget, &box, 0);
    }
    if (!g_primary) return;
    // Both values are full red and green without blue, which is yellow, in the 555 and the 565
    // layout.
    sys::DrawVideoText(RenderTarget, x, y, line, Video.Is555Display ? 0x7FE0 : 0xFFE0);
}

int TestCooperativeLevel() {
    // Without a device the answer is an error rather than 0, so FrameTick leaves a pending refresh
    // measurement for later.
    if (!g_deviceOpen) return sys::kVideoErrGeneric;
    return sys::VideoTestCooperativeLevel();
}

int HasPrimarySurface() {
    return g_primary ? 1 : 0;
}

int QueryVerticalBlank() {
    // A negative status ends the blank polls at once, and DetectRefreshRate then falls back to
    // timer pacing.
    if (!g_primary) return -1;
    return sys::VideoQueryVerticalBlank();
}
