// A copy's profile prepared through qftool's profile command, before the copy starts.
#pragma once

#include <gtest/gtest.h>

#include <cstdlib>
#include <filesystem>
#include <string>
#include <vector>

#include "platform/profile_store.h"
#include "qftool/profile_tool.h"
#include "sys/profile.h"

namespace e2e {

// qftool profile set on the profile file; its exit code.
inline int ProfileSet(const std::filesystem::path& profile, const std::string& name,
                      const std::string& value) {
    std::vector<std::string> args = {"set", profile.string(), name, value};
    std::vector<char*> argv;
    for (std::string& a : args) argv.push_back(a.data());
    return qftool::ProfileCommand(static_cast<int>(argv.size()), argv.data());
}

// The profile's resolution setting in a copy's folder: 0 for 640 x 480, 1 for 800 x 600.
inline void UseResolution(const std::filesystem::path& dir, int resolution) {
    const std::filesystem::path profile = dir / "config" / "quillfray2" / "profile";
    std::filesystem::create_directories(profile.parent_path());
    ASSERT_EQ(ProfileSet(profile, "resolution", std::to_string(resolution)), 0);
}

// A copy's profile of the factory settings and tables, as the store makes them, with the
// lowest classic row at 0 points: any score of a classic game makes the table.
inline void UseClassicTableOpenToAnyScore(const std::filesystem::path& dir) {
    const std::filesystem::path profile = dir / "config" / "quillfray2" / "profile";
    std::filesystem::create_directories(profile.parent_path());
    const char* home = std::getenv("XDG_CONFIG_HOME");
    const std::string saved = home ? home : "";
    setenv("XDG_CONFIG_HOME", (dir / "config").c_str(), 1);  // no profile of this process
    ResetProfileStore();
    ResetSettingsToDefaults();
    InsertHighScore(9, "NOBODY", 1, 0, HighScoresB);
    sys::ProfileValues values;
    ASSERT_TRUE(StoreSettingsValues(&values));
    ResetProfileStore();
    if (home)
        setenv("XDG_CONFIG_HOME", saved.c_str(), 1);
    else
        unsetenv("XDG_CONFIG_HOME");
    ASSERT_TRUE(sys::ProfileWriteFile(profile.string(), values));
}

}  // namespace e2e
