// A copy's profile prepared through qftool's profile command, before the copy starts.
#pragma once

#include <gtest/gtest.h>

#include <filesystem>
#include <string>
#include <vector>

#include "qftool/profile_tool.h"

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

}  // namespace e2e
