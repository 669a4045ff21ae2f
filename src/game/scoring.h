// Scoring: the one way the score changes, penalties, kill reports, automatic and area hits.
#pragma once

#include <array>
#include <cstdint>

#include "level/elements.h"
#include "level/script_reader.h"
#include "platform/module_state.h"

constexpr int kPenaltySteps = 11;
extern const std::array<int, kPenaltySteps> PenaltyPointsTable;

struct ScoringState {
    int Score = 0;
    uint8_t DoublePointsActive = 0;
    int PointsMultiplier = 1;
    // Lowered by the timer thread (DecayHotStreak), raised by awards.
    SharedValue<int32_t> HotStreak{0};
    int HotStreakLimit = 1000;
    int HotStreakWindow = 300;
    // Read by the timer thread.
    SharedValue<int32_t> HotStreakDecay{3};
    int PenaltyIndex = 0;
    int PenaltyTotal = 0;
    uint64_t AutoHitDeadline = 0;
    int KillCount = 0;
};
extern ScoringState Scoring;

// One award adds at most this much; a larger one only feeds the hot streak.
constexpr int kAwardLimit = 9900;

// The awards one logic step can make, by the play step's order: the weapon fires one shot a
// step and a shot hits one target, which pays its points and may complete a combo and a
// layout; the fire step applies one queued area hit a step.
constexpr int kAwardsPerStep = 4;
// Beyond those, an explosion shares out the points of every element it reaches at once; an
// element pays its points once and has none until it re-enters, so the field holds at most one
// such share per element of the table.
constexpr int kFieldAwards = kElementCount;

// Whether a player's score can have gone from previous to reported in steps logic steps.
// AddScore adds at most kAwardLimit a call and never lets the score fall below 0 (a penalty
// or a negative award may take any amount down to 0), so a report is possible when it is not
// negative and rose by at most kAwardLimit x (kAwardsPerStep x steps + kFieldAwards).
bool ScoreChangePossible(int64_t previous, int64_t reported, uint64_t steps);

// RoundPoints, kPenaltyMarker and kNoPointsValue: level/script_reader.h.
// The award of points at a screen point (10000 + N is a penalty of N).
void AddScore(int points, int x, int y);
// 10000 + the current penalty; charges it to PenaltyTotal.
int NextPenaltyPoints();
// Queues the element's fall for the local player.
void ReportKill(int element, bool alternativeMask);
// One automatic hit of an arcade level whose targets are left alone.
void AutoHitTick();
bool AutoHitMustKill();
bool AutoKillFlyer();
// Explosions: flyers inside are shot for the player, other objects queued as area hits.
void ApplyAreaHit(int left, int top, int right, int bottom, int multiplier, int playerSlot);
void ApplyAreaKill(int left, int top, int right, int bottom, int multiplier);

// One timer tick's decay of the hot streak, never below 0.
void DecayHotStreak();
// The values a new game session starts with.
void ResetScoringSession();
// Level start: no kill counted.
void ResetKillCount();
// No score, no penalty, no kill, single points and the session's streak (tests).
void ResetScoringState();
