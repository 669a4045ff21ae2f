/*
 * Places sprites on the screen, decodes their frames and draws the part that shows. Place works
 * out position, size and clip, and decodes when a visible sprite's frame pointer changes; Draw
 * reads those results, so it must follow Place. Decoded pixels end up in the sprite's software
 * buffer, a picture shared between sprites or the sprite's own surface, while some frames are used
 * where they lie and translucent ones can be decoded again at draw time. All sprites share the
 * scratch images and palette save area in Sprites, whose contents last only until the next use.
 */
#include "graphics/sprite.h"

#include <algorithm>
#include <cstdint>
#include <cstring>
#include <functional>
#include <new>

#if defined(__SANITIZE_ADDRESS__)
#define QF_SPRITE_POOL_POISON 1
#elif defined(__has_feature)
#if __has_feature(address_sanitizer)
#define QF_SPRITE_POOL_POISON 1
#endif
#endif
#ifdef QF_SPRITE_POOL_POISON
#include <sanitizer/asan_interface.h>
#endif

#include "graphics/camera_position.h"
#include "graphics/display.h"
#include "graphics/frame_table.h"
#include "graphics/pictures.h"
#include "graphics/pixel_kernels.h"
#include "graphics/rgb565.h"
#include "graphics/surface_slot.h"
#include "platform/setup_state.h"

SpritesState Sprites;

namespace {

// A screen coordinate from a float: far-off points stay far off instead of overflowing.
int ScreenCoordinate(float v) {
    // Leaves more than 1.1e9 below the largest int, so Place can add a width to the result without
    // overflow.
    constexpr float kFar = 1.0e9f;
    if (!(v >= -kFar)) return static_cast<int>(-kFar);  // NaN too
    return static_cast<int>(v > kFar ? kFar : v);
}

// One axis of the screen clip: where drawing starts in the picture and on the screen, and how
// much of it shows.
void ClipToScreen(int pos, int size, int screen, int& src, int& dst, int& clip) {
    // A picture 50 wide at -10 starts at its column 10, screen column 0, with 40 showing; at 620
    // on a 640 screen it shows 20. Wholly off the screen the clip is 0 or less, and Place's
    // visible flag keeps it from being drawn.
    if (pos < 0) {
        src = -pos;
        dst = 0;
        clip = std::min(pos + size, screen);
    } else {
        src = 0;
        dst = pos;
        clip = std::min(size, screen - pos);
    }
}

bool IsRunLength(int encoding) {
    return encoding == kEncodingRle16 || encoding == kEncodingPalettedRle;
}

int FrameStreamWidth(const SpriteFrame* f) {
    return f->size >= 10 ? LoadU16(f->Bytes() + 6) : 0;
}
int FrameStreamHeight(const SpriteFrame* f) {
    return f->size >= 10 ? LoadU16(f->Bytes() + 8) : 0;
}

// The palette of an encoding-5 frame, changed for one decoding and put back after.
class PaletteEffects {
public:
    // The palette's length in bytes stands at offset 4 of the image and its colours follow at 6. A
    // length above kMaxPaletteBytes or running past the image leaves at_ null, which makes Tint
    // and Darken do nothing.
    explicit PaletteEffects(SpriteFrame* f) {
        if (SpriteFrameEncoding(f) != kEncodingPalettedRle) return;
        size_t bytes = LoadU16(SpriteFrameImage(f) + 4);
        if (bytes > kMaxPaletteBytes || 6 + bytes > SpriteFrameImageSize(f)) return;
        at_ = f->Bytes() + kSpriteFrameHeaderSize + 6;
        count_ = static_cast<int>(bytes / 2);
        bytes_ = bytes;
        std::memcpy(Sprites.PaletteSaveArea.data(), at_, bytes);
        for (int i = 0; i < count_; ++i) colours_[i] = LoadU16(at_ + 2 * i);
    }
    // The save area is shared, so only one of these objects may be alive at a time; a second would
    // overwrite the bytes this one restores.
    ~PaletteEffects() {
        if (changed_) std::memcpy(at_, Sprites.PaletteSaveArea.data(), bytes_);
    }
    void Tint(int level) {
        if (at_ == nullptr) return;
        TintPaletteTowards(kTranslucentTint, level, count_, colours_);
        Store();
    }
    void Darken() {
        if (at_ == nullptr) return;
        DarkenColors565(count_, colours_);
        Store();
    }

private:
    void Store() {
        for (int i = 0; i < count_; ++i) {
            at_[2 * i] = static_cast<uint8_t>(colours_[i]);
            at_[2 * i + 1] = static_cast<uint8_t>(colours_[i] >> 8);
        }
        changed_ = true;
    }
    uint8_t* at_ = nullptr;
    size_t bytes_ = 0;
    int count_ = 0;
    bool changed_ = false;
    uint16_t colours_[kMaxPaletteBytes / 2] = {};
};

// The pool of sprites. The element loops reach hundreds of sprites every step; made one by one
// between the surfaces made with them, each would lie on a page of its own, and every sprite
// touched would cost a page walk. A sprite takes whole cache lines.
struct alignas(64) SpriteCell {
    unsigned char bytes[sizeof(Sprite)];
};
constexpr int kSpritePoolSize = kSpriteTableSize + 64;
std::array<SpriteCell, kSpritePoolSize> SpritePool;
std::array<uint8_t, kSpritePoolSize> SpriteCellUsed{};
int SpriteCellFreeFrom = 0;  // every cell below it is in use

void PoisonCell(SpriteCell& cell, bool poison) {
#ifdef QF_SPRITE_POOL_POISON
    if (poison)
        ASAN_POISON_MEMORY_REGION(cell.bytes, sizeof cell.bytes);
    else
        ASAN_UNPOISON_MEMORY_REGION(cell.bytes, sizeof cell.bytes);
#else
    (void)cell;
    (void)poison;
#endif
}

// Cells nobody holds are out of bounds for the address checker.
[[maybe_unused]] const bool SpritePoolPoisoned = [] {
    // Another unit's static initialiser may have made sprites before this one runs; their cells
    // are in use and must stay open.
    for (int k = 0; k < kSpritePoolSize; ++k)
        if (!SpriteCellUsed[k]) PoisonCell(SpritePool[k], true);
    return true;
}();

// A sprite wholly behind nearer opaque tiles costs one test of the cover instead of a blit.
void BlitUnlessHidden(SurfaceSlot& slot, int x, int y, int left, int top, int right, int bottom,
                      const sys::VideoCover& cover) {
    if (!slot.HiddenUnder(x, y, left, top, right, bottom, cover))
        slot.BltKeyedUncovered(x, y, left, top, right, bottom, cover);
}

// The 16.16 step of a scale, split as the scaler takes it.
void ScaleStep(float scale, int& integer, int& fraction) {
    // The step is the inverse of the scale in units of 1/65535: scale 0.5 gives 131070, split into
    // 2 and 0, and scale 2 gives 32767, split into 0 and 32767.
    int step = static_cast<int>(65535.0 / scale);
    integer = step / 65535;
    fraction = step % 65535;
}

}  // namespace

