// The listing of a hosted game against the fake lobby server, on the null network and the
// manual clock: the server's probe within the limit, no probe, a closed dialog, a client's
// report, what counts as the probe, and a message that cannot open.
#include "net/hosted_game_listing.h"

#include <gtest/gtest.h>

#include <cstdint>
#include <memory>
#include <string>
#include <vector>

#include "common/dialog_testing.h"
#include "common/game_state_reset.h"
#include "frontend/dialog_manager.h"
#include "frontend/language_strings.h"
#include "net/fakes/fake_lobby_server.h"
#include "net/fakes/null_net.h"
#include "net/lobby_message.h"
#include "net/session.h"

namespace {

using fakes::LobbyScenario;

constexpr uint16_t kGamePorts = 31800;
constexpr uint16_t kServerPort = 31890;

// Holds two sessions: lobby talks to the fake server, and game is the hosted or joined game
// itself. ListHostedGame works on both, and step carries its progress from one frame to the next.
class Listing : public ::testing::Test {
protected:
    std::unique_ptr<fakes::NullNet> net;
    std::unique_ptr<fakes::FakeLobbyServer> fake;
    std::unique_ptr<NetSession> lobby = std::make_unique<NetSession>();
    std::unique_ptr<NetSession> game = std::make_unique<NetSession>();
    int step = 0;
    int result = 0;
    bool ended = false;

    void SetUp() override {
        ResetGameState();
        net = std::make_unique<fakes::NullNet>(kGamePorts);
        // Gives the three strings used here readable texts: 148 is the title of the failure
        // message, 158 its text, and 159 the title of the waiting dialog.
        NetStrCopy(Language.LanguageStringTable[148].data(), "Connection failed",
                   kLanguageStringBytes);
        NetStrCopy(Language.LanguageStringTable[158].data(), "Not reachable", kLanguageStringBytes);
        NetStrCopy(Language.LanguageStringTable[159].data(), "Waiting for the server",
                   kLanguageStringBytes);
    }
    void TearDown() override {
        // Order matters: the sessions and the fake both need the null network to shut down, so net
        // is released last.
        for (NetSession* s : {game.get(), lobby.get()}) fakes::ShutdownSession(*s);
        if (fake)
            while (fake->StopStep() == 0) fakes::Pump(fakes::kNullFrameMs);
        fake.reset();
        ResetDialogManagerState();
        net.reset();
    }

