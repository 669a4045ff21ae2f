// The settings store: the "Config2" record, the window mode, the null and the file back ends.
#include "platform/profile_store.h"

#include <gtest/gtest.h>
#include <sys/stat.h>

#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <iterator>
#include <string>

#include "sys/backend.h"
#include "sys/profile.h"

namespace {

namespace fs = std::filesystem;

class ProfileStoreTest : public ::testing::Test {
protected:
    void SetUp() override {
        sys::NullProfileReset();
        ResetProfileStore();
        SettingsBlock = SettingsRecord{};
    }
    void TearDown() override {
        sys::SetBackend(sys::Backend::Null);
        sys::NullProfileReset();
        ResetProfileStore();
        SettingsBlock = SettingsRecord{};
    }
};

TEST_F(ProfileStoreTest, TheRecordKeepsEveryFieldAtItsOffset) {
    SettingsRecord s;
    s.difficulty = 2;
    s.netLevel = -7;
    s.reserved = {1, 2, 3, 4};
    s.highestLevel = 6;
    s.keyCodes[19] = 0x0F;
    s.keyRecords[79] = 0xAB;
    s.netPlayerLimit = 0x01020304;
    uint8_t bytes[SettingsRecordBytes] = {};
    EncodeSettingsRecord(s, bytes);
    EXPECT_EQ(bytes[0], 2);
    EXPECT_EQ(bytes[48], 0xF9);
    EXPECT_EQ(bytes[51], 0xFF);
    EXPECT_EQ(bytes[52], 1);
    EXPECT_EQ(bytes[64], 4);
    EXPECT_EQ(bytes[68], 6);
    EXPECT_EQ(bytes[91], 0x0F);
    EXPECT_EQ(bytes[171], 0xAB);
    EXPECT_EQ(bytes[172], 4);
    EXPECT_EQ(bytes[175], 1);
    const SettingsRecord back = DecodeSettingsRecord(bytes);
    EXPECT_EQ(back.netLevel, -7);
    EXPECT_EQ(back.reserved, s.reserved);
    EXPECT_EQ(back.keyRecords, s.keyRecords);
    EXPECT_EQ(back.netPlayerLimit, s.netPlayerLimit);
}

TEST_F(ProfileStoreTest, AFirstStartWritesTheDefaultsAndLaterStartsReadThem) {
    SettingsBlock.difficulty = 2;
    EXPECT_EQ(LoadSettings(), -1);
    EXPECT_EQ(SettingsBlock.difficulty, 0);  // the zero record of an empty store
    ResetSettingsToDefaults();
    EXPECT_EQ(LoadSettings(), 0);
    EXPECT_EQ(SettingsBlock.difficulty, 1);
    EXPECT_EQ(SettingsBlock.musicVolume, 64);

    SettingsBlock.difficulty = 2;
    SettingsBlock.highestLevel = 4;
    SettingsBlock.keyCodes[5] = 0x30;
    InWindow = 1;
    ASSERT_EQ(SaveSettings(), 0);
    SettingsBlock = SettingsRecord{};
    ResetProfileStore();
    EXPECT_EQ(LoadSettings(), 0);
    EXPECT_EQ(SettingsBlock.difficulty, 2);
    EXPECT_EQ(SettingsBlock.highestLevel, 4);
    EXPECT_EQ(InWindow, 1);
    EXPECT_EQ(SettingsBlock.keyCodes[5], 0x01);  // Escape stays the back key
}

TEST_F(ProfileStoreTest, AMissingOrOverlongValueCountsAsUnread) {
    const uint8_t window[4] = {1, 0, 0, 0};
    const std::vector<uint8_t> longRecord(SettingsRecordBytes + 1, 0);
    struct Case {
        bool withWindow;
        const std::vector<uint8_t>* config2;
        int result;
    };
    const std::vector<uint8_t> record(SettingsRecordBytes, 2);
    const Case cases[] = {{false, &record, -3}, {true, nullptr, -5}, {true, &longRecord, -5},
                          {true, &record, 0}};
    for (const Case& c : cases) {
        sys::ProfileValues values;
        if (c.withWindow) sys::ProfileSet(&values, "InWindow", window, sizeof window);
        if (c.config2) sys::ProfileSet(&values, "Config2", c.config2->data(), c.config2->size());
        ASSERT_TRUE(sys::ProfileWrite(values));
        EXPECT_EQ(LoadSettings(), c.result) << c.withWindow << " " << (c.config2 != nullptr);
    }
    EXPECT_EQ(SettingsBlock.difficulty, 0x02020202);
}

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
    for (size_t cut = 0; cut < good.size(); ++cut) bad.emplace_back(good.begin(), good.begin() + cut);
    std::vector<uint8_t> trailing = good;
    trailing.push_back(0);
    bad.push_back(trailing);
    std::vector<uint8_t> magic = good;
    magic[0] = 'X';
    bad.push_back(magic);
    std::vector<uint8_t> count = good;
    count[10] = 200;
    bad.push_back(count);
    bad.push_back(sys::EncodeProfile({{"A", {1}}, {"A", {2}}}));
    bad.push_back(sys::EncodeProfile({{"", {1}}}));
    bad.push_back(sys::EncodeProfile({{std::string("A\0B", 3), {1}}}));
    std::vector<uint8_t> size = good;
    size[21] = 0xFF;  // the first value claims more bytes than follow
    bad.push_back(size);
    for (const auto& bytes : bad) {
        EXPECT_FALSE(sys::ParseProfile(bytes.data(), bytes.size(), &parsed)) << bytes.size();
        EXPECT_TRUE(parsed.empty());
    }
}

TEST_F(ProfileStoreTest, TheFileIsTheUsersAloneAndReplacedWhole) {
    const fs::path dir = fs::temp_directory_path() / ("qf_profile_" + std::to_string(getpid()));
    fs::remove_all(dir);
    ASSERT_EQ(setenv("XDG_CONFIG_HOME", dir.c_str(), 1), 0);
    sys::SetBackend(sys::Backend::Real);
    EXPECT_EQ(LoadSettings(), -1);
    SettingsBlock.difficulty = 2;
    ASSERT_EQ(SaveSettings(), 0);
    const fs::path file = dir / "quillfray2" / "profile";
    ASSERT_EQ(sys::ProfileFilePath(), file.string());
    struct stat st {};
    ASSERT_EQ(stat(file.c_str(), &st), 0);
    EXPECT_EQ(st.st_mode & 0777, 0600u);
    EXPECT_FALSE(fs::exists(dir / "quillfray2" / "profile.tmp"));
    SettingsBlock = SettingsRecord{};
    EXPECT_EQ(LoadSettings(), 0);
    EXPECT_EQ(SettingsBlock.difficulty, 2);
    // A damaged file reads as no store; the defaults then replace it.
    std::ofstream(file, std::ios::binary | std::ios::trunc) << "QFPROFILE1 damaged";
    EXPECT_EQ(LoadSettings(), -1);
    ResetSettingsToDefaults();
    EXPECT_EQ(LoadSettings(), 0);
    EXPECT_EQ(SettingsBlock.difficulty, 1);
    fs::remove_all(dir);
    unsetenv("XDG_CONFIG_HOME");
}

}  // namespace
