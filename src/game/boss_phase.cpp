#include "game/boss_phase.h"

#include "game/level_flow.h"
#include "platform/profile_store.h"
#include "sound/music_manager.h"

// minimal until its module lands.
void UpdateBossPhases() {}
void EnterBossKey() {}
void LeaveBossKey() {}
void RunLevelScripts() {}
// minimal until its module lands
std::array<int, 5> GaugeElements = {-1, -1, -1, -1, -1};
std::array<int, 5> GaugeProgressElements = {-1, -1, -1, -1, -1};
int JajoElement = -1;
int MamaElement = -1;
int ShakerElement = -1;
std::array<int, 30> HiddenTargetCounters{};
std::array<uint8_t, 4> HiddenTargetFlags{};
int BossPhase10 = 0;
int BossPhaseTicks = 0;
int HighScoreEntryThreshold = 0x7FFFFFFF;
int HighScoreTopThreshold = 0x7FFFFFFF;
void ClearFieldForBoss() {}
void EvalHitBonusesLevels5To7() {}
int NamedTargetHitCount = 0;
void CountNamedTargetHit(int) { NamedTargetHitCount += 1; }

namespace {

// Once per game each, over the music ducked to a fifth for the jingle's length.
void PlayJingleOnce(uint8_t& played, const char* name, int seconds) {
    if (played) return;
    played = 1;
    PlayJingle(name);
    DuckMusic(SettingsBlock.musicVolume / 5, seconds);
}

}  // namespace

void PlayHighScoreEntryJingle() { PlayJingleOnce(EntryJinglePlayed, "HIENTRY.PCM", 8); }
void PlayHighScoreTopJingle() { PlayJingleOnce(TopJinglePlayed, "HIFIRST.PCM", 10); }
