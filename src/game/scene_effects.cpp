#include "game/scene_effects.h"

#include <algorithm>
#include <array>
#include <cmath>
#include <cstdint>

#include "frontend/loading_screen.h"
#include "frontend/panels.h"
#include "frontend/screen_banner.h"
#include "game/background.h"
#include "game/boss_phase.h"
#include "game/camera.h"
#include "game/hit_tests.h"
#include "game/level_flow.h"
#include "game/level_start.h"
#include "game/play_rules.h"
#include "game/recipe_objects.h"
#include "game/step_clocks.h"
#include "graphics/display.h"
#include "graphics/frame_table.h"
#include "graphics/pictures.h"
#include "graphics/pixel_kernels.h"
#include "graphics/sprite.h"
#include "graphics/surface_slot.h"
#include "level/actors.h"
#include "level/elements.h"
#include "level/level_layers.h"
#include "level/level_resources.h"
#include "platform/game_random.h"
#include "platform/setup_state.h"
#include "sound/music_manager.h"

SceneEffectsState SceneEffects;

namespace {

constexpr int kSmokeFarDepth = 60;
// Every puff below it is taken: puffs are freed only by UpdateSmokePuffs and the resets, which
// lower it, so a full table is not searched again by every element that trails smoke.
int SmokeFreeFrom = 0;
constexpr int kDecalBufferPixels = 2600 / 2;  // the decal sprite's decode buffer
constexpr int kDecalSavePixels = 3000 / 2;

Sprite* SpriteAt(int slot) {
    if (slot < 0 || slot >= kSpriteTableSize) return nullptr;
    return Sprites.SpriteTable[slot];
}

bool FrameUsable(int frame) {
    return frame >= 0 && frame < kLastFrameSlot && FrameStore.FrameTable[frame];
}

// rand() % m for a modulus that content may make 0 or negative: -1 then.
int RandomBelow(int m) {
    return m >= 1 ? GameRand() % m : -1;
}

void PlaceAndDraw(Sprite& sprite, int x, int y, int depth, int frame) {
    sprite.Place(x, y, depth, FrameStore.FrameTable[frame], frame, false);
    if (sprite.visible) sprite.Draw();
}

// The smoke frame of a puff: numbered on from the registered first frame by the puff's age;
// far puffs take the set after it where there is one. -1 for a frame that does not exist.
int SmokePuffFrame(const SmokePuff& p) {
    if (!FrameUsable(SceneEffects.SmokeFrame)) return -1;
    const int near = SceneEffects.SmokeFrame + (kSmokeLife - p.life);
    if (p.depth > kSmokeFarDepth && FrameUsable(near + kSmokeLife + 1))
        return near + kSmokeLife + 1;
    return FrameUsable(near) ? near : -1;
}

// Image8 header: width and height; the blend pictures of the decals.
int Image8Pixels(const uint8_t* image) {
    return (image[0] | (image[1] << 8)) * (image[2] | (image[3] << 8));
}

// Blends an Image8 in colour into a rectangle of a 16-bit buffer, in place, clipped to
// clipW x clipH. A picture larger than the decal's buffers is not drawn.
void BlendInto(const uint8_t* image, uint16_t colour, uint16_t* pixels, int pitch, int clipW,
               int clipH, int x, int y) {
    const int w = image[0] | (image[1] << 8), h = image[2] | (image[3] << 8);
    if (w <= 0 || h <= 0 || w * h > kDecalSavePixels || w * h * 2 > kDecalBufferPixels * 2) return;
    // The picture's columns c0 .. c1 - 1 and rows r0 .. r1 - 1 lie inside the clip (64 bits:
    // the position comes from content).
    const int c0 = static_cast<int>(std::clamp<int64_t>(-int64_t{x}, 0, w));
    const int r0 = static_cast<int>(std::clamp<int64_t>(-int64_t{y}, 0, h));
    const int c1 = static_cast<int>(std::clamp<int64_t>(int64_t{clipW} - x, c0, w));
    const int r1 = static_cast<int>(std::clamp<int64_t>(int64_t{clipH} - y, r0, h));
    if (c1 <= c0 || r1 <= r0) return;
    BlendPalettedRect(colour, image, c0, r0, c1 - c0, r1 - r0,
                      pixels + static_cast<ptrdiff_t>(y + r0) * pitch + (x + c0), pitch);
}

void BurnHoleIntoTile(const ImpactDecal& d) {
    if (!SceneEffects.DecalHoleImage || d.layer < 0 || d.layer >= kLevelLayerCount) return;
    if (d.surfaceSlot < 0 || d.surfaceSlot >= kSurfaceSlotCount) return;
    const LevelLayer& L = LayerTables.LevelLayers[d.layer];
    // The tile's opaque rectangle starts at (x0, y0) of its cell.
    int x0 = 0, y0 = 0;
    for (int r = 0; r < kLayerTileGrid; ++r)
        for (int c = 0; c < kLayerTileGrid; ++c)
            if (L.tileSlot[r][c] == d.surfaceSlot && !L.tileEmpty[r][c]) {
                x0 = L.tileX[r][c];
                y0 = L.tileY[r][c];
            }
    SurfaceSlot& slot = SurfaceTable[d.surfaceSlot];
    if (slot.Lock() != 0) return;
    BlendInto(SceneEffects.DecalHoleImage, d.colour, slot.pixels, slot.pitch,
              std::min<int>(slot.pitch, sys::SurfaceWidth(slot.surface)),
              sys::SurfaceHeight(slot.surface), d.x - x0, d.y - y0);
    slot.Unlock();
}

bool HoleDone(const ImpactDecal& d) {
    return d.firstFrame >= (d.large ? 9 : 8);
}

// The world rectangle outside which a flake cannot show: Sprite::Place finds a flake there off
// the screen. Taken from the sprite as placing a flake of the plane left it (its flakes share
// frame and depth), widened by a few pixels against the rounding of Place's float steps, which
// never reverse the order of two points. Unknown, and every flake is placed, for a sprite that
// does not scale by depth or numbers outside the usual range.
struct FlakeWindow {
    int64_t left = 0, right = 0, top = 0, bottom = 0;
    bool known = false;
    bool Outside(int x, int y) const {
        return known && (x < left || x > right || y < top || y > bottom);
    }
};

// The camera offsets whose screen point offset * scale + base may fall in (-size, screen).
void FlakeWindowAxis(double scale, double base, int size, int screen, int camera, int64_t& lo,
                     int64_t& hi) {
    constexpr double kSlack = 8.0;  // screen pixels; the rounding error is below 1
    lo = camera + static_cast<int64_t>(std::floor((-size - kSlack - base) / scale)) - 1;
    hi = camera + static_cast<int64_t>(std::ceil((screen + kSlack - base) / scale)) + 1;
}

FlakeWindow FlakeWindowOf(const Sprite& s, int frameSlot) {
    constexpr int kUsualSize = 1 << 16;
    constexpr int kUsualScreen = 1 << 14;
    const double scale = s.parallaxScale;
    FlakeWindow w;
    if (!s.parallax || !(scale >= 0.05 && scale <= 4.0) || s.width < 0 || s.height < 0 ||
        s.width > kUsualSize || s.height > kUsualSize || Startup.ScreenWidth < 1 ||
        Startup.ScreenHeight < 1 || Startup.ScreenWidth > kUsualScreen ||
        Startup.ScreenHeight > kUsualScreen)
        return w;
    const double baseX = Startup.ScreenWidth / 2 - s.hotspotX + FrameStore.FrameShiftX[frameSlot];
    const double baseY = Startup.ScreenHeight / 2 - s.hotspotY + FrameStore.FrameShiftY[frameSlot];
    FlakeWindowAxis(scale, baseX, s.width, Startup.ScreenWidth, CameraPosition.CameraX, w.left,
                    w.right);
    FlakeWindowAxis(scale, baseY, s.height, Startup.ScreenHeight, CameraPosition.CameraY, w.top,
                    w.bottom);
    w.known = true;
    return w;
}

// What a frame's move shares over a plane's flakes (nothing in the loop changes it) is read once.
void MoveFlakes(SnowPlane& plane, int flakes, int plane_index) {
    const int top = plane.top, bottom = plane.bottom;
    const int r = plane.right - (Play.LevelNumber == kFirstCampaignLevel ? 200 : 0);
    const bool falling = LevelStart.SnowFalling != 0;
    const int frame = SceneEffects.SnowFrame;
    const int slow = plane_index == 2 ? frame / 10 : frame / 15;
    const auto drift = static_cast<int16_t>(4 * SceneEffects.SineTable[slow % 360] - 20);
    for (int k = 0; k < flakes; ++k) {
        SnowFlake& f = plane.flake[k];
        f.y += f.speed;
        if (f.y > bottom) {
            f.y = top;
            const int at = falling ? RandomBelow(2 * r) : -1;
            f.x = at < 0 ? 100000 : (at - r - 10) * 10;
        }
        f.x += 10 + f.sway + f.drift;
        f.sway = static_cast<int16_t>(SceneEffects.SineTable[(frame + f.phase) % 360]);
        f.drift = drift;
    }
}

}  // namespace

