// The level flow: intro films, main menu, demo, loading, play, fades; and the 17 ms clock.
#pragma once

#include <array>
#include <atomic>
#include <cstdint>

#include "game/game_clock.h"

// Read by the timer thread: atomic, as are the other values it reads below.
extern std::atomic<int32_t> LevelNumber;
// minimal until its module lands
extern std::atomic<int32_t> GameMode;  // 0 arcade, 1 classic
extern uint8_t BonusFromArcade;
extern int FadeStep;
extern uint8_t DemoActive;
extern uint8_t LevelLoadPending;
extern uint8_t LevelFlowBusy;
// Seconds: counts down in classic mode, up in arcade mode.
extern std::atomic<int32_t> LevelClock;
extern std::atomic<uint8_t> LevelClockRunning;
extern int FilmIndex;
extern int FilmStarted;
extern uint8_t ComReinitDone;

// Seconds per level number; the tuning file sets level 5's entry.
constexpr int LevelTimeTableSize = 23;
extern std::array<int, LevelTimeTableSize> LevelTimeTable;
// Timer calls per step of the combo counter's decay; never below 1 (a modulus).
extern std::atomic<int32_t> ComboDecayTicks;

void ChangeLevelFlow(int kind);
void GoToMainMenu();
void StartGameSession();
void StartLevelIfPending();
void ReturnToMainMenu();
void LoadNextDemoLevel();
void LoadAndBeginLevel();
void ResetGameProgress();
void RunIntroFilms();
void RunFadeTransition();
void AdvanceAfterStatistics();
// The load-progress callback while loading: keeps the window and the frames going.
unsigned char LoadingMessagePump(const char* name, int done, int total);
