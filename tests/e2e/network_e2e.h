// Shared by the network menu's end-to-end tests: the way from the main menu to the name input,
// what a copy's trace tells about its game, and a copy's profile prepared.
#pragma once

#include <string>
#include <vector>

#include "game_process.h"
#include "profile_setup.h"
#include "qftool/image_writers.h"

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

// How a two-copy run ends the same way every time: the host quits a while into the level, and
// the client, whose game is then lost, quits from the lost game's screen (a client quitting
// first would leave the host's trace to end wherever the word of it landed).
inline const std::string kHostLeavesOncePlaying = "301 wait state 2\n400 quit\n";
inline const std::string kClientEndsWithTheLostGame =
    "500 wait state 2\n501 wait state 4\n510 quit\n";

// A LAN host's way from the name to the room, and Start Game once every joiner is listed.
inline std::string HostScript(const std::string& name, const std::vector<std::string>& joiners) {
    std::string s = ToNameInput(name) +
                    "30 dialog 4 click 11005\n"
                    "40 dialog 3 type Game\n41 dialog 3 click 1\n";
    for (const std::string& j : joiners) s += "50 wait row 1011 " + j + "\n";
    return s + "60 dialog 5 click 1015\n61 wait state 2\n";
}

// A LAN joiner's: Search, the host's game when it shows, Join, then the level.
inline std::string ClientScript(const std::string& name) {
    return ToNameInput(name) +
           "30 dialog 4 click 1059\n"
           "31 dialog 4 row 11003 Game\n"
           "32 dialog 4 click 11004\n"
           "33 wait state 2\n";
}

// Lines from `call` on: a player aims at the birds and fires a few times, so that a score
// reaches the others.
inline std::string Shots(int call) {
    std::string s;
    for (int i = 0; i < 8; ++i, call += 40)
        s += std::to_string(call) + " aim\n" + ScriptClick(call);
    return s;
}

// The level a copy loaded after the menu scene, or empty.
inline std::string PlayedLevel(const GameProcess& copy) {
    for (const std::string& l : copy.TraceLines())
        if (l.rfind("flow level ", 0) == 0 && l.find("level12") == std::string::npos) return l;
    return "";
}

// The exact colours of two caption icons: a message's notice sign and the connecting box's
// hourglass (drawn flat, so their inner pixels keep them).
inline constexpr uint8_t kNoticeOrange[3] = {230, 150, 20};
inline constexpr uint8_t kHourglassBrown[3] = {120, 90, 50};

inline int CountColour(const qftool::RgbaImage& image, const uint8_t (&rgb)[3]) {
    int n = 0;
    for (int y = 0; y < image.height; ++y)
        for (int x = 0; x < image.width; ++x) {
            const uint8_t* p = image.At(x, y);
            n += p[0] == rgb[0] && p[1] == rgb[1] && p[2] == rgb[2];
        }
    return n;
}

inline bool Traced(const GameProcess& copy, const std::string& line) {
    for (const std::string& l : copy.TraceLines())
        if (l == line) return true;
    return false;
}

}  // namespace e2e
