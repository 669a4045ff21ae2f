// A sample level played headless for a few thousand logic steps: the hens fly across, insert,
// turn back, dodge shots, leave the scene and come back.
#include "data/sample_play_fixture.h"

class SampleFlightTest : public SamplePlayTest {
protected:
    // Follows one flying hen after another with the camera and shoots at it with the pistol
    // every `every` steps, reloading when empty.
    int HuntHens(int steps, int every) {
        int shots = 0, target = -1;
        for (int s = 0; s < steps; ++s) {
            const Element* t = target >= 0 ? &ElementTables.Elements[target] : nullptr;
            if (!t || t->actionState != kActionFly || t->removed || s % 300 == 0)
                target = HenInFlight(target);
            PlayInput in{MainWindow.MouseX, MainWindow.MouseY};
            int x = 0, y = 0;
            if (target >= 0) {
                LookAt(target);
                if (s % every == 0 && OnScreen(target, x, y)) {
                    // Most shots graze the hen (it dodges), every third one is aimed.
                    if (shots % 3 != 2) x += SpriteOfElement(target)->clipWidth / 4;
                    in.x = x;
                    in.y = y;
                    in.fire = WeaponPanel::GetAmmo(0) > 0;
                    in.reload = !in.fire;
                    shots += in.fire;
                }
            }
            Step(in);
        }
        return shots;
    }
};

TEST_F(SampleFlightTest, HensCrossInsertTurnDodgeLeaveAndComeBackOverThousandsOfSteps) {
    StartSampleLevel("LEVEL05", 5, 0);
    KeepTargetsListed();
    const std::vector<int> hens = Hens();
    ASSERT_GE(hens.size(), 4u);
    // Every hen is in the air but the carrier, which waits for its entry time, and the hen it
    // holds: most wait to fly in from the edges, those placed in the scene start on an
    // insertion or a turn.
    for (int i : hens)
        if (!IsCarried(i) && ElementTables.Elements[i].carriedElementSlot < 0) {
            const int state = ElementTables.Elements[i].actionState;
            EXPECT_TRUE(state == kActionFly || state == kActionInsertion ||
                        state == kActionTurnBack)
                << i << " in state " << state;
        }

    const int shots = HuntHens(3000, 40);
    EXPECT_GT(StepClocks.GameTick, 2800u);
    EXPECT_EQ(App.AppState, kStatePlaying);
    EXPECT_EQ(Play.LevelNumber, 5);
    EXPECT_GT(shots, 10);

    int reentries = 0, leaves = 0, crossed = 0;
    for (int i : hens) {
        reentries += History(i).reentries;
        leaves += History(i).queuedLeaves;
        crossed += History(i).reentries > 0 && History(i).states.test(kActionFly);
    }
    for (int state : {kActionFly, kActionInsertion, kActionTurnBack, kActionAvoid})
        EXPECT_GT(StatesSeenByAny(state), 0) << "no hen was in state " << state;
    // Hens leave the scene, wait in the respawn queue and come back from its edges.
    EXPECT_GT(leaves, 4);
    EXPECT_GT(reentries, 4);
    EXPECT_GE(crossed, 2);
    // Nothing went wrong on the way: no file error, no box, no event lost.
    EXPECT_TRUE(IoRecorder::reports.empty());
    EXPECT_EQ(sys::MessageBoxCount(), 0);
    EXPECT_EQ(GameEvents.DroppedEventCount, 0);
    EXPECT_GE(Weapons.ShotsFired, shots);
    EXPECT_GT(Weapons.ShotsHit, 0) << Weapons.ShotsFired;
}
