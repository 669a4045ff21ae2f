// The game-settings handshake: what the host sends each client, what a client takes from a
// message (and what voids one), and the acknowledgements, on a recording send seam.
#include "net/settings_handshake.h"

#include <gtest/gtest.h>

#include <cstring>
#include <string>
#include <vector>

#include "common/game_state_reset.h"
#include "frontend/dialog_manager.h"
#include "frontend/menu_commands.h"
#include "frontend/menu_screen.h"
#include "game/game_events.h"
#include "net/game_messages.h"
#include "net/session.h"
#include "net/session_testing.h"
#include "platform/profile_store.h"

namespace {

// One captured send. The bytes are copied out during the call, so a test can compare them after
// the sender's buffer is gone. The player is kept as a bare pointer and compared by address.
struct Sent {
    std::vector<uint8_t> bytes;
    NetPlayer* to;
};
// Global because the send override is a plain function with no object to write into. Tests empty
// it before a round whose sends they count, or a count would include earlier rounds.
std::vector<Sent> Outbox;

// Stands in for the real send and reports 0 without touching a session. Session, context, flags
// and the last argument are dropped, so no test here checks how a message is sent, just its bytes
// and its receiver.
int Record(NetSession&, int size, const void* data, NetPlayer* to, void*, uint32_t, int) {
    const auto* b = static_cast<const uint8_t*>(data);
    Outbox.push_back({std::vector<uint8_t>(b, b + size), to});
    return 0;
}

// Builds an expected message from whole 32-bit words through PutI32, so two words give 8 bytes.
std::vector<uint8_t> Words(std::initializer_list<int32_t> words) {
    std::vector<uint8_t> out(words.size() * 4);
    size_t i = 0;
    for (int32_t w : words) PutI32(out.data() + 4 * i++, w);
    return out;
}

// Appends one peer entry: a slot word, then the name in zeroed words. Dividing by 4 and adding 1
// leaves at least one zero byte after the name: "Bob" takes one word, a name of 4 characters takes
// two, and one of 128 characters takes 33.
void AppendName(std::vector<uint8_t>& out, int32_t slot, const std::string& name) {
    uint8_t w[4];
    PutI32(w, slot);
    out.insert(out.end(), w, w + 4);
    std::vector<uint8_t> n((name.size() / 4 + 1) * 4, 0);
    std::memcpy(n.data(), name.data(), name.size());
    out.insert(out.end(), n.begin(), n.end());
}

// A valid head: ammunition 1, chickens 2, speed 100, time 3, reserved 7, level 4, LAN.
std::vector<uint8_t> Head(int32_t clients, int32_t slot) {
    // Ten words, counted from 0 with the message code. The case table overwrites single words by
    // these indexes: 3 is the speed, 6 the level.
    return Words({iGameSettings, 1, 2, 100, 3, 7, 4, 1, clients, slot});
}

class SettingsHandshake : public ::testing::Test {
protected:
    NetPlayer ann, bob, cid;

