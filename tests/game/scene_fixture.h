// A small play scene built in code on the null video back end: layers of one flat-coloured
// 256 x 256 tile each, elements with flat-coloured 8 x 8 frames, placed without parallax so
// that world points are screen points.
#pragma once

#include <gtest/gtest.h>

#include <vector>

#include "game/camera.h"
#include "game/element_update.h"
#include "game/hit_tests.h"
#include "game/level_flow.h"
#include "game/logic_step.h"
#include "game/render_frame.h"
#include "game/scene_draw.h"
#include "graphics/display.h"
#include "graphics/sprite.h"
#include "graphics/surface_slot.h"
#include "level/actors.h"
#include "level/elements.h"
#include "level/level_layers.h"
#include "level/level_resources.h"
#include "platform/startup.h"
#include "platform/window_proc.h"
#include "qftool/image_writers.h"
#include "sys/video.h"

class SceneTest : public ::testing::Test {
protected:
    static constexpr int kFirstElementSurface = 100;
    static constexpr int kFirstFrameSlot = 10;

    void SetUp() override {
        Reset();
        sys::NullVideoReset();
        ASSERT_EQ(InitDisplay(nullptr, nullptr), 0);
        ASSERT_EQ(CreateDisplay(1, 640, 480, 16, 1024, 1024, 0), 0);
        ScreenWidth = 640;
        ScreenHeight = 480;
        ViewOffsetX = 192;
        ViewOffsetY = 272;
        ASSERT_EQ(LockRenderTarget(), 0);
        ClearView(0x0001);
        UnlockRenderTarget();
    }
    void TearDown() override {
        UnlockRenderTarget();
        Reset();
        ShutdownDisplay();
        sys::NullVideoReset();
    }

    static void Reset() {
        for (Sprite*& s : SpriteTable) {
            if (s && s->ownsBuffer) delete[] s->decodeBuffer;
            delete s;
            s = nullptr;
        }
        for (SurfaceSlot& slot : SurfaceTable) slot.Release();
        BackgroundSurface.Release();
        for (SpriteFrame*& f : FrameTable) {
            if (f) FreeSpriteFrame(f);
            f = nullptr;
        }
        MarkAllElementsFree();
        for (Element& e : Elements) e = Element{};
        ElementCount = 0;
        LevelLayers = {};
        LayerCount = 0;
        MainLayer = 0;
        CameraX = CameraY = 0;
        LastDrawCameraX = LastDrawCameraY = 0;
        SoftwareDrawMode = 0;
        AlphaSpritesEnabled = 1;
        LevelNumber = 5;
        SnowOnScene = 0;
        SmokeSpriteSet = 0;
        for (ImpactDecal& d : ImpactDecals) d.inUse = 0;
        ResetSmokePuffs();
        DrawListCount = 0;
        GameTick = 0;
        FrameAdvanced = 0;
        WorldFrozen = 0;
        TimeScale = 1.0f;
        MouseX = MouseY = 0;
        ViewOffsetX = ViewOffsetY = 0;
        InstallElementStateHandlers();
    }

    static void ClearView(uint16_t colour) {
        for (int y = 0; y < 1024; ++y)
            for (int x = 0; x < 1024; ++x)
                RenderTargetPixels[static_cast<size_t>(y) * RenderTargetPitch + x] = colour;
    }

    // Layer i at depth with one tile of colour covering (x, y, w, h) of the level.
    static void AddLayer(int depth, uint16_t colour, int x = 0, int y = 0, int w = 256, int h = 256) {
        const int i = LayerCount++;
        LevelLayer& L = LevelLayers[static_cast<size_t>(i)];
        L.depth = depth;
        L.tilesAcross = L.tilesDown = 1;
        L.offsetX = x;
        L.offsetY = y;
        L.tileSlot[0][0] = i;
        L.tileWidth[0][0] = w;
        L.tileHeight[0][0] = h;
        L.tileEmpty[0][0] = 0;
        SurfaceSlot& slot = SurfaceTable[static_cast<size_t>(i)];
        ASSERT_EQ(slot.Create(w, h, true), 0);
        sys::FillVideoSurface(slot.surface, nullptr, colour);
    }

