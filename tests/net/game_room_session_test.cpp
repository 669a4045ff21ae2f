// The LAN room on real sessions of the null network: a host's room reached through the session
// layer's handler (which holds NetLock while it calls the room), a client joining it, pings, the
// chat list's limit, a slow joiner removed, a departure announced.
#include <gtest/gtest.h>

#include <algorithm>
#include <memory>
#include <string>
#include <vector>

#include "common/dialog_testing.h"
#include "common/game_state_reset.h"
#include "frontend/dialog_manager.h"
#include "frontend/language_strings.h"
#include "net/game_room.h"
#include "net/lobby_message.h"
#include "net/session.h"
#include "net/session_handler.h"
#include "room_dialog.h"
#include "sys/dialog.h"
#include "sys/dialog_manual.h"
#include "sys/net_manual.h"
#include "sys/timer_manual.h"

namespace {

constexpr uint16_t kPort = 31400;
constexpr int kStepMs = 5;

struct Seen {
    int event;
    LobbyMessage m;
    int size;
};
std::vector<Seen> ClientSaw;
int RecordClient(int event, int size, const void* data, NetPlayer*, NetSession*) {
    Seen s{event, {}, size};
    if (event == NetEventReceive) DecodeLobbyMessage(data, size, &s.m);
    ClientSaw.push_back(s);
    return 0;
}

class RoomOnSessions : public ::testing::Test {
protected:
    std::unique_ptr<NetSession> host = std::make_unique<NetSession>();
    std::unique_ptr<NetSession> client = std::make_unique<NetSession>();
    int step = 0;

    void SetUp() override {
        ResetGameState();
        sys::SetNetBackend(sys::Backend::Null);
        sys::ResetManualClock();
        sys::ResetNetNull();
        sys::NetConfig c;
        c.defaultPort = kPort;
        sys::NetSetConfig(c);
        NetThrottleReset();
        NetStrCopy(Language.LanguageStringTable[144].data(), "joined", kLanguageStringBytes);
        NetStrCopy(Language.LanguageStringTable[145].data(), "left", kLanguageStringBytes);
        sys::SetDialogBackend(sys::Backend::Null);
        ClientSaw.clear();
        ASSERT_EQ(DP_Create(*host, true, kNetGameSessionKey, 4, u"Host", 1, 0), 0);
        ASSERT_EQ(DP_Conect(*host, u"Room", u""), 0);
        Run(20);
        ASSERT_EQ(host->state.load(), 0);
    }
    void TearDown() override {
        for (NetSession* s : {client.get(), host.get()}) {
            int st = 0;
            for (int i = 0; i < 10000 && DP_Shutdown(*s, st, kNetShutdownLimitMs) == 0; ++i)
                Run(kStepMs);
        }
        ResetDialogManagerState();
        sys::ClearDialogBackend();
        sys::ResetNetNull();
        sys::ClearNetBackend();
        sys::NetSetConfig(sys::NetConfig{});
    }

