// The LAN game room by handler calls and steps on a session without a transport: what the
// room sends (a recording send seam) and what its dialog shows.
#include "net/game_room.h"

#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "common/dialog_testing.h"
#include "common/game_state_reset.h"
#include "frontend/dialog_manager.h"
#include "frontend/language_strings.h"
#include "net/lobby_message.h"
#include "net/session.h"
#include "net/session_testing.h"
#include "room_dialog.h"
#include "sys/dialog.h"
#include "sys/dialog_manual.h"

namespace {

// One captured send. The byte count is kept beside the decoded message because decoding does not
// preserve it, and the destination is a borrowed pointer that tests compare by address.
struct Sent {
    LobbyMessage m;
    int size;
    NetPlayer* to;
};
// A file-level list, because the send override is a plain function and has no fixture to write
// into. SetUp empties it so that sends do not leak from one test to the next.
std::vector<Sent> Outbox;

// Stands in for the session's send while installed through SetNetSendOverride. The decode result
// is not checked, so each send adds an entry and Outbox.size() counts sends, readable or not.
int Record(NetSession&, int size, const void* data, NetPlayer* to, void*, uint32_t, int) {
    Sent s{};
    DecodeLobbyMessage(data, size, &s.m);
    s.size = size;
    s.to = to;
    Outbox.push_back(s);
    return 0;
}

// Returns only the bytes the encoder wrote, not the whole buffer, so the handler is given the
// message's real length.
std::vector<uint8_t> Bytes(uint8_t type, const char* text) {
    uint8_t out[kLobbyMessageBytes];
    const size_t n = EncodeLobbyMessage(MakeLobbyMessage(type, text), out, sizeof out);
    return {out, out + n};
}

// Fakes a running session by setting its fields directly. SetUp makes it a host named Host in
// state 0 with no players; a test turns it into a client, or links ann in, before it needs them.
class GameRoom : public ::testing::Test {
protected:
    NetSession session;
    NetPlayer ann;
    int step = 0;

    void SetUp() override {
        ResetGameState();
        NetStrCopy(Language.LanguageStringTable[144].data(), "joined", kLanguageStringBytes);
        NetStrCopy(Language.LanguageStringTable[145].data(), "left", kLanguageStringBytes);
        sys::SetDialogBackend(sys::Backend::Null);
        Outbox.clear();
        SetNetSendOverride(Record);
        NetThrottleReset();
        session.host = 1;
        session.state = 0;
        NetTextToUtf16("Host", session.ownName.data(), session.ownName.size());
        NetTextToUtf16("Ann", ann.name.data(), ann.name.size());
    }
    void TearDown() override {
        // The list may point at the fixture's own ann, which is declared after session and so
        // destroyed before it. Emptying the list here keeps the session from holding a dangling
        // pointer.
        session.players.store(nullptr);
        SetNetSendOverride(nullptr);
        ResetDialogManagerState();
        sys::ClearDialogBackend();
    }