    // A flat w x h frame of an RGB565 colour (raw encoding) in FrameTable[slot].
    static void AddFrame(int slot, uint16_t colour, int w = 8, int h = 8) {
        qftool::RgbaImage image{w, h, std::vector<uint8_t>(static_cast<size_t>(w) * h * 4)};
        for (size_t i = 0; i < image.rgba.size(); i += 4) {
            image.rgba[i] = static_cast<uint8_t>((colour >> 11) << 3);
            image.rgba[i + 1] = static_cast<uint8_t>(((colour >> 5) & 0x3F) << 2);
            image.rgba[i + 2] = static_cast<uint8_t>((colour & 0x1F) << 3);
            image.rgba[i + 3] = 255;
        }
        qftool::SprOptions options;
        options.encoding = 1;
        const std::vector<uint8_t> bytes = qftool::WriteSpr(image, options);
        FrameTable[static_cast<size_t>(slot)] =
            CreateSpriteFrame(bytes.data(), static_cast<uint32_t>(bytes.size()));
        FrameHotspotX[static_cast<size_t>(slot)] = FrameHotspotY[static_cast<size_t>(slot)] = 0;
        FrameShiftX[static_cast<size_t>(slot)] = FrameShiftY[static_cast<size_t>(slot)] = 0;
    }

    // Element e of actor e at screen (x, y), depth and state, with its own colour; placed.
    static int AddElement(int depth, int state, uint16_t colour, int x, int y, int sort = 0) {
        const int e = ElementCount++;
        Element& el = Elements[static_cast<size_t>(e)];
        el = Element{};
        std::snprintf(el.name, sizeof el.name, "E%d", e);
        el.actorIndex = static_cast<int16_t>(e);
        el.spriteIndex = static_cast<int16_t>(e);
        el.actionState = static_cast<int16_t>(state);
        el.depth = static_cast<int16_t>(depth);
        el.x = static_cast<float>(x);
        el.y = static_cast<float>(y);
        el.active = 1;
        el.sortKey = static_cast<int16_t>(sort);
        const int frame = kFirstFrameSlot + e;
        AddFrame(frame, colour);
        ActorDef& actor = ActorDefs[static_cast<size_t>(e)];
        actor.FlyFrames[0] = static_cast<int16_t>(frame);
        actor.FlyFrameCount = 1;
        actor.ModelFrameCount = 0;
        actor.SmokeX = 10000;
        actor.SoundCount = {};
        Sprite* s = new Sprite(0);
        s->parallax = 0;
        if (SoftwareDrawMode) {
            // Software drawing decodes into a memory picture of the sprite's own.
            s->decodeBufferWords = 2 + 16 * 16;
            s->decodeBuffer = new uint16_t[s->decodeBufferWords]();
            s->ownsBuffer = 1;
            SpriteTable[static_cast<size_t>(e)] = s;
            PlaceElement(e, frame, false);
            return e;
        }
        s->surfaceIndex = kFirstElementSurface + e;
        SurfaceSlot& slot = SurfaceTable[static_cast<size_t>(s->surfaceIndex)];
        EXPECT_EQ(slot.Create(16, 16, true), 0);
        slot.Lock();
        s->decodeBuffer = slot.pixels;
        s->rowLength = slot.pitch;
        s->surfaceHeight = 16;
        s->mirrorOffset = slot.pitch - 8;
        slot.Unlock();
        SpriteTable[static_cast<size_t>(e)] = s;
        PlaceElement(e, frame, false);
        return e;
    }

    static uint16_t ViewPixel(int x, int y) {
        const bool locked = RenderTargetPixels != nullptr;
        if (!locked) LockRenderTarget();
        const uint16_t p = RenderTargetPixels[static_cast<size_t>(ViewOffsetY + y) * RenderTargetPitch +
                                              ViewOffsetX + x];
        if (!locked) UnlockRenderTarget();
        return p;
    }
    static uint16_t WorkPixel(int x, int y) {
        const bool locked = RenderTargetPixels != nullptr;
        if (!locked) LockRenderTarget();
        const uint16_t p = RenderTargetPixels[static_cast<size_t>(y) * RenderTargetPitch + x];
        if (!locked) UnlockRenderTarget();
        return p;
    }
};
