// A small play scene built in code on the null video back end: layers of one flat-coloured
// 256 x 256 tile each, elements with flat-coloured 8 x 8 frames, placed without parallax so
// that world points are screen points.
#pragma once

#include <gtest/gtest.h>

#include <vector>

#include "common/game_state_reset.h"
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
#include "platform/setup_state.h"
#include "platform/window_proc.h"
#include "qftool/scene_builder.h"
#include "sys/video.h"
#include "sys/video_manual.h"

// Tests derive from this to get a blank 640 x 480 view on a 1024 x 1024 work surface. They add
// layers and elements, draw, and read pixels back through ViewPixel or WorkPixel. The state is
// global, so Reset runs at both ends of a test and nothing carries over to the next one.
class SceneTest : public ::testing::Test {
protected:
    static constexpr int kFirstElementSurface = 100;
    // Element e owns frame slot 10 + e and surface 100 + e, so a test that moves an element can
    // place it again with kFirstFrameSlot + e.
    static constexpr int kFirstFrameSlot = 10;

    void SetUp() override {
        Reset();
        sys::NullVideoReset();
        ASSERT_EQ(InitDisplay(nullptr, nullptr), 0);
        ASSERT_EQ(CreateDisplay(1, 640, 480, 16, 1024, 1024, 0), 0);
        // Centres the view on the surface: (1024 - 640) / 2 = 192 and (1024 - 480) / 2 = 272.
        Video.ViewOffsetX = 192;
        Video.ViewOffsetY = 272;
        ASSERT_EQ(LockRenderTarget(), 0);
        ClearView(0x0001);
        UnlockRenderTarget();
    }
    void TearDown() override {
        // A draw can leave the target locked, so it is unlocked before Reset releases the
        // background surface and the display is shut down.
        UnlockRenderTarget();
        Reset();
        ShutdownDisplay();
        sys::NullVideoReset();
    }

    static void Reset() {
        qftool::ClearScene();
        ResetGameState();
        BackgroundSurface.Release();
        // These settings must follow ResetGameState, which would otherwise undo them.
        Sprites.SoftwareDrawMode = 0;
        Sprites.AlphaSpritesEnabled = 1;
        Play.LevelNumber = 5;
        InstallElementStateHandlers();
    }

    // The target must be locked. The whole surface is filled, not just the view, so that a stray
    // write outside the view shows up.
    static void ClearView(uint16_t colour) {
        for (int y = 0; y < 1024; ++y)
            for (int x = 0; x < 1024; ++x)
                Video.RenderTargetPixels[static_cast<size_t>(y) * Video.RenderTargetPitch + x] =
                    colour;
    }

    // Layer i at depth with one tile of colour covering (x, y, w, h) of the level.
    static void AddLayer(int depth, uint16_t colour, int x = 0, int y = 0, int w = 256,
                         int h = 256) {
        const int i = LayerTables.LayerCount;
        qftool::PutSceneLayer(i, depth, colour, i, 1, 1, w, h, x, y);
    }

    static void AddFrame(int slot, uint16_t colour, int w = 8, int h = 8) {
        qftool::PutSceneFrame(slot, colour, w, h);
    }

    // Element e of actor e at screen (x, y), depth and state, with its own 8 x 8 colour; placed.
    static int AddElement(int depth, int state, uint16_t colour, int x, int y, int sort = 0) {
        // The current count is the new element's index. The frame and the sort key have to be set
        // before PlaceElement.
        const int e = ElementTables.ElementCount;
        const int frame = kFirstFrameSlot + e;
        AddFrame(frame, colour);
        ActorTables.ActorDefs[e].FlyFrameCount = 0;
        qftool::PutSceneElement(e, e, frame, state, depth, static_cast<float>(x),
                                static_cast<float>(y), kFirstElementSurface + e);
        ElementTables.Elements[e].sortKey = static_cast<int16_t>(sort);
        PlaceElement(e, frame, false);
        return e;
    }

    static uint16_t ViewPixel(int x, int y) {
        // A null pixel pointer means unlocked. The lock is left as it was found, because a test
        // may read while a draw still holds it. With the offsets above, view point (10, 10) is
        // surface point (202, 282).
        const bool locked = Video.RenderTargetPixels != nullptr;
        if (!locked) LockRenderTarget();
        const uint16_t p = Video.RenderTargetPixels[static_cast<size_t>(Video.ViewOffsetY + y) *
                                                        Video.RenderTargetPitch +
                                                    Video.ViewOffsetX + x];
        if (!locked) UnlockRenderTarget();
        return p;
    }
    static uint16_t WorkPixel(int x, int y) {
        const bool locked = Video.RenderTargetPixels != nullptr;
        if (!locked) LockRenderTarget();
        const uint16_t p =
            Video.RenderTargetPixels[static_cast<size_t>(y) * Video.RenderTargetPitch + x];
        if (!locked) UnlockRenderTarget();
        return p;
    }
};
