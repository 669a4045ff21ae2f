// qftool netmsg: lobby, settings and acknowledgement messages from text to the bytes the game
// sends, and back to the same text.
#include "qftool/netmsg_tool.h"

#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "common/io_fixture.h"
#include "game/game_events.h"
#include "net/lobby_message.h"
#include "net/settings_handshake.h"
#include "qftool/pak_tool.h"

namespace {

class NetMsgToolTest : public IoFixture {
protected:
    // Calls the command in-process and returns its exit status. The strings are copies, so argv
    // can hold writable pointers that stay valid during the call; the first is the subcommand.
    int Run(std::vector<std::string> args) {
        std::vector<char*> argv;
        for (std::string& arg : args) argv.push_back(arg.data());
        return qftool::NetMsgCommand(static_cast<int>(argv.size()), argv.data());
    }
};

TEST_F(NetMsgToolTest, TextBecomesTheGamesBytesAndReadsBackTheSame) {
    struct Case {
        const char* line;
        std::vector<uint8_t> head;  // the first bytes
        size_t size;
    };
    // The message number and the value after it are 4 bytes each, low byte first, so -2 becomes FE
    // FF FF FF. A lobby text follows with a terminator: the 17 characters of the chat line make 26
    // bytes, and a ping without text makes 9. The double space shows that the text is kept as
    // typed, and 99 that a number without a name stays a number.
    const Case cases[] = {
        {"lobby LM_CHAT 0 Ann> hello  there", {2, 0, 0, 0, 0, 0, 0, 0, 'A'}, 8 + 17 + 1},
        {"lobby LM_PING 0", {1, 0, 0, 0, 0, 0, 0, 0, 0}, 9},
        {"lobby LM_PLAYER_ADD -2 Bob", {139, 0, 0, 0, 0xFE, 0xFF, 0xFF, 0xFF, 'B'}, 12},
        {"lobby 99 7 x", {99, 0, 0, 0, 7, 0, 0, 0, 'x', 0}, 10},
        {"settings ammunition=1 chickens=2 speed=100 time=3 reserved=0 level=4 connection=1 "
         "clients=2 slot=0 peer=1:Bob",
         {114, 0, 0, 0, 1, 0, 0, 0, 2, 0, 0, 0, 100},
         4 * (10 + 1 + 1)},
        {"ack 2", {117, 0, 0, 0, 2, 0, 0, 0}, 8},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.line);
        std::vector<uint8_t> bytes;
        std::string text, error;
        ASSERT_TRUE(qftool::BuildNetMessage(c.line, &bytes, &error)) << error;
        EXPECT_EQ(bytes.size(), c.size);
        // A head must not be longer than its case's size, or this range would run past the
        // message.
        EXPECT_EQ(std::vector<uint8_t>(bytes.begin(), bytes.begin() + c.head.size()), c.head);
        ASSERT_TRUE(qftool::DescribeNetMessage(bytes, &text, &error)) << error;
        // The description is the input line plus a newline, so the text form must be written in
        // the same order and spelling that the description uses.
        EXPECT_EQ(text, std::string(c.line) + "\n");
    }
}

TEST_F(NetMsgToolTest, WhatTheGameWouldNotTakeIsSaid) {
    std::vector<uint8_t> bytes;
    std::string text, error;
    // The builder accepts a speed the game rejects; only the description marks it. That allows
    // such messages to be made on purpose.
    ASSERT_TRUE(qftool::BuildNetMessage("settings speed=300 clients=1", &bytes, &error));
    ASSERT_TRUE(qftool::DescribeNetMessage(bytes, &text, &error));
    EXPECT_NE(text.find("# void"), std::string::npos) << text;
    // Three bytes cannot hold the 4-byte message number. The next case is one byte over the
    // longest lobby message.
    EXPECT_FALSE(qftool::DescribeNetMessage({1, 0, 0}, &text, &error));
    EXPECT_FALSE(
        qftool::DescribeNetMessage(std::vector<uint8_t>(kLobbyMessageBytes + 1, 2), &text, &error));
    for (const char* bad : {"lobby LM_NONE 0", "lobby 2 x", "settings colour=3", "settings peer=1",
                            "ack", "chat hello"}) {
        SCOPED_TRACE(bad);
        EXPECT_FALSE(qftool::BuildNetMessage(bad, &bytes, &error));
        EXPECT_FALSE(error.empty());
    }
}