    // Brings everything to the point where a listing can start: server up, lobby session logged
    // in, game session created. Only a host also opens its game under a name; a client's session
    // is just created.
    void Begin(LobbyScenario scenario, bool host) {
        fake = std::make_unique<fakes::FakeLobbyServer>(scenario);
        ASSERT_EQ(fake->Start(kServerPort), 0);
        ASSERT_TRUE(fakes::ConnectClient(*lobby, kNetServerSessionKey, kServerPort, u"Ann"));
        for (uint8_t type : {LM_LOGIN, LM_AFTER_LOGIN_1, LM_AFTER_LOGIN_2})
            SendLobbyMessage(*lobby, MakeLobbyMessage(type, ""), nullptr);
        if (host) {
            ASSERT_EQ(DP_Create(*game, true, kNetGameSessionKey, 4, u"Ann", 1, 0), 0);
            ASSERT_EQ(DP_Conect(*game, u"Ann's game", u""), 0);
            DP_SetClosed(*game, false);
        } else {
            ASSERT_EQ(DP_Create(*game, false, kNetGameSessionKey, 1, u"Ann", 1, 0), 0);
        }
        // Only the server is stepped, so the login messages are dealt with before the first call
        // of ListHostedGame.
        fakes::Pump(50, [this] { fake->Step(); });
    }
    void Frame() {
        // After the end the listing is not called again and its result stays as it was. The fake
        // is still stepped, so a message sent in the last frame can arrive.
        if (!ended) {
            const int r = ListHostedGame(*lobby, *game, &step);
            if (step == -1) {
                ended = true;
                result = r;
            }
        }
        fake->Step();
    }
    void Run(int ms) {
        fakes::Pump(ms, [this] { Frame(); });
    }
};

TEST_F(Listing, AHostProbedWithinTheLimitIsListed) {
    Begin(LobbyScenario::Ordinary, true);
    Run(fakes::kNullFrameMs);
    EXPECT_EQ(DialogTestTitle(DialogConnecting), "Waiting for the server");
    // While the listing waits, the game session's callback is the handler that looks for the
    // probe. It must be gone after the end, whatever the result, as the later checks show.
    EXPECT_EQ(game->callback.load(), &ProbeWatchHandler);
    Run(1000);
    ASSERT_TRUE(ended);
    EXPECT_EQ(result, kListingDone);
    EXPECT_EQ(fake->Count(LM_LIST_GAME), 1);
    // The listed address is made of the host's address as the server sees it and the game port,
    // not of the game's name.
    EXPECT_EQ(fake->Games(), std::vector<std::string>{"qf2:/hostname=127.0.0.1;port=" +
                                                      std::to_string(kGamePorts)});
    EXPECT_EQ(Dialogs.windows[DialogConnecting], 0u);
    EXPECT_NE(game->callback.load(), &ProbeWatchHandler);
}

TEST_F(Listing, NoProbeOrAClosedDialogUnlistsShowsTheMessageAndGivesMinusTwo) {
    for (bool closeDialog : {false, true}) {
        SCOPED_TRACE(closeDialog);
        Begin(LobbyScenario::NeverProbe, true);
        // The listing keeps state outside the fixture. The second round has to start without the
        // first one's, just as ended and step are set back.
        ResetHostedGameListingState();
        ended = false;
        step = 0;
        Run(100);
        if (closeDialog) {
            DialogTestCloseBox(DialogConnecting);
            Run(20);
        } else {
            // With the 100 ms already run, this stops 400 ms short of the limit, where the wait
            // must still be on. The 600 ms below then lead 200 ms past it.
            Run(kListingProbeWaitMs - 500);
            EXPECT_FALSE(ended);
            EXPECT_NE(Dialogs.windows[DialogConnecting], 0u);
            Run(600);
        }
        EXPECT_EQ(Dialogs.windows[DialogConnecting], 0u);
        ASSERT_NE(Dialogs.windows[DialogMessage], 0u);
        EXPECT_EQ(DialogTestTitle(DialogMessage), "Connection failed");
        EXPECT_EQ(DialogTestControl(DialogMessage, kConnectingText).text, "Not reachable");
        // Begin makes a new fake for each round, so the count starts at zero and one means exactly
        // one withdrawal per round.
        EXPECT_EQ(fake->Count(LM_UNLIST_GAME), 1);
        // The withdrawal is already sent, but the result is only given once the player has closed
        // the message.
        EXPECT_FALSE(ended);
        DialogTestPress(DialogMessage, kDialogButtonCancel);
        Run(20);
        EXPECT_TRUE(ended);
        EXPECT_EQ(result, kListingUnreachable);
        EXPECT_NE(game->callback.load(), &ProbeWatchHandler);
        // Both sessions and the server are shut down inside the loop, since the next Begin uses
        // the same sessions and the same port again.
        for (NetSession* s : {game.get(), lobby.get()}) fakes::ShutdownSession(*s);
        while (fake->StopStep() == 0) fakes::Pump(fakes::kNullFrameMs);
    }
}

TEST_F(Listing, AClientReportsThatItJoined) {
    Begin(LobbyScenario::Ordinary, false);
    Run(fakes::kNullFrameMs);
    // A client has no probe to wait for, so one frame is enough and no dialog opens.
    ASSERT_TRUE(ended);
    EXPECT_EQ(result, kListingDone);
    // The report is sent in the ending frame; the server needs a few more frames to receive it.
    Run(100);
    EXPECT_EQ(fake->Count(LM_JOINED_GAME), 1);
    EXPECT_EQ(fake->Count(LM_LIST_GAME), 0);
    EXPECT_EQ(Dialogs.windows[DialogConnecting], 0u);
}

TEST_F(Listing, OnlyTheKeyMinusOneQuerySetsProbed) {
    // This server sends no probe of its own, so only the direct handler calls below can end the
    // wait.
    Begin(LobbyScenario::NeverProbe, true);
    Run(100);
    const uint8_t minusOne[4] = {0xFF, 0xFF, 0xFF, 0xFF};
    const uint8_t zero[4] = {0, 0, 0, 0};
    const uint8_t longer[5] = {0xFF, 0xFF, 0xFF, 0xFF, 0xFF};
    struct Case {
        int event;
        int size;
        const uint8_t* data;
    };
    // Each entry differs from the real probe, four bytes of 0xFF with the query event, in one
    // respect: the key, the event, a size too long or too short, or no data.
    const Case ignored[] = {{NetEventProbeQuery, 4, zero},
                            {NetEventReceive, 4, minusOne},
                            {NetEventProbeQuery, 5, longer},
                            {NetEventProbeQuery, 3, minusOne},
                            {NetEventProbeQuery, 4, nullptr}};
    for (const Case& c : ignored) {
        ProbeWatchHandler(c.event, c.size, c.data, nullptr, game.get());
        // The handler only notes the probe; it takes a frame for ListHostedGame to act on it. The
        // frame after each ignored call would therefore show a wrong match at once.
        Run(fakes::kNullFrameMs);
        EXPECT_FALSE(ended);
    }
    ProbeWatchHandler(NetEventProbeQuery, 4, minusOne, nullptr, game.get());
    Run(fakes::kNullFrameMs);
    EXPECT_TRUE(ended);
    EXPECT_EQ(result, kListingDone);
}

TEST_F(Listing, AMessageThatCannotOpenEndsAtOnce) {
    Begin(LobbyScenario::NeverProbe, true);
    // The connecting dialog fails too: straight to the withdrawal, whose message fails.
    DialogTestFailNextOpen(DialogConnecting);
    Run(fakes::kNullFrameMs);
    // Step 2 is the withdrawal, reached in a single frame because there is no dialog to wait with.
    EXPECT_EQ(step, 2);
    // Set only now, after the connecting dialog has used up its own failure, so that it meets the
    // withdrawal's message.
    DialogTestFailNextOpen(DialogMessage);
    Run(fakes::kNullFrameMs);
    ASSERT_TRUE(ended);
    EXPECT_EQ(result, kListingUnreachable);
    Run(100);
    // The server is told to take the game off its list even though the player saw no message.
    EXPECT_EQ(fake->Count(LM_UNLIST_GAME), 1);
}

}  // namespace
