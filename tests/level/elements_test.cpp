/*
 * Loads small levels written on the spot and checks the elements, sprites and surfaces the spawner
 * makes from their objects. Load wraps the given object text in a fixed layer and actor setup,
 * packs it as LEVEL05 and reads it; the tests then look into the global tables through El and
 * SpriteOf. Because those tables outlive a load, leftovers are cleared before the next one, and
 * game mode flags must be set before Load. The last test needs no level: it plants a sprite in the
 * tables, tries the look-ups with indices in and out of range, and takes it out again.
 */
#include "level/elements.h"

#include <cstdint>
#include <string>
#include <vector>

#include "graphics/sprite.h"
#include "level/content_errors.h"
#include "level/level_layers.h"
#include "level/level_objects.h"
#include "level/level_surfaces.h"
#include "level_fixture.h"
#include "qftool/layer_tool.h"
#include "sys/video.h"
#include "sys/video_manual.h"

namespace {

// One 8 x 8 opaque patch: one tile.
std::vector<uint8_t> SmallLayerFile() {
    // The fill value 255 also sets the alpha, so no pixel is a hole and the single cell is not
    // empty.
    qftool::RgbaImage image{8, 8, std::vector<uint8_t>(8 * 8 * 4, 255)};
    return qftool::WriteLayerImage(image);
}

// Actor A: two 6 x 4 frames flying; B: a 10 x 3 frame that walks (FRONT), distance 30.
const char* kActors =
    "NAME = A\nFRAMES =\nA0.SPR\nA1.SPR\nEND\nRECIPE FLY = 0 1 END\n"
    "NAME = B\nDISTANCE = 30\nPOSITION = 11 -12\nCENTER = 2 3\nFRAMES =\nB0.SPR\nEND\nRECIPE FLY "
    "FRONT = 0 END\n";

class ElementsTest : public LevelFixture {
protected:
    void SetUp() override {
        LevelFixture::SetUp();
        OpenGlobal({});
        sys::ResetMessageBoxRecord();
        // The element tables are shared by all tests in the process, so they are reset before the
        // first load.
        ResetElementsState();
    }
    // A whole load of a level whose [LEVEL] is `objects`.
    void Load(const std::string& objects, const std::string& actors = kActors) {
        CloseAbortedLoad();
        // The queue length is zeroed by hand, so flyers queued by an earlier load in the same test
        // do not stand before the new ones.
        ElementTables.RespawnQueueLength = 0;
        // The END that closes each section is added here, so callers pass only the entries and
        // their inner ENDs. A replacement for the actors may name only the pictures packed below,
        // unless it means the load to fail.
        WriteLevel(
            "LEVEL05",
            "[LAYERS]\n0 0 0\nMAIN.LAY 16 16 0 TOP X NO_COLLISION\n[ACTORS]\n" + actors +
                "\nEND\n[LEVEL]\n" + objects + "\nEND\n",
            {PakEntry("MAIN.LAY", SmallLayerFile()), PakEntry("A0.SPR", SolidSpr(6, 4, 5)),
             PakEntry("A1.SPR", SolidSpr(6, 4, 5, 90)), PakEntry("B0.SPR", SolidSpr(10, 3, 3))});
        ReadLevelTables("LEVEL05");
    }
    static const Element& El(int i) { return ElementTables.Elements[i]; }
    // This dereferences the table entry unchecked, so the element must have a sprite; the first
    // test asserts the index before calling it.
    static const Sprite& SpriteOf(int i) { return *Sprites.SpriteTable[El(i).spriteIndex]; }
};

TEST_F(ElementsTest, ElementIComesFromObjectIWithItsSpriteAndSurface) {
    Load(
        "OBJECT hen\nACTION = FLY\nPOSITION = RND\nACTOR = A\nSPEED = 3\n"
        "OBJECT walker\nACTION = STAY\nPOSITION = ACTOR_POS\nACTOR = B\nSPEED = 4\nPOWER = "
        "70\nENERGY = 3 3 0\n"
        "OBJECT third\nACTION = STAY\nPOSITION = MIN_POS\nACTOR = B\nSPEED = 0\n");
    ASSERT_EQ(LevelObjectTables.LevelObjectCount, 3);
    ASSERT_EQ(ElementTables.ElementCount, 3);
    EXPECT_EQ(ElementTables.ElementHighWater, 3);
    EXPECT_EQ(LevelLoader.ElementSurfaceCount, 3);
    // Element, object and surface share the number i, but the sprite does not: surfaces run 0, 1,
    // 2 while the third sprite sits in entry 22. The surface list must therefore name its sprite
    // and actor itself, with the row length the sprite uses.
    for (int i = 0; i < 3; ++i) {
        SCOPED_TRACE(i);
        EXPECT_EQ(El(i).objectIndex, i);
        ASSERT_GE(El(i).spriteIndex, 0);
        const Sprite& s = SpriteOf(i);
        EXPECT_EQ(s.surfaceIndex, i);
        EXPECT_EQ(LevelSurfaces.ElementSurfaceList[i].spriteIndex, El(i).spriteIndex);
        EXPECT_EQ(LevelSurfaces.ElementSurfaceList[i].actorIndex, El(i).actorIndex);
        EXPECT_EQ(LevelSurfaces.ElementSurfaceList[i].rowLength, s.rowLength);
        EXPECT_EQ(s.ownHotspotX, ActorTables.ActorDefs[El(i).actorIndex].CenterX);
        EXPECT_EQ(El(i).cycleEnabled, 1);
        // These levels have no [COMBO] section, so -1 stands for no combo.
        EXPECT_EQ(El(i).comboIndex, -1);
        EXPECT_EQ(El(i).keptSortKey, -100000);
    }
    // Entries 2..21 are the effect sprites' even before they exist.
    EXPECT_EQ((std::vector<int>{El(0).spriteIndex, El(1).spriteIndex, El(2).spriteIndex}),
              (std::vector<int>{0, 1, 22}));
    // The name is stored in upper case although the level text says hen, so look-ups have to use
    // upper case too.
    EXPECT_STREQ(El(0).name, "HEN");
    EXPECT_EQ(FindElementByName("WALKER"), 1);
    EXPECT_EQ(FindElementByName("walker"), -1);  // names match exactly
    EXPECT_EQ(FindElementByName("NONE"), -1);
    // The FLY element: spawn kind 1, mirrored by its positive speed, queued for entry.
    EXPECT_EQ(El(0).spawnKind, 1);
    EXPECT_EQ(SpriteOf(0).mirrored, 1);
    // A queued flyer counts as removed until it enters, and the queue holds its element index,
    // here 0.
    EXPECT_EQ(El(0).removed, 1);
    EXPECT_EQ(ElementTables.QueuedFlyerCount, 1);
    ASSERT_EQ(ElementTables.RespawnQueueLength, 1);
    EXPECT_EQ(ElementTables.RespawnQueue[0], 0);
    EXPECT_GE(El(0).baseAnimationDelay, 5);  // FlyMovement 0
    // A non-FLY element: the delay is its speed and its sprite is made as for speed 0.
    EXPECT_EQ(El(1).spawnKind, 2);
    EXPECT_EQ(El(1).baseAnimationDelay, 4);
    EXPECT_EQ(SpriteOf(1).mirrored, 0);
    EXPECT_EQ(El(1).pointsToAward, 70);
    EXPECT_EQ(El(1).energyMaximum, 3);
    // ACTOR_POS copies the actor's POSITION of 11 -12 into both the current and the start
    // position.
    EXPECT_EQ((std::vector<float>{El(1).x, El(1).y, El(1).startX, El(1).startY}),
              (std::vector<float>{11, -12, 11, -12}));
    // The object gives no DISTANCE, so the depth is the actor's 30, kept a second time in tenths
    // as 300.
    EXPECT_EQ(El(1).depth, 30);
    EXPECT_EQ(El(1).depthInTenths, 300);
    EXPECT_EQ(El(1).depthMode, 1);
    EXPECT_EQ(El(2).baseAnimationDelay, 1);  // SPEED 0 would divide by zero
    // MIN_POS starts from a clean record.
    EXPECT_EQ((std::vector<float>{El(2).x, El(2).y}), (std::vector<float>{0, 0}));
    // The actor's DISTANCE of 30 is not taken with MIN_POS, though the walker of the same actor
    // got it. The points, in contrast, fall back to the actor's Power when the object has no POWER
    // line.
    EXPECT_EQ(El(2).depth, 0);
    EXPECT_EQ(El(2).pointsToAward, ActorTables.ActorDefs[El(2).actorIndex].Power);
}

TEST_F(ElementsTest, SpawnRulesByObjectOptions) {
    // The position is checked twice with the same x and y, as current and as start position. The
    // queued column stands for both the flyer count and the removed mark.
    struct Case {
        const char* options;
        int state, active;
        float x, y;
        int flagBits;
        bool queued;
    };
    // FLYY replaces only y: NEW_POS 5 6 with FLYY = 44 ends at 5, 44. PERIOD and CARTRIDGE put y
    // at 10000, the latter with x 0 in spite of ACTOR_POS. A second FLAG line replaces the first,
    // so 8 then 2 gives 2 and not 10. Only the FLY object without PERIOD is queued.
    const Case cases[] = {
        {"ACTION = FLY\nPERIOD = 5", 0, 1, 0, 10000, 0, false},
        {"ACTION = STAY\nCARTRIDGE 3\nPOSITION = ACTOR_POS", 9, 1, 0, 10000, 0, false},
        {"ACTION = STAY\nFLYY = current\nPOSITION = ACTOR_POS", 9, 1, 11, 30002, 0, false},
        {"ACTION = STAY\nFLYY = 44\nPOSITION = NEW_POS 5 6", 9, 1, 5, 44, 0, false},
        {"ACTION = STAY\nPOSITION = NEW_POS 5 6", 9, 1, 5, 6, 0, false},
        {"ACTION = STAY\nOBJUP\nFLAG = 8\nFLAG = 2", 9, 1, 0, 0, 2, false},
        {"ACTION = STAY\nFLAG = 8\n", 9, 1, 0, 0, 8, false},
        {"ACTION = STAY\nFLAG = 32", 9, 0, 0, 0, 32, false},
        {"ACTION = STAY\nFLAG = 1", 9, 1, 0, 0, 1, false},
        {"ACTION = SIGHT", 19, 0, 0, 0, 0, false},
        {"ACTION = SNOW", 21, 0, 0, 0, 0, false},
        {"ACTION = FLY\nPOSITION = ACTOR_POS", 1, 1, 11, -12, 0, true},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.options);
        // MIN_POS comes before the options, so a POSITION line among them overrides it.
        Load(std::string("OBJECT o\nACTOR = B\nPOSITION = MIN_POS\n") + c.options + "\n");
        ASSERT_EQ(ElementTables.ElementCount, 1);
        EXPECT_EQ((std::vector<int>{El(0).actionState, El(0).active, El(0).flagBits}),
                  (std::vector<int>{c.state, c.active, c.flagBits}));
        EXPECT_EQ((std::vector<float>{El(0).x, El(0).y, El(0).startX, El(0).startY}),
                  (std::vector<float>{c.x, c.y, c.x, c.y}));
        EXPECT_EQ(ElementTables.QueuedFlyerCount, c.queued ? 1 : 0);
        EXPECT_EQ(El(0).removed, c.queued ? 1 : 0);
    }
    // FLAG 1 hides in a classic game only; SPECIAL is inactive and cannot be destroyed.
    Play.GameMode = 1;
    Load(
        "OBJECT o\nACTOR = B\nACTION = STAY\nFLAG = 1\nPOSITION = MIN_POS\n"
        "OBJECT s\nACTOR = B\nACTION = SPECIAL\nPOSITION = MIN_POS\n");
    EXPECT_EQ(El(0).active, 0);
    EXPECT_EQ((std::vector<int>{El(1).active, El(1).destroyable}), (std::vector<int>{0, 0}));
}

