/*
 * Turns awards into score and decides which elements automatic and area hits reach. AddScore
 * decodes and scales an award, feeds the hot streak, clamps the score and updates the HUD and
 * popup. The hit routines scan the element table, pay through AddScore, zero pointsToAward so the
 * element is not paid again, and queue an event that makes it fall. HotStreak is shared with the
 * timer thread, so both sides change it only through compare-exchange loops once a session runs.
 */
#include "game/scoring.h"

#include <algorithm>
#include <climits>

#include "frontend/game_hud.h"
#include "frontend/screen_banner.h"
#include "game/boss_phase.h"
#include "game/combos.h"
#include "game/play_rules.h"
#include "level/script_reader.h"
#include "platform/game_random.h"

// Indexed by PenaltyIndex: entry 0 is 10 points, entry 9 is 100 and entry 10 is 100 again, so the
// penalty stops growing at the top.
const std::array<int, kPenaltySteps> PenaltyPointsTable = {10, 20, 30, 40,  50, 60,
                                                           70, 80, 90, 100, 100};
ScoringState Scoring;

namespace {

// Adds to the streak and answers whether it reached the limit (the streak then restarts),
// as one step against the timer's decay.
bool FeedHotStreak(int32_t amount) {
    int32_t current = Scoring.HotStreak.load();
    for (;;) {
        // Summed in 64 bits because amount may be INT32_MAX. With a limit of 1000, 950 + 100
        // reaches it and stores 0, and the excess 50 is dropped. A negative amount lowers the
        // streak.
        const int64_t sum = static_cast<int64_t>(current) + amount;
        const bool reached = sum >= Scoring.HotStreakLimit;
        const int32_t next = reached ? 0 : static_cast<int32_t>(sum);
        // A failed exchange reloads current with the timer's value, so the next pass computes the
        // sum from fresh data.
        if (Scoring.HotStreak.compare_exchange_weak(current, next)) return reached;
    }
}
}  // namespace

void AddScore(int points, int x, int y) {
    // These cases leave before the streak too, so nothing at all changes once the level target is
    // reached.
    if (points == kNoPointsValue || points == 0 || PlayRules.LevelTargetReached) return;
    int p = points;
    // Negative awards skip the rounding and the marker loop, and lower the score as they are.
    if (p > 0) p = RoundPoints(p);
    bool penalty = false;
    // The marker is stripped as often as it fits: 10030 becomes 30 with penalty set, so p ends as
    // -30. The comparison is strict, so a value equal to the marker remains an award.
    while (p > kPenaltyMarker) {
        p -= kPenaltyMarker;
        penalty = true;
    }
    if (penalty) p = -p;
    if (Scoring.DoublePointsActive) p *= Scoring.PointsMultiplier;

    // The streak counts awards of any size, even those too large to add.
    const int64_t streak = static_cast<int64_t>(p) * 10;
    const int32_t amount = streak > INT32_MAX   ? INT32_MAX
                           : streak < INT32_MIN ? INT32_MIN
                                                : static_cast<int32_t>(streak);
    // The random number is drawn only when the limit is reached. Two of three remainders give mood
    // 7, the third gives mood 8.
    if (FeedHotStreak(amount)) SetMascotMood(GameRand() % 3 != 0 ? 7 : 8);

    // Tested after the multiplier, so doubling can push an award over the limit. Negative values
    // have no such bound.
    if (p > kAwardLimit) return;
    const int64_t sum = static_cast<int64_t>(Scoring.Score) + p;
    // The HUD and the popup below receive p, not the real change: a score of 20 with a penalty of
    // 30 ends at 0 but is shown with -30.
    Scoring.Score = sum < 0 ? 0 : sum > INT32_MAX ? INT32_MAX : static_cast<int>(sum);

    GameHud::SetScore(Scoring.Score, p, 0);
    GameHud::Update();
    // A point from content may lie anywhere: the popup's offset must not overflow.
    const int above = y < INT_MIN + 20 ? INT_MIN : y - 20;
    ScreenBanner::SpawnScorePopup(x, above, p, 0);
}

bool ScoreChangePossible(int64_t previous, int64_t reported, uint64_t steps) {
    if (reported < 0) return false;
    // A fall of any size is possible, because penalties are only stopped at 0.
    if (reported <= previous) return true;
    // Far more steps than a game lasts already allow any int.
    constexpr uint64_t kStepCap = uint64_t{1} << 32;
    // The cap keeps the later product far inside 64 bits. With 10 steps this allows 40 awards plus
    // kFieldAwards.
    const uint64_t awards = kAwardsPerStep * std::min(steps, kStepCap) + kFieldAwards;
    // A negative previous score counts as 0, which also keeps the subtraction from overflowing.
    const uint64_t rise = static_cast<uint64_t>(reported - (previous < 0 ? 0 : previous));
    return rise <= awards * kAwardLimit;
}