Sprite::Sprite(int mirroredFlag) : mirrored(mirroredFlag) {}

void* Sprite::operator new(size_t size) {
    if (size == sizeof(Sprite)) {
        for (int k = SpriteCellFreeFrom; k < kSpritePoolSize; ++k) {
            if (SpriteCellUsed[k]) continue;
            SpriteCellUsed[k] = 1;
            // The scan found the cells below k in use and k is now taken too, so the next search
            // can start after it.
            SpriteCellFreeFrom = k + 1;
            PoisonCell(SpritePool[k], false);
            return SpritePool[k].bytes;
        }
        SpriteCellFreeFrom = kSpritePoolSize;
    }
    return ::operator new(size);
}

void Sprite::operator delete(void* p) noexcept {
    const auto* cell = static_cast<const unsigned char*>(p);
    const auto* first = SpritePool.front().bytes;
    const auto* end = first + sizeof SpritePool;
    // Tells pool cells from heap blocks by address. std::less orders unrelated pointers, which the
    // built-in comparison does not promise.
    if (!(std::less<const unsigned char*>()(cell, first) ||
          !std::less<const unsigned char*>()(cell, end))) {
        const int k = static_cast<int>((cell - first) / sizeof(SpriteCell));
        SpriteCellUsed[k] = 0;
        // Lowering the mark to the freed cell keeps the rule that nothing free lies below it, and
        // makes the lowest free cell the next one used.
        SpriteCellFreeFrom = std::min(SpriteCellFreeFrom, k);
        PoisonCell(SpritePool[k], true);
        return;
    }
    ::operator delete(p);
}

