// Shared by the network menu's end-to-end tests: the way from the main menu to the name input,
// what a copy's trace tells about its game, and a copy's profile prepared.
#pragma once

#include <string>
#include <vector>

#include "game_process.h"
#include "qftool/profile_tool.h"

namespace e2e {

// The dialogs run as their model alone, headless.
inline const std::vector<std::string> kModelDialogs = {"QF_DIALOGS=null"};
// However the network's timing goes, a test ends by then.
inline constexpr auto kNetworkTimeout = std::chrono::seconds(150);

// From the main menu's NEW GAME to its NETWORK GAME item, then the name and OK.
inline std::string ToNameInput(const std::string& name) {
    return "1 menuitem 0\n3 down left\n5 up left\n"
           "10 menuitem 2\n12 down left\n14 up left\n"
           "20 dialog 0 type " +
           name + "\n21 dialog 0 click 1\n";
}

// The level a copy loaded after the menu scene, or empty.
inline std::string PlayedLevel(const GameProcess& copy) {
    for (const std::string& l : copy.TraceLines())
        if (l.rfind("flow level ", 0) == 0 && l.find("level12") == std::string::npos) return l;
    return "";
}

inline bool Traced(const GameProcess& copy, const std::string& line) {
    for (const std::string& l : copy.TraceLines())
        if (l == line) return true;
    return false;
}

// qftool profile set on the profile file (a copy's, before it starts); its exit code.
inline int ProfileSet(const fs::path& profile, const std::string& name, const std::string& value) {
    std::vector<std::string> args = {"set", profile.string(), name, value};
    std::vector<char*> argv;
    for (std::string& a : args) argv.push_back(a.data());
    return qftool::ProfileCommand(static_cast<int>(argv.size()), argv.data());
}

}  // namespace e2e
