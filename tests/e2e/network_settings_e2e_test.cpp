// A LAN player's own settings around a network game hosted from the internet lobby: the game
// follows the host's settings (its connection type among them), and when the game is over,
// whichever way it ended, the player is back at its own LAN search dialog with Create and
// Options offered, and its saved profile still holds its own connection type.
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "game_process.h"
#include "network_e2e.h"
#include "platform/profile_store.h"
#include "sys/profile.h"

using namespace e2e;

namespace {

// The connection types of the settings.
constexpr const char* kInternet = "0";
constexpr const char* kLan = "1";

enum class Ending { Time, HostQuits, ClientQuits };

// After the game: the search dialog of the LAN with Create and Options to click.
const std::string kOwnSearchDialog =
    "wait dialog 4 1200\n"
    "wait enabled 11005 600\n"
    "wait enabled 1058 600\n";

// Lines from call on, one a call.
std::string From(int call, const std::string& lines) {
    std::string out;
    size_t at = 0;
    while (at < lines.size()) {
        size_t end = lines.find('\n', at);
        if (end == std::string::npos) end = lines.size();
        out += std::to_string(call++) + " " + lines.substr(at, end - at) + "\n";
        at = end + 1;
    }
    return out;
}

// The connection type a copy's profile holds, or -1 when it cannot be read.
int SavedConnectionType(const fs::path& profile) {
    sys::ProfileValues values;
    if (!sys::ProfileReadFile(profile.string(), &values)) return -1;
    ResetProfileStore();
    // A LAN player's profile names no server: the settings are read all the same.
    ReadSettingsValues(values);
    const int type = Profile.SettingsBlock.netConnectionType;
    ResetProfileStore();
    return type;
}

class OwnSettingsE2eTest : public GameTest {
protected:
    void Play(Ending ending) {
        GameCopies copies(dir_);
        ASSERT_NE(copies.PortBase(), 0);
        GameProcess* fake = nullptr;
        const uint16_t port = copies.StartFakeServer("lobby", {}, &fake);
        ASSERT_NE(port, 0) << (fake ? fake->Output() : "");
        const fs::path hostProfile = copies.ProfileOf("host");
        ASSERT_EQ(ProfileSet(hostProfile, "netConnectionType", kInternet), 0);
        ASSERT_EQ(ProfileSet(hostProfile, "Server", "127.0.0.1:" + std::to_string(port)), 0);
        ASSERT_EQ(ProfileSet(hostProfile, "netGameTime", "0"), 0);  // one minute
        const fs::path clientProfile = copies.ProfileOf("client");
        ASSERT_EQ(ProfileSet(clientProfile, "netConnectionType", kLan), 0);

        // The host creates its game in the lobby and starts it once the LAN player is in.
        std::string host = ToNameInput("Hosty") +
                           "30 dialog 6 click 11005\n"
                           "40 dialog 3 type Game\n41 dialog 3 click 1\n"
                           "50 wait row 1011 Bob\n"
                           "60 dialog 5 click 1015\n61 wait state 2\n";
        // The LAN player searches, finds that game and joins it.
        std::string client = ClientScript("Bob");
        switch (ending) {
            case Ending::Time: {
                // The time-up banner and the match results clicked away on both.
                const std::string end = "100 wait banner 1 7200\n" + ScriptClick(110) +
                                        "120 wait banner 4\n" + ScriptClick(150) +
                                        "160 wait state 0\n";
                host += end + "300 quit\n";
                client += end + From(170, kOwnSearchDialog + "quit");
                break;
            }
            case Ending::HostQuits:
                host += "400 quit\n";
                client += "500 wait state 4\n" + From(510, kOwnSearchDialog + "quit");
                break;
            case Ending::ClientQuits:
                host += "900 quit\n";
                client += "400 quit\n";
                break;
        }
        GameProcess& h = copies.StartCopy("host", host, kModelDialogs);
        ASSERT_TRUE(h.WaitForLine("dialog open 6", kStartTimeout)) << h.Output();
        GameProcess& c = copies.StartCopy("client", client, kModelDialogs);
        const auto deadline = Clock::now() + kNetworkTimeout;
        EXPECT_EQ(c.Wait(deadline - Clock::now()), 0) << c.Output() << h.Output();
        EXPECT_EQ(h.Wait(deadline - Clock::now()), 0) << h.Output();
        // They played the host's game: the client took the host's internet settings.
        EXPECT_TRUE(Traced(c, "netmenu state 6")) << c.Output();
        EXPECT_FALSE(PlayedLevel(c).empty()) << c.Output();
        EXPECT_EQ(PlayedLevel(h), PlayedLevel(c));
        if (ending == Ending::ClientQuits) {
            // The quit saved the settings; the next start offers the LAN search dialog.
            EXPECT_EQ(SavedConnectionType(clientProfile), 1);
            GameProcess& again = copies.StartCopy(
                "client", ToNameInput("Bob") + From(30, kOwnSearchDialog + "quit"), kModelDialogs);
            EXPECT_EQ(again.Wait(deadline - Clock::now()), 0) << again.Output();
            EXPECT_FALSE(Traced(again, "netmenu state 12")) << again.Output();
            return;
        }
        // Back at the LAN search, never at the lobby (no lobby was ever this player's).
        EXPECT_FALSE(Traced(c, "netmenu state 13")) << c.Output();
        EXPECT_FALSE(Traced(c, "netmenu state 12")) << c.Output();
        EXPECT_EQ(SavedConnectionType(clientProfile), 1);
    }
};

TEST_F(OwnSettingsE2eTest, AfterAGameThatRanOutOfTime) {
    Play(Ending::Time);
}

TEST_F(OwnSettingsE2eTest, AfterTheHostQuit) {
    Play(Ending::HostQuits);
}

TEST_F(OwnSettingsE2eTest, AfterTheClientQuit) {
    Play(Ending::ClientQuits);
}

}  // namespace
