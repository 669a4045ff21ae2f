/*
 * Feeds single shots to ReactToShot and checks what each kind of target does with them: score, hit
 * counters, sounds and the events left in GameEvents.LocalQueue. The events are queued here but
 * not applied, so a target changes only as far as ReactToShot itself writes to it. Shoot empties
 * the queue before each shot, while score, counters and recorded sounds add up until SetUp runs
 * again, which is why tables that check totals call it for each row.
 */
#include "game/shot_reactions.h"

#include <gtest/gtest.h>

#include <vector>

#include "common/game_state_reset.h"
#include "game/boss_phase.h"
#include "game/combos.h"
#include "game/game_clock.h"
#include "game/play_rules.h"
#include "game/respawn.h"
#include "game/scoring.h"
#include "level/actors.h"
#include "level/level_blocks.h"
#include "level/level_objects.h"
#include "level/level_params.h"
#include "weapon_fixture.h"

namespace {

// A queued event reduced to the four fields the tests compare; the stream operator below lets a
// failed comparison print them.
struct Ev {
    int type, slot, code, param;
    bool operator==(const Ev& o) const {
        return type == o.type && slot == o.slot && code == o.code && param == o.param;
    }
};
std::ostream& operator<<(std::ostream& os, const Ev& e) {
    return os << "{" << e.type << "," << e.slot << "," << e.code << "," << e.param << "}";
}

// Elements 0..2 of actors 0..2 and objects 0..2, built in code; element 0 is the one shot.
class ReactionTest : public ::testing::Test {
protected:
    // Runs before each test and again by hand between table rows, so it must rebuild whatever a
    // shot can change. PenaltyIndex starts at 4 and FrankPower at 50, so that both a reset to 0
    // and a raise are visible.
    void SetUp() override {
        ResetGameState();
        ResetWeaponState();
        SessionRoles.LocalPlayerSlot = 2;
        for (int i = 0; i < 3; ++i) {
            Element& e = ElementTables.Elements[i];
            e.actorIndex = e.objectIndex = static_cast<int16_t>(i);
            e.gunAllow = -1;
            e.active = e.destroyable = 1;
        }
        ElementTables.ElementCount = 3;
        Weapons.ShotFalloff = 1.0f;
        Weapons.ShotHitX = 300;
        Weapons.ShotHitY = 200;
        StepClocks.GameTick = 1000;
        Scoring.PenaltyIndex = 4;
        Combos.FrankPower = 50;
        Combos.FrankPowerStart = 100;
    }
    void TearDown() override {
        RestoreWeaponState();
        ResetGameState();
    }

