// Shot hens on the sample levels, in both game modes: they fall out of the scene by their
// DED recipe (burnt ones darkened and smoking), angels rise away, and every missing hen comes
// back later from an edge of the level.
#include "data/sample_play_fixture.h"
#include "game/element_update.h"
#include "game/scene_effects.h"
#include "level/level_layers.h"

namespace {

struct ModeCase {
    const char* base;
    int level;
    int mode;
    int carriedSeconds;
};
// Classic level 6 runs on the seconds the levels before it left: ten minutes here.
constexpr ModeCase kModes[] = {{"LEVEL05", 5, 0, 0}, {"LEVEL06", 6, 1, 600}};

int SmokeInUse() {
    int n = 0;
    for (const SmokePuff& p : SceneEffects.SmokePuffs) n += p.life >= 0;
    return n;
}

// One hen from its last hit to the step it re-entered.
struct FallRecord {
    int element = -1;
    int state = 0;  // FALL_DOWN or ANGEL
    int recipe = 0;
    bool darkened = false;
    bool translucent = true;
    float startY = 0.0f;
    float lowestY = 0.0f;   // greatest y (downwards)
    float highestY = 0.0f;  // least y (upwards)
    int framesSeen = 0;     // distinct FALL_DOWN frames
    int smokeAdded = 0;
    bool left = false;  // the fall ended in the respawn queue or a re-entry
    bool reentered = false;
    int reentryX = 0;
};

}  // namespace

class SampleFallTest : public SamplePlayTest {
protected:
    // Follows a falling hen without shooting until it has come back (or the limit passes).
    FallRecord Follow(int hen, int limit) {
        FallRecord r;
        const Element& e = ElementTables.Elements[hen];
        r.element = hen;
        r.state = e.actionState;
        r.recipe = e.fallDownRecipeIndex;
        r.startY = r.lowestY = r.highestY = e.y;
        const Sprite* sprite = SpriteOfElement(hen);
        r.darkened = sprite && sprite->darkened;
        std::bitset<32> frames;
        for (int s = 0; s < limit && !r.reentered; ++s) {
            const int smoke = SmokeInUse();
            const int reentries = History(hen).reentries;
            if (Falling(e.actionState)) LookAt(hen);
            Steps(1, PlayInput{MainWindow.MouseX, MainWindow.MouseY});
            if (Falling(e.actionState)) {
                r.lowestY = std::max(r.lowestY, e.y);
                r.highestY = std::min(r.highestY, e.y);
                frames.set(static_cast<size_t>(e.fallDownFrame & 31));
                r.smokeAdded += std::max(0, SmokeInUse() - smoke);
                if (sprite && !sprite->translucent) r.translucent = false;
            } else {
                r.left = true;
            }
            if (e.removed) r.left = true;
            if (History(hen).reentries > reentries) {
                r.reentered = true;
                r.left = true;  // sent back in at once, without a wait in the queue
                r.reentryX = LastReentryX(hen);
            }
        }
        r.framesSeen = static_cast<int>(frames.count());
        return r;
    }

    // The x of the hen's latest NEW_POSITION waiting in the apply queue.
    static int LastReentryX(int hen) {
        int x = 0;
        for (int k = 0; k < GameEvents.ApplyQueue.count; ++k) {
            const GameEvent& ev = GameEvents.ApplyQueue.events[k];
            if (ev.type == NEW_POSITION && ev.slot % kEventVariantOffset == hen) x = ev.code;
        }
        return x;
    }

    // Brings hens down until one fall of each wanted kind has been followed to its re-entry.
    std::vector<FallRecord> HuntFalls(bool wantAngel, int kills) {
        std::vector<FallRecord> falls;
        bool angel = false, fall = false;
        for (int round = 0; round < 200 && static_cast<int>(falls.size()) < kills; ++round) {
            const int hen = HenInFlight(round % 8);
            if (hen < 0) {
                Steps(10, PlayInput{MainWindow.MouseX, MainWindow.MouseY});
                continue;
            }
            if (!ShootDown(hen, 240)) continue;
            falls.push_back(Follow(hen, 3000));
            angel = angel || falls.back().state == kActionAngel;
            fall = fall || falls.back().state == kActionFallDown;
            if (wantAngel && angel && fall) break;
        }
        return falls;
    }