void Sprite::SetHotspot(int x, int y) {
    ownHotspotX = x;
    ownHotspotY = y;
}

void Sprite::SetTint(uint16_t colour, uint16_t level) {
    tintColour = colour;
    tintLevel = level;
}

// A scaled size that does not fit where it is decoded counts as scale 1.
bool Sprite::ScaleFits(const SpriteFrame* f) const {
    int fw = SpriteFrameWidth(f), fh = SpriteFrameHeight(f);
    int sw = static_cast<int>(fw * scale), sh = static_cast<int>(fh * scale);
    // Two negative sizes would multiply to a plausible product: -10 by -20 would pass as 200.
    if (sw < 0 || sh < 0) return false;
    // The frame is first decoded whole into scratch, where its header takes 2 words; scaled pixels
    // bound for a surface pass through the second scratch image without one.
    if (2 + static_cast<size_t>(fw) * fh > kSpriteScratchWords ||
        static_cast<size_t>(sw) * sh > kSpriteScratchWords)
        return false;
    if (Sprites.SoftwareDrawMode) return 2 + static_cast<size_t>(sw) * sh <= decodeBufferWords;
    return sw <= rowLength && sh <= surfaceHeight;
}

// Sets everything Draw reads about position and clip. The answer concerns only parallax sprites,
// false when worldX is beyond their reach; other sprites get true even when off the screen.
bool Sprite::Place(int worldX, int worldY, int depthValue, SpriteFrame* frameValue, int frameSlot,
                   bool mirrorHotspot) {
    bool fromSlot = frameSlot >= 0 && frameSlot < kFrameTableSize;
    hotspotX = fromSlot ? FrameStore.FrameHotspotX[frameSlot] : ownHotspotX;
    hotspotY = fromSlot ? FrameStore.FrameHotspotY[frameSlot] : ownHotspotY;
    int shiftX = fromSlot ? FrameStore.FrameShiftX[frameSlot] : 0;
    int shiftY = fromSlot ? FrameStore.FrameShiftY[frameSlot] : 0;
    depth = depthValue;
    frame = frameValue;

    bool useScale = false;
    if (frame == nullptr) {
        width = height = 0;
    } else if (frameStream) {
        width = FrameStreamWidth(frame);
        height = FrameStreamHeight(frame);
    } else if (scaled && ScaleFits(frame)) {
        useScale = true;
        width = static_cast<int>(SpriteFrameWidth(frame) * scale);
        height = static_cast<int>(SpriteFrameHeight(frame) * scale);
    } else {
        width = SpriteFrameWidth(frame);
        height = SpriteFrameHeight(frame);
    }

    const int halfW = Startup.ScreenWidth / 2, halfH = Startup.ScreenHeight / 2;
    bool inRange = true;
    if (parallax) {
        ParallaxRange& r = range_;
        if (!r.valid || r.depth != depth || r.hotspotX != hotspotX ||
            r.screenWidth != Startup.ScreenWidth || r.scrollWidth != CameraPosition.ScrollWidth) {
            // Depth 0 follows the camera at 0.7 of its motion, depth 100 at 0.2.
            const float scale = static_cast<float>(100 - depth) / 200.0f + 0.2f;
            // At depth 100, with a 640 screen, a hotspot of 20 and a scroll width of 1600, this is
            // 340 / 0.2 + 480 + 40 = 2220 world units either side of 0.
            const float reach =
                static_cast<float>(halfW + hotspotX) / scale +
                static_cast<float>(CameraPosition.ScrollWidth - Startup.ScreenWidth) / 2.0f +
                2.0f * static_cast<float>(hotspotX);
            r = ParallaxRange{
                depth, hotspotX, Startup.ScreenWidth, CameraPosition.ScrollWidth, scale,
                reach, true};
        }
        float s = r.scale;
        parallaxScale = s;
        // In 64 bits: a script may place an element so far off that the int difference overflows.
        float x = static_cast<float>(int64_t{worldX} - CameraPosition.CameraX) * s +
                  static_cast<float>(halfW);
        // Mirrored, the hotspot counts from the right edge: with width 50 and hotspot 10 the left
        // edge lies 40 left of the point instead of 10, and the shift changes sign.
        if (mirrorHotspot)
            x = x - static_cast<float>(width) + static_cast<float>(hotspotX) -
                static_cast<float>(shiftX);
        else
            x = x - static_cast<float>(hotspotX) + static_cast<float>(shiftX);
        float y = static_cast<float>(int64_t{worldY} - CameraPosition.CameraY) * s +
                  static_cast<float>(halfH) - static_cast<float>(hotspotY) +
                  static_cast<float>(shiftY);
        screenX = ScreenCoordinate(x);
        screenY = ScreenCoordinate(y);
        const float reach = r.reach;
        float wx = static_cast<float>(worldX);
        inRange = -reach <= wx && wx <= reach;
    } else if (useScale) {
        // The shift counts once at full size and once scaled, so at scale 1 it cancels and the
        // result equals the plain branch below; at scale 0.5 a shift of 20 gives -20 + 10 = -10.
        // The hotspot is not scaled. Neither branch subtracts the camera, so worldX and worldY are
        // already screen positions here.
        float sx = static_cast<float>(shiftX) * scale, sy = static_cast<float>(shiftY) * scale;
        // Summed in 64 bits: a point far off the screen may lie at the int limits.
        const int64_t wx = worldX, wy = worldY;
        float x = mirrorHotspot ? static_cast<float>(wx + hotspotX - width + shiftX) - sx
                                : static_cast<float>(wx - hotspotX - shiftX) + sx;
        float y = static_cast<float>(wy - hotspotY - shiftY) + sy;
        screenX = ScreenCoordinate(x);
        screenY = ScreenCoordinate(y);
    } else {
        screenX = ScreenCoordinate(static_cast<float>(
            mirrorHotspot ? int64_t{worldX} + hotspotX - width : int64_t{worldX} - hotspotX));
        screenY = ScreenCoordinate(static_cast<float>(int64_t{worldY} - hotspotY));
    }

    visible = frame != nullptr && screenX + width > 0 && screenY + height > 0 &&
              screenX < Startup.ScreenWidth && screenY < Startup.ScreenHeight;
    ClipToScreen(screenX, width, Startup.ScreenWidth, srcX, dstX, clipWidth);
    ClipToScreen(screenY, height, Startup.ScreenHeight, srcY, dstY, clipHeight);

    // Frames off the screen are not decoded until they show. A frame that fails is recorded too,
    // so it is not tried again at each Place; changing the tint or scale alone does not cause a
    // new decode here.
    if (visible && frame != lastDecodedFrame && !frameStream) {
        DecodeFrame(frame, nullptr);
        lastDecodedFrame = frame;
    }
    return inRange;
}

