// Sprite: one drawable instance of a sprite frame. Placed through the camera with a parallax
// scale, clipped to the screen, decoded lazily into its own surface (or, in software drawing
// mode, into a memory picture) and drawn by keyed blit or the software kernels.
#pragma once

#include <array>
#include <cstddef>
#include <cstdint>

#include "graphics/shared_frames.h"
#include "graphics/sprite_frame.h"
#include "sys/video.h"

constexpr int kSpriteTableSize = 800;
constexpr size_t kSpriteScratchBytes = 1000000;
constexpr size_t kSpriteScratchWords = kSpriteScratchBytes / 2;
constexpr size_t kPaletteSaveBytes = 40004;
constexpr int kWorkSurfaceSize = 1024;  // row length and height of the work surface
// The largest frame whose alpha part is ever composed: it must lie strictly inside the work
// surface. Larger frames (up to their surfaces' kSurfaceSlotMaxSide) draw without it.
constexpr int kAlphaFrameMaxSide = kWorkSurfaceSize - 2;
constexpr uint16_t kTranslucentTint = 0xFFE0;

class Sprite {
public:
    explicit Sprite(int mirrored);

    // Sprites made with new lie side by side in one pool (see sprite.cpp); beyond it, on the
    // heap.
    static void* operator new(size_t size);
    static void operator delete(void* p) noexcept;

    void SetHotspot(int x, int y);
    void SetTint(uint16_t colour, uint16_t level);
    // Answers whether worldX lies where the element can still appear as the camera scrolls.
    bool Place(int worldX, int worldY, int depth, SpriteFrame* frame, int frameSlot,
               bool mirrorHotspot);
    // out, when given, is a picture of kSpriteScratchWords u16 (the module's scratch size).
    void DecodeFrame(SpriteFrame* frame, uint16_t* out);
    void Draw();
    // Draw, leaving out the cells that cover marks (one 64-bit word per work-surface row, one
    // bit per sys::kVideoCoverCellWidth pixels): cells that nearer opaque pixels overwrite later
    // in the same frame. Only the keyed blit from the sprite's surface leaves cells out.
    void DrawUnder(sys::VideoCover cover);
    // Whether drawing frame f blends its alpha part against the work surface into the sprite's
    // own surface, where the result stays until the next draw.
    bool BlendsViewIntoSurface(const SpriteFrame* f) const;

    // What a draw reads, in the sprite's first cache line: the draw loops meet sprites in depth
    // order, each one a miss of its own.
    SpriteFrame* frame = nullptr;
    uint8_t visible = 0;
    uint8_t translucent = 0;
    uint8_t frameStream = 0;
    uint8_t alphaPart = 1;
    int dstX = 0, dstY = 0;
    int srcX = 0, srcY = 0;
    int clipWidth = 0, clipHeight = 0;
    int surfaceIndex = -1;
    int rowLength = 0;
    int surfaceHeight = 0;
    // On surfaces, a plain frame is drawn from the picture every sprite showing it shares; its
    // own surface then holds nothing it draws.
    SharedFrameRef sharedPicture;

    int width = 0, height = 0;
    float parallaxScale = 0.0f;
    int screenX = 10000, screenY = 0;
    int hotspotX = 0, hotspotY = 0;
    int ownHotspotX = 0, ownHotspotY = 0;
    int depth = 0;
    uint8_t parallax = 1;
    uint8_t scaled = 0;
    uint8_t darkened = 0;
    uint8_t ownsBuffer = 0;
    float scale = 1.0f;
    SpriteFrame* lastDecodedFrame = nullptr;
    uint16_t tintColour = 0;
    uint16_t tintLevel = 0;
    int translucencyLevel = 31;
    int blendMode = 0;
    int mirrored = 0;
    int mirrorOffset = 0;
    int decodedWidth = 0, decodedHeight = 0;
    uint16_t* decodeBuffer = nullptr;  // an Image16, owned by the sprite's creator
    // How many u16 the decode buffer holds, header included; the creator sets it with it.
    size_t decodeBufferWords = 0;
    // An encoding-0 frame in software mode is drawn from its own image block, never copied
    // into (or freed as) the decode buffer.
    const uint16_t* inPlacePicture = nullptr;

private:
    // The parallax scale and the reach of the last parallax placing, and what they came from:
    // the same depth, hotspot and screen give the same floats without the two divisions.
    struct ParallaxRange {
        int depth = -1, hotspotX = 0, screenWidth = 0, scrollWidth = 0;
        float scale = 0.0f, reach = 0.0f;
        bool valid = false;
    };
    ParallaxRange range_;

    bool DecodeInto(SpriteFrame* frame, uint16_t* out);
    bool ScaleFits(const SpriteFrame* f) const;
    void DrawAlphaPart(uint16_t* pixels, int pixRowLength, int originX, int originY, bool surface);
};

// Starts fetching a sprite's fields into the cache. Every sprite is an object of its own, away
// from its element's record: loops over many elements ask for a sprite a few elements ahead.
inline void PrefetchSprite(const Sprite* s) {
    constexpr size_t kCacheLine = 64;
    if (s == nullptr) return;
    const char* at = reinterpret_cast<const char*>(s);
    for (size_t offset = 0; offset < sizeof(Sprite); offset += kCacheLine)
        __builtin_prefetch(at + offset);
}

// Once a sprite's first line is in: starts fetching the shared picture a draw of it blits from.
inline void PrefetchSpriteDraw(const Sprite& s) {
    if (!s.visible) return;
    if (const SurfaceSlot* picture = s.sharedPicture.HeldSlot()) __builtin_prefetch(picture);
}

// Once the shared picture's slot is in too: starts fetching the surface the blit checks.
inline void PrefetchSpriteSurface(const Sprite& s) {
    if (!s.visible) return;
    if (const SurfaceSlot* picture = s.sharedPicture.HeldSlot())
        if (picture->surface) __builtin_prefetch(picture->surface);
}

struct SpritesState {
    // Set by callers that hold the render target locked: sprites decode into memory and draw
    // with the pixel kernels.
    uint8_t SoftwareDrawMode = 0;
    // The detail setting turns the alpha parts off.
    uint8_t AlphaSpritesEnabled = 1;
    std::array<Sprite*, kSpriteTableSize> SpriteTable{};
    // Module scratch shared by all sprites (main thread only).
    std::array<uint16_t, kSpriteScratchWords> SpriteScratchImage{};
    std::array<uint16_t, kSpriteScratchWords> SpriteScratchBackground{};
    std::array<uint8_t, kPaletteSaveBytes> PaletteSaveArea{};
};
extern SpritesState Sprites;

// Darkens every colour but the near-white ones; a non-zero colour stays non-zero.
void DarkenColors565(int count, uint16_t* colours);
// Moves every non-zero entry towards colour by (32 - level) / 2 thirty-seconds.
void TintPaletteTowards(uint16_t colour, int level, int count, uint16_t* palette);
