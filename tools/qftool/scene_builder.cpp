#include "qftool/scene_builder.h"

#include <cstdio>
#include <vector>

#include "game/element_update.h"
#include "graphics/sprite.h"
#include "graphics/sprite_frame.h"
#include "graphics/surface_slot.h"
#include "level/actors.h"
#include "level/elements.h"
#include "level/level_layers.h"
#include "level/level_resources.h"
#include "qftool/image_writers.h"
#include "sys/video.h"

namespace qftool {

namespace {

RgbaImage Flat(uint16_t colour, int w, int h, bool halfClear) {
    RgbaImage image{w, h, std::vector<uint8_t>(static_cast<size_t>(w) * h * 4)};
    for (int y = 0; y < h; ++y)
        for (int x = 0; x < w; ++x) {
            uint8_t* p = &image.rgba[(static_cast<size_t>(y) * w + x) * 4];
            p[0] = static_cast<uint8_t>((colour >> 11) << 3);
            p[1] = static_cast<uint8_t>(((colour >> 5) & 0x3F) << 2);
            p[2] = static_cast<uint8_t>((colour & 0x1F) << 3);
            p[3] = halfClear && x < w / 2 ? 0 : 255;
        }
    return image;
}

}  // namespace

void PutSceneFrame(int slot, uint16_t colour, int w, int h, bool halfClear) {
    SprOptions options;
    options.encoding = halfClear ? kEncodingRle16 : kEncodingRaw;
    const std::vector<uint8_t> bytes = WriteSpr(Flat(colour, w, h, halfClear), options);
    SpriteFrame*& f = FrameTable[static_cast<size_t>(slot)];
    if (f) FreeSpriteFrame(f);
    f = CreateSpriteFrame(bytes.data(), static_cast<uint32_t>(bytes.size()));
    FrameHotspotX[static_cast<size_t>(slot)] = FrameHotspotY[static_cast<size_t>(slot)] = 0;
    FrameShiftX[static_cast<size_t>(slot)] = FrameShiftY[static_cast<size_t>(slot)] = 0;
}

int PutSceneLayer(int layer, int depth, uint16_t colour, int firstSlot, int across, int down,
                  int tileW, int tileH, int offsetX, int offsetY, bool halfClear) {
    LevelLayer& L = LevelLayers[static_cast<size_t>(layer)];
    L = LevelLayer{};
    L.depth = depth;
    L.tilesAcross = across;
    L.tilesDown = down;
    L.offsetX = offsetX;
    L.offsetY = offsetY;
    if (LayerCount <= layer) LayerCount = layer + 1;
    int slot = firstSlot;
    for (int r = 0; r < down; ++r)
        for (int c = 0; c < across; ++c, ++slot) {
            L.tileSlot[static_cast<size_t>(r)][static_cast<size_t>(c)] = slot;
            L.tileWidth[static_cast<size_t>(r)][static_cast<size_t>(c)] = tileW;
            L.tileHeight[static_cast<size_t>(r)][static_cast<size_t>(c)] = tileH;
            SurfaceSlot& s = SurfaceTable[static_cast<size_t>(slot)];
            s.Create(tileW, tileH, true);
            sys::FillVideoSurface(s.surface, nullptr, colour);
            if (halfClear) {
                const sys::VideoRect left{0, 0, tileW / 2, tileH};
                sys::FillVideoSurface(s.surface, &left, 0);
            }
            L.tilePitch[static_cast<size_t>(r)][static_cast<size_t>(c)] = tileW;
        }
    return slot;
}

void PutSceneElement(int e, int actor, int frame, int state, int depth, float x, float y,
                     int surfaceSlot, int side, bool parallax) {
    if (ElementCount <= e) ElementCount = e + 1;
    Element& el = Elements[static_cast<size_t>(e)];
    el = Element{};
    std::snprintf(el.name, sizeof el.name, "E%d", e);
    el.actorIndex = static_cast<int16_t>(actor);
    el.spriteIndex = static_cast<int16_t>(e);
    el.actionState = static_cast<int16_t>(state);
    el.depth = static_cast<int16_t>(depth);
    el.x = x;
    el.y = y;
    el.active = 1;
    el.baseAnimationDelay = 5;
    ActorDef& a = ActorDefs[static_cast<size_t>(actor)];
    if (a.FlyFrameCount == 0) {
        a.FlyFrames[0] = static_cast<int16_t>(frame);
        a.FlyFrameCount = 1;
        a.ModelFrameCount = 0;
        a.SmokeX = 10000;
        a.FlyTempo = 100;
        a.SoundCount = {};
    }
    Sprite*& s = SpriteTable[static_cast<size_t>(e)];
    if (s && s->ownsBuffer) delete[] s->decodeBuffer;
    delete s;
    s = new Sprite(0);
    s->parallax = parallax ? 1 : 0;
    if (SoftwareDrawMode) {
        s->decodeBufferWords = 2 + static_cast<size_t>(side) * side;
        s->decodeBuffer = new uint16_t[s->decodeBufferWords]();
        s->ownsBuffer = 1;
    } else {
        s->surfaceIndex = surfaceSlot;
        SurfaceSlot& slot = SurfaceTable[static_cast<size_t>(surfaceSlot)];
        slot.Create(side, side, true);
        slot.Lock();
        s->decodeBuffer = slot.pixels;
        s->rowLength = slot.pitch;
        s->surfaceHeight = side;
        s->mirrorOffset = slot.pitch - side;
        slot.Unlock();
    }
    PlaceElement(e, frame, false);
}

void ClearScene() {
    for (Sprite*& s : SpriteTable) {
        if (s && s->ownsBuffer) delete[] s->decodeBuffer;
        delete s;
        s = nullptr;
    }
    for (SurfaceSlot& slot : SurfaceTable) slot.Release();
    for (SpriteFrame*& f : FrameTable) {
        if (f) FreeSpriteFrame(f);
        f = nullptr;
    }
    for (Element& e : Elements) e = Element{};
    ElementCount = 0;
    for (ActorDef& a : ActorDefs) a.FlyFrameCount = 0;
    LevelLayers = {};
    LayerCount = 0;
    MainLayer = 0;
}

}  // namespace qftool
