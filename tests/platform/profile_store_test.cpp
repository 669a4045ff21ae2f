// The profile store: its six values, the records and their transforms, the high-score
// tables, on the null back end and on a real file in a temporary folder.
#include "platform/profile_store.h"

#include <gtest/gtest.h>
#include <poll.h>
#include <signal.h>
#include <sys/stat.h>
#include <sys/wait.h>
#include <unistd.h>

#include <algorithm>
#include <chrono>
#include <cstdlib>
#include <cstring>
#include <filesystem>
#include <fstream>
#include <functional>
#include <iterator>
#include <random>
#include <string>
#include <vector>

#include "common/game_state_reset.h"
#include "frontend/high_score_board.h"
#include "platform/timers.h"
#include "sys/backend.h"
#include "sys/profile.h"
#include "sys/profile_manual.h"

namespace {

namespace fs = std::filesystem;

// Runs the profile store through whole starts, saves and restarts, and checks both the values in
// memory and the stored bytes. The store's state is global (Profile, the four high-score tables,
// Timers, the front-end hooks), so each test begins from an emptied null back end and a default
// settings record, and teardown undoes what a test changed. A typical test calls StartGame,
// changes or replaces something, then calls Restart, which clears the memory copies but not the
// back end, so whatever comes back was read from storage. Tests of the real file switch the back
// end themselves and rely on teardown to switch it back.
class ProfileStoreTest : public ::testing::Test {
protected:
    void SetUp() override {
        ResetGameState();
        sys::NullProfileReset();
        Profile.SettingsBlock = SettingsRecord{};
        savedMhz_ = Timers.TscTicksPerMicrosecond;
        // The default detail level is chosen from this speed, so it is pinned: 2000 is above the
        // 1600 threshold and gives level 2 on whatever machine runs the tests.
        Timers.TscTicksPerMicrosecond = 2000;
    }
    void TearDown() override {
        // The null back end comes back first, so that a test which ended early on the real one
        // cannot leave later tests working on a file.
        sys::SetBackend(sys::Backend::Null);
        sys::NullProfileReset();
        ResetProfileStore();
        Profile.SettingsBlock = SettingsRecord{};
        // The hooks outlive the test that set them. One of them writes through a pointer to a
        // test's local variable, so a hook left in place would write to a dead stack frame.
        ProfileFrontEndCalls = ProfileFrontEnd{};
        Timers.TscTicksPerMicrosecond = savedMhz_;
    }

    // Start-up's profile steps: the key made when missing, read, what was unreadable reset.
    static int StartGame() {
        // Must precede the load, which answers -1 when there is no key. An existing key is left as
        // it is, even when it lacks "Directory" and "Server".
        CreateProfileKeyIfMissing();
        // Zero means all was read; otherwise the code names the first value that failed: -1 no
        // key, -2 "Directory" or "Server", -3 "InWindow", -4 "Config" or "ConfigI", -5 "Config2".
        // The load goes on past a failure, so the other values still arrive.
        const int result = LoadSettings();
        if (result != 0) {
            ResetUnreadSettingsToDefaults();
            // The second result is dropped. Callers get the first one, which tells the state the
            // store was found in before the defaults went in.
            LoadSettings();
        }
        return result;
    }
    static int Restart() {
        // The back end is deliberately not reset here: this stands for a new process that finds
        // the values of the last one.
        ResetProfileStore();
        Profile.SettingsBlock = SettingsRecord{};
        return StartGame();
    }
    static std::vector<std::string> StoredNames() {
        std::vector<std::string> names;
        for (const sys::ProfileValue& v : sys::NullProfileValues()) names.push_back(v.name);
        // Sorted so that the expected lists do not depend on the order in which values were added.
        std::sort(names.begin(), names.end());
        return names;
    }
    static std::vector<uint8_t> Stored(const char* name) {
        for (const sys::ProfileValue& v : sys::NullProfileValues())
            if (v.name == name) return v.data;
        // A missing value and a value of no bytes look the same to the caller, so tests that index
        // into the result need the value to be there.
        return {};
    }
    // The plain entries of a table (A and B decoded on a copy).
    static std::vector<HighScoreEntry> Entries(const HighScoreTable& table) {
        // Decoding works in place, and A and B must stay encoded between uses. Decoding the global
        // table here would change the very state the tests are checking.
        std::vector<uint8_t> copy(table.Bytes(), table.Bytes() + kHighScoreTableBytes);
        // The copy carries over the table's own encoded flag, so the same call serves A and B,
        // which are encoded, and C and D, which are plain.
        const HighScoreTable view(copy.data(), table.Encoded());
        DecodeHighScoreTable(view);
        std::vector<HighScoreEntry> out;
        for (int i = 0; i < kHighScoreEntryCount; ++i) out.push_back(view.Get(i));
        return out;
    }
    static std::string Names(const HighScoreTable& table) {
        std::string out;
        for (const HighScoreEntry& e : Entries(table)) out += std::string(e.name.data()) + " ";
        return out;
    }
    // A profile unlike the factory one in every record.
    static void MakeCustomProfile() {
        StartGame();
        Profile.SettingsBlock.difficulty = 2;
        Profile.SettingsBlock.musicVolume = 100;
        Profile.InWindow = 1;
        std::snprintf(Profile.PlayerNickname, sizeof Profile.PlayerNickname, "%s", "NICK");
        StoreProfileText(ProfileText::LastHighScoreName, "NEWCOMER");
        // Row 9 is overwritten and the table sorted again. The factory scores run 5000, 4500, 4000
        // down to 500, so 4200 replaces the 500 and rises to row 2, and the lowest score becomes
        // 1000.
        InsertHighScore(9, "NEWCOMER", 3, 4200, HighScoresA);
        // A failed ASSERT returns from this helper alone; the calling test carries on.
        ASSERT_EQ(SaveSettings(), 0);
        // Goes straight into the stored values and not into Profile, so the address can reach
        // Profile.ServerAddress only through the next load.
        sys::ProfileSetString(&sys::NullProfileValues(), "Server", "lobby.example");
    }

