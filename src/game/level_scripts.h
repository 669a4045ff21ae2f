// The level scripts: the level-10 and bonus-level scripts of the logic step, and the rules
// inside the element update keyed on levels and element names that the recipe executor,
// BY_SHOOT_BY_STEP and the EXTRA commands call.
#pragma once

#include <array>
#include <cstdint>

// EXTRA 11 and 12 each set a flag of their own ring; the position is GameTick mod the size.
constexpr int kExtraRingSize = 60;

struct LevelScriptsState {
    // Level-end HUD steps made while the mascot's meter sinks out of view (0..10).
    int MeterSinkSteps = 0;
    // The shaker's sine phase.
    int ShakePhase = 0;
    // The last step of the bonus count-down (EXTRA 9 and 19).
    int BonusStep = 0;
    // EXTRA 2 has switched the boss (read by the play-scene drawing).
    uint8_t BossTransition = 0;
    // PLAY_INTRO ran: the menu scene waits for Esc or a click; the menu is hidden meanwhile.
    uint8_t IntroStartPrompt = 0;
    // CLASSIC_OVER ran with the time up (read by the panels).
    uint8_t ClassicOverSeen = 0;
    // The classic seconds played, less one, when the bonus level's clock ran out.
    int SavedSecondsPlayed = 0;
    // Set by the bonus level's end panel.
    uint8_t BonusLevelEnding = 0;
    std::array<uint8_t, kExtraRingSize> ExtraRing11{};
    std::array<uint8_t, kExtraRingSize> ExtraRing12{};
};
extern LevelScriptsState LevelScripts;

// Element names the rules look up.
inline constexpr const char* kMenuMascotName = "FRANK";
inline constexpr const char* kShakerName = "MK0";
inline constexpr const char* kJajoName = "JAJO";
inline constexpr const char* kJajoFieldName = "JAJOFIELD";
inline constexpr const char* kMotherHenName = "MAMA";
inline constexpr const char* kCountDownNestName = "NAK1";

// Level start: this module's per-level data (and the gift carriers').
void ResetLevelScriptState();

// HUD meter objects (FLAG bit 16), before the placement of a recipe object.
void UpdateHudMeterObject(int element);
// The rules that run before a recipe object's motion (the shaker, the menu-scene close-up and
// start prompt, the WALKTO walker); true when the element's update ends here.
bool RunObjectScriptsBeforeMotion(int element);
// Command EXTRA k with its other arguments.
void RunExtraCommand(int element, int k, int b, int c);
// Command CLASSIC_OVER.
void RunClassicOver(int element);
// PLAY_INTRO arms the menu scene's start prompt.
void ArmIntroStartPrompt();
// BY_SHOOT_BY_STEP: the JAJO rule; true when it took this update.
bool RunJajoRule(int element);
// BY_SHOOT_BY_STEP: the boss transition of EXTRA 2.
void RunBossTransition(int element);

// The level-10 and level-21 scripts, on logic steps where the clock moved.
void RunLevelScripts();
// The bonus level: a chicken out of play goes back into its chimney now and then.
void ReenterChNrElement();
