/*
 * Reads GAME.CFG and writes its numbers straight into the tables and settings of the modules that
 * use them. LoadGameCfg takes one keyword at a time, and ReadEntry picks how the label and the
 * numbers after it are read. Variables start from the values in force, so a short entry changes
 * only the numbers it gives. Reading stops at EOF, at the end of the data or at an unknown
 * keyword, and what was applied before that stays.
 */
#include "game/tuning_file.h"

#include <algorithm>
#include <cctype>
#include <climits>
#include <cmath>
#include <cstdint>
#include <cstring>

#include "game/combos.h"
#include "game/level_flow.h"
#include "game/play_rules.h"
#include "game/weapons.h"
#include "level/level_loader.h"
#include "level/level_resources.h"
#include "platform/pak_archive.h"
#include "platform/profile_store.h"
#include "platform/setup_state.h"
#include "platform/typed_reader.h"

namespace {

constexpr int kTokenSize = 64;

// Products are formed in 64 bits and cut here, so a huge number of seconds ends at INT_MAX instead
// of overflowing.
int ClampToInt(int64_t v) {
    return static_cast<int>(std::clamp<int64_t>(v, INT_MIN, INT_MAX));
}

// A token stands alone on its line when the reader skipped a line end after it.
bool LineEndedAfterToken(int entry) {
    const PakFile& file = PakFileTable[entry];
    // Looks back from the read position over blanks: a line end met first means the token's line
    // is already behind the reader. The min keeps the start inside the buffer.
    size_t pos = std::min<size_t>(file.memoryPosition, file.size);
    while (pos > 0) {
        const unsigned char c = file.buffer[pos - 1];
        if (c == '\n' || c == '\r') return true;
        if (c != ' ' && c != '\t') return false;
        --pos;
    }
    return false;
}

// Three ints into v (preset with what they replace), the label before them.
void ReadThree(int entry, int* v) {
    char label[kTokenSize];
    ScanPakFile(entry, "%s %d %d %d", label, &v[0], &v[1], &v[2]);
}

// Fills a weapon's row from stage `first` on; with 1 the entry holds two numbers and stage 0 keeps
// its value. Negated rows are positive in the file: a row of -8, -6, -4 is preset as 8, 6, 4, and
// a 5 read for stage 1 is stored as -5.
void ReadStages(int entry, int weapon, WeaponStageTable& table, int first, bool negate) {
    auto& row = table[weapon];
    int v[3] = {row[0], row[1], row[2]};
    if (negate) {
        for (int& x : v) x = -x;
    }
    char label[kTokenSize];
    if (first == 1) {
        ScanPakFile(entry, "%s %d %d", label, &v[1], &v[2]);
    } else {
        ScanPakFile(entry, "%s %d %d %d", label, &v[0], &v[1], &v[2]);
    }
    for (int s = first; s < kWeaponStageCount; ++s) {
        const int64_t x = negate ? -static_cast<int64_t>(v[s]) : v[s];
        row[s] = static_cast<int16_t>(x);  // stored truncated
    }
}

void ReadRatios(int entry, std::array<float, 3>& triple) {
    float v[3] = {triple[0], triple[1], triple[2]};
    char label[kTokenSize];
    ScanPakFile(entry, "%s %f %f %f", label, &v[0], &v[1], &v[2]);
    // They are summed into repeat counts.
    for (int i = 0; i < 3; ++i) {
        // A number that is not finite leaves its old ratio in place; the others are still taken.
        if (std::isfinite(v[i])) triple[i] = v[i];
    }
}

struct StageKey {
    const char* keyword;
    int weapon;
    int first;  // first stage the entry sets
    bool spread;
    bool negate;
};

constexpr StageKey kStageKeys[] = {
    {"PISTOL_UPGR", 1, 1, false, false},    {"SHOTGUN_UPGR", 2, 1, false, false},
    {"SUBMGUN_UPGR", 3, 1, false, false},   {"MINIGUN_UPGR", 4, 1, false, false},
    {"LASER_UPGR", 5, 1, false, false},     {"FLAMER_UPGR", 6, 1, false, false},
    {"PISTOL_SPLASH", 1, 0, true, false},   {"SHOTGUN_SPLASH", 2, 0, true, false},
    {"SUBMGUN_SPLASH", 3, 0, true, false},  {"LASER_SPLASH", 5, 0, true, false},
    {"MINIGUN_GUN_UPGR", 4, 0, true, true}, {"FLAMER_GUN_UPGR", 6, 0, true, true},
};

// One entry after its keyword; false ends the reading.
bool ReadEntry(int entry, const char* key) {
    const int difficulty = Profile.SettingsBlock.difficulty;
    char label[kTokenSize];
    if (key[0] == ';') {
        // A lone ';' has its line end already skipped, so reading the rest of a line here would
        // swallow the entry below it.
        if (!LineEndedAfterToken(entry)) ScanPakFile(entry, "%ls", ScanText{nullptr, 0});
        return true;
    }
    if (std::strcmp(key, "EOF") == 0) return false;
    if (std::strcmp(key, "DEBUG") == 0) {
        int a = 0, b = 0;
        ScanPakFile(entry, "%s %d %d", label, &a, &b);
        return true;
    }
    if (std::strcmp(key, "FRANKPOWER") == 0) {
        int n = Combos.FrankPowerStart;
        ScanPakFile(entry, "%s %d", label, &n);
        if (n >= 1) Combos.FrankPowerStart = n;  // the mascot's meter divides by it
        return true;
    }
    if (std::strcmp(key, "STARTTIME") == 0) {
        int v[3] = {LevelFlow.LevelTimeTable[5], LevelFlow.LevelTimeTable[5],
                    LevelFlow.LevelTimeTable[5]};
        ReadThree(entry, v);
        // A difficulty outside 0..2 leaves the time as it was, while LEVELPOINTS takes its middle
        // number then.
        if (difficulty >= 0 && difficulty <= 2) LevelFlow.LevelTimeTable[5] = v[difficulty];
        return true;
    }
    if (std::strcmp(key, "CHCOMBO") == 0) {
        int count = Combos.ComboKillCount, seconds = Combos.ComboWindowTicks / 60;
        ScanPakFile(entry, "%s %d %d", label, &count, &seconds);
        // Both numbers must pass or neither is used, as count is a divisor below. A count of 5 in
        // 3 seconds gives a window of 180 ticks and a decay of 3 x 120 / 5 = 72; the max keeps the
        // decay at 1 when count is large.
        if (count >= 1 && seconds >= 1) {
            Combos.ComboKillCount = count;
            Combos.ComboWindowTicks = ClampToInt(int64_t{seconds} * 60);
            LevelFlow.ComboDecayTicks = std::max(1, ClampToInt(int64_t{seconds} * 120 / count));
        }
        return true;
    }
    if (std::strcmp(key, "LEVELPOINTS") == 0) {
        int v[3] = {PlayRules.LevelPoints, PlayRules.LevelPoints, PlayRules.LevelPoints};
        ReadThree(entry, v);
        PlayRules.LevelPoints = difficulty == 0 ? v[0] : difficulty == 2 ? v[2] : v[1];
        return true;
    }
    for (const StageKey& k : kStageKeys) {
        if (std::strcmp(key, k.keyword) != 0) continue;
        ReadStages(entry, k.weapon,
                   k.spread ? Weapons.WeaponSpreadTable : Weapons.WeaponUpgradeTable, k.first,
                   k.negate);
        return true;
    }
    if (std::strcmp(key, "NETPLRATIO") == 0) {
        ReadRatios(entry, LevelLoader.NetRatios.players);
        return true;
    }
    if (std::strcmp(key, "NETCHRATIO") == 0) {
        ReadRatios(entry, LevelLoader.NetRatios.chickens);
        return true;
    }
    if (std::strcmp(key, "NETAMMORATIO") == 0) {
        ReadRatios(entry, LevelLoader.NetRatios.ammunition);
        return true;
    }
    // How many values follow an unknown keyword cannot be told, so the reading ends here.
    ShowMessageBox(key, "BAD COMMAND");
    return false;
}

}  // namespace

void LoadGameCfg() {
    const int entry = OpenPakFile(Startup.GlobalPak, "GAME.CFG", "t");
    if (entry < 0) return;
    for (;;) {
        // Cleared on each pass, so a scan that finds no token leaves the empty string tested
        // below.
        char key[kTokenSize] = {};
        // Only delimiters left is the end of the entry too.
        if (ScanPakFile(entry, "%s", key) < 0 || key[0] == '\0') break;
        for (char* c = key; *c; ++c)
            *c = static_cast<char>(std::toupper(static_cast<unsigned char>(*c)));
        if (!ReadEntry(entry, key)) break;
    }
    ClosePakFile(entry);
}
