// The internet lobby against the fake lobby server, on the null network and the manual clock:
// the login, users, notices and chat; the game list built by probing; joining, hosting, the
// options and every way out, each leaving no probe session behind.
#include "net/chat_lobby.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <memory>
#include <string>
#include <vector>

#include "common/dialog_testing.h"
#include "common/game_state_reset.h"
#include "frontend/dialog_manager.h"
#include "frontend/language_strings.h"
#include "net/connect_flow.h"
#include "net/fakes/fake_lobby_server.h"
#include "net/fakes/null_net.h"
#include "net/lobby_message.h"
#include "net/session.h"
#include "net/session_handler.h"
#include "sys/dialog.h"
#include "sys/dialog_manual.h"
#include "sys/net_manual.h"

namespace {

using fakes::LobbyScenario;

constexpr uint16_t kGamePorts = 31700;
constexpr uint16_t kServerPort = 31790;
// Long enough for the login messages and the pauses between them; Enter confirms it by asking for
// step 5.
constexpr int kLoginMs = 400;

// Leads to the game that HostGame opens. A join has to hand back this very text.
const std::string kGameUrl = "qf2:/hostname=127.0.0.1;port=" + std::to_string(kGamePorts);

void SetString(int id, const char* text) {
    NetStrCopy(Language.LanguageStringTable[id].data(), text, kLanguageStringBytes);
}

// Drives the lobby as Ann, with game as a host to be found and bob as a second user. Begin starts
// the fake server and connects Ann; each Run then calls Frame, which steps the lobby first and the
// server after it. The lobby's dialog therefore opens only once a test has let time run.
class Lobby : public ::testing::Test {
protected:
    std::unique_ptr<fakes::NullNet> net;
    std::unique_ptr<fakes::FakeLobbyServer> fake;
    std::unique_ptr<NetSession> lobby = std::make_unique<NetSession>();
    std::unique_ptr<NetSession> game = std::make_unique<NetSession>();
    std::unique_ptr<NetSession> bob = std::make_unique<NetSession>();
    // Starts with text in it, so a test that finds it empty knows the lobby cleared it.
    char url[kLobbyJoinUrlBytes] = "stale";
    // ChatLobbyStep keeps its place here: 0 starts a lobby, 5 is the dialog after login, and -1 is
    // the end. To run a lobby again, a test sets this to 0 and ended to false.
    int step = 0;
    int result = 0;
    bool ended = false;

    void SetUp() override {
        ResetGameState();
        net = std::make_unique<fakes::NullNet>(kGamePorts);
        SetString(129, "Internet Chat");
        SetString(144, "has joined");
        SetString(145, "has left");
        SetString(146, "Notice:");
        SetString(147, "Game is full");
        SetString(148, "Connection failed");
        ResetDialogManagerState();
        ResetChatLobbyState();
    }
    void TearDown() override {
        // A lobby still running is closed through its dialog and gets at most 4000 frames to end,
        // so a stuck one cannot hang the teardown. The sessions go next, then the server, and the
        // null network last because the others run on it.
        if (!ended && step > 0 && Dialogs.windows[DialogInternetChat])
            DialogTestCloseBox(DialogInternetChat);
        for (int i = 0; i < 4000 && !ended && step > 0; ++i) Run(fakes::kNullFrameMs);
        EXPECT_EQ(lobby->probe, nullptr);
        for (NetSession* s : {bob.get(), game.get(), lobby.get()}) fakes::ShutdownSession(*s);
        // StopStep returns 0 while the server is still stopping, and time has to pass between the
        // calls.
        if (fake)
            while (fake->StopStep() == 0) fakes::Pump(fakes::kNullFrameMs);
        fake.reset();
        ResetDialogManagerState();
        net.reset();
    }

