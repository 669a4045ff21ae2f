// The sample levels keep something to shoot in view: each played for 30 seconds of game time
// with the pointer at rest in the middle of the screen, on both screen sizes, counting the
// steps at which a counted target is drawn wholly inside the view. The figures are printed.
#include <cstdio>

#include "data/sample_play_fixture.h"
#include "level/script_reader.h"

namespace {

constexpr int kStepsPerSecond = 60;
constexpr int kPlaySteps = 30 * kStepsPerSecond;

struct LevelCase {
    const char* base;
    int level;
    int firstWithinSeconds;  // a target wholly in view by then
    int percentOfSteps;      // at least this share of the steps has one
};

constexpr LevelCase kCampaign[] = {
    {"LEVEL05", 5, 5, 60}, {"LEVEL06", 6, 5, 60},  {"level07", 7, 5, 60},  {"level08", 8, 5, 60},
    {"level09", 9, 5, 60}, {"level10", 10, 5, 60}, {"level21", 21, 5, 60},
};
constexpr LevelCase kMenuScene = {"level12", 12, 10, 0};

struct ScreenSize {
    int width;
    int height;
};
constexpr ScreenSize kScreens[] = {{640, 480}, {800, 600}};

struct ViewFigures {
    int firstStep = -1;  // -1: never
    int stepsWithTarget = 0;
    int steps = 0;
};

}  // namespace

class SampleTargetsInViewTest : public SamplePlayTest {
protected:
    void UseScreen(const ScreenSize& screen) {
        Startup.ScreenWidth = screen.width;
        Startup.ScreenHeight = screen.height;
        OpenNullDisplay();
        WeaponPanel::Reset(Startup.ScreenWidth, Startup.ScreenHeight, OnWeaponChanged);
        ResetSessionState();
    }

    // The menu scene as the flow shows it behind the main menu.
    void StartMenuScene() {
        Play.LevelNumber = 5;
        ChangeLevelFlow(2);
        ASSERT_EQ(LevelLoader.LevelLoaded, 1);
        ASSERT_EQ(Play.LevelNumber, kMenuSceneLevel);
        ASSERT_EQ(App.AppState, kStateMainMenu);
        ASSERT_EQ(sys::MessageBoxCount(), 0) << sys::LastMessageBox().text;
        StopTimer(1);
        ASSERT_EQ(StartTimer(1, 17, OnTimerTick, 1), 0);
        histories_.assign(kElementCount, ElementHistory{});
    }

    // A counted target in flight whose whole sprite lies inside the screen.
    static bool CountedTargetWhollyInView() {
        for (int i = 0; i < ElementTables.ElementCount; ++i) {
            const Element& e = ElementTables.Elements[i];
            if (e.actorIndex < 0 || e.removed || !e.active) continue;
            if (e.actionState != kActionFly && e.actionState != kActionInsertion &&
                e.actionState != kActionTurnBack && e.actionState != kActionAvoid)
                continue;
            if (!IsCountedActorName(ActorTables.ActorDefs[e.actorIndex].Name)) continue;
            const Sprite* s = SpriteOfElement(i);
            if (!s || !s->visible || s->width <= 0 || s->height <= 0) continue;
            if (s->screenX >= 0 && s->screenY >= 0 &&
                s->screenX + s->width <= Startup.ScreenWidth &&
                s->screenY + s->height <= Startup.ScreenHeight)
                return true;
        }
        return false;
    }

    ViewFigures PlayIdle() {
        const PlayInput middle{Startup.ScreenWidth / 2, Startup.ScreenHeight / 2};
        ViewFigures f;
        for (int s = 0; s < kPlaySteps; ++s) {
            Step(middle);
            f.steps += 1;
            if (!CountedTargetWhollyInView()) continue;
            f.stepsWithTarget += 1;
            if (f.firstStep < 0) f.firstStep = s;
        }
        return f;
    }

    static void Print(const LevelCase& c, const ScreenSize& screen, const ViewFigures& f) {
        std::printf("[ in view  ] %-8s %dx%d: first at %.2f s, %d of %d steps (%d %%)\n", c.base,
                    screen.width, screen.height,
                    f.firstStep < 0 ? -1.0 : f.firstStep / static_cast<double>(kStepsPerSecond),
                    f.stepsWithTarget, f.steps, f.stepsWithTarget * 100 / f.steps);
    }

    static void Check(const LevelCase& c, const ViewFigures& f) {
        EXPECT_GE(f.firstStep, 0) << "no counted target in view in 30 s";
        EXPECT_LT(f.firstStep, c.firstWithinSeconds * kStepsPerSecond);
        EXPECT_GE(f.stepsWithTarget * 100, c.percentOfSteps * f.steps);
    }
};

TEST_F(SampleTargetsInViewTest, EveryCampaignLevelShowsTargetsSoonAndMostOfTheTime) {
    for (const ScreenSize& screen : kScreens) {
        for (const LevelCase& c : kCampaign) {
            SCOPED_TRACE(std::string(c.base) + " at " + std::to_string(screen.width));
            GameSrand(1);
            UseScreen(screen);
            StartSampleLevel(c.base, c.level, 0);
            const ViewFigures f = PlayIdle();
            Print(c, screen, f);
            EXPECT_EQ(App.AppState, kStatePlaying);
            Check(c, f);
        }
    }
}

TEST_F(SampleTargetsInViewTest, TheMenuSceneHasHensPassingWithinSeconds) {
    for (const ScreenSize& screen : kScreens) {
        SCOPED_TRACE(screen.width);
        GameSrand(1);
        UseScreen(screen);
        StartMenuScene();
        const ViewFigures f = PlayIdle();
        Print(kMenuScene, screen, f);
        EXPECT_EQ(App.AppState, kStateMainMenu);
        Check(kMenuScene, f);
    }
}
