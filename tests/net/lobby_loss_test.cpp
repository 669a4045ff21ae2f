// A lobby server that goes silent, on the real transport over 127.0.0.1: the fake lobby server
// on a thread of its own has its link frozen, as a server that crashed or lost its line. In the
// lobby the dialog ends with the lost connection within the keep-alive time; in a game room,
// where no lobby callback runs, the lobby session ends within the same time, so the lobby is
// not entered again on the way back.
#include <gtest/gtest.h>

#include <chrono>
#include <memory>
#include <string>
#include <thread>

#include "common/dialog_testing.h"
#include "common/game_state_reset.h"
#include "frontend/dialog_manager.h"
#include "net/chat_lobby.h"
#include "net/fakes/fake_lobby_server.h"
#include "net/session.h"
#include "net/session_handler.h"
#include "sys/dialog_manual.h"
#include "sys/net_fixture.h"
#include "sys/net_manual.h"
#include "sys/timer_manual.h"

namespace {

using Clock = std::chrono::steady_clock;
constexpr int kFrameMs = 10;
constexpr int kConnectLimitMs = 3000;
// The keep-alive time of these tests, and how much later a loss may be seen: the last ping
// before the silence and a frame or two.
constexpr int kKeepAliveMs = 1500;
constexpr int kLateMs = 600;

class LobbyLoss : public ::testing::Test {
protected:
    nettest::Harness net{false};
    std::unique_ptr<fakes::FakeLobbyServer> fake;
    std::unique_ptr<NetSession> lobby = std::make_unique<NetSession>();
    char url[kLobbyJoinUrlBytes] = {};
    int step = 0;

    void SetUp() override {
        ResetGameState();
        sys::NetConfig c = nettest::ShortTimeouts();
        c.keepAliveTimeoutMs = kKeepAliveMs;
        c.loopbackOnly = true;
        net.SetUp(c);
        sys::SetDialogBackend(sys::Backend::Null);
        NetThrottleReset();
        fake = std::make_unique<fakes::FakeLobbyServer>();
        const uint16_t port = nettest::FreePortBase();
        ASSERT_NE(port, 0);
        ASSERT_EQ(fake->Start(port), 0);
        fake->RunOnThread(kFrameMs);
        ASSERT_TRUE(Connect(*lobby, port));
    }
    void TearDown() override {
        if (Dialogs.windows[DialogInternetChat]) DialogTestCloseBox(DialogInternetChat);
        for (int i = 0; i < 2000 && step > 0; ++i) Frame();
        Shutdown(*lobby);
        if (fake) {
            sys::NetTestFreeze(fake->Session().server, false);
            fake->StopThread();
            while (fake->StopStep() == 0) Wait(kFrameMs);
        }
        fake.reset();
        ResetDialogManagerState();
        sys::ClearDialogBackend();
        net.TearDown();
    }

    // Real time passes, and the game's clock with it.
    static void Wait(int ms) {
        std::this_thread::sleep_for(std::chrono::milliseconds(ms));
        sys::AdvanceManualClockMs(ms);
        sys::DialogApplyPosts();
    }
    // Until done holds or limitMs passed; the milliseconds it took, or -1.
    static int WaitUntil(const std::function<bool()>& done, int limitMs,
                         const std::function<void()>& frame = nullptr) {
        const auto start = Clock::now();
        for (;;) {
            const auto took = static_cast<int>(
                std::chrono::duration_cast<std::chrono::milliseconds>(Clock::now() - start)
                    .count());
            if (done()) return took;
            if (took > limitMs) return -1;
            if (frame) frame();
            Wait(kFrameMs);
        }
    }
    static bool Connect(NetSession& s, uint16_t port) {
        if (DP_Create(s, false, kNetServerSessionKey, 1, u"Ann", 0, 0) != 0) return false;
        const std::string address = "127.0.0.1:" + std::to_string(port);
        if (DP_EnumHosts(s, address.c_str(), false, 1, s.hosts, s.asyncHandle, kConnectLimitMs) !=
            0)
            return false;
        if (WaitUntil([&] { return s.hosts.load() != nullptr; }, kConnectLimitMs) < 0) return false;
        DP_StopAsync(s, s.asyncHandle, 0);
        NetHostEntry* e = s.hosts.load();
        s.appDesc = e->desc;
        s.hostAddress = e->hostAddress;
        FreeHostList(s, s.hosts);
        if (DP_Conect(s, nullptr, u"") != 0) return false;
        return WaitUntil([&] { return s.state.load() != -1; }, kConnectLimitMs) >= 0 &&
               s.state.load() == 1;
    }
    static void Shutdown(NetSession& s) {
        int shutdown = 0;
        for (int i = 0; i < 2000 && DP_Shutdown(s, shutdown, kNetShutdownLimitMs) == 0; ++i)
            Wait(1);
    }
    int result = 0;
    void Frame() {
        if (step < 0) return;
        const int r = ChatLobbyStep(*lobby, url, &step);
        if (step == -1) result = r;
    }
    void Silence() { sys::NetTestFreeze(fake->Session().server, true); }
};

TEST_F(LobbyLoss, InTheLobbyTheDialogEndsWithinTheKeepAliveTime) {
    ASSERT_GE(WaitUntil([&] { return step == 5; }, kConnectLimitMs, [&] { Frame(); }), 0);
    ASSERT_GE(
        WaitUntil([&] { return fake->Users().size() == 1; }, kConnectLimitMs, [&] { Frame(); }), 0);
    Silence();
    const int took = WaitUntil([&] { return step == -1; }, 4 * kKeepAliveMs, [&] { Frame(); });
    ASSERT_GE(took, 0) << "the lobby never noticed";
    EXPECT_EQ(result, kLobbyConnectionLost);
    EXPECT_LE(took, kKeepAliveMs + kLateMs);
    EXPECT_EQ(Dialogs.windows[DialogInternetChat], 0u);
    EXPECT_EQ(lobby->probe, nullptr);
}

TEST_F(LobbyLoss, InARoomTheLobbySessionEndsWithinTheKeepAliveTimeAndIsNotEnteredAgain) {
    // The lobby left for a game: no callback answers the server until the player is back.
    ASSERT_GE(WaitUntil([&] { return step == 5; }, kConnectLimitMs, [&] { Frame(); }), 0);
    Dialogs.commands[DialogInternetChat] = kLobbyCommandCreate;
    ASSERT_GE(WaitUntil([&] { return step == -1; }, kConnectLimitMs, [&] { Frame(); }), 0);
    ASSERT_EQ(result, kLobbyHost);
    Silence();
    const int took = WaitUntil([&] { return lobby->state.load() < 0; }, 4 * kKeepAliveMs);
    ASSERT_GE(took, 0) << "the lobby session never ended";
    EXPECT_LE(took, kKeepAliveMs + kLateMs);
    // Back from the room: the lost lobby is reported at once, without a dialog.
    step = 0;
    Frame();
    EXPECT_EQ(step, -1);
    EXPECT_EQ(result, kLobbyConnectionLost);
    EXPECT_TRUE(DialogTestOpenSlots().empty());
}

}  // namespace