// --- Smoke --------------------------------------------------------------------------------

int SpawnSmokePuff(int x, int y, int depth, bool exact, int motionX, int motionY) {
    for (int k = std::clamp(SmokeFreeFrom, 0, kSmokePuffCount); k < kSmokePuffCount; ++k) {
        SmokePuff& p = SceneEffects.SmokePuffs[k];
        if (p.life != -1) continue;
        SmokeFreeFrom = k + 1;
        p.x = x;
        p.y = y;
        if (!exact) {
            p.x += GameRand() % 40 - 20;
            p.y += GameRand() % 40 - 20;
        }
        p.depth = depth;
        p.motionX = motionX;
        p.motionY = motionY;
        p.life = kSmokeLife;
        return 1;
    }
    SmokeFreeFrom = kSmokePuffCount;
    return 0;
}

void UpdateSmokePuffs() {
    if (StepClocks.WorldFrozen.load()) return;
    for (int k = 0; k < kSmokePuffCount; ++k) {
        SmokePuff& p = SceneEffects.SmokePuffs[k];
        if (p.life < 0) continue;
        if (StepClocks.GameTick % static_cast<uint64_t>(GameRand() % 5 + 5) == 0) p.life -= 1;
        if (p.life == -1) SmokeFreeFrom = std::min(SmokeFreeFrom, k);
        p.y += p.motionY / 10;
        if (p.motionY >= -19) p.motionY -= 1;
        p.x += p.motionX / 10;
        p.motionX += p.motionX > 0 ? -1 : (p.motionX < 0 ? 1 : 0);
    }
}

