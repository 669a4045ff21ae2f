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
uint8_t IntroStartPrompt = 0;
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

// minimal until its module lands
uint8_t ClassicOverSeen = 0;
int SavedSecondsPlayed = 0;

// Once per game each, over the music ducked to a fifth for the jingle's length.
void PlayHighScoreEntryJingle() {
    if (EntryJinglePlayed) return;
    EntryJinglePlayed = 1;
    PlayJingle("HIENTRY.PCM");
    DuckMusic(SettingsBlock.musicVolume / 5, 8);
}

void PlayHighScoreTopJingle() {
    if (TopJinglePlayed) return;
    TopJinglePlayed = 1;
    PlayJingle("HIFIRST.PCM");
    DuckMusic(SettingsBlock.musicVolume / 5, 10);
}