    // The override goes in before any test body runs, so what the tests send lands in Outbox. The
    // players are marked active because an inactive one counts as departed, and the profile record
    // is blanked so one test's settings cannot satisfy the next.
    void SetUp() override {
        ResetGameState();
        ClearNetSlotTables();
        Outbox.clear();
        SetNetSendOverride(Record);
        Profile.SettingsBlock = SettingsRecord{};
        for (NetPlayer* p : {&ann, &bob, &cid}) p->active = 1;
    }
    // Seat stores addresses of the fixture's own players in global tables. They are cleared here
    // because those players are destroyed with the fixture.
    void TearDown() override {
        SetNetSendOverride(nullptr);
        ClearNetSlotTables();
        ResetGameState();
    }
    // Fills the three tables that make a slot a seated client. The copy stops one byte short of
    // the name size, so a name that long relies on the row's last byte already being zero.
    void Seat(int slot, NetPlayer* p, const char* name) {
        NetMessages.RemotePlayers[slot] = p;
        GameEvents.PlayerSlotActive[slot] = 1;
        std::strncpy(GameEvents.PlayerNames[slot], name, kPlayerNameSize - 1);
    }
    static void Apply(const std::vector<uint8_t>& b) {
        ApplyGameSettings(b.data(), static_cast<int>(b.size()));
    }
    // The slot inside the message and the slot it came from are separate arguments, so a test can
    // let one player acknowledge for another.
    static void Ack(int slot, int sender) {
        const auto b = EncodeSettingsAck(slot);
        OnSettingsAck(b.data(), kSettingsAckBytes, sender);
    }
};

TEST_F(SettingsHandshake, AHostWithTwoClientsSendsEachItsOwnMessageAndEachNumbersTheOthers) {
    MenuScreen::SetOptionValue(kPageNetwork, kNetOptionGameTime, 2, 0);
    MenuScreen::SetOptionValue(kPageNetwork, kNetOptionChickens, 1, 0);
    MenuScreen::SetOptionValue(kPageNetwork, kNetOptionSpeed, 150, 0);
    MenuScreen::SetOptionValue(kPageNetwork, kNetOptionAmmunition, 2, 0);
    MenuScreen::SetOptionValue(kPageNetwork, kNetOptionLevel, 3, 0);
    // Set in the profile rather than on the options page, unlike the five values above, and
    // expected as word 5 of the message.
    Profile.SettingsBlock.netGameOption = 9;
    Seat(0, &ann, "Ann");
    Seat(1, &bob, "Bob");
    SendGameSettings();
    ASSERT_EQ(Outbox.size(), 2u);
    EXPECT_EQ(SettingsExchange.NetClientCount, 2);
    EXPECT_EQ(SessionRoles.LocalPlayerSlot, -1);
    // Both messages share the settings and the client count of 2. They differ in the last head
    // word, the receiver's own slot, and in the peer entry, which names the other client.
    std::vector<uint8_t> toAnn = Words({iGameSettings, 2, 1, 150, 2, 9, 3, 1, 2, 0});
    AppendName(toAnn, 1, "Bob");
    std::vector<uint8_t> toBob = Words({iGameSettings, 2, 1, 150, 2, 9, 3, 1, 2, 1});
    AppendName(toBob, 0, "Ann");
    EXPECT_EQ(Outbox[0].to, &ann);
    EXPECT_EQ(Outbox[0].bytes, toAnn);
    EXPECT_EQ(Outbox[1].to, &bob);
    EXPECT_EQ(Outbox[1].bytes, toBob);
    EXPECT_EQ(HandshakeSlotState(0).sent, 1);
    // Slot 2 was not seated, so it must not be marked as sent to, or the host would wait for an
    // acknowledgement from nobody.
    EXPECT_EQ(HandshakeSlotState(2).sent, 0);

    // Each client as it takes its message: the host row 1, the other client row 2.
    struct Client {
        // A reference, which is sound because toAnn and toBob outlive the loop below.
        const std::vector<uint8_t>& message;
        int slot, other;
        const char* otherName;
    };
    for (const Client& c : {Client{toAnn, 0, 1, "Bob"}, Client{toBob, 1, 0, "Ann"}}) {
        SCOPED_TRACE(c.slot);
        // A client that has acknowledged ignores further settings, so without this reset the
        // second pass would take nothing.
        ResetSettingsHandshakeState();
        // Seat wrote both names on the host side. Left in place, they would let the name check
        // below pass without the message having delivered anything.
        std::memset(GameEvents.PlayerNames, 0, sizeof GameEvents.PlayerNames);
        Outbox.clear();
        Profile.SettingsBlock = SettingsRecord{};
        Apply(c.message);
        EXPECT_EQ(SettingsExchange.SettingsAcked.load(), 1);
        EXPECT_EQ(SessionRoles.LocalPlayerSlot, c.slot);
        EXPECT_EQ(SettingsExchange.NetClientCount, 2);
        // Index 3 is the host's place, after the client slots 0 to 2.
        EXPECT_EQ(GameEvents.PlayerNumberBySlot[3], 1);
        EXPECT_EQ(GameEvents.PlayerNumberBySlot[c.other], 2);
        EXPECT_EQ(SettingsExchange.OtherPlayerSlots[0], c.other);
        EXPECT_STREQ(GameEvents.PlayerNames[c.other], c.otherName);
        EXPECT_EQ(Profile.SettingsBlock.netAmmunition, 2);
        EXPECT_EQ(Profile.SettingsBlock.netChickens, 1);
        EXPECT_EQ(Profile.SettingsBlock.netSpeed, 150);
        EXPECT_EQ(Profile.SettingsBlock.netGameTime, 2);
        EXPECT_EQ(Profile.SettingsBlock.netGameOption, 9);
        EXPECT_EQ(Profile.SettingsBlock.netLevel, 3);
        ASSERT_EQ(Outbox.size(), 1u);
        // A client names no receiver for its acknowledgement, so the recorded player is null.
        EXPECT_EQ(Outbox[0].to, nullptr);
        EXPECT_EQ(Outbox[0].bytes, Words({iSettingsAck, c.slot}));
    }
}

// Two kinds of failure are kept apart. A bad head voids the whole message, while a bad peer entry
// just ends the list, and the head with the peers read so far is still taken.
TEST_F(SettingsHandshake, AClientTakesOnlyAWholeMessageInRange) {
    // Takes the message by value, so each case changes its own copy of a valid head and has
    // exactly one word wrong or at its limit.
    const auto with = [](std::vector<uint8_t> b, size_t word, int32_t v) {
        PutI32(b.data() + 4 * word, v);
        return b;
    };
    std::vector<uint8_t> two = Head(3, 2);
    AppendName(two, 0, "Ann");
    AppendName(two, 1, "Bob");
    std::vector<uint8_t> longName = Head(2, 0);
    AppendName(longName, 1, std::string(128, 'x'));
    // 127 characters and the terminator make 128 bytes, the longest name taken. One more character
    // ends the parse.
    std::vector<uint8_t> longest = Head(2, 0);
    AppendName(longest, 1, std::string(127, 'y'));
    // The bad entry comes second, so Ann, read before it, must survive: one peer is expected, not
    // none.
    std::vector<uint8_t> badPeer = Head(3, 2);
    AppendName(badPeer, 0, "Ann");
    AppendName(badPeer, 3, "Bob");
    std::vector<uint8_t> unterminated = Head(2, 0);
    AppendName(unterminated, 1, "Bob");
    unterminated.resize(unterminated.size() - 1);  // "Bob" fills the word: no terminator left
    // Three clients promise two peers, but the bytes end after the first.
    std::vector<uint8_t> cut = Head(3, 2);
    AppendName(cut, 0, "Ann");
    std::vector<uint8_t> nine = Head(1, 0);
    nine.resize(nine.size() - 4);
    // peers and lastName describe the last entry that was accepted. They are not looked at when
    // taken is false.
    struct Case {
        const char* what;
        std::vector<uint8_t> message;
        bool taken;
        int peers;
        std::string lastName;
    };
    const std::vector<Case> cases = {
        {"alone with the host", Head(1, 0), true, 0, ""},
        {"two others", two, true, 2, "Bob"},
        {"a name of 127 characters", longest, true, 1, std::string(127, 'y')},
        {"a name of 128 characters ends the parse", longName, true, 0, ""},
        {"a peer slot of 3 ends the parse", badPeer, true, 1, "Ann"},
        {"a name without its terminator", unterminated, true, 0, ""},
        {"the message ends before the second peer", cut, true, 1, "Ann"},
        {"nine words", nine, false, 0, ""},
        {"no clients", Head(0, 0), false, 0, ""},
        {"four clients", Head(4, 0), false, 0, ""},
        {"slot 3", Head(1, 3), false, 0, ""},
        {"slot -1", Head(1, -1), false, 0, ""},
        {"ammunition 3", with(Head(1, 0), 1, 3), false, 0, ""},
        {"chickens -1", with(Head(1, 0), 2, -1), false, 0, ""},
        {"speed 49", with(Head(1, 0), 3, 49), false, 0, ""},
        {"speed 201", with(Head(1, 0), 3, 201), false, 0, ""},
        {"speed 200", with(Head(1, 0), 3, 200), true, 0, ""},
        {"game time 5", with(Head(1, 0), 4, 5), false, 0, ""},
        {"level 6", with(Head(1, 0), 6, 6), false, 0, ""},
        {"level 5", with(Head(1, 0), 6, 5), true, 0, ""},
        {"another code", with(Head(1, 0), 0, iSettingsAck), false, 0, ""},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        ResetSettingsHandshakeState();
        Outbox.clear();
        // A marker that a void message must leave alone. Slot 0 would not do, since many of the
        // cases carry it.
        SessionRoles.LocalPlayerSlot = -1;
        GameSettingsMsg m;
        EXPECT_EQ(ParseGameSettings(c.message.data(), c.message.size(), &m), c.taken);
        Apply(c.message);
        EXPECT_EQ(SettingsExchange.SettingsAcked.load(), c.taken ? 1 : 0);
        // A void message is not acknowledged: the host sends it again.
        EXPECT_EQ(Outbox.size(), c.taken ? 1u : 0u);
        // After a failed parse m is not examined, so the checks on its contents are skipped.
        if (!c.taken) {
            EXPECT_EQ(SessionRoles.LocalPlayerSlot, -1);
            continue;
        }
        EXPECT_EQ(m.peerCount, c.peers);
        // Guards the index below: with no peers it would be -1.
        if (c.peers > 0) {
            EXPECT_EQ(std::string(m.peers[c.peers - 1].name.data()), c.lastName);
        }
        // What a client writes stays inside its tables.
        EXPECT_TRUE(SessionRoles.LocalPlayerSlot >= 0 &&
                    SessionRoles.LocalPlayerSlot < kClientSlotCount);
        EXPECT_TRUE(SettingsExchange.NetClientCount >= 1 &&
                    SettingsExchange.NetClientCount <= kClientSlotCount);
    }
}

TEST_F(SettingsHandshake, ASettingsMessageAfterTheAcknowledgementIsIgnored) {
    Apply(Head(1, 0));
    ASSERT_EQ(SettingsExchange.SettingsAcked.load(), 1);
    ASSERT_EQ(Outbox.size(), 1u);
    // The host's resend crossed the acknowledgement, with another slot.
    Apply(Head(1, 2));
    // Still the slot from the first message. The second one carried 2 and was neither applied nor
    // acknowledged again.
    EXPECT_EQ(SessionRoles.LocalPlayerSlot, 0);
    EXPECT_EQ(Outbox.size(), 1u);
    // A new handshake takes a new message (a second game of one run).
    BeginSettingsHandshake();
    EXPECT_EQ(SettingsExchange.SettingsAcked.load(), 0);
    Apply(Head(1, 2));
    EXPECT_EQ(SessionRoles.LocalPlayerSlot, 2);
    EXPECT_EQ(Outbox.size(), 2u);
}

// A client's own network settings stand aside for the host's while a game runs: the profile
// saved meanwhile keeps the player's own, and they come back when the game is over, once.
TEST_F(SettingsHandshake, AClientsOwnSettingsComeBackAfterTheGameAndStayInItsProfile) {
    // Lists the fields in the order of message words 1 to 7, so the host's values can be compared
    // directly with those of Head. The player limit is not carried by the message and is checked
    // by itself.
    const auto own = [](const SettingsRecord& r) {
        return std::vector<int32_t>{r.netAmmunition,    r.netChickens,   r.netSpeed,
                                    r.netGameTime,      r.netGameOption, r.netLevel,
                                    r.netConnectionType};
    };
    Profile.SettingsBlock.netConnectionType = 0;  // this player plays on the internet
    Profile.SettingsBlock.netGameTime = 5;
    Profile.SettingsBlock.netSpeed = 150;
    Profile.SettingsBlock.netPlayerLimit = 2;
    const std::vector<int32_t> mine = own(Profile.SettingsBlock);
    const std::vector<int32_t> hosts = {1, 2, 100, 3, 7, 4, 1};
    // The second pass shows that the player's settings are set aside afresh for each handshake,
    // not just for the first.
    for (int game = 0; game < 2; ++game) {
        SCOPED_TRACE(game);
        BeginSettingsHandshake();
        Apply(Head(1, 0));
        EXPECT_EQ(own(Profile.SettingsBlock), hosts);
        // A save during the game stores the player's own and leaves the game the host's.
        SaveOwnSettings();  // the record is encoded whether or not a store is open
        // Reads back the encoded record, not the live one, which the next check expects to hold
        // the host's values still.
        EXPECT_EQ(own(DecodeSettingsRecord(Profile.ProfileRegistry.config2.data())), mine);
        EXPECT_EQ(own(Profile.SettingsBlock), hosts);
        RestoreOwnNetSettings();
        EXPECT_EQ(own(Profile.SettingsBlock), mine);
        EXPECT_EQ(Profile.SettingsBlock.netPlayerLimit, 2);
        // A second end of the same game changes nothing the player chose since.
        Profile.SettingsBlock.netGameTime = 8;
        RestoreOwnNetSettings();
        EXPECT_EQ(Profile.SettingsBlock.netGameTime, 8);
        // Puts back the value in mine, which the next pass compares against.
        Profile.SettingsBlock.netGameTime = 5;
    }
}

TEST_F(SettingsHandshake, TheHostCompletesWhenEverySentSlotAcknowledgedForItself) {
    Seat(0, &ann, "Ann");
    Seat(1, &bob, "Bob");
    SendGameSettings();
    // Bob cannot acknowledge for Ann, nor a slot out of range count.
    Ack(0, 1);
    // Sender and slot agree here, so it is the range that must reject it.
    Ack(5, 5);
    EXPECT_EQ(HandshakeSlotState(0).acknowledged, 0);
    Ack(0, 0);
    // Ann's acknowledgement is in, but Bob's slot was also sent to and still holds the start back.
    EXPECT_EQ(SettingsExchange.SettingsAcked.load(), 0);
    // The next round goes only to Bob, still with both names and counts.
    Outbox.clear();
    SendGameSettings();
    ASSERT_EQ(Outbox.size(), 1u);
    EXPECT_EQ(Outbox[0].to, &bob);
    // Slot 0 is Ann, who got no message in this round, yet her count is 2: it follows the rounds,
    // not the messages that went out.
    EXPECT_EQ(HandshakeSlotState(0).sendCount, 2);
    Ack(1, 1);
    EXPECT_EQ(SettingsExchange.SettingsAcked.load(), 1);
    // A short or foreign acknowledgement changes nothing.
    BeginSettingsHandshake();
    const auto ack = EncodeSettingsAck(0);
    // The bytes are a valid acknowledgement, but a length of 4 covers just the code word and not
    // the slot.
    OnSettingsAck(ack.data(), 4, 0);
    const auto other = Words({iGameSettings, 0});
    OnSettingsAck(other.data(), 8, 0);
    EXPECT_EQ(HandshakeSlotState(0).acknowledged, 0);
}

// Bob is kept through round kSettingsSendLimit and dropped in the round after it. Ann acknowledged
// in round 1, so dropping Bob leaves no open slot and the handshake completes at that moment.
TEST_F(SettingsHandshake, AClientThatNeverAcknowledgesIsGivenUpAfterSixSends) {
    Seat(0, &ann, "Ann");
    Seat(1, &bob, "Bob");
    for (int round = 1; round <= kSettingsSendLimit + 1; ++round) {
        SCOPED_TRACE(round);
        SendGameSettings();
        if (round == 1) Ack(0, 0);
        GiveUpUnacknowledged();
        EXPECT_EQ(HandshakeSlotState(1).sent, round <= kSettingsSendLimit ? 1 : 0);
        EXPECT_EQ(SettingsExchange.SettingsAcked.load(), round <= kSettingsSendLimit ? 0 : 1);
    }
    // With everyone given up nothing is complete: the game session's end takes over.
    ResetSettingsHandshakeState();
    for (int round = 1; round <= kSettingsSendLimit + 1; ++round) {
        SendGameSettings();
        GiveUpUnacknowledged();
    }
    EXPECT_EQ(HandshakeSlotState(0).sent, 0);
    EXPECT_EQ(HandshakeSlotState(1).sent, 0);
    // Having no slot left to wait for is not enough. At least one client must have acknowledged,
    // or the host would start a game with nobody in it.
    EXPECT_EQ(SettingsExchange.SettingsAcked.load(), 0);
    // A departed player's slot is no longer sent to and does not hold the start.
    ResetSettingsHandshakeState();
    SendGameSettings();
    Ack(0, 0);
    // Bob is still in the slot table and far from the send limit, so his being inactive is what
    // releases the slot.
    bob.active = 0;
    SendGameSettings();
    GiveUpUnacknowledged();
    EXPECT_EQ(HandshakeSlotState(1).sent, 0);
    EXPECT_EQ(SettingsExchange.SettingsAcked.load(), 1);
}

// Fields not set here keep the defaults of GameSettingsMsg, which must be in range for the parse
// below to succeed.
TEST_F(SettingsHandshake, EncodedMessagesParseBack) {
    GameSettingsMsg m;
    m.ammunition = 2;
    m.speed = 60;
    m.level = 5;
    m.clientCount = 3;
    m.receiverSlot = 1;
    // Three clients less the receiver in slot 1 leave the peers in slots 0 and 2.
    m.peerCount = 2;
    m.peers[0].slot = 0;
    std::strcpy(m.peers[0].name.data(), "Abcd");  // four characters: a word of zeros follows
    m.peers[1].slot = 2;
    std::strcpy(m.peers[1].name.data(), "");
    uint8_t bytes[kGameSettingsMaxBytes];
    const size_t n = EncodeGameSettings(m, bytes, sizeof bytes);
    // Ten head words, then a slot and two words for "Abcd", then a slot and one word for the empty
    // name: 15 words, 60 bytes.
    EXPECT_EQ(n, 4u * (10 + 1 + 2 + 1 + 1));
    GameSettingsMsg back;
    ASSERT_TRUE(ParseGameSettings(bytes, n, &back));
    EXPECT_EQ(back.peerCount, 2);
    EXPECT_STREQ(back.peers[0].name.data(), "Abcd");
    EXPECT_EQ(back.peers[1].slot, 2);
    EXPECT_EQ(back.receiverSlot, 1);
    // With room for one byte too few the encoder reports 0 rather than a shortened message.
    EXPECT_EQ(EncodeGameSettings(m, bytes, n - 1), 0u);
}

}  // namespace