    void Begin(LobbyScenario scenario = LobbyScenario::Ordinary) {
        fake = std::make_unique<fakes::FakeLobbyServer>(scenario);
        // A failed ASSERT leaves only this helper, not the test that called it; the same holds in
        // Enter, HostGame and BobLogsIn.
        ASSERT_EQ(fake->Start(kServerPort), 0);
        ASSERT_TRUE(fakes::ConnectClient(*lobby, kNetServerSessionKey, kServerPort, u"Ann"));
    }
    void Frame() {
        if (step >= 0 && !ended) {
            const int r = ChatLobbyStep(*lobby, url, &step);
            // The return value is kept only from the frame in which step turns to -1. After that
            // the lobby is not called again, while the server goes on running.
            if (step == -1) {
                ended = true;
                result = r;
            }
        }
        if (fake) fake->Step();
    }
    void Run(int ms) {
        fakes::Pump(ms, [this] { Frame(); });
    }
    void Enter() {
        Run(kLoginMs);
        ASSERT_EQ(step, 5);
    }
    // A game hosted on the first game port, with a packed name and room for limit players.
    void HostGame(int limit = 4) {
        // The host takes one of the places itself, so a limit of 4 is listed as "1/4" and a limit
        // of 1 makes a full game.
        ASSERT_EQ(DP_Create(*game, true, kNetGameSessionKey, limit, u"Hosty", 1, 0), 0);
        PackedSessionName name;
        // The list shows these parts again: the title in its first column, the "3" in its second
        // and the host's name beside the address.
        PackSessionName(name, "Friday game", "Hosty", "3", "0");
        ASSERT_EQ(DP_Conect(*game, name.data(), u""), 0);
        DP_SetClosed(*game, false);
    }
    // Bob logs in beside Ann, as the game does, without a dialog.
    void BobLogsIn() {
        ASSERT_TRUE(fakes::ConnectClient(*bob, kNetServerSessionKey, kServerPort, u"Bob"));
        // The three go out at once here; the pauses between them belong to the dialog's login.
        for (uint8_t type : {LM_LOGIN, LM_AFTER_LOGIN_1, LM_AFTER_LOGIN_2})
            SendLobbyMessage(*bob, MakeLobbyMessage(type, ""), nullptr);
        Run(100);
    }
    void Press(int command) {
        // Stands in for a button: the command is put where the lobby looks for it, and one frame
        // lets the lobby take it.
        Dialogs.commands[DialogInternetChat] = command;
        Run(fakes::kNullFrameMs);
    }
    void Say(const char* text, int command = kLobbyCommandSend) {
        DialogTestType(DialogInternetChat, kChatEdit, text);
        Press(command);
        // Gives the line time to reach the server and the echo time to come back.
        Run(50);
    }
    std::vector<std::string> ChatLines() const {
        const DialogHandle d = Dialogs.windows[DialogInternetChat];
        std::vector<std::string> out;
        for (int i = 0; i < sys::DialogItemCount(d, kChatList); ++i)
            out.push_back(sys::DialogItemText(d, kChatList, i));
        return out;
    }
    std::vector<DialogTestRow> Rows(int list) const {
        return DialogTestRows(DialogInternetChat, list);
    }
    // Rows can shift as users come and go, so the tests look an index up afresh; -1 means that the
    // user has no row.
    int UserRow(const std::string& name) const {
        const auto rows = Rows(kUserListView);
        for (size_t i = 0; i < rows.size(); ++i)
            if (rows[i].columns[0] == name) return static_cast<int>(i);
        return -1;
    }
    std::string EditText() const { return DialogTestControl(DialogInternetChat, kChatEdit).text; }
    // Counts the searches held by the probe session. A result of 0 can also mean that there is no
    // probe session.
    size_t ProbeRequests() const { return lobby->probe ? EnumRequestsOf(*lobby->probe).size() : 0; }
};

TEST_F(Lobby, LogsInInOrderAndShowsUsersNoticesAndTheFirewallLine) {
    Begin();
    Run(kLoginMs);
    ASSERT_EQ(step, 5);
    EXPECT_EQ(DialogTestTitle(DialogInternetChat), "Internet Chat");
    // With no game listed there is nothing to join.
    EXPECT_FALSE(DialogTestControl(DialogInternetChat, kSearchJoinButton).enabled);
    // LM_LOGIN with the login text, then the two after it, each some frames apart.
    const auto got = fake->Received();
    ASSERT_EQ(got.size(), 3u);
    EXPECT_EQ(got[0].message.type, LM_LOGIN);
    EXPECT_EQ(got[1].message.type, LM_AFTER_LOGIN_1);
    EXPECT_EQ(got[2].message.type, LM_AFTER_LOGIN_2);
    char login[kNetTextSlots];
    BuildJoinText(login, sizeof login);
    EXPECT_STREQ(got[0].message.text.data(), login);
    // The pause is measured by arrival at the server, at least nine frames between the first two
    // messages.
    EXPECT_GE(got[1].atMs - got[0].atMs, 9u * fakes::kNullFrameMs);
    EXPECT_EQ(got[2].message.text[0], 0);
    EXPECT_EQ(Rows(kUserListView).size(), 1u);  // Ann herself

    fake->AddUser(7, "Robo", false);
    fake->AddUser(8, "Sleepy", true);
    // The 100 ms that Bob's login runs also bring in Robo and Sleepy, which makes four rows with
    // Ann.
    BobLogsIn();
    auto rows = Rows(kUserListView);
    ASSERT_EQ(rows.size(), 4u);
    EXPECT_EQ(rows[UserRow("Robo")].image, kListIconUser);
    EXPECT_EQ(rows[UserRow("Sleepy")].image, kListIconBusyUser);
    // The row carries the user's id, the number that a private line names as its receiver.
    EXPECT_EQ(reinterpret_cast<intptr_t>(rows[UserRow("Robo")].data), 7);
    EXPECT_EQ(ChatLines().back(), "Bob has joined");
    // A user shown again replaces its row; a removed one goes.
    fake->AddUser(7, "Robo", true);
    fake->RemoveUser(8);
    Run(50);
    rows = Rows(kUserListView);
    ASSERT_EQ(rows.size(), 3u);
    EXPECT_EQ(rows[UserRow("Robo")].image, kListIconBusyUser);
    EXPECT_EQ(UserRow("Sleepy"), -1);
    fakes::ShutdownSession(*bob);
    Run(200);
    EXPECT_EQ(UserRow("Bob"), -1);
    EXPECT_EQ(ChatLines().back(), "Bob has left");

    fake->Notice(LM_NOTICE, "the server restarts at noon");
    // Ann connected before Bob, so she is the first client.
    fake->Send(fake->Clients()[0], MakeLobbyMessage(LM_FIREWALL, ""));
    Run(50);
    const auto lines = ChatLines();
    ASSERT_GE(lines.size(), 2u);
    EXPECT_EQ(lines[lines.size() - 2], "Notice: the server restarts at noon");
    EXPECT_EQ(lines.back(), "You play on firewal, your game not be registred.");
    // A name of any length is cut for its row; notices are cut as lines are.
    fake->AddUser(9, std::string(200, 'n'), false);
    // This kind of notice is shown without "Notice:" in front, and its 259 characters fit whole.
    fake->Notice(LM_NOTICE_JOINED, std::string(259, 'j'));
    Run(50);
    EXPECT_EQ(UserRow(std::string(kLobbyUserNameChars, 'n')),
              static_cast<int>(Rows(kUserListView).size()) - 1);
    EXPECT_EQ(ChatLines().back(), std::string(259, 'j'));
    // In a double-byte code page the row's cut falls between characters: "a" and sixteen
    // two-byte characters keep "a" and fifteen of them.
    Language.LanguageId = 16;  // Japanese, code page 932
    std::string taro = "a";
    // Eight rounds of four bytes and the "a" make 33 bytes. A cut at 32 would split the sixteenth
    // character, so 31 bytes stay. The second byte of the second character, 0x59, is also the
    // letter Y, so a byte alone does not tell where a character begins.
    for (int i = 0; i < 8; ++i) taro += "\x91\xbe\x98\x59";  // 太郎
    fake->AddUser(10, taro, false);
    Run(50);
    EXPECT_EQ(UserRow(taro.substr(0, kLobbyUserNameChars - 1)),
              static_cast<int>(Rows(kUserListView).size()) - 1);
    // Without this the Japanese code page would carry over into later tests.
    ResetLanguageStringsState();
}

TEST_F(Lobby, PublicAndPrivateLinesAndTheOnesNotSent) {
    Begin();
    Enter();
    fake->AddUser(7, "Robo", false);
    fake->AddUser(8, "Sleepy", true);
    Run(50);
    Say("hello all");
    EXPECT_EQ(fake->Texts(LM_CHAT), std::vector<std::string>{"Ann> hello all"});
    EXPECT_EQ(ChatLines().back(), "Ann> hello all");  // the server's echo
    EXPECT_EQ(EditText(), "");

    // No user selected, a busy one, and an empty text: nothing goes.
    Say("psst", kLobbyCommandWhisper);
    // A line that was not sent stays in the field, which is how this test tells it from one that
    // went out.
    EXPECT_EQ(EditText(), "psst");
    DialogTestSelectRow(DialogInternetChat, kUserListView, UserRow("Sleepy"));
    Say("psst", kLobbyCommandWhisper);
    EXPECT_EQ(EditText(), "psst");
    DialogTestSelectRow(DialogInternetChat, kUserListView, UserRow("Robo"));
    // Robo stays selected, so only the empty text holds this line back.
    Say("", kLobbyCommandWhisper);
    EXPECT_EQ(fake->Count(LM_CHAT), 1);
    Say("psst", kLobbyCommandWhisper);
    const auto got = fake->Received();
    ASSERT_EQ(fake->Count(LM_CHAT), 2);
    // A private line has ")" after the sender's name where a public one has ">", and param holds
    // the receiver's id.
    EXPECT_STREQ(got.back().message.text.data(), "Ann) psst");
    EXPECT_EQ(got.back().message.param, 7);
    EXPECT_EQ(EditText(), "");
    // The server sends a private line only to the one it names: Ann's own shows once, here.
    const auto lines = ChatLines();
    EXPECT_EQ(std::count(lines.begin(), lines.end(), "Ann) psst"), 1);
    EXPECT_EQ(lines.back(), "Ann) psst");
    // The server's private line to Ann shows; one to another user does not reach her.
    fake->Chat("Robo) hi Ann", static_cast<int32_t>(fake->Clients()[0]));
    // Sent after the line for Ann, so it would be the last one shown if it had reached her.
    fake->Chat("Robo) hi Bob", 99);
    Run(50);
    EXPECT_EQ(ChatLines().back(), "Robo) hi Ann");

    // A congested link keeps the text in the field until the queue has drained.
    sys::NetNullSetLatency(lobby->client, 400);
    // Eight messages on a slow link fill the queue, and Press runs a single frame, too short to
    // drain it. Robo is still selected, so the private line is held back by the queue alone.
    for (int i = 0; i < 8; ++i) SendLobbyMessage(*lobby, MakeLobbyMessage(LM_PONG, ""), nullptr);
    DialogTestType(DialogInternetChat, kChatEdit, "later");
    Press(kLobbyCommandSend);
    EXPECT_EQ(EditText(), "later");
    Press(kLobbyCommandWhisper);  // a private line held back is not shown either
    EXPECT_EQ(EditText(), "later");
    EXPECT_EQ(ChatLines().back(), "Robo) hi Ann");
    Run(3000);
    Press(kLobbyCommandSend);
    EXPECT_EQ(EditText(), "");
}

TEST_F(Lobby, RefreshIsSpacedAndAnAnsweredProbeListsTheGame) {
    Begin();
    HostGame();
    fake->ListGame(kGameUrl);
    Enter();
    Press(kLobbyCommandRefresh);
    // This press falls within the spacing, so only one request goes out.
    Press(kLobbyCommandRefresh);
    EXPECT_EQ(fake->Count(LM_GAME_LIST_REQUEST), 1);
    Run(600);
    const auto rows = Rows(kGameListView);
    ASSERT_EQ(rows.size(), 1u);
    EXPECT_EQ(rows[0].columns[0], "Friday game             ");
    EXPECT_EQ(rows[0].columns[1], "3 ");
    EXPECT_EQ(rows[0].columns[3], "1/4");
    EXPECT_EQ(rows[0].columns[4], "Hosty         127.0.0.1:" + std::to_string(kGamePorts));
    EXPECT_EQ(rows[0].image, kListIconOpenGame);
    EXPECT_TRUE(DialogTestControl(DialogInternetChat, kSearchJoinButton).enabled);
    // 2 s after the last probe, not before.
    Run(1200);
    // About 600 + 1200 = 1800 ms have passed since the first request, still under 2 s; the next
    // 1000 ms go past it.
    Press(kLobbyCommandRefresh);
    EXPECT_EQ(fake->Count(LM_GAME_LIST_REQUEST), 1);
    Run(1000);
    Press(kLobbyCommandRefresh);
    EXPECT_EQ(fake->Count(LM_GAME_LIST_REQUEST), 2);
    EXPECT_EQ(Rows(kGameListView).size(), 0u);  // emptied for the new list
    Run(600);
    EXPECT_EQ(Rows(kGameListView).size(), 1u);
    // While a list is still coming, no new request, however long it takes.
    sys::NetNullSetLatency(fake->Session().server, 3000);
    Run(2100);
    Press(kLobbyCommandRefresh);
    Run(2500);
    // After 2500 ms the spacing is over, so only the list still on its way holds this press back.
    Press(kLobbyCommandRefresh);
    Run(1000);
    EXPECT_EQ(fake->Count(LM_GAME_LIST_REQUEST), 3);
    Run(6000);
    Press(kLobbyCommandRefresh);
    Run(3100);
    EXPECT_EQ(fake->Count(LM_GAME_LIST_REQUEST), 4);
}

TEST_F(Lobby, AGameThatNeverAnswersIsNeverListed) {
    Begin(LobbyScenario::SilentUrl);
    Enter();
    Press(kLobbyCommandRefresh);
    Run(200);
    // The search does start, so the list stays empty for lack of an answer and not for lack of a
    // probe.
    EXPECT_EQ(ProbeRequests(), 1u);
    Run(11000);
    EXPECT_TRUE(Rows(kGameListView).empty());
    EXPECT_FALSE(DialogTestControl(DialogInternetChat, kSearchJoinButton).enabled);
}

TEST_F(Lobby, MalformedUrlsAreNotProbed) {
    Begin(LobbyScenario::MalformedUrls);
    Enter();
    Press(kLobbyCommandRefresh);
    Run(200);
    // The request did reach the server, so the absence of searches is due to the URLs it sent
    // back.
    EXPECT_EQ(fake->Count(LM_GAME_LIST_REQUEST), 1);
    EXPECT_EQ(ProbeRequests(), 0u);
    EXPECT_TRUE(Rows(kGameListView).empty());
}

TEST_F(Lobby, ProbesStopAtTheCapOfOneList) {
    Begin(LobbyScenario::ManyUrls);
    Enter();
    Press(kLobbyCommandRefresh);
    Run(200);
    EXPECT_EQ(ProbeRequests(), static_cast<size_t>(kLobbyProbeCap));
    // The next list counts from none again.
    Run(2000);
    Press(kLobbyCommandRefresh);
    Run(200);
    EXPECT_EQ(fake->Count(LM_GAME_LIST_REQUEST), 2);
    // The cap and not twice the cap: the searches of the first list are gone once the second is
    // being probed.
    EXPECT_EQ(ProbeRequests(), static_cast<size_t>(kLobbyProbeCap));
}

TEST_F(Lobby, ProbeUrlsTakenOnlyWithAHostAndAPortWithinTheirLength) {
    struct Case {
        std::string url;
        bool taken;
    };
    // The part before the host takes 14 characters and ";port=2300" takes 10, so 231 digits make
    // 255, the longest URL taken, and 232 make 256, which is refused.
    const std::vector<Case> cases = {
        {kGameUrl, true},
        {"qf2:/hostname=localhost;port=2300", true},
        {"qf2:/hostname=127.0.0.1", false},
        {"qf2:/hostname=" + std::string(231, '1') + ";port=2300", true},  // 255
        {"qf2:/hostname=" + std::string(232, '1') + ";port=2300", false},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.url.substr(0, 40));
        EXPECT_EQ(LobbyProbeUrlAccepted(c.url.c_str()), c.taken);
    }
    for (const std::string& bad : fakes::MalformedProbeUrls(kServerPort)) {
        SCOPED_TRACE(bad.substr(0, 40));
        EXPECT_FALSE(LobbyProbeUrlAccepted(bad.c_str()));
    }
    EXPECT_FALSE(LobbyProbeUrlAccepted(nullptr));
}

