// The rooftop level: carriers walking the roofs (jump points, chimney choice), the chimney
// commands, the carriers' EXTRA sub-codes and the falling gifts, on elements built in code.
#include "game/gift_carriers.h"

#include <gtest/gtest.h>

#include <cstdio>
#include <functional>

#include "common/popup_probe.h"
#include "game/game_clock.h"
#include "game/level_scripts.h"
#include "game/world_transforms.h"
#include "platform/game_random.h"
#include "recipe_fixture.h"

namespace {

using Op = RecipeOp;

// The carrier is element 0 as well as SANTA 0; further elements are built from index 1 up.
constexpr int kCarrier = 0;
// SetUp gives layer 0 this depth, and the expected depths below are offsets from it.
constexpr int kMainDepth = 40;

// A seed whose first draw satisfies `want`: the carriers' draws scripted.
uint32_t SeedFor(const std::function<bool(int)>& want) {
    // Each try seeds the generator and spends its first draw on the check. The seed found must
    // therefore go through GameSrand once more, or the code under test would get the second draw
    // instead.
    for (uint32_t seed = 1; seed < 100000; ++seed) {
        GameSrand(seed);
        if (want(GameRand())) return seed;
    }
    // Without a match seed 1 comes back unchecked, and the caller's condition need not hold for
    // it.
    return 1;
}

// One carrier on the roofs, stepped a tick at a time from a given x. Several tests call SetUp()
// again in the middle to start afresh, with no TearDown between, so whatever is added to SetUp
// must bear running repeatedly.
class GiftCarrierTest : public RecipeTest {
protected:
    void SetUp() override {
        RecipeTest::SetUp();
        // -1 marks a chimney that has no element; Chimney() fills in the ones a test needs.
        ElementTables.ChIdxTable.fill(-1);
        LayerTables.LayerCount = 1;
        LayerTables.LevelLayers[0].depth = kMainDepth;
        // Points for the two deliveries and the charge for a wrong one: CarrierExtraSubCodes sees
        // the score go to 50, then 90, and from 500 down to 300.
        LevelParams.santa = {50, 40, -200};
        // The carrier: SANTA 0, recipes 0..26, walking from recipe 0 towards x 0.
        auto a = Build(kCarrier);
        // Recipe 26 is the highest step the tests expect, and the flight speeds are written to
        // recipes 7 and 13, so a shorter actor would change the results.
        for (int r = 0; r < 27; ++r) a.recipe({1, 2});
        // This number picks the carrier's row in CarrierGift, CarrierChimney, CarrierVisits and
        // CarrierLastChimney.
        Actor(kCarrier).Santa = 0;
        WalkTo(0, 3);
    }
    // The table is shared by later tests, so the chimneys entered by this one are taken out again.
    void TearDown() override {
        RecipeTest::TearDown();
        ElementTables.ChIdxTable.fill(-1);
    }
    // The step is the sequence number taken on arrival, not a speed: a carrier moves 2 pixels a
    // tick whatever is given here.
    static void WalkTo(int target, int step) {
        Actor(kCarrier).InsWalkTo[0][0] = static_cast<int16_t>(target);
        Actor(kCarrier).InsWalkTo[2][0] = static_cast<int16_t>(step);
    }
    // The carrier moves before its new place is judged, so a test starts 2 pixels short of the
    // point it means: 1107 walking left to reach 1105, 1003 walking right to reach 1005.
    static void Walk(float x) {
        El(kCarrier).x = x;
        Tick(kCarrier);
    }
    // Element and chimney point at each other, through chIdx one way and ChIdxTable the other. The
    // names count from 1, so chimney 2 is KOMIN3. Four recipes leave room for sequence number 3,
    // which a waiting carrier sets.
    static void Chimney(int e, int n) {
        auto a = Build(e);
        for (int r = 0; r < 4; ++r) a.recipe({1, 2});
        std::snprintf(El(e).name, sizeof El(e).name, "KOMIN%d", n + 1);
        El(e).chIdx = static_cast<int16_t>(n);
        ElementTables.ChIdxTable[n] = static_cast<int16_t>(e);
    }
};

TEST_F(GiftCarrierTest, CarriersWalkBothWaysAndFaceTheirWay) {
    // Starts with the wrong facing, so the 0 expected below must have been written by the walk.
    El(kCarrier).flipped = 1;
    Walk(300.0f);
    EXPECT_FLOAT_EQ(El(kCarrier).x, 298.0f);
    EXPECT_EQ(El(kCarrier).flipped, 0) << "walking left: unflipped";
    WalkTo(3000, 3);
    Walk(300.0f);
    EXPECT_FLOAT_EQ(El(kCarrier).x, 302.0f);
    EXPECT_EQ(El(kCarrier).flipped, 1);
    EXPECT_EQ(Sprites.SpriteTable[0]->mirrored, 1);

    Walk(3001.0f);  // within 3 of the target: arrived
    EXPECT_EQ(El(kCarrier).sequenceNumber, 3) << "the WALKTO step";
    EXPECT_FLOAT_EQ(El(kCarrier).x, 3001.0f);

    // The arrival has moved the sequence on to 3, so it goes back to the walking recipe. The
    // target at 3000 is far off again, which leaves the cleared flag as the one reason to stand
    // still.
    StepClocks.FrameAdvanced = 0;
    El(kCarrier).sequenceNumber = 0;
    El(kCarrier).x = 300.0f;
    UpdateElement(kCarrier);
    EXPECT_FLOAT_EQ(El(kCarrier).x, 300.0f) << "only on ticks where the frame advanced";

    Actor(kCarrier).Santa = 2;  // not one of the two carriers
    Walk(300.0f);
    EXPECT_FLOAT_EQ(El(kCarrier).x, 300.0f);
}

// Walking left jumps to sequence 12 and puts a negative speed into recipe 13; walking right jumps
// to 6 and puts a positive one into recipe 7. The speed depends on the jump point as well: -6 at
// the first, -7 at the second.
TEST_F(GiftCarrierTest, JumpPointsSetTheFlightSpeedOfTheActor) {
    Walk(977.0f);
    EXPECT_EQ(El(kCarrier).sequenceNumber, 12);
    EXPECT_EQ(Actor(kCarrier).InsShx[13], -6);
    // The jump has left the walking recipe, and without this the next Walk would not start from
    // it.
    El(kCarrier).sequenceNumber = 0;
    Walk(1957.0f);
    EXPECT_EQ(Actor(kCarrier).InsShx[13], -7);

    El(kCarrier).sequenceNumber = 0;
    WalkTo(3000, 3);
    Walk(1198.0f);
    EXPECT_EQ(El(kCarrier).sequenceNumber, 6);
    EXPECT_EQ(Actor(kCarrier).InsShx[7], 4) << "minus the jump speed";

    // A carrier without the flight recipes jumps but writes no speed.
    auto a = Build(1);
    // Recipes 0 to 6 hold the jump but not recipe 7, where the speed would go, so InsShx[7] has to
    // stay 0.
    for (int r = 0; r < 7; ++r) a.recipe({1, 2});
    Actor(1).Santa = 1;
    Actor(1).InsWalkTo[0][0] = 3000;
    El(1).x = 1698.0f;
    Tick(1);
    EXPECT_EQ(El(1).sequenceNumber, 6);
    EXPECT_EQ(Actor(1).InsShx[7], 0);
}

TEST_F(GiftCarrierTest, WalkingLeftAFreeChimneyIsChosenForAGiftOrByTheDraw) {
    // The setup runs after SetUp(), on top of the fresh state; chosen says whether chimney 2 is
    // taken at its left point.
    struct Case {
        const char* what;
        std::function<void()> setup;
        bool chosen;
    };
    // The last two cases leave a gift waiting, which is enough by itself in the first case. So it
    // must be the last choice or the taken slot that turns the carrier away.
    const Case cases[] = {
        {"a gift for it", [] { GiftCarriers.CarrierGift[0][2] = 1; }, true},
        {"the draw of one in 20", [] { GameSrand(SeedFor([](int r) { return r % 20 == 0; })); },
         true},
        {"no gift and no luck", [] { GameSrand(SeedFor([](int r) { return r % 20 != 0; })); },
         false},
        {"the last one chosen",
         [] {
             GiftCarriers.CarrierGift[0][2] = 1;
             GiftCarriers.CarrierLastChimney[0] = 2;
         },
         false},
        {"taken by the other carrier",
         [] {
             GiftCarriers.CarrierGift[0][2] = 1;
             Respawn.SlotTaken[2] = 1;
         },
         false},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        // A chosen chimney stays behind in CarrierLastChimney and SlotTaken, and either would rule
        // chimney 2 out in the next case.
        SetUp();
        c.setup();
        // Read before the walk, because choosing the chimney moves the gift from CarrierGift to
        // GiftDue. In the case of the lucky draw it is 0, and the chimney is chosen with nothing
        // due.
        const uint8_t gift = GiftCarriers.CarrierGift[0][2];
        Walk(1107.0f);  // to 1105, chimney 2's left point
        EXPECT_EQ(El(kCarrier).sequenceNumber, c.chosen ? 14 : 0);
        EXPECT_EQ(GiftCarriers.CarrierChimney[0], c.chosen ? 2 : -1);
        if (c.chosen) {
            EXPECT_EQ(GiftCarriers.CarrierLastChimney[0], 2);
            EXPECT_EQ(Respawn.SlotTaken[2], 1);
            EXPECT_EQ(GiftCarriers.GiftDue[2], gift);
            EXPECT_EQ(GiftCarriers.CarrierGift[0][2], 0);
        }
    }
}

TEST_F(GiftCarrierTest, WalkingLeftPastABusyChimneyTheCarrierTakesAGiftForIt) {
    GiftCarriers.ChimneyBusy[3] = 1;  // left point 1394
    // Three draws in four let the carrier take the gift; the seed makes the next draw one of them.
    GameSrand(SeedFor([](int r) { return r % 4 != 0; }));
    Walk(1396.0f);
    EXPECT_EQ(El(kCarrier).sequenceNumber, 26);
    EXPECT_EQ(GiftCarriers.CarrierGift[0][3], 1);
    EXPECT_EQ(GiftCarriers.CarrierVisits[0][3], 1);

    // Back to the walking recipe from step 26. The gift and the visit of the first pass are still
    // there, so the zeros below show that both were dropped.
    El(kCarrier).sequenceNumber = 0;
    GameSrand(SeedFor([](int r) { return r % 4 == 0; }));
    Walk(1396.0f);
    EXPECT_EQ(El(kCarrier).sequenceNumber, 0) << "one in four: it forgets the gift";
    EXPECT_EQ(GiftCarriers.CarrierGift[0][3], 0);
    EXPECT_EQ(GiftCarriers.CarrierVisits[0][3], 0);

    // The count is set by hand to the limit of 3 instead of being walked up to.
    GiftCarriers.CarrierVisits[0][3] = 3;
    Walk(1396.0f);
    EXPECT_EQ(El(kCarrier).sequenceNumber, 0) << "three passes without delivery";

    // With one visit the limit is not reached; the gift held by carrier 1 is what keeps the count
    // from rising.
    GiftCarriers.CarrierVisits[0][3] = 1;
    GiftCarriers.CarrierGift[1][3] = 1;
    Walk(1396.0f);
    EXPECT_EQ(GiftCarriers.CarrierVisits[0][3], 1) << "the other carrier has a gift for it";

    // 1300 is 94 pixels left of the chimney's point at 1394, well beyond the 10.
    Walk(1300.0f);
    EXPECT_EQ(GiftCarriers.CarrierVisits[0][3], 0) << "forgotten more than 10 away";
}

TEST_F(GiftCarrierTest, ChimneyFiveIsMetWalkingLeftOnlyNearZero) {
    GiftCarriers.CarrierGift[0][5] = 1;
    // With the target at 0 the carrier would count as arrived at x 2, being within 3 of it, so the
    // target lies beyond zero.
    WalkTo(-100, 3);
    Walk(1639.0f);  // its right point
    EXPECT_EQ(GiftCarriers.CarrierChimney[0], -1);
    Walk(2.0f);
    EXPECT_EQ(GiftCarriers.CarrierChimney[0], 5);
}

TEST_F(GiftCarrierTest, WalkingRightAChimneyIsChosenByOneDrawInTen) {
    WalkTo(3000, 3);
    // Just the first draw after seeding is scripted, so it has to be the one spent on chimney 2.
    GiftCarriers.ChimneyBusy[0] = GiftCarriers.ChimneyBusy[1] = 1;  // no draws for these two
    GameSrand(SeedFor([](int r) { return r % 10 == 0; }));
    Walk(1003.0f);  // to 1005, chimney 2's right point
    EXPECT_EQ(GiftCarriers.CarrierChimney[0], 2);
    EXPECT_EQ(El(kCarrier).sequenceNumber, 14);
    EXPECT_EQ(Respawn.SlotTaken[2], 1);

    // SetUp turns the carrier back towards x 0, so the target and the two busy chimneys have to be
    // set again.
    SetUp();
    WalkTo(3000, 3);
    GiftCarriers.ChimneyBusy[0] = GiftCarriers.ChimneyBusy[1] = 1;
    GameSrand(SeedFor([](int r) { return r % 10 != 0; }));
    Walk(1003.0f);
    EXPECT_EQ(GiftCarriers.CarrierChimney[0], -1);
}

TEST_F(GiftCarrierTest, ChimneyCommands) {
    // Element 1 gets a single recipe with the command on entry 0, and recipeFrame 0 makes the tick
    // run it. Depth is left as it was, which the loop over the bad numbers needs. A santa of -1
    // means that the element belongs to no carrier.
    auto cmd = [](Op op, int chNr, int santa = -1) {
        Build(1).recipe({1, 2, 3}).entry(0).cmd(op);
        Actor(1).Santa = static_cast<int16_t>(santa);
        El(1).chNr = static_cast<int16_t>(chNr);
        El(1).pointsToAward = 0;
        El(1).recipeFrame = 0;
        Tick(1);
    };
    // The taken slot is what makes CHBUSY mark a gift as due.
    Respawn.SlotTaken[3] = 1;
    cmd(Op::CHBUSY, 3);
    EXPECT_EQ(GiftCarriers.ChimneyBusy[3], 1);
    EXPECT_EQ(GiftCarriers.GiftDue[3], 1) << "a carrier waits at it";
    EXPECT_EQ(El(1).depth, kMainDepth - 5);
    cmd(Op::CHBUSY, 5);
    // Chimney 5 is ordered by its sort key and keeps the layer's depth, where chimney 3 moves 5
    // nearer.
    EXPECT_EQ(El(1).depth, kMainDepth);
    EXPECT_EQ(El(1).sortKey, -901);

    // The counter is compared with its value just before, so earlier combos do not matter; freeing
    // chimney 3 adds one.
    const int combo = GameClock.ComboCounter.load();
    cmd(Op::CHFREE, 3);
    EXPECT_EQ(GiftCarriers.ChimneyBusy[3], 0);
    EXPECT_EQ(El(1).depth, kMainDepth);
    EXPECT_EQ(GameClock.ComboCounter.load(), combo + 1);
    cmd(Op::CHFREE, 5);
    EXPECT_EQ(El(1).sortKey, -2000);

    for (int bad : {-1, 8, 300}) {
        SCOPED_TRACE(bad);
        // 50 is neither the 35 that CHBUSY would set nor the 40 of CHFREE, so a write by either
        // would show.
        El(1).depth = 50;
        cmd(Op::CHBUSY, bad);
        cmd(Op::CHFREE, bad);
        EXPECT_EQ(El(1).depth, 50) << "no chimney: nothing";
    }

    // CHBUSY2 and CHFREE2 block the chimney of the element's carrier.
    GiftCarriers.CarrierChimney[1] = 4;
    cmd(Op::CHBUSY2, -1, 1);
    EXPECT_EQ(GiftCarriers.ChimneyBlocked[4], 1);
    cmd(Op::CHFREE2, -1, 1);
    EXPECT_EQ(GiftCarriers.ChimneyBlocked[4], 0);
    GiftCarriers.CarrierChimney[1] = -1;  // not chosen yet
    cmd(Op::CHBUSY2, -1, 1);
    // Carrier 1 has a chimney again, so in the next two calls nothing but the carrier numbers 7
    // and -1, which name no carrier, can keep it unblocked.
    GiftCarriers.CarrierChimney[1] = 4;
    cmd(Op::CHBUSY2, -1, 7);
    cmd(Op::CHBUSY2, -1, -1);
    for (uint8_t b : GiftCarriers.ChimneyBlocked) EXPECT_EQ(b, 0);
}

TEST_F(GiftCarrierTest, CarrierExtraSubCodes) {
    // Element 2 stands for chimney 2, and its sprite's screen place decides where the points pop
    // up: 200 gives 250.
    Chimney(2, 2);
    Sprites.SpriteTable[2]->screenX = 200;
    Sprites.SpriteTable[2]->screenY = 100;
    GiftCarriers.CarrierChimney[0] = 2;
    auto extra = [](int k) { RunExtraCommand(kCarrier, k, 0, 0); };

    // A delivery scores just while a gift is due and then clears the mark, so it is set anew
    // before each one that should score.
    GiftCarriers.GiftDue[2] = 1;
    extra(3);
    EXPECT_EQ(El(2).sequenceNumber, 1);
    EXPECT_EQ(Scoring.Score, 50) << "SANTA a";
    EXPECT_EQ(popups::Last().x, 250);
    EXPECT_EQ(GiftCarriers.GiftDue[2], 0);
    extra(4);
    // The chimney plays its step even when nothing was due; only the points are left out.
    EXPECT_EQ(El(2).sequenceNumber, 2);
    EXPECT_EQ(Scoring.Score, 50) << "nothing due";
    GiftCarriers.GiftDue[2] = 1;
    extra(4);
    EXPECT_EQ(Scoring.Score, 90) << "SANTA b";

    extra(8);
    // 90 - 200 would be -110, and the score stops at 0.
    EXPECT_EQ(Scoring.Score, 0) << "the wrong delivery charges SANTA c, not below 0";
    Scoring.Score = 500;
    extra(8);
    EXPECT_EQ(Scoring.Score, 300);

    El(kCarrier).recipeFrame = 4;
    extra(5);
    EXPECT_EQ(El(kCarrier).sequenceNumber, 1) << "the chimney is free: on";
    El(kCarrier).sequenceNumber = 0;
    // While the chimney is busy the carrier's frame goes back by 3, from 4 to 1, so that it
    // repeats its wait; from 1 it would reach -2 and is held at -1.
    GiftCarriers.ChimneyBusy[2] = 1;
    El(kCarrier).recipeFrame = 4;
    StepClocks.GameTick = 71;
    extra(5);
    EXPECT_EQ(El(kCarrier).recipeFrame, 1) << "waits";
    EXPECT_EQ(El(2).sequenceNumber, 3);
    El(kCarrier).recipeFrame = 1;
    extra(5);
    EXPECT_EQ(El(kCarrier).recipeFrame, -1) << "held at -1";

    extra(6);
    EXPECT_EQ(El(kCarrier).depth, kMainDepth - 2);
    // Sub-code 7 undoes 6: it gives the depth back and frees the slot for the other carrier.
    Respawn.SlotTaken[2] = 1;
    extra(7);
    EXPECT_EQ(El(kCarrier).depth, kMainDepth);
    EXPECT_EQ(El(kCarrier).sortKey, -900);
    EXPECT_EQ(Respawn.SlotTaken[2], 0);
    GiftCarriers.CarrierChimney[0] = 5;
    extra(6);
    EXPECT_EQ(El(kCarrier).sortKey, -1005);

    // Without a chosen chimney, or without its element, nothing happens.
    GiftCarriers.CarrierChimney[0] = -1;
    // 12 is neither of the depths that sub-codes 6 and 7 set, 38 and 40, so any write would show.
    El(kCarrier).depth = 12;
    for (int k = 3; k <= 7; ++k) extra(k);
    EXPECT_EQ(El(kCarrier).depth, 12);
    GiftCarriers.CarrierChimney[0] = 6;  // no KOMIN7
    // The gift must still be due afterwards: a chimney without an element does not use it up.
    GiftCarriers.GiftDue[6] = 1;
    extra(3);
    EXPECT_EQ(GiftCarriers.GiftDue[6], 1);
}

// A gift, element 1, dropped over chimney 2, whose nest is element 3. Each RunPipeFall call is one
// step of the fall.
class FallingGiftTest : public GiftCarrierTest {
protected:
    static constexpr int kGift = 1;
    void SetUp() override {
        GiftCarrierTest::SetUp();
        Build(kGift).recipe({1, 2}, kInsFallDown);
        // A catch scores these 70 points, and motionY of 3 is the fall per step that the checks
        // add to y0.
        El(kGift).basePoints = 70;
        El(kGift).motionY = 3;
        // The fall counts as already begun; the last test sets 0 to see the first step begin it.
        El(kGift).fallMode = 1;
        El(kGift).depth = kMainDepth - 6;
        El(kGift).pointsToAward = 0;
        Chimney(3, 2);  // the nest of chimney 2
    }
    // The gift at screen point (sx, sy).
    static void At(int sx, int sy) {
        // The conversion depends on the gift's depth, so the depth must be set before At() is
        // called.
        const ScreenPoint w = ScreenToWorld(sx, sy, El(kGift).depth);
        El(kGift).x = static_cast<float>(w.x);
        El(kGift).y = static_cast<float>(w.y);
        // The stored position is turned back into screen x, instead of taking sx, so that rounding
        // does not look like a scroll of the view in the first step.
        const ScreenPoint back = WorldToScreenPoint(El(kGift).x, El(kGift).y, El(kGift).depth);
        El(kGift).lastSoundX = static_cast<int16_t>(back.x);
    }
};

TEST_F(FallingGiftTest, EachCaseOfTheFall) {
    // Taken from the game's own tables, so the cases follow the chimney if it is moved.
    const int point = WorldTransforms.PlacePoints[2], top = kChimneyTops[2];
    struct Case {
        const char* what;
        int sx, sy;
        std::function<void()> setup;
        std::function<void(float x0, float y0)> check;
    };
    // Sideways, 10 pixels from the point is within reach and 45 is not. In height, 50 below the
    // top is inside the chimney, 60 above is close over it, 200 above is too high to matter and
    // 150 below has missed it. The pull of 25 gives 25 / 6 = 4 whole pixels.
    const Case cases[] = {
        {"caught by a free chimney within 40", point - 10, top + 50, [] {},
         [](float, float) {
             EXPECT_EQ(Scoring.Score, 70);
             EXPECT_FLOAT_EQ(El(kGift).y, 10000.0f);
             EXPECT_EQ(El(kGift).pointsToAward, kFinishedPoints);
             EXPECT_EQ(El(3).sequenceNumber, 1);
             EXPECT_EQ(El(3).recipeFrame, 3);
         }},
        {"a free chimney farther than 40 turns it away", point - 45, top + 50, [] {},
         [](float, float) {
             EXPECT_EQ(Scoring.Score, 0);
             EXPECT_EQ(El(kGift).depthMode, 1);
         }},
        {"above a free chimney it falls and is pulled towards it", point - 10, top - 60, [] {},
         [](float x0, float y0) {
             EXPECT_FLOAT_EQ(El(kGift).y, y0 + 3.0f);
             EXPECT_FLOAT_EQ(El(kGift).x, x0 + 4.0f) << "the pull of 25, by a sixth";
             EXPECT_EQ(El(kGift).depth, kMainDepth - 2);
         }},
        {"it bounces off a busy chimney", point - 10, top - 60,
         [] { GiftCarriers.ChimneyBusy[2] = 1; },
         [](float, float) {
             EXPECT_EQ(El(kGift).motionY, -4);
             // The sideways speed has no fixed value here, so the test checks its least size in
             // either direction.
             EXPECT_GE(std::abs(El(kGift).motionX), 2);
             EXPECT_EQ(El(kGift).depthMode, 1);
             EXPECT_EQ(El(kGift).depth, kMainDepth - 4);
         }},
        {"and off a blocked one", point, top - 60, [] { GiftCarriers.ChimneyBlocked[2] = 1; },
         [](float, float) { EXPECT_EQ(El(kGift).motionY, -4); }},
        {"high above a busy chimney it only falls", point, top - 200,
         [] { GiftCarriers.ChimneyBusy[2] = 1; },
         [](float, float y0) {
             EXPECT_FLOAT_EQ(El(kGift).y, y0 + 3.0f);
             EXPECT_EQ(El(kGift).depthMode, 0);
         }},
        {"into a busy chimney it falls on", point, top + 50,
         [] { GiftCarriers.ChimneyBusy[2] = 1; },
         [](float, float y0) {
             EXPECT_EQ(Scoring.Score, 0);
             EXPECT_FLOAT_EQ(El(kGift).y, y0 + 3.0f);
         }},
        {"below the chimney top", point, top + 150, [] {},
         [](float, float) {
             EXPECT_EQ(Scoring.Score, 0);
             EXPECT_EQ(El(kGift).depthMode, 1);
         }},
        {"in depth mode no chimney catches it", point, top + 50,
         [] {
             El(kGift).depthMode = 1;
             El(kGift).motionX = 2;
         },
         [](float x0, float y0) {
             EXPECT_EQ(Scoring.Score, 0);
             EXPECT_FLOAT_EQ(El(kGift).x, x0 + 2.0f);
             EXPECT_FLOAT_EQ(El(kGift).y, y0 + 3.0f);
         }},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        // Fresh state first, then the case's changes, then the place; the start position is read
        // last, since the checks measure from it.
        SetUp();
        c.setup();
        At(c.sx, c.sy);
        const float x0 = El(kGift).x, y0 = El(kGift).y;
        RunPipeFall(kGift);
        c.check(x0, y0);
    }
}

TEST_F(FallingGiftTest, WithoutAChimneyItFallsStraightDownTheScreenAsTheViewScrolls) {
    LevelParams.maxChDist = 20;
    El(kGift).fallMode = 0;
    // With no chimney within maxChDist the gift neither gets pulled nor changes its depth.
    At(800, 100);  // far from every chimney point
    const float y0 = El(kGift).y;
    RunPipeFall(kGift);
    EXPECT_EQ(El(kGift).fallMode, 1);
    EXPECT_EQ(El(kGift).depth, kMainDepth - 6);
    const ScreenPoint first = WorldToScreenPoint(El(kGift).x, El(kGift).y, El(kGift).depth);
    // Layer scroll counts in tenths of a pixel, so 400 here matches the 40 of the camera; both
    // must move together to be one scroll of the view.
    LayerTables.LevelLayers[0].scrollX += 400.0f;  // the view moves 40 pixels
    CameraPosition.CameraX += 40;
    for (int k = 0; k < 20; ++k) RunPipeFall(kGift);  // each step takes back the screen offset
    const ScreenPoint next = WorldToScreenPoint(El(kGift).x, El(kGift).y, El(kGift).depth);
    EXPECT_NEAR(next.x, first.x, 1);
    // One step before the scroll and 20 after it make 21 steps of 3, or 63 pixels.
    EXPECT_FLOAT_EQ(El(kGift).y, y0 + 21 * 3.0f);
    // The camera is moved back by the same amount, so the scroll does not leak into later tests.
    CameraPosition.CameraX -= 40;
}

}  // namespace
