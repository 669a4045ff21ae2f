#include "game/scene_drawing.h"

#include <algorithm>
#include <vector>

#include "game/camera.h"
#include "game/element_update.h"
#include "game/hit_tests.h"
#include "game/level_flow.h"
#include "game/level_start.h"
#include "game/render_frame.h"
#include "game/scene_effects.h"
#include "graphics/display.h"
#include "graphics/pixel_kernels.h"
#include "graphics/sprite.h"
#include "graphics/sprite_frame.h"
#include "graphics/surface_slot.h"
#include "level/elements.h"
#include "level/level_layers.h"
#include "platform/diagnostics.h"
#include "platform/setup_state.h"
#include "sys/video.h"

SceneDrawingState SceneDrawing;

namespace {

constexpr int kAlphaRowLayout = 16;
constexpr int kAlphaColumnKind = 17;
constexpr int kSortBehind = -10000;
constexpr int kSortInFront = 10000;
constexpr int kLastDoNothingBandState = 8;  // states up to ESCAPE_BACK go to the bands

int ElementLimit() {
    return std::clamp(ElementTables.ElementCount, 0, kElementCount);
}

// The elements with an actor by depth, made once a scene: every band and layer of the scene
// looks at its own depths instead of at every element. Within a depth in element order;
// depths outside 0..99 share the last list. Each entry carries what the bands test, which the
// scene's drawing does not change, so that a band reads its lists and not the elements'
// records, and the sprite each element (with an actor or not) has then.
constexpr int kBucketDepths = 100;
constexpr int kOtherDepths = kBucketDepths;
struct BandEntry {
    int16_t element;
    int16_t depth;
    int16_t actionState;
    uint8_t active;
};
struct DepthBuckets {
    std::array<BandEntry, kElementCount> order;
    std::array<int, kBucketDepths + 2> start;  // list b is order[start[b] .. start[b + 1])
};
DepthBuckets Buckets;
std::array<Sprite*, kElementCount> SceneSprite;

int BucketOf(int depth) {
    return depth >= 0 && depth < kBucketDepths ? depth : kOtherDepths;
}

void BuildDepthBuckets() {
    std::array<int, kBucketDepths + 2> count{};
    const int limit = ElementLimit();
    for (int e = 0; e < limit; ++e) {
        const Element& el = ElementTables.Elements[e];
        Sprite* sprite = ElementSprite(el);
        SceneSprite[e] = sprite;
        // The cover's look at every sprite follows at once.
        if (sprite) __builtin_prefetch(sprite);
        if (el.actorIndex >= 0) ++count[static_cast<size_t>(BucketOf(el.depth)) + 1];
    }
    for (size_t b = 1; b < count.size(); ++b) count[b] += count[b - 1];
    Buckets.start = count;
    for (int e = 0; e < limit; ++e) {
        const Element& el = ElementTables.Elements[e];
        if (el.actorIndex < 0) continue;
        Buckets.order[count[BucketOf(el.depth)]++] =
            BandEntry{static_cast<int16_t>(e), el.depth, el.actionState, el.active};
    }
}

// The entries whose depth may lie in near .. far, in element order (as a scan of all would
// meet them); callers test the depth itself. Each list is in element order already: they are
// merged.
std::array<BandEntry, kElementCount> MergeBuffer;
int BandCandidates(int nearDepth, int farDepth, std::array<BandEntry, kElementCount>& out) {
    const auto byElement = [](const BandEntry& a, const BandEntry& b) {
        return a.element < b.element;
    };
    int n = 0;
    auto take = [&](int b) {
        const auto first = Buckets.order.begin() + Buckets.start[b];
        const auto last = Buckets.order.begin() + Buckets.start[static_cast<size_t>(b) + 1];
        if (first == last) return;
        if (n == 0) {
            n = static_cast<int>(std::copy(first, last, out.begin()) - out.begin());
            return;
        }
        const auto end =
            std::merge(out.begin(), out.begin() + n, first, last, MergeBuffer.begin(), byElement);
        n = static_cast<int>(std::copy(MergeBuffer.begin(), end, out.begin()) - out.begin());
    };
    for (int b = std::max(nearDepth, 0); b <= std::min(farDepth, kBucketDepths - 1); ++b) take(b);
    take(kOtherDepths);
    return n;
}
std::array<BandEntry, kElementCount> Candidates;

int LayerDepth(int i) {
    return LayerTables.LevelLayers[i].depth;
}

// Locks the render target unless it is locked already; true when this call locked it.
struct TargetLock {
    bool ok = false;
    bool mine = false;
    TargetLock() {
        if (Video.RenderTargetPixels) {
            ok = true;
        } else {
            ok = mine = LockRenderTarget() == 0;
        }
    }
    ~TargetLock() {
        if (mine) UnlockRenderTarget();
    }
};

// While the play scene draws the elements behind a layer, the cells that the nearer layers'
// opaque tiles overwrite later in the frame; no cells where nothing may be left out.
sys::VideoCover ElementCover;

int RoundedScroll(float tenths) {
    return static_cast<int>(tenths / 10.0f + 0.5f);
}

// The sprite of an element just marked drawn, under the cover of nearer layers, and the element
// listed as drawn.
void DrawMarkedElement(int element, Sprite* sprite) {
    if (!sprite || !sprite->visible) return;
    sprite->DrawUnder(ElementCover);
    if (HitTests.DrawListCount >= 0 && HitTests.DrawListCount < kDrawListCapacity)
        HitTests.DrawList[HitTests.DrawListCount++] = static_cast<int16_t>(element);
}

// Draws an element of this scene's lists with the sprite it had when they were made.
void DrawSceneElement(int element) {
    if (SceneDrawing.ElementDrawn[element]) return;
    SceneDrawing.ElementDrawn[element] = 1;
    DrawMarkedElement(element, SceneSprite[element]);
}

void DrawSorted(int count, bool ascending) {
    // The sprites' lines are fetched while the band sorts.
    for (int k = 0; k < count; ++k)
        if (const Sprite* s = SceneSprite[SceneDrawing.SortBuffer[k].element])
            __builtin_prefetch(s);
    auto begin = SceneDrawing.SortBuffer.begin(), end = SceneDrawing.SortBuffer.begin() + count;
    if (ascending)
        std::sort(begin, end, [](const SortEntry& a, const SortEntry& b) { return a.key < b.key; });
    else
        std::sort(begin, end, [](const SortEntry& a, const SortEntry& b) { return a.key > b.key; });
    // A blit's pixels push the fetched lines out again: each draw fetches for the next few,
    // a step of the chain sprite, picture slot, surface each.
    const auto sprite = [&](int k) {
        return k < count ? SceneSprite[SceneDrawing.SortBuffer[k].element] : nullptr;
    };
    for (int k = 0; k < count; ++k) {
        if (const Sprite* s = sprite(k + 3)) __builtin_prefetch(s);
        if (const Sprite* s = sprite(k + 2)) PrefetchSpriteDraw(*s);
        if (const Sprite* s = sprite(k + 1)) PrefetchSpriteSurface(*s);
        DrawSceneElement(SceneDrawing.SortBuffer[k].element);
    }
}

void DrawLayerAlpha(int layer, int scrollX, int scrollY) {
    const LevelLayer& L = LayerTables.LevelLayers[layer];
    const uint8_t* image = LayerTables.LayerImages[layer];
    const uint32_t size = LayerTables.LayerImageSizes[layer];
    const uint32_t offset = LayerTables.LayerAlphaOffset[layer];
    if (!image || offset == 0 || offset >= size || L.imageWidth <= 0 || L.imageHeight <= 0) return;
    const uint8_t* alpha = image + offset;
    const size_t alphaSize = size - offset;
    // The image's origin in the work surface.
    const int ox = Video.ViewOffsetX + L.offsetX - scrollX,
              oy = Video.ViewOffsetY + L.offsetY - scrollY;
    if (L.alphaKind == kAlphaColumnKind) {
        const int c0 = std::max(0, Video.ViewOffsetX - ox),
                  r0 = std::max(0, Video.ViewOffsetY - oy);
        const int c1 = std::min(L.imageWidth, Video.ViewOffsetX + Startup.ScreenWidth - ox);
        const int r1 = std::min(L.imageHeight, Video.ViewOffsetY + Startup.ScreenHeight - oy);
        if (c1 <= c0 || r1 <= r0) return;
        TargetLock lock;
        if (!lock.ok) return;
        DrawAlphaSpriteColumns(c0, r0, c1 - c0, r1 - r0, alpha, alphaSize, ox + c0, oy + r0,
                               Video.RenderTargetPitch, Video.RenderTargetPixels,
                               Video.RenderTargetPitch, Video.RenderTargetPixels, L.imageWidth,
                               L.imageHeight, 0);
    } else if (L.alphaKind == kAlphaRowLayout) {
        // The row layout has no clipping of its own: the whole image must lie in the surface.
        if (ox <= 0 || oy <= 0 || ox + L.imageWidth >= kWorkSurfaceSize ||
            oy + L.imageHeight >= kWorkSurfaceSize)
            return;
        TargetLock lock;
        if (!lock.ok) {
            DebugPrint("Lock 408");
            return;
        }
        uint16_t* origin =
            Video.RenderTargetPixels + static_cast<size_t>(oy) * Video.RenderTargetPitch + ox;
        DrawAlphaSprite(0, alpha, alphaSize, ox, oy, Video.RenderTargetPitch,
                        Video.RenderTargetPixels, Video.RenderTargetPitch, origin, L.imageWidth,
                        L.imageHeight, 0, 0, 0);
    }
}

void LockedDecals(int layer, sys::VideoCover cover) {
    TargetLock lock;
    if (lock.ok) DrawDecals(layer, cover);
}

// Software drawing keeps the render target locked: the tile is copied by the kernel.
int BlitTileLocked(SurfaceSlot& slot, int dstX, int dstY, int left, int top, int right,
                   int bottom) {
    if (!Video.RenderTargetPixels || slot.Lock() != 0) return -1;
    BlitRectKeyed16(left, top, right - left, bottom - top, slot.pitch, slot.pixels, dstX, dstY,
                    Video.RenderTargetPitch, Video.RenderTargetPixels, 0);
    slot.Unlock();
    return 0;
}

void SnowBetween(int nearExclusive, int far) {
    for (int j = 0; j < kSnowPlaneCount; ++j) {
        const int d = SnowDepth[j];
        if (nearExclusive < d && d <= far) DrawSnowPlane(j);
    }
}

}  // namespace

