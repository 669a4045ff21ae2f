// qftool profile: set, remove and dump on a file, through the store's own code.
#include "qftool/profile_tool.h"

#include <gtest/gtest.h>
#include <unistd.h>

#include <filesystem>
#include <fstream>
#include <string>
#include <vector>

#include "platform/profile_store.h"
#include "sys/profile.h"

namespace {

namespace fs = std::filesystem;

// Runs the profile command in-process on a file in a scratch directory and checks the result
// through the exit status, the text dump and the store's own functions. The tests build the file
// with set commands or by writing values taken from the store, then read it back with Dump and
// look for lines in the text. The store is global to the process, so a test that fills it resets
// it before the tool runs again. The last test damages encoded bytes by hand and compares the
// exact message.
int RunTool(std::vector<std::string> args) {
    std::vector<char*> argv;
    // The pointers lead into the strings of args, which is held by value and so outlives the call.
    // No null pointer closes argv, so the command has to go by argc, and its first word is the
    // subcommand rather than a program name.
    for (std::string& a : args) argv.push_back(a.data());
    return qftool::ProfileCommand(static_cast<int>(argv.size()), argv.data());
}

// The newline in the search keeps "values 4" from matching "values 40". The start is not anchored,
// so a match may begin in the middle of a line.
bool Has(const std::string& text, const std::string& line) {
    return text.find(line + "\n") != std::string::npos;
}

class ProfileToolTest : public ::testing::Test {
protected:
    void SetUp() override {
        // The process id keeps test processes that run at the same time out of each other's
        // directory.
        dir_ = fs::temp_directory_path() / ("qf_profile_tool_" + std::to_string(getpid()));
        fs::remove_all(dir_);
        fs::create_directories(dir_);
        // Only the path is formed here; the first set command or write has to create the file.
        file_ = (dir_ / "profile").string();
    }
    void TearDown() override { fs::remove_all(dir_); }
    std::string Dump() {
        std::string text, error;
        // EXPECT and not ASSERT, because a fatal assertion cannot be used in a function that
        // returns a value.
        EXPECT_TRUE(qftool::DescribeProfileFile(file_, &text, &error)) << error;
        return text;
    }
    fs::path dir_;
    std::string file_;
};

TEST_F(ProfileToolTest, SetMakesTheFileAndKeepsEveryOtherValue) {
    ASSERT_EQ(RunTool({"set", file_, "Server", "lobby.example.org"}), 0);
    ASSERT_EQ(RunTool({"set", file_, "--number", "InWindow", "1"}), 0);
    ASSERT_EQ(RunTool({"set", file_, "--hex", "Lobby", "00ff10"}), 0);
    ASSERT_EQ(RunTool({"set", file_, "musicVolume", "100"}), 0);  // a settings field
    ASSERT_EQ(RunTool({"set", file_, "difficulty", "2"}), 0);
    const std::string text = Dump();
    // Five set commands give four values: musicVolume and difficulty are fields inside one shared
    // settings value, beside Server, InWindow and Lobby.
    EXPECT_TRUE(Has(text, "values 4")) << text;
    // The size counts the terminator: 17 characters and one zero byte make 18.
    EXPECT_TRUE(Has(text, "value Server 18 \"lobby.example.org\"")) << text;
    // A number is stored as four bytes, lowest first, so 1 becomes 01 00 00 00.
    EXPECT_TRUE(Has(text, "value InWindow 4 1 (01000000)")) << text;
    EXPECT_TRUE(Has(text, "value Lobby 3 00FF10")) << text;
    EXPECT_TRUE(Has(text, "setting musicVolume 100")) << text;
    EXPECT_TRUE(Has(text, "setting difficulty 2")) << text;
    EXPECT_TRUE(Has(text, "setting effectsVolume 75")) << text;  // the rest from the factory
    EXPECT_EQ(text.find("table "), std::string::npos);           // no tables stored yet

    ASSERT_EQ(RunTool({"remove", file_, "Lobby"}), 0);
    // Removing a name that is no longer there is an error, not a silent success.
    EXPECT_NE(RunTool({"remove", file_, "Lobby"}), 0);
    EXPECT_TRUE(Has(Dump(), "values 3"));

    struct Bad {
        std::vector<std::string> args;
    };
    // Each row must be refused. 0x100000000 is 2^32, one more than four bytes hold; "0g" has a
    // character that is no hex digit, and "123" leaves half a byte.
    const Bad bad[] = {
        {{"set", file_, "Server", std::string(32, 's')}},  // no room for the terminator
        {{"set", file_, "difficulty", "two"}},
        {{"set", file_, "--number", "InWindow", "0x100000000"}},
        {{"set", file_, "--hex", "Lobby", "0g"}},
        {{"set", file_, "--hex", "Lobby", "123"}},
        {{"set", file_, "--text", "Lobby", "x"}},
        {{"set", file_, std::string(33, 'n'), "x"}},
        {{"dump", file_, "extra"}},
        {{"dump", (dir_ / "none").string()}},
    };
    for (const Bad& b : bad) {
        SCOPED_TRACE(b.args.back());
        EXPECT_NE(RunTool(b.args), 0);
    }
    // The count is still the one after the removal, so no refused command added or dropped a
    // value.
    EXPECT_TRUE(Has(Dump(), "values 3"));
}

TEST_F(ProfileToolTest, TheScoreAddendIsANumberAndTheDumpNeverShowsIt) {
    ASSERT_EQ(RunTool({"set", file_, "Server", "127.0.0.1:4000"}), 0);
    // No --number is given, yet the dump below reports 4 bytes: the command picks the type from
    // this name.
    ASSERT_EQ(RunTool({"set", file_, "ScoreAddend", "987654"}), 0);
    const std::string text = Dump();
    EXPECT_TRUE(Has(text, "value ScoreAddend 4 (not shown)")) << text;
    EXPECT_EQ(text.find("987654"), std::string::npos) << text;
    // 987654 is 0xF1206, which is stored lowest byte first as 06 12 0F 00.
    EXPECT_EQ(text.find("06120F00"), std::string::npos) << text;  // nor as hex

    sys::ProfileValues values;
    ASSERT_TRUE(sys::ProfileReadFile(file_, &values));
    // Starts from an empty store, so the addend read below can only come from the file.
    ResetProfileStore();
    ReadSettingsValues(values);
    int32_t addend = 0;
    EXPECT_TRUE(StoredScoreAddend(&addend));
    EXPECT_EQ(addend, 987654);
    ResetProfileStore();
    EXPECT_NE(RunTool({"set", file_, "ScoreAddend", "many"}), 0);
}

TEST_F(ProfileToolTest, DumpDecodesTheTablesAndTextsAsTheGameReadsThem) {
    ResetProfileStore();
    ResetSettingsToDefaults();  // the records, without a key to write them to
    // Offered at row 9, the score of 4200 is sorted up to row 2 of table B, where the dump below
    // expects it.
    InsertHighScore(9, "NEWCOMER", 3, 4200, HighScoresB);
    StoreProfileText(ProfileText::Nickname, "NICK");
    sys::ProfileValues values;
    ASSERT_TRUE(StoreSettingsValues(&values));
    // The values are already copied out. Emptying the store before the dump proves that the tables
    // are decoded from the file and not from memory.
    ResetProfileStore();
    ASSERT_TRUE(sys::ProfileWriteFile(file_, values));
    const std::string text = Dump();
    EXPECT_TRUE(Has(text, "values 4")) << text;
    EXPECT_TRUE(Has(text, "table A 0 5000 5 1 ACE")) << text;
    EXPECT_TRUE(Has(text, "table B 2 4200 3 0 NEWCOMER")) << text;
    EXPECT_TRUE(Has(text, "table D 9 500 1 0 BISCUIT")) << text;
    EXPECT_TRUE(Has(text, "text nickname NICK")) << text;
    EXPECT_TRUE(Has(text, "text email player@example.invalid")) << text;
    EXPECT_TRUE(Has(text, "setting keyCodes CBCDC8D01C01301910111201020203040506070F")) << text;
    // The tool leaves the store as it found it.
    EXPECT_EQ(HighScoresA.Get(0).score, 0);
}

TEST_F(ProfileToolTest, EntryWritesARowOfALocalTableSortedAsTheGameDoes) {
    // Without the tables there is nothing to change.
    ASSERT_EQ(RunTool({"set", file_, "difficulty", "1"}), 0);
    EXPECT_NE(RunTool({"entry", file_, "B", "9", "10", "1", "LOW"}), 0);

    ResetProfileStore();
    ResetSettingsToDefaults();
    sys::ProfileValues values;
    ASSERT_TRUE(StoreSettingsValues(&values));
    ResetProfileStore();
    ASSERT_TRUE(sys::ProfileWriteFile(file_, values));
    // A score of 0 stays in the last row, while the 4700 of the next command climbs from row 9 to
    // row 1, just under the 5000 in row 0.
    ASSERT_EQ(RunTool({"entry", file_, "B", "9", "0", "1", "NOBODY"}), 0);
    ASSERT_EQ(RunTool({"entry", file_, "A", "9", "4700", "2", "SECOND"}), 0);
    const std::string text = Dump();
    EXPECT_TRUE(Has(text, "table B 9 0 1 0 NOBODY")) << text;
    EXPECT_TRUE(Has(text, "table A 1 4700 2 0 SECOND")) << text;
    EXPECT_TRUE(Has(text, "setting difficulty 1")) << text;  // the other values kept

    // The first list spells out its type because the loop cannot deduce an element type from bare
    // braces. Row 10 is one past the last row, 9, and the final list lacks the name.
    for (const std::vector<std::string>& bad :
         {std::vector<std::string>{"entry", file_, "C", "9", "0", "1", "X"},
          {"entry", file_, "B", "10", "0", "1", "X"},
          {"entry", file_, "B", "9", "many", "1", "X"},
          {"entry", file_, "B", "9", "0", "70000", "X"},
          {"entry", file_, "B", "9", "0", "1"}})
        EXPECT_NE(RunTool(bad), 0);
    EXPECT_EQ(HighScoresB.Get(9).score, 0);  // the store left as it was found
}

}  // namespace

