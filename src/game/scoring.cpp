#include "game/scoring.h"

#include <climits>

#include "frontend/game_hud.h"
#include "frontend/screen_banner.h"
#include "game/combos.h"
#include "game/play_rules.h"
#include "platform/game_random.h"

int Score = 0;
uint8_t DoublePointsActive = 0;
int PointsMultiplier = 1;
std::atomic<int32_t> HotStreak{0};
int HotStreakLimit = 1000;
int HotStreakWindow = 300;
std::atomic<int32_t> HotStreakDecay{3};
const std::array<int, PenaltySteps> PenaltyPointsTable = {10, 20, 30, 40, 50, 60,
                                                          70, 80, 90, 100, 100};
int PenaltyIndex = 0;
int PenaltyTotal = 0;
uint64_t AutoHitDeadline = 0;
int KillCount = 0;

namespace {
constexpr int PenaltyMarker = 10000;
constexpr int AwardLimit = 9900;

// Adds to the streak and answers whether it reached the limit (the streak then restarts),
// as one step against the timer's decay.
bool FeedHotStreak(int32_t amount) {
    int32_t current = HotStreak.load();
    for (;;) {
        const int64_t sum = static_cast<int64_t>(current) + amount;
        const bool reached = sum >= HotStreakLimit;
        const int32_t next = reached ? 0 : static_cast<int32_t>(sum);
        if (HotStreak.compare_exchange_weak(current, next)) return reached;
    }
}
}  // namespace

int RoundPoints(int points) {
    int value = points > PenaltyMarker ? points - PenaltyMarker : points;
    int rounded = value / 5 * 5;
    if (rounded <= 0) rounded = 5;
    return points > PenaltyMarker ? rounded + PenaltyMarker : rounded;
}

void AddScore(int points, int x, int y) {
    if (points == 102 || points == 0 || LevelTargetReached) return;
    int p = points;
    if (p > 0) p = RoundPoints(p);
    bool penalty = false;
    while (p > PenaltyMarker) {
        p -= PenaltyMarker;
        penalty = true;
    }
    if (penalty) p = -p;
    if (DoublePointsActive) p *= PointsMultiplier;

    // The streak counts awards of any size, even those too large to add.
    const int64_t streak = static_cast<int64_t>(p) * 10;
    const int32_t amount = streak > INT32_MAX ? INT32_MAX
                           : streak < INT32_MIN ? INT32_MIN
                                                : static_cast<int32_t>(streak);
    if (FeedHotStreak(amount)) SetMascotMood(GameRand() % 3 != 0 ? 7 : 8);

    if (p > AwardLimit) return;
    const int64_t sum = static_cast<int64_t>(Score) + p;
    Score = sum < 0 ? 0 : sum > INT32_MAX ? INT32_MAX : static_cast<int>(sum);

    GameHud::SetScore(Score, p, 0);
    GameHud::Update(0);
    ScreenBanner::SpawnScorePopup(x, y - 20, p, 0);
}

int NextPenaltyPoints() {
    if (PenaltyIndex < 0) PenaltyIndex = 0;
    if (PenaltyIndex > PenaltySteps - 1) PenaltyIndex = PenaltySteps - 1;
    const int penalty = PenaltyPointsTable[static_cast<size_t>(PenaltyIndex)];
    PenaltyTotal -= DoublePointsActive ? penalty * PointsMultiplier : penalty;
    return penalty + PenaltyMarker;
}

void DecayHotStreak() {
    const int64_t decay = HotStreakDecay.load();
    int32_t current = HotStreak.load();
    for (;;) {
        const int64_t lowered = static_cast<int64_t>(current) - decay;
        const int32_t next = lowered < 0 ? 0 : static_cast<int32_t>(lowered);
        if (next == current || HotStreak.compare_exchange_weak(current, next)) return;
    }
}

void ResetScoringSession() {
    HotStreak = 0;
    HotStreakLimit = 1000;
    HotStreakWindow = 300;
    HotStreakDecay = HotStreakLimit / HotStreakWindow;
}