TEST_F(ElementsTest, DepthRuleAnchorsAndSpriteOptions) {
    Load(
        "OBJECT main\nACTOR = B\nACTION = STAY\nPOSITION = ACTOR_POS\nDISTANCE = LAYER "
        "MAIN.LAY\nDISTANCEADD = 4\n"
        "OBJECT free\nACTOR = B\nACTION = STAY\nPOSITION = ACTOR_POS\nDISTANCE = 20\n"
        "OBJECT mask\nACTOR = B\nACTION = SIGHTMASK\nPOSITION = MIN_POS\n"
        "OBJECT ang\nACTOR = A\nACTION = FLY\nPOSITION = MIN_POS\nANGEL = 3\nSPEED = "
        "-2\nNOSMOOTHEDGE\n");
    ASSERT_EQ(ElementTables.ElementCount, 4);
    // The main layer's depth is read from the loaded table, so the check holds wherever MAIN.LAY
    // is placed: the element must sit exactly DISTANCEADD = 4 behind that value.
    const int mainDepth = LayerTables.LevelLayers[LayerTables.MainLayer].depth;
    EXPECT_EQ(El(0).anchorKind, 105);
    EXPECT_EQ(El(0).depth, mainDepth + 4);
    EXPECT_EQ(SpriteOf(0).parallax, 0);
    // A plain DISTANCE overrides the actor's 30 and ties the element to no layer, which also turns
    // parallax on; the element tied to the main layer has it off.
    EXPECT_EQ(El(1).anchorKind, -1);
    EXPECT_EQ(El(1).depth, 20);
    EXPECT_EQ(SpriteOf(1).parallax, 1);
    EXPECT_EQ((std::vector<int>{El(2).active, SpriteOf(2).parallax, SpriteOf(2).translucent,
                                SpriteOf(2).translucencyLevel}),
              (std::vector<int>{0, 0, 1, 10}));
    // ANGEL = 3 comes out as level 24, the negative speed leaves the flyer unmirrored, and
    // NOSMOOTHEDGE clears alphaPart.
    EXPECT_EQ(SpriteOf(3).translucencyLevel, 24);
    EXPECT_EQ(SpriteOf(3).mirrored, 0);
    EXPECT_EQ(SpriteOf(3).alphaPart, 0);
}