// Reads the table but does not advance PenaltyIndex; the caller does that after use. Index 3
// returns the marker plus 40.
int NextPenaltyPoints() {
    if (Scoring.PenaltyIndex < 0) Scoring.PenaltyIndex = 0;
    if (Scoring.PenaltyIndex > kPenaltySteps - 1) Scoring.PenaltyIndex = kPenaltySteps - 1;
    const int penalty = PenaltyPointsTable[Scoring.PenaltyIndex];
    // The total is charged with the multiplied penalty, while the returned value stays single
    // because AddScore multiplies it itself.
    Scoring.PenaltyTotal -=
        Scoring.DoublePointsActive ? penalty * Scoring.PointsMultiplier : penalty;
    return penalty + kPenaltyMarker;
}

void DecayHotStreak() {
    const int64_t decay = Scoring.HotStreakDecay.load();
    int32_t current = Scoring.HotStreak.load();
    for (;;) {
        const int64_t lowered = static_cast<int64_t>(current) - decay;
        const int32_t next = lowered < 0 ? 0 : static_cast<int32_t>(lowered);
        // An unchanged value, such as a streak already at 0, needs no write and ends the loop.
        if (next == current || Scoring.HotStreak.compare_exchange_weak(current, next)) return;
    }
}

void ResetKillCount() {
    Scoring.KillCount = 0;
}

// Score, penalties and kill count are left as they are.
void ResetScoringSession() {
    Scoring.HotStreak = 0;
    Scoring.HotStreakLimit = 1000;
    Scoring.HotStreakWindow = 300;
    // Integer division of the two values set just above: 1000 / 300 gives 3 per tick.
    Scoring.HotStreakDecay = Scoring.HotStreakLimit / Scoring.HotStreakWindow;
}

void ResetScoringState() {
    Scoring = ScoringState{};
}

#include "game/element_update.h"
#include "game/flight.h"
#include "game/game_events.h"
#include "game/hidden_targets.h"
#include "game/weapons.h"
#include "graphics/sprite.h"
#include "level/elements.h"
#include "level/level_objects.h"
#include "net/session.h"

namespace {

// Checks the level's element count and the array size, and answers null for an index outside
// either.
Element* ElementAt(int element) {
    if (element < 0 || element >= ElementTables.ElementCount || element >= kElementCount)
        return nullptr;
    return &ElementTables.Elements[element];
}

// On false x and y stay untouched, so callers preset them when they use them regardless.
bool SpriteScreen(const Element& e, int* x, int* y) {
    if (e.spriteIndex < 0 || e.spriteIndex >= kSpriteTableSize) return false;
    const Sprite* s = Sprites.SpriteTable[e.spriteIndex];
    if (!s) return false;
    *x = s->screenX;
    *y = s->screenY;
    return true;
}

// Carriers and periodic objects come back by themselves and are not counted as kills.
bool CountsAsKill(const Element& e) {
    // An element without a level object has nothing that could bring it back, so it counts.
    if (e.objectIndex < 0 || e.objectIndex >= kLevelObjectCount) return true;
    const LevelObject& o = LevelObjectTables.LevelObjects[e.objectIndex];
    return o.carriedObject < 0 && !o.carryGiven && o.period == 0;
}

// Tests how the element was spawned, while Falling tests its present state; a shot flyer can
// satisfy both.
bool Flyer(const Element& e) {
    return e.spawnKind == kActionFly;
}
bool Falling(const Element& e) {
    return e.actionState == kActionFallDown;
}

}  // namespace

void ReportKill(int element, bool alternativeMask) {
    Element* e = ElementAt(element);
    if (!e) return;
    int s = e->frameVariant == 1 ? PickFallWith(element, 516)
            : alternativeMask    ? PickFallWith(element, 9344)
                                 : PickFallWith(element, 10513);
    // A failed pick becomes 0, since a negative s would borrow from the player slot packed above
    // it. Slot 1 with s 5 is sent as 261.
    if (s < 0) s = 0;
    QueueLocalEvent(ACTION, element, kActionFallDown,
                    NormalizePlayerSlot(SessionRoles.LocalPlayerSlot) * 256 + s);
    if (CountsAsKill(*e)) Scoring.KillCount += 1;
}