void DrawSmokePuffs(int farDepth, int nearDepth) {
    Sprite* sprite = SceneEffects.SmokeSpriteSet ? SpriteAt(SceneEffects.SmokeSpriteSlot) : nullptr;
    if (!sprite) return;
    for (const SmokePuff& p : SceneEffects.SmokePuffs) {
        if (p.life < 0 || p.depth < nearDepth || p.depth > farDepth) continue;
        const int frame = SmokePuffFrame(p);
        if (frame >= 0) PlaceAndDraw(*sprite, p.x, p.y, p.depth, frame);
    }
}

void ResetSmokePuffs() {
    for (SmokePuff& p : SceneEffects.SmokePuffs) p.life = -1;
    SmokeFreeFrom = 0;
}

void ResetSmokeSpriteSet() {
    SceneEffects.SmokeSpriteSet = 0;
}

void ResetSceneEffectsState() {
    SceneEffects = SceneEffectsState{};
    SmokeFreeFrom = 0;  // every puff is free again
}

bool SmokePuffsActive() {
    return SceneEffects.SmokeSpriteSet != 0;
}

// --- Decals -------------------------------------------------------------------------------

void UpdateDecalFrames() {
    if (StepClocks.GameTick % 6 != 0) return;
    for (ImpactDecal& d : HitTests.ImpactDecals) {
        if (!d.inUse) continue;
        d.firstFrame += 1;
        if (d.kind == kDecalKindHole && HoleDone(d)) {
            BurnHoleIntoTile(d);
            d.inUse = 0;
        } else if (d.kind == kDecalKindSplash &&
                   d.firstFrame >= std::min(d.frameCount, kSplashFrames)) {
            d.inUse = 0;
        }
    }
}