TEST_F(ElementsTest, RandomBandKeepsItsTopAndNetworkGamesTakeTheFirstChoice) {
    std::string objects;
    for (int i = 0; i < 60; ++i)
        objects += "OBJECT o\nACTOR = A\nACTION = STAY\nPOSITION = RND\nFLYLEVEL = 50\n";
    Load(objects);
    ASSERT_EQ(ElementTables.ElementCount, 60);
    // Both start values lie outside the expected band, so the first element replaces them.
    float low = 0, high = -10000;
    for (int i = 0; i < 60; ++i) {
        low = std::min(low, El(i).y);
        high = std::max(high, El(i).y);
    }
    EXPECT_GE(low, -800.0f);
    EXPECT_LE(high, -1.0f);
    // If the draws are even over -800 to -1, about one in eight falls below -700, and all 60
    // missing that part has a chance of roughly 0.03 percent.
    EXPECT_LT(low, -700.0f);  // the draws spread over the band
    // Set before the load, as the positions are drawn while it runs. Outside single-player each
    // draw gives the first value of its range, which makes exact numbers possible below.
    Play.SinglePlayerFlag = 0;
    Load(
        "OBJECT o\nACTOR = A\nACTION = STAY\nPOSITION = RND\nFLYLEVEL = 50\n"
        "OBJECT z\nACTOR = A\nACTION = STAY\nPOSITION = RND\nFLYLEVEL = 0\nFDSENS = 0\n");
    EXPECT_EQ((std::vector<float>{El(0).x, El(0).y}), (std::vector<float>{-4000, -800}));
    EXPECT_EQ(El(1).y, -800.0f);
    EXPECT_EQ(El(1).randomDrift, -32767);  // FDSENS 0: the bound is clamped, not undefined
}