void Sprite::DecodeFrame(SpriteFrame* f, uint16_t* out) {
    DecodeInto(f, out);
}

// Answers whether the frame's pixels are now where it decoded them.
bool Sprite::DecodeInto(SpriteFrame* f, uint16_t* out) {
    if (f == nullptr || f->size < kSpriteFrameHeaderSize + 4) return false;
    if (!Sprites.SoftwareDrawMode && surfaceIndex < 0) return false;
    const int encoding = SpriteFrameEncoding(f);
    const int fw = SpriteFrameWidth(f), fh = SpriteFrameHeight(f);
    const int flip = mirrored ? 1 : 0;

    // Software mode uses the frame's bytes in place or fills decodeBuffer, and ignores out.
    // Otherwise out, when given, gets the unscaled picture with its header; without it the pixels
    // go to a shared picture or this sprite's surface.
    if (Sprites.SoftwareDrawMode) {
        if (encoding == kEncodingInPlace) {
            if (CheckImage16(SpriteFrameImage(f), SpriteFrameImageSize(f)) != 0) return false;
            // Points into the frame, so the frame must outlive its use here; no copy is made and
            // the mirror flag has no effect.
            inPlacePicture = reinterpret_cast<const uint16_t*>(SpriteFrameImage(f));
            alphaPart = 0;
            decodedWidth = fw;
            decodedHeight = fh;
            return true;
        }
        if (decodeBuffer == nullptr || !(encoding == kEncodingRaw || IsRunLength(encoding)))
            return false;
        sharedPicture.Drop();
        inPlacePicture = nullptr;
        PaletteEffects palette(f);
        if (translucent) palette.Tint(translucencyLevel);
        bool ok;
        if (scaled && !translucent && encoding != kEncodingRaw && ScaleFits(f)) {
            ok = DecodeSpriteFrameImage(f, fw, fh, Sprites.SpriteScratchImage.data(), flip) == 0;
            if (ok) {
                int sw = static_cast<int>(fw * scale), sh = static_cast<int>(fh * scale);
                int integer, fraction;
                ScaleStep(scale, integer, fraction);
                decodeBuffer[0] = static_cast<uint16_t>(sw);
                decodeBuffer[1] = static_cast<uint16_t>(sh);
                ScaleImage16(sw, sh, fraction, integer, Sprites.SpriteScratchImage.data(),
                             decodeBuffer + 2);
            }
        } else {
            // The rows that fit after the 2 header words: 10002 words at width 100 leave room for
            // 100. Width 0 would divide by zero and takes the cap instead.
            size_t capacity = decodeBufferWords > 2 ? decodeBufferWords - 2 : 0;
            int rows = fw > 0 ? static_cast<int>(std::min<size_t>(capacity / fw, 65535)) : 65535;
            ok = DecodeSpriteFrameImage(f, fw, rows, decodeBuffer, flip) == 0;
        }
        decodedWidth = fw;
        decodedHeight = fh;
        return ok;
    }

    if (out != nullptr) {
        if (!(encoding == kEncodingRaw || IsRunLength(encoding))) return false;
        PaletteEffects palette(f);
        if (translucent) palette.Tint(translucencyLevel);
        if (darkened) palette.Darken();
        if (IsRunLength(encoding) && flip) mirrorOffset = rowLength - fw;
        // Bounded by kSpriteScratchWords, so out must have room for at least that many words.
        int rows = fw > 0
                       ? static_cast<int>(std::min<size_t>((kSpriteScratchWords - 2) / fw, 65535))
                       : 65535;
        bool ok = DecodeSpriteFrameImage(f, fw, rows, out, flip) == 0;
        decodedWidth = fw;
        decodedHeight = fh;
        return ok;
    }

    if (surfaceIndex < 0 || surfaceIndex >= kSurfaceTableSize) return false;
    if (!(encoding == kEncodingRaw || IsRunLength(encoding))) return false;
    SurfaceSlot& slot = SurfaceTable[surfaceIndex];
    if (slot.Lock() != 0) return false;
    // A row length beyond the surface's own would write past it.
    if (rowLength > slot.pitch) {
        slot.Unlock();
        return false;
    }
    // A picture of its own only where tints, darkening or scaling change it for this sprite.
    if (!translucent && !darkened && !scaled && fw <= rowLength && fh <= surfaceHeight &&
        sharedPicture.Take(f, flip != 0)) {
        slot.Unlock();
        if (IsRunLength(encoding) && flip) mirrorOffset = rowLength - fw;
        decodedWidth = fw;
        decodedHeight = fh;
        return true;
    }
    // A hold kept from an earlier frame would make Draw show that picture instead of the surface
    // filled below.
    sharedPicture.Drop();
    bool ok;
    {
        // Tint and darkening are written into the frame's own bytes, which other sprites may
        // decode; leaving this block puts them back.
        PaletteEffects palette(f);
        if (translucent) palette.Tint(translucencyLevel);
        if (darkened) palette.Darken();
        if (IsRunLength(encoding) && flip) mirrorOffset = rowLength - fw;
        if (scaled && !translucent && encoding != kEncodingRaw && ScaleFits(f)) {
            ok = DecodeSpriteFrameImage(f, fw, fh, Sprites.SpriteScratchImage.data(), flip) == 0;
            if (ok) {
                int sw = static_cast<int>(fw * scale), sh = static_cast<int>(fh * scale);
                int integer, fraction;
                ScaleStep(scale, integer, fraction);
                // ScaleImage16 takes no row length and writes rows of sw pixels, so the result
                // goes through the second scratch image and is copied out at rowLength.
                ScaleImage16(sw, sh, fraction, integer, Sprites.SpriteScratchImage.data(),
                             Sprites.SpriteScratchBackground.data());
                BlitRect16(0, 0, sw, sh, sw, Sprites.SpriteScratchBackground.data(), 0, 0,
                           rowLength, slot.pixels, 0);
            }
        } else {
            ok = DecodeSpriteFrameImage(f, rowLength, surfaceHeight, slot.pixels,
                                        kDecodePixelsOnly | flip) == 0;
        }
    }
    slot.Unlock();
    decodedWidth = fw;
    decodedHeight = fh;
    return ok;
}

