// MenuImage: its braking distances, no cutting at the edges, the mirrored flag on the scratch
// sprite, and missing pictures.
#include "frontend/menu_image.h"

#include <gtest/gtest.h>

#include <vector>

#include "common/hud_frames.h"
#include "game/gameplay_assets.h"
#include "game/level_flow.h"
#include "menu_fixture.h"
#include "qftool/image_writers.h"

using namespace menutest;

namespace {

constexpr int kSlot = 12;

// Puts one synthetic 40 x 20 picture in slot 12 for each test. The base class supplies the render
// target in memory, so a test can read back the pixels that Draw wrote.
class MenuImageTest : public RenderTargetFixture {
protected:
    void SetUp() override {
        RenderTargetFixture::SetUp();
        qftool::RgbaImage image;
        image.width = 40;
        image.height = 20;
        image.rgba.assign(static_cast<size_t>(image.width) * image.height * 4, 0);
        for (int y = 0; y < image.height; ++y)
            for (int x = 0; x < image.width; ++x) {
                // Rows follow each other with four bytes a pixel, so pixel (20, 0) starts at byte
                // 80. Green stays 0 from the assign above.
                uint8_t* p = &image.rgba[(static_cast<size_t>(y) * image.width + x) * 4];
                // Red on the left half, blue on the right: mirroring shows.
                p[0] = x < 20 ? 255 : 0;
                p[2] = x < 20 ? 0 : 255;
                p[3] = 255;
            }
        qftool::SprOptions options;
        options.encoding = 3;
        GameplayAssets.HudSpriteTable[kSlot] = qftool::WriteSpr(image, options);
        // The frames are made from the table, so this has to follow the write to the slot.
        MakeHudSpriteFrames();
        ResetMenuPictureSprite();
    }
    void TearDown() override {
        GameplayAssets.HudSpriteTable[kSlot].clear();
        // Made again after the slot is emptied, so that no frame of this picture is left for a
        // later test. The scratch sprite is global too and is replaced for the same reason.
        MakeHudSpriteFrames();
        MenuPictureSprite = Sprite(0);
        RenderTargetFixture::TearDown();
    }
};

TEST_F(MenuImageTest, ItTakesThePictureSizeAndBrakesCloserThanAText) {
    MenuImage drop;
    drop.SetTarget(0, 300, 0, 0);
    drop.Show(100, 300, 0x40, kSlot);
    EXPECT_EQ(drop.width, 40);
    EXPECT_EQ(drop.height, 20);
    // Show has already taken the first step: the start is -20, and y reads -16 before the loop
    // calls Update.
    EXPECT_EQ(drop.y, -20 + 4);  // from -height, 3 + 1 a step
    int lastBrakeDistance = 0;
    for (int n = 0; (drop.flags & 0x40) && n < 500; ++n) {
        const int speed = drop.ySpeed;
        const int distance = 300 - drop.y;
        drop.Update();
        // The distance shrinks as the picture falls, so the maximum keeps the farthest point at
        // which a step lost speed. It is taken before Update, hence the 8 pixels of allowance on
        // the limit of 130.
        if (drop.ySpeed < speed) lastBrakeDistance = std::max(lastBrakeDistance, distance);
    }
    EXPECT_EQ(drop.y, 300);
    EXPECT_GT(lastBrakeDistance, 0);
    EXPECT_LT(lastBrakeDistance, 130 + 8);

    MenuImage slide;
    slide.SetTarget(200, 50, 0, 0);
    slide.Show(200, 50, 0x8, kSlot);
    EXPECT_EQ(slide.x, 640 - 5);
    // Stays -1 if no step loses speed, which the check for at least 0 then reports.
    int firstBrake = -1;
    for (int n = 0; (slide.flags & 0x8) && n < 500; ++n) {
        const int speed = slide.xSpeed;
        const int distance = slide.x - 200;
        slide.Update();
        if (slide.xSpeed < speed && firstBrake < 0) firstBrake = distance;
    }
    EXPECT_EQ(slide.x, 200);
    EXPECT_GE(firstBrake, 0);
    EXPECT_LT(firstBrake, 30 + 6);  // measured before the step that braked

    // Centred without a slide: x and y name the centre.
    MenuImage centred;
    // Half the picture size comes off each coordinate: 320 - 40 / 2 = 300 and 240 - 20 / 2 = 230.
    centred.Show(320, 240, 0x4, kSlot);
    EXPECT_EQ(centred.x, 300);
    EXPECT_EQ(centred.y, 230);
}

TEST_F(MenuImageTest, FlyOutsHideThePictureWholeInsteadOfCuttingIt) {
    MenuImage left;
    left.Show(0, 100, 0x0, kSlot);
    left.flags |= 0x80;
    left.xSpeed = 0x40000;
    int n = 0;
    // Flag 0x1 drops when the picture is hidden. The cap of 200 steps ends the loop if that never
    // happens.
    for (; (left.flags & 0x1) && n < 200; ++n) {
        EXPECT_EQ(left.width, 40);
        left.Update();
    }
    EXPECT_EQ(left.flags & 0x81, 0u);
    // At x = -40 the picture is already out of view, yet it stays shown until x is below -130. The
    // next check allows at most 12 pixels beyond that.
    EXPECT_LT(left.x + 130, 0);
    EXPECT_GE(left.x + 130, -12);

    MenuImage right;
    right.Show(600, 100, 0x0, kSlot);
    right.flags |= 0x100;
    right.xSpeed = 0x40000;
    for (n = 0; (right.flags & 0x1) && n < 200; ++n) right.Update();
    EXPECT_EQ(right.flags & 0x101, 0u);
    // Here the right edge of the picture is measured, so x itself must have passed 730.
    EXPECT_GT(right.x + 40, 640 + 130);

    // Sliding in from the right starts past that edge and still arrives.
    MenuImage in;
    in.SetTarget(500, 100, 0, 0);
    in.Show(500, 100, 0x8, kSlot);
    for (n = 0; (in.flags & 0x8) && n < 200; ++n) in.Update();
    EXPECT_TRUE(in.flags & 0x1);
    EXPECT_EQ(in.x, 500);

    MenuImage up;
    up.Show(100, 100, 0x0, kSlot);
    up.flags |= 0x200;
    up.ySpeed = 0x30000;
    for (n = 0; (up.flags & 0x1) && n < 200; ++n) up.Update();
    EXPECT_LT(up.y + 20, 0);
}

TEST_F(MenuImageTest, DrawPlacesThePictureOnTheScratchSpriteWithItsMirroredFlag) {
    for (int mirrored : {0, 1}) {
        SCOPED_TRACE(mirrored);
        // Runs again for each pass to restore the background and the scratch sprite; otherwise the
        // second pass could read pixels drawn by the first.
        SetUp();
        MenuImage image;
        image.Show(100, 50, 0x0, kSlot);
        image.mirrored = static_cast<uint16_t>(mirrored);
        const uint8_t software = Sprites.SoftwareDrawMode;
        image.Draw();
        // Draw must leave this global mode as it found it, since other sprites share it.
        EXPECT_EQ(Sprites.SoftwareDrawMode, software);
        EXPECT_EQ(MenuPictureSprite.mirrored, mirrored);
        EXPECT_EQ(MenuPictureSprite.depth, 10);
        const uint16_t red = 0xF800, blue = 0x001F;
        // The picture covers x 100 to 139. Screen x 105 is column 5, in the red half; mirrored, it
        // shows column 34, which is blue.
        EXPECT_EQ(At(105, 60), mirrored ? blue : red);
        EXPECT_EQ(At(135, 60), mirrored ? red : blue);
        EXPECT_EQ(At(95, 60), kBackground);
    }
}

TEST_F(MenuImageTest, AMissingPictureHasNoSizeAndDrawsNothing) {
    for (int n : {-1, 0, 200, 250, 100000}) {
        SCOPED_TRACE(n);
        MenuImage image;
        image.Show(100, 100, 0x0, n);
        EXPECT_EQ(image.picture, nullptr);
        EXPECT_EQ(image.width, 0);
        EXPECT_EQ(image.height, 0);
        // Both calls must cope with a null picture. The pixel count after the loop covers the
        // whole work surface, not just the 640 x 480 view.
        image.Draw();
        image.Update();
    }
    EXPECT_EQ(CountNot(kBackground), 0);
    // A file that is not a frame gives none.
    GameplayAssets.HudSpriteTable[20] = {1, 2, 3, 4};
    MakeHudSpriteFrames();
    // Starting at -1 shows that the lookup itself writes the 0 width when it returns null.
    int w = -1, h = -1;
    EXPECT_EQ(GetHudSprite(20, &w, &h), nullptr);
    EXPECT_EQ(w, 0);
    GameplayAssets.HudSpriteTable[20].clear();
}

}  // namespace
