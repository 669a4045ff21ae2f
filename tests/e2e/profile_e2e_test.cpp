// The profile file as a player meets it: made on the first start, kept across starts, and a
// profile that lost a value losing nothing else.
#include <sys/stat.h>

#include <string>
#include <vector>

#include "game_process.h"
#include "platform/profile_store.h"
#include "qftool/profile_tool.h"
#include "sys/profile.h"

namespace e2e {
namespace {

class ProfileE2eTest : public GameTest {
protected:
    fs::path ProfileFile() const { return dir_ / "config" / "quillfray2" / "profile"; }
    std::string Dump() {
        std::string text, error;
        EXPECT_TRUE(qftool::DescribeProfileFile(ProfileFile().string(), &text, &error)) << error;
        return text;
    }
    int Tool(std::vector<std::string> args) {
        args.insert(args.begin() + 1, ProfileFile().string());
        std::vector<char*> argv;
        for (std::string& a : args) argv.push_back(a.data());
        return qftool::ProfileCommand(static_cast<int>(argv.size()), argv.data());
    }
    static bool Has(const std::string& text, const std::string& line) {
        return text.find(line + "\n") != std::string::npos;
    }
    bool Traced(const std::string& line) const {
        for (const std::string& l : game_.TraceLines())
            if (l == line) return true;
        return false;
    }
    void RunToTheMenuAndQuit() {
        game_.Kill();
        game_ = GameProcess();
        game_.Start(dir_, "300 quit\n");
        ASSERT_EQ(game_.Wait(kRunTimeout), 0);
    }
};

TEST_F(ProfileE2eTest, TheFirstStartMakesAPrivateProfileOfSixValuesAndStartsFullScreen) {
    ASSERT_FALSE(fs::exists(ProfileFile()));
    RunToTheMenuAndQuit();
    EXPECT_TRUE(Traced("startup profile 640x480 full"));
    struct stat st {};
    ASSERT_EQ(stat(ProfileFile().c_str(), &st), 0);
    EXPECT_EQ(st.st_mode & 0777, 0600u);
    ASSERT_EQ(stat(ProfileFile().parent_path().c_str(), &st), 0);
    EXPECT_EQ(st.st_mode & 0777, 0700u);
    const std::string text = Dump();
    EXPECT_TRUE(Has(text, "values 6")) << text;
    EXPECT_TRUE(Has(text, "value Server 1 \"\"")) << text;
    EXPECT_TRUE(Has(text, "value InWindow 4 0 (00000000)")) << text;
    EXPECT_TRUE(Has(text, "table A 0 5000 5 1 ACE")) << text;

    // A window asked for in the profile is what the next start opens.
    ASSERT_EQ(Tool({"set", "--number", "InWindow", "1"}), 0);
    RunToTheMenuAndQuit();
    EXPECT_TRUE(Traced("startup profile 640x480 window"));
    EXPECT_TRUE(Has(Dump(), "values 6"));
}

// A named pipe or a folder where the profile lives: the start neither waits nor stays silent;
// the game runs on the factory settings, quits in order and leaves the thing as it was.
TEST_F(ProfileE2eTest, APipeOrAFolderAsTheProfileIsSaidOnceAndTheGameRunsOn) {
    struct Case {
        const char* name;
        bool pipe;
        const char* why;
    };
    for (const Case& c : {Case{"a named pipe", true, "(it is not a plain file)"},
                          Case{"a folder", false, "(it is a folder)"}}) {
        SCOPED_TRACE(c.name);
        fs::remove_all(dir_ / "config");
        fs::create_directories(ProfileFile().parent_path());
        if (c.pipe) {
            ASSERT_EQ(mkfifo(ProfileFile().c_str(), 0600), 0);
        } else {
            fs::create_directories(ProfileFile());
        }
        RunToTheMenuAndQuit();
        const std::string& out = game_.Output();
        const std::string line = "quillfray2: the profile " + ProfileFile().string() +
                                 " cannot be read " + c.why +
                                 "; the game runs on the factory settings and keeps nothing\n";
        const size_t at = out.find(line);
        EXPECT_NE(at, std::string::npos) << out;
        EXPECT_EQ(out.find("quillfray2: ", at + 1), std::string::npos) << out;
        EXPECT_TRUE(Traced("startup profile 640x480 full"));
        ExpectOrderedShutdown(game_.TraceLines());
        struct stat st {};
        ASSERT_EQ(lstat(ProfileFile().c_str(), &st), 0);
        EXPECT_EQ(S_ISFIFO(st.st_mode), c.pipe);
        EXPECT_EQ(S_ISDIR(st.st_mode), !c.pipe);
    }
}

TEST_F(ProfileE2eTest, AProfileWithoutServerKeepsItsHighScoresAndSettings) {
    RunToTheMenuAndQuit();
    // A score and a setting of the player's own, then the "Server" value lost.
    sys::ProfileValues values;
    ASSERT_TRUE(sys::ProfileReadFile(ProfileFile().string(), &values));
    ResetProfileStore();
    ASSERT_EQ(ReadSettingsValues(values), 0);
    InsertHighScore(9, "KEEPER", 2, 7777, HighScoresA);
    ASSERT_TRUE(StoreSettingsValues(&values));
    ResetProfileStore();
    ASSERT_TRUE(sys::ProfileWriteFile(ProfileFile().string(), values));
    ASSERT_EQ(Tool({"set", "difficulty", "2"}), 0);
    ASSERT_EQ(Tool({"remove", "Server"}), 0);

    for (int start = 0; start < 2; ++start) {
        SCOPED_TRACE(start);
        RunToTheMenuAndQuit();
        const std::string text = Dump();
        EXPECT_TRUE(Has(text, "values 5")) << text;
        EXPECT_TRUE(Has(text, "table A 0 7777 2 0 KEEPER")) << text;
        EXPECT_TRUE(Has(text, "setting difficulty 2")) << text;
    }
}

}  // namespace
}  // namespace e2e