TEST_F(ElementsTest, ChTablesSynchroToAndScaledSurfaces) {
    Load(
        "OBJECT lead\nACTOR = B\nACTION = STAY\nPOSITION = MIN_POS\nCHNR = 2\nCHIDX = 9\n"
        "OBJECT sync\nACTOR = B\nACTION = SYNCHRO_TO LEAD\nPOSITION = MIN_POS\n"
        "OBJECT big\nACTOR = B\nACTION = STAY\nPOSITION = MIN_POS\nSCALE = 2.5\n");
    // The tables hold element indices. Since 0 is a real element, an unused entry is -1.
    EXPECT_EQ(ElementTables.ChNrTable[2], 0);
    EXPECT_EQ(ElementTables.ChIdxTable[9], 0);
    EXPECT_EQ(ElementTables.ChNrTable[0], -1);
    EXPECT_EQ(LevelObjectTables.LevelObjects[1].synchroToElement, 0);
    const ActorDef& b = ActorTables.ActorDefs[El(2).actorIndex];
    // Frame B0 is 10 x 3, so at scale 2.5 the height is trunc(7.5) = 7 and the width 25. The row
    // length need only reach 25, because a surface's rows may be padded.
    EXPECT_EQ(SpriteOf(2).surfaceHeight, static_cast<int>(b.MaxFrameHeight * 2.5f));
    EXPECT_GE(SpriteOf(2).rowLength, static_cast<int>(b.MaxFrameWidth * 2.5f));
    EXPECT_EQ(SpriteOf(0).surfaceHeight, b.MaxFrameHeight);
    // The next level keeps nothing of these.
    Load("OBJECT other\nACTOR = B\nACTION = STAY\nPOSITION = MIN_POS\n");
    EXPECT_EQ(ElementTables.ChNrTable[2], -1);
    EXPECT_EQ(ElementTables.ChIdxTable[9], -1);
}

