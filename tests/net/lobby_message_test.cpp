// LobbyMessage on the wire, the join text and the ping answer.
#include "net/lobby_message.h"

#include <gtest/gtest.h>

#include <cstring>
#include <string>
#include <vector>

#include "net/session.h"
#include "net/session_testing.h"
#include "platform/setup_state.h"

namespace {

// The tests swap the network send for a recorder: SetUp empties Outbox and installs Record, the
// code under test sends as usual, and the test then reads the bytes, receiver and flags back from
// Outbox. TearDown takes the override out again, so nothing is recorded beyond a test of this
// fixture. Encoding, decoding and the join text are checked on their results alone.
struct Sent {
    std::vector<uint8_t> bytes;
    NetPlayer* to;
    uint32_t flags;
};
std::vector<Sent> Outbox;

int Record(NetSession&, int size, const void* data, NetPlayer* to, void*, uint32_t flags, int) {
    const auto* b = static_cast<const uint8_t*>(data);
    // Copied, since a sender may build its message in a buffer that ends with the call.
    Outbox.push_back({std::vector<uint8_t>(b, b + size), to, flags});
    return 0;
}

class LobbyMessageTest : public ::testing::Test {
protected:
    void SetUp() override {
        Outbox.clear();
        SetNetSendOverride(Record);
    }
    void TearDown() override { SetNetSendOverride(nullptr); }
};

TEST_F(LobbyMessageTest, EncodeSendsOnlyTheUsedPartLittleEndian) {
    const LobbyMessage m = MakeLobbyMessage(LM_LIST_ENTRY, "Ann", 0x01020304);
    uint8_t out[kLobbyMessageBytes];
    // 12 bytes: 4 for the type, 4 for the param, three letters and the terminator.
    ASSERT_EQ(EncodeLobbyMessage(m, out, sizeof out), 12u);
    const uint8_t expected[] = {4, 0, 0, 0, 4, 3, 2, 1, 'A', 'n', 'n', 0};
    EXPECT_EQ(std::memcmp(out, expected, sizeof expected), 0);
    // One byte too few gives 0, not a shortened message.
    EXPECT_EQ(EncodeLobbyMessage(m, out, 11), 0u);
    // A text is cut to what the record holds.
    const LobbyMessage longest = MakeLobbyMessage(LM_CHAT, std::string(400, 'x').c_str());
    EXPECT_EQ(LobbyMessageLength(longest), kLobbyMessageBytes);
}

TEST_F(LobbyMessageTest, DecodeIsBoundedByTheMessageAndTheRecord) {
    struct Case {
        const char* what;
        std::vector<uint8_t> bytes;
        bool ok;
        std::string text;
    };
    std::vector<uint8_t> unterminated = {2, 0, 0, 0, 0, 0, 0, 0, 'h', 'i'};
    // No byte of the text is 0, so the decoder has to end it itself, giving up the last character.
    std::vector<uint8_t> full(kLobbyMessageBytes, 'y');
    full[0] = LM_CHAT;
    std::vector<uint8_t> over(kLobbyMessageBytes + 1, 'z');
    const Case cases[] = {
        {"no param", {LM_PING, 0, 0, 0, 0, 0, 0}, false, ""},
        {"header only", {LM_PING, 0, 0, 0, 0, 0, 0, 0}, true, ""},
        {"text without its terminator", unterminated, true, "hi"},
        {"text ends at its first 0", {2, 0, 0, 0, 0, 0, 0, 0, 'a', 0, 'b', 0}, true, "a"},
        {"a whole record keeps 259 characters", full, true, std::string(259, 'y')},
        {"longer than the record", over, false, ""},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        LobbyMessage m;
        EXPECT_EQ(DecodeLobbyMessage(c.bytes.data(), static_cast<int>(c.bytes.size()), &m), c.ok);
        // The text is compared only for accepted messages; a refused one promises nothing about m.
        if (c.ok) {
            EXPECT_EQ(std::string(m.text.data()), c.text);
        }
    }
}

TEST_F(LobbyMessageTest, JoinTextPadsTheVersionTo51Characters) {
    std::strcpy(Startup.VersionTag, "QF2 1.0");
    std::strcpy(Startup.LanguageTag, "EN");
    char text[kNetTextSlots];
    BuildJoinText(text, sizeof text);
    // The 7 characters of the version get 44 spaces, so the language begins at offset 51.
    EXPECT_EQ(std::string(text), "QF2 1.0" + std::string(51 - 7, ' ') + "EN");
    std::memset(Startup.VersionTag, 'v',
                sizeof Startup.VersionTag);  // unterminated: read within its field
    BuildJoinText(text, sizeof text);
    EXPECT_EQ(std::string(text).size(), 51u + 2u);
    // Startup is global: emptied here so that no later test meets the unterminated tag.
    Startup.VersionTag[0] = 0;
    Startup.LanguageTag[0] = 0;
}

TEST_F(LobbyMessageTest, APingIsAnsweredWithANineBytePongToTheSender) {
    NetSession s;
    NetPlayer peer;
    // Nine bytes are the 8 of the header and the terminator of an empty text.
    const uint8_t ping[] = {LM_PING, 0, 0, 0, 0, 0, 0, 0, 0};
    const uint8_t pong[] = {LM_PONG, 0, 0, 0, 0, 0, 0, 0, 0};
    const uint8_t chat[] = {LM_CHAT, 0, 0, 0, 0, 0, 0, 0, 'x', 0};
    EXPECT_EQ(HandlePing(NetEventReceive, sizeof ping, ping, &peer, &s), 1);
    ASSERT_EQ(Outbox.size(), 1u);
    EXPECT_EQ(Outbox[0].bytes, std::vector<uint8_t>(pong, pong + sizeof pong));
    EXPECT_EQ(Outbox[0].to, &peer);
    EXPECT_EQ(Outbox[0].flags, kNetSendGuaranteedNoLoopback);
    // A pong is taken (1) but not answered, or two sides would answer each other without end.
    EXPECT_EQ(HandlePing(NetEventReceive, sizeof pong, pong, &peer, &s), 1);
    EXPECT_EQ(HandlePing(NetEventReceive, sizeof chat, chat, &peer, &s), 0);
    EXPECT_EQ(HandlePing(NetEventPlayerLeft, sizeof ping, ping, &peer, &s), 0);
    // Four bytes are less than a header, so the ping type alone is not enough.
    EXPECT_EQ(HandlePing(NetEventReceive, 4, ping, &peer, &s), 0);
    // Still the one pong: none of the four later calls sent anything.
    EXPECT_EQ(Outbox.size(), 1u);
}

}  // namespace