bool AutoHitMustKill() {
    for (int i = 0; i < ElementTables.ElementCount && i < kElementCount; ++i) {
        Element& e = ElementTables.Elements[i];
        if (!e.mustBeKilled || !e.active || !e.destroyable) continue;
        if (e.objUp && BossPhase.BossPhase10 == 0) continue;
        // Answers true without a hit when the list has no room, so AutoHitTick does not turn to a
        // flyer instead.
        if (Weapons.AreaHitCount < 0 || Weapons.AreaHitCount >= kHitTableSize) return true;
        QueueAreaHit(i, 1);
        e.countedTarget = 1;
        return true;
    }
    return false;
}

bool AutoKillFlyer() {
    for (int i = 0; i < ElementTables.ElementCount && i < kElementCount; ++i) {
        Element& e = ElementTables.Elements[i];
        if (!Flyer(e) || e.takeCounter < 0 || Falling(e) || !e.destroyable || e.killer ||
            e.pointsToAward <= 0 || e.removed)
            continue;
        int x = 0, y = 0;
        SpriteScreen(e, &x, &y);
        // The penalty is read before the index moves on, so the first kill costs entry 0.
        AddScore(NextPenaltyPoints(), x, y);
        Scoring.PenaltyIndex += 1;
        // Without this, a later scan could pick the same flyer before its queued fall is handled.
        e.pointsToAward = 0;
        ReportKill(i, false);
        e.countedTarget = 1;
        return true;
    }
    return false;
}

// A coin toss picks which kind is tried first; the other is tried only if the first found nothing,
// so one tick makes at most one hit.
void AutoHitTick() {
    if (GameRand() % 2 == 1) {
        if (!AutoHitMustKill()) AutoKillFlyer();
    } else {
        if (!AutoKillFlyer()) AutoHitMustKill();
    }
}

namespace {
// The bounds are strict: a sprite exactly on an edge is outside.
bool Inside(const Element& e, int l, int t, int r, int b, int* x, int* y) {
    if (!SpriteScreen(e, x, y)) return false;
    return l < *x && *x < r && t < *y && *y < b;
}
}  // namespace

void ApplyAreaHit(int left, int top, int right, int bottom, int multiplier, int playerSlot) {
    // Cleared before the boss test, so hits left from an earlier explosion are dropped even when
    // this one does nothing.
    Weapons.AreaHitCount = 0;
    if (BossPhase.BossPhase10 != 0) return;
    for (int i = 0; i < ElementTables.ElementCount && i < kElementCount; ++i) {
        Element& e = ElementTables.Elements[i];
        int x = 0, y = 0;
        if (Flyer(e) && !Falling(e) && !e.layoutMember) {
            const bool near = e.depthMode ? e.sizeGroup <= 5 : e.scale >= 0.51f;
            // A multiplier of 3 reaches only near elements, judged by size group in depth mode and
            // by scale otherwise.
            if (multiplier == 3 && !near) continue;
            if (!e.destroyable || e.killer || e.pointsToAward <= 0 || e.removed) continue;
            if (!Inside(e, left, top, right, bottom, &x, &y)) continue;
            // Another player's explosion still takes the flyer's points and brings it down, but
            // adds nothing to the local score.
            if (playerSlot == SessionRoles.LocalPlayerSlot)
                AddScore(e.pointsToAward * multiplier, x, y);
            e.pointsToAward = 0;
            ReportKill(i, false);
        } else if (!Flyer(e) || Falling(e) || e.layoutMember) {
            if (multiplier == 3 && e.scale < 0.51f) continue;
            const bool armed =
                (e.actionState != kActionNothing && e.active && e.destroyable && e.bombGo) ||
                (e.actionState == 22 && e.loopsCount == 0);
            if (!armed || !Inside(e, left, top, right, bottom, &x, &y)) continue;
            QueueAreaHit(i, multiplier);  // a full list ignores it
        }
    }
}

void ApplyAreaKill(int left, int top, int right, int bottom, int multiplier) {
    for (int i = 0; i < ElementTables.ElementCount && i < kElementCount; ++i) {
        Element& e = ElementTables.Elements[i];
        int x = 0, y = 0;
        if (!Flyer(e) || e.layoutMember || Falling(e) || !e.destroyable || e.killer) continue;
        if (!Inside(e, left, top, right, bottom, &x, &y)) continue;
        AddScore(e.pointsToAward * multiplier, x, y);
        e.pointsToAward = 0;
        RaiseHiddenTarget(HiddenTargetSource::AreaKillLevel6);
        // The fall is picked and queued here instead of through ReportKill, with the same slot *
        // 256 + s packing.
        int s = PickFallWithout(i, 8742);
        if (s < 0) s = 0;
        QueueLocalEvent(ACTION, i, 25, NormalizePlayerSlot(SessionRoles.LocalPlayerSlot) * 256 + s);
        if (CountsAsKill(e)) Scoring.KillCount += 1;
    }
}
