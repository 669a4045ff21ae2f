// The profile file: its place, modes, exclusive creation, atomic replacement, damaged and
// foreign files, in a temporary folder of the test's own.
#include "sys/profile.h"

#include <fcntl.h>
#include <gtest/gtest.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cerrno>
#include <chrono>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <functional>
#include <future>
#include <iterator>
#include <string>

#include "sys/backend.h"
#include "sys/profile_manual.h"

namespace {

namespace fs = std::filesystem;

// Checks the profile store as a real file, as an encoded run of bytes, and on the null back end
// with its failure switches. ThreeValues supplies the common sample, and most checks compare the
// file's bytes with EncodeProfile of the values expected in it. The file tests depend on
// process-wide state, namely the environment, the selected back end and the rename switch, which
// the fixture sets up and puts away around each test. Tests that read or write the file directly
// go round the store, so they prove what is really on disk.
std::vector<uint8_t> FileBytes(const fs::path& path) {
    std::ifstream in(path, std::ios::binary);
    return {std::istreambuf_iterator<char>(in), std::istreambuf_iterator<char>()};
}

void WriteBytes(const fs::path& path, const std::vector<uint8_t>& bytes) {
    // The temporary stream closes at the end of the statement, so the bytes can be read back at
    // once. The folder must exist already.
    std::ofstream(path, std::ios::binary | std::ios::trunc)
        .write(reinterpret_cast<const char*>(bytes.data()),
               static_cast<std::streamsize>(bytes.size()));
}

// The mask keeps the permission bits and drops the file type. A failed stat fails the test and
// gives 0.
unsigned Mode(const fs::path& path) {
    struct stat st {};
    EXPECT_EQ(stat(path.c_str(), &st), 0) << path;
    return st.st_mode & 0777;
}

// Tests index the values by this order and compute offsets from their sizes. The texts are stored
// with a terminator, 12 bytes for "/games/here" and 1 for the empty one; "Config2" is 6 plain
// bytes without one.
sys::ProfileValues ThreeValues() {
    sys::ProfileValues values;
    sys::ProfileSetString(&values, "Directory", "/games/here");
    sys::ProfileSetString(&values, "Server", "");
    sys::ProfileSet(&values, "Config2", "abcdef", 6);
    return values;
}

class ProfileFileTest : public ::testing::Test {
protected:
    void SetUp() override {
        // The process number keeps test programs running side by side apart. Leftovers of an
        // earlier process with the same number are removed first.
        dir_ = fs::temp_directory_path() / ("qf_profile_file_" + std::to_string(getpid()));
        fs::remove_all(dir_);
        fs::create_directories(dir_);
        // The variable is set before the real back end is selected, so the store finds the test's
        // folder and not the user's.
        ASSERT_EQ(setenv("XDG_CONFIG_HOME", (dir_ / "config").c_str(), 1), 0);
        sys::SetBackend(sys::Backend::Real);
    }
    void TearDown() override {
        // A test that ends early at an ASSERT may leave this switch on, so it is turned off here.
        // The null back end returns before the variable goes, so the real one is not left pointing
        // at the user's folder.
        sys::ProfileFailBeforeRename(false);
        sys::SetBackend(sys::Backend::Null);
        unsetenv("XDG_CONFIG_HOME");
        fs::remove_all(dir_);
    }
    // Spelled out independently of the store, so the tests can check ProfileFilePath against it.
    fs::path File() const { return dir_ / "config" / "quillfray2" / "profile"; }

