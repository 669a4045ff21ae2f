// The network menu's state machine with its step machines stubbed: what each state does with
// each result, the name input, the handshake's rounds and the upload's Escape.
#include "net/network_menu.h"

#include <gtest/gtest.h>

#include <cstring>
#include <string>
#include <vector>

#include "common/dialog_testing.h"
#include "common/game_state_reset.h"
#include "frontend/dialog_manager.h"
#include "frontend/language_strings.h"
#include "frontend/menu_commands.h"
#include "frontend/screen_input.h"
#include "frontend/string_ids.h"
#include "game/game_events.h"
#include "game/level_flow.h"
#include "game/step_clocks.h"
#include "net/chat_lobby.h"
#include "net/connect_flow.h"
#include "net/game_messages.h"
#include "net/session.h"
#include "net/settings_handshake.h"
#include "platform/input.h"
#include "platform/profile_store.h"
#include "sys/dialog_manual.h"

namespace {

struct Stub {
    int result = 0;
    int calls = 0;
};
Stub Connect, Room, Listing, Lobby, Upload, Shutdown;
int Unlisted = 0, PlayerLists = 0, NewGames = 0, Saves = 0;
std::vector<int> MenuRuns, MenuReopens;
struct ConnectArgs {
    NetSession* session = nullptr;
    bool host = false;
    uint32_t key = 0;
    std::string address;
    bool isUrl = false;
    int provider = -1;
    bool searchDialog = false;
};
ConnectArgs LastConnect;
NetSession* LastShutdown = nullptr;

int Answer(Stub& s, int* step) {
    s.calls += 1;
    if (s.result != 0) *step = -1;
    return s.result;
}

NetworkMenuCalls Stubs() {
    NetworkMenuCalls c = DefaultNetworkMenuCalls();
    c.connectStep = [](NetSession& session, bool host, uint32_t key, int, const char*, const char*,
                       const char*, const char*, const char*, const char* address, bool isUrl,
                       int provider, bool search, int* step, uint16_t) {
        LastConnect = {&session, host, key, address, isUrl, provider, search};
        return Answer(Connect, step);
    };
    c.gameRoomStep = [](NetSession&, int, int* step) { return Answer(Room, step); };
    c.listHostedGame = [](NetSession&, NetSession&, int* step) { return Answer(Listing, step); };
    c.unlistHostedGame = [](NetSession&, NetSession&) { Unlisted += 1; };
    c.chatLobbyStep = [](NetSession&, char*, int* step) { return Answer(Lobby, step); };
    c.hiscoreSubmitStep = [](NetSession&, char*, char*, char* email, const char*, int, int,
                             const char*, int, int, const HighScoreTable&, const HighScoreTable&,
                             int* step) {
        if (Upload.result > 0) std::strcpy(email, "new@example.org");
        return Answer(Upload, step);
    };
    c.shutdown = [](NetSession& s, int& step, int) {
        LastShutdown = &s;
        return Answer(Shutdown, &step);
    };
    c.buildPlayerList = [] { PlayerLists += 1; };
    c.newNetworkGame = [] { NewGames += 1; };
    c.reopenMainMenu = [](int input) { MenuReopens.push_back(input); };
    c.runMenu = [](int input) { MenuRuns.push_back(input); };
    c.saveSettings = [] {
        Saves += 1;
        return 0;
    };
    return c;
}

void PressEscape() {
    Keyboard.KeyState[kKeyEscape] = 0x80;
    Keyboard.KeyNewMarks[kKeyEscape] = 2;
}

class NetworkMenu : public ::testing::Test {
protected:
    void SetUp() override {
        ResetGameState();
        NetStrCopy(Language.LanguageStringTable[kStringConnectionFailed].data(), "No connection",
                   kLanguageStringBytes);
        NetStrCopy(Language.LanguageStringTable[kStringTooSlow].data(), "Too slow",
                   kLanguageStringBytes);
        sys::SetDialogBackend(sys::Backend::Null);
        ASSERT_EQ(InitInput(nullptr, nullptr), 0);
        NetworkMenuServices = Stubs();
        Connect = Room = Listing = Lobby = Upload = Shutdown = Stub{};
        Unlisted = PlayerLists = NewGames = Saves = 0;
        MenuRuns.clear();
        MenuReopens.clear();
        LastConnect = {};
        LastShutdown = nullptr;
        Profile.SettingsBlock = SettingsRecord{};
        GameSession.endReason = 0;
        LobbySession.endReason = 0;
        GameSession.state = -1;
        GameSession.host = 0;
        std::strcpy(Profile.PlayerNickname, "Ann");
    }
    void TearDown() override {
        GameSession.callback = nullptr;
        GameSession.state = -1;
        GameSession.host = 0;
        ResetNetworkMenuState();
        ResetDialogManagerState();
        sys::ClearDialogBackend();
        ResetGameState();
    }
};

TEST_F(NetworkMenu, EachStateLeadsByItsStepMachinesResult) {
    struct Case {
        const char* what;
        int state;
        int connection;  // 1 LAN, 0 internet
        Stub* machine;
        int result;
        int endReason;
        int next;
        const char* error;  // the message's text, or none
        int remembered;     // state 11's next state
    };
    const Case cases[] = {
        {"connect runs on", 4, 1, &Connect, 0, 0, 4, nullptr, 0},
        {"LAN connected: the room", 4, 1, &Connect, 1, 0, 2, nullptr, 0},
        {"internet connected: the listing", 4, 0, &Connect, 1, 0, 15, nullptr, 0},
        {"connect failed", 4, 1, &Connect, -1, 0, 11, "No connection", 7},
        {"no host", 4, 1, &Connect, -2, 0, 11, "No connection", 7},
        {"connect failed, reason 4", 4, 1, &Connect, -1, 4, 11, "No connection", 8},
        {"removed as too slow", 4, 1, &Connect, -2, 3, 11, "Too slow", 7},
        {"search dialog closed", 4, 1, &Connect, -3, 0, 7, nullptr, 0},
        {"session dialog cancelled", 4, 1, &Connect, -4, 0, 8, nullptr, 0},
        {"listed", 15, 0, &Listing, 1, 0, 2, nullptr, 0},
        {"not listed", 15, 0, &Listing, -2, 0, 7, nullptr, 0},
        {"room runs on", 2, 1, &Room, 0, 0, 2, nullptr, 0},
        {"room lost", 2, 1, &Room, -1, 0, 11, "No connection", 10},
        {"room without a dialog", 2, 1, &Room, -2, 3, 11, "Too slow", 10},
        {"room closed", 2, 1, &Room, -3, 0, 10, nullptr, 0},
        {"room started", 2, 1, &Room, 1, 0, 6, nullptr, 0},
        {"closing", 7, 1, &Shutdown, 0, 0, 7, nullptr, 0},
        {"LAN closed: back to the menu", 7, 1, &Shutdown, 1, 0, 9, nullptr, 0},
        {"internet closed: the lobby", 7, 0, &Shutdown, 1, 0, 13, nullptr, 0},
        {"LAN closed: connect again", 8, 1, &Shutdown, 1, 0, 4, nullptr, 0},
        {"internet closed after a retry", 8, 0, &Shutdown, 1, 0, 13, nullptr, 0},
        {"LAN game closed: connect again", 10, 1, &Shutdown, 1, 0, 4, nullptr, 0},
        {"internet game closed", 10, 0, &Shutdown, 1, 0, 13, nullptr, 0},
        {"lobby connected", 12, 0, &Connect, 1, 0, 13, nullptr, 0},
        {"lobby failed", 12, 0, &Connect, -1, 0, 11, "No connection", 14},
        {"lobby too slow", 12, 0, &Connect, -2, 3, 11, "Too slow", 14},
        {"lobby connecting closed", 12, 0, &Connect, -3, 0, 14, nullptr, 0},
        {"lobby: join", 13, 0, &Lobby, 1, 0, 4, nullptr, 0},
        {"lobby: host", 13, 0, &Lobby, 2, 0, 4, nullptr, 0},
        {"lobby lost", 13, 0, &Lobby, -1, 0, 11, "No connection", 14},
        {"lobby error", 13, 0, &Lobby, -2, 0, 11, "No connection", 14},
        {"lobby closed", 13, 0, &Lobby, -3, 0, 14, nullptr, 0},
        {"lobby shut down", 14, 0, &Shutdown, 1, 0, 9, nullptr, 0},
        {"upload ended", 16, 1, &Upload, -3, 0, 0, nullptr, 0},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        ResetDialogManagerState();
        NetworkMenuServices = Stubs();
        Profile.SettingsBlock.netConnectionType = c.connection;
        GameSession.endReason = c.endReason;
        LobbySession.endReason = c.endReason;
        GameSession.state = 1;
        NetMenu.NetworkMenuState = c.state;
        NetMenu.NetMenuStep = 3;
        NetMenu.NetShutdownStep = 5;
        *c.machine = Stub{c.result, 0};
        UpdateNetworkMenu();
        EXPECT_EQ(c.machine->calls, 1);
        EXPECT_EQ(NetMenu.NetworkMenuState, c.next);
        const bool shown = DialogExists(Dialogs.windows[DialogMessage]);
        EXPECT_EQ(shown, c.error != nullptr);
        if (c.error) {
            EXPECT_EQ(DialogTestTitle(DialogMessage), kNetErrorCaption);
            EXPECT_EQ(DialogTestControl(DialogMessage, kConnectingText).text, c.error);
            EXPECT_EQ(NetMenuNextState(), c.remembered);
        }
        // A shutdown state starts its shutdown from its beginning.
        if (c.next != c.state && (c.next == 7 || c.next == 8 || c.next == 10 || c.next == 14)) {
            EXPECT_EQ(NetMenu.NetShutdownStep, 0);
        }
        // The next step machine starts from its beginning.
        if (c.result > 0 && c.next != 0 && c.next != 6 && c.next != 9) {
            EXPECT_EQ(NetMenu.NetMenuStep, 0);
        }
        *c.machine = Stub{};
    }
}

TEST_F(NetworkMenu, ConnectStepsGetTheirSessionsAndRoles) {
    struct Case {
        const char* what;
        int state, connection;
        const char* joinUrl;
        NetSession* session;
        bool host, isUrl, search;
        int provider;
        uint32_t key;
        std::string address;
    };
    std::strcpy(Profile.ServerAddress, "lobby.example.org");
    const Case cases[] = {
        {"LAN: a client with the search dialog", 4, 1, "", &GameSession, false, false, true, 1, 0,
         ""},
        {"internet host", 4, 0, "", &GameSession, true, false, false, 1, 0, ""},
        {"internet join", 4, 0, "qf2:/hostname=a;port=7", &GameSession, false, true, false, 1, 0,
         "qf2:/hostname=a;port=7"},
        {"the lobby server", 12, 0, "", &LobbySession, false, false, false, 0, 1,
         "lobby.example.org"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        Profile.SettingsBlock.netConnectionType = c.connection;
        std::strcpy(ChatLobby.LobbyJoinUrl, c.joinUrl);
        NetMenu.NetworkMenuState = c.state;
        UpdateNetworkMenu();
        EXPECT_EQ(LastConnect.session, c.session);
        EXPECT_EQ(LastConnect.host, c.host);
        EXPECT_EQ(LastConnect.isUrl, c.isUrl);
        EXPECT_EQ(LastConnect.searchDialog, c.search);
        EXPECT_EQ(LastConnect.provider, c.provider);
        EXPECT_EQ(LastConnect.key, c.key);
        EXPECT_EQ(LastConnect.address, c.address);
    }
    // The shutdown states close their own sessions.
    for (auto [state, session] : {std::pair{7, &GameSession}, {14, &LobbySession}}) {
        NetMenu.NetworkMenuState = state;
        UpdateNetworkMenu();
        EXPECT_EQ(LastShutdown, session);
    }
}

TEST_F(NetworkMenu, TheNameInputLeadsOnOrBackToTheMainMenu) {
    // OK: the name is taken and the connection type chooses the next state.
    for (int connection : {1, 0}) {
        SCOPED_TRACE(connection);
        ResetNetworkMenuState();
        NetworkMenuServices = Stubs();
        Profile.SettingsBlock.netConnectionType = connection;
        std::strcpy(ChatLobby.LobbyJoinUrl, "old");
        ASSERT_EQ(Dialogs.ShowTextInput("Name", "Ann", 10), 0);
        NetMenu.NetworkMenuState = 1;
        UpdateNetworkMenu();
        EXPECT_EQ(NetMenu.NetworkMenuState, 1);
        DialogTestType(DialogTextInput, kTextInputEdit, "Bobby");
        DialogTestPress(DialogTextInput, kDialogButtonOk);
        UpdateNetworkMenu();
        EXPECT_STREQ(Profile.PlayerNickname, "Bobby");
        EXPECT_STREQ(ChatLobby.LobbyJoinUrl, "");
        EXPECT_EQ(NetMenu.NetworkMenuState, connection == 1 ? 4 : 12);
    }
    // Cancel, and a dialog that never opened: back to the menu after ten frames.
    for (bool opened : {true, false}) {
        SCOPED_TRACE(opened);
        ResetNetworkMenuState();
        NetworkMenuServices = Stubs();
        MenuReopens.clear();
        if (opened) {
            ASSERT_EQ(Dialogs.ShowTextInput("Name", "Ann", 10), 0);
            DialogTestPress(DialogTextInput, kDialogButtonCancel);
        }
        NetMenu.NetworkMenuState = 1;
        SessionRoles.NetIsHost = 1;
        Play.SinglePlayerFlag = 0;
        UpdateNetworkMenu();
        EXPECT_EQ(NetMenu.NetworkMenuState, 9);
        for (int frame = 1; frame <= kNetMenuBackFrames; ++frame) UpdateNetworkMenu();
        EXPECT_EQ(NetMenu.NetworkMenuState, 9);
        EXPECT_TRUE(MenuReopens.empty());
        UpdateNetworkMenu();
        EXPECT_EQ(NetMenu.NetworkMenuState, 0);
        EXPECT_EQ(MenuReopens, std::vector<int>{kInputActivate});
        EXPECT_EQ(MenuCommands.MainMenuShown, 1);
        EXPECT_EQ(Play.SinglePlayerFlag, 1);
        EXPECT_EQ(SessionRoles.NetIsHost, 0);
        EXPECT_STREQ(Profile.PlayerNickname, "Bobby");
    }
}

TEST_F(NetworkMenu, AnErrorMessageLeadsOnWhenClosedOrWhenItCouldNotOpen) {
    ShowNetworkError(0, 7);
    EXPECT_EQ(NetMenu.NetworkMenuState, 11);
    NetMenu.NetShutdownStep = 4;
    UpdateNetworkMenu();
    EXPECT_EQ(NetMenu.NetworkMenuState, 11);
    DialogTestPress(DialogMessage, kDialogButtonCancel);
    UpdateNetworkMenu();
    EXPECT_EQ(NetMenu.NetworkMenuState, 7);
    EXPECT_EQ(NetMenu.NetShutdownStep, 0);
    // The box could not open: nothing to wait for.
    DialogTestFailNextOpen(DialogMessage);
    ShowNetworkError(3, 10);
    UpdateNetworkMenu();
    EXPECT_EQ(NetMenu.NetworkMenuState, 10);
}

TEST_F(NetworkMenu, TheRoomsStartBeginsTheHandshakeOnBothRoles) {
    for (uint8_t host : {1, 0}) {
        SCOPED_TRACE(static_cast<int>(host));
        ResetNetworkMenuState();
        NetworkMenuServices = Stubs();
        PlayerLists = 0;
        GameSession.host = host;
        GameSession.state = 1;
        Profile.SettingsBlock.netConnectionType = 0;
        // Left over from a game before in this run.
        SettingsExchange.SettingsAcked = 1;
        NetMenu.NetworkMenuState = 2;
        Room = Stub{1, 0};
        UpdateNetworkMenu();
        EXPECT_EQ(NetMenu.NetworkMenuState, 6);
        EXPECT_EQ(SessionRoles.NetIsHost, host);
        EXPECT_EQ(SessionRoles.NetIsClient, host ? 0 : 1);
        EXPECT_EQ(Play.SinglePlayerFlag, 0);
        EXPECT_EQ(GameSession.closed.load(), 1);
        EXPECT_EQ(GameSession.callback.load(), &OnNetMessage);
        EXPECT_EQ(SettingsExchange.SettingsAcked.load(), 0);
        EXPECT_EQ(PlayerLists, 1);
        EXPECT_GE(Unlisted, 1);
        // Nothing starts before the settings are acknowledged.
        UpdateNetworkMenu();
        EXPECT_EQ(NetMenu.NetworkMenuState, 6);
        EXPECT_EQ(NewGames, 0);
    }
}

TEST_F(NetworkMenu, AClientsEscapeTakesEffectOnlyInARoundFrame) {
    GameSession.host = 0;
    GameSession.state = 1;
    SessionRoles.NetIsClient = 1;
    NetMenu.NetworkMenuState = 6;
    for (int frame = 1; frame <= kHandshakeRoundFrames; ++frame) {
        PressEscape();
        UpdateNetworkMenu();
        ASSERT_EQ(NetMenu.NetworkMenuState, 6) << frame;
    }
    PressEscape();
    UpdateNetworkMenu();
    EXPECT_EQ(NetMenu.NetworkMenuState, 10);
    EXPECT_EQ(NetMenu.NetShutdownStep, 0);
}

TEST_F(NetworkMenu, AClientWithoutSettingsGivesUpAfterSixRounds) {
    GameSession.host = 0;
    GameSession.state = 1;
    SessionRoles.NetIsClient = 1;
    NetMenu.NetworkMenuState = 6;
    const int frames = (kHandshakeRoundFrames + 1) * (kHandshakeClientRounds + 1);
    for (int frame = 1; frame < frames; ++frame) {
        UpdateNetworkMenu();
        ASSERT_EQ(NetMenu.NetworkMenuState, 6) << frame;
    }
    UpdateNetworkMenu();
    EXPECT_EQ(NetMenu.NetworkMenuState, 10);
}

TEST_F(NetworkMenu, AcknowledgedSettingsStartTheMatchAndEveryoneGoneClosesTheSession) {
    GameSession.host = 0;
    GameSession.state = 1;
    SessionRoles.NetIsClient = 1;
    NetMenu.NetworkMenuState = 6;
    Profile.SettingsBlock.difficulty = 2;
    SettingsExchange.SettingsAcked = 1;
    UpdateNetworkMenu();
    EXPECT_EQ(NetMenu.NetworkMenuState, 0);
    EXPECT_EQ(NewGames, 1);
    EXPECT_EQ(Profile.SettingsBlock.difficulty, 1);
    EXPECT_EQ(Play.GameMode.load(), 1);
    EXPECT_EQ(StepClocks.WorldFrozen.load(), 1);
    StepClocks.WorldFrozen = 0;
    // A host whose players all left.
    SettingsExchange.SettingsAcked = 0;
    GameSession.host = 1;
    GameSession.state = 0;
    SessionRoles.NetIsHost = 1;
    SessionRoles.NetIsClient = 0;
    NetMenu.NetworkMenuState = 6;
    NetMenu.NetShutdownStep = 3;
    UpdateNetworkMenu();
    EXPECT_EQ(NetMenu.NetworkMenuState, 10);
    EXPECT_EQ(NetMenu.NetShutdownStep, 0);
}

TEST_F(NetworkMenu, TheUploadMarksTheBestEntriesOnlyWhenItSucceeds) {
    HighScoreEntry best;
    best.score = 1200;
    best.level = 3;
    HighScoresA.Put(0, best);
    HighScoresB.Put(0, best);
    std::strcpy(Profile.ProfileEmail, "old@example.org");
    NetMenu.NetworkMenuState = 16;
    Upload = Stub{1, 0};
    UpdateNetworkMenu();
    EXPECT_EQ(NetMenu.NetworkMenuState, 0);
    EXPECT_EQ(HighScoresA.Submitted(0), 1);
    EXPECT_EQ(HighScoresB.Submitted(0), 1);
    EXPECT_STREQ(StoredProfileText(ProfileText::Email), "new@example.org");
    EXPECT_EQ(Saves, 1);
    EXPECT_EQ(MenuRuns, std::vector<int>{kInputShow});
    HighScoresA.SetSubmitted(0, 0);
    HighScoresB.SetSubmitted(0, 0);
}

TEST_F(NetworkMenu, EscapeInTheUploadClosesItsDialogsAndItsSessionFirst) {
    NetMenu.NetworkMenuState = 16;
    ASSERT_EQ(Dialogs.ShowConnecting("Connecting"), 0);
    ASSERT_EQ(Dialogs.ShowMessage("Upload", "text"), 0);
    ASSERT_EQ(Dialogs.ShowTextInput("Name", "", 10), 0);
    PressEscape();
    UpdateNetworkMenu();
    EXPECT_EQ(DialogTestOpenSlots(), std::vector<int>{DialogTextInput});
    EXPECT_EQ(NetMenu.NetworkMenuState, 16);
    EXPECT_EQ(Upload.calls, 0);
    // The lobby session's shutdown runs to its end in this state, then the menu comes back.
    UpdateNetworkMenu();
    EXPECT_EQ(NetMenu.NetworkMenuState, 16);
    EXPECT_EQ(LastShutdown, &LobbySession);
    Shutdown = Stub{1, 0};
    UpdateNetworkMenu();
    EXPECT_EQ(NetMenu.NetworkMenuState, 0);
    EXPECT_EQ(MenuRuns, std::vector<int>{kInputShow});
    EXPECT_EQ(Upload.calls, 0);
}

TEST_F(NetworkMenu, WhileInUseTheIdleDemoIsHeldOff) {
    MenuCommands.MenuIdleDeadline = 0;
    StepClocks.UiTick = 500;
    UpdateNetworkMenu();
    EXPECT_EQ(MenuCommands.MenuIdleDeadline, 0u);
    NetMenu.NetworkMenuState = 7;
    UpdateNetworkMenu();
    EXPECT_EQ(MenuCommands.MenuIdleDeadline, 500 + MenuCommands.MenuIdleTimeout);
}

}  // namespace