namespace {

// A damaged profile is named as damaged, with the byte where the game's reading stops and
// why; dump shows what the game keeps and fails.
TEST_F(ProfileToolTest, DumpSaysWhereADamagedProfileStops) {
    sys::ProfileValues values;
    sys::ProfileSetString(&values, "Server", "127.0.0.1");
    sys::ProfileSetString(&values, "Lobby", "x");
    const std::vector<uint8_t> whole = sys::EncodeProfile(values);
    // "QFPROFILE1" and the count: the first value at 12, its name of 6 and size; the second
    // at 12 + 1 + 6 + 4 + 10 = 33.
    auto cut = [&](size_t keep) {
        // The whole file has 33 + 1 + 5 + 4 + 2 = 45 bytes. Keeping 44 loses the last byte of
        // Lobby, 15 stops two letters into the first name, and 11 leaves one of the two count
        // bytes.
        return std::vector<uint8_t>(whole.begin(), whole.begin() + keep);
    };
    std::vector<uint8_t> trailing = whole;
    trailing.insert(trailing.end(), {1, 2, 3});
    std::vector<uint8_t> huge = whole;
    // Bytes 39 and 40 are the low half of the four-byte size. Setting both to FF turns 2 into
    // 65535, above the limit of 4096, and that is reported rather than the missing bytes.
    huge[33 + 1 + 5] = 0xFF;  // the second value's size, low byte
    huge[33 + 1 + 5 + 1] = 0xFF;
    struct Case {
        const char* name;
        std::vector<uint8_t> file;
        int status;
        std::string values;  // the dump's first line
        std::string damage;  // "" for a whole file
    } cases[] = {
        {"whole", whole, 0, "values 2", ""},
        {"cut in the second value", cut(whole.size() - 1), 1, "values 1",
         "damaged: reading stopped at byte 33 (value 2 of 2: Lobby of 2 bytes, of which the file "
         "holds 1); the game keeps the 1 value before it"},
        {"cut in the first name", cut(15), 1, "values 0",
         "damaged: reading stopped at byte 12 (value 1 of 2: the file ends in its name); the game "
         "keeps the 0 values before it"},
        {"count cut", cut(11), 1, "values 0",
         "damaged: reading stopped at byte 10 (the value count is cut); the game keeps the 0 "
         "values before it"},
        {"bytes after the last", trailing, 1, "values 2",
         "damaged: reading stopped at byte " + std::to_string(whole.size()) +
             " (3 bytes after the last value); the game keeps the 2 values before it"},
        {"a value too large", huge, 1, "values 1",
         "damaged: reading stopped at byte 33 (value 2 of 2: Lobby of 65535 bytes (at most "
         "4096)); the game keeps the 1 value before it"},
        {"not a profile",
         {'h', 'e', 'l', 'l', 'o', '\n'},
         1,
         "values 0",
         "not a profile file (it does not begin with \"QFPROFILE1\"): the game reads no values "
         "from it and moves it aside when it saves"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        {
            // The inner block closes the stream, so the bytes are on disk before the file is read
            // back.
            std::ofstream out(file_, std::ios::binary | std::ios::trunc);
            out.write(reinterpret_cast<const char*>(c.file.data()),
                      static_cast<std::streamsize>(c.file.size()));
        }
        std::string text, error, damage;
        // Damage is not a failure of this call: it still returns true with the readable values in
        // text, and the fault goes to damage. Only the command turns it into status 1.
        ASSERT_TRUE(qftool::DescribeProfileFile(file_, &text, &error, &damage)) << error;
        EXPECT_EQ(text.substr(0, text.find('\n')), c.values);
        EXPECT_EQ(damage, c.damage.empty() ? "" : file_ + ": " + c.damage);
        testing::internal::CaptureStdout();
        testing::internal::CaptureStderr();
        EXPECT_EQ(RunTool({"dump", file_}), c.status);
        // The text is dropped, but the capture must be ended, since gtest allows one stdout
        // capture at a time and the next case starts another.
        testing::internal::GetCapturedStdout();
        EXPECT_EQ(testing::internal::GetCapturedStderr(),
                  c.damage.empty() ? "" : "qftool profile: " + file_ + ": " + c.damage + "\n");
    }
}

}  // namespace
