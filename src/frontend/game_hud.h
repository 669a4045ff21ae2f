// The in-game head-up display: scores, clock or target counter, bonus meter.
#pragma once

// minimal until its module lands: keeps what it was told so the rules can be checked.
class GameHud {
public:
    static void SetScore(int score, int gain, int player);
    static void Update(int flags);
    static void SetMode(int mode);
    static void SetNumber(int n);
    static void AddBonus(int delta);
    static void DrainBonus();
    static void ResetBonus();

    // What the HUD shows.
    static int ShownScore(int player);
    static int LastGain(int player);
    static int Mode();
    static int Number();
    static int BonusMeter();
    static int SetScoreCalls();
    static int UpdateCalls();
    static int SetModeCalls();
    static int DrainCalls();
    // Back to a fresh HUD (tests).
    static void Reset();
};