TEST_F(ElementsTest, SpawnFaultsAreFatal) {
    struct Case {
        const char* objects;
        int code;
        const char* caption;
    };
    // The caption names the culprit in upper case, the object O for a bad number and the actor for
    // missing frames. CHNR = 10 and CHIDX = 12 are refused, while the test above stores under 2
    // and 9.
    const Case cases[] = {
        {"OBJECT o\nACTOR = NOBODY\nACTION = STAY", -1, "Bad name of actor!"},
        {"OBJECT o\nACTOR = B\nACTION = STAY\nCHNR = 10", kBadChNumber.exitCode, "O"},
        {"OBJECT o\nACTOR = B\nACTION = STAY\nCHIDX = 12", kBadChNumber.exitCode, "O"},
        {"OBJECT o\nACTOR = EMPTY\nACTION = STAY", kActorWithoutFrames.exitCode, "EMPTY"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.objects);
        sys::ResetMessageBoxRecord();
        // The actor added here has a name and no FRAMES list, and only the last case uses it. The
        // aborted load is cleaned up by the next call of Load.
        EXPECT_FATAL(Load(c.objects, std::string(kActors) + "NAME = EMPTY\n"), c.code);
        EXPECT_EQ(sys::LastMessageBox().caption, c.caption);
    }
}

TEST_F(ElementsTest, FailedSurfaceCreateOrLockIsFatal) {
    // Create locks once to learn the pitch: the spawner's own Lock of slot 0 is the second.
    struct Case {
        std::vector<sys::VideoFault> faults;
        int after;
        const char* text;
    };
    // The number is how many calls succeed before the fault strikes. With 1 for video memory,
    // surface 0 is made and surface 1 fails, which is why the level needs two objects.
    const Case cases[] = {
        {{sys::VideoFault::VideoMemory}, 1, "Cannot create surface 1"},
        {{sys::VideoFault::Lock}, 1, "Cannot lock surface 0"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.text);
        sys::ResetMessageBoxRecord();
        for (sys::VideoFault fault : c.faults) sys::NullVideoInjectFault(fault, -1, 100, c.after);
        // Video memory that runs out falls back to system memory: fail both.
        if (c.faults[0] == sys::VideoFault::VideoMemory)
            sys::NullVideoInjectFault(sys::VideoFault::SystemMemory, -1, 100, 0);
        EXPECT_FATAL(
            Load("OBJECT a\nACTOR = B\nACTION = STAY\nOBJECT b\nACTOR = B\nACTION = STAY\n"),
            kTooManySurfaces.exitCode);
        EXPECT_EQ(sys::LastMessageBox().text, c.text);
        EXPECT_EQ(sys::LastMessageBox().caption, "Error");
        // The injected faults would otherwise last into the next case, so the video state is reset
        // and the display opened anew.
        sys::NullVideoReset();
        OpenNullDisplay();
    }
}

}  // namespace

