// The upload's session callback on its own: which server messages set the exchange's flags and
// when the tables are taken into the reply area.
#include <gtest/gtest.h>

#include <array>
#include <cstring>
#include <vector>

#include "common/game_state_reset.h"
#include "net/hiscore_upload.h"
#include "net/hiscore_upload_testing.h"
#include "net/session.h"
#include "net/session_testing.h"

namespace {

// Whole messages as raw bytes, so a reply can be compared in full with an expected one.
std::vector<std::vector<uint8_t>> Sent;

// Copies the bytes, since the data pointer belongs to the caller and may not outlive the call.
int RecordSend(NetSession&, int size, const void* data, NetPlayer*, void*, uint32_t, int) {
    const auto* b = static_cast<const uint8_t*>(data);
    Sent.emplace_back(b, b + size);
    return 0;
}

// Everything after the type byte is zero. A size of 0 gives an empty message, and the check keeps
// the type from being written past its end.
std::vector<uint8_t> Message(uint8_t type, size_t size) {
    std::vector<uint8_t> m(size, 0);
    if (size > 0) m[0] = type;
    return m;
}

// A reply whose every table byte is 'n' (names without terminators) and whose first score is
// score.
std::vector<uint8_t> Tables(int32_t score, size_t size = kHiscoreTablesBytes) {
    std::vector<uint8_t> m = Message(LM_HS_TABLES, size);
    for (size_t i = kHiscoreTablesOffset; i < m.size(); ++i) m[i] = 'n';
    // Writes the score lowest byte first, if there is room for it: 4321 is 0x10E1 and becomes E1
    // 10 00 00. The cast to unsigned gives a negative score its two's complement bytes, so -5
    // becomes FB FF FF FF.
    if (m.size() >= static_cast<size_t>(kHiscoreTablesOffset) + 4)
        for (int k = 0; k < 4; ++k)
            m[kHiscoreTablesOffset + k] =
                static_cast<uint8_t>(static_cast<uint32_t>(score) >> (8 * k));
    return m;
}

// Calls the handler directly on a session that was never connected. The ready flag lives in the
// session, while the done flag and the reply area live outside it, so the state is reset around
// each test.
class HiscoreHandlerTest : public ::testing::Test {
protected:
    void SetUp() override {
        ResetGameState();
        Sent.clear();
        SetNetSendOverride(RecordSend);
        session.state = 1;
    }
    void TearDown() override {
        SetNetSendOverride(nullptr);
        ResetGameState();
    }
    // The length passed is the vector's own, so a test picks a wrong length simply by building a
    // shorter or longer message.
    void Deliver(const std::vector<uint8_t>& m, int event = NetEventReceive) {
        HiscoreHandler(event, static_cast<int>(m.size()), m.data(), &server, &session);
    }
    // What step 7 would store.
    int32_t TakenScore() {
        // Both tables start zeroed, so a score of 0 means that nothing was taken. Only the first
        // entry of the first table is looked at.
        std::array<uint8_t, kHighScoreTableBytes> c{}, d{};
        TakeHiscoreTables(HighScoreTable(c.data(), false), HighScoreTable(d.data(), false));
        return HighScoreTable(c.data(), false).Get(0).score;
    }
    NetSession session;
    NetPlayer server;
};

TEST_F(HiscoreHandlerTest, ReadyAndDoneSetTheirFlagsAtAnyTime) {
    // No reply window has been opened in this test: the two flags do not depend on it, unlike the
    // tables.
    Deliver(Message(LM_HS_DONE, 9));
    EXPECT_TRUE(HiscoreDoneArrived());
    EXPECT_EQ(session.hiscoreReady.load(), 0);
    Deliver(Message(LM_HS_READY, 9));
    EXPECT_EQ(session.hiscoreReady.load(), 1);
    EXPECT_FALSE(HiscoreTablesArrived());
    // Under a header's size, on another event, or of another type: nothing.
    ResetHiscoreUploadState();
    // Resetting the upload state is not relied on for this flag, which belongs to the session and
    // is cleared separately.
    session.hiscoreReady = 0;
    Deliver(Message(LM_HS_READY, 7));
    Deliver(Message(LM_HS_DONE, 1));
    Deliver(Message(LM_HS_READY, 9), NetEventPlayerLeft);
    Deliver(Message(LM_HS_SCORES, 9));
    Deliver(Message(LM_CHAT, 9));
    EXPECT_EQ(session.hiscoreReady.load(), 0);
    EXPECT_FALSE(HiscoreDoneArrived());
    EXPECT_TRUE(Sent.empty());
    // A ping is answered, as by every front-end handler.
    Deliver(Message(LM_PING, 9));
    ASSERT_EQ(Sent.size(), 1u);
    EXPECT_EQ(Sent[0], Message(LM_PONG, 9));
}

TEST_F(HiscoreHandlerTest, TablesAreTakenOnlyAtTheirLengthAndWhileTheWindowIsOpen) {
    struct Case {
        const char* what;
        bool open;
        std::vector<uint8_t> message;
        bool taken;
    } cases[] = {
        {"748 bytes while open", true, Tables(4321), true},
        {"748 bytes before the window opened", false, Tables(4321), false},
        {"one byte short", true, Tables(4321, kHiscoreTablesBytes - 1), false},
        {"one byte long", true, Tables(4321, kHiscoreTablesBytes + 1), false},
        {"a lobby message's size", true, Tables(4321, kLobbyMessageBytes), false},
        {"another type at 748 bytes", true, Message(LM_HS_DONE, kHiscoreTablesBytes), false},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        // Closes the window and forgets the previous case's tables, so a rejected message cannot
        // pass off an earlier 4321 as its own.
        ResetHiscoreUploadState();
        if (c.open) OpenHiscoreReply();
        Deliver(c.message);
        EXPECT_EQ(HiscoreTablesArrived(), c.taken);
        EXPECT_EQ(TakenScore(), c.taken ? 4321 : 0);
    }
    // Once closed, a late reply changes nothing that was taken.
    ResetHiscoreUploadState();
    OpenHiscoreReply();
    Deliver(Tables(100));
    CloseHiscoreReply();
    // This reply has the right type and length, so only the closed window can keep its 200 from
    // replacing the 100 already taken.
    Deliver(Tables(200));
    EXPECT_EQ(TakenScore(), 100);
}

TEST_F(HiscoreHandlerTest, TakenNamesAreTerminatedAndTheRestStaysAsSent) {
    OpenHiscoreReply();
    Deliver(Tables(-5));
    std::array<uint8_t, kHighScoreTableBytes> c{}, d{};
    const HighScoreTable tc(c.data(), false), td(d.data(), false);
    TakeHiscoreTables(tc, td);
    for (const HighScoreTable* t : {&tc, &td})
        for (int i = 0; i < kHighScoreEntryCount; ++i) {
            SCOPED_TRACE(i);
            const uint8_t* e = t->Bytes() + i * kHighScoreEntryBytes;
            // The name starts at byte 6 and was sent as all 'n'. Reading exactly 15 of them means
            // a terminator was put at byte 21, while byte 22 right after it is untouched.
            EXPECT_EQ(std::string(reinterpret_cast<const char*>(e + 6)), std::string(15, 'n'));
            EXPECT_EQ(e[22], 'n');  // the submitted byte as sent
        }
    EXPECT_EQ(tc.Get(0).score, -5);
    // Tables writes a score only into the first entry; the second keeps four 'n' bytes, each 0x6E,
    // which read as this number.
    EXPECT_EQ(tc.Get(1).score, 0x6E6E6E6E);
}

}  // namespace
