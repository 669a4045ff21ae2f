// Shared set-up of the display tests: null video back end, a clean display state, counted
// callbacks.
#pragma once

#include <gtest/gtest.h>

#include "graphics/display.h"
#include "graphics/frame_pacing.h"
#include "graphics/surface_slot.h"
#include "platform/timers.h"
#include "platform/window_proc.h"
#include "sys/message_box_manual.h"
#include "sys/timer_manual.h"
#include "sys/video.h"
#include "sys/video_manual.h"

inline int g_reloads = 0;
inline int g_postPresents = 0;
inline void CountReload() {
    ++g_reloads;
}
inline void CountPostPresent() {
    ++g_postPresents;
}

class DisplayTest : public ::testing::Test {
protected:
    void SetUp() override { Reset(); }
    void TearDown() override { Reset(); }

    // Runs before and after every display test, because the display state is global. The surfaces
    // are given up before the null back end is reset, so its fresh counts do not include
    // leftovers.
    static void Reset() {
        ShutdownDisplay();
        for (SurfaceSlot& slot : SurfaceTable) slot.Release();
        BackgroundSurface.Release();
        sys::NullVideoReset();
        sys::ResetManualClock();
        // One tick per nanosecond, so tick counts can be compared directly with times in
        // nanoseconds.
        Timers.TscTicksPerSecond = 1000000000;
        sys::ResetMessageBoxRecord();
        ResetDisplayMode();
        PacingFlags.DisplayBusy = 0;
        MainWindow.AppActive = 1;
        SurfaceSlots.UseVideoMemory = 1;
        g_reloads = g_postPresents = 0;
    }

    // InitDisplay, then CreateDisplay as start-up calls it, with its view offsets.
    static int Start(int flags = 1, int width = 640, int height = 480) {
        // EXPECT, not ASSERT, because a fatal assertion cannot be used in a function that returns
        // a value.
        EXPECT_EQ(InitDisplay(nullptr, CountReload), 0);
        const int result = CreateDisplay(flags, width, height, 16, 1024, 1024, 0);
        if (result == 0) {
            Video.ViewOffsetX = (1024 - width) / 2;
            Video.ViewOffsetY = (1024 - height) / 2;
            // Set after InitDisplay, which installs a do-nothing callback. Creation's own present
            // is therefore not counted.
            PostPresentCallback = CountPostPresent;
        }
        return result;
    }

    static std::string LastBox() {
        // An empty string stands for no box at all.
        return sys::MessageBoxCount() ? sys::LastMessageBox().text : std::string();
    }
};