namespace {

// Whether the view rectangle (x, y) .. (x + w, y + h), clipped to the view, lies wholly in
// covered cells (an empty one does too).
bool HiddenUnder(const sys::VideoCover& cover, int x, int y, int w, int h) {
    if (!cover.cells) return false;
    const int64_t x0 = Video.ViewOffsetX + std::clamp<int64_t>(x, 0, Startup.ScreenWidth);
    const int64_t x1 =
        Video.ViewOffsetX + std::clamp<int64_t>(int64_t{x} + w, 0, Startup.ScreenWidth);
    const int64_t y0 = Video.ViewOffsetY + std::clamp<int64_t>(y, 0, Startup.ScreenHeight);
    const int64_t y1 =
        Video.ViewOffsetY + std::clamp<int64_t>(int64_t{y} + h, 0, Startup.ScreenHeight);
    if (x0 < 0 || y0 < 0 || x1 > sys::kVideoCoverWidth || y1 > kWorkSurfaceSize) return false;
    if (x1 <= x0 || y1 <= y0) return true;
    return sys::CoverHidesRect(cover, x0, y0, x1, y1);
}

}  // namespace

void DrawDecals(int layer, sys::VideoCover cover) {
    if (!Video.RenderTargetPixels || layer < 0 || layer >= kLevelLayerCount) return;
    const LevelLayer& L = LayerTables.LevelLayers[layer];
    for (const ImpactDecal& d : HitTests.ImpactDecals) {
        if (!d.inUse || d.layer != layer) continue;
        const uint8_t* image = nullptr;
        int ox = -24, oy = -10;
        if (d.kind == kDecalKindHole) {
            const int f = std::clamp(d.firstFrame, 0, std::min(8, kDecalFlashFrames - 1));
            image = SceneEffects.DecalFlashFrames[f];
            ox = -21;
            oy = -33;
        } else if (d.firstFrame >= 0 && d.firstFrame < kSplashFrames) {
            image = SceneEffects.SplashFrames[d.firstFrame];
        }
        if (!image || Image8Pixels(image) > kDecalBufferPixels) continue;
        const int x = d.shotX + ox - (static_cast<int>(L.scrollX) - d.scrollX) / 10;
        const int y = d.shotY + oy - (static_cast<int>(L.scrollY) - d.scrollY) / 10;
        if (HiddenUnder(cover, x, y, image[0] | (image[1] << 8), image[2] | (image[3] << 8)))
            continue;
        uint16_t* view = Video.RenderTargetPixels +
                         static_cast<size_t>(Video.ViewOffsetY) * Video.RenderTargetPitch +
                         Video.ViewOffsetX;
        BlendInto(image, d.colour, view, Video.RenderTargetPitch, Startup.ScreenWidth,
                  Startup.ScreenHeight, x, y);
    }
}

// --- Snow ---------------------------------------------------------------------------------

