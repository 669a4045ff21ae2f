#include "game/boss_phase.h"

// minimal until its module lands.
void UpdateBossPhases() {}
void EnterBossKey() {}
void LeaveBossKey() {}
void RunLevelScripts() {}
// minimal until its module lands
uint8_t IntroStartPrompt = 0;
std::array<int, 5> GaugeElements = {-1, -1, -1, -1, -1};
std::array<int, 5> GaugeProgressElements = {-1, -1, -1, -1, -1};
int JajoElement = -1;
int MamaElement = -1;
int ShakerElement = -1;
std::array<int, 30> HiddenTargetCounters{};
std::array<uint8_t, 4> HiddenTargetFlags{};
int BossPhase10 = 0;
int HighScoreEntryThreshold = 0x7FFFFFFF;
int HighScoreTopThreshold = 0x7FFFFFFF;
void ClearFieldForBoss() {}
void EvalHitBonusesLevels5To7() {}
int NamedTargetHitCount = 0;
void CountNamedTargetHit(int) { NamedTargetHitCount += 1; }
void PlayHighScoreEntryJingle() {}
void PlayHighScoreTopJingle() {}

// minimal until its module lands
uint8_t ClassicOverSeen = 0;