    // Static, so that the captureless lambdas in the tables can call them and still convert to
    // plain function pointers.
    static Element& E(int i = 0) { return ElementTables.Elements[i]; }
    static ActorDef& A(int i = 0) { return ActorTables.ActorDefs[i]; }
    static LevelObject& O(int i = 0) { return LevelObjectTables.LevelObjects[i]; }
    static std::vector<Ev> Events() {
        std::vector<Ev> out;
        for (int i = 0; i < GameEvents.LocalQueue.count; ++i) {
            const GameEvent& g = GameEvents.LocalQueue.events[i];
            out.push_back({g.type, g.slot, g.code, g.param});
        }
        return out;
    }
    // A shot that hits element 0: its reaction, then what it queued.
    static std::vector<Ev> Shoot() {
        GameEvents.LocalQueue.count = 0;
        ReactToShot(0);
        return Events();
    }
    // Actor 0 with one SHT sound (slot 77).
    static void ShtSound() {
        // With this sound on actor 0, a count of 0 means that the reaction kept silent, not that
        // there was nothing to play.
        A().SoundCount[SoundListSht] = 1;
        A().SoundIds[SoundListSht][0] = 77;
        A().SoundP1[SoundListSht][0] = 100;
        A().SoundP2[SoundListSht][0] = 300;
    }
    // Gives actor 0 a single recipe, so only sequence number 0 has one. Its limit is held against
    // the element's shotsReceived.
    static void InsRecipe(int limit, int speedUp = 0, int tempo = 100) {
        A().InsRecipeCount = 1;
        A().InsShootLimit[0] = static_cast<int16_t>(limit);
        A().InsShootSpeedUp[0] = static_cast<int16_t>(speedUp);
        A().InsTempo[0] = static_cast<int16_t>(tempo);
        A().InsHitSound[0] = -1;
    }
};

constexpr int kCS = CHANGE_STATE;

// Score, hits and sounds are separate columns because they part ways: SPEEDUP_DEC pays without
// counting a hit, and a spent STAY still makes its sound. For the spinning states param 70 is a
// hit on one half, -70 on the other, and 71 one beyond MAXN.
TEST_F(ReactionTest, TableByState) {
    const struct {
        const char* what;
        void (*setup)();
        std::vector<Ev> events;
        int score, hits, sounds;
    } cases[] = {
        {"STAY, end link, loops",
         [] {
             E().actionState = 9;
             // Divisor 1 leaves nothing to chance: the hit always reacts.
             E().rndDestroyableDivisor = 1;
             E().joinedEndAnima = 1;
             E().loopsCount = 1;
             E().basePoints = 50;
         },
         {{kCS, 0, 23, 2}},
         50,
         1,
         1},
        {"STAY, end link with points",
         [] {
             E().actionState = 9;
             E().rndDestroyableDivisor = 0;
             E().joinedEndAnima = 1;
             // Without loops, the points left on the linked element are enough for a reaction, and
             // its 40 basePoints are what gets paid.
             E(1).pointsToAward = 5;
             E(1).basePoints = 40;
         },
         {{kCS, 0, 23, 2}},
         40,
         1,
         1},
        {"STAY, spent end link",
         [] {
             E().actionState = 9;
             E().rndDestroyableDivisor = 1;
             // No loops and no points on the link: nothing is left to trigger, so only the sound
             // remains.
             E().joinedEndAnima = 1;
         },
         {},
         0,
         0,
         1},
        {"STAY, bad end link",
         [] {
             E().actionState = 9;
             E().rndDestroyableDivisor = 1;
             // 900 is no element here, and the loop that is left does not make up for it.
             E().joinedEndAnima = 900;
             E().loopsCount = 1;
         },
         {},
         0,
         0,
         1},
        {"STAY_CYCLE",
         [] {
             E().actionState = 10;
             E().pointsToAward = 10;
             E().basePoints = 25;
         },
         {{kCS, 0, 23, -12345}},
         25,
         1,
         0},
        {"STAY_CYCLE, flag 8",
         [] {
             E().actionState = 10;
             E().pointsToAward = 10;
             E().basePoints = 25;
             // Flag 8 holds back the event only; the 25 points and the hit still count.
             E().flagBits = 8;
         },
         {},
         25,
         1,
         0},
        {"STAY_CYCLE, spent",
         [] {
             E().actionState = 10;
             E().basePoints = 25;
         },
         {},
         0,
         0,
         0},
        {"EGG",
         [] {
             E().actionState = 22;
             E().pointsToAward = 1;
             // This egg pays in mode 1 with no loops left; the next two rows each break one of
             // these conditions and get nothing. The 10 points do not come from basePoints, which
             // is not set.
             E().mode = 1;
             E().eggKind = 6;
         },
         {{kCS, 0, 22, -12345}},
         10,
         1,
         0},
        {"EGG, still flying",
         [] {
             E().actionState = 22;
             E().pointsToAward = 1;
             E().mode = 0;
         },
         {},
         0,
         0,
         0},
        {"EGG, looping",
         [] {
             E().actionState = 22;
             E().pointsToAward = 1;
             E().mode = 1;
             E().loopsCount = 2;
         },
         {},
         0,
         0,
         0},
        {"BY_SHOOT_CYCLE with its start link",
         [] {
             E().actionState = 14;
             E().pointsToAward = 1;
             E().basePoints = 30;
             // The start link gets the same event as the target, queued after it.
             E().joinedStartAnima = 2;
         },
         {{kCS, 0, 23, 70}, {kCS, 2, 23, 70}},
         30,
         1,
         0},
        {"BY_SHOOT_BY_STEP, flag 4",
         [] {
             E().actionState = 12;
             E().pointsToAward = 1;
             E().basePoints = 30;
             // Flag 4 stops the points, the hit count and the start link, leaving just the
             // target's own event.
             E().flagBits = 4;
             E().joinedStartAnima = 2;
         },
         {{kCS, 0, 23, 70}},
         0,
         0,
         0},
        {"BY_SHOOT_ONE_CYCLE, mode 1",
         [] {
             E().actionState = 13;
             E().pointsToAward = 1;
             E().mode = 1;
         },
         {},
         0,
         0,
         0},
        {"FEW_CYCLE_DEC, right half",
         [] {
             E().actionState = 15;
             E().basePoints = 20;
             // A slow wheel can be hit again although this row sets no pointsToAward; at speed 35,
             // two rows on, it cannot.
             E().horizontalSpeed = 10;
             E().joinedStartAnima = 1;
             Weapons.ShotHitSide = 1;
         },
         {{kCS, 0, 23, -70}, {kCS, 1, 23, -70}},
         20,
         1,
         0},
        {"DEC_GRAVITY, beyond MAXN",
         [] {
             E().actionState = 29;
             E().basePoints = 20;
             E().shotsReceived = 2;
             // Two shots received already reach maxN 2, so the target gets 71, the value that
             // makes a wheel drop. The linked element gets the ordinary 70.
             O().maxN = 2;
             E().joinedStartAnima = 1;
         },
         {{kCS, 0, 23, 71}, {kCS, 1, 23, 70}},
         20,
         1,
         0},
        {"FEW_CYCLE_DEC, too fast",
         [] {
             E().actionState = 15;
             E().horizontalSpeed = 35;
         },
         {},
         0,
         0,
         0},
        {"SPEEDUP_DEC, fast enough",
         [] {
             E().actionState = 16;
             E().basePoints = 15;
             O().carryPosX = 25;
             O().carryPosY = 30;
             // With these limits 21 is the lowest speed that pays, as the next row with 20 shows.
             // The event carries carryPosX, 25, whether points are paid or not.
             E().horizontalSpeed = 21;
         },
         {{kCS, 0, 23, 25}},
         15,
         0,
         1},
        {"SPEEDUP_DEC, too slow",
         [] {
             E().actionState = 16;
             E().basePoints = 15;
             O().carryPosX = 25;
             O().carryPosY = 30;
             E().horizontalSpeed = 20;
         },
         {{kCS, 0, 23, 25}},
         0,
         0,
         1},
        {"SPEEDUP_DEC, already paid",
         [] {
             E().actionState = 16;
             E().basePoints = 15;
             O().carryPosX = 25;
             O().carryPosY = 30;
             E().horizontalSpeed = 50;
             // verticalSpeed 1 marks the award as paid, so even speed 50 brings nothing more.
             E().verticalSpeed = 1;
         },
         {{kCS, 0, 23, 25}},
         0,
         0,
         1},
        {"FALL_DOWN",
         [] {
             E().actionState = 5;
             // States 5, 6 and 7 take no hit although points are left.
             E().pointsToAward = 10;
         },
         {},
         0,
         0,
         0},
        {"ANGEL",
         [] {
             E().actionState = 6;
             E().pointsToAward = 10;
         },
         {},
         0,
         0,
         0},
        {"TURN_BACK",
         [] {
             E().actionState = 7;
             E().pointsToAward = 10;
         },
         {},
         0,
         0,
         0},
    };
    for (const auto& c : cases) {
        SetUp();
        ShtSound();
        c.setup();
        EXPECT_EQ(Shoot(), c.events) << c.what;
        EXPECT_EQ(Scoring.Score, c.score) << c.what;
        EXPECT_EQ(Weapons.ShotsHit, c.hits) << c.what;
        EXPECT_EQ(SoundPlays(77), c.sounds) << c.what;
    }
    // A paid SPEEDUP_DEC marks its award, and its hit sound takes a random pitch.
    SetUp();
    ShtSound();
    E().actionState = 16;
    O().carryPosY = 30;
    E().horizontalSpeed = 21;
    Shoot();
    EXPECT_EQ(E().verticalSpeed, 1);
    ASSERT_EQ(SoundRecorder::calls.size(), 1u);
    EXPECT_GE(SoundRecorder::calls[0].frequency, 20000);
    EXPECT_LT(SoundRecorder::calls[0].frequency, 24000);
    // Only the guns make the hit sound.
    SetUp();
    ShtSound();
    E().actionState = 9;
    Weapons.CurrentWeapon = kWeaponLaser;
    Shoot();
    EXPECT_EQ(SoundPlays(77), 0);
}

TEST_F(ReactionTest, StayReactsToAboutOneHitInThree) {
    E().actionState = 9;
    E().rndDestroyableDivisor = 3;
    E().joinedEndAnima = 1;
    E().loopsCount = 1;
    ShtSound();
    int reactions = 0, sounds = 0;
    // The same target is shot 300 times without a reset: the events are not applied, so its single
    // loop is not used up. About 100 reactions are expected, and 60 to 140 leaves room for chance.
    for (int i = 0; i < 300; ++i) {
        reactions += !Shoot().empty();
        sounds = SoundPlays(77);
    }
    EXPECT_GT(reactions, 60);
    EXPECT_LT(reactions, 140);
    EXPECT_EQ(sounds, reactions);  // the others make no sound either
}

TEST_F(ReactionTest, ByShootOneWithinAndBeyondTheLimit) {
    E().actionState = 11;
    E().pointsToAward = 1;
    E().basePoints = 30;
    O().depthFactor = 1.5f;
    // Limit 2 and tempo 15: a hit within the limit takes 10 off, so 15 becomes 5, and the next
    // would give -5 but stops at 1.
    InsRecipe(2, 1, 15);
    A().InsHitSound[0] = 88;
    EXPECT_EQ(Shoot(), (std::vector<Ev>{{kCS, 0, 23, 2}}));
    EXPECT_EQ(Scoring.Score, 45);  // 30 x 1.5
    EXPECT_EQ(A().InsTempo[0], 5);
    EXPECT_EQ(BossPhase.NamedTargetHitCount, 1);
    EXPECT_EQ(E().ownerPlayer, 2);
    EXPECT_EQ(SoundPlays(88), 1);
    E().shotsReceived = 1;
    Shoot();
    EXPECT_EQ(A().InsTempo[0], 1);  // never below 1
    EXPECT_EQ(Weapons.ShotsHit, 2);
    // Beyond the limit: no reaction but the recipe's own sound.
    E().shotsReceived = 2;
    EXPECT_TRUE(Shoot().empty());
    EXPECT_EQ(Scoring.Score, 90);
    EXPECT_EQ(SoundPlays(88), 3);
    // ... except that a shotgun knocks energy objects to sequence 5.
    const struct {
        int weapon, energyKind, sequence, energy, after;
    } cases[] = {{2, 1, 3, 1, 5}, {2, 4, 3, 1, 5}, {2, 3, 3, 1, 3},
                 {2, 2, 7, 1, 7}, {2, 2, 3, 0, 3}, {1, 1, 3, 1, 3}};
    for (const auto& c : cases) {
        // In these rows weapon 2 with energyThirdValue 1 or 4 moves sequence 3 to 5. The sequence
        // stays with energyThirdValue 3, at sequence 7, without energy, or with weapon 1.
        // shotsReceived is still 2 from above, so each shot is beyond the limit of 0.
        Weapons.CurrentWeapon = c.weapon;
        O().energyThirdValue = static_cast<int16_t>(c.energyKind);
        E().sequenceNumber = static_cast<int16_t>(c.sequence);
        E().energy = static_cast<int16_t>(c.energy);
        E().recipeFrame = 4;
        A().InsRecipeCount = 10;  // every sequence number names a recipe of limit 0
        A().InsShootLimit[c.sequence] = 0;
        Shoot();
        EXPECT_EQ(E().sequenceNumber, c.after) << c.energyKind << " " << c.sequence;
        if (c.after == 5) {
            EXPECT_EQ(E().recipeFrame, 0);
        }
    }
}

TEST_F(ReactionTest, ByShootOnePointsVariants) {
    const struct {
        const char* what;
        void (*setup)();
        int score, frankPower, hits;
        std::vector<Ev> events;
    } cases[] = {
        {"plain", [] {}, 30, 50, 1, {{kCS, 0, 23, 2}}},
        {"102 is no points",
         [] {
             // 102 pays nothing instead of 102 x 3 = 306; the hit still counts and the event still
             // goes out.
             E().basePoints = 102;
             O().depthFactor = 3.0f;
         },
         0,
         50,
         1,
         {{kCS, 0, 23, 2}}},
        {"no points flag", [] { O().pointsOn = 0; }, 0, 50, 1, {{kCS, 0, 23, 2}}},
        {"area shot",
         [] {
             Weapons.AreaShot = 1;
             Weapons.AreaHitCount = 4;
             // AreaHitCount picks the multiplier: entry 4 holds 3, so 30 becomes 90.
             Weapons.AreaPointMultiplier[4] = 3;
         },
         90,
         50,
         1,
         {{kCS, 0, 23, 2}}},
        {"automatic-hit mark",
         [] {
             E().countedTarget = 1;
             // A marked target costs 50 instead of paying 30, so 1000 falls to 950.
             Scoring.Score = 1000;
         },
         950,
         50,
         1,
         {{kCS, 0, 23, 2}}},
        {"mascot power",
         [] {
             E().flagBits = 1;
             // This target gives power instead of points and counts no hit; from 90 the power
             // comes to 100, the value of FrankPowerStart.
             Combos.FrankPower = 90;
         },
         0,
         100,
         0,
         {{kCS, 0, 23, 2}}},
        {"flag 8: no explosion", [] { E().flagBits = 8; }, 30, 50, 1, {}},
        {"spent", [] { E().pointsToAward = 0; }, 0, 50, 0, {}},
        {"no recipe at the sequence", [] { E().sequenceNumber = 149; }, 0, 50, 0, {}},
    };
    for (const auto& c : cases) {
        SetUp();
        E().actionState = 11;
        E().pointsToAward = 1;
        E().basePoints = 30;
        InsRecipe(1);
        // Runs last, so that a row can take back the points or the flags set above it.
        c.setup();
        EXPECT_EQ(Shoot(), c.events) << c.what;
        EXPECT_EQ(Scoring.Score, c.score) << c.what;
        EXPECT_EQ(Combos.FrankPower, c.frankPower) << c.what;
        EXPECT_EQ(Weapons.ShotsHit, c.hits) << c.what;
    }
}

TEST_F(ReactionTest, DamageFromTheFalloff) {
    E().actionState = 1;
    E().basePoints = E().pointsToAward = 100;
    LevelParams.accuracy = 1.2f;
    // Damage is basePoints x falloff x accuracy: 100 x 0.5 x 1.2 = 60, which leaves 40. Points are
    // paid on the kill, and then the full 100, not the 40 that were left.
    Weapons.ShotFalloff = 0.5f;
    Shoot();
    EXPECT_EQ(E().pointsToAward, 40);
    EXPECT_EQ(Scoring.Score, 0);
    EXPECT_EQ(Weapons.ShotsHit, 1);
    Weapons.ShotFalloff = 0.5f;  // the second hit takes full effect
    Shoot();
    EXPECT_EQ(E().pointsToAward, 0);
    EXPECT_EQ(Scoring.Score, 100);
    // At least 5, and a falloff above 1 after the accuracy counts as a further hit.
    const struct {
        int base, points;
        float falloff, accuracy;
        int weapon, left, hitsTaken;
    } cases[] = {
        {7, 7, 0.1f, 1.2f, 1, 2, 1},
        {100, 100, 0.9f, 1.2f, 1, 0, 2},
        {100, 100, 0.5f, 1.2f, 2, 30, 1},
        {100, 100, 0.0f, 1.0f, 1, 95, 1},
    };
    // Row by row: 7 x 0.1 x 1.2 is under 1 and is raised to 5, leaving 2; 0.9 x 1.2 = 1.08 is
    // above 1, so the hit counts twice; weapon 2 takes 70 where weapon 1 would take 60; falloff 0
    // still takes 5.
    for (const auto& c : cases) {
        SetUp();
        E().actionState = 1;
        E().basePoints = static_cast<int16_t>(c.base);
        E().pointsToAward = static_cast<int16_t>(c.points);
        Weapons.ShotFalloff = c.falloff;
        LevelParams.accuracy = c.accuracy;
        Weapons.CurrentWeapon = c.weapon;
        Shoot();
        EXPECT_EQ(E().pointsToAward, c.left) << c.base << " " << c.falloff << " w" << c.weapon;
        EXPECT_EQ(E().hitsTaken, c.hitsTaken) << c.base << " " << c.falloff;
    }
    // A third hit and beyond does nothing at all.
    SetUp();
    E().actionState = 1;
    E().basePoints = E().pointsToAward = 100;
    E().hitsTaken = 2;
    EXPECT_TRUE(Shoot().empty());
    EXPECT_EQ(E().pointsToAward, 100);
}

TEST_F(ReactionTest, KillBookkeeping) {
    const struct {
        const char* what;
        void (*setup)();
        int killCount;
        uint64_t autoHit;
        int penaltyIndex;
        uint64_t killer;
    } cases[] = {
        {"plain", [] {}, 1, 1600, 0, 1000 + 30 * 120},
        {"marked by the automatic hit", [] { E().countedTarget = 1; }, 1, 1240, 4, 1000 + 30 * 120},
        {"a carrier", [] { O().carryGiven = 1; }, 0, 1600, 0, 1000 + 30 * 120},
        {"periodic", [] { O().period = 5; }, 0, 1600, 0, 1000 + 30 * 120},
        {"network game",
         [] {
             Play.SinglePlayerFlag = 0;
             LevelParams.killerStartDelay = 10;
         },
         1, 1600, 0, 0},
    };
    // The automatic hit deadline moves to tick 1000 + 600 after a plain kill, but only to 1240
    // when the target was marked, and then PenaltyIndex keeps its 4 instead of going back to 0.
    // Carriers and periodic targets are left out of KillCount but go through the rest.
    for (const auto& c : cases) {
        SetUp();
        E().actionState = 1;
        E().basePoints = E().pointsToAward = 20;
        c.setup();
        Shoot();
        EXPECT_EQ(E().pointsToAward, 0) << c.what;
        EXPECT_EQ(Scoring.KillCount, c.killCount) << c.what;
        EXPECT_EQ(Scoring.AutoHitDeadline, c.autoHit) << c.what;
        EXPECT_EQ(Scoring.PenaltyIndex, c.penaltyIndex) << c.what;
        EXPECT_EQ(Respawn.KillerDeadline, c.killer) << c.what;
        EXPECT_EQ(GameClock.ComboCounter.load(), 1) << c.what;
        EXPECT_EQ(E().countedTarget, 0) << c.what;
        EXPECT_EQ(Weapons.ShotsHit, 1) << c.what;
    }
}

TEST_F(ReactionTest, DepthPointsOnAKill) {
    const struct {
        int depth, points;
    } cases[] = {{40, 50}, {99, 100}, {1, 5}, {80, 100}, {33, 40}};
    // The rows fit basePoints x depth / 80, brought to a multiple of 5 and held between 5 and
    // basePoints: 40 gives 50, 33 gives 41.25 and so 40, and 99 would give 123.75 but stops at
    // 100.
    for (const auto& c : cases) {
        SetUp();
        E().actionState = 1;
        E().basePoints = E().pointsToAward = 100;
        E().hitsTaken = 1;  // the next hit has the full falloff
        E().depthMode = 1;
        E().depth = static_cast<int16_t>(c.depth);
        Shoot();
        EXPECT_EQ(Scoring.Score, c.points) << c.depth;
    }
}

TEST_F(ReactionTest, TheFallByWeapon) {
    // Burn and fall events carry the shooter's slot above the low byte, hence the 256. The angel's
    // param is the element's horizontalSpeed instead, the 7 set below.
    const int player = NormalizePlayerSlot(2) * 256;
    const struct {
        const char* what;
        int weapon, frameVariant, dedFlags, dedCount;
        bool back;
        Ev event;
        bool dropped;
    } cases[] = {
        {"laser burns", 5, 0, 0, 1, false, {ACTION, 0, 25, player}, false},
        {"flamer burns", 6, 1, 0, 1, false, {ACTION, 0, 25, player}, false},
        {"shotgun, even on an angel", 2, 0, 2, 1, false, {ACTION, 0, 5, player}, false},
        {"pistol on an angel", 1, 0, 2, 1, false, {ACTION, 0, 6, 7}, false},
        {"pistol, plain fall", 1, 0, 0, 1, false, {ACTION, 0, 5, player}, false},
        {"variant 1 falls", 3, 1, 2, 1, false, {ACTION, 0, 5, player}, false},
        {"no DED recipe", 1, 0, 0, 0, false, {}, true},
    };
    for (const auto& c : cases) {
        SetUp();
        Weapons.CurrentWeapon = c.weapon;
        E().actionState = 1;
        E().basePoints = E().pointsToAward = 10;
        E().horizontalSpeed = 7;
        E().frameVariant = static_cast<int16_t>(c.frameVariant);
        A().DedRecipeCount = static_cast<int16_t>(c.dedCount);
        // DedFlags 2 leads to the angel, but the shotgun and frameVariant 1 overrule it and the
        // target just falls.
        A().DedFlags[0] = static_cast<int16_t>(c.dedFlags);
        A().FlyBack = c.back;
        const std::vector<Ev> events = Shoot();
        if (c.dropped) {
            EXPECT_TRUE(events.empty()) << c.what;
            // With no recipe to fall by, no event is queued; the target is moved far away at once.
            EXPECT_EQ(E().y, 10000.0f) << c.what;
        } else {
            EXPECT_EQ(events, std::vector<Ev>{c.event}) << c.what;
        }
    }
}

TEST_F(ReactionTest, SurvivorsAvoidOrEscape) {
    const struct {
        const char* what;
        bool back;
        int frameVariant, avo, tbk;
        int layoutMember;
        int action;  // -1: none queued
    } cases[] = {
        {"armoured BACK flyer", true, 0, 1, 1, 0, 4},
        {"BACK flyer", true, 1, 1, 1, 0, 4},
        {"layout member always avoids", false, 0, 1, 1, 1, 4},
        {"no recipes", false, 0, 0, 0, 0, -1},
    };
    for (const auto& c : cases) {
        SetUp();
        E().actionState = 1;
        E().basePoints = E().pointsToAward = 100;
        // A falloff of 0.1 takes 10 of the 100 points, so the target survives and has to choose a
        // reaction.
        Weapons.ShotFalloff = 0.1f;
        A().FlyBack = c.back;
        E().frameVariant = static_cast<int16_t>(c.frameVariant);
        A().AvoRecipeCount = static_cast<int16_t>(c.avo);
        A().TbkRecipeCount = static_cast<int16_t>(c.tbk);
        E().layoutMember = static_cast<uint8_t>(c.layoutMember);
        const std::vector<Ev> events = Shoot();
        if (c.action < 0) {
            EXPECT_TRUE(events.empty()) << c.what;
            continue;
        }
        ASSERT_EQ(events.size(), 1u) << c.what;
        EXPECT_EQ(events[0].type, ACTION) << c.what;
        EXPECT_EQ(events[0].code, c.action) << c.what;
        if (c.back) {
            // For a BACK flyer the param tells the variants apart: 0 for the armoured one, 1 for
            // the other.
            EXPECT_EQ(events[0].param, c.frameVariant == 0 ? 0 : 1) << c.what;
        }
        // An armoured BACK flyer takes no damage.
        EXPECT_EQ(E().pointsToAward, c.back && c.frameVariant == 0 ? 100 : 90) << c.what;
    }
    // Plain targets: about three in four avoid, the rest escape back.
    int avoid = 0, escape = 0;
    for (int i = 0; i < 400; ++i) {
        SetUp();
        // Seeded after SetUp, so that the reset cannot undo it, and by run number, so that the 400
        // draws differ yet repeat on each test run. About 300 avoids and 100 escapes are expected;
        // the bounds 250 and 50 leave room.
        GameSrand(static_cast<uint32_t>(i + 1));
        E().actionState = 1;
        E().basePoints = E().pointsToAward = 100;
        Weapons.ShotFalloff = 0.1f;
        A().AvoRecipeCount = 1;
        A().TbkRecipeCount = 1;
        const std::vector<Ev> events = Shoot();
        ASSERT_EQ(events.size(), 1u);
        avoid += events[0].code == 4;
        if (events[0].code == 8) {
            ++escape;
            EXPECT_GE(events[0].param, 0);
            EXPECT_LT(events[0].param, 3);
        }
    }
    EXPECT_GT(avoid, 250);
    EXPECT_GT(escape, 50);
}

TEST_F(ReactionTest, ACarrierKnocksOffItsLoadAtTheFirstHit) {
    E().actionState = 1;
    E().basePoints = E().pointsToAward = 100;
    E().carriedElementSlot = 1;
    E().carryChoice = 0;
    // By falloff alone this hit would take about 20 points, but a carrier that still has its load
    // loses all 100.
    Weapons.ShotFalloff = 0.2f;
    const std::vector<Ev> events = Shoot();
    ASSERT_FALSE(events.empty());
    // The load's event comes first, ahead of whatever the carrier's own kill queues.
    EXPECT_EQ(events[0], (Ev{kCS, 1, 23, -12345}));
    EXPECT_EQ(E().pointsToAward, 0);  // the full damage of that hit
    // A carried slot outside the table carries nothing.
    SetUp();
    E().actionState = 1;
    E().basePoints = E().pointsToAward = 100;
    E().carriedElementSlot = 1;
    E().carryChoice = 400;
    Weapons.ShotFalloff = 0.2f;
    LevelParams.accuracy = 1.0f;
    Shoot();
    EXPECT_EQ(E().pointsToAward, 80);
}

TEST_F(ReactionTest, LayoutPaysUnlessTheHitCompletesIt) {
    LevelBlockWords.LayoutCount = 1;
    LevelBlockWords.LayoutDefs[0].cellCount = 2;
    // Element 0 the anchor, 1 and 2 its cells.
    for (int i = 0; i < 3; ++i) {
        E(i).actionState = 1;
        E(i).basePoints = E(i).pointsToAward = 20;
        // With one hit already taken, each shot has full effect and kills.
        E(i).hitsTaken = 1;
        E(i).layoutMember = 1;
        O(i).layoutIndex = 0;
        // The anchor is copy 0 with cell -1; elements 1 and 2 are copies that fill cells 0 and 1.
        O(i).layoutCopy = i > 0;
        O(i).layoutCell = i - 1;
    }
    const int order[] = {1, 0, 2};
    const int scores[] = {20, 40, 40};  // the completing hit pays through the layout bonus
    for (int k = 0; k < 3; ++k) {
        // ReactToShot is called directly because Shoot only hits element 0, so the queue has to be
        // emptied by hand.
        GameEvents.LocalQueue.count = 0;
        ReactToShot(order[k]);
        // Score adds up over the three hits: 20, then 40, then unchanged as the last cell
        // completes the layout.
        EXPECT_EQ(Scoring.Score, scores[k]) << k;
    }
    EXPECT_EQ(LevelBlockWords.LayoutDefs[0].cellFlags[0], 1);
    EXPECT_EQ(LevelBlockWords.LayoutDefs[0].cellFlags[1], 1);
    // The anchor has its own flag at index kLayoutCells, apart from the flags of the numbered
    // cells.
    EXPECT_EQ(LevelBlockWords.LayoutDefs[0].cellFlags[kLayoutCells], 1);
}

}  // namespace