void InitSnow() {
    for (int i = 0; i < 360; ++i)
        SceneEffects.SineTable[i] = static_cast<int>(std::sin(i * 3.14 / 180.0) * 10.0);
    for (int j = 0; j < kSnowPlaneCount; ++j) {
        SnowPlane& plane = SceneEffects.SnowPlanes[j];
        const int depth = SnowDepth[j];
        plane.flakes = kSnowFlakeCount[j] / (Play.LevelNumber == kMenuSceneLevel ? 2 : 1);
        plane.left = LayerMinX(10, depth);
        plane.right = LayerMaxX(10, depth);
        plane.top = LayerMinY(10, depth) - 100;
        plane.bottom = LayerMaxY(10, depth);
        for (int k = 0; k < plane.flakes; ++k) {
            SnowFlake& f = plane.flake[k];
            f = SnowFlake{};
            const int r = RandomBelow(2 * plane.bottom);
            f.y = r < 0 ? 0 : r - plane.bottom;
            f.speed = static_cast<int16_t>(2 + GameRand() % 3);
            f.sway = static_cast<int16_t>(GameRand() % 20);
            f.phase = static_cast<int16_t>(GameRand() % 360);
        }
    }
    SceneEffects.SnowFrame = 0;
}

void DrawSnowPlane(int plane) {
    if (plane < 0 || plane >= kSnowPlaneCount) return;
    SnowPlane& p = SceneEffects.SnowPlanes[plane];
    const int depth = SnowDepth[plane];
    Sprite* sprite = SpriteAt(SceneEffects.SnowSpriteSlot);
    const int flakes = std::clamp(p.flakes, 0, kSnowFlakeMax);
    if (sprite && FrameUsable(SceneEffects.SnowSpriteFrame)) {
        // Most flakes lie off the screen. The first flake gives the window; the last is always
        // placed, so that the sprite is left as placing every flake leaves it (a flake off the
        // screen draws and decodes nothing).
        FlakeWindow window;
        for (int k = 0; k < flakes; ++k) {
            const SnowFlake& f = p.flake[k];
            const int x = f.x / 10;
            if (k + 1 < flakes && window.Outside(x, f.y)) continue;
            PlaceAndDraw(*sprite, x, f.y, depth, SceneEffects.SnowSpriteFrame);
            if (k == 0) window = FlakeWindowOf(*sprite, SceneEffects.SnowSpriteFrame);
        }
    }
    if (StepClocks.WorldFrozen.load() || SceneEffects.LevelStartFadeTicks.load() > 0) return;
    MoveFlakes(p, flakes, plane);
    SceneEffects.SnowFrame += 1;
}

bool EffectsBlendViewIntoSurface() {
    if (Rendering.SnowOnScene && FrameUsable(SceneEffects.SnowSpriteFrame)) {
        const Sprite* snow = SpriteAt(SceneEffects.SnowSpriteSlot);
        if (snow &&
            snow->BlendsViewIntoSurface(FrameStore.FrameTable[SceneEffects.SnowSpriteFrame]))
            return true;
    }
    if (!SmokePuffsActive()) return false;
    const bool puffs = std::any_of(SceneEffects.SmokePuffs.begin(), SceneEffects.SmokePuffs.end(),
                                   [](const SmokePuff& p) { return p.life >= 0; });
    const Sprite* sprite = puffs ? SpriteAt(SceneEffects.SmokeSpriteSlot) : nullptr;
    if (!sprite) return false;
    for (const SmokePuff& p : SceneEffects.SmokePuffs) {
        const int f = p.life >= 0 ? SmokePuffFrame(p) : -1;
        if (f >= 0 && sprite->BlendsViewIntoSurface(FrameStore.FrameTable[f])) return true;
    }
    return false;
}

// --- Boss gauges ----------------------------------------------------------------------------