void DrawElement(int element) {
    if (element < 0 || element >= kElementCount || SceneDrawing.ElementDrawn[element]) return;
    SceneDrawing.ElementDrawn[element] = 1;
    DrawMarkedElement(element, ElementSprite(element));
}

void DrawElementSpriteAtScreen(int element, int x, int y) {
    if (element < 0 || element >= kElementCount) return;
    Sprite* sprite = ElementSprite(element);
    if (!sprite || !sprite->frame) return;
    const uint8_t parallax = sprite->parallax;
    const int hx = sprite->ownHotspotX, hy = sprite->ownHotspotY;
    sprite->parallax = 0;
    sprite->ownHotspotX = sprite->ownHotspotY = 0;
    sprite->Place(x, y, sprite->depth, sprite->frame, -1, false);
    sprite->Draw();
    sprite->parallax = parallax;
    sprite->ownHotspotX = hx;
    sprite->ownHotspotY = hy;
}

namespace {

// Where a tile lands: clipped to the screen and to its surface.
struct TilePlacement {
    SurfaceSlot* slot = nullptr;
    int dstX = 0, dstY = 0, left = 0, top = 0, right = 0, bottom = 0;
};

bool PlaceTile(int surfaceSlot, int scrollX, int scrollY, int worldX, int worldY, int width,
               int height, TilePlacement& t) {
    if (surfaceSlot < 0 || surfaceSlot >= kSurfaceSlotCount) return false;
    SurfaceSlot& slot = SurfaceTable[surfaceSlot];
    if (!slot.surface) return false;
    // The tile's rectangle never reads beyond its surface.
    width = std::min(width, sys::SurfaceWidth(slot.surface));
    height = std::min(height, sys::SurfaceHeight(slot.surface));
    const long sx = static_cast<long>(worldX) - scrollX, sy = static_cast<long>(worldY) - scrollY;
    const long left = std::max(0L, -sx), top = std::max(0L, -sy);
    const long right = std::min(static_cast<long>(width), Startup.ScreenWidth - sx);
    const long bottom = std::min(static_cast<long>(height), Startup.ScreenHeight - sy);
    if (right <= left || bottom <= top) return false;
    t.slot = &slot;
    t.dstX = static_cast<int>(Video.ViewOffsetX + sx + left);
    t.dstY = static_cast<int>(Video.ViewOffsetY + sy + top);
    t.left = static_cast<int>(left);
    t.top = static_cast<int>(top);
    t.right = static_cast<int>(right);
    t.bottom = static_cast<int>(bottom);
    return true;
}

// Calls f with the placement of every tile of the layer that is on the screen. The layer is
// placed whole first: its tables and slots are read in one short loop rather than one tile
// between two calls of f, and the surfaces f reaches are fetched meanwhile.
std::array<TilePlacement, kLayerTileGrid * kLayerTileGrid> LayerPlacements;
template <typename F>
void ForEachPlacedTile(const LevelLayer& L, F f) {
    const int sx = RoundedScroll(L.scrollX), sy = RoundedScroll(L.scrollY);
    const int down = std::clamp(L.tilesDown, 0, kLayerTileGrid);
    const int across = std::clamp(L.tilesAcross, 0, kLayerTileGrid);
    size_t n = 0;
    for (int r = 0; r < down; ++r) {
        for (int c = 0; c < across; ++c) {
            const size_t rr = static_cast<size_t>(r), cc = static_cast<size_t>(c);
            if (L.tileEmpty[rr][cc]) continue;
            TilePlacement& t = LayerPlacements[n];
            if (PlaceTile(L.tileSlot[rr][cc], sx, sy,
                          kLayerTileSize * c + L.tileX[rr][cc] + L.offsetX,
                          kLayerTileSize * r + L.offsetY + L.tileY[rr][cc], L.tileWidth[rr][cc],
                          L.tileHeight[rr][cc], t)) {
                __builtin_prefetch(t.slot->surface);
                ++n;
            }
        }
    }
    for (size_t k = 0; k < n; ++k) f(LayerPlacements[k]);
}

int BlitPlacedTile(const TilePlacement& t, sys::VideoCover cover) {
    if (Sprites.SoftwareDrawMode)
        return BlitTileLocked(*t.slot, t.dstX, t.dstY, t.left, t.top, t.right, t.bottom);
    return t.slot->BltKeyedUncovered(t.dstX, t.dstY, t.left, t.top, t.right, t.bottom, cover);
}

bool LayerInPlayScene(int layer) {
    return !(Play.LevelNumber == kMenuSceneLevel && layer == Rendering.CloseUpLayer);
}

// Per layer, the cells of the work surface that nearer layers' opaque tiles overwrite later in
// the same frame: 30 layers would otherwise copy most of the view 30 times. Only tile pixels are
// left out; whatever is drawn between the layers is drawn as before. With each layer's rows
// summarised (runs of equal words), a far layer hidden behind near ones is passed over a few
// tests a tile instead of one a row.
std::array<std::array<uint64_t, kWorkSurfaceSize>, kLevelLayerCount> LayerCover{};
std::array<std::array<uint16_t, kWorkSurfaceSize>, kLevelLayerCount> LayerCoverRuns{};
// The layer whose cover a layer is drawn under: its own, or a nearer one's where nothing between
// them adds to it (a layer off, without tiles that draw, or all of the view hidden).
std::array<int, kLevelLayerCount> LayerCoverOf{};
// This frame's tiles that draw anything, layer by layer (those that nearer layers hide whole are
// left out): layer i's are PlacedTiles[PlacedFirst[i] .. PlacedEnd[i]).
std::vector<TilePlacement> PlacedTiles;
std::array<size_t, kLevelLayerCount> PlacedFirst{}, PlacedEnd{};

sys::VideoCover CoverOf(int layer) {
    const int c = LayerCoverOf[layer];
    return sys::VideoCover{LayerCover[c].data(), LayerCoverRuns[c].data()};
}

// A sprite whose alpha part blends the view into its own surface keeps what it saw there (hit
// tests read it): the layers under it are drawn whole.
bool KeepUncovered(const Sprite& s, std::array<uint64_t, kWorkSurfaceSize>& keep) {
    const int x0 = std::max(Video.ViewOffsetX + s.dstX - s.srcX, 0);
    const int x1 = std::min(Video.ViewOffsetX + s.dstX - s.srcX + s.width, sys::kVideoCoverWidth);
    const int y0 = std::max(Video.ViewOffsetY + s.dstY - s.srcY, 0);
    const int y1 = std::min(Video.ViewOffsetY + s.dstY - s.srcY + s.height, kWorkSurfaceSize);
    if (x1 <= x0 || y1 <= y0) return false;
    const int c0 = x0 / sys::kVideoCoverCellWidth;
    const int c1 = (x1 + sys::kVideoCoverCellWidth - 1) / sys::kVideoCoverCellWidth;
    const uint64_t ones = c1 - c0 >= 64 ? ~uint64_t{0} : (uint64_t{1} << (c1 - c0)) - 1;
    for (int y = y0; y < y1; ++y) keep[y] |= ones << c0;
    return true;
}

// The cover cells that the view's columns touch.
uint64_t ViewCells() {
    constexpr int kCell = sys::kVideoCoverCellWidth;
    const int x0 = std::clamp(Video.ViewOffsetX, 0, sys::kVideoCoverWidth);
    const int x1 = std::clamp(Video.ViewOffsetX + Startup.ScreenWidth, x0, sys::kVideoCoverWidth);
    const int c0 = x0 / kCell, c1 = (x1 + kCell - 1) / kCell;
    if (c1 <= c0) return 0;
    const uint64_t ones = c1 - c0 >= 64 ? ~uint64_t{0} : (uint64_t{1} << (c1 - c0)) - 1;
    return ones << c0;
}

// Fills LayerCover and the lists of tiles to draw for layers 0 .. n - 1 from the front; the
// render target must be unlocked and the depth buckets made. False when nothing may be left
// out this frame.
bool BuildLayerCover(int n) {
    if (EffectsBlendViewIntoSurface()) return false;
    const int y0 = std::clamp(Video.ViewOffsetY, 0, kWorkSurfaceSize);
    const int y1 = std::clamp(Video.ViewOffsetY + Startup.ScreenHeight, y0, kWorkSurfaceSize);
    std::array<uint64_t, kWorkSurfaceSize> keep;
    std::fill(keep.begin() + y0, keep.begin() + y1, 0);
    const int limit = ElementLimit();
    bool kept = false;
    for (int e = 0; e < limit; ++e) {
        const Sprite* s = SceneSprite[e];
        if (s && s->visible && s->BlendsViewIntoSurface(s->frame))
            kept = KeepUncovered(*s, keep) || kept;
    }
    std::array<uint64_t, kWorkSurfaceSize> nearer;
    std::fill(nearer.begin() + y0, nearer.begin() + y1, 0);
    const uint64_t view = ViewCells();
    PlacedTiles.clear();
    int shared = -1;      // the cover the next farther layer is drawn under, when it is the same
    bool hidden = false;  // the nearer layers hide all of the view: the farther ones draw nothing
    for (int i = n - 1; i >= 0; --i) {
        PlacedFirst[i] = PlacedEnd[i] = PlacedTiles.size();
        if (shared >= 0) {
            LayerCoverOf[i] = shared;
        } else {
            LayerCoverOf[i] = i;
            std::array<uint64_t, kWorkSurfaceSize>& cover = LayerCover[i];
            if (kept)
                for (int y = y0; y < y1; ++y) cover[y] = nearer[y] & ~keep[y];
            else
                std::copy(nearer.begin() + y0, nearer.begin() + y1, cover.begin() + y0);
            uint16_t* runs = LayerCoverRuns[i].data();
            sys::SummariseCoverRows(cover.data(), y0, y1, runs);
            // Whether any row leaves a cell of the view open, a test a run of equal rows.
            uint64_t open = 0;
            for (int y = y0; y < y1; y = runs[y]) open |= ~cover[y] & view;
            hidden = y1 > y0 && open == 0;
        }
        if (hidden || !LayerInPlayScene(i) || !LayerShown(i)) {
            shared = LayerCoverOf[i];
            continue;
        }
        const sys::VideoCover under = CoverOf(i);
        ForEachPlacedTile(LayerTables.LevelLayers[i], [&](const TilePlacement& t) {
            // Behind near layers most tiles are hidden, and a hidden tile fills only cells that
            // are covered already: it is tested first, without adding (which stops at its first
            // open band), and only a tile that draws is added up.
            if (t.slot->AddCoverUnder(t.dstX, t.dstY, t.left, t.top, t.right, t.bottom, nullptr, 0,
                                      under))
                return;
            // Nothing lies behind layer 0 to leave out.
            if (i != 0)
                t.slot->AddCoverUnder(t.dstX, t.dstY, t.left, t.top, t.right, t.bottom,
                                      nearer.data(), kWorkSurfaceSize, under);
            PlacedTiles.push_back(t);
        });
        PlacedEnd[i] = PlacedTiles.size();
        // Hidden tiles add nothing to the cover (what they fill is covered already): a layer
        // that draws none leaves the next one the same cover.
        shared = PlacedEnd[i] > PlacedFirst[i] ? -1 : LayerCoverOf[i];
    }
    return true;
}

void DrawLayerAlphaOf(int layer, bool redrawAlpha) {
    const LevelLayer& L = LayerTables.LevelLayers[layer];
    if (layer != 0 && Sprites.AlphaSpritesEnabled && redrawAlpha)
        DrawLayerAlpha(layer, RoundedScroll(L.scrollX), RoundedScroll(L.scrollY));
}

void DrawLayerWithCover(int layer, bool redrawAlpha, sys::VideoCover cover) {
    if (layer < 0 || layer >= kLevelLayerCount || !LayerShown(layer)) return;
    ForEachPlacedTile(LayerTables.LevelLayers[layer],
                      [&](const TilePlacement& t) { BlitPlacedTile(t, cover); });
    DrawLayerAlphaOf(layer, redrawAlpha);
}

// A layer's tiles as BuildLayerCover listed them, under its cover.
void DrawCulledLayer(int layer, bool redrawAlpha) {
    if (!LayerShown(layer)) return;
    const sys::VideoCover cover = CoverOf(layer);
    for (size_t k = PlacedFirst[layer]; k < PlacedEnd[layer]; ++k)
        BlitPlacedTile(PlacedTiles[k], cover);
    DrawLayerAlphaOf(layer, redrawAlpha);
}

}  // namespace

