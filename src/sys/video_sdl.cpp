// Real video back end: the game window of sys/window, an SDL renderer created without vsync and
// a streaming RGB565 texture of the game size, scaled into the largest centred rectangle of the
// output that keeps the aspect. The vertical blank is emulated on the game's clock, because
// the renderer's own vsync would block inside the present.
//
// Where that renderer rasterises in software (llvmpipe and its kind), scaling a texture costs
// most of a core: the view is then scaled into the window's own surface by our kernel instead,
// and only its rectangle is sent (shared memory under X). SDL's software renderer on that
// surface stays for what draws over the view (the dialogs) and for films.
#include "sys/video_sdl.h"

#include <SDL.h>

#include <atomic>
#include <cctype>
#include <cstddef>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <string>

#include "sys/video.h"
#include "sys/video_internal.h"
#include "sys/video_manual.h"
#include "sys/video_scale.h"
#include "sys/window_sdl.h"

namespace sys {

namespace {

struct SdlVideo {
    SDL_Window* window = nullptr;
    SDL_Renderer* renderer = nullptr;
    SDL_Texture* texture = nullptr;
    int texW = 0, texH = 0;
    int shownW = 0, shownH = 0;  // of the texture, by the last present
    bool fullScreen = false;
    // Full screen asked for and not yet seen granted; counted from the first present of the
    // shown window (0: not yet).
    bool fullScreenPending = false;
    uint64_t fullScreenAskedAt = 0;
    bool refusalReported = false;
    std::atomic<bool> lost{false};
    std::atomic<bool> wrongMode{false};
    uint64_t blankOrigin = 0;
    int64_t tickRate = 0;
    int refresh = 60;
    bool headless = false;
    ViewMapping mapping;
    PresentOverlayFn overlay = nullptr;
    RendererReleaseFn releaseHook = nullptr;
    bool captureRequested = false;
    bool captured = false;
    std::vector<uint32_t> capture;
    int captureW = 0, captureH = 0;
    // The film's picture: a texture at its native size, made again with the renderer.
    SDL_Texture* filmTexture = nullptr;
    int filmW = 0, filmH = 0;
    std::atomic<bool> filmDirty{true};
    // The surface path: the window surface last drawn, the view's place in it and the kernel's
    // layout for it; the whole window is sent again after a change or an exposure.
    bool surfacePath = false;
    VideoPresentPath forcedPath = VideoPresentPath::Auto;
    SDL_Surface* surface = nullptr;
    int surfaceW = 0, surfaceH = 0;
    SDL_Rect surfaceOut{0, 0, 0, 0};
    ScaleLayout layout;
    std::vector<uint32_t> staging;  // for a window surface that is not 32-bit XRGB
    std::atomic<bool> surfaceExposed{true};
};

SdlVideo& V() {
    static SdlVideo v;
    return v;
}

int DisplayIndex() {
    int index = V().window ? SDL_GetWindowDisplayIndex(V().window) : 0;
    return index < 0 ? 0 : index;
}

// Nothing shows a headless window: composing its output would only burn processor time,
// so it is done only when a test reads it back.
bool Headless() {
    const char* driver = SDL_GetCurrentVideoDriver();
    return driver && (SDL_strcmp(driver, "dummy") == 0 || SDL_strcmp(driver, "offscreen") == 0);
}

int RefreshHz() {
    SDL_DisplayMode mode;
    if (SDL_GetDesktopDisplayMode(DisplayIndex(), &mode) != 0 || mode.refresh_rate <= 0) return 60;
    return mode.refresh_rate;
}

// Only raises the signals: presenting and the cooperative-level test answer them later.
int SDLCALL WatchEvents(void*, SDL_Event* event) {
    SdlVideo& v = V();
    switch (event->type) {
        case SDL_RENDER_DEVICE_RESET:
        case SDL_RENDER_TARGETS_RESET:
            v.lost = true;
            v.filmDirty = true;
            break;
        case SDL_DISPLAYEVENT:
            if (v.renderer && !v.fullScreen) v.wrongMode = true;
            break;
        case SDL_WINDOWEVENT:
            if (event->window.event == SDL_WINDOWEVENT_DISPLAY_CHANGED && v.renderer &&
                !v.fullScreen)
                v.wrongMode = true;
            if (event->window.event == SDL_WINDOWEVENT_EXPOSED ||
                event->window.event == SDL_WINDOWEVENT_SIZE_CHANGED) {
                v.filmDirty = true;
                v.surfaceExposed = true;
            }
            break;
        default:
            break;
    }
    return 0;
}

void DestroyRenderer() {
    SdlVideo& v = V();
    if (v.renderer && v.releaseHook) v.releaseHook();
    if (v.filmTexture) SDL_DestroyTexture(v.filmTexture);
    v.filmTexture = nullptr;
    if (v.texture) SDL_DestroyTexture(v.texture);
    if (v.renderer) SDL_DestroyRenderer(v.renderer);
    v.texture = nullptr;
    v.renderer = nullptr;
}

// No window manager granted full screen: the window covers its display itself, without a
// frame, so that the game is not left scaled into its first small window.
void CoverDisplayByHand() {
    SdlVideo& v = V();
    SDL_Rect bounds{0, 0, 0, 0};
    if (SDL_GetDisplayBounds(DisplayIndex(), &bounds) != 0) return;
    if (!v.refusalReported)
        std::fprintf(stderr,
                     "video: full screen was not granted (no window manager?); the window "
                     "covers the %dx%d desktop instead\n",
                     bounds.w, bounds.h);
    v.refusalReported = true;
    // SDL keeps its full-screen state, which now matches the window; leaving it later gives the
    // window back its windowed place.
    if (X11PlaceWindow(v.window, bounds.x, bounds.y, bounds.w, bounds.h)) return;
    SDL_SetWindowFullscreen(v.window, 0);
    SDL_SetWindowBordered(v.window, SDL_FALSE);
    SDL_SetWindowSize(v.window, bounds.w, bounds.h);
    SDL_SetWindowPosition(v.window, bounds.x, bounds.y);
}

void CheckFullScreenGranted() {
    SdlVideo& v = V();
    if (!v.fullScreenPending || v.headless || v.tickRate <= 0) return;
    if ((SDL_GetWindowFlags(v.window) & SDL_WINDOW_SHOWN) == 0) return;
    const uint64_t now = video_internal::ClockNow();
    if (v.fullScreenAskedAt == 0) {
        v.fullScreenAskedAt = now;
        return;
    }
    SDL_Rect bounds{0, 0, 0, 0};
    if (SDL_GetDisplayBounds(DisplayIndex(), &bounds) != 0) return;
    int w = 0, h = 0;
    if (!X11WindowSize(v.window, &w, &h)) SDL_GetWindowSize(v.window, &w, &h);
    const int64_t waitedMs = static_cast<int64_t>((now - v.fullScreenAskedAt) * 1000 /
                                                  static_cast<uint64_t>(v.tickRate));
    switch (JudgeFullScreen(w, h, bounds.w, bounds.h, waitedMs)) {
        case FullScreenGrant::Waiting:
            return;
        case FullScreenGrant::Refused:
            CoverDisplayByHand();
            break;
        case FullScreenGrant::Granted:
            break;
    }
    v.fullScreenPending = false;
}

bool NamesSoftwareRasteriser(const char* name) {
    std::string s = name ? name : "";
    for (char& c : s) c = static_cast<char>(std::tolower(static_cast<unsigned char>(c)));
    for (const char* known :
         {"llvmpipe", "softpipe", "swrast", "software rasterizer", "swiftshader"})
        if (s.find(known) != std::string::npos) return true;
    return false;
}

// What a renderer runs on: SDL's own software renderer, or the GL implementation's name.
std::string RendererDescription(SDL_Renderer* renderer, bool* software) {
    SDL_RendererInfo info{};
    SDL_GetRendererInfo(renderer, &info);
    std::string name = info.name ? info.name : "?";
    *software = (info.flags & SDL_RENDERER_SOFTWARE) != 0 || name == "software";
    if (*software || name.rfind("opengl", 0) != 0 || !SDL_GL_GetCurrentContext()) return name;
    // The renderer's context is current once it exists.
    using GetString = const unsigned char*(SDLCALL*)(unsigned int);
    auto getString = reinterpret_cast<GetString>(SDL_GL_GetProcAddress("glGetString"));
    constexpr unsigned int kGlRenderer = 0x1F01;
    const char* gl = getString ? reinterpret_cast<const char*>(getString(kGlRenderer)) : nullptr;
    if (gl) *software = NamesSoftwareRasteriser(gl);
    return name + " " + (gl ? gl : "?");
}

// Decided once: a renderer is made and asked what it runs on, unless QF_PRESENT says. The texture
// path keeps that renderer (*made), the surface path lets it go.
bool ChooseSurfacePath(SDL_Renderer** made) {
    static int chosen = -1;
    SdlVideo& v = V();
    if (v.forcedPath != VideoPresentPath::Auto) return v.forcedPath == VideoPresentPath::Surface;
    if (chosen >= 0) return chosen == 1;
    const char* env = std::getenv("QF_PRESENT");
    std::string why;
    if (env && (std::strcmp(env, "surface") == 0 || std::strcmp(env, "texture") == 0)) {
        chosen = env[0] == 's';
        why = "QF_PRESENT";
    } else {
        SDL_Renderer* probe = SDL_CreateRenderer(v.window, -1, 0);
        if (!probe) return false;  // not decided: the texture path reports the failure
        bool software = false;
        why = RendererDescription(probe, &software);
        if (software)
            SDL_DestroyRenderer(probe);
        else
            *made = probe;
        chosen = software;
    }
    if (std::getenv("QF_TRACE"))
        std::fprintf(stderr, "QF_TRACE present %s (%s)\n", chosen ? "surface" : "texture",
                     why.c_str());
    return chosen == 1;
}

int MakeRenderer(int width, int height) {
    SdlVideo& v = V();
    SDL_SetHint(SDL_HINT_RENDER_VSYNC, "0");
    SDL_SetHint(SDL_HINT_RENDER_SCALE_QUALITY, "linear");
    // Otherwise SDL backs a window surface with a GL texture, the very cost avoided here.
    SDL_SetHint(SDL_HINT_FRAMEBUFFER_ACCELERATION, "0");
    SDL_Renderer* made = nullptr;
    v.surfacePath = ChooseSurfacePath(&made);
    v.surface = nullptr;
    v.surfaceExposed = true;
    if (v.surfacePath) {
        v.renderer = SDL_CreateRenderer(v.window, -1, SDL_RENDERER_SOFTWARE);
        if (!v.renderer) return kVideoErrGeneric;
        v.texW = width;
        v.texH = height;
        v.filmDirty = true;
        return 0;
    }
    v.renderer = made ? made : SDL_CreateRenderer(v.window, -1, 0);
    if (!v.renderer) return kVideoErrGeneric;
    v.texture = SDL_CreateTexture(v.renderer, SDL_PIXELFORMAT_RGB565, SDL_TEXTUREACCESS_STREAMING,
                                  width, height);
    if (!v.texture) {
        DestroyRenderer();
        return kVideoErrGeneric;
    }
    SDL_SetTextureScaleMode(v.texture, SDL_ScaleModeLinear);
    v.texW = width;
    v.texH = height;
    v.filmDirty = true;
    return 0;
}

// Fits the view into the output and hands the mapping, in window coordinates, to sys/window
// for the mouse when it changed; the output rectangle.
SDL_Rect UpdateViewMapping() {
    SdlVideo& v = V();
    int ow = 0, oh = 0;
    if (SDL_GetRendererOutputSize(v.renderer, &ow, &oh) != 0) return SDL_Rect{0, 0, 0, 0};
    const VideoRect r = FitViewRect(ow, oh, v.texW, v.texH);
    int ww = ow, wh = oh;
    SDL_GetWindowSize(v.window, &ww, &wh);
    ViewMapping m;
    if (ow > 0 && oh > 0) {
        m.outX = static_cast<int>(static_cast<int64_t>(r.left) * ww / ow);
        m.outY = static_cast<int>(static_cast<int64_t>(r.top) * wh / oh);
        m.outW = static_cast<int>(static_cast<int64_t>(r.right - r.left) * ww / ow);
        m.outH = static_cast<int>(static_cast<int64_t>(r.bottom - r.top) * wh / oh);
    }
    m.gameW = v.texW;
    m.gameH = v.texH;
    if (m.outX != v.mapping.outX || m.outY != v.mapping.outY || m.outW != v.mapping.outW ||
        m.outH != v.mapping.outH || m.gameW != v.mapping.gameW || m.gameH != v.mapping.gameH) {
        v.mapping = m;
        SetViewMapping(m);
    }
    return SDL_Rect{r.left, r.top, r.right - r.left, r.bottom - r.top};
}

void CaptureIfAsked() {
    SdlVideo& v = V();
    if (v.captureRequested) {
        int ow = 0, oh = 0;
        if (SDL_GetRendererOutputSize(v.renderer, &ow, &oh) == 0 && ow > 0 && oh > 0) {
            v.capture.assign(static_cast<size_t>(ow) * oh, 0);
            if (SDL_RenderReadPixels(v.renderer, nullptr, SDL_PIXELFORMAT_ARGB8888,
                                     v.capture.data(), ow * 4) == 0) {
                v.captureW = ow;
                v.captureH = oh;
                v.captured = true;
            }
        }
        v.captureRequested = false;
    }
}

// Reads the output back when a test asked for it, then shows it.
void FinishPresent() {
    CaptureIfAsked();
    SDL_RenderPresent(V().renderer);
}

// The surface path's present: the letterbox is cleared only when the layout changed, and only the
// view's rectangle is sent unless the window needs all of it.
int PresentToSurface(const uint16_t* first, int pitch, int w, int h, const SDL_Rect& out) {
    SdlVideo& v = V();
    SDL_Surface* s = SDL_GetWindowSurface(v.window);
    if (!s) return kVideoErrGeneric;
    SDL_Rect clipped{0, 0, 0, 0};
    const SDL_Rect whole{0, 0, s->w, s->h};
    if (!SDL_IntersectRect(&out, &whole, &clipped)) clipped = SDL_Rect{0, 0, 0, 0};
    bool sendAll = v.surfaceExposed.exchange(false);
    if (s != v.surface || s->w != v.surfaceW || s->h != v.surfaceH ||
        !SDL_RectEquals(&out, &v.surfaceOut) || v.layout.srcW != w || v.layout.srcH != h) {
        SDL_FillRect(s, nullptr, SDL_MapRGB(s->format, 0, 0, 0));
        MakeScaleLayout(w, h, out.w, out.h, &v.layout);
        v.surface = s;
        v.surfaceW = s->w;
        v.surfaceH = s->h;
        v.surfaceOut = out;
        sendAll = true;
    }
    // The view lies inside the surface (it is fitted to it); a stale size draws nothing.
    if (clipped.w == out.w && clipped.h == out.h && out.w > 0 && out.h > 0) {
        if (SDL_MUSTLOCK(s) && SDL_LockSurface(s) != 0) return kVideoErrGeneric;
        const Uint32 format = s->format->format;
        uint8_t* at = static_cast<uint8_t*>(s->pixels) + static_cast<ptrdiff_t>(out.y) * s->pitch +
                      static_cast<ptrdiff_t>(out.x) * s->format->BytesPerPixel;
        if (format == SDL_PIXELFORMAT_RGB888 || format == SDL_PIXELFORMAT_ARGB8888) {
            ScaleRgb565ToXrgb8888(&v.layout, first, pitch, reinterpret_cast<uint32_t*>(at),
                                  s->pitch / 4);
        } else {
            v.staging.resize(static_cast<size_t>(out.w) * out.h);
            ScaleRgb565ToXrgb8888(&v.layout, first, pitch, v.staging.data(), out.w);
            SDL_ConvertPixels(out.w, out.h, SDL_PIXELFORMAT_ARGB8888, v.staging.data(), out.w * 4,
                              format, at, s->pitch);
        }
        if (SDL_MUSTLOCK(s)) SDL_UnlockSurface(s);
    }
    if (v.overlay) {
        v.overlay(v.renderer);
        SDL_RenderFlush(v.renderer);
    }
    CaptureIfAsked();
    const int result = sendAll || clipped.w <= 0
                           ? SDL_UpdateWindowSurface(v.window)
                           : SDL_UpdateWindowSurfaceRects(v.window, &clipped, 1);
    return result == 0 ? 0 : kVideoErrGeneric;
}

}  // namespace

void VideoRepaint() {
    SdlVideo& v = V();
    if (!v.renderer || v.headless || v.lost || WindowGoneFromOutside()) return;
    if (v.surfacePath) {
        // The window surface still holds the last picture, unless the window changed size.
        if (v.surface && SDL_GetWindowSurface(v.window) == v.surface)
            SDL_UpdateWindowSurface(v.window);
        return;
    }
    if (v.shownW <= 0 || v.shownH <= 0) return;
    const SDL_Rect area{0, 0, v.shownW, v.shownH};
    const SDL_Rect out = UpdateViewMapping();
    SDL_SetRenderDrawColor(v.renderer, 0, 0, 0, 255);
    SDL_RenderClear(v.renderer);
    SDL_RenderCopy(v.renderer, v.texture, &area, &out);
    SDL_RenderPresent(v.renderer);
}

void VideoSetPresentPath(VideoPresentPath path) {
    V().forcedPath = path;
}

bool VideoOnSurfacePath() {
    return V().renderer && V().surfacePath;
}

SDL_Renderer* VideoSdlRenderer() {
    return V().renderer;
}
void SetPresentOverlay(PresentOverlayFn overlay) {
    V().overlay = overlay;
}
void SetRendererReleaseHook(RendererReleaseFn hook) {
    V().releaseHook = hook;
}

void VideoCaptureNextPresent() {
    V().captureRequested = true;
    V().captured = false;
}

bool VideoCapturedOutput(std::vector<uint32_t>* pixels, int* width, int* height) {
    if (!V().captured) return false;
    *pixels = V().capture;
    *width = V().captureW;
    *height = V().captureH;
    return true;
}

SDL_Window* VideoCreateTestWindow(int width, int height) {
    if (SDL_InitSubSystem(SDL_INIT_VIDEO) != 0) return nullptr;
    return SDL_CreateWindow("test", SDL_WINDOWPOS_UNDEFINED, SDL_WINDOWPOS_UNDEFINED, width, height,
                            0);
}

void VideoDestroyTestWindow(SDL_Window* window) {
    if (window) SDL_DestroyWindow(window);
    SDL_QuitSubSystem(SDL_INIT_VIDEO);
}

void VideoSetTestWindowSize(SDL_Window* window, int width, int height) {
    SDL_SetWindowSize(window, width, height);
}

void VideoPushDeviceReset() {
    SDL_Event event{};
    event.type = SDL_RENDER_DEVICE_RESET;
    SDL_PushEvent(&event);
}

namespace video_internal::sdl {

int DeviceCount() {
    if (SDL_WasInit(SDL_INIT_VIDEO) == 0 && SDL_InitSubSystem(SDL_INIT_VIDEO) != 0) return 0;
    return 1;
}

int ModeCount(int device) {
    return device == 0 ? 2 : 0;
}

VideoMode ModeAt(int device, int index) {
    if (device != 0 || index < 0 || index > 1) return VideoMode{};
    const int hz = RefreshHz();
    if (index == 0) return VideoMode{640, 480, 16, hz, 0xF800, 0x07E0, 0x001F};
    return VideoMode{800, 600, 16, hz, 0xF800, 0x07E0, 0x001F};
}

int OpenDevice(void* window) {
    if (!window) return kVideoErrGeneric;
    V().window = static_cast<SDL_Window*>(window);
    // Again every time: the watch goes with SDL's event loop when video is shut down.
    SDL_DelEventWatch(WatchEvents, nullptr);
    SDL_AddEventWatch(WatchEvents, nullptr);
    return 0;
}

void CloseDevice() {}

DesktopInfo Desktop() {
    SDL_Rect bounds;
    if (SDL_GetDisplayBounds(DisplayIndex(), &bounds) != 0) return DesktopInfo{0, 0, 16};
    // Always 16: the view is converted when presented, whatever the desktop's depth.
    return DesktopInfo{bounds.w, bounds.h, 16};
}

int TestCooperativeLevel() {
    SdlVideo& v = V();
    if (v.renderer && v.fullScreen &&
        (SDL_GetWindowFlags(v.window) & (SDL_WINDOW_MINIMIZED | SDL_WINDOW_HIDDEN)) != 0)
        return kVideoErrNoExclusiveMode;
    return v.wrongMode ? kVideoErrWrongMode : 0;
}

int SetMode(bool fullScreen, int width, int height, int x, int y) {
    SdlVideo& v = V();
    v.wrongMode = false;
    if (!v.window) return kVideoErrGeneric;
    if (fullScreen) {
        if (SDL_SetWindowFullscreen(v.window, SDL_WINDOW_FULLSCREEN_DESKTOP) != 0)
            return kVideoErrUnsupported;
        v.fullScreen = true;
        v.fullScreenPending = true;
        v.fullScreenAskedAt = 0;
        return 0;
    }
    if (SDL_SetWindowFullscreen(v.window, 0) != 0) return kVideoErrUnsupported;
    v.fullScreen = false;
    v.fullScreenPending = false;
    SDL_SetWindowBordered(v.window, SDL_TRUE);
    SDL_SetWindowResizable(v.window, SDL_FALSE);
    SDL_SetWindowSize(v.window, width, height);
    SDL_Rect bounds{0, 0, 0, 0};
    SDL_GetDisplayBounds(DisplayIndex(), &bounds);
    SDL_SetWindowPosition(v.window, bounds.x + x, bounds.y + y);
    v.wrongMode = false;  // our own move must not count as a display change
    return 0;
}

void RestoreMode() {
    SdlVideo& v = V();
    if (!v.fullScreen || !v.window) return;
    // A window gone has no mode to leave; SDL would wait for its events.
    if (WindowGoneFromOutside()) return;
    SDL_SetWindowFullscreen(v.window, 0);
    SDL_SetWindowBordered(v.window, SDL_TRUE);
    v.fullScreen = false;
    v.fullScreenPending = false;
}

int CreatePrimary(int width, int height) {
    SdlVideo& v = V();
    if (!v.window) return kVideoErrGeneric;
    DestroyRenderer();
    if (int result = MakeRenderer(width, height)) return result;
    v.lost = false;
    v.blankOrigin = ClockNow();
    v.refresh = RefreshHz();
    v.headless = Headless();
    v.mapping = ViewMapping{};
    UpdateViewMapping();
    return 0;
}

void ReleasePrimary() {
    DestroyRenderer();
}
bool HasPrimary() {
    return V().renderer != nullptr;
}

int Present(VideoSurface* source, const VideoRect& rect) {
    SdlVideo& v = V();
    if (!v.renderer || !source) return kVideoErrGeneric;
    if (v.lost) return kVideoErrSurfaceLost;
    if (SurfaceLockedNow(source)) return kVideoErrBusy;
    const int sw = SurfaceWidth(source), sh = SurfaceHeight(source);
    const int w = std::min(rect.right - rect.left, v.texW);
    const int h = std::min(rect.bottom - rect.top, v.texH);
    if (rect.left < 0 || rect.top < 0 || w <= 0 || h <= 0 || rect.left + w > sw ||
        rect.top + h > sh)
        return kVideoErrBadRect;
    CheckFullScreenGranted();
    const SDL_Rect out = UpdateViewMapping();
    // Every present fills the whole texture, so a headless one that nobody reads skips it.
    if (v.headless && !v.captureRequested) return 0;
    const SDL_Rect area{0, 0, w, h};
    const uint16_t* first = PixelsOf(source) + static_cast<size_t>(rect.top) * sw + rect.left;
    if (v.surfacePath) return PresentToSurface(first, sw, w, h, out);
    if (SDL_UpdateTexture(v.texture, &area, first, sw * 2) != 0) return kVideoErrGeneric;
    v.shownW = w;
    v.shownH = h;
    SDL_SetRenderDrawColor(v.renderer, 0, 0, 0, 255);
    if (SDL_RenderClear(v.renderer) != 0) return kVideoErrGeneric;
    if (SDL_RenderCopy(v.renderer, v.texture, &area, &out) != 0) return kVideoErrGeneric;
    if (v.overlay) v.overlay(v.renderer);
    FinishPresent();
    return 0;
}

VideoRect OutputRect() {
    if (!V().renderer) return VideoRect{};
    const SDL_Rect r = UpdateViewMapping();
    return VideoRect{r.x, r.y, r.x + r.w, r.y + r.h};
}

int PresentFilm(const FilmPicture* picture) {
    SdlVideo& v = V();
    if (!v.renderer) return kVideoErrGeneric;
    if (v.lost) return kVideoErrSurfaceLost;
    const bool rgb = picture != nullptr;  // a picture, not the black view
    const int width = rgb ? picture->width : 0, height = rgb ? picture->height : 0;
    if (rgb && (!v.filmTexture || v.filmW != width || v.filmH != height)) {
        if (v.filmTexture) SDL_DestroyTexture(v.filmTexture);
        // The renderer converts YUV itself (on the GPU where it has one).
        v.filmTexture = SDL_CreateTexture(v.renderer, SDL_PIXELFORMAT_IYUV,
                                          SDL_TEXTUREACCESS_STREAMING, width, height);
        if (!v.filmTexture) return kVideoErrOutOfVideoMemory;
        SDL_SetTextureScaleMode(v.filmTexture, SDL_ScaleModeLinear);
        v.filmW = width;
        v.filmH = height;
    }
    v.filmDirty = false;
    if (rgb && SDL_UpdateYUVTexture(v.filmTexture, nullptr, picture->planes[0], picture->pitches[0],
                                    picture->planes[1], picture->pitches[1], picture->planes[2],
                                    picture->pitches[2]) != 0)
        return kVideoErrGeneric;
    const SDL_Rect out = UpdateViewMapping();
    if (v.headless && !v.captureRequested) return 0;
    SDL_SetRenderDrawColor(v.renderer, 0, 0, 0, 255);
    if (SDL_RenderClear(v.renderer) != 0) return kVideoErrGeneric;
    if (rgb && SDL_RenderCopy(v.renderer, v.filmTexture, nullptr, &out) != 0)
        return kVideoErrGeneric;
    FinishPresent();
    return 0;
}

bool FilmNeedsRepaint() {
    return V().filmDirty;
}

void ReleaseFilm() {
    SdlVideo& v = V();
    if (v.filmTexture) SDL_DestroyTexture(v.filmTexture);
    v.filmTexture = nullptr;
}

int RestoreAll() {
    SdlVideo& v = V();
    if (!v.window) return kVideoErrGeneric;
    const int w = v.texW, h = v.texH;
    DestroyRenderer();
    if (int result = MakeRenderer(w, h)) return result;
    v.lost = false;
    v.mapping = ViewMapping{};
    return 0;
}

int QueryVerticalBlank() {
    SdlVideo& v = V();
    if (!v.renderer || v.tickRate <= 0) return -1;
    return BlankPhase(ClockNow(), v.blankOrigin, v.tickRate / v.refresh);
}

void SetTickRate(int64_t ticksPerSecond) {
    V().tickRate = ticksPerSecond;
}

}  // namespace video_internal::sdl
}  // namespace sys
