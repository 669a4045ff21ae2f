// The network menu's internet states with their real step machines, against the fake lobby
// on the null network: the lobby connection (12), the lobby (13), the game session (4), the
// listing (15) and the room (2), once as the player who hosts and once as the one who joins
// a game that a test endpoint hosts. One role at a time: the sessions are the game's globals.
#include <gtest/gtest.h>

#include <cstring>
#include <memory>
#include <string>

#include "common/dialog_testing.h"
#include "common/game_state_reset.h"
#include "frontend/dialog_manager.h"
#include "frontend/language_strings.h"
#include "net/chat_lobby.h"
#include "net/connect_flow.h"
#include "net/fakes/fake_lobby_server.h"
#include "net/fakes/null_net.h"
#include "net/hosted_game_listing.h"
#include "net/network_menu.h"
#include "net/session.h"
#include "platform/profile_store.h"

namespace {

// Both tests drive the real menu code one frame at a time on an in-process network and check which
// states it passes through and what the fake lobby received. ReachTheLobby is their common start;
// from there one creates a game and the other joins one. RunUntil repeats Frame, which steps the
// menu and then the lobby, until a condition holds or the limit passes. The menu, dialogs and
// sessions are globals, so SetUp and TearDown both reset them, and the sessions must be shut down
// while the network still exists.
constexpr uint16_t kGamePorts = 31900;
constexpr uint16_t kServerPort = 31990;
constexpr int kInternet = 0;
// Limits one wait, not a whole test; each RunUntil call starts with the full 5000 ms.
constexpr int kLimitMs = 5000;

class InternetMenu : public ::testing::Test {
protected:
    std::unique_ptr<fakes::NullNet> net;
    std::unique_ptr<fakes::FakeLobbyServer> fake;
    // Plays the remote host in the joining test, since GameSession is taken by the player under
    // test.
    std::unique_ptr<NetSession> other = std::make_unique<NetSession>();

    void SetUp() override {
        ResetGameState();
        net = std::make_unique<fakes::NullNet>(kGamePorts);
        Profile.SettingsBlock = SettingsRecord{};
        Profile.SettingsBlock.netConnectionType = kInternet;
        // The port is part of the address, which leads the menu's lobby connection to the fake
        // started below on the same port.
        NetStrCopy(Profile.ServerAddress, ("127.0.0.1:" + std::to_string(kServerPort)).c_str(),
                   sizeof Profile.ServerAddress);
        NetStrCopy(Profile.PlayerNickname, "Ann", sizeof Profile.PlayerNickname);
        fake = std::make_unique<fakes::FakeLobbyServer>();
        ASSERT_EQ(fake->Start(kServerPort), 0);
    }
    void TearDown() override {
        // The order matters: the sessions close first, then the fake stops over as many pumped
        // frames as it needs, and the network goes last because both still use it until then.
        for (NetSession* s : {&GameSession, &LobbySession, other.get()}) fakes::ShutdownSession(*s);
        while (fake->StopStep() == 0) fakes::Pump(fakes::kNullFrameMs);
        fake.reset();
        ResetGameState();
        Profile.SettingsBlock = SettingsRecord{};
        net.reset();
    }

