// The video layer: display devices and modes, the desktop, the display on the game window
// (windowed or full screen), 16-bit memory surfaces, blits, presenting and the emulated
// vertical blank. Real back end: SDL (renderer and a streaming RGB565 texture); null back end:
// memory only, everything a test needs to drive set by hand (sys/video_manual.h).
#pragma once

#include <cstdint>

namespace sys {

// Failure codes of the layer. 0 is success.
constexpr int kVideoErrGeneric = -101;           // any failing system call
constexpr int kVideoErrUnsupported = -102;       // full-screen switch refused
constexpr int kVideoErrOutOfVideoMemory = -103;  // a surface allocation failed
constexpr int kVideoErrSurfaceLost = -104;       // renderer reset: restore first
constexpr int kVideoErrWrongMode = -105;         // display changed under a window
constexpr int kVideoErrNoExclusiveMode = -106;   // full screen but minimised/hidden
constexpr int kVideoErrExclusiveModeAlreadySet = -107;
// Blit results; they never leave the surface code's callers.
constexpr int kVideoErrStillDrawing = -108;
constexpr int kVideoErrBadRect = -109;
constexpr int kVideoErrBusy = -110;  // surface locked

struct VideoMode {
    int width = 0, height = 0, bpp = 0, refresh = 0;
    uint32_t redMask = 0, greenMask = 0, blueMask = 0;
};

struct VideoRect {
    int left = 0, top = 0, right = 0, bottom = 0;
};

// --- Devices, modes, desktop -------------------------------------------------------------
int VideoDeviceCount();
void VideoDeviceGuid(int device, uint8_t guid[16]);
int VideoModeCount(int device);
VideoMode VideoModeAt(int device, int index);
// Opens the device object with the normal cooperative level on the window; 0 or a failure.
int OpenVideoDevice(int device, void* window);
void CloseVideoDevice();

struct DesktopInfo {
    int width = 0, height = 0, bpp = 0;
};
// The desktop of the display the window is on.
DesktopInfo QueryDesktop();
// The pixel read back after writing colour (or nothing, for -1) at the desktop's origin,
// kept to the desktop depth; 0 or a failure.
int ProbeDesktopPixel(int colour, uint32_t* value);

// --- The display ---------------------------------------------------------------------------
// 0 when the display may be drawn to, else wrong mode, no exclusive mode, or already set.
int VideoTestCooperativeLevel();
// Puts the window into full screen, or windowed with a client area of w x h at (x, y)
// relative to the bounds of its display.
int SetVideoMode(bool fullScreen, int width, int height, int x, int y);
// Leaves full screen (the desktop mode is never switched).
void RestoreVideoMode();
// The presenting side: renderer and view texture of width x height.
int CreatePrimarySurface(int width, int height);
void ReleasePrimarySurface();
bool HasVideoPrimary();
int CreateVideoClipper();
void ReleaseVideoClipper();
// Shows rect of the surface; surface lost after a renderer reset.
struct VideoSurface;
int VideoPresent(VideoSurface* source, const VideoRect& rect);
// Re-creates renderer and texture; memory surfaces keep memory and contents.
int VideoRestoreAllSurfaces();
// 1 in blank, 0 not, -1 not available; phased from the primary surface's creation.
int VideoQueryVerticalBlank();
// Ticks per second of the clock the vertical blank runs on (the game's time-stamp clock).
void VideoSetTickRate(int64_t ticksPerSecond);

// The largest rectangle of aspect viewW : viewH centred in an output of outW x outH.
VideoRect FitViewRect(int outW, int outH, int viewW, int viewH);

// Full screen is the window system's to grant (a window manager does it); without one the
// window keeps its size. Judged on a shown window that asked for full screen waitedMs ago.
enum class FullScreenGrant { Granted, Waiting, Refused };
constexpr int64_t kFullScreenGraceMs = 1000;
FullScreenGrant JudgeFullScreen(int windowW, int windowH, int displayW, int displayH,
                                int64_t waitedMs);

// --- The film's picture (what sys/film draws with) -------------------------------------------
// The view's output rectangle in output pixels: the whole output in its aspect, between black
// bars when the output's aspect differs; empty without a display.
VideoRect VideoOutputRect();
// A film picture as decoders give it: planar YUV 4:2:0 (BT.601), rows top first; the chroma
// planes are (width + 1) / 2 x (height + 1) / 2. Renderers take it without a conversion pass.
struct FilmPicture {
    const uint8_t* planes[3] = {nullptr, nullptr, nullptr};  // Y, U, V
    int pitches[3] = {0, 0, 0};
    int width = 0, height = 0;
};
// Shows a film picture at its native size, stretched into the output rectangle with linear
// filtering and black around it; a null picture shows the view black. 0, or a failure (no
// display; surface lost, which the game's own present restores).
int VideoPresentFilm(const FilmPicture* picture);
// Whether the output was exposed or resized, or the renderer made again, since the last film
// present: the picture must be shown again.
bool VideoFilmNeedsRepaint();
// Frees what the film's presents keep (the film closed).
void VideoReleaseFilm();

// --- Memory surfaces -----------------------------------------------------------------------
// Pitch is the width in pixels; the memory never moves until the surface is released.
constexpr int kVideoMaxSurfaceSide = 4096;
// Null with *result set on failure (out of video memory for an allocation that failed).
VideoSurface* CreateVideoSurface(int width, int height, bool videoMemory, int* result);
void ReleaseVideoSurface(VideoSurface* surface);
// What a surface begins with: the accessors below read it inline, once per blit of a sprite.
struct VideoSurfaceSize {
    int width = 0, height = 0;
};
inline int SurfaceWidth(const VideoSurface* surface) {
    return surface ? reinterpret_cast<const VideoSurfaceSize*>(surface)->width : 0;
}
inline int SurfaceHeight(const VideoSurface* surface) {
    return surface ? reinterpret_cast<const VideoSurfaceSize*>(surface)->height : 0;
}
bool SurfaceInVideoMemory(const VideoSurface* surface);
int LockVideoSurface(VideoSurface* surface, uint16_t** pixels, int* bytePitch);
int UnlockVideoSurface(VideoSurface* surface);
// Whole surface when rect is null.
int FillVideoSurface(VideoSurface* surface, const VideoRect* rect, uint16_t value);
// Copies srcRect of src to (dstX, dstY) of dst; keyed skips source pixels of value 0.
int BlitVideoSurface(VideoSurface* dst, int dstX, int dstY, VideoSurface* src,
                     const VideoRect& srcRect, bool keyed);
// One line of printable ASCII in the built-in font, transparent background, clipped.
constexpr int kVideoTextCellWidth = 10;
constexpr int kVideoTextCellHeight = 15;
void DrawVideoText(VideoSurface* surface, int x, int y, const char* text, uint16_t colour);
// The keyed row copy shared with the software kernels: dst = src ? src : dst.
void KeyedRowCopy(uint16_t* dst, const uint16_t* src, int count);
// Whether the pixel kernels in use are the processor's wider builds (AVX2) rather than the base
// instruction set's: kernels outside sys/ choose their build by it, so that one choice (a
// test's, through sys/video_manual.h) holds for all of them.
bool VideoWideKernels();

// Overdraw culling. A cover holds one 64-bit word per destination row, one bit per cell of
// kVideoCoverCellWidth pixels: a set bit marks a cell that a later opaque blit overwrites whole.
constexpr int kVideoCoverCellWidth = 16;
constexpr int kVideoCoverWidth = 64 * kVideoCoverCellWidth;  // the widest destination it serves
// ORs into cover[dstY + y] the cells that the opaque pixels of srcRect, blitted keyed to
// (dstX, dstY) of dst, fill whole. Adds nothing where that blit would be refused now, for a
// destination wider than kVideoCoverWidth, rows at or past coverRows, or a source too
// fragmented to keep its opaque runs.
void AddOpaqueCover(const VideoSurface* dst, VideoSurface* src, const VideoRect& srcRect, int dstX,
                    int dstY, uint64_t* cover, int coverRows);
// A cover with its rows summarised: runEnd[y] is the first row after y whose word differs from
// cells[y], so that a blit tests a run of equal rows once (a wholly hidden tile in one test).
// Without runEnd every row is tested by itself.
struct VideoCover {
    const uint64_t* cells = nullptr;
    const uint16_t* runEnd = nullptr;
};
// Whether every row y0 .. y1 - 1 of cover marks every cell that x0 .. x1 - 1 touches (0 <= x0 <
// x1 <= kVideoCoverWidth, y0 < y1): a blit there would leave out every pixel.
inline bool CoverHidesRect(const VideoCover& cover, int64_t x0, int64_t y0, int64_t x1,
                           int64_t y1) {
    constexpr int kCell = kVideoCoverCellWidth;
    const int c0 = static_cast<int>(x0 / kCell), c1 = static_cast<int>((x1 + kCell - 1) / kCell);
    const uint64_t ones = c1 - c0 >= 64 ? ~uint64_t{0} : (uint64_t{1} << (c1 - c0)) - 1;
    const uint64_t need = ones << c0;
    for (int64_t row = y0; row < y1;) {
        if ((cover.cells[row] & need) != need) return false;
        const int64_t next = cover.runEnd ? int64_t{cover.runEnd[row]} : row + 1;
        row = next > row ? next : row + 1;
    }
    return true;
}
// Fills runEnd for the rows first .. end - 1 of cover (end at most 65535).
void SummariseCoverRows(const uint64_t* cover, int first, int end, uint16_t* runEnd);
// AddOpaqueCover (nothing added without cover), and whether BlitVideoSurfaceUncovered with the
// same arguments under `under` would leave out every pixel: true only where that is certain
// (the blit is not refused now and keeps its source's opaque runs), so that it may be skipped.
// Every cell under marks must be marked in cover too: a hidden blit then adds nothing to it.
bool AddOpaqueCoverUnder(const VideoSurface* dst, VideoSurface* src, const VideoRect& srcRect,
                         int dstX, int dstY, uint64_t* cover, int coverRows,
                         const VideoCover& under);
// The keyed blit that leaves out the cells set in cover[dstY + y] (every row of the blit must
// have its word, and its summary when there is one); otherwise the same checks and results as
// BlitVideoSurface. A destination wider than kVideoCoverWidth gets the plain keyed blit.
int BlitVideoSurfaceUncovered(VideoSurface* dst, int dstX, int dstY, VideoSurface* src,
                              const VideoRect& srcRect, const VideoCover& cover);
inline int BlitVideoSurfaceUncovered(VideoSurface* dst, int dstX, int dstY, VideoSurface* src,
                                     const VideoRect& srcRect, const uint64_t* cover) {
    return BlitVideoSurfaceUncovered(dst, dstX, dstY, src, srcRect, VideoCover{cover, nullptr});
}

}  // namespace sys
