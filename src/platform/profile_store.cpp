#include "platform/profile_store.h"

// minimal until its module lands: nothing is stored, the factory settings apply.
SettingsRecord SettingsBlock;
int32_t InWindow = 0;

int LoadSettings() { return 1; }
void ResetSettingsToDefaults() { SettingsBlock = SettingsRecord{}; }

// minimal until its module lands
int SaveSettings() { return 0; }
int GetLowestScoreA() { return 0; }
int GetLowestScoreB() { return 0; }
int GetTopScoreA() { return 0; }
int GetTopScoreB() { return 0; }