    // The fake lobby has no thread here and moves only when stepped, so a wait that left it out
    // would never see an answer.
    void Frame() {
        UpdateNetworkMenu();
        fake->Step();
    }
    bool RunUntil(const std::function<bool()>& done) {
        return fakes::PumpUntil(done, kLimitMs, [this] { Frame(); });
    }
    // The state is looked at between frames, so one that is entered and left within a single
    // update goes unseen. Successive calls check the order, as each continues from where the last
    // one stopped.
    bool InState(int state) {
        return RunUntil([state] { return NetMenu.NetworkMenuState == state; });
    }
    bool Open(int slot) {
        return RunUntil([slot] { return Dialogs.windows[slot] != 0; });
    }
    void ReachTheLobby() {
        NetMenu.NetworkMenuState = NetMenuLobbyConnectState;
        ASSERT_TRUE(InState(NetMenuLobbyState));
        ASSERT_TRUE(Open(DialogInternetChat));
        // The state and the dialog alone do not show that the lobby has handled the login. Waiting
        // for this message keeps the tests from pressing a button too early.
        ASSERT_TRUE(RunUntil([this] { return fake->Count(LM_AFTER_LOGIN_2) == 1; }));
    }
    // Puts the command where the menu looks for the lobby dialog's buttons, then runs frames so
    // that it is picked up before the test goes on.
    void Press(int command) {
        Dialogs.commands[DialogInternetChat] = command;
        fakes::Pump(fakes::kNullFrameMs, [this] { Frame(); });
    }
};

TEST_F(InternetMenu, AHostGoesFromTheLobbyThroughTheListingToTheRoom) {
    ReachTheLobby();
    EXPECT_EQ(fake->Users().size(), 1u);
    Press(kLobbyCommandCreate);
    ASSERT_TRUE(InState(NetMenuConnectState));
    // The host names its game in the session dialog.
    ASSERT_TRUE(Open(DialogSession));
    DialogTestType(DialogSession, kSessionNameEdit, "Ann's game");
    DialogTestPress(DialogSession, kDialogButtonOk);
    // Listing comes between the session and the room; waiting for each in turn proves that the
    // host did not skip it.
    ASSERT_TRUE(InState(NetMenuListState));
    ASSERT_TRUE(InState(NetMenuRoomState));
    EXPECT_EQ(fake->Count(LM_LIST_GAME), 1);
    EXPECT_EQ(fake->ProbesAnswered(), 1);
    EXPECT_EQ(fake->Games(), std::vector<std::string>{"qf2:/hostname=127.0.0.1;port=" +
                                                      std::to_string(kGamePorts)});
    EXPECT_TRUE(Open(DialogLocalChat));
    EXPECT_EQ(GameSession.host, 1);
    // The lobby stays connected while the player is in a game.
    EXPECT_EQ(LobbySession.state.load(), 1);
}

TEST_F(InternetMenu, AClientJoinsAListedGameFromTheLobbyAndReachesItsRoom) {
    // This game must be hosted and open before it is listed, as the menu later connects to it for
    // real. The listed URL counts on it having taken the first game port.
    ASSERT_EQ(DP_Create(*other, true, kNetGameSessionKey, 4, u"Bob", 1, 0), 0);
    PackedSessionName name;
    PackSessionName(name, "Bob's game", "Bob", "1", "0");
    ASSERT_EQ(DP_Conect(*other, name.data(), u""), 0);
    DP_SetClosed(*other, false);
    fake->ListGame("qf2:/hostname=127.0.0.1;port=" + std::to_string(kGamePorts));
    ReachTheLobby();
    Press(kLobbyCommandRefresh);
    // The rows arrive some frames after the refresh, and row 0 cannot be selected until there is
    // one.
    ASSERT_TRUE(
        RunUntil([] { return !DialogTestRows(DialogInternetChat, kGameListView).empty(); }));
    DialogTestSelectRow(DialogInternetChat, kGameListView, 0);
    Press(kLobbyCommandJoin);
    ASSERT_TRUE(InState(NetMenuConnectState));
    ASSERT_TRUE(InState(NetMenuListState));
    ASSERT_TRUE(InState(NetMenuRoomState));
    // The URL kept for the join must be the listed one unchanged, which ties the connection to the
    // selected row.
    EXPECT_EQ(std::string(ChatLobby.LobbyJoinUrl),
              "qf2:/hostname=127.0.0.1;port=" + std::to_string(kGamePorts));
    EXPECT_EQ(GameSession.host, 0);
    EXPECT_EQ(GameSession.state.load(), 1);
    EXPECT_EQ(other->state.load(), 1);
    // The report to the lobby may come after the room state is reached, so it is waited for and
    // not checked at once.
    ASSERT_TRUE(RunUntil([this] { return fake->Count(LM_JOINED_GAME) == 1; }));
    EXPECT_TRUE(Open(DialogLocalChat));
}

}  // namespace