    int savedMhz_ = 0;
};

TEST_F(ProfileStoreTest, TheFirstStartMakesTheKeyAndEndsWithSixValues) {
    EXPECT_EQ(StartGame(), -3);  // made with "Directory" and "Server" only
    EXPECT_EQ(StoredNames(), (std::vector<std::string>{"Config", "Config2", "ConfigI", "Directory",
                                                       "InWindow", "Server"}));
    const std::string cwd = fs::current_path().string();
    std::vector<uint8_t> directory(cwd.begin(), cwd.end());
    // Text values are stored with their terminating zero, so an empty "Server" below is one zero
    // byte and not an empty value.
    directory.push_back(0);
    EXPECT_EQ(Stored("Directory"), directory);
    EXPECT_EQ(Stored("Server"), std::vector<uint8_t>{0});
    EXPECT_EQ(Stored("InWindow"), (std::vector<uint8_t>{0, 0, 0, 0}));
    EXPECT_EQ(Profile.InWindow, 0);
    EXPECT_EQ(Profile.SettingsBlock.difficulty, 1);
    EXPECT_EQ(Profile.SettingsBlock.musicVolume, 64);
    EXPECT_EQ(Profile.SettingsBlock.detailLevel, 2);
    EXPECT_EQ(GetTopScoreA(), 5000);
    EXPECT_EQ(GetLowestScoreA(), 500);
    EXPECT_EQ(GetTopScoreB(), 5000);
    EXPECT_EQ(GetLowestScoreB(), 500);
    EXPECT_STREQ(Profile.ProfileName, "PLAYER");
    EXPECT_NE(std::strstr(Profile.ProfileEmail, "@example.invalid"), nullptr);
    EXPECT_STREQ(Profile.PlayerNickname, "");
    EXPECT_STREQ(Profile.ServerAddress, "");
    // One write for the whole first start: the four values that were missing go in together.
    EXPECT_EQ(sys::NullProfileWriteCount(), 1);

    // Later starts read it all and write nothing.
    EXPECT_EQ(Restart(), 0);
    EXPECT_EQ(sys::NullProfileWriteCount(), 1);
    EXPECT_EQ(GetTopScoreA(), 5000);
    EXPECT_EQ(Profile.SettingsBlock.musicVolume, 64);
}

TEST_F(ProfileStoreTest, EverythingSavedComesBackIntoAFreshStore) {
    MakeCustomProfile();
    EXPECT_EQ(Restart(), 0);
    EXPECT_EQ(Profile.SettingsBlock.difficulty, 2);
    EXPECT_EQ(Profile.SettingsBlock.musicVolume, 100);
    EXPECT_EQ(Profile.InWindow, 1);
    EXPECT_STREQ(Profile.PlayerNickname, "NICK");
    EXPECT_STREQ(Profile.LastHighScoreName, "NEWCOMER");
    EXPECT_STREQ(Profile.ServerAddress, "lobby.example");
    const std::vector<HighScoreEntry> a = Entries(HighScoresA);
    EXPECT_STREQ(a[2].name.data(), "NEWCOMER");
    EXPECT_EQ(a[2].score, 4200);
    EXPECT_EQ(a[2].level, 3);
    EXPECT_EQ(GetLowestScoreA(), 1000);
    // The score went into A, so the lowest score of B is still the factory 500.
    EXPECT_EQ(GetLowestScoreB(), 500);
}

TEST_F(ProfileStoreTest, TheScoreAddendIsReadAndKeptButNeverWritten) {
    StartGame();
    int32_t addend = 0;
    // The addend is optional: a store without it still loads with result 0, and the caller learns
    // of its absence from the false.
    EXPECT_FALSE(StoredScoreAddend(&addend));
    // Little-endian: 0x10 + 0x27 * 256 = 16 + 9984 = 10000.
    const uint8_t value[kScoreAddendBytes] = {0x10, 0x27, 0, 0};
    sys::ProfileSet(&sys::NullProfileValues(), kProfileScoreAddendValue, value, sizeof value);
    EXPECT_EQ(Restart(), 0);
    ASSERT_TRUE(StoredScoreAddend(&addend));
    EXPECT_EQ(addend, 10000);
    ASSERT_EQ(SaveSettings(), 0);
    // The save must carry over a value it does not produce itself, byte for byte.
    EXPECT_EQ(Stored(kProfileScoreAddendValue), std::vector<uint8_t>(value, value + 4));
}

TEST_F(ProfileStoreTest, AnUnreadableValueDefaultsOnlyItsOwnRecord) {
    // One stored value, the code the load gives when it is unreadable, and which of the four
    // groups of data keep their custom contents.
    struct Case {
        const char* value;
        int result;
        bool settingsKept, windowKept, tablesKept, textsKept;
    };
    const Case cases[] = {
        {"Directory", -2, true, true, true, true}, {"Server", -2, true, true, true, true},
        {"InWindow", -3, true, false, true, true}, {"Config", -4, true, true, false, true},
        {"ConfigI", -4, true, true, true, false},  {"Config2", -5, false, true, true, true},
    };
    // A value of the wrong length counts as unreadable just like a missing one, so both rounds
    // expect the same results.
    for (bool lengthen : {false, true}) {
        for (const Case& c : cases) {
            SCOPED_TRACE(std::string(c.value) + (lengthen ? " too long" : " missing"));
            sys::NullProfileReset();
            ResetProfileStore();
            // Built anew for each case, because the starts below write defaults into the store and
            // would spoil the next case.
            MakeCustomProfile();
            if (lengthen)
                ASSERT_TRUE(sys::NullProfileLengthenValue(c.value, 300));
            else
                ASSERT_TRUE(sys::NullProfileRemoveValue(c.value));
            // The first start reports the failure and writes the defaults of the lost record; the
            // second shows that they were stored and that the other records were not overwritten
            // with them.
            for (int start = 0; start < 2; ++start) {
                SCOPED_TRACE(start);
                const int result = Restart();
                // Nothing rewrites "Directory" or "Server" once the key exists, so their -2 comes
                // back on the second start too, while the other four then read cleanly as 0.
                if (start == 0 || std::strcmp(c.value, "Directory") == 0 ||
                    std::strcmp(c.value, "Server") == 0)
                    EXPECT_EQ(result, c.result);
                else
                    EXPECT_EQ(result, 0);
                // Each check tells custom from factory: difficulty 2 against 1, window mode 1
                // against 0, lowest score 1000 against 500, filled texts against empty ones.
                EXPECT_EQ(Profile.SettingsBlock.difficulty, c.settingsKept ? 2 : 1);
                EXPECT_EQ(Profile.InWindow, c.windowKept ? 1 : 0);
                EXPECT_EQ(GetLowestScoreA(), c.tablesKept ? 1000 : 500);
                EXPECT_STREQ(Profile.PlayerNickname, c.textsKept ? "NICK" : "");
                EXPECT_STREQ(Profile.LastHighScoreName, c.textsKept ? "NEWCOMER" : "");
                EXPECT_STREQ(Profile.ServerAddress,
                             std::strcmp(c.value, "Server") == 0 ? "" : "lobby.example");
            }
        }
    }
}

TEST_F(ProfileStoreTest, ALandedFormatFileKeepsItsSettingsAndWindowMode) {
    SettingsRecord old;
    old.difficulty = 0;
    old.highestLevel = 4;
    uint8_t record[kSettingsRecordBytes] = {};
    EncodeSettingsRecord(old, record);
    sys::ProfileValues values;
    // The window mode is a four-byte little-endian number, here 1.
    sys::ProfileSet(&values, "InWindow", "\1\0\0\0", 4);
    sys::ProfileSet(&values, "Config2", record, sizeof record);
    ASSERT_TRUE(sys::ProfileWrite(values));
    // "Config" and "ConfigI" are absent as well, but "Directory" is the first failure and decides
    // the code. The key exists, so it is not made again with its two values.
    EXPECT_EQ(StartGame(), -2);
    EXPECT_EQ(Profile.SettingsBlock.difficulty, 0);
    EXPECT_EQ(Profile.SettingsBlock.highestLevel, 4);
    EXPECT_EQ(Profile.InWindow, 1);
    EXPECT_EQ(GetTopScoreA(), 5000);
    EXPECT_STREQ(Profile.ProfileName, "PLAYER");
    // The two absent records were added with their defaults; "Directory" and "Server" were not, as
    // they belong to the making of the key.
    EXPECT_EQ(StoredNames(),
              (std::vector<std::string>{"Config", "Config2", "ConfigI", "InWindow"}));
}

TEST_F(ProfileStoreTest, TheTransformsAreInvisibleOutsideTheStore) {
    // The byte transform is its own inverse, which is why the same ScrambleRecord call both hides
    // a record and makes it readable in this test.
    for (int b = 0; b < 256; ++b)
        EXPECT_EQ(ScrambleRecordByte(ScrambleRecordByte(static_cast<uint8_t>(b))), b);
    StartGame();
    // Stored Config and ConfigI are scrambled, Config2 is plain.
    std::vector<uint8_t> config = Stored("Config");
    ASSERT_EQ(config.size(), kConfigRecordBytes);
    std::vector<uint8_t> plain = config;
    ScrambleRecord(plain.data(), plain.size());
    EXPECT_NE(plain, config);
    // Table A begins 20 bytes into the record. It is read as not encoded, because the encoding
    // used in memory is taken off before storing; on disk the record scramble is the one transform
    // left.
    const HighScoreTable storedA(plain.data() + 20, false);
    EXPECT_EQ(storedA.Get(0).score, 5000);
    EXPECT_EQ(storedA.Get(9).level, 1);
    std::vector<uint8_t> configI = Stored("ConfigI");
    ASSERT_EQ(configI.size(), kConfigIRecordBytes);
    std::vector<uint8_t> plainI = configI;
    ScrambleRecord(plainI.data(), plainI.size());
    EXPECT_NE(plainI, configI);
    // The profile name lies at offset 480 of the unscrambled record, and a high-score table lies
    // at offset 0.
    EXPECT_STREQ(reinterpret_cast<const char*>(plainI.data() + 480), "PLAYER");
    EXPECT_EQ(HighScoreTable(plainI.data(), false).Get(0).score, 5000);
    uint8_t settings[kSettingsRecordBytes];
    EncodeSettingsRecord(Profile.SettingsBlock, settings);
    EXPECT_EQ(Stored("Config2"), std::vector<uint8_t>(settings, settings + sizeof settings));

    // In memory A and B stay encoded between uses; C and D are plain.
    const std::vector<uint8_t> before(HighScoresA.Bytes(),
                                      HighScoresA.Bytes() + kHighScoreTableBytes);
    // Get returns the bytes as they stand without decoding, so a raw read of A must not show the
    // real score or name.
    EXPECT_NE(HighScoresA.Get(0).score, 5000);
    EXPECT_NE(std::string(HighScoresA.Get(0).name.data()), std::string(storedA.Get(0).name.data()));
    EXPECT_EQ(HighScoresC.Get(0).score, 5000);
    EXPECT_EQ(GetTopScoreA(), 5000);
    // Filling the board has to decode the table and encode it again; the bytes must come out
    // exactly as before, or the next reader would decode garbage.
    FillHighScoreBoardA();
    EXPECT_EQ(std::vector<uint8_t>(HighScoresA.Bytes(), HighScoresA.Bytes() + kHighScoreTableBytes),
              before);
    EXPECT_EQ(Entries(HighScoresA)[0].score, 5000);
    EXPECT_STREQ(Entries(HighScoresA)[0].name.data(), storedA.Get(0).name.data());

    // A round trip of the entry form keeps any name, score and level.
    std::vector<uint8_t> bytes(kHighScoreTableBytes, 0);
    // Marked as encoded so that the encode and decode calls below act on its entries.
    const HighScoreTable t(bytes.data(), true);
    HighScoreEntry e;
    e.score = -7;
    e.level = 32767;
    // Bytes above 127 and control characters must survive as well as letters. The z and the space
    // end the hex escapes, which would otherwise swallow following hex digits. Fifteen bytes are
    // copied, up to the j, leaving out the final k.
    std::memcpy(e.name.data(), "\x01\xFFz\x80 abcdefghijk", 15);
    t.Put(3, e);
    EncodeHighScoreEntry(t, 3);
    EXPECT_NE(t.Get(3).score, -7);
    DecodeHighScoreEntry(t, 3);
    EXPECT_EQ(t.Get(3).score, -7);
    EXPECT_EQ(t.Get(3).level, 32767);
    // Compares the whole name array, including the bytes after the text.
    EXPECT_EQ(t.Get(3).name, e.name);
}

TEST_F(ProfileStoreTest, ANameStartingWithAScrambledZeroReadsAsEmpty) {
    MakeCustomProfile();
    std::vector<uint8_t> configI = Stored("ConfigI");
    ScrambleRecord(configI.data(), configI.size());
    // The stored byte ends up as plain zero: this puts S(0) into the unscrambled record, and
    // scrambling again gives S(S(0)) = 0. The load takes such a zero as an empty name although
    // "EWCOMER" still follows it.
    configI[576] = ScrambleRecordByte(0);  // the last high-score name
    // The nickname already begins with N, so this changes nothing and serves as the control: a
    // text whose stored first byte is not zero loads in full.
    configI[596] = 'N';                    // the nickname keeps its other first byte
    ScrambleRecord(configI.data(), configI.size());
    sys::ProfileSet(&sys::NullProfileValues(), "ConfigI", configI.data(), configI.size());
    EXPECT_EQ(Restart(), 0);
    EXPECT_STREQ(Profile.LastHighScoreName, "");
    EXPECT_STREQ(StoredProfileText(ProfileText::LastHighScoreName), "");
    EXPECT_STREQ(Profile.PlayerNickname, "NICK");
}

TEST_F(ProfileStoreTest, EscapeStaysTheBackKey) {
    StartGame();
    Profile.SettingsBlock.keyCodes[kEscapeKeySlot] = 0x30;
    ASSERT_EQ(SaveSettings(), 0);
    // The key codes start at offset 72 of the record, one byte per slot. The save writes the
    // changed code as given; it is the load that puts Escape back.
    EXPECT_EQ(Stored("Config2")[72 + kEscapeKeySlot], 0x30);
    EXPECT_EQ(Restart(), 0);
    EXPECT_EQ(Profile.SettingsBlock.keyCodes[kEscapeKeySlot], kKeyEscape);
    EXPECT_EQ(kDefaultKeyCodes[kEscapeKeySlot], kKeyEscape);
}

TEST_F(ProfileStoreTest, StoredValuesOutsideTheirRangesTakeTheirDefaults) {
    struct Case {
        // A pointer to member lets one loop set and check a different field in each case.
        int32_t SettingsRecord::*field;
        int32_t stored;
        int32_t loaded;
    };
    // The pairs sit on either side of a limit: music volume 128 stays while 129 becomes 64. A
    // value out of range takes the default and is not clamped to the nearest limit, so 129 does
    // not become 128.
    const Case cases[] = {
        {&SettingsRecord::difficulty, 3, 1},        {&SettingsRecord::difficulty, 2, 2},
        {&SettingsRecord::difficulty, -1, 1},       {&SettingsRecord::resolution, 2, 0},
        {&SettingsRecord::resolution, 1, 1},        {&SettingsRecord::detailLevel, 3, 2},
        {&SettingsRecord::detailLevel, 0, 0},       {&SettingsRecord::musicVolume, 129, 64},
        {&SettingsRecord::musicVolume, 128, 128},   {&SettingsRecord::effectsVolume, 101, 75},
        {&SettingsRecord::effectsVolume, 100, 100}, {&SettingsRecord::musicMode, 3, 0},
        {&SettingsRecord::musicMode, 2, 2},         {&SettingsRecord::highestLevel, 0, 1},
        {&SettingsRecord::highestLevel, 7, 1},      {&SettingsRecord::highestLevel, 6, 6},
        {&SettingsRecord::netSpeed, 12345, 12345},  // checked where it is used
    };
    StartGame();
    for (const Case& c : cases) {
        SCOPED_TRACE(c.stored);
        // The other fields keep their defaults, so the one under test is the sole value that can
        // be out of range.
        SettingsRecord s;
        s.*c.field = c.stored;
        uint8_t record[kSettingsRecordBytes];
        EncodeSettingsRecord(s, record);
        sys::ProfileSet(&sys::NullProfileValues(), "Config2", record, sizeof record);
        // A bad field does not make the record unreadable: the load still answers 0 and corrects
        // the field alone.
        EXPECT_EQ(Restart(), 0);
        EXPECT_EQ(Profile.SettingsBlock.*c.field, c.loaded);
    }
}

TEST_F(ProfileStoreTest, EveryNameAndTextEndsInsideItsField) {
    StartGame();
    // The record holds no zero byte anywhere once unscrambled, so each text runs on into the next
    // field unless the load ends it itself.
    std::vector<uint8_t> configI(kConfigIRecordBytes, 'A');
    ScrambleRecord(configI.data(), configI.size());
    sys::ProfileSet(&sys::NullProfileValues(), "ConfigI", configI.data(), configI.size());
    // Fills the 32-byte address field with no room for a terminating zero.
    const std::string server(32, 'S');
    sys::ProfileSet(&sys::NullProfileValues(), "Server", server.data(), server.size());
    std::vector<uint8_t> config(kConfigRecordBytes, 'B');
    ScrambleRecord(config.data(), config.size());
    sys::ProfileSet(&sys::NullProfileValues(), "Config", config.data(), config.size());
    EXPECT_EQ(Restart(), 0);
    // Each text loses its last byte to the terminating zero: 32-byte fields keep 31 characters,
    // 20-byte fields 19, and 16-byte high-score names 15.
    EXPECT_EQ(std::string(Profile.ProfileName), std::string(31, 'A'));
    EXPECT_EQ(std::string(Profile.ProfileEmail), std::string(31, 'A'));
    EXPECT_EQ(std::string(Profile.PlayerNickname), std::string(19, 'A'));
    EXPECT_EQ(std::string(Profile.LastHighScoreName), std::string(19, 'A'));
    EXPECT_EQ(std::string(Profile.ServerAddress), std::string(31, 'S'));
    EXPECT_EQ(std::string(HighScoresD.Get(9).name.data()), std::string(15, 'A'));
    EXPECT_EQ(std::string(Entries(HighScoresB)[9].name.data()), std::string(15, 'B'));
    FillHighScoreBoardB();  // nothing reads past a field
    EXPECT_EQ(SaveSettings(), 0);

    // A new entry's name is cut to 15 characters; an index outside the table changes nothing.
    InsertHighScore(9, "ABCDEFGHIJKLMNOPQRST", 2, 2000000000, HighScoresC);  // above 0x41414141
    EXPECT_STREQ(HighScoresC.Get(0).name.data(), "ABCDEFGHIJKLMNO");
    const std::vector<uint8_t> before(HighScoresC.Bytes(),
                                      HighScoresC.Bytes() + kHighScoreTableBytes);
    // Rows run from 0 to 9, so 10 and -1 are the nearest indexes outside on either side.
    InsertHighScore(10, "X", 1, 1, HighScoresC);
    InsertHighScore(-1, "X", 1, 1, HighScoresC);
    EXPECT_EQ(std::vector<uint8_t>(HighScoresC.Bytes(), HighScoresC.Bytes() + kHighScoreTableBytes),
              before);
}

TEST_F(ProfileStoreTest, TheFactorySettings) {
    // Makes the key with no values in it, which is write number one; the reset below must add
    // exactly one more.
    ASSERT_TRUE(sys::ProfileWrite({}));
    int unpacked = 0;
    static int* unpackCount;
    // The hook's lambda captures nothing and reaches the counter through this static pointer. It
    // is assigned on its own line, so a repeated run in the same process points at the new local
    // and not at the old one.
    unpackCount = &unpacked;
    ProfileFrontEndCalls.unpackKeyRecords = [] { *unpackCount += 1; };
    ResetSettingsToDefaults();
    EXPECT_EQ(sys::NullProfileWriteCount(), 2);  // written at once
    EXPECT_EQ(unpacked, 1);
    EXPECT_EQ(Profile.SettingsBlock.keyCodes, kDefaultKeyCodes);
    EXPECT_EQ(Profile.SettingsBlock.keyRecords, kDefaultKeyRecords);
    // Each key record is four bytes, so slot 11 begins at byte 44 and slot 12 at byte 48.
    EXPECT_EQ(kDefaultKeyRecords[11 * 4], 1);  // fire 1 on mouse button 1
    EXPECT_EQ(kDefaultKeyRecords[12 * 4], 2);
    const SettingsRecord s = Profile.SettingsBlock;
    EXPECT_EQ(s.difficulty, 1);
    EXPECT_EQ(s.resolution, 0);
    EXPECT_EQ(s.musicVolume, 64);
    EXPECT_EQ(s.effectsVolume, 75);
    EXPECT_EQ(s.musicMode, 0);
    EXPECT_EQ(s.netConnectionType, 1);
    EXPECT_EQ(s.netGameTime, 1);
    EXPECT_EQ(s.netSpeed, 100);
    EXPECT_EQ(s.highestLevel, 1);
    EXPECT_EQ(s.reserved[1], 0);
    EXPECT_EQ(s.netPlayerLimit, 2);
    for (const HighScoreTable* t : {&HighScoresA, &HighScoresB, &HighScoresC, &HighScoresD}) {
        const std::vector<HighScoreEntry> e = Entries(*t);
        for (int i = 0; i < kHighScoreEntryCount; ++i) {
            SCOPED_TRACE(i);
            // Row 0 gives score 5000 and level 5, row 1 gives 4500 and still 5 because 10 / 2 is
            // 5, and row 9 gives 500 and 1.
            EXPECT_EQ(e[i].score, (10 - i) * 500);
            EXPECT_EQ(e[i].level, (11 - i) / 2);
            EXPECT_NE(e[i].name[0], 0);
        }
    }
    EXPECT_EQ(Names(HighScoresA), Names(HighScoresC));
    EXPECT_EQ(Names(HighScoresB), Names(HighScoresD));
    EXPECT_NE(Names(HighScoresA), Names(HighScoresB));
    for (int i = 0; i < kHighScoreEntryCount; ++i) {
        // The factory tables mark their first row as submitted and no other.
        EXPECT_EQ(HighScoresA.Submitted(i), i == 0 ? 1 : 0);
        EXPECT_EQ(HighScoresB.Submitted(i), i == 0 ? 1 : 0);
    }
    // The detail level goes up at 600 and at 1600, each threshold included in the higher level. A
    // speed of 0 gives the lowest level.
    const struct {
        int mhz, detail;
    } speeds[] = {{0, 0}, {599, 0}, {600, 1}, {1599, 1}, {1600, 2}, {3000, 2}};
    for (const auto& c : speeds) {
        Timers.TscTicksPerMicrosecond = c.mhz;
        ResetSettingsToDefaults();
        EXPECT_EQ(Profile.SettingsBlock.detailLevel, c.detail) << c.mhz;
        // Detail level sits at offset 8 of the stored record; the number is little-endian and
        // small, so its first byte holds all of it.
        EXPECT_EQ(Stored("Config2")[8], c.detail);
    }
}

// Entries named A, B, C, ... in order of the scores given; the names in the sorted order.
std::string SortedNames(const std::vector<int32_t>& scores) {
    // A local table without encoding, so sorting it touches none of the global tables.
    std::vector<uint8_t> bytes(kHighScoreTableBytes, 0);
    const HighScoreTable t(bytes.data(), false);
    for (int i = 0; i < kHighScoreEntryCount; ++i) {
        HighScoreEntry e;
        e.score = scores[i];
        // Level and submitted flag both carry the entry's original index, which lets the loop
        // after the sort detect a field that stayed behind when its entry moved.
        e.level = static_cast<int16_t>(i);
        e.submitted = static_cast<uint8_t>(i);
        e.name[0] = static_cast<char>('A' + i);
        t.Put(i, e);
    }
    // Both bounds are inclusive: 0 and 9 cover all ten entries.
    SortHighScores(0, 9, t);
    std::string names;
    for (int i = 0; i < kHighScoreEntryCount; ++i) {
        const HighScoreEntry e = t.Get(i);
        names += e.name[0];
        // Every field moved with its entry.
        EXPECT_EQ(e.level, e.name[0] - 'A');
        EXPECT_EQ(e.submitted, e.name[0] - 'A');
        EXPECT_EQ(e.score, scores[e.name[0] - 'A']);
    }
    return names;
}

// Pins the exact order of ties, which is neither first-come nor reversed: ten equal scores end as
// GFIHJBADCE, and two equal scores in the last rows swap from IJ to JI. Replacing the sort with a
// stable one would fail here. No fixture is needed, since no global state is used.
TEST(HighScoreSortTest, EqualScoresEndInTheOrderTheSortGivesThem) {
    const struct {
        std::vector<int32_t> scores;
        const char* names;
    } cases[] = {
        {{500, 500, 500, 500, 500, 500, 500, 500, 500, 500}, "GFIHJBADCE"},
        {{100, 300, 300, 200, 300, 100, 200, 300, 100, 200}, "EHCBGJDIFA"},
        {{5000, 4500, 4000, 3500, 3000, 2500, 2000, 1500, 1000, 1000}, "ABCDEFGHJI"},
        {{1, 2, 3, 4, 5, 6, 7, 8, 9, 10}, "JIHGFEDCBA"},
        {{700, 700, 900, 100, 700, 900, 100, 700, 900, 100}, "CFIEBHAGJD"},
    };
    for (const auto& c : cases) EXPECT_EQ(SortedNames(c.scores), c.names);

    // A fixed seed gives the same sequence on each run, so a failure can be repeated.
    std::mt19937 random(7);
    // With just four possible scores for ten entries, ties occur in each round. Odd rounds use 0
    // to 3, even rounds 0 down to -3000000, so negative scores are ordered as well.
    for (int round = 0; round < 300; ++round) {
        std::vector<int32_t> scores;
        for (int i = 0; i < kHighScoreEntryCount; ++i)
            scores.push_back(static_cast<int32_t>(random() % 4) * (round % 2 ? 1 : -1000000));
        const std::string names = SortedNames(scores);
        std::string letters = names;
        std::sort(letters.begin(), letters.end());
        // Shows that no entry was lost or doubled. It has to hold before the letters are used as
        // indexes into the scores below.
        ASSERT_EQ(letters, "ABCDEFGHIJ");
        for (size_t i = 1; i < names.size(); ++i)
            ASSERT_GE(scores[names[i - 1] - 'A'], scores[names[i] - 'A']);
    }
}

TEST_F(ProfileStoreTest, ANewScoreEqualToAnOtherEndsNextToIt) {
    StartGame();
    // The caller sets the flag of row 9 before inserting there; the insertion leaves it alone and
    // the sort then carries it along with the new entry.
    HighScoresA.SetSubmitted(9, 0);
    // Replaces the 500 in row 9, which leaves two scores of 1000 at the bottom. Either order of
    // the two is accepted here, as it depends on how the sort treats ties.
    InsertHighScore(9, "TIE", 2, 1000, HighScoresA);
    const std::vector<HighScoreEntry> a = Entries(HighScoresA);
    for (size_t i = 1; i < a.size(); ++i) EXPECT_GE(a[i - 1].score, a[i].score);
    EXPECT_EQ(a[8].score, 1000);
    EXPECT_EQ(a[9].score, 1000);
    EXPECT_TRUE(std::strcmp(a[8].name.data(), "TIE") == 0 ||
                std::strcmp(a[9].name.data(), "TIE") == 0);
    EXPECT_EQ(GetLowestScoreA(), 1000);
    InsertHighScore(9, "BEST", 6, 6000, HighScoresA);
    EXPECT_EQ(GetTopScoreA(), 6000);
    EXPECT_STREQ(Entries(HighScoresA)[0].name.data(), "BEST");
    // BEST moves from row 9 to row 0 with its flag of 0, pushing the former top entry and its flag
    // of 1 down to row 1.
    EXPECT_EQ(HighScoresA.Submitted(0), 0);  // the flag the caller set moves with it
    EXPECT_EQ(HighScoresA.Submitted(1), 1);
    EXPECT_EQ(GetTopScoreB(), 5000);
}

TEST_F(ProfileStoreTest, TheBoardGetsTheTenRowsInOrder) {
    StartGame();
    InsertHighScore(9, "NEWCOMER", 3, 4200, HighScoresB);
    InsertHighScore(9, "SERVER", 4, 9000, HighScoresD);
    // Connects the store to the real board, so the rows checked below have passed through the same
    // hook the fill functions call.
    ProfileFrontEndCalls.setBoardRow = HighScoreBoard::SetEntry;
    const struct {
        void (*fill)();
        const HighScoreTable* table;
    } boards[] = {{FillHighScoreBoardA, &HighScoresA},
                  {FillHighScoreBoardB, &HighScoresB},
                  {FillHighScoreBoardC, &HighScoresC},
                  {FillHighScoreBoardD, &HighScoresD}};
    for (const auto& b : boards) {
        // Emptied before each fill, so that rows left by the previous table cannot make a fill
        // that does nothing pass.
        ResetHighScoreBoardState();
        b.fill();
        const std::vector<HighScoreEntry> e = Entries(*b.table);
        for (size_t i = 0; i < e.size(); ++i) {
            SCOPED_TRACE(i);
            // Compared with entries decoded on a copy: for A and B this also shows that the board
            // received readable names and not encoded bytes.
            EXPECT_STREQ(ScoreBoard.rows[i].name.data(), e[i].name.data());
            EXPECT_EQ(ScoreBoard.rows[i].level, e[i].level);
            EXPECT_EQ(ScoreBoard.rows[i].score, e[i].score);
        }
    }
    FillHighScoreBoardB();
    EXPECT_STREQ(ScoreBoard.rows[2].name.data(), "NEWCOMER");
    FillHighScoreBoardD();
    EXPECT_STREQ(ScoreBoard.rows[0].name.data(), "SERVER");
    EXPECT_EQ(ScoreBoard.rows[0].score, 9000);
}

TEST_F(ProfileStoreTest, SavingReadsThePagesBackInTheirOrderFirst) {
    StartGame();
    // Static, so that the lambda can reach it without a capture; cleared below because it keeps
    // its contents if the test is repeated in one process.
    static std::vector<int> pages;
    pages.clear();
    ProfileFrontEndCalls.readSettingsPage = [](int page) {
        pages.push_back(page);
        // Changes a setting in the middle of the save. Finding 0 in the stored record afterwards
        // proves that the pages are read before the record is encoded.
        if (page == 3) Profile.SettingsBlock.difficulty = 0;
    };
    std::snprintf(Profile.PlayerNickname, sizeof Profile.PlayerNickname, "%s", "ROVER");
    ASSERT_EQ(SaveSettings(), 0);
    EXPECT_EQ(pages, (std::vector<int>{1, 3, 5, 2, 4}));
    EXPECT_EQ(DecodeSettingsRecord(Stored("Config2").data()).difficulty, 0);
    EXPECT_STREQ(StoredProfileText(ProfileText::Nickname), "ROVER");
}

TEST_F(ProfileStoreTest, FailuresAreSaidOnceAndTheGameRunsOnFactorySettings) {
    // No key: nothing is written and nothing made behind the player's back.
    EXPECT_EQ(LoadSettings(), -1);
    ::testing::internal::CaptureStderr();
    // With no key the save answers -1 quietly and does not create one; creating is left to
    // start-up.
    EXPECT_EQ(SaveSettings(), -1);
    EXPECT_EQ(::testing::internal::GetCapturedStderr(), "");
    EXPECT_FALSE(sys::NullProfileExists());

    // A key that cannot be made: one line, then factory settings that hold for the run.
    sys::NullProfileFailCreate(true);
    ::testing::internal::CaptureStderr();
    // The key is still absent after the failed creation, so the load gives -1 and the defaults
    // live in memory alone.
    EXPECT_EQ(StartGame(), -1);
    const std::string said = ::testing::internal::GetCapturedStderr();
    EXPECT_NE(said.find("no profile could be made"), std::string::npos) << said;
    // StartGame loads twice, yet the failure may be reported once: the single newline shows that
    // the second load adds no line.
    EXPECT_EQ(std::count(said.begin(), said.end(), '\n'), 1);
    EXPECT_FALSE(sys::NullProfileExists());
    EXPECT_EQ(Profile.SettingsBlock.difficulty, 1);
    EXPECT_EQ(GetTopScoreA(), 5000);
    EXPECT_STREQ(Profile.ProfileName, "PLAYER");

    // A key that cannot be written: the answer is -1 and stderr says so.
    sys::NullProfileFailCreate(false);
    // Creation works again, so this is an ordinary first start that finds "InWindow" missing.
    EXPECT_EQ(Restart(), -3);
    sys::NullProfileFailWrite(true);
    ::testing::internal::CaptureStderr();
    EXPECT_EQ(SaveSettings(), -1);
    const std::string written = ::testing::internal::GetCapturedStderr();
    EXPECT_NE(written.find("could not be written"), std::string::npos) << written;
}

TEST_F(ProfileStoreTest, TheRecordKeepsEveryFieldAtItsOffset) {
    SettingsRecord s;
    s.difficulty = 2;
    s.netLevel = -7;
    s.reserved = {1, 2, 3, 4};
    s.highestLevel = 6;
    s.keyCodes[19] = 0x0F;
    s.keyRecords[79] = 0xAB;
    s.netPlayerLimit = 0x01020304;
    uint8_t bytes[kSettingsRecordBytes] = {};
    EncodeSettingsRecord(s, bytes);
    EXPECT_EQ(bytes[0], 2);
    // Negative numbers are stored as little-endian two's complement: -7 is 0xFFFFFFF9, so byte 48
    // is 0xF9 and byte 51 is 0xFF.
    EXPECT_EQ(bytes[48], 0xF9);
    EXPECT_EQ(bytes[51], 0xFF);
    // The four reserved numbers take four bytes each from offset 52, so the last of them starts at
    // 52 + 3 * 4 = 64.
    EXPECT_EQ(bytes[52], 1);
    EXPECT_EQ(bytes[64], 4);
    EXPECT_EQ(bytes[68], 6);
    // Twenty key codes fill bytes 72 to 91, and the eighty key record bytes follow from 92 to 171.
    // Moving any field would make existing profiles load wrongly.
    EXPECT_EQ(bytes[91], 0x0F);
    EXPECT_EQ(bytes[171], 0xAB);
    // 0x01020304 is stored lowest byte first, 4 at 172 and 1 at 175, which ends the record at 176
    // bytes.
    EXPECT_EQ(bytes[172], 4);
    EXPECT_EQ(bytes[175], 1);
    const SettingsRecord back = DecodeSettingsRecord(bytes);
    EXPECT_EQ(back.netLevel, -7);
    EXPECT_EQ(back.reserved, s.reserved);
    EXPECT_EQ(back.keyRecords, s.keyRecords);
    EXPECT_EQ(back.netPlayerLimit, s.netPlayerLimit);
}

// ParseProfile accepts a store whole or not at all. Reading the real file is more lenient and
// keeps the values that lie before the damage.
TEST_F(ProfileStoreTest, TheFileFormatRefusesEveryMalformedStore) {
    sys::ProfileValues values;
    ASSERT_TRUE(sys::ProfileSet(&values, "InWindow", "\1\0\0\0", 4));
    ASSERT_TRUE(sys::ProfileSet(&values, "Config2", "abc", 3));
    const std::vector<uint8_t> good = sys::EncodeProfile(values);
    sys::ProfileValues parsed;
    ASSERT_TRUE(sys::ParseProfile(good.data(), good.size(), &parsed));
    ASSERT_EQ(parsed.size(), 2u);
    EXPECT_EQ(parsed[1].name, "Config2");
    EXPECT_EQ(parsed[1].data, (std::vector<uint8_t>{'a', 'b', 'c'}));

    std::vector<std::vector<uint8_t>> bad;
    // Each possible truncation is tried, from no bytes at all to one byte short.
    for (size_t cut = 0; cut < good.size(); ++cut)
        bad.emplace_back(good.begin(), good.begin() + cut);
    std::vector<uint8_t> trailing = good;
    trailing.push_back(0);
    bad.push_back(trailing);
    std::vector<uint8_t> magic = good;
    magic[0] = 'X';
    bad.push_back(magic);
    std::vector<uint8_t> count = good;
    count[10] = 200;
    bad.push_back(count);
    // EncodeProfile does not check what it is given, so it can build the stores the parser has to
    // refuse: a repeated name, an empty name, and a name with a zero byte inside.
    bad.push_back(sys::EncodeProfile({{"A", {1}}, {"A", {2}}}));
    bad.push_back(sys::EncodeProfile({{"", {1}}}));
    bad.push_back(sys::EncodeProfile({{std::string("A\0B", 3), {1}}}));
    std::vector<uint8_t> size = good;
    size[21] = 0xFF;  // the first value claims more bytes than follow
    bad.push_back(size);
    for (const auto& bytes : bad) {
        EXPECT_FALSE(sys::ParseProfile(bytes.data(), bytes.size(), &parsed)) << bytes.size();
        // A refusal must also empty the output. On the first round it still holds the two values
        // parsed above, which a caller could otherwise mistake for the result.
        EXPECT_TRUE(parsed.empty());
    }
}

TEST_F(ProfileStoreTest, TheFileIsTheUsersAloneAndReplacedWhole) {
    // The process id keeps test runs going on at the same time out of each other's folders.
    const fs::path dir = fs::temp_directory_path() / ("qf_profile_" + std::to_string(getpid()));
    fs::remove_all(dir);
    // The profile path is built from this variable, so it is set before the real back end is used;
    // otherwise the test would work on the user's own profile.
    ASSERT_EQ(setenv("XDG_CONFIG_HOME", dir.c_str(), 1), 0);
    sys::SetBackend(sys::Backend::Real);
    EXPECT_EQ(StartGame(), -3);
    const fs::path file = dir / "quillfray2" / "profile";
    ASSERT_EQ(sys::ProfileFilePath(), file.string());
    struct stat st {};
    ASSERT_EQ(stat(file.c_str(), &st), 0);
    // Readable and writable by the owner, with no access for group or others.
    EXPECT_EQ(st.st_mode & 0777, 0600u);
    // No temporary file may stay beside the profile once a write has finished.
    EXPECT_FALSE(fs::exists(dir / "quillfray2" / "profile.tmp"));

    // A value of another version survives the game's writes.
    sys::ProfileValues values;
    ASSERT_TRUE(sys::ProfileRead(&values));
    EXPECT_EQ(values.size(), 6u);
    // Added after the game's six values and therefore stored last, which the truncation further
    // down relies on.
    sys::ProfileSetString(&values, "Lobby", "kept");
    ASSERT_TRUE(sys::ProfileWrite(values));
    Profile.SettingsBlock.difficulty = 2;
    ASSERT_EQ(SaveSettings(), 0);
    Profile.SettingsBlock = SettingsRecord{};
    EXPECT_EQ(Restart(), 0);
    EXPECT_EQ(Profile.SettingsBlock.difficulty, 2);
    ASSERT_TRUE(sys::ProfileRead(&values));
    char lobby[8] = {};
    EXPECT_TRUE(sys::ProfileQuery(values, "Lobby", lobby, sizeof lobby));
    EXPECT_STREQ(lobby, "kept");

    // A file damaged at its end loses only what lies there; the rest is rewritten.
    const std::vector<uint8_t> whole = sys::EncodeProfile(values);
    std::ofstream(file, std::ios::binary | std::ios::trunc)
        .write(reinterpret_cast<const char*>(whole.data()),
               static_cast<std::streamsize>(whole.size() - 2));
    // Two bytes cut from the end fall inside "Lobby", so the six values the load asks for are
    // complete and it answers 0.
    EXPECT_EQ(Restart(), 0);  // only "Lobby", written last, is lost
    EXPECT_EQ(Profile.SettingsBlock.difficulty, 2);
    // A file that is not a profile is put aside and replaced by the factory settings.
    std::ofstream(file, std::ios::binary | std::ios::trunc) << "not a profile";
    // None of the content could be read, so "Directory" is the first value to fail and gives -2.
    EXPECT_EQ(Restart(), -2);
    EXPECT_EQ(Profile.SettingsBlock.difficulty, 1);
    std::ifstream bad(sys::ProfileBadFilePath(file.string()));
    EXPECT_EQ(std::string(std::istreambuf_iterator<char>(bad), {}), "not a profile");
    ASSERT_TRUE(sys::ProfileRead(&values));
    EXPECT_EQ(values.size(), 4u);  // "Directory" and "Server" are the installer's
    fs::remove_all(dir);
    unsetenv("XDG_CONFIG_HOME");
}

// What a start and a save on the real store said on stderr, in a child process with a bound
// of its own: a start that hangs is killed, reported, and the test goes on.
struct ChildStart {
    // True when the child exited by itself. It stays false when a signal ended it, when the
    // deadline passed, or when the pipe or the fork failed.
    bool ended = false;
    // 0 when the child ended on factory settings, 3 when it did not, kCannotDropRoot when it could
    // not change user, and 128 plus the signal number when it was killed: an alarm, signal 14,
    // gives 142. It stays -1 when no status was taken.
    int exitCode = -1;
    std::string said;
};
constexpr int kCannotDropRoot = 4;
// Shorter than the parent's 30 seconds, so a hanging child is normally ended by its own alarm and
// the parent can still report the signal.
constexpr unsigned kChildBoundSeconds = 20;
constexpr uid_t kNobody = 65534;

// Forks, so that a start which blocks or changes user cannot harm the test process. The child
// inherits the selected back end and the environment, runs the same steps as StartGame followed by
// a save, and the parent collects its stderr through a pipe.
ChildStart StartGameInAChild(bool asAnotherUser) {
    int fds[2];
    ChildStart result;
    if (pipe(fds) != 0) return result;
    const pid_t pid = fork();
    if (pid == 0) {
        dup2(fds[1], 2);
        close(fds[0]);
        close(fds[1]);
        alarm(kChildBoundSeconds);
        // A privileged user reads whatever the permission bits say: the read is tried as one
        // who may not.
        if (asAnotherUser && geteuid() == 0 && (setgid(kNobody) != 0 || setuid(kNobody) != 0))
            _exit(kCannotDropRoot);
        CreateProfileKeyIfMissing();
        if (LoadSettings() != 0) {
            ResetUnreadSettingsToDefaults();
            LoadSettings();
        }
        SaveSettings();
        const bool factory = Profile.SettingsBlock.difficulty == 1 && GetTopScoreA() == 5000;
        std::fprintf(stderr, "went on\n");
        std::fflush(stderr);
        // _exit skips the exit handlers and stdio buffers inherited from the test process, whose
        // output might otherwise appear twice.
        _exit(factory ? 0 : 3);
    }
    // The parent has to close its write end: while any copy of it is open, read never reports the
    // end of the child's output.
    close(fds[1]);
    if (pid < 0) {
        close(fds[0]);
        return result;
    }
    // One deadline for both loops below, reading the output and waiting for the exit.
    const auto deadline = std::chrono::steady_clock::now() + std::chrono::seconds(30);
    for (;;) {
        pollfd p{fds[0], POLLIN, 0};
        // The 200 ms limit lets the deadline be checked even when the child says nothing. A closed
        // pipe also wakes poll; read then returns 0 and ends the loop.
        if (poll(&p, 1, 200) > 0) {
            char buf[512];
            const ssize_t n = read(fds[0], buf, sizeof buf);
            if (n <= 0) break;
            result.said.append(buf, static_cast<size_t>(n));
        }
        if (std::chrono::steady_clock::now() > deadline) break;
    }
    close(fds[0]);
    int status = 0;
    // The end of the output does not yet mean that the child has exited, so its status is polled
    // without blocking, again up to the deadline.
    while (waitpid(pid, &status, WNOHANG) == 0) {
        if (std::chrono::steady_clock::now() > deadline) {
            kill(pid, SIGKILL);
            // After SIGKILL a blocking wait is short, and it keeps the child from staying behind
            // as a zombie.
            waitpid(pid, &status, 0);
            return result;
        }
        usleep(10000);
    }
    result.ended = WIFEXITED(status);
    result.exitCode = WIFEXITED(status) ? WEXITSTATUS(status) : 128 + WTERMSIG(status);
    return result;
}

// Counts occurrences, so two on the same line count twice; the tests use it with texts expected
// once in a message.
size_t LinesHolding(const std::string& text, const std::string& what) {
    size_t n = 0;
    for (size_t at = text.find(what); at != std::string::npos; at = text.find(what, at + 1)) n += 1;
    return n;
}

// Whatever a user puts where the profile lives: one line says what became of it, and the game
// goes on (on the factory settings, where nothing could be read), the start never waiting.
TEST_F(ProfileStoreTest, AnythingAtTheProfilesPlaceGetsOneLineAndTheGameGoesOn) {
    const fs::path dir =
        fs::temp_directory_path() / ("qf_profile_place_" + std::to_string(getpid()));
    const fs::path folder = dir / "quillfray2";
    const fs::path file = folder / "profile";
    sys::ProfileValues values;
    sys::ProfileSetString(&values, "Directory", "/games");
    sys::ProfileSetString(&values, "Server", "");
    // "Config2" has its right length of 176, but each number in it reads as 0x07070707, so
    // difficulty is out of range and falls back to 1. The child's check for factory settings thus
    // holds even where this record can be read.
    sys::ProfileSet(&values, "Config2", std::vector<uint8_t>(176, 7).data(), 176);
    const std::vector<uint8_t> whole = sys::EncodeProfile(values);
    const auto write = [&](const std::vector<uint8_t>& bytes) {
        std::ofstream(file, std::ios::binary)
            .write(reinterpret_cast<const char*>(bytes.data()),
                   static_cast<std::streamsize>(bytes.size()));
    };
    // How to put the object in place, whether the child must give up root to meet the obstacle,
    // and the text its one message must contain.
    struct Case {
        const char* name;
        std::function<void()> make;
        bool asAnotherUser;
        std::string line;
    };
    const Case cases[] = {
        {"a named pipe", [&] { ASSERT_EQ(mkfifo(file.c_str(), 0600), 0); }, false,
         "cannot be read (it is not a plain file); the game runs on the factory settings"},
        {"a folder", [&] { fs::create_directories(file); }, false,
         "cannot be read (it is a folder)"},
        {"a file it may not read",
         [&] {
             // Written first, because without permissions the file could no longer be opened for
             // writing by an ordinary user.
             write(whole);
             fs::permissions(file, fs::perms::none);
         },
         true, "cannot be read (Permission denied)"},
        {"a damaged profile", [&] { write(std::vector<uint8_t>(whole.begin(), whole.end() - 3)); },
         false, "is damaged; only the values before the damage were read"},
        {"a file that is not a profile",
         [&] {
             write({'h', 'i', '\n'});
         },
         false, "was not a profile; it was moved aside to " + file.string() + ".bad"},
    };
    ASSERT_EQ(setenv("XDG_CONFIG_HOME", dir.c_str(), 1), 0);
    sys::SetBackend(sys::Backend::Real);
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        fs::remove_all(dir);
        fs::create_directories(folder);
        // Open to the other user the child may run as; the game makes them private.
        for (const fs::path& p : {dir, folder})
            fs::permissions(p, fs::perms::owner_all | fs::perms::others_exec,
                            fs::perm_options::replace);
        c.make();
        const ChildStart start = StartGameInAChild(c.asAnotherUser);
        // Tested before the checks on the result, as this child exited normally but never tried
        // the start. The other cases still run.
        if (start.exitCode == kCannotDropRoot) {
            std::printf("skipped %s: cannot run the read as another user\n", c.name);
            continue;
        }
        ASSERT_TRUE(start.ended) << "the start hung or was killed:\n" << start.said;
        EXPECT_EQ(start.exitCode, 0) << start.said;
        // The program's prefix may appear once in the whole output, though the child loads twice
        // and saves once; the next check then makes sure that it is the expected message.
        EXPECT_EQ(LinesHolding(start.said, "quillfray2:"), 1u) << start.said;
        EXPECT_EQ(LinesHolding(start.said, c.line), 1u) << start.said;
        EXPECT_EQ(LinesHolding(start.said, "went on"), 1u) << start.said;
    }
    // The pipe and the folder are left as they were; the foreign file kept beside the profile.
    fs::remove_all(dir);
    fs::create_directories(folder);
    ASSERT_EQ(mkfifo(file.c_str(), 0600), 0);
    ASSERT_TRUE(StartGameInAChild(false).ended);
    struct stat st {};
    // lstat looks at the entry itself without opening it, so the check cannot block on the pipe. A
    // save that replaced the pipe with a plain file would show up here.
    ASSERT_EQ(lstat(file.c_str(), &st), 0);
    EXPECT_TRUE(S_ISFIFO(st.st_mode));
    fs::remove_all(dir);
    unsetenv("XDG_CONFIG_HOME");
}

}  // namespace