int BlitLayerTile(int surfaceSlot, int scrollX, int scrollY, int worldX, int worldY, int width,
                  int height) {
    TilePlacement t;
    if (!PlaceTile(surfaceSlot, scrollX, scrollY, worldX, worldY, width, height, t)) return -1;
    return BlitPlacedTile(t, sys::VideoCover{});
}

void DrawLayer(int layer, bool redrawAlpha) {
    DrawLayerWithCover(layer, redrawAlpha, sys::VideoCover{});
}

bool LayerShown(int layer) {
    const LevelLayer& L = LayerTables.LevelLayers[layer];
    return L.flightState != 2 && LevelStart.LayerVisible[layer];
}

void DrawElementsInBand(int farDepth, int nearDepth) {
    int count = 0;
    const int candidates = BandCandidates(nearDepth, farDepth, Candidates);
    for (int k = 0; k < candidates; ++k) {
        const BandEntry& c = Candidates[k];
        if (SceneDrawing.ElementDrawn[c.element] || !c.active || c.depth < nearDepth ||
            c.depth > farDepth)
            continue;
        SceneDrawing.SortBuffer[count++] = SortEntry{c.element, c.depth};
    }
    DrawSorted(count, false);
}

void DrawLayerElements(int layerDepth, int layerScrollY) {
    int count = 0;
    const int candidates = BandCandidates(layerDepth, layerDepth, Candidates);
    for (int k = 0; k < candidates; ++k) {
        const BandEntry& c = Candidates[k];
        if (SceneDrawing.ElementDrawn[c.element] || c.depth != layerDepth ||
            c.actionState <= kLastDoNothingBandState)
            continue;
        Element& el = ElementTables.Elements[c.element];
        const Sprite* sprite = SceneSprite[c.element];
        const int bottom = sprite ? layerScrollY + sprite->screenY + sprite->height : layerScrollY;
        int key;
        switch (el.sortKey) {
            case 0:
                el.keptSortKey = std::max(el.keptSortKey, bottom);
                key = el.keptSortKey;
                break;
            case -1:
                key = kSortBehind;
                break;
            case 1:
                key = kSortInFront;
                break;
            case 2:
                key = bottom;
                break;
            default:
                key = el.sortKey;
                break;
        }
        SceneDrawing.SortBuffer[count++] = SortEntry{c.element, key};
    }
    DrawSorted(count, true);
}