    // Steps until the room runs (step 3).
    void Enter() {
        // The limit of 40 steps turns a room that never reaches step 3 into a failure instead of a
        // hang. A failed ASSERT here leaves only Enter, not the calling test.
        for (int i = 0; i < 40 && step != 3; ++i) ASSERT_EQ(GameRoomStep(session, 0, &step), 0);
        ASSERT_EQ(step, 3);
        // Drops whatever was sent while opening, so later checks see only what the test itself
        // causes.
        Outbox.clear();
    }
    // Calls the handler synchronously, so its sends can be checked in Outbox as soon as this
    // returns. A null sender is used for messages that reach a client from the host.
    void Receive(uint8_t type, const char* text, NetPlayer* from) {
        const auto b = Bytes(type, text);
        GameRoomHandler(NetEventReceive, static_cast<int>(b.size()), b.data(), from, &session);
    }
    static std::vector<std::string> ChatLines() { return roomtest::ChatLines(); }
};

TEST_F(GameRoom, AHostOpensTheRoomListsItselfAndRelaysChat) {
    ASSERT_EQ(GameRoomStep(session, 0, &step), 0);
    EXPECT_FALSE(DialogTestControl(DialogLocalChat, kStartGameButton).enabled);
    Enter();
    EXPECT_EQ(session.callback.load(), &GameRoomHandler);
    // A client's line goes to the list and, under its sender's name, to everyone in the room.
    ann.active = 1;
    session.players.store(&ann);
    session.state = 1;
    Receive(LM_JOIN, "QF2 join text", &ann);
    // The join has already caused an announcement; clearing it lets the next check count the
    // relayed chat line alone.
    Outbox.clear();
    Receive(LM_CHAT, "Ann> hi", &ann);
    ASSERT_EQ(Outbox.size(), 1u);
    EXPECT_EQ(Outbox[0].to, &ann);
    // Eight bytes ahead of the text, seven characters of "Ann> hi" and one terminator: 16 bytes.
    EXPECT_EQ(Outbox[0].size, 8 + 7 + 1);
    EXPECT_STREQ(Outbox[0].m.text.data(), "Ann> hi");
    // The host's own line: sent, shown at once, the field emptied.
    DialogTestType(DialogLocalChat, kChatEdit, "welcome");
    Dialogs.commands[DialogLocalChat] = kChatCommandSend;
    EXPECT_EQ(GameRoomStep(session, 0, &step), 0);
    EXPECT_STREQ(Outbox.back().m.text.data(), "Host> welcome");
    EXPECT_EQ(DialogTestControl(DialogLocalChat, kChatEdit).text, "");
    // The join notice is still first here although its send was cleared above, because the chat
    // list is separate from Outbox.
    EXPECT_EQ(ChatLines(), (std::vector<std::string>{"Ann joined", "Ann> hi", "Host> welcome"}));
}

TEST_F(GameRoom, AClientSeesItsLineOnlyOnRelayAndStartsOnTheHostsWord) {
    // Only the role changes; ownName is still "Host" from SetUp, which is why this client's own
    // line goes out as "Host> hello".
    session.host = 0;
    session.state = 1;
    ASSERT_EQ(GameRoomStep(session, 0, &step), 0);
    // The loop is written out instead of calling Enter, which would clear the two opening messages
    // checked next.
    for (int i = 0; i < 40 && step != 3; ++i) GameRoomStep(session, 0, &step);
    // It joined with its join text, then asked for the list.
    ASSERT_GE(Outbox.size(), 2u);
    EXPECT_EQ(Outbox[0].m.type, LM_JOIN);
    EXPECT_EQ(Outbox[1].m.type, LM_LIST_REQUEST);
    DialogTestType(DialogLocalChat, kChatEdit, "hello");
    Dialogs.commands[DialogLocalChat] = kChatCommandSend;
    GameRoomStep(session, 0, &step);
    EXPECT_STREQ(Outbox.back().m.text.data(), "Host> hello");
    // The client has sent its line but does not show it yet; it appears only when the same text
    // comes back from the host.
    EXPECT_TRUE(ChatLines().empty());
    const size_t sent = Outbox.size();
    Receive(LM_CHAT, "Host> hello", nullptr);
    EXPECT_EQ(Outbox.size(), sent);  // a client relays nothing
    EXPECT_EQ(ChatLines(), std::vector<std::string>{"Host> hello"});
    // The list as the host sends it.
    Receive(LM_LIST_CLEAR, "", nullptr);
    Receive(LM_LIST_ENTRY, "Ann", nullptr);
    Receive(LM_LIST_ENTRY, "Host", nullptr);
    Receive(LM_LIST_END, "", nullptr);
    // List changes reach the dialog as posts, so they must be applied before the rows are read.
    sys::DialogApplyPosts();
    const auto rows = DialogTestRows(DialogLocalChat, kUserListView);
    ASSERT_EQ(rows.size(), 2u);
    EXPECT_EQ(rows[1].columns[0], "Host");
    EXPECT_EQ(rows[1].image, kListIconUser);
    Receive(LM_START, "", nullptr);
    // The start message takes effect at the next step, which reports the start, sets step to -1,
    // closes the window and takes the room's handler off the session.
    EXPECT_EQ(GameRoomStep(session, 0, &step), kRoomStarted);
    EXPECT_EQ(step, -1);
    EXPECT_EQ(Dialogs.windows[DialogLocalChat], 0u);
    EXPECT_NE(session.callback.load(), &GameRoomHandler);
}

TEST_F(GameRoom, JoinsAreAnnouncedAndStartGameNeedsAPlayer) {
    ASSERT_EQ(GameRoomStep(session, 0, &step), 0);
    Enter();
    // Raised by hand to make the next step look at the players again. With nobody in the list the
    // start button must stay disabled.
    session.playersChanged = 1;
    GameRoomStep(session, 0, &step);
    EXPECT_FALSE(DialogTestControl(DialogLocalChat, kStartGameButton).enabled);
    ann.active = 1;
    session.players.store(&ann);
    session.state = 1;
    Receive(LM_JOIN, "QF2 join text", &ann);
    EXPECT_STREQ(Outbox.back().m.text.data(), "Ann joined");
    // The text of the join message is stored on the player unchanged, and joined marks the player
    // as announced.
    EXPECT_STREQ(ann.joinText.data(), "QF2 join text");
    EXPECT_EQ(ann.joined, 1);
    session.playersChanged = 1;
    GameRoomStep(session, 0, &step);
    EXPECT_TRUE(DialogTestControl(DialogLocalChat, kStartGameButton).enabled);
    // A player leaving: the list again, and the notice.
    Outbox.clear();
    // The event carries no data; the player pointer alone says who left. The fresh list goes out
    // first and the notice last.
    GameRoomHandler(NetEventPlayerLeft, 0, nullptr, &ann, &session);
    ASSERT_FALSE(Outbox.empty());
    EXPECT_EQ(Outbox.front().m.type, LM_LIST_CLEAR);
    EXPECT_STREQ(Outbox.back().m.text.data(), "Ann left");
    DialogTestPress(DialogLocalChat, kStartGameButton);
    EXPECT_EQ(GameRoomStep(session, 0, &step), kRoomStarted);
    EXPECT_EQ(Outbox.back().m.type, LM_START);
    EXPECT_EQ(ann.joined, 0);
    EXPECT_EQ(session.started.load(), 1);
}

TEST_F(GameRoom, BadMessagesAreIgnoredAndTheEndsAreReported) {
    ASSERT_EQ(GameRoomStep(session, 0, &step), 0);
    Enter();
    // Three bytes is less than the eight that come before the text, so there is no complete
    // message to read.
    const uint8_t shortMsg[] = {LM_CHAT, 0, 0};
    GameRoomHandler(NetEventReceive, sizeof shortMsg, shortMsg, &ann, &session);
    std::vector<uint8_t> longMsg(kLobbyMessageBytes + 10, 'x');
    // The type is a valid one, leaving the excess length of ten bytes as the reason to reject the
    // message.
    longMsg[0] = LM_CHAT;
    GameRoomHandler(NetEventReceive, static_cast<int>(longMsg.size()), longMsg.data(), &ann,
                    &session);
    Receive(99, "unknown", &ann);
    EXPECT_TRUE(Outbox.empty());
    EXPECT_TRUE(ChatLines().empty());
    // A user pointer that names no dialog slot makes the handler do nothing.
    session.user = reinterpret_cast<void*>(static_cast<intptr_t>(77));
    Receive(LM_CHAT, "x", &ann);
    EXPECT_TRUE(Outbox.empty());
    session.user = reinterpret_cast<void*>(static_cast<intptr_t>(DialogLocalChat));
    // The dialog closed: -3; the connection lost: -1; no dialog: -2.
    DialogTestPress(DialogLocalChat, kDialogButtonCancel);
    EXPECT_EQ(GameRoomStep(session, 0, &step), kRoomClosed);
    // Each ending is tried from a fresh start, so step goes back to 0 before the next call.
    step = 0;
    session.state = -1;
    EXPECT_EQ(GameRoomStep(session, 0, &step), kRoomConnectionLost);
    // State is restored first; otherwise the lost connection would be reported again instead of
    // the failed open.
    session.state = 0;
    step = 0;
    DialogTestFailNextOpen(DialogLocalChat);
    EXPECT_EQ(GameRoomStep(session, 0, &step), kRoomNoDialog);
}

}  // namespace
