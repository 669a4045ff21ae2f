#include "game/logic_step.h"

int AppState = 0;
int FadeTarget = 0;

uint64_t LogicCallCount = 0;
uint64_t KeyDebounceCount = 0;
uint64_t GameTick = 0;
uint64_t UiTick = 0;
std::atomic<uint64_t> TimerTicks{0};
std::atomic<uint8_t> WorldFrozen{0};
float TimeScale = 1.0f;
uint8_t CatchUp = 0;
int StepCount = 0;
int StepsLeft = 0;
uint8_t HoldingStep = 0;
uint8_t HeldLastCall = 0;
uint64_t LastStepTick = 0;
uint8_t FrameAdvanced = 0;
uint8_t LogicGuard = 0;
int NetFrameCounter = 0;
uint8_t StatusCheckDue = 0;
uint8_t FrameRateApplied = 0;

uint8_t QuitConfirmed = 0;
uint8_t DisplayResetPending = 0;
uint8_t DisplayChanging = 0;

uint8_t IntroFilmsDone = 0;
uint8_t SessionBuilt = 0;
int BootstrapDelay = 0;
uint8_t LoadingScreenStarted = 0;

uint64_t PauseKeyDeadline = 0;
uint8_t WasPausedBeforeBossKey = 0;
uint8_t DebugKeysOn = 0;
uint8_t EggDamageOn = 0;
uint8_t SoundsPausedByFreeze = 0;
int FilmSkipAfter = 0;
uint8_t FilmsSkipped = 0;
std::array<int, 2> FireInputs{};
uint8_t FireLatch = 0;
uint8_t ReloadLatch = 0;
uint8_t PrimaryFireIsKey = 0;
uint8_t SecondaryFireIsKey = 0;

LogicCallHook AfterLogicCall = nullptr;