namespace {

// A gauge has no surface: its picture is drawn by the software kernels, under a lock.
constexpr int kGaugeDepth = 10;

void DrawGaugeSprite(Sprite& sprite, int x, int y) {
    const bool locked = Video.RenderTargetPixels != nullptr;
    if (!locked && LockRenderTarget() != 0) return;
    const uint8_t softwareBefore = Sprites.SoftwareDrawMode;
    Sprites.SoftwareDrawMode = 1;
    sprite.Place(x, y, kGaugeDepth, sprite.frame, -1, false);
    if (sprite.visible) sprite.Draw();
    Sprites.SoftwareDrawMode = softwareBefore;
    if (!locked) UnlockRenderTarget();
}

}  // namespace

void DrawBossCounters() {
    static constexpr int kBarX[] = {0, 1755, 2060, 1995, 2315, 1920};
    static constexpr int kBarY[] = {0, 400, 444, 262, 400, 40};
    if (Play.LevelNumber != kLastCampaignLevel || BossPhase.BossPhase10 != 4 ||
        Panels.WeaponChooserOpen)
        return;
    const int m = LayerTables.MainLayer >= 0 && LayerTables.MainLayer < kLevelLayerCount
                      ? LayerTables.MainLayer
                      : 0;
    const LevelLayer& main = LayerTables.LevelLayers[m];
    bool trackedInSequence = false;
    if (SceneEffects.BossTrackedElement >= 0 && SceneEffects.BossTrackedElement < kElementCount) {
        const int seq = ElementTables.Elements[SceneEffects.BossTrackedElement].sequenceNumber;
        trackedInSequence = seq >= 5 && seq <= 7;
    }
    for (int bar = 1; bar <= kBossGaugeCount; ++bar) {
        int& value = RecipeObjects.EnergyBarPercent[bar - 1];
        const bool shown =
            (bar != 3 || SceneEffects.ThirdBossInPlay) && (bar != 5 || trackedInSequence);
        GaugeBar& gauge = Loading.BossGaugeBars[bar - 1];
        if (value > 0 && shown && gauge.sprite && gauge.sprite->frame) {
            gauge.Fill(value);
            DrawGaugeSprite(*gauge.sprite, kBarX[bar] - static_cast<int>(main.scrollX / 10.0f),
                            kBarY[bar] - static_cast<int>(main.scrollY / 10.0f));
        }
        value = 0;
    }
}

// --- Level-start fade and panel parallax ----------------------------------------------------

void UpdateLevelStartFade() {
    if (SceneEffects.LevelStartFadeTicks.load() <= 0) return;
    const int t = SceneEffects.LevelStartFadeTicks.fetch_sub(1) - 1;
    if (t == 37) {
        LoadBackgroundPicture();
        BackgroundToImage(Background.FadeFrom.data());
    } else if (t == 32) {
        CaptureBackBuffer();
        BackgroundToImage(Background.FadeTo.data());
        LoadBackgroundPicture();
        BackgroundToImage(Background.FadeFrom.data());
        PlaySelectedMusic();
    }
    if (t <= 32 && t >= 0) FadeStepTowards(Background.FadeTo.data(), Background.FadeFrom.data());
    if (Video.RenderTargetPixels &&
        Image16Width(Background.FadeFrom.data()) == Startup.ScreenWidth &&
        Image16Height(Background.FadeFrom.data()) == Startup.ScreenHeight)
        DrawImage16(Video.ViewOffsetX, Video.ViewOffsetY, Background.FadeFrom.data());
}

void UpdatePanelParallax() {
    const int m = LayerTables.MainLayer >= 0 && LayerTables.MainLayer < kLevelLayerCount
                      ? LayerTables.MainLayer
                      : 0;
    const int depth = LayerTables.LevelLayers[m].depth;
    const int p =
        static_cast<int>(static_cast<int64_t>(CameraPosition.CameraX) * (100 - depth) / 100);
    SceneEffects.CameraDeltaX = SceneEffects.PanelParallaxX - p;
    SceneEffects.PanelParallaxX = p;
    ScreenBanner::ScrollDraw(SceneEffects.CameraDeltaX, 0);
}
