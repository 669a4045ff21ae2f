/*
 * Keeps the screen-size picture behind menus and panels in BackgroundSurface, and draws the
 * crosshair at the pointer. LoadBackgroundPicture decodes a picture file into the locked surface.
 * SaveBackground copies the surface to the heap; RestoreBackground puts that copy back and drops
 * it, or loads the picture when there is none. Direct pixel access goes through SurfaceLock, and
 * saving, restoring and loading also raise Rendering.BackgroundBusy. OnDisplayRecreated makes the
 * surface again, then restores or loads according to AppState.
 */
#include "game/background.h"

#include <algorithm>
#include <cstdio>
#include <cstring>
#include <memory>
#include <new>

#include "game/app_state.h"
#include "game/level_start.h"
#include "game/render_frame.h"
#include "graphics/display.h"
#include "graphics/pictures.h"
#include "graphics/pixel_kernels.h"
#include "graphics/sprite.h"
#include "graphics/sprite_frame.h"
#include "graphics/surface_slot.h"
#include "level/actors.h"
#include "level/elements.h"
#include "level/level_loader.h"
#include "level/level_resources.h"
#include "level/level_surfaces.h"
#include "platform/diagnostics.h"
#include "platform/module_state.h"
#include "platform/pak_archive.h"
#include "platform/setup_state.h"
#include "platform/window_proc.h"
#include "sys/video.h"

BackgroundState Background;

void ResetBackgroundState() {
    ResetInPlace(Background);
}

namespace {

// The copy keeps its own size: the surface may be made again at another size meanwhile.
struct SavedCopy {
    // Whole rows, padding included: pitch times height pixels. Null means nothing is saved.
    std::unique_ptr<uint16_t[]> pixels;
    int width = 0, height = 0, pitch = 0;
};
SavedCopy SavedBackground;

// What the boss picture is decoded into before it goes into the surface.
std::array<uint16_t, kBmpScreenImageWords> BossPicture;

// Raises the flag for a scope, early returns included. The end writes 0, not the former value, so
// scopes must not nest: RestoreBackground calls LoadBackgroundPicture before it opens its own.
struct BusyScope {
    BusyScope() { Rendering.BackgroundBusy = 1; }
    ~BusyScope() { Rendering.BackgroundBusy = 0; }
};

// The slot's pixels and pitch may be used only while ok is true. After a failed lock the
// destructor skips the unlock, which keeps the two paired.
struct SurfaceLock {
    SurfaceSlot& slot;
    bool ok;
    explicit SurfaceLock(SurfaceSlot& s) : slot(s), ok(s.Lock() == 0) {}
    ~SurfaceLock() {
        if (ok) slot.Unlock();
    }
    int Width() const { return sys::SurfaceWidth(slot.surface); }
    int Height() const { return sys::SurfaceHeight(slot.surface); }
};

void Fill(uint16_t value) {
    if (BackgroundSurface.surface) sys::FillVideoSurface(BackgroundSurface.surface, nullptr, value);
}

// The colour key must never show through a picture.
void ReplaceKeyColour(SurfaceLock& lock) {
    for (int y = 0; y < lock.Height(); ++y) {
        uint16_t* row = lock.slot.pixels + static_cast<size_t>(y) * lock.slot.pitch;
        for (int x = 0; x < lock.Width(); ++x) row[x] = row[x] ? row[x] : 1;
    }
}

// Decodes into BossPicture first and touches the surface only once the size has passed, so false
// leaves the surface as it was.
bool LoadBossPicture(SurfaceLock& lock) {
    char name[32];
    // Width 640 gives BOSS640.PIC, any other width BOSS800.PIC; the size test below turns down a
    // picture that does not match the screen.
    std::snprintf(name, sizeof name, Startup.ScreenWidth == 640 ? "%s640.PIC" : "%s800.PIC",
                  "BOSS");
    char why[96];
    if (LoadBmpScreen565(name, BossPicture.data(), why, sizeof why) != 0) {
        if (why[0] != '\0') DebugPrint("%s refused: %s", name, why);
        return false;
    }
    const int w = Image16Width(BossPicture.data()), h = Image16Height(BossPicture.data());
    if (w != Startup.ScreenWidth || h != Startup.ScreenHeight || w > lock.Width() ||
        h > lock.Height())
        return false;
    BlitRect16(0, 0, w, h, w, Image16Pixels(BossPicture.data()), 0, 0, lock.slot.pitch,
               lock.slot.pixels, 0);
    return true;
}

// Overwrites the shared LoadBuffer with the file, then decodes straight into the surface. A decode
// that fails midway can leave some rows written, so the caller paints over them.
bool LoadMenuPicture(SurfaceLock& lock) {
    char name[32];
    std::snprintf(name, sizeof name, Startup.ScreenWidth == 640 ? "%s640.SPR" : "%s800.SPR",
                  "MENUSCR");
    if (!PakFileExists(Startup.GlobalPak, name)) return false;
    const int size = PakFileSize(Startup.GlobalPak, name);
    if (size <= 0 || static_cast<size_t>(size) > LoadBuffer.size()) return false;
    const int loaded = LoadPakFileCounted(Startup.GlobalPak, name, LoadBuffer.data(), size);
    if (loaded != size || CheckSpriteFrame(LoadBuffer.data(), static_cast<size_t>(size)) != 0)
        return false;
    const uint8_t* block = LoadBuffer.data() + kSpriteFrameHeaderSize;
    const size_t blockSize = static_cast<size_t>(size) - kSpriteFrameHeaderSize;
    if (LoadBuffer[3] != kEncodingRle16) return false;
    // The decoder refuses a picture wider or taller than the surface.
    return DecodeRle16(block, blockSize, lock.slot.pitch, lock.Height(), lock.slot.pixels, 128) ==
           0;
}

}  // namespace

