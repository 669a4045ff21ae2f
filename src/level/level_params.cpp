/*
 * Turns the parameter keywords of a [LEVEL] section into the fields of LevelParams.
 * ParseLevelParam compares the word with one keyword after another, and the branch that matches
 * reads a label and a fixed number of values, so the script stands behind them for the next word.
 * Values held per stage go to the entry that CurrentTakeListIndex selects at that moment, which
 * makes the position of a keyword in the script matter. A keyword that is absent leaves its field
 * alone, so the defaults have to be restored before a level is parsed and not after.
 */
#include "level/level_params.h"

#include <cstring>

#include "level/content_errors.h"
#include "level/level_loader.h"
#include "level/level_objects.h"
#include "level/level_resources.h"
#include "level/play_state.h"
#include "level/script_reader.h"
#include "platform/typed_reader.h"

LevelParameters LevelParams;

namespace {

// The label, then count ints from the script (a number that does not convert reads as 0).
template <size_t N>
std::array<int, N> ReadInts(int script) {
    // All N numbers are consumed even when the caller uses one of them; a number left behind would
    // be taken for the next keyword.
    std::array<int, N> values{};
    ReadScriptLabelFrom(script);
    for (int& value : values) value = ReadScriptIntFrom(script);
    return values;
}

template <size_t N>
std::array<float, N> ReadFloats(int script) {
    std::array<float, N> values{};
    ReadScriptLabelFrom(script);
    for (float& value : values) value = ReadScriptFloatFrom(script);
    return values;
}

int Difficulty() {
    // Without a setting to point at, 1 is used, the middle of the three columns. The value is not
    // clamped, so callers test for 0 to 2 before they index with it.
    return LevelLoader.DifficultySettingPtr != nullptr ? *LevelLoader.DifficultySettingPtr : 1;
}

// The value for the difficulty setting; any other setting keeps target.
template <typename T, typename V, size_t N>
void ByDifficulty(T& target, const std::array<V, N>& values) {
    // The numbers were read from the script before this call, so they are consumed even when the
    // setting selects none of them. With values 4 6 8, setting 2 stores 8.
    int difficulty = Difficulty();
    if (difficulty >= 0 && difficulty <= 2) target = static_cast<T>(values[difficulty]);
}

size_t Stage() {
    return static_cast<size_t>(CurrentTakeListIndex());
}

}  // namespace

void ResetLevelParams() {
    // The copy must be taken before the defaults overwrite everything. The two counters are
    // carried over as well, because clearing them is left to ClearLevelParamCounters; the two
    // functions can therefore run in either order.
    LevelParameters kept = LevelParams;
    LevelParams = LevelParameters{};
    LevelParams.santa = kept.santa;
    LevelParams.maxChDist = kept.maxChDist;
    LevelParams.chickenOnCh = kept.chickenOnCh;
    LevelParams.mamaPar = kept.mamaPar;
    LevelParams.bonusTime = kept.bonusTime;
    LevelParams.krgbUp = kept.krgbUp;
}

void ResetLevelParamsState() {
    LevelParams = LevelParameters{};
}

void ClearLevelParamCounters() {
    LevelParams.bonusTime = 0;
    LevelParams.krgbUp = 0;
}