// Runs before the keyed blit. The column layout is drawn straight into the render target;
// otherwise the view is blended into the picture's own pixels, which the blit then shows.
void Sprite::DrawAlphaPart(uint16_t* pixels, int pixRowLength, int originX, int originY,
                           bool surface) {
    // The drawers neither clip nor check the work surface: the whole frame must lie inside.
    if (originX <= 0 || originY <= 0 || originX + width >= kWorkSurfaceSize ||
        originY + height >= kWorkSurfaceSize)
        return;
    size_t alphaSize;
    const uint8_t* alpha = SpriteFrameAlpha(frame, alphaSize);
    if (alpha == nullptr) return;
    uint16_t* target = Video.RenderTargetPixels;
    if ((SpriteFrameAlphaLayout(frame) >> 8) == kAlphaColumnLayout) {
        if (surface && mirrored) return;
        DrawAlphaSpriteColumns(0, 0, width, height, alpha, alphaSize, originX, originY,
                               kWorkSurfaceSize, target, kWorkSurfaceSize, target, width, height,
                               0);
        return;
    }
    // Mirroring about a surface row: shift both the origin and the pixels so that it mirrors
    // about the picture's own width.
    int shift = (surface && mirrored) ? pixRowLength - width : 0;
    // Origin and pixels move by the same amount, so picture and view pixels stay paired: a row of
    // 128 and a width of 100 shift each by 28.
    DrawAlphaSprite(mirrored, alpha, alphaSize, originX - shift, originY, kWorkSurfaceSize, target,
                    pixRowLength, pixels - shift, width, height, tintColour, tintLevel, 0);
}