    static bool AtAnEdge(int hen, int x) {
        const Element& e = ElementTables.Elements[hen];
        const int margin = 2 * ActorTables.ActorDefs[e.actorIndex].CenterX;
        return x == LayerMinX(margin, e.depth) || x == LayerMaxX(margin, e.depth);
    }
};

TEST_F(SampleFallTest, ShotHensFallByTheirRecipeOrRiseAsAngelsAndComeBackFromTheEdgesInBothModes) {
    for (const ModeCase& m : kModes) {
        SCOPED_TRACE(m.base);
        StartSampleLevel(m.base, m.level, m.mode, m.carriedSeconds);
        KeepTargetsListed();
        const std::vector<FallRecord> falls = HuntFalls(true, 12);
        ASSERT_FALSE(falls.empty());
        bool fell = false, rose = false;
        for (const FallRecord& r : falls) {
            const ActorDef& actor =
                ActorTables.ActorDefs[ElementTables.Elements[r.element].actorIndex];
            SCOPED_TRACE("hen " + std::to_string(r.element) + " state " + std::to_string(r.state));
            EXPECT_FALSE(r.darkened);
            if (r.state == kActionFallDown) {
                fell = true;
                // Recipe 0 tumbles through its frames, first up a little, then far down.
                EXPECT_EQ(r.recipe, 0);
                EXPECT_GE(r.framesSeen, std::min(4, static_cast<int>(actor.DedCount[0])));
                EXPECT_LT(r.highestY, r.startY);
                EXPECT_GT(r.lowestY, static_cast<float>(
                                         LayerMaxY(200, ElementTables.Elements[r.element].depth)));
            } else {
                rose = true;
                // An angel sinks a little, then rises far above the scene, drawn translucent.
                EXPECT_TRUE(r.translucent);
                EXPECT_LT(r.highestY, -1700.0f);
            }
            EXPECT_TRUE(r.left);
            EXPECT_TRUE(r.reentered);
            if (r.reentered) {
                EXPECT_TRUE(AtAnEdge(r.element, r.reentryX)) << r.reentryX;
            }
        }
        EXPECT_TRUE(fell);
        EXPECT_TRUE(rose);
        EXPECT_TRUE(IoRecorder::reports.empty());
    }
}

TEST_F(SampleFallTest, HensBurntByTheFlamerOrTheLaserFallDarkenedAndSmoking) {
    StartSampleLevel("LEVEL05", 5, 0);
    KeepTargetsListed();
    for (int weapon : {kWeaponFlamer, kWeaponLaser}) {
        SCOPED_TRACE("weapon " + std::to_string(weapon));
        GiveWeapon(1u << (weapon - 1));
        for (int k = 0; k < 4; ++k) AddWeaponClip(weapon);
        Steps(40, PlayInput{MainWindow.MouseX, MainWindow.MouseY});
        PlayInput key{MainWindow.MouseX, MainWindow.MouseY};
        key.key = weapon + 1;
        Step(key);
        Steps(60, PlayInput{MainWindow.MouseX, MainWindow.MouseY});
        ASSERT_EQ(Weapons.CurrentWeapon, weapon);
        ResetSmokePuffs();
        const std::vector<FallRecord> falls = HuntFalls(false, 1);
        ASSERT_EQ(falls.size(), 1u);
        const FallRecord& r = falls.front();
        EXPECT_EQ(r.state, kActionFallDown);
        EXPECT_TRUE(r.darkened);
        EXPECT_GT(r.smokeAdded, 2);
        EXPECT_TRUE(r.left);
        EXPECT_TRUE(r.reentered);
    }
}