bool HasSavedBackground() {
    return SavedBackground.pixels != nullptr;
}

// Without a surface or a lock an earlier copy stays as it was. The buffer is used again while
// pitch and height are the same.
void SaveBackground() {
    if (!BackgroundSurface.surface) return;
    BusyScope busy;
    SurfaceLock lock(BackgroundSurface);
    if (!lock.ok) return;
    const int pitch = lock.slot.pitch, height = lock.Height();
    // A pitch of 640 and a height of 480 make 307200 pixels, so the memcpy below moves 614400
    // bytes.
    const size_t words = static_cast<size_t>(pitch) * static_cast<size_t>(height);
    if (!SavedBackground.pixels || SavedBackground.pitch != pitch ||
        SavedBackground.height != height) {
        SavedBackground.pixels.reset(new (std::nothrow) uint16_t[words]);
        // The failed allocation has already replaced the old copy with null, so the next
        // RestoreBackground loads the picture.
        if (!SavedBackground.pixels) return;
    }
    SavedBackground.width = lock.Width();
    SavedBackground.height = height;
    SavedBackground.pitch = pitch;
    std::memcpy(SavedBackground.pixels.get(), lock.slot.pixels, words * 2);
}

void RestoreBackground() {
    if (!SavedBackground.pixels) {
        LoadBackgroundPicture();
        return;
    }
    {
        BusyScope busy;
        SurfaceLock lock(BackgroundSurface);
        if (lock.ok) {
            // An 800x600 copy going into a 640x480 surface keeps its top left 640x480 pixels; a
            // smaller copy leaves the rest of the surface alone.
            const int w = std::min(SavedBackground.width, lock.Width());
            const int h = std::min(SavedBackground.height, lock.Height());
            BlitRect16(0, 0, w, h, SavedBackground.pitch, SavedBackground.pixels.get(), 0, 0,
                       lock.slot.pitch, lock.slot.pixels, 0);
        }
    }
    SavedBackground.pixels.reset();
    SavedBackground.width = SavedBackground.height = SavedBackground.pitch = 0;
}

void ClearBackground() {
    Fill(0);
}
void FillBackgroundWithKey() {
    Fill(1);
}

// AppState picks the picture, so it must be set before the call.
void LoadBackgroundPicture() {
    if (!BackgroundSurface.surface) return;
    BusyScope busy;
    SurfaceLock lock(BackgroundSurface);
    if (!lock.ok) return;
    const bool loaded =
        App.AppState == kStateBossKey ? LoadBossPicture(lock) : LoadMenuPicture(lock);
    if (!loaded) {
        // Filled row by row because the pitch may be larger than the width.
        for (int y = 0; y < lock.Height(); ++y)
            std::fill_n(lock.slot.pixels + static_cast<size_t>(y) * lock.slot.pitch, lock.Width(),
                        uint16_t{1});
    }
    ReplaceKeyColour(lock);
}

