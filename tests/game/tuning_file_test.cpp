/*
 * Checks how the text of a GAME.CFG entry ends up in the game's global tuning values. Each test
 * passes text to Load, which packs it into a one-entry pak, opens that as the global pak and runs
 * LoadGameCfg; the test then reads the globals and, where it matters, the recorded message boxes.
 * The globals outlive a test, so they return to known values before and after each one.
 */
#include "game/tuning_file.h"

#include <gtest/gtest.h>

#include <cmath>
#include <string>

#include "common/io_fixture.h"
#include "game/combos.h"
#include "game/level_flow.h"
#include "game/play_rules.h"
#include "game/weapons.h"
#include "level/level_loader.h"
#include "platform/profile_store.h"
#include "platform/setup_state.h"
#include "qftool/pak_tool.h"

namespace {

// An entry that is ignored leaves the old value standing, so a test can tell "ignored" from "read"
// only when it starts from known values.
void ResetTuning() {
    Combos.FrankPowerStart = 100;
    LevelFlow.LevelTimeTable[5] = 60;
    Combos.ComboKillCount = 10;
    Combos.ComboWindowTicks = 300;
    LevelFlow.ComboDecayTicks = 60;
    PlayRules.LevelPoints = 3000;
    Weapons.WeaponUpgradeTable = kDefaultWeaponUpgradeTable;
    Weapons.WeaponSpreadTable = kDefaultWeaponSpreadTable;
    LevelLoader.NetRatios = {{0.5f, 0.7f, 1.0f}, {1.0f, 2.0f, 3.0f}, {2.0f, 3.0f, 4.0f}};
}

class TuningFileTest : public IoFixture {
protected:
    void SetUp() override {
        IoFixture::SetUp();
        ResetTuning();
        // Difficulty 1 picks the second of three values: "LEVELPOINTS p 1 2 3" gives 2 unless a
        // test sets another difficulty.
        Profile.SettingsBlock.difficulty = 1;
    }
    void TearDown() override {
        if (Startup.GlobalPak >= 0) ClosePak(Startup.GlobalPak);
        // A negative handle means no pak is open; without this the next Load would close a stale
        // handle.
        Startup.GlobalPak = -1;
        ResetTuning();
        Profile.SettingsBlock.difficulty = 1;
        IoFixture::TearDown();
    }
    void Load(const std::string& text) {
        // Tests that load in a loop reuse one file name, so the previous pak is closed before its
        // file is rewritten and its handle overwritten.
        if (Startup.GlobalPak >= 0) ClosePak(Startup.GlobalPak);
        qftool::PakEntrySpec entry;
        entry.name = "GAME.CFG";
        entry.data.assign(text.begin(), text.end());
        entry.text = true;
        qftool::WritePak(Path("global.pak"), {entry});
        Startup.GlobalPak = OpenPak("global.pak", kPakReadOnlyFlags);
        // A failed assertion leaves only Load, not the calling test, whose expectations then run
        // against the preset values.
        ASSERT_GE(Startup.GlobalPak, 0);
        LoadGameCfg();
    }
};

TEST_F(TuningFileTest, ComboEntries) {
    // With the second number n, the window is 60 * n and the decay fits 2 * window / count: "5 10"
    // gives 600 and 1200 / 5 = 240. For "500 1", 120 / 500 rounds down to 0 and is raised to 1.
    // The last row stops at the largest int instead of overflowing.
    const struct {
        const char* text;
        int count, window, decay;
    } cases[] = {
        {"CHCOMBO c 10 5\nEOF\n", 10, 300, 60},
        {"CHCOMBO c 5 10\nEOF\n", 5, 600, 240},
        {"CHCOMBO c 500 1\nEOF\n", 500, 60, 1},  // never below 1: the timer's modulus
        {"CHCOMBO c 0 5\nEOF\n", 10, 300, 60},   // a count of 0 changes nothing
        {"CHCOMBO c 5 0\nEOF\n", 10, 300, 60},
        {"CHCOMBO c 1 2147483647\nEOF\n", 1, 2147483647, 2147483647},
    };
    for (const auto& c : cases) {
        ResetTuning();
        Load(c.text);
        EXPECT_EQ(Combos.ComboKillCount, c.count) << c.text;
        EXPECT_EQ(Combos.ComboWindowTicks, c.window) << c.text;
        EXPECT_EQ(LevelFlow.ComboDecayTicks.load(), c.decay) << c.text;
    }
}

TEST_F(TuningFileTest, ValuesByDifficultyAtReadingTime) {
    const char* text = "LEVELPOINTS p 2000 3000 4000\nSTARTTIME t 70 60 50\n";
    // Difficulties 3 and -1 have no column, so both entries leave what was there before.
    const struct {
        int difficulty, points, time;
    } cases[] = {{0, 2000, 70}, {1, 3000, 60}, {2, 4000, 50}, {3, 3000, 99}, {-1, 3000, 99}};
    for (const auto& c : cases) {
        ResetTuning();
        // The preset 60 equals the value for difficulty 1; 99 appears in no column and so shows
        // whether STARTTIME was applied.
        LevelFlow.LevelTimeTable[5] = 99;
        Profile.SettingsBlock.difficulty = c.difficulty;
        Load(text);
        EXPECT_EQ(PlayRules.LevelPoints, c.points) << c.difficulty;
        EXPECT_EQ(LevelFlow.LevelTimeTable[5], c.time) << c.difficulty;
    }
}

TEST_F(TuningFileTest, WeaponTables) {
    // The minigun and flamer rates are stored negated, the laser's values as written. Negating
    // -32768 gives 32768, which wraps back to -32768 in 16 bits.
    Load(
        "minigun_gun_upgr r 8 6 4\n"
        "FLAMER_GUN_UPGR r 40 20 -32768\n"
        "PISTOL_UPGR m 11 70000\n"
        "LASER_SPLASH s 1 2 3\n"
        "EOF\n");
    EXPECT_EQ(Weapons.WeaponSpreadTable[4], (std::array<int16_t, 3>{-8, -6, -4}));
    EXPECT_EQ(Weapons.WeaponSpreadTable[6], (std::array<int16_t, 3>{-40, -20, -32768}));
    // Stage 0 keeps its default; 70000 is stored truncated to 16 bits.
    EXPECT_EQ(Weapons.WeaponUpgradeTable[1], (std::array<int16_t, 3>{5, 11, 4464}));
    EXPECT_EQ(Weapons.WeaponSpreadTable[5], (std::array<int16_t, 3>{1, 2, 3}));
    EXPECT_EQ(Weapons.WeaponSpreadTable[1], kDefaultWeaponSpreadTable[1]);
}

TEST_F(TuningFileTest, CommentsAndCase) {
    Load(
        "; a comment line\n"
        "FRANKPOWER f 80 ; trailing words\n"
        ";\n"
        "LEVELPOINTS p 1 2 3\n"
        ";note\n"
        "CHCOMBO c 5 10\n"
        "eof\n"
        "FRANKPOWER f 7\n");
    // Still 80, not 7: the lower-case "eof" ends the reading before the last entry.
    EXPECT_EQ(Combos.FrankPowerStart, 80);
    EXPECT_EQ(PlayRules.LevelPoints, 2);  // the entries after one-token comments are read
    EXPECT_EQ(Combos.ComboKillCount, 5);
    EXPECT_EQ(sys::MessageBoxCount(), 0);
}

TEST_F(TuningFileTest, UnknownKeywordShowsTheBoxAndStops) {
    Load("FRANKPOWER f 90\nbogus x 1\nLEVELPOINTS p 1 2 3\nEOF\n");
    ASSERT_EQ(sys::MessageBoxCount(), 1);
    EXPECT_EQ(sys::LastMessageBox().text, "BOGUS");
    EXPECT_EQ(sys::LastMessageBox().caption, "BAD COMMAND");
    EXPECT_EQ(Combos.FrankPowerStart, 90);   // kept
    EXPECT_EQ(PlayRules.LevelPoints, 3000);  // never reached
}

TEST_F(TuningFileTest, BadValuesKeepWhatTheyReplace) {
    Load(
        "FRANKPOWER f 0\n"
        "LEVELPOINTS p 10 abc 30\n"
        "NETCHRATIO c 0.25 x 1e999\n"
        "NETPLRATIO p 1.5 2.5 3.5");         // no EOF, no final line end
    EXPECT_EQ(Combos.FrankPowerStart, 100);  // below 1: ignored
    EXPECT_EQ(PlayRules.LevelPoints, 3000);  // "abc" left the preset value
    EXPECT_FLOAT_EQ(LevelLoader.NetRatios.chickens[0], 0.25f);
    EXPECT_FLOAT_EQ(LevelLoader.NetRatios.chickens[1], 0.7f);
    EXPECT_TRUE(std::isfinite(LevelLoader.NetRatios.chickens[2]));
    EXPECT_EQ(LevelLoader.NetRatios.players, (std::array<float, 3>{1.5f, 2.5f, 3.5f}));
    EXPECT_EQ(sys::MessageBoxCount(), 0);
}

TEST_F(TuningFileTest, LongTokensAndTrailingSpace) {
    Load(std::string(300, 'K') + " label 1 2\n");
    ASSERT_EQ(sys::MessageBoxCount(), 1);
    EXPECT_EQ(sys::LastMessageBox().text, std::string(63, 'K'));
    // The count adds up over loads, so it is cleared before the second one is checked.
    sys::ResetMessageBoxRecord();
    Load("FRANKPOWER f 50\n\n   \t\n");
    EXPECT_EQ(sys::MessageBoxCount(), 0);
    EXPECT_EQ(Combos.FrankPowerStart, 50);
}

}  // namespace
