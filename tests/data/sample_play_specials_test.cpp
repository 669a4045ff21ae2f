// What flyers drop on the sample levels: a shot hen loses two feathers, the coin hen lets its
// coin go when it glides in and then flies on without it. Each drop comes from the level's
// pool of 30 specials, falls while it plays its frames once, and goes back to the pool.
#include <map>

#include "data/sample_play_fixture.h"
#include "game/respawn.h"
#include "level/level_resources.h"

namespace {

constexpr int kSpecialPool = 30;

struct DropRecord {
    float firstY = 0.0f;
    float lastY = 0.0f;
    int lastSequence = -1;
    int framesPlaced = 0;  // steps its sprite stood on a FLY frame of its actor
    bool returned = false;
};

const char* ActorName(int element) {
    const Element& e = ElementTables.Elements[element];
    if (e.actorIndex < 0 || e.actorIndex >= kActorDefCount) return "";
    return ActorTables.ActorDefs[e.actorIndex].Name;
}

bool ShowsSlot(const Sprite& sprite, int slot) {
    return slot >= 0 && slot < kFrameTableSize && FrameStore.FrameTable[slot] != nullptr &&
           sprite.frame == FrameStore.FrameTable[slot];
}

}  // namespace

class SampleSpecialsTest : public SamplePlayTest {
protected:
    // The pool as the level script lays it out: five coins keyed 50, then 25 feathers keyed 30.
    void ExpectThePool() {
        ASSERT_GE(Respawn.SpecialPoolStart, 0) << "the first SPECIAL update registers the pool";
        ASSERT_LE(Respawn.SpecialPoolStart + kSpecialPool, ElementTables.ElementCount);
        for (int k = 0; k < kSpecialPool; ++k) {
            const Element& e = ElementTables.Elements[Respawn.SpecialPoolStart + k];
            EXPECT_EQ(e.actionState, kActionSpecial) << k;
            EXPECT_EQ(e.pointsToAward, k < 5 ? 50 : 30) << k;
            EXPECT_STREQ(ActorName(Respawn.SpecialPoolStart + k), k < 5 ? "COIN" : "FEATHER") << k;
        }
    }

    // Steps on, keeping the camera on `follow`, and records every special that goes in use.
    std::map<int, DropRecord> WatchDrops(int follow, int steps) {
        std::map<int, DropRecord> drops;
        for (int s = 0; s < steps; ++s) {
            if (follow >= 0) LookAt(follow);
            Step(PlayInput{MainWindow.MouseX, MainWindow.MouseY});
            for (int k = 0; k < kSpecialPool; ++k) {
                const int i = Respawn.SpecialPoolStart + k;
                const Element& e = ElementTables.Elements[i];
                auto it = drops.find(i);
                if (e.mode == 0) {
                    if (it != drops.end()) it->second.returned = true;
                    continue;
                }
                if (it == drops.end()) it = drops.emplace(i, DropRecord{e.y, e.y}).first;
                DropRecord& d = it->second;
                if (d.returned) continue;
                d.lastY = e.y;
                d.lastSequence = std::max<int>(d.lastSequence, e.sequenceNumber);
                const ActorDef& a = ActorTables.ActorDefs[e.actorIndex];
                const Sprite* sprite = SpriteOfElement(i);
                if (sprite && e.active && e.sequenceNumber < a.FlyFrameCount &&
                    ShowsSlot(*sprite, a.FlyFrames[e.sequenceNumber]))
                    d.framesPlaced += 1;
            }
        }
        return drops;
    }

    static void ExpectFellAndPlayedOnce(const std::map<int, DropRecord>& drops) {
        for (const auto& [i, d] : drops) {
            SCOPED_TRACE(ElementTables.Elements[i].name);
            const ActorDef& a = ActorTables.ActorDefs[ElementTables.Elements[i].actorIndex];
            EXPECT_TRUE(d.returned);
            EXPECT_EQ(d.lastSequence, a.FlyFrameCount - 1);
            EXPECT_GE(d.framesPlaced, a.FlyFrameCount);
            // Ten pixels (100 tenths) an animation step: watched from the step of its launch,
            // which may have dropped it once, to the step before the one that returned it.
            EXPECT_GE(d.lastY - d.firstY, 100.0f * static_cast<float>(a.FlyFrameCount - 2));
        }
    }
};

TEST_F(SampleSpecialsTest, AShotHenLosesTwoFeathersThatFallWhilePlayingTheirFramesOnce) {
    StartSampleLevel("LEVEL05", 5, 0);
    KeepTargetsListed();
    Steps(2, Idle());
    ExpectThePool();
    for (int round = 0; round < 60; ++round) {
        const int hen = HenInFlight(round % 8);
        if (hen < 0 || std::string(ActorName(hen)) != "KC_PHEN30") {
            Steps(10, PlayInput{MainWindow.MouseX, MainWindow.MouseY});
            continue;
        }
        if (!ShootDown(hen, 240) || ElementTables.Elements[hen].actionState != kActionFallDown)
            continue;
        const std::map<int, DropRecord> drops = WatchDrops(hen, 200);
        ASSERT_EQ(drops.size(), 2u);
        for (const auto& [i, d] : drops) EXPECT_STREQ(ActorName(i), "FEATHER");
        ExpectFellAndPlayedOnce(drops);
        EXPECT_TRUE(IoRecorder::reports.empty());
        return;
    }
    FAIL() << "no hen was shot down into a fall";
}

TEST_F(SampleSpecialsTest, TheCoinHenLetsItsCoinGoGlidingInAndFliesOnWithoutIt) {
    StartSampleLevel("LEVEL09", 9, 0);
    KeepTargetsListed();
    Steps(2, Idle());
    ExpectThePool();
    const int hen = FindElementByName("COINHEN");
    ASSERT_GE(hen, 0);
    // In view, heading left, on the insertion that drops the coin.
    const Element& e = ElementTables.Elements[hen];
    QueueEvent(NEW_POSITION, hen, CameraPosition.CameraX, CameraPosition.CameraY - 100);
    QueueEvent(ACTION, hen, kActionInsertion, 1);
    Steps(1, Idle());
    ASSERT_EQ(e.actionState, kActionInsertion);
    ASSERT_EQ(e.frameVariant, 0);
    const std::map<int, DropRecord> drops = WatchDrops(hen, 160);
    ASSERT_EQ(drops.size(), 1u);
    EXPECT_STREQ(ActorName(drops.begin()->first), "COIN");
    ExpectFellAndPlayedOnce(drops);
    // Without its coin it flies on the wing poses past its FLY count.
    EXPECT_EQ(e.frameVariant, 1);
    EXPECT_EQ(e.actionState, kActionFly);
    const ActorDef& a = ActorTables.ActorDefs[e.actorIndex];
    const Sprite* sprite = SpriteOfElement(hen);
    ASSERT_NE(sprite, nullptr);
    bool withoutCoin = false, withCoin = false;
    for (int k = 0; k < a.FlyFrameCount; ++k) {
        withCoin = withCoin || ShowsSlot(*sprite, a.FlyFrames[k]);
        withoutCoin = withoutCoin || ShowsSlot(*sprite, a.FlyFrames[k] + a.FlyFrameCount);
    }
    EXPECT_TRUE(withoutCoin);
    EXPECT_FALSE(withCoin);
    EXPECT_TRUE(IoRecorder::reports.empty());
}