TEST_F(Lobby, JoinOfAFullGameStaysAndJoinOfAnOpenOneGivesItsUrl) {
    Begin();
    HostGame(1);  // the host alone fills it
    fake->ListGame(kGameUrl);
    Enter();
    Press(kLobbyCommandRefresh);
    Run(600);
    ASSERT_EQ(Rows(kGameListView).size(), 1u);
    DialogTestSelectRow(DialogInternetChat, kGameListView, 0);
    // The press does not end the lobby: the row itself turns into the notice, and the dialog stays
    // at step 5.
    Press(kLobbyCommandJoin);
    EXPECT_EQ(step, 5);
    EXPECT_EQ(Rows(kGameListView)[0].columns[0], "Game is full");
    EXPECT_EQ(Rows(kGameListView)[0].image, kListIconNotice);
    EXPECT_FALSE(ended);

    // The URL listed earlier stays with the server, so the new host has to answer on the same
    // port. The old session is shut down first to give that port up.
    fakes::ShutdownSession(*game);
    game = std::make_unique<NetSession>();
    HostGame(4);
    // Gets past the 2 s spacing, or the refresh below would be ignored.
    Run(2000);
    Press(kLobbyCommandRefresh);
    Run(600);
    ASSERT_EQ(Rows(kGameListView).size(), 1u);
    DialogTestSelectRow(DialogInternetChat, kGameListView, 0);
    Press(kLobbyCommandJoin);
    Run(200);
    ASSERT_TRUE(ended);
    // The lobby does not enter the game itself. It hands the caller this result and the listed
    // URL, with its dialog and probe session already gone.
    EXPECT_EQ(result, kLobbyJoin);
    EXPECT_EQ(std::string(url), kGameUrl);
    EXPECT_EQ(lobby->started.load(), 1);
    EXPECT_EQ(lobby->probe, nullptr);
    EXPECT_EQ(Dialogs.windows[DialogInternetChat], 0u);
    // Messages that come now are not answered: no callback of the lobby is left.
    EXPECT_NE(lobby->callback.load(), &ChatLobbyHandler);
}