void Sprite::Draw() {
    DrawUnder(sys::VideoCover{});
}

void Sprite::DrawUnder(sys::VideoCover cover) {
    if (!visible || frame == nullptr) return;
    if (!Sprites.SoftwareDrawMode && (surfaceIndex < 0 || surfaceIndex >= kSurfaceTableSize))
        return;
    const int x = dstX + Video.ViewOffsetX, y = dstY + Video.ViewOffsetY;

    if (frameStream) {
        if (Sprites.SoftwareDrawMode) {
            if (decodeBuffer == nullptr || Video.RenderTargetPixels == nullptr) return;
            // The size comes from the buffer's header, which may differ from the frame's; a cut
            // that leaves less than 1 makes the blit do nothing.
            int bw = Image16Width(decodeBuffer), bh = Image16Height(decodeBuffer);
            BlitRectKeyed16(srcX, srcY, std::min(clipWidth, bw - srcX),
                            std::min(clipHeight, bh - srcY), bw, decodeBuffer + 2, x, y,
                            kWorkSurfaceSize, Video.RenderTargetPixels, 0);
        } else {
            BlitUnlessHidden(SurfaceTable[surfaceIndex], x, y, srcX, srcY, srcX + clipWidth,
                             srcY + clipHeight, cover);
        }
        return;
    }

    if (translucent) {
        if (Sprites.SoftwareDrawMode) return;
        if (LockRenderTarget() != 0) return;
        uint16_t* target = Video.RenderTargetPixels;
        const int pitch = Video.RenderTargetPitch;
        if (blendMode == 1) {
            const uint8_t* image8 = SpriteFrameImage(frame);
            int fw = SpriteFrameWidth(frame), fh = SpriteFrameHeight(frame);
            int w = std::min(clipWidth, fw - srcX), h = std::min(clipHeight, fh - srcY);
            if (CheckImage8(image8, SpriteFrameImageSize(frame)) == 0 &&
                static_cast<size_t>(fw) * fh <= kSpriteScratchWords) {
                uint16_t* scratch = Sprites.SpriteScratchImage.data();
                // The visible view is copied to its place within the whole picture, blended there,
                // and only that part is copied back. The rest of the scratch holds old pixels that
                // are blended too but never shown.
                BlitRect16(x, y, w, h, pitch, target, srcX, srcY, fw, scratch, 0);
                BlendPalettedImage(tintColour, image8, scratch);
                BlitRect16(srcX, srcY, w, h, fw, scratch, x, y, pitch, target, 0);
            }
        } else if (DecodeInto(frame, Sprites.SpriteScratchImage.data())) {
            const uint16_t* decoded = Sprites.SpriteScratchImage.data();
            int dw = Image16Width(decoded), dh = Image16Height(decoded);
            int w = std::min(clipWidth, dw - srcX), h = std::min(clipHeight, dh - srcY);
            uint16_t* background = Sprites.SpriteScratchBackground.data();
            BlitRect16(x, y, w, h, pitch, target, srcX, srcY, dw, background, 0);
            BlendImage16(translucencyLevel, decoded, background);
            BlitRect16(srcX, srcY, w, h, dw, background, x, y, pitch, target, 0);
        }
        UnlockRenderTarget();
        return;
    }

    if (Sprites.SoftwareDrawMode) {
        const uint16_t* picture = inPlacePicture != nullptr ? inPlacePicture : decodeBuffer;
        if (picture == nullptr || Video.RenderTargetPixels == nullptr) return;
        int pw = Image16Width(picture), ph = Image16Height(picture);
        // Only the sprite's own buffer may be written; an in-place picture is the frame itself.
        // The origin is that of the whole picture: with 10 columns cut off at the left it is x -
        // 10.
        if (alphaPart && Sprites.AlphaSpritesEnabled && picture == decodeBuffer)
            DrawAlphaPart(decodeBuffer + 2, pw, x - srcX, y - srcY, false);
        BlitRectKeyed16(srcX, srcY, std::min(clipWidth, pw - srcX), std::min(clipHeight, ph - srcY),
                        pw, picture + 2, x, y, kWorkSurfaceSize, Video.RenderTargetPixels, 0);
        return;
    }

    if (sharedPicture.Held()) {
        // A held picture whose surface the display released draws nothing: the sprite's own
        // surface was never filled with this frame.
        if (SurfaceSlot* picture = sharedPicture.Slot()) {
            const int w = sys::SurfaceWidth(picture->surface);
            const int h = sys::SurfaceHeight(picture->surface);
            BlitUnlessHidden(*picture, x, y, srcX, srcY, srcX + std::min(clipWidth, w - srcX),
                             srcY + std::min(clipHeight, h - srcY), cover);
        }
        return;
    }
    SurfaceSlot& slot = SurfaceTable[surfaceIndex];
    // Locking a surface drops what it keeps for fast keyed blits: only frames with an alpha
    // part need it.
    if (BlendsViewIntoSurface(frame)) {
        if (slot.Lock() == 0) {
            if (rowLength <= slot.pitch && LockRenderTarget() == 0) {
                DrawAlphaPart(slot.pixels, rowLength, x - srcX, y - srcY, true);
                UnlockRenderTarget();
            }
            slot.Unlock();
        }
    }
    BlitUnlessHidden(slot, x, y, srcX, srcY, srcX + std::min(clipWidth, rowLength - srcX),
                     srcY + std::min(clipHeight, surfaceHeight - srcY), cover);
}

