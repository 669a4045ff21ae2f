/*
 * Loads actors from short texts with tiny one-colour pictures and checks what their frame lists
 * leave in the tables: shifts, hotspots, palettes, largest sizes and numbering. LoadActors runs
 * the load; the results are then read from FrameStore by slot and from the actor records. Slots
 * are handed out in the order the frames are read, across actors, so the plain indices used in
 * these tests depend on the order of the lists in the text.
 */
#include "level/frame_lists.h"

#include <cstring>
#include <string>

#include "graphics/pixel_kernels.h"
#include "graphics/sprite_frame.h"
#include "level/content_errors.h"
#include "level_fixture.h"

namespace {

class FrameListsTest : public LevelFixture {
protected:
    // Turns a level-wide frame number into its slot in FrameStore, which the shift and hotspot
    // arrays are indexed by.
    int Slot(int frame) const { return LevelResources.LevelFrameSlot[frame]; }
    // The 16-bit colours start 6 bytes after the frame header. This holds only for frames that
    // carry a palette, so not for run-length ones.
    const uint16_t* Palette(int slot) const {
        return reinterpret_cast<const uint16_t*>(FrameStore.FrameTable[slot]->Bytes() +
                                                 kSpriteFrameHeaderSize + 6);
    }
};

TEST_F(FrameListsTest, ModelFramesAndTheirSizesAreNumberedBySize) {
    std::vector<qftool::PakEntrySpec> entries;
    for (const char* size : {"50", "25", "100"})
        for (int i = 0; i < 4; ++i)
            entries.push_back(
                PakEntry("M" + std::to_string(i) + "_" + size + ".SPR", SolidSpr(4 + i, 3, 5)));
    LoadActors(
        "NAME = a\nCUTFRAMES 1\nMODELFRAMES 50 =\nADDPOSITION 2 0\nCENTER = 10 -7\n"
        "M0_??.SPR 6 3\nM1_??.SPR 0 0\nM2_??.SPR 1 1\nM3_??.SPR -5 9\nEND\n"
        "MARGEFRAMES 25\nMARGEFRAMES 100\nRECIPE FLY = 11 4 END\n",
        entries);
    const ActorDef& a = Actor(0);
    EXPECT_EQ(a.ModelFrameCount, 4);
    EXPECT_EQ(a.FlyFrames[0], Slot(11));
    EXPECT_STREQ(FrameLists.ModelFrameNames[3].data(), "M3_??.SPR");
    // The other sizes start from the rounded values of the first, not from the text. M3 has -5 + 2
    // = -3, rounded to trunc(-2.5) = -2; halved that is trunc(-0.5) = 0, doubled trunc(-3.5) = -3.
    // Likewise the hotspot -7 becomes -6, then trunc(-2.5) = -2 and trunc(-11.5) = -11.
    struct Expect {
        int frame, shiftX, shiftY, hotX, hotY;
    } expects[] = {
        // trunc(v + 0.5) rounds negative halves towards zero: -7 scaled is -6.
        {0, 8, 3, 10, -6},   {1, 2, 0, 10, -6},     {3, -2, 9, 10, -6},
        {4, 4, 2, 5, -2},    {7, 0, 5, 5, -2},       // halved
        {8, 16, 6, 20, -11}, {11, -3, 18, 20, -11},  // doubled
    };
    for (const Expect& e : expects) {
        int slot = Slot(e.frame);
        EXPECT_EQ(FrameStore.FrameShiftX[slot], e.shiftX) << e.frame;
        EXPECT_EQ(FrameStore.FrameShiftY[slot], e.shiftY) << e.frame;
        EXPECT_EQ(FrameStore.FrameHotspotX[slot], e.hotX) << e.frame;
        EXPECT_EQ(FrameStore.FrameHotspotY[slot], e.hotY) << e.frame;
    }
    EXPECT_EQ(LevelResources.LoadingProgressNames[4], "M0_25.SPR");
    EXPECT_EQ(LevelResources.LoadingProgressNames[8], "M0_100.SPR");
    // The largest frame of every list counts for the actor.
    EXPECT_EQ(a.MaxFrameWidth, 7);
    // The widest frame is M3 with 4 + 3 = 7 pixels, and a pixel takes two bytes: 7 x 3 x 2 = 42.
    EXPECT_EQ(a.MaxFrameBytes, 7 * 3 * 2);
}

TEST_F(FrameListsTest, FramesOffsetsCenterAndCutFrames) {
    std::vector<qftool::PakEntrySpec> entries = {PakEntry("A.SPR", SolidSpr(10, 6, 5)),
                                                 PakEntry("B07.SPR", SolidSpr(8, 4, 5)),
                                                 PakEntry("C.SPR", SolidSpr(3, 3, 3))};
    // CUTFRAMES 2: a name without "??" and 10 0 gives the shift 5, 0.
    LoadActors(
        "NAME = a\nCUTFRAMES 2\nFRAMES =\nA.SPR 10 0\nEND\n"
        "NAME = b\nTAKESCALE = 7 10\nCUTFRAMES 2\nFRAMES =\nADDPOSITION 10 10\nABSOLUTESHIFT 1 2\n"
        "B??.SPR 4 0\nA.SPR 0 3\nEND\n"
        "NAME = c\nFRAMES =\nC.SPR\nEND\n",
        entries);
    EXPECT_EQ(FrameStore.FrameShiftX[0], 5);
    EXPECT_EQ(FrameStore.FrameShiftY[0], 0);
    EXPECT_EQ(FrameStore.FrameHotspotY[0],
              3);  // no center: half the height of the first dy = 0 frame
    // b: scale 0.7. Size-scaled: trunc((4 x 0.7 + 0.5) / 2) = 1, then + 7 + 1.
    int scaled = 1;
    EXPECT_EQ(FrameStore.FrameShiftX[scaled], 1 + 7 + 1);
    EXPECT_EQ(FrameStore.FrameShiftY[scaled], 0 + 7 + 2);
    // Plain: trunc(0 / 2) and trunc(7 / 0.7 + 1 + 0) ... in float.
    EXPECT_EQ(FrameStore.FrameShiftX[2], static_cast<int>(7 / 0.7f + 1.0f + 0.0f));
    EXPECT_EQ(FrameStore.FrameShiftY[2], static_cast<int>(7 / 0.7f + 2.0f + 1.0f));
    EXPECT_EQ(FrameStore.FrameHotspotX[scaled], 5);  // first dx = 0 frame: A.SPR, width 10 / 2
    EXPECT_EQ(FrameStore.FrameHotspotX[2], 5);
    EXPECT_EQ(FrameStore.FrameHotspotY[scaled], 2);  // first dy = 0 frame: B07, height 4 / 2
    // c: no CENTER, no CUTFRAMES: hotspot (0, 0).
    EXPECT_EQ(FrameStore.FrameHotspotX[3], 0);
    EXPECT_EQ(FrameStore.FrameHotspotY[3], 0);
}

TEST_F(FrameListsTest, IncludeScaleRuleForHotspots) {
    std::vector<qftool::PakEntrySpec> entries = {
        PakEntry("A.SPR", SolidSpr(4, 4, 5)),
        TextEntry("INC.TXT",
                  "NAME = inc\nTAKESCALE = 1 2\nCENTER = 10 10\nFRAMES =\nA.SPR\nEND\nEOI\n")};
    WriteLevel("LEVEL05",
               "[ACTORS]\nNAME = out\nTAKESCALE = 1 2\nCENTER = 10 10\nFRAMES =\nA.SPR\nEND\n"
               "INCLUDE INC.TXT\nEND\n",
               entries);
    ReadLevelTables("LEVEL05");
    // The scaled center is trunc(10 x 0.5 + 0.5) = 5; inside the INCLUDE it is divided by the
    // scale.
    EXPECT_EQ(FrameStore.FrameHotspotX[0], 5);
    // Dividing the 5 by the scale 0.5 gives 10. Both actors have the same lines, so only the
    // INCLUDE can make the difference.
    EXPECT_EQ(FrameStore.FrameHotspotX[1], 10);
}

TEST_F(FrameListsTest, StreamNamesMakeAStreamActor) {
    LoadActors("NAME = a\nFRAMES =\nRUN.ANX\nEND\n",
               {PakEntry("RUN.ANX", StreamHeader(30, 20, 4))});
    EXPECT_EQ(Actor(0).FrameStreams, 1);
    EXPECT_EQ(Actor(0).MaxFrameWidth, 30);
    EXPECT_EQ(Actor(0).MaxFrameHeight, 20);
}

TEST_F(FrameListsTest, TintAppliesToPalettesOfCountedActorsOnly) {
    std::vector<uint8_t> spr = SolidSpr(4, 4, 5);
    std::vector<qftool::PakEntrySpec> entries = {
        PakEntry("P.SPR", spr), PakEntry("EMPTYP.SPR", spr), PakEntry("R.SPR", SolidSpr(4, 4, 3))};
    // BGCOLOR stands in one actor but acts on the lists read after it, so the same picture before
    // and after it shows whether the tint was applied.
    LoadActors(
        "NAME = KC_Pbefore\nFRAMES =\nP.SPR\nEND\n"
        "NAME = other\nBGCOLOR = 0 0 255 8\n"
        "NAME = KC_Pafter\nFRAMES =\nP.SPR\nEMPTYP.SPR\nR.SPR\nEND\n"
        "NAME = KS_Tmodel\nMODELFRAMES 10 =\nP??.SPR\nEND\n"
        "NAME = plain\nFRAMES =\nP.SPR\nEND\n",
        {entries[0], entries[1], entries[2], PakEntry("P10.SPR", spr)});
    const uint16_t original =
        reinterpret_cast<const uint16_t*>(spr.data() + kSpriteFrameHeaderSize + 6)[0];
    uint16_t tinted20 = original;
    // The palette entry is tinted as a picture of one pixel, with level 8 x 70 / 20 = 28 in whole
    // numbers.
    TintRect16(0x001F, 8 * 70 / 20, 1, 1, 1, &tinted20);
    uint16_t tinted8 = original;
    TintRect16(0x001F, 8, 1, 1, 1, &tinted8);
    // If the tint left this colour unchanged, the comparisons below could not tell a tinted
    // palette from an untouched one.
    ASSERT_NE(tinted20, original);
    EXPECT_EQ(Palette(0)[0], original);  // before BGCOLOR
    EXPECT_EQ(Palette(1)[0], tinted20);  // FRAMES: level x 70 / (0 + 20)
    EXPECT_EQ(Palette(2)[0], original);  // an "EMPTY" frame
    EXPECT_EQ(FrameStore.FrameTable[3]->Bytes()[3],
              3);                        // run-length frames have no palette: untouched
    EXPECT_EQ(Palette(4)[0], tinted8);   // MODELFRAMES: the level itself
    EXPECT_EQ(Palette(5)[0], original);  // not a counted actor
    EXPECT_EQ(Actor(2).TintColour, 0x001F);
    EXPECT_EQ(Actor(2).TintLevel, 28);
}

TEST_F(FrameListsTest, FramesAfterModelFramesKeepTheModelHotspots) {
    LoadActors("NAME = a\nMODELFRAMES 50 =\nCENTER = 3 4\nM??.SPR\nEND\nFRAMES =\nF.SPR\nEND\n",
               {PakEntry("M50.SPR", SolidSpr(4, 4, 5)), PakEntry("F.SPR", SolidSpr(6, 6, 5))});
    EXPECT_EQ(FrameStore.FrameHotspotX[0], 3);
    EXPECT_EQ(FrameStore.FrameHotspotY[0], 4);
    // The CENTER inside the model list does not carry over to F.SPR, while the largest width is
    // taken over both lists, 6 against 4.
    EXPECT_EQ(FrameStore.FrameHotspotX[1], 0);
    EXPECT_EQ(Actor(0).MaxFrameWidth, 6);
}

TEST_F(FrameListsTest, FatalErrorsOfTheLists) {
    std::vector<qftool::PakEntrySpec> entries = {PakEntry("F.SPR", SolidSpr(2, 2, 5)),
                                                 PakEntry("M50.SPR", SolidSpr(2, 2, 5))};
    // A null text means that only the exit code is checked.
    struct Case {
        const char* actors;
        int code;
        const char* text;
    } cases[] = {
        {"NAME = a\nMODELFRAMES 50 =\nNOMARK.SPR\nEND\n", 3, "brak ?? w klatkach modelowych"},
        {"NAME = a\nFRAMES =\nF.SPR\nEND\nMODELFRAMES 50 =\nM??.SPR\nEND\n",
         kModelFramesNotFirst.exitCode, kModelFramesNotFirst.text},
        {"NAME = a\nFRAMES =\nCLONESCALE 0\nEND\n", kDivisionByZero.exitCode, nullptr},
        {"NAME = a\nFRAMES =\nMISSING.SPR\nEND\n", kLoadFailed.exitCode, kLoadFailed.text},
        {"NAME = a\nFRAMES =\nSEQ abcdefghijklmnop\nEND\n", kNameTooLong.exitCode,
         kNameTooLong.text},
    };
    for (const Case& c : cases) {
        EXPECT_FATAL(LoadActors(c.actors, entries), c.code);
        if (c.text != nullptr) {
            EXPECT_EQ(sys::LastMessageBox().text, c.text) << c.actors;
        }
        // The aborted load leaves half-filled tables behind, so they are cleared before the next
        // case.
        ResetLevelData();
    }
}

}  // namespace