TEST_F(Lobby, CreateGivesAnEmptyUrlAndOptionsHideAndShowTheDialog) {
    Begin();
    Enter();
    Press(kLobbyCommandOptions);
    // The lobby hides in the frame of the press, while the options dialog gets further frames to
    // open.
    EXPECT_FALSE(DialogTestVisible(DialogInternetChat));
    Run(20);
    ASSERT_NE(Dialogs.windows[DialogNetOptions], 0u);
    DialogTestPress(DialogNetOptions, kDialogButtonOk);
    Run(20);
    EXPECT_TRUE(DialogTestVisible(DialogInternetChat));
    EXPECT_EQ(step, 5);
    // An options dialog that cannot open shows the lobby again at once.
    DialogTestFailNextOpen(DialogNetOptions);
    Press(kLobbyCommandOptions);
    Run(20);
    EXPECT_TRUE(DialogTestVisible(DialogInternetChat));
    EXPECT_EQ(step, 5);
    Press(kLobbyCommandCreate);
    Run(200);
    ASSERT_TRUE(ended);
    // The result tells hosting from joining, and the URL is cleared because there is no game to
    // connect to yet.
    EXPECT_EQ(result, kLobbyHost);
    EXPECT_EQ(url[0], 0);
}

TEST_F(Lobby, EveryWayOutEndsWithItsResultAndShutsTheProbeDown) {
    // The dialog closed.
    Begin();
    Enter();
    DialogTestCloseBox(DialogInternetChat);
    Run(200);
    ASSERT_TRUE(ended);
    EXPECT_EQ(result, kLobbyClosed);
    EXPECT_EQ(url[0], 0);
    EXPECT_EQ(lobby->probe, nullptr);

    // The connection lost during the login, and after it.
    for (int at : {5, kLoginMs}) {
        SCOPED_TRACE(at);
        ended = false;
        step = 0;
        fakes::ShutdownSession(*lobby);
        lobby = std::make_unique<NetSession>();
        ASSERT_TRUE(fakes::ConnectClient(*lobby, kNetServerSessionKey, kServerPort, u"Ann"));
        Run(at);
        // The newest client comes last in the list, so this removes the connection made in this
        // round.
        fake->Remove(fake->Clients().back(), NetEndSessionEnded);
        Run(300);
        ASSERT_TRUE(ended);
        EXPECT_EQ(result, kLobbyConnectionLost);
        EXPECT_EQ(lobby->probe, nullptr);
        EXPECT_EQ(Dialogs.windows[DialogInternetChat], 0u);
        fakes::ShutdownSession(*lobby);
    }
    // A lobby already lost does not open.
    ended = false;
    // The session is still the one shut down at the end of the loop, so the lobby starts on a dead
    // connection.
    step = 0;
    Run(20);
    EXPECT_TRUE(ended);
    EXPECT_EQ(result, kLobbyConnectionLost);

    // The dialog or the probe session cannot be made.
    fakes::ShutdownSession(*lobby);
    lobby = std::make_unique<NetSession>();
    ASSERT_TRUE(fakes::ConnectClient(*lobby, kNetServerSessionKey, kServerPort, u"Ann"));
    ended = false;
    step = 0;
    // Fails one opening only. Ann stays connected, so the same session serves for the second case
    // below.
    DialogTestFailNextOpen(DialogInternetChat);
    Run(20);
    EXPECT_TRUE(ended);
    EXPECT_EQ(result, kLobbyError);
    ended = false;
    step = 0;
    // Set once Ann's own client exists, so the failure hits the next client made, that of the
    // probe session. By then the dialog may be open, and it has to be closed as well.
    sys::NetNullFailNextClient();
    Run(50);
    EXPECT_TRUE(ended);
    EXPECT_EQ(result, kLobbyError);
    EXPECT_EQ(lobby->probe, nullptr);
    EXPECT_EQ(Dialogs.windows[DialogInternetChat], 0u);
}

TEST_F(Lobby, ARefreshWhileProbesAreStillRunningFreesNothingInUse) {
    Begin();
    HostGame();
    fake->ListGame(kGameUrl);
    // The same URL listed twice gives two searches at one host and so two rows.
    fake->ListGame(kGameUrl);
    Enter();
    // Slow answers keep the searches busy for longer after each refresh.
    sys::NetNullSetLatency(game->server, 300);
    Press(kLobbyCommandRefresh);
    Run(2100);
    // Both probes answered and wait out their time-out when the next refresh frees them.
    ASSERT_EQ(Rows(kGameListView).size(), 2u);
    for (int i = 0; i < 5; ++i) {
        Press(kLobbyCommandRefresh);
        // Each wait is just longer than the 2 s spacing, so the next press is not refused for
        // coming too early.
        Run(2100);
    }
    Run(12000);
    // Still two rows after six lists, because a refresh empties the list first. With 12 s gone,
    // each asynchronous search must have reported its end, including those freed by a refresh.
    EXPECT_EQ(Rows(kGameListView).size(), 2u);
    EXPECT_EQ(lobby->probe->pendingAsync.load(), 0);
}

}  // namespace