// Shared pictures need no case here: FrameShareable refuses frames with an alpha part, so a blend
// never lands in a picture other sprites show.
bool Sprite::BlendsViewIntoSurface(const SpriteFrame* f) const {
    if (Sprites.SoftwareDrawMode || frameStream || translucent || !alphaPart ||
        !Sprites.AlphaSpritesEnabled || f == nullptr)
        return false;
    size_t alphaSize = 0;
    return SpriteFrameAlpha(f, alphaSize) != nullptr;
}

// Takes 10 from red and blue and 20 from green, whose range is twice as wide, stopping at 0: (20,
// 30, 8) becomes (10, 10, 0). Near-white is left alone: (25, 56, 25) stays, while (24, 56, 25)
// becomes (14, 36, 15).
void DarkenColors565(int count, uint16_t* colours) {
    for (int i = 0; i < count; ++i) {
        uint16_t c = colours[i];
        int r = Red565(c), g = Green565(c), b = Blue565(c);
        if (r >= 25 && g >= 56 && b >= 25) continue;
        r = std::max(r - 10, 0);
        g = std::max(g - 20, 0);
        b = std::max(b - 10, 0);
        uint16_t d = PackRgb565(r, g, b);
        // 0 means transparent, so a colour darkened to nothing becomes 1, the darkest blue, and
        // only a 0 stays 0: (5, 10, 3) gives 1.
        colours[i] = (d == 0 && c != 0) ? 1 : d;
    }
}

// Treats the palette as an image of one row. The level handed on runs the other way over half the
// range: 0 gives 16, 20 gives 6 and 32 gives 0.
void TintPaletteTowards(uint16_t colour, int level, int count, uint16_t* palette) {
    TintRect16(colour, (32 - level) / 2, count, 1, count, palette);
}