// The target is unlocked for the blit and locked again only if the caller held it locked, so the
// caller finds its lock state unchanged.
void CaptureBackBuffer() {
    if (!BackgroundSurface.surface || !RenderTarget) return;
    const bool wasLocked = Video.RenderTargetPixels != nullptr;
    if (wasLocked) UnlockRenderTarget();
    const int w = std::min(Startup.ScreenWidth, sys::SurfaceWidth(BackgroundSurface.surface));
    const int h = std::min(Startup.ScreenHeight, sys::SurfaceHeight(BackgroundSurface.surface));
    // With view offsets 80 and 60 and a 640x480 screen the rectangle runs from 80, 60 to 720, 540.
    const sys::VideoRect view{Video.ViewOffsetX, Video.ViewOffsetY, Video.ViewOffsetX + w,
                              Video.ViewOffsetY + h};
    sys::BlitVideoSurface(BackgroundSurface.surface, 0, 0, RenderTarget, view, false);
    if (wasLocked) LockRenderTarget();
}

// The size is zeroed first, so a refusal leaves an image of 0 by 0. The image needs room for the
// two size words and the screen: 800x600 takes 480002 words, exactly kFadeImageWords.
void BackgroundToImage(uint16_t* image) {
    image[0] = image[1] = 0;
    if (!BackgroundSurface.surface || Startup.ScreenWidth <= 0 || Startup.ScreenHeight <= 0 ||
        static_cast<size_t>(Startup.ScreenWidth) * Startup.ScreenHeight + 2 > kFadeImageWords)
        return;
    SurfaceLock lock(BackgroundSurface);
    if (!lock.ok || lock.Width() < Startup.ScreenWidth || lock.Height() < Startup.ScreenHeight)
        return;
    image[0] = static_cast<uint16_t>(Startup.ScreenWidth);
    image[1] = static_cast<uint16_t>(Startup.ScreenHeight);
    BlitRect16(0, 0, Startup.ScreenWidth, Startup.ScreenHeight, lock.slot.pitch, lock.slot.pixels,
               0, 0, Startup.ScreenWidth, Image16Pixels(image), 0);
}

void DrawCrosshair() {
    if (!Rendering.CrosshairShown) return;
    Sprite* crosshair = Sprites.SpriteTable[0];
    Sprite* gun = Sprites.SpriteTable[1];
    if (!crosshair || !crosshair->frame) return;
    crosshair->Place(MainWindow.MouseX, MainWindow.MouseY, 0, crosshair->frame, -1, false);
    // The gun: the first FLY frame of element 1's actor, without its alpha part.
    bool gunPlaced = false;
    const Element& holder = ElementTables.Elements[1];
    if (gun && holder.actorIndex >= 0 && holder.actorIndex < kActorDefCount) {
        const ActorDef& actor = ActorTables.ActorDefs[holder.actorIndex];
        // Without FLY frames this is -1, which the range test rejects; then only the crosshair is
        // drawn.
        const int frame = actor.FlyFrameCount > 0 ? actor.FlyFrames[0] : -1;
        if (frame >= 0 && frame < kLastFrameSlot && FrameStore.FrameTable[frame]) {
            gun->alphaPart = 0;
            gun->Place(MainWindow.MouseX, MainWindow.MouseY, 0, FrameStore.FrameTable[frame], frame,
                       false);
            gunPlaced = true;
        }
    }
    const bool wasLocked = Video.RenderTargetPixels != nullptr;
    if (wasLocked) UnlockRenderTarget();
    // Alpha drawing is forced on for the crosshair alone; the former value is back before the gun
    // is drawn.
    const uint8_t alpha = Sprites.AlphaSpritesEnabled;
    Sprites.AlphaSpritesEnabled = 1;
    crosshair->Draw();
    Sprites.AlphaSpritesEnabled = alpha;
    if (gunPlaced) gun->Draw();
    if (wasLocked) LockRenderTarget();
}

// The lock is only a probe: if the render target cannot be locked, nothing is rebuilt.
void OnDisplayRecreated() {
    if (LockRenderTarget() != 0) return;
    UnlockRenderTarget();
    if (LevelLoader.LevelSurfacesReady) {
        BuildLevelSurfaces(false);
        ClearImpactDecals();  // they marked the surfaces just rebuilt
    }
    if (!Startup.InitialDisplayDone) return;
    // The surface must exist before either call below, since both write into it.
    BackgroundSurface.Create(Startup.ScreenWidth, Startup.ScreenHeight, true);
    if (App.AppState == kStateLevelPanels)
        RestoreBackground();
    else
        LoadBackgroundPicture();
}