TEST_F(NetMsgToolTest, TheHighScoreTablesAreBuiltFromATextTable) {
    struct Case {
        const char* line;
        size_t size;
        const char* note;  // a line the description must hold, or null
    };
    // An entry is score:number:name, and the first ten fill table C before D begins. A name of 16
    // characters fills its field and is only noted, while an explicit length overrides the usual
    // 748 bytes and is noted too.
    const Case cases[] = {
        {"tables 9000:6:ACE 8000:5:BLAZE", 748, nullptr},
        {"tables", 748, nullptr},
        {"tables 1:1:A 2:2:B 3:3:C 4:4:D 5:5:E 6:6:F 7:7:G 8:8:H 9:9:I 10:10:J 11:-1:K 12:0:", 748,
         nullptr},
        {"tables 100:2:SIXTEENCHARSNAME", 748, "# C row 0: a name without a terminator"},
        {"tables length=747 5:1:X", 747, "# the game takes tables only at 748 bytes"},
        {"tables length=900 5:1:X", 900, "# the game takes tables only at 748 bytes"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.line);
        std::vector<uint8_t> bytes;
        std::string text, error;
        ASSERT_TRUE(qftool::BuildNetMessage(c.line, &bytes, &error)) << error;
        ASSERT_EQ(bytes.size(), c.size);
        EXPECT_EQ(bytes[0], LM_HS_TABLES);
        ASSERT_TRUE(qftool::DescribeNetMessage(bytes, &text, &error)) << error;
        // Only the first line must repeat the input; notes starting with # may follow it.
        EXPECT_EQ(text.substr(0, text.find('\n') + 1), std::string(c.line) + "\n");
        if (c.note) {
            EXPECT_NE(text.find(c.note), std::string::npos) << text;
        } else {
            EXPECT_EQ(text.find('#'), std::string::npos) << text;
        }
    }
    // The entries where the game reads them: C from byte 268, D from 508.
    std::vector<uint8_t> bytes;
    std::string error;
    std::string line = "tables";
    // Eleven entries, with scores from 1000 down to 990, are one more than C holds. The last must
    // therefore open D, at 268 + 10 * 24 = 508.
    for (int i = 0; i < 11; ++i)
        line += " " + std::to_string(1000 - i) + ":" + std::to_string(i) + ":N";
    ASSERT_TRUE(qftool::BuildNetMessage(line, &bytes, &error)) << error;
    EXPECT_EQ(GetI32(bytes.data() + 268), 1000);
    // Within a row the score takes 4 bytes, the second number 2, and the name starts at byte 6.
    EXPECT_EQ(bytes[268 + 4], 0);
    EXPECT_EQ(bytes[268 + 6], 'N');
    EXPECT_EQ(GetI32(bytes.data() + 508), 990);
    EXPECT_EQ(bytes[508 + 4], 10);
    // The second number must fit in 16 signed bits, so 40000 is refused while -1 passed above. A
    // name of 17 characters is one too long.
    for (const char* bad :
         {"tables 1:2", "tables x:1:A", "tables 1:40000:A", "tables 1:1:SEVENTEENCHARNAME",
          "tables length=0", "tables length=70000"}) {
        SCOPED_TRACE(bad);
        EXPECT_FALSE(qftool::BuildNetMessage(bad, &bytes, &error));
    }
    std::string tooMany = "tables";
    // Two tables of ten rows take 20 entries, so the 21st has no place.
    for (int i = 0; i < 21; ++i) tooMany += " 1:1:A";
    EXPECT_FALSE(qftool::BuildNetMessage(tooMany, &bytes, &error));
}

TEST_F(NetMsgToolTest, TheCommandWritesAndReadsFiles) {
    // The remaining arguments are joined with single spaces into one message line: "Ann> hi" is 7
    // characters, plus 8 bytes before it and a terminator.
    ASSERT_EQ(Run({"write", Path("chat.bin"), "lobby", "LM_CHAT", "0", "Ann>", "hi"}), 0);
    EXPECT_EQ(qftool::ReadBytes(Path("chat.bin")).size(), 8u + 7 + 1);
    testing::internal::CaptureStdout();
    EXPECT_EQ(Run({"read", Path("chat.bin")}), 0);
    EXPECT_EQ(testing::internal::GetCapturedStdout(), "lobby LM_CHAT 0 Ann> hi\n");
    // A message that cannot be built gives the same status 2 as an unknown subcommand.
    EXPECT_EQ(Run({"write", Path("x.bin"), "settings", "colour=1"}), 2);
    EXPECT_EQ(Run({"nothing"}), 2);
}

}  // namespace