bool ParseLevelParam(const char* word, int script) {
    LevelParameters& p = LevelParams;
    auto is = [word](const char* keyword) { return std::strcmp(word, keyword) == 0; };
    if (is("KWTMENU1") || is("KWTMENU2")) {
        // Six numbers are three pairs of window and points, one pair per difficulty: setting 2
        // gives i = 4 and takes v[4] and v[5]. With a setting outside 0 to 2 the answer is still
        // true, since the keyword was known and its numbers are read.
        auto v = ReadInts<6>(script);
        int difficulty = Difficulty();
        if (difficulty < 0 || difficulty > 2) return true;
        size_t i = static_cast<size_t>(difficulty) * 2;
        (is("KWTMENU1") ? p.kwtMenu1Window : p.kwtMenu2Window) = v[i];
        (is("KWTMENU1") ? p.kwtMenu1Points : p.kwtMenu2Points) = v[i + 1];
    } else if (is("EGGMINTIME")) {
        p.eggMinTime[Stage()] = ReadFloats<1>(script)[0];
    } else if (is("EGGMINTIMEDIFF")) {
        // The plain and the DIFF form write the same field, so the one that stands later in the
        // script wins.
        ByDifficulty(p.eggMinTime[Stage()], ReadFloats<3>(script));
    } else if (is("EGGSPEED")) {
        p.eggSpeed[Stage()] = ReadInts<1>(script)[0];
    } else if (is("EGGSPEEDDIFF")) {
        ByDifficulty(p.eggSpeed[Stage()], ReadInts<3>(script));
    } else if (is("EGGLIMIT")) {
        p.eggLimit[Stage()] = ReadInts<1>(script)[0];
    } else if (is("BOSSEGGSPEED")) {
        ByDifficulty(p.bossEggSpeed, ReadInts<3>(script));
    } else if (is("GRAVITY")) {
        p.gravity = ScriptShort(ReadInts<1>(script)[0]);
    } else if (is("FALL")) {
        p.fall = ScriptShort(ReadInts<1>(script)[0]);
    } else if (is("WAITSTART")) {
        auto v = ReadInts<2>(script);
        // The first number is for classic mode, the second for every other mode.
        p.waitStart[Stage()] = ScriptShort(Play.GameMode == kGameModeClassic ? v[0] : v[1]);
    } else if (is("GOCH")) {
        p.goCh = ScriptShort(ReadInts<1>(script)[0]);
    } else if (is("GOTIME")) {
        // The re-entry rounds run every GOTIME seconds: a modulo by it.
        int16_t seconds = ScriptShort(ReadInts<1>(script)[0]);
        if (seconds == 0) LevelFatal(kDivisionByZero, "[LEVEL]", "GOTIME 0");
        p.goTime = seconds;
    } else if (is("CLOCK")) {
        p.clock = ReadInts<1>(script)[0];
    } else if (is("CART")) {
        p.cart = ReadInts<1>(script)[0];
    } else if (is("KILLERSTART")) {
        auto v = ReadInts<2>(script);
        p.killerStartTargets = ScriptShort(v[0]);
        p.killerStartDelay = v[1];
    } else if (is("EGGPOINTS") || is("EGGPOWER")) {
        auto v = ReadInts<3>(script);
        auto& target = is("EGGPOINTS") ? p.eggPoints : p.eggPower;
        // Unlike the triples chosen by difficulty, all three numbers are kept here.
        for (size_t i = 0; i < 3; ++i) target[i] = ScriptShort(v[i]);
    } else if (is("ACCURACY")) {
        auto v = ReadInts<3>(script);
        int difficulty = Difficulty();
        // The script gives tenths: 12 becomes 1.2. Dividing by 10.0 and not by 10 keeps the
        // fraction.
        if (difficulty >= 0 && difficulty <= 2)
            p.accuracy = static_cast<float>(v[difficulty] / 10.0);
    } else if (is("SANTA")) {
        auto v = ReadInts<3>(script);
        // Scaling comes before the conversion to 16 bits, so ScriptShort sees the number that is
        // really stored.
        for (size_t i = 0; i < 3; ++i) p.santa[i] = ScriptShort(ScaledPoints(v[i]));
    } else if (is("MAXCHDIST")) {
        ByDifficulty(p.maxChDist, ReadInts<3>(script));
    } else if (is("CHICKEN_ON_CH")) {
        auto v = ReadInts<2>(script);
        p.chickenOnCh = {ScriptShort(v[0]), ScriptShort(v[1])};
    } else if (is("MAMAPAR")) {
        p.mamaPar = ReadInts<5>(script);
    } else if (is("BONUSTIME")) {
        p.bonusTime = ScriptShort(ReadInts<1>(script)[0]);
    } else if (is("FRANKPOWER")) {
        // The number is read and dropped; the keyword is accepted so that its number does not end
        // up as the next word.
        ReadInts<1>(script);
    } else {
        // Nothing has been read from the script on this path, so the caller can still try the word
        // as another keyword.
        return false;
    }
    return true;
}