    // Frames: the room's step on the host, the network pumped, the dialog's posts applied.
    void Run(int ms) {
        for (int t = 0; t < ms; t += kStepMs) {
            if (step >= 0 && Dialogs.windows[DialogLocalChat]) GameRoomStep(*host, 0, &step);
            sys::NetNullPump();
            sys::AdvanceManualClockMs(kStepMs);
            sys::DialogApplyPosts();
        }
        sys::NetNullPump();
        sys::DialogApplyPosts();
    }
    void OpenRoom() {
        ASSERT_EQ(GameRoomStep(*host, 0, &step), 0);
        for (int i = 0; i < 100 && step != 3; ++i) Run(kStepMs);
        ASSERT_EQ(step, 3);
    }
    void Join(const char16_t* name, int latencyMs = 0) {
        ASSERT_EQ(DP_Create(*client, false, kNetGameSessionKey, 1, name, 1, 0), 0);
        DP_SetHandler(*client, RecordClient);
        if (latencyMs) sys::NetNullSetLatency(client->client, latencyMs);
        ASSERT_EQ(DP_EnumHosts(*client, "", false, 1, client->hosts, client->asyncHandle,
                               200 + 4 * latencyMs),
                  0);
        Run(400 + 2 * latencyMs);
        NetHostEntry* e = client->hosts.load();
        ASSERT_NE(e, nullptr);
        client->appDesc = e->desc;
        client->hostAddress = e->hostAddress;
        FreeHostList(*client, client->hosts);
        ASSERT_EQ(DP_Conect(*client, nullptr, u""), 0);
        Run(100 + 4 * latencyMs);
        ASSERT_EQ(client->state.load(), 1);
    }
    void ClientSends(uint8_t type, const char* text) {
        SendLobbyMessage(*client, MakeLobbyMessage(type, text), nullptr);
        Run(50);
    }
    static std::vector<std::string> ListRows() { return roomtest::ListRows(); }
    static std::vector<std::string> ChatLines() { return roomtest::ChatLines(); }
    int ClientGot(uint8_t type, const std::string& text = "") {
        int n = 0;
        for (const Seen& s : ClientSaw)
            n += s.event == NetEventReceive && s.m.type == type &&
                 (text.empty() || s.m.text.data() == text);
        return n;
    }
};

TEST_F(RoomOnSessions, AJoinerIsAnnouncedItsChatRelayedAndItsPingAnswered) {
    OpenRoom();
    Join(u"Ann");
    ClientSends(LM_JOIN, "join text");
    // The handler ran under the session's lock and did not wait for it again.
    EXPECT_EQ(ClientGot(LM_CHAT, "Ann joined"), 1);
    EXPECT_EQ(ChatLines(), std::vector<std::string>{"Ann joined"});
    Run(100);
    EXPECT_TRUE(DialogTestControl(DialogLocalChat, kStartGameButton).enabled);
    ClientSends(LM_LIST_REQUEST, "");
    EXPECT_GE(ClientGot(LM_LIST_ENTRY, "Host"), 1);
    ClientSends(LM_CHAT, "Ann> hi");
    EXPECT_EQ(ClientGot(LM_CHAT, "Ann> hi"), 1);
    EXPECT_EQ(ChatLines().back(), "Ann> hi");
    // A ping is answered at once with an empty pong of nine bytes.
    ClientSends(LM_PING, "");
    ASSERT_EQ(ClientGot(LM_PONG), 1);
    for (const Seen& s : ClientSaw) {
        if (s.event == NetEventReceive && s.m.type == LM_PONG) {
            EXPECT_EQ(s.size, 9);
        }
    }
    // The hundredth line pushes out the first.
    for (int i = 0; i < kChatListLines; ++i)
        ClientSends(LM_CHAT, ("line " + std::to_string(i)).c_str());
    const auto lines = ChatLines();
    EXPECT_EQ(lines.size(), static_cast<size_t>(kChatListLines));
    EXPECT_EQ(lines.front(), "Ann> line 0");
    EXPECT_EQ(lines.back(), "Ann> line 98");
    // The client leaves: the list goes out again and the room says so.
    int st = 0;
    while (DP_Shutdown(*client, st, kNetShutdownLimitMs) == 0) Run(kStepMs);
    Run(200);
    EXPECT_EQ(ChatLines().back(), "Ann left");
}

// A client lying in the room: it speaks as the host, sends the host's own list and start
// messages, joins twice. The host names every line by its sender and drops the rest.
TEST_F(RoomOnSessions, AClientSpeaksOnlyAsItselfAndCannotRewriteTheRoom) {
    OpenRoom();
    Join(u"Eve");
    ClientSends(LM_JOIN, "join text");
    ClientSends(LM_LIST_REQUEST, "");
    const std::vector<std::string> rows = {"Eve", "Host"};
    ASSERT_EQ(ListRows(), rows);
    const int dropped = RoomDrops.RoomDroppedMessages.load();
    struct Case {
        uint8_t type;
        const char* text;
        const char* shown;  // the host's last chat line afterwards
    };
    const Case cases[] = {
        {LM_CHAT, "Host> game cancelled, please leave", "Eve> Host> game cancelled, please leave"},
        {LM_CHAT, "Eve> hi", "Eve> hi"},
        {LM_LIST_CLEAR, "", "Eve> hi"},
        {LM_LIST_ENTRY, "Mallory", "Eve> hi"},
        {LM_LIST_END, "", "Eve> hi"},
        {LM_START, "", "Eve> hi"},
        {LM_JOIN, "again", "Eve> hi"},
    };
    for (const Case& k : cases) {
        SCOPED_TRACE(std::string(k.text) + " type " + std::to_string(k.type));
        ClientSends(k.type, k.text);
        EXPECT_EQ(ChatLines().back(), k.shown);
        EXPECT_EQ(ListRows(), rows);
    }
    EXPECT_EQ(RoomDrops.RoomDroppedMessages.load() - dropped, 5);
    EXPECT_EQ(host->started.load(), 0);
    EXPECT_EQ(ClientGot(LM_CHAT, "Host> game cancelled, please leave"), 0);
    EXPECT_EQ(ClientGot(LM_CHAT, "Eve> Host> game cancelled, please leave"), 1);
    EXPECT_EQ(ClientGot(LM_CHAT, "Eve joined"), 1);  // the second join posted nothing
    const auto lines = ChatLines();
    EXPECT_EQ(std::count(lines.begin(), lines.end(), "Eve joined"), 1);
}

// A connection that never sends its join hears nothing of the room and is removed in time.
TEST_F(RoomOnSessions, ASilentConnectionHearsNothingAndIsDropped) {
    OpenRoom();
    const int droppedPeers = RoomDrops.RoomDroppedPeers.load();
    Join(u"Sid");
    DialogTestType(DialogLocalChat, kChatEdit, "secret");
    Dialogs.commands[DialogLocalChat] = kChatCommandSend;
    Run(50);
    EXPECT_EQ(ChatLines(), std::vector<std::string>{"Host> secret"});
    ClientSends(LM_CHAT, "Sid> let me in");
    ClientSends(LM_LIST_REQUEST, "");
    EXPECT_EQ(ClientGot(LM_CHAT), 0);
    EXPECT_EQ(ClientGot(LM_LIST_ENTRY), 0);
    EXPECT_EQ(ChatLines(), std::vector<std::string>{"Host> secret"});
    EXPECT_FALSE(DialogTestControl(DialogLocalChat, kStartGameButton).enabled);
    Run(kRoomIdentifyLimitMs + 500);
    EXPECT_LT(client->state.load(), 0);
    EXPECT_EQ(RoomDrops.RoomDroppedPeers.load() - droppedPeers, 1);
    EXPECT_EQ(host->state.load(), 0);
    // It was never announced, so nobody is told that it left.
    Run(100);
    EXPECT_EQ(ChatLines(), std::vector<std::string>{"Host> secret"});
}

TEST_F(RoomOnSessions, ASlowJoinerIsAnnouncedAndRemovedAsTooSlow) {
    OpenRoom();
    Join(u"Bob", 600);
    ClientSends(LM_JOIN, "join text");
    Run(3000);
    EXPECT_EQ(ChatLines().front(), "Bob joined");
    EXPECT_LT(client->state.load(), 0);
    EXPECT_EQ(client->endReason.load(), NetEndTooSlow);
}

TEST_F(RoomOnSessions, ChatHeldBackWhileTheQueueIsCongested) {
    OpenRoom();
    Join(u"Cy", 400);
    // Lines sent while earlier ones are unacknowledged pile up in the host's queue.
    for (int i = 0; i < 8; ++i) SendLobbyMessage(*host, MakeLobbyMessage(LM_CHAT, "x"), nullptr);
    DialogTestType(DialogLocalChat, kChatEdit, "later");
    Dialogs.commands[DialogLocalChat] = kChatCommandSend;
    GameRoomStep(*host, 0, &step);
    EXPECT_EQ(DialogTestControl(DialogLocalChat, kChatEdit).text, "later");
    Run(4000);
    Dialogs.commands[DialogLocalChat] = kChatCommandSend;
    GameRoomStep(*host, 0, &step);
    EXPECT_EQ(DialogTestControl(DialogLocalChat, kChatEdit).text, "");
    EXPECT_EQ(ChatLines(), std::vector<std::string>{"Host> later"});
}

}  // namespace
