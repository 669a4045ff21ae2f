// Device and mode listing and the choice between windowed and full screen.
#include "display_fixture.h"
#include "sys/video_manual.h"

namespace {

// Masks for 5 red, 6 green and 5 blue bits; Mode555 has 5 bits for each and leaves the top bit
// unused.
constexpr sys::VideoMode Mode565(int w, int h) {
    return {w, h, 16, 60, 0xF800, 0x07E0, 0x001F};
}
constexpr sys::VideoMode Mode555(int w, int h) {
    return {w, h, 16, 60, 0x7C00, 0x03E0, 0x001F};
}

using Modes = std::vector<sys::VideoMode>;

// Windowed mode needs a 16-bit desktop that is larger than the picture in both directions: 641 x
// 481 is enough for 640 x 480, while 641 x 480 is not. Otherwise the request turns into full
// screen, which in turn needs the mode to be listed.
TEST_F(DisplayTest, ModeChoiceFollowsTheDesktopAndTheListedMasks) {
    struct Case {
        const char* what;
        int desktopW, desktopH, desktopBpp;
        uint32_t probe;
        Modes modes;
        int flags;
        // In a window, is555 follows the probed desktop. In full screen it follows the listed
        // masks: it is set when 555 is the sole layout for that size, and a 565 entry wins in
        // either order. Masks that match neither count as not 555.
        int result, modeFlags, is555;
    } cases[] = {
        {"windowed on a roomy 565 desktop",
         1920,
         1080,
         16,
         0xFFFF,
         {Mode565(640, 480)},
         1,
         0,
         1,
         0},
        {"windowed on a 32-bit desktop", 1920, 1080, 32, 0xFFFFFF, {Mode565(640, 480)}, 1, 0, 2, 0},
        {"desktop exactly the game size", 640, 480, 16, 0xFFFF, {Mode565(640, 480)}, 1, 0, 2, 0},
        {"desktop one pixel wider only", 641, 480, 16, 0xFFFF, {Mode565(640, 480)}, 1, 0, 2, 0},
        {"desktop one pixel larger", 641, 481, 16, 0xFFFF, {Mode565(640, 480)}, 1, 0, 1, 0},
        {"windowed on a 555 desktop", 1920, 1080, 16, 0x7FFF, {Mode565(640, 480)}, 1, 0, 1, 1},
        {"full screen, 555 only", 1920, 1080, 16, 0xFFFF, {Mode555(640, 480)}, 2, 0, 2, 1},
        {"full screen, 555 then 565",
         1920,
         1080,
         16,
         0xFFFF,
         {Mode555(640, 480), Mode565(640, 480)},
         2,
         0,
         2,
         0},
        {"full screen, 565 then 555",
         1920,
         1080,
         16,
         0xFFFF,
         {Mode565(640, 480), Mode555(640, 480)},
         2,
         0,
         2,
         0},
        {"full screen, other masks",
         1920,
         1080,
         16,
         0xFFFF,
         {sys::VideoMode{640, 480, 16, 60, 0xF000, 0x0F00, 0x00F0}},
         2,
         0,
         2,
         0},
        {"mode not listed", 1920, 1080, 16, 0xFFFF, {Mode565(800, 600)}, 2, -2, 0, 0},
        {"windowed falls back to full screen, not listed", 640, 480, 16, 0xFFFF, {}, 1, -2, 0, 0},
        {"neither windowed nor full screen",
         1920,
         1080,
         16,
         0xFFFF,
         {Mode565(640, 480)},
         4,
         -2,
         0,
         0},
    };
    for (const Case& c : cases) {
        Reset();
        sys::NullVideoSetDesktop(c.desktopW, c.desktopH, c.desktopBpp, c.probe);
        // The modes have to be in place before InitDisplay, which is where they are listed.
        // Clearing first leaves the case's own modes as the full choice.
        sys::NullVideoClearModes(0);
        for (const sys::VideoMode& m : c.modes) sys::NullVideoAddMode(0, m);
        ASSERT_EQ(InitDisplay(nullptr, CountReload), 0) << c.what;
        EXPECT_EQ(CreateDisplay(c.flags, 640, 480, 16, 1024, 1024, 0), c.result) << c.what;
        EXPECT_EQ(DisplayMode.DisplayModeFlags, c.modeFlags) << c.what;
        EXPECT_EQ(Video.Is555Display, c.is555) << c.what;
        // A result of -2 means that no usable mode was found; nothing has been created then, and
        // the message box has the general text.
        EXPECT_EQ(DisplayMode.DisplayCreated, c.result == 0 ? 1 : 0) << c.what;
        if (c.result == 0) {
            EXPECT_EQ(sys::NullVideoState().fullScreen, c.modeFlags == 2) << c.what;
            EXPECT_EQ(sys::MessageBoxCount(), 0) << c.what;
        } else {
            EXPECT_EQ(LastBox(), "Unknown Error.") << c.what;
            EXPECT_EQ(sys::LastMessageBox().caption, "ERROR: DirectDraw");
        }
    }
}

TEST_F(DisplayTest, WindowIsCentredOnTheDesktop) {
    sys::NullVideoSetDesktop(1920, 1080, 16, 0xFFFF);
    ASSERT_EQ(Start(1, 800, 600), 0);
    const sys::NullVideoRecord& r = sys::NullVideoState();
    // The centre is taken as half the desktop minus one, then half the window is subtracted: 959 -
    // 400 = 559 across and 539 - 300 = 239 down.
    EXPECT_EQ(r.windowX, (1920 / 2 - 1) - 400);
    EXPECT_EQ(r.windowY, (1080 / 2 - 1) - 300);
    EXPECT_EQ(r.windowW, 800);
    EXPECT_EQ(r.windowH, 600);
}

// Both lists have a fixed size, and what exceeds it is dropped silently. InitDisplay still
// succeeds.
TEST_F(DisplayTest, ListingKeepsFourDevicesAndSixtyFourDeepModes) {
    sys::NullVideoSetDevices(6);
    sys::NullVideoClearModes(0);
    // These 70 modes of 8 bits are passed over without using up any of the 64 places.
    for (int i = 0; i < 70; ++i) sys::NullVideoAddMode(0, sys::VideoMode{i + 1, 1, 8, 60, 0, 0, 0});
    for (int i = 0; i < 63; ++i) sys::NullVideoAddMode(0, Mode565(i + 1, 2));
    sys::NullVideoAddMode(0, Mode565(640, 480));  // the 64th deep mode: listed
    sys::NullVideoAddMode(0, Mode565(800, 600));  // the 65th: not listed
    ASSERT_EQ(InitDisplay(nullptr, CountReload), 0);
    EXPECT_EQ(Video.DeviceCount, 4);
    EXPECT_EQ(Video.DisplayDevice[0].modeCount, 64);
    for (int i = 0; i < Video.DisplayDevice[0].modeCount; ++i)
        EXPECT_GT(Video.DisplayDevice[0].modes[i].bpp, 8);
    // The first device is recorded with an all-zero identifier.
    EXPECT_EQ(Video.DisplayDevice[0].guid, (std::array<uint8_t, 16>{}));
    // The back end does offer 800 x 600, but as the 65th deep mode it never reached the list, so
    // it cannot be chosen.
    EXPECT_EQ(CreateDisplay(2, 800, 600, 16, 1024, 1024, 0), -2);
    EXPECT_EQ(CreateDisplay(2, 640, 480, 16, 1024, 1024, 0), 0);
}

TEST_F(DisplayTest, DevicesThatCannotOpenAreSkipped) {
    sys::NullVideoSetDevices(2);
    // The fault is used up by the first device, so the second one opens normally.
    sys::NullVideoInjectFault(sys::VideoFault::OpenDevice, sys::kVideoErrGeneric, 1);
    ASSERT_EQ(InitDisplay(nullptr, CountReload), 0);
    EXPECT_EQ(Video.DeviceCount, 1);
    EXPECT_EQ(Video.DisplayDevice[0].guid[0], 1);  // the second device took the first record

    Reset();
    sys::NullVideoSetDevices(0);
    // Without any device there is nothing to display on, and InitDisplay itself fails.
    EXPECT_EQ(InitDisplay(nullptr, CountReload), -1);
    EXPECT_EQ(Video.DeviceCount, 0);
}

// The probe returns the raw value it reads back and derives the format from it. A value it does
// not recognise, such as 0, is taken as 16 bits.
TEST_F(DisplayTest, DesktopProbeReadsTheFormat) {
    struct Case {
        uint32_t value;
        int format;
    } cases[] = {{0xFFFFFF, 24}, {0x7FFF, 15}, {0xFF, 8}, {0xFFFF, 16}, {0, 16}};
    for (const Case& c : cases) {
        sys::NullVideoSetDesktop(1920, 1080, 16, c.value);
        EXPECT_EQ(ProbeDesktopFormat(0xFFFFFF), static_cast<int>(c.value));
        EXPECT_EQ(Video.DesktopFormat, c.format) << std::hex << c.value;
    }
}

// A negative width asks for the same size but tells CreateDisplay not to read the desktop again.
// In full screen the system reports the game's own mode, and reading that would spoil the later
// choice of windowed mode.
TEST_F(DisplayTest, NegativeWidthKeepsTheDesktopDataAndThe555Flag) {
    sys::NullVideoSetDesktop(1920, 1080, 16, 0x7FFF);
    ASSERT_EQ(Start(1), 0);
    ASSERT_EQ(Video.Is555Display, 1);
    sys::NullVideoSetDesktop(640, 480, 32, 0xFFFFFF);  // what the system reports in full screen
    // Had the desktop been read here, 640 x 480 at 32 bits would have forced full screen. With the
    // kept data the display stays windowed.
    ASSERT_EQ(CreateDisplay(1, -640, 480, 16, 1024, 1024, 0), 0);
    EXPECT_EQ(Video.DesktopBpp, 16);
    EXPECT_EQ(Video.DesktopWidth, 1920);
    EXPECT_EQ(Video.Is555Display, 1);
    EXPECT_EQ(DisplayMode.DisplayModeFlags, 1);
    // A positive width reads the desktop again.
    ASSERT_EQ(CreateDisplay(1, 640, 480, 16, 1024, 1024, 0), 0);
    EXPECT_EQ(Video.DesktopBpp, 32);
    EXPECT_EQ(DisplayMode.DisplayModeFlags, 2);
}

// The mode is checked before the old display is taken down. An unlisted mode therefore leaves the
// display, its flags and the slot surfaces as they were, unlike a failure during creation, which
// removes them.
TEST_F(DisplayTest, UnusableModeChangesNothing) {
    ASSERT_EQ(Start(1), 0);
    ASSERT_EQ(SurfaceTable[3].Create(8, 8, true), 0);
    const int opens = sys::NullVideoState().deviceOpens;
    for (int bpp : {8, 24}) {
        sys::ResetMessageBoxRecord();
        EXPECT_EQ(CreateDisplay(2, 640, 480, bpp, 1024, 1024, 0), -2);
        EXPECT_EQ(LastBox(), "Unknown Error.");
    }
    EXPECT_EQ(DisplayMode.DisplayCreated, 1);
    EXPECT_EQ(DisplayMode.DisplayModeFlags, 1);
    EXPECT_NE(SurfaceTable[3].surface, nullptr);
    EXPECT_NE(RenderTarget, nullptr);
    // No device was opened either, so the refusal came before any creation step.
    EXPECT_EQ(sys::NullVideoState().deviceOpens, opens);
}

}  // namespace