void DrawFrontElements(int depth) {
    const int candidates = BandCandidates(depth, depth, Candidates);
    for (int k = 0; k < candidates; ++k) {
        const BandEntry& c = Candidates[k];
        if (!SceneDrawing.ElementDrawn[c.element] && c.depth == depth &&
            c.actionState > kLastDoNothingBandState)
            DrawSceneElement(c.element);
    }
}

void ResetSceneDrawingState() {
    SceneDrawing = SceneDrawingState{};
}

void DrawPlayScene() {
    const int n = std::clamp(LayerTables.LayerCount, 0, kLevelLayerCount);
    if (!Sprites.SoftwareDrawMode) UnlockRenderTarget();
    const bool cameraMoved = CameraPosition.CameraX != SceneDrawing.LastDrawCameraX ||
                             CameraPosition.CameraY != SceneDrawing.LastDrawCameraY;
    const bool redraw =
        LevelStart.LayerDrawFlagOn && (LevelStart.LayerDrawFlagAlways || cameraMoved);
    SceneDrawing.ElementDrawn.fill(0);
    HitTests.DrawListCount = 0;
    BuildDepthBuckets();
    const bool smoke = SmokePuffsActive();
    const bool decals = Play.LevelNumber != kSecondBonusLevel && Play.LevelNumber != kBonusLevel;

    const bool cull = !Sprites.SoftwareDrawMode && n > 1 && BuildLayerCover(n);

    for (int i = 0; i < n; ++i) {
        if (LayerInPlayScene(i)) {
            if (cull)
                DrawCulledLayer(i, redraw);
            else
                DrawLayerWithCover(i, redraw, sys::VideoCover{});
        }
        const int d = LayerDepth(i);
        const int nearer = i < n - 1 ? LayerDepth(i + 1) : -1;
        if (i < n - 1 && d != nearer) {
            ElementCover = cull ? CoverOf(i) : sys::VideoCover{};
            DrawLayerElements(d, static_cast<int>(LayerTables.LevelLayers[i].scrollY / 10.0f));
            if (smoke) DrawSmokePuffs(d, nearer + 1);
            DrawElementsInBand(d, nearer + 1);
            ElementCover = sys::VideoCover{};
        }
        if (decals) LockedDecals(i, cull ? CoverOf(i) : sys::VideoCover{});
        if (Rendering.SnowOnScene) SnowBetween(nearer + 1, d);
    }

    DrawBossCounters();
    // Without layers every element is drawn in the one band 99..0.
    const int front = n > 0 ? LayerDepth(n - 1) : 99;
    if (n > 0) DrawFrontElements(front);
    if (smoke) DrawSmokePuffs(front, 0);
    DrawElementsInBand(front, 0);

    if (!Sprites.SoftwareDrawMode) LockRenderTarget();
    SceneDrawing.LastDrawCameraX = CameraPosition.CameraX;
    SceneDrawing.LastDrawCameraY = CameraPosition.CameraY;
}