// The shared look-ups answer for any index: no read outside the element, sprite or object
// tables, and a stray write through the spare record never reaches a real one.
TEST(ElementLookups, IndicesOutsideTheirTablesGiveNoRecord) {
    // The sprite is local but its address goes into a global table, so it must be taken out before
    // the test ends. The checks are all EXPECTs, which lets a failure still reach the clean-up at
    // the bottom.
    Sprite sprite(0);
    sprite.screenX = 17;
    sprite.screenY = -4;
    const int slot = kSpriteTableSize - 1;
    Sprites.SpriteTable[slot] = &sprite;
    Sprite* const kept = Sprites.SpriteTable[slot - 1];
    // This entry is emptied to get an index that lies inside the table and yet has no sprite; its
    // pointer is kept for restoring.
    Sprites.SpriteTable[slot - 1] = nullptr;
    Element& first = ElementTables.Elements[0];
    first = Element{};
    first.spriteIndex = slot;
    first.objectIndex = kLevelObjectCount - 1;

    struct Case {
        int16_t spriteIndex;
        bool found;
    };
    for (const Case& c : {Case{slot, true}, Case{-1, false}, Case{kSpriteTableSize, false},
                          Case{INT16_MAX, false}, Case{slot - 1, false}}) {
        Element e;
        e.spriteIndex = c.spriteIndex;
        EXPECT_EQ(ElementSprite(e), c.found ? &sprite : nullptr) << c.spriteIndex;
        // Without a sprite both coordinates read 10000 instead of the sprite's 17 and -4.
        EXPECT_EQ(ElementScreenX(e), c.found ? 17 : 10000) << c.spriteIndex;
        EXPECT_EQ(ElementScreenY(e), c.found ? -4 : 10000) << c.spriteIndex;
    }
    EXPECT_EQ(ElementSprite(0), &sprite);
    for (int index : {-1, kElementCount, INT32_MIN}) {
        EXPECT_EQ(ElementSprite(index), nullptr) << index;
        Element& spare = ElementRecord(index);
        EXPECT_EQ(spare.actorIndex, -1) << index;
        spare.actorIndex = 5;
        spare.x = 3.0f;
        // Asking again gives a fresh spare record: the 5 and 3.0 just written through the
        // reference are gone.
        EXPECT_EQ(ElementRecord(index).actorIndex, -1) << index;
        EXPECT_EQ(ElementRecord(index).x, 0.0f) << index;
    }
    // The last valid index must still reach the real record, which pins the upper bound exactly.
    EXPECT_EQ(&ElementRecord(kElementCount - 1), &ElementTables.Elements[kElementCount - 1]);

    SetElementMirrored(first, true);
    EXPECT_EQ(sprite.mirrored, 1);
    SetElementMirrored(first, false);
    EXPECT_EQ(sprite.mirrored, 0);
    Element none;
    SetElementMirrored(none, true);  // no sprite: nothing to mirror, nothing written

    EXPECT_EQ(ElementObject(first), &LevelObjectTables.LevelObjects[kLevelObjectCount - 1]);
    // One below the first and one past the last object give null, next to the last valid index
    // checked above.
    for (int16_t object : {int16_t{-1}, int16_t{kLevelObjectCount}}) {
        first.objectIndex = object;
        EXPECT_EQ(ElementObject(first), nullptr) << object;
    }
    Sprites.SpriteTable[slot] = nullptr;
    Sprites.SpriteTable[slot - 1] = kept;
    first = Element{};
}
