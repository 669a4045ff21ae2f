// qftool events: messages written from event lists read back byte for byte and as text.
#include "qftool/events_tool.h"

#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "common/io_fixture.h"
#include "game/game_events.h"
#include "qftool/pak_tool.h"

namespace {

class EventsToolTest : public IoFixture {
protected:
    // The arguments are taken by value because the command wants writable char pointers; they
    // point into these strings, which live until the call returns. The first one is the
    // subcommand, with no program name before it.
    int Run(std::vector<std::string> args) {
        std::vector<char*> argv;
        for (std::string& arg : args) argv.push_back(arg.data());
        return qftool::EventsCommand(static_cast<int>(argv.size()), argv.data());
    }
};

bool SameEvent(const GameEvent& a, const GameEvent& b) {
    return a.type == b.type && a.slot == b.slot && a.code == b.code && a.param == b.param;
}

TEST_F(EventsToolTest, WriteThenReadGivesTheGamesOwnMessage) {
    // A type may be given by name or by number, and values may be hexadecimal: 1 reads back as
    // NEW_POSITION and 0x105 as 261.
    ASSERT_EQ(Run({"write", Path("step.bin"), "ACTION:10003:5:0x105", "1:2:-640:-12345",
                   "iActionPC:51:-1:2147483647", "iEndOfDose:0:0:0"}),
              0);
    const std::vector<uint8_t> bytes = qftool::ReadBytes(Path("step.bin"));
    ASSERT_EQ(bytes.size(), BatchBytes(4));
    // n first, then the fields of each event, every one little-endian.
    const std::vector<uint8_t> head = {16, 0, 0, 0, 0, 0, 0,    0,    0x13, 0x27,
                                       0,  0, 5, 0, 0, 0, 0x05, 0x01, 0,    0};
    // Each field takes four bytes. n counts fields and not events, so four events of four fields
    // give 16. Slot 10003 is 0x2713 and is stored as 0x13, 0x27.
    EXPECT_EQ(std::vector<uint8_t>(bytes.begin(), bytes.begin() + 20), head);

    const GameEvent expected[] = {{ACTION, 10003, 5, 0x105},
                                  {NEW_POSITION, 2, -640, kKeepY},
                                  {iActionPC, HostSlot, -1, 2147483647},
                                  {iEndOfDose, 0, 0, 0}};
    GameEvent decoded[8];
    ASSERT_EQ(DecodeGameEventBatch(bytes.data(), bytes.size(), decoded, 8), 4);
    for (int k = 0; k < 4; ++k) EXPECT_TRUE(SameEvent(decoded[k], expected[k])) << k;

    std::string text, error;
    ASSERT_TRUE(qftool::DescribeEventsMessage(bytes, &text, &error)) << error;
    EXPECT_EQ(text,
              "n 16\n"
              "ACTION 10003 5 261\n"
              "NEW_POSITION 2 -640 -12345\n"
              "iActionPC 51 -1 2147483647\n"
              "iEndOfDose 0 0 0\n");
    // And the same bytes again from the encoder the game sends with.
    std::vector<GameEvent> list(expected, expected + 4);
    EXPECT_EQ(qftool::BuildEventsMessage(list), bytes);
}

TEST_F(EventsToolTest, MessagesThatLieAboutTheirLength) {
    // Seeds for the receive side: n past the events held, an empty message, trailing bytes.
    ASSERT_EQ(Run({"write", Path("long.bin"), "--n", "400", "CHANGE_STATE:3:23:-7"}), 0);
    std::vector<uint8_t> bytes = qftool::ReadBytes(Path("long.bin"));
    ASSERT_EQ(bytes.size(), BatchBytes(1));
    // 400 is 0x190, so the low byte 0x90 comes first. At four fields per event it promises 100
    // events where one is present, which is described with a note and not refused.
    EXPECT_EQ(bytes[0], 0x90);
    EXPECT_EQ(bytes[1], 0x01);
    std::string text, error;
    ASSERT_TRUE(qftool::DescribeEventsMessage(bytes, &text, &error));
    EXPECT_EQ(text, "n 400\nCHANGE_STATE 3 23 -7\n# n names 100 events, the message holds 1\n");

    ASSERT_EQ(Run({"write", Path("empty.bin")}), 0);
    EXPECT_EQ(qftool::ReadBytes(Path("empty.bin")), (std::vector<uint8_t>{0, 0, 0, 0}));

    bytes = qftool::BuildEventsMessage({{iActionStartGame, 1, 0, 0}});
    bytes.push_back(7);
    ASSERT_TRUE(qftool::DescribeEventsMessage(bytes, &text, &error));
    EXPECT_EQ(text, "n 4\niActionStartGame 1 0 0\n# 1 bytes after the last event\n");

    // Three bytes cannot hold n, and the next message's n is -4 when read as a signed number. Both
    // are refused outright.
    EXPECT_FALSE(qftool::DescribeEventsMessage({1, 2, 3}, &text, &error));
    EXPECT_FALSE(qftool::DescribeEventsMessage({0xFC, 0xFF, 0xFF, 0xFF}, &text, &error));
    Write("short.bin", "ab");
    // A file that is malformed or cannot be read gives exit code 1; wrong arguments give 2, as the
    // next test expects.
    EXPECT_EQ(Run({"read", Path("short.bin")}), 1);
    EXPECT_EQ(Run({"read", Path("missing.bin")}), 1);
}

TEST_F(EventsToolTest, RefusesWhatIsNotAnEvent) {
    // Too few and too many fields, an unknown type, a word for a number, 4294967296, which is one
    // more than 32 bits hold, and an empty type or field.
    const char* bad[] = {"ACTION:1:2",   "ACTION:1:2:3:4",        "FLY:1:2:3",
                         "ACTION:x:2:3", "ACTION:1:2:4294967296", ":1:2:3",
                         "ACTION:1::3"};
    for (const char* input : bad) {
        GameEvent e;
        std::string error;
        EXPECT_FALSE(qftool::ParseEventText(input, &e, &error)) << input;
        EXPECT_FALSE(error.empty()) << input;
        EXPECT_EQ(Run({"write", Path("bad.bin"), input}), 2) << input;
    }
    // -4 is a multiple of the four fields, so it is refused for its sign. The next line leaves out
    // the value of --n altogether.
    EXPECT_EQ(Run({"write", Path("bad.bin"), "--n", "-4", "ACTION:1:2:3"}), 2);
    EXPECT_EQ(Run({"write", Path("bad.bin"), "--n"}), 2);
    EXPECT_EQ(Run({"frobnicate", Path("bad.bin")}), 2);
}

}  // namespace
