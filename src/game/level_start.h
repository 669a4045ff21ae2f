// Level start and the loading progress.
#pragma once

#include <string>
#include <vector>

// minimal until its module lands
extern int LoadingFileCount;
// The names AdvanceLoadingProgress was called with since the last ResetLevelCounters.
extern std::vector<std::string> LoadingProgressNames;

void AdvanceLoadingProgress(const char* fileName);
void ResetLevelCounters();
void StartLevel();