    fs::path dir_;
};

TEST_F(ProfileFileTest, CreateMakesPrivateFoldersAndNeverReplacesAFile) {
    ASSERT_EQ(sys::ProfileFilePath(), File().string());
    ASSERT_EQ(sys::ProfileCreate(ThreeValues()), sys::ProfileCreateResult::Created);
    EXPECT_EQ(Mode(File()), 0600u);
    EXPECT_EQ(Mode(File().parent_path()), 0700u);
    // SetUp leaves this folder unmade, so its mode too comes from the create.
    EXPECT_EQ(Mode(dir_ / "config"), 0700u);
    EXPECT_FALSE(fs::exists(File().string() + ".tmp"));
    const std::vector<uint8_t> first = FileBytes(File());

    sys::ProfileValues other;
    // Different from the first values, so an overwrite would show in the bytes.
    sys::ProfileSetString(&other, "Server", "elsewhere");
    EXPECT_EQ(sys::ProfileCreate(other), sys::ProfileCreateResult::Exists);
    EXPECT_EQ(FileBytes(File()), first);
    // Even a file that is not a profile is left alone by a create.
    WriteBytes(File(), {'x'});
    EXPECT_EQ(sys::ProfileCreate(other), sys::ProfileCreateResult::Exists);
    EXPECT_EQ(FileBytes(File()), std::vector<uint8_t>{'x'});

    sys::ProfileValues read;
    WriteBytes(File(), first);
    ASSERT_TRUE(sys::ProfileRead(&read));
    ASSERT_EQ(read.size(), 3u);
    // Eleven characters and the terminating zero.
    EXPECT_EQ(read[0].data,
              (std::vector<uint8_t>{'/', 'g', 'a', 'm', 'e', 's', '/', 'h', 'e', 'r', 'e', 0}));
    EXPECT_EQ(read[1].data, std::vector<uint8_t>{0});  // an empty text keeps its terminator
}

TEST_F(ProfileFileTest, AFailedReplacementLeavesTheOldFileAndNoTemporary) {
    ASSERT_TRUE(sys::ProfileWrite(ThreeValues()));
    const std::vector<uint8_t> old = FileBytes(File());
    sys::ProfileValues changed = ThreeValues();
    sys::ProfileSetString(&changed, "Server", "somewhere");
    sys::ProfileFailBeforeRename(true);
    EXPECT_FALSE(sys::ProfileWrite(changed));
    EXPECT_EQ(FileBytes(File()), old);
    EXPECT_FALSE(fs::exists(File().string() + ".tmp"));
    // An existing file is reported as such even with the failure switch on.
    EXPECT_EQ(sys::ProfileCreate(changed), sys::ProfileCreateResult::Exists);
    sys::ProfileFailBeforeRename(false);
    ASSERT_TRUE(sys::ProfileWrite(changed));
    // The bytes are compared whole, so nothing of the old content may remain behind the new.
    EXPECT_EQ(FileBytes(File()), sys::EncodeProfile(changed));
    EXPECT_EQ(Mode(File()), 0600u);
}

TEST_F(ProfileFileTest, ADamagedFileKeepsTheValuesBeforeTheDamage) {
    const std::vector<uint8_t> whole = sys::EncodeProfile(ThreeValues());
    // WriteBytes makes no folders, and no create has run in this test.
    fs::create_directories(File().parent_path());
    // Cut inside the third value: the first two are read, the third counts as missing.
    WriteBytes(File(), std::vector<uint8_t>(whole.begin(), whole.end() - 3));
    sys::ProfileValues read;
    ASSERT_TRUE(sys::ProfileRead(&read));
    // The cut takes three of the last value's six bytes, so that value is dropped whole, not
    // returned short.
    ASSERT_EQ(read.size(), 2u);
    EXPECT_EQ(read[1].name, "Server");
    // A bad byte in the second value's name length loses it and the third.
    std::vector<uint8_t> bad = whole;
    // The index is 12 for the header, 1 for the name length, 9 for "Directory", 4 for the data
    // length and 12 for the data: 38, the first byte of the second value. Its name length goes
    // from 6 to 0.
    bad[12 + 1 + 9 + 4 + 12] = 0;
    WriteBytes(File(), bad);
    ASSERT_TRUE(sys::ProfileRead(&read));
    // Two values were in read before, so this also shows that a read replaces its output and does
    // not append.
    ASSERT_EQ(read.size(), 1u);
    EXPECT_EQ(read[0].name, "Directory");
    // Rewritten, the file holds what was read and is whole again.
    ASSERT_TRUE(sys::ProfileWrite(read));
    EXPECT_EQ(FileBytes(File()), sys::EncodeProfile(read));
    // A damaged profile is still a profile, so it is overwritten and not moved aside.
    EXPECT_FALSE(fs::exists(sys::ProfileBadFilePath(File().string())));
}

TEST_F(ProfileFileTest, AForeignFileIsMovedAsideBeforeItIsReplaced) {
    fs::create_directories(File().parent_path());
    const std::vector<uint8_t> foreign = {'[', 's', 'e', 't', 't', 'i', 'n', 'g', 's', ']', '\n'};
    WriteBytes(File(), foreign);
    // Filled beforehand, so the check for emptiness proves that the read cleared it.
    sys::ProfileValues read = ThreeValues();
    ASSERT_TRUE(sys::ProfileRead(&read));  // the key is there, its values are not
    EXPECT_TRUE(read.empty());
    ASSERT_TRUE(sys::ProfileWrite(ThreeValues()));
    // The file moved aside keeps its bytes exactly.
    EXPECT_EQ(FileBytes(sys::ProfileBadFilePath(File().string())), foreign);
    EXPECT_EQ(FileBytes(File()), sys::EncodeProfile(ThreeValues()));
}

TEST_F(ProfileFileTest, ThePlaceFallsBackToHomeAndFailsWithoutOne) {
    const bool hadHome = std::getenv("HOME") != nullptr;
    // Copied, because a later setenv may invalidate the pointer from getenv. hadHome tells an
    // unset variable from an empty one.
    const std::string savedHome = hadHome ? std::getenv("HOME") : "";
    // A null pointer means the variable is unset, unlike an empty text. An empty path means that
    // there is no place for the file.
    struct Case {
        const char* config;
        const char* home;
        std::string path;
    };
    const std::string base = dir_.string();
    // A relative or empty configuration folder counts as unset and the home folder is used. A
    // relative home is refused as well, which leaves no place at all.
    const Case cases[] = {
        {"relative/config", base.c_str(), base + "/.config/quillfray2/profile"},
        {nullptr, base.c_str(), base + "/.config/quillfray2/profile"},
        {"", base.c_str(), base + "/.config/quillfray2/profile"},
        {nullptr, "relative", ""},
        {nullptr, nullptr, ""},
    };
    for (const Case& c : cases) {
        // A std::string cannot be built from a null pointer, hence the substitute text.
        SCOPED_TRACE(std::string(c.config ? c.config : "(unset)") + " " +
                     (c.home ? c.home : "(unset)"));
        if (c.config)
            setenv("XDG_CONFIG_HOME", c.config, 1);
        else
            unsetenv("XDG_CONFIG_HOME");
        if (c.home)
            setenv("HOME", c.home, 1);
        else
            unsetenv("HOME");
        EXPECT_EQ(sys::ProfileFilePath(), c.path);
        // Without a place all three operations fail, and the create answers Failed, not Exists.
        if (c.path.empty()) {
            sys::ProfileValues read;
            EXPECT_FALSE(sys::ProfileRead(&read));
            EXPECT_FALSE(sys::ProfileWrite(ThreeValues()));
            EXPECT_EQ(sys::ProfileCreate(ThreeValues()), sys::ProfileCreateResult::Failed);
        }
    }
    // The last case left HOME unset, so it is set again for a create that really uses the
    // fallback.
    setenv("HOME", base.c_str(), 1);
    unsetenv("XDG_CONFIG_HOME");
    ASSERT_EQ(sys::ProfileCreate(ThreeValues()), sys::ProfileCreateResult::Created);
    EXPECT_TRUE(fs::exists(dir_ / ".config" / "quillfray2" / "profile"));
    // The fixture looks after XDG_CONFIG_HOME only, so HOME is put back here.
    if (hadHome)
        setenv("HOME", savedHome.c_str(), 1);
    else
        unsetenv("HOME");
}

TEST_F(ProfileFileTest, AFolderThatCannotBeMadeFailsEveryWrite) {
    // A file where the folder should be stops even a privileged user.
    WriteBytes(dir_ / "config", {'x'});
    // Something is in the way, but it is not the profile, so the answer is Failed and not Exists.
    EXPECT_EQ(sys::ProfileCreate(ThreeValues()), sys::ProfileCreateResult::Failed);
    EXPECT_FALSE(sys::ProfileWrite(ThreeValues()));
    sys::ProfileValues read;
    EXPECT_FALSE(sys::ProfileRead(&read));
}

// Runs f on a thread of its own; after the bound, a wait on the pipe at path is let go (its
// other end opened) and the run counts as hung.
bool EndsInTime(const std::function<void()>& f, const fs::path& pipe) {
    // The async policy forces a thread of its own; a deferred call would not start until
    // done.wait.
    auto done = std::async(std::launch::async, f);
    if (done.wait_for(std::chrono::seconds(10)) == std::future_status::ready) return true;
    // The reading end opens first, because a non-blocking open for writing fails on a pipe without
    // a reader. With both ends open, an open blocked in either direction can go on.
    const int reader = open(pipe.c_str(), O_RDONLY | O_NONBLOCK);
    const int writer = open(pipe.c_str(), O_WRONLY | O_NONBLOCK);
    // f refers to the caller's locals, so it must have ended before this returns. Both ends stay
    // open until then.
    done.wait();
    if (reader >= 0) close(reader);
    if (writer >= 0) close(writer);
    return false;
}

// A pipe, a folder or a file it may not read where the profile or its temporary lives: the
// read says it cannot read and why, never waiting; a write makes its own temporary anew and
// moves anything that is not a profile aside.
TEST_F(ProfileFileTest, WhatIsNotAFileNeverHoldsAReadOrAWriteUp) {
    fs::create_directories(File().parent_path());
    ASSERT_EQ(mkfifo(File().c_str(), 0600), 0);
    sys::ProfileValues read;
    sys::ProfileReadOutcome outcome;
    // Starts as true, so the false expected below must come from the read.
    bool got = true;
    ASSERT_TRUE(EndsInTime([&] { got = sys::ProfileRead(&read, &outcome); }, File()));
    EXPECT_FALSE(got);
    EXPECT_EQ(outcome.found, sys::ProfileFound::Unreadable);
    EXPECT_EQ(outcome.error, ENXIO);
    bool moved = false;
    ASSERT_TRUE(EndsInTime([&] { got = sys::ProfileWrite(ThreeValues(), &moved); }, File()));
    EXPECT_TRUE(got);
    EXPECT_TRUE(moved);
    struct stat st {};
    // lstat looks at the entry without opening it; opening a pipe for reading could block. It also
    // shows that the pipe itself was moved.
    ASSERT_EQ(lstat(sys::ProfileBadFilePath(File().string()).c_str(), &st), 0);
    EXPECT_TRUE(S_ISFIFO(st.st_mode));
    EXPECT_EQ(FileBytes(File()), sys::EncodeProfile(ThreeValues()));

    // A pipe where the temporary goes is removed, not written into.
    const fs::path temp = File().string() + ".tmp";
    ASSERT_EQ(mkfifo(temp.c_str(), 0600), 0);
    sys::ProfileValues changed = ThreeValues();
    sys::ProfileSetString(&changed, "Server", "elsewhere");
    // The pipe to release is now the temporary's, since that is where this write could hang.
    ASSERT_TRUE(EndsInTime([&] { got = sys::ProfileWrite(changed, &moved); }, temp));
    EXPECT_TRUE(got);
    // The earlier write left this true, so the write also has to reset it when it moves nothing.
    EXPECT_FALSE(moved);
    EXPECT_FALSE(fs::exists(temp));
    ASSERT_TRUE(sys::ProfileRead(&read, &outcome));
    EXPECT_EQ(outcome.found, sys::ProfileFound::Whole);

    // A folder: unreadable, and a write cannot replace it.
    fs::remove(File());
    // Makes a folder at the profile's own path.
    fs::create_directories(File());
    EXPECT_FALSE(sys::ProfileRead(&read, &outcome));
    EXPECT_EQ(outcome.found, sys::ProfileFound::Unreadable);
    EXPECT_EQ(outcome.error, EISDIR);
    EXPECT_FALSE(sys::ProfileWrite(ThreeValues(), &moved));
    EXPECT_FALSE(moved);
    // Unlike the pipe, the folder is not moved aside; it stays and the write fails.
    EXPECT_TRUE(fs::is_directory(File()));

    // Damaged, foreign, missing: each is told apart.
    fs::remove_all(File());
    const std::vector<uint8_t> whole = sys::EncodeProfile(ThreeValues());
    WriteBytes(File(), std::vector<uint8_t>(whole.begin(), whole.end() - 2));
    // Damaged and foreign files count as read and return true. Missing and unreadable ones return
    // false, so the outcome is needed to tell the cases apart.
    EXPECT_TRUE(sys::ProfileRead(&read, &outcome));
    EXPECT_EQ(outcome.found, sys::ProfileFound::Damaged);
    WriteBytes(File(), {'x'});
    EXPECT_TRUE(sys::ProfileRead(&read, &outcome));
    EXPECT_EQ(outcome.found, sys::ProfileFound::Foreign);
    fs::remove(File());
    EXPECT_FALSE(sys::ProfileRead(&read, &outcome));
    EXPECT_EQ(outcome.found, sys::ProfileFound::Missing);
}

TEST(ProfileFormatTest, DamageKeepsThePrefixAndAForeignFileGivesNothing) {
    const sys::ProfileValues values = ThreeValues();
    const std::vector<uint8_t> whole = sys::EncodeProfile(values);
    sys::ProfileValues parsed;
    EXPECT_EQ(sys::ParseProfileValues(whole.data(), whole.size(), &parsed),
              sys::ProfileParse::Whole);
    EXPECT_EQ(parsed.size(), 3u);
    // Every cut keeps exactly the values that lie wholly before it.
    size_t ends[3];
    // A 12-byte header comes first, then for each value a name length byte, the name, 4 bytes of
    // data length and the data. The values end at 38, 50 and 68.
    size_t at = 12;
    for (size_t i = 0; i < 3; ++i) {
        at += 1 + values[i].name.size() + 4 + values[i].data.size();
        ends[i] = at;
    }
    // Ten bytes are enough to know a profile, so cuts at 10 and 11 are damaged, not foreign,
    // although the header is incomplete. A cut at 38, exactly behind the first value, is damaged
    // too.
    for (size_t cut = 10; cut < whole.size(); ++cut) {
        SCOPED_TRACE(cut);
        EXPECT_EQ(sys::ParseProfileValues(whole.data(), cut, &parsed), sys::ProfileParse::Damaged);
        // Counts the values ending at or before the cut: a cut at 49 gives 1, a cut at 50 gives 2.
        size_t expected = 0;
        while (expected < 3 && ends[expected] <= cut) ++expected;
        EXPECT_EQ(parsed.size(), expected);
    }
    std::vector<uint8_t> trailing = whole;
    // One byte too many marks the file as damaged but costs none of its values.
    trailing.push_back(7);
    EXPECT_EQ(sys::ParseProfileValues(trailing.data(), trailing.size(), &parsed),
              sys::ProfileParse::Damaged);
    EXPECT_EQ(parsed.size(), 3u);
    // More values than a store holds: the first sixteen are read.
    sys::ProfileValues many;
    for (int i = 0; i < 17; ++i)
        many.push_back({"V" + std::to_string(i), {static_cast<uint8_t>(i)}});
    // Encoding does not enforce the limit: all seventeen values are written, and the parser stops
    // at its maximum.
    const std::vector<uint8_t> crowded = sys::EncodeProfile(many);
    EXPECT_EQ(sys::ParseProfileValues(crowded.data(), crowded.size(), &parsed),
              sys::ProfileParse::Damaged);
    EXPECT_EQ(parsed.size(), sys::kProfileMaxValues);
    // Nothing at all, two bytes, and a header's length of bytes with a lower-case first letter.
    // The output still holds sixteen values when the first is parsed, so it has to be cleared.
    for (const std::vector<uint8_t>& foreign :
         {std::vector<uint8_t>{}, std::vector<uint8_t>{'Q', 'F'},
          std::vector<uint8_t>{'q', 'F', 'P', 'R', 'O', 'F', 'I', 'L', 'E', '1', 0, 0}}) {
        EXPECT_EQ(sys::ParseProfileValues(foreign.data(), foreign.size(), &parsed),
                  sys::ProfileParse::Foreign);
        EXPECT_TRUE(parsed.empty());
    }
}

TEST(ProfileNullTest, FailuresOnRequestAndAWriteCount) {
    // The null store is shared by the whole process, so the test starts from an empty one.
    sys::NullProfileReset();
    sys::ProfileValues read;
    EXPECT_FALSE(sys::ProfileRead(&read));
    sys::NullProfileFailCreate(true);
    EXPECT_EQ(sys::ProfileCreate(ThreeValues()), sys::ProfileCreateResult::Failed);
    // A refused create leaves nothing behind, so the create after it can succeed.
    EXPECT_FALSE(sys::NullProfileExists());
    sys::NullProfileFailCreate(false);
    EXPECT_EQ(sys::ProfileCreate(ThreeValues()), sys::ProfileCreateResult::Created);
    // The existing profile decides the answer, even when there are no values to store.
    EXPECT_EQ(sys::ProfileCreate({}), sys::ProfileCreateResult::Exists);
    // Creating is not counted as a write.
    EXPECT_EQ(sys::NullProfileWriteCount(), 0);
    sys::NullProfileFailOpen(true);
    EXPECT_FALSE(sys::ProfileRead(&read));
    sys::NullProfileFailOpen(false);
    sys::NullProfileFailWrite(true);
    EXPECT_FALSE(sys::ProfileWrite({}));
    sys::NullProfileFailWrite(false);
    // A failed write is not counted either.
    EXPECT_EQ(sys::NullProfileWriteCount(), 0);
    // Adds 2 bytes to the 6 of "Config2", which gives the 8 checked below.
    EXPECT_TRUE(sys::NullProfileLengthenValue("Config2", 2));
    EXPECT_TRUE(sys::NullProfileRemoveValue("Server"));
    // The value is already gone, so a second removal reports false.
    EXPECT_FALSE(sys::NullProfileRemoveValue("Server"));
    ASSERT_TRUE(sys::ProfileRead(&read));
    ASSERT_EQ(read.size(), 2u);
    // With "Server" removed, "Config2" has moved up to index 1.
    EXPECT_EQ(read[1].data.size(), 8u);
    EXPECT_TRUE(sys::ProfileWrite(read));
    // Only the successful ProfileWrite counts; the direct changes to the store above do not.
    EXPECT_EQ(sys::NullProfileWriteCount(), 1);
    // The reset clears both the stored profile and the count.
    sys::NullProfileReset();
    EXPECT_FALSE(sys::NullProfileExists());
    EXPECT_EQ(sys::NullProfileWriteCount(), 0);
}

}  // namespace
