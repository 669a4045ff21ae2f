/*
 * Passes the game settings from the host to the clients and collects their acknowledgements. On
 * the host, BeginSettingsHandshake clears the slots, SendGameSettings sends to the clients still
 * waiting, GiveUpUnacknowledged drops the silent ones and OnSettingsAck marks those that answered.
 * On a client, ApplyGameSettings parses the message, sets the player's own settings aside, plays
 * by the host's and answers; RestoreOwnNetSettings undoes that after the game. HandshakeLock
 * guards the slots and the held settings, and a release store to SettingsAcked publishes what was
 * written before it.
 */
#include "net/settings_handshake.h"

#include <algorithm>
#include <cstring>
#include <mutex>
#include <vector>

#include "frontend/dialog_manager.h"
#include "frontend/menu_commands.h"
#include "frontend/menu_screen.h"
#include "net/game_messages.h"
#include "net/session.h"
#include "platform/profile_store.h"

SettingsHandshakeState SettingsExchange;

namespace {

constexpr size_t kWord = 4;
// The host's row on a client's HUD; the other clients follow it.
constexpr int kHostRow = 1;

// Not recursive: a function here that takes it must not be called while it is held, and Complete
// leaves the locking to its caller.
std::mutex HandshakeLock;
std::array<HandshakeSlot, kClientSlotCount> Slots{};

// The settings of the message's words 1..7: the host sends its own, a client plays by them.
struct WordField {
    int32_t SettingsRecord::*setting;
    int32_t GameSettingsMsg::*word;
};
// WordsOf and PutWords both walk this table, so a row added here is copied in both directions. The
// order on the wire is not taken from it: EncodeGameSettings and ParseGameSettings each spell that
// out.
constexpr WordField kWordFields[] = {
    {&SettingsRecord::netAmmunition, &GameSettingsMsg::ammunition},
    {&SettingsRecord::netChickens, &GameSettingsMsg::chickens},
    {&SettingsRecord::netSpeed, &GameSettingsMsg::speed},
    {&SettingsRecord::netGameTime, &GameSettingsMsg::gameTime},
    {&SettingsRecord::netGameOption, &GameSettingsMsg::reserved},
    {&SettingsRecord::netLevel, &GameSettingsMsg::level},
    {&SettingsRecord::netConnectionType, &GameSettingsMsg::connectionType},
};
GameSettingsMsg WordsOf(const SettingsRecord& r) {
    GameSettingsMsg m;
    for (const WordField& f : kWordFields) m.*f.word = r.*f.setting;
    return m;
}
void PutWords(SettingsRecord& r, const GameSettingsMsg& m) {
    for (const WordField& f : kWordFields) r.*f.setting = m.*f.word;
}
// Under the handshake lock: the client's own settings while a game holds the host's.
bool OwnSettingsHeld = false;
GameSettingsMsg OwnSettings;

bool ClientSlot(int32_t slot) {
    return slot >= 0 && slot < kClientSlotCount;
}

bool InRange(int32_t v, int32_t low, int32_t high) {
    return v >= low && v <= high;
}

// Under the handshake lock.
bool Complete() {
    bool any = false;
    for (const HandshakeSlot& s : Slots) {
        // A slot with sent at 0 holds nobody up. With slots 0 and 1 sent and only 0 acknowledged
        // the result is false; once slot 1 is given up it turns true.
        if (!s.sent) continue;
        if (!s.acknowledged) return false;
        any = true;
    }
    // Nobody left to start with is not a start.
    return any;
}

bool PlayerActive(int slot) {
    const NetPlayer* p = NetMessages.RemotePlayers[slot];
    return p && p->active.load() && !p->left.load();
}

}  // namespace

HandshakeSlot HandshakeSlotState(int slot) {
    if (!ClientSlot(slot)) return {};
    std::lock_guard<std::mutex> g(HandshakeLock);
    return Slots[slot];
}

// Builds the whole message first and copies it only if it fits, so out never receives part of one.
size_t EncodeGameSettings(const GameSettingsMsg& m, uint8_t* out, size_t size) {
    std::vector<int32_t> words = {iGameSettings, m.ammunition,  m.chickens, m.speed,
                                  m.gameTime,    m.reserved,    m.level,    m.connectionType,
                                  m.clientCount, m.receiverSlot};
    std::vector<uint8_t> bytes(words.size() * kWord);
    for (size_t i = 0; i < words.size(); ++i) PutI32(bytes.data() + i * kWord, words[i]);
    // Clamped to the size of peers, so a count below zero or too large cannot lead the loop
    // outside the array.
    const int peers = m.peerCount < 0 ? 0 : std::min<int>(m.peerCount, kClientSlotCount - 1);
    for (int i = 0; i < peers; ++i) {
        const GameSettingsPeer& p = m.peers[i];
        uint8_t slot[kWord];
        PutI32(slot, p.slot);
        bytes.insert(bytes.end(), slot, slot + kWord);
        const size_t length = NetTextFitBytes(p.name.data(), kSettingsNameMaxChars);
        // The terminator and the zeros up to the word's end.
        std::vector<uint8_t> name((length / kWord + 1) * kWord, 0);
        // A name of 5 bytes gets 5 / 4 + 1 = 2 words and ends in three zeros; one of 4 bytes also
        // gets 2, since the terminator needs room of its own.
        std::memcpy(name.data(), p.name.data(), length);
        bytes.insert(bytes.end(), name.begin(), name.end());
    }
    if (!out || bytes.size() > size) return 0;
    std::memcpy(out, bytes.data(), bytes.size());
    return bytes.size();
}

// Fills a local message and assigns out only at the end, so a void message leaves out unchanged. A
// broken peer list does not void it: peerCount then ends up below clientCount - 1.
bool ParseGameSettings(const uint8_t* bytes, size_t size, GameSettingsMsg* out) {
    if (!bytes || !out || size < kGameSettingsHeadWords * kWord) return false;
    auto word = [&](size_t i) { return GetI32(bytes + i * kWord); };
    if (word(0) != iGameSettings) return false;
    GameSettingsMsg m;
    m.ammunition = word(1);
    m.chickens = word(2);
    m.speed = word(3);
    m.gameTime = word(4);
    m.reserved = word(5);
    m.level = word(6);
    m.connectionType = word(7);
    m.clientCount = word(8);
    m.receiverSlot = word(9);
    // They index tables and pick the level: a message with one out of range is void.
    if (!InRange(m.clientCount, kSettingsClientsMin, kSettingsClientsMax) ||
        !ClientSlot(m.receiverSlot) || !InRange(m.gameTime, 0, kSettingsGameTimeMax) ||
        !InRange(m.chickens, 0, kSettingsChoiceMax) ||
        !InRange(m.ammunition, 0, kSettingsChoiceMax) ||
        !InRange(m.speed, kSettingsSpeedMin, kSettingsSpeedMax) ||
        !InRange(m.level, 0, kSettingsLevelMax))
        return false;
    size_t at = kGameSettingsHeadWords * kWord;
    for (int i = 0; i < m.clientCount - 1; ++i) {
        // The padding of the last name may carry at past the end of a cut message; stopping here
        // keeps size - nameAt from wrapping around.
        if (at + kWord > size) break;
        const int32_t slot = GetI32(bytes + at);
        if (!ClientSlot(slot)) break;
        const size_t nameAt = at + kWord;
        // The smaller of the bytes left and the longest name with its terminator, so the search
        // stays inside the message and a name it finds fits p.name.
        const size_t room = std::min(size - nameAt, static_cast<size_t>(kSettingsNameMaxChars + 1));
        const void* end = std::memchr(bytes + nameAt, 0, room);
        if (!end) break;
        const size_t length =
            static_cast<size_t>(static_cast<const uint8_t*>(end) - (bytes + nameAt));
        GameSettingsPeer& p = m.peers[m.peerCount];
        p.slot = slot;
        std::memcpy(p.name.data(), bytes + nameAt, length);
        p.name[length] = 0;
        m.peerCount += 1;
        at = nameAt + (length / kWord + 1) * kWord;
    }
    *out = m;
    return true;
}

void BeginSettingsHandshake() {
    std::lock_guard<std::mutex> g(HandshakeLock);
    Slots.fill(HandshakeSlot{});
    SettingsExchange.SettingsAcked.store(0, std::memory_order_release);
}

// Copies the menu's choices into the profile, builds one message per waiting client under the lock
// and sends them after releasing it. Slots that have acknowledged are counted as clients but not
// sent to again.
void SendGameSettings() {
    SessionRoles.LocalPlayerSlot = -1;
    Profile.SettingsBlock.netGameTime =
        MenuScreen::GetOptionValue(kPageNetwork, kNetOptionGameTime);
    Profile.SettingsBlock.netChickens =
        MenuScreen::GetOptionValue(kPageNetwork, kNetOptionChickens);
    Profile.SettingsBlock.netSpeed = MenuScreen::GetOptionValue(kPageNetwork, kNetOptionSpeed);
    Profile.SettingsBlock.netAmmunition =
        MenuScreen::GetOptionValue(kPageNetwork, kNetOptionAmmunition);
    Profile.SettingsBlock.netLevel = MenuScreen::GetOptionValue(kPageNetwork, kNetOptionLevel);

    GameSettingsMsg m = WordsOf(Profile.SettingsBlock);

    // One snapshot serves the whole round, so the client count, the peer lists and the choice of
    // receivers agree even if a player leaves meanwhile.
    std::array<bool, kClientSlotCount> active{};
    for (int i = 0; i < kClientSlotCount; ++i) active[i] = PlayerActive(i);
    struct Out {
        NetPlayer* to;
        GameSettingsMsg message;
    };
    std::vector<Out> outbox;
    {
        std::lock_guard<std::mutex> g(HandshakeLock);
        SettingsExchange.NetClientCount = 0;
        for (int i = 0; i < kClientSlotCount; ++i) {
            if (!active[i]) continue;
            SettingsExchange.NetClientCount += 1;
            Slots[i].sendCount += 1;
        }
        m.clientCount = SettingsExchange.NetClientCount;
        for (int h = 0; h < kClientSlotCount; ++h) {
            HandshakeSlot& s = Slots[h];
            if (!active[h]) {
                // Takes an absent client out of what Complete waits for.
                s.sent = 0;
                continue;
            }
            if (s.acknowledged) continue;
            s.sent = 1;
            SettingsExchange.OtherPlayerSlots[h] = h;
            GameEvents.PlayerNumberBySlot[h] = h + 1;
            GameSettingsMsg own = m;
            own.receiverSlot = h;
            // A client is told of the others, not of itself: with slots 0, 1 and 2 active, slot 1
            // gets peers 0 and 2 and a clientCount of 3.
            for (int i = 0; i < kClientSlotCount; ++i) {
                if (i == h || !active[i]) continue;
                GameSettingsPeer& p = own.peers[own.peerCount++];
                p.slot = i;
                // strncpy adds no terminator to a name that fills the limit; the last byte of the
                // zeroed field serves as one.
                std::strncpy(p.name.data(), GameEvents.PlayerNames[i], kSettingsNameMaxChars);
            }
            outbox.push_back({NetMessages.RemotePlayers[h], own});
        }
    }
    for (const Out& o : outbox) {
        uint8_t bytes[kGameSettingsMaxBytes];
        const size_t n = EncodeGameSettings(o.message, bytes, sizeof bytes);
        DP_Send(GameSession, static_cast<int>(n), bytes, o.to, nullptr,
                kNetSendGuaranteedNoLoopback, kNetSendTimeoutMs);
    }
}

void GiveUpUnacknowledged() {
    std::vector<NetPlayer*> removed;
    {
        std::lock_guard<std::mutex> g(HandshakeLock);
        for (int h = 0; h < kClientSlotCount; ++h) {
            HandshakeSlot& s = Slots[h];
            // With a limit of 5, a slot still waits at sendCount 5 and is given up at 6, after its
            // sixth unanswered send.
            if (!s.sent || s.acknowledged || s.sendCount <= kSettingsSendLimit) continue;
            s.sent = 0;
            if (NetPlayer* p = NetMessages.RemotePlayers[h]) removed.push_back(p);
        }
        // Dropping the last silent slot can complete the handshake for those who did answer; with
        // nobody left the flag becomes 0.
        SettingsExchange.SettingsAcked.store(Complete() ? 1 : 0, std::memory_order_release);
    }
    for (NetPlayer* p : removed) DestroyClient(GameSession, p, NetEndNotAcknowledged);
}

void ApplyGameSettings(const uint8_t* message, int size) {
    GameSettingsMsg m;
    if (size <= 0 || !ParseGameSettings(message, static_cast<size_t>(size), &m)) return;
    {
        std::lock_guard<std::mutex> g(HandshakeLock);
        // The host's resend may cross the acknowledgement.
        if (SettingsExchange.SettingsAcked.load(std::memory_order_acquire)) return;
        // The game follows the host's settings; the player's own are kept for afterwards.
        if (!OwnSettingsHeld) OwnSettings = WordsOf(Profile.SettingsBlock);
        // While this is set, a further message cannot replace the player's own words with a copy
        // of the host's.
        OwnSettingsHeld = true;
        PutWords(Profile.SettingsBlock, m);
        SettingsExchange.NetClientCount = m.clientCount;
        SessionRoles.LocalPlayerSlot = m.receiverSlot;
        GameEvents.PlayerNumberBySlot[kStatusHostSlot] = kHostRow;
        for (int i = 0; i < m.peerCount; ++i) {
            const GameSettingsPeer& p = m.peers[i];
            // The host has row 1, so the peers follow in message order: i = 0 gives 1 + 1 + 0 = 2.
            GameEvents.PlayerNumberBySlot[p.slot] = kHostRow + 1 + i;
            SettingsExchange.OtherPlayerSlots[i] = p.slot;
            std::memcpy(GameEvents.PlayerNames[p.slot], p.name.data(), kPlayerNameSize);
        }
        SettingsExchange.SettingsAcked.store(1, std::memory_order_release);
    }
    // The acknowledgement carries LocalPlayerSlot, so it can go out only after the slot was taken
    // from the message.
    SendSettingsAck();
}

void RestoreOwnNetSettings() {
    std::lock_guard<std::mutex> g(HandshakeLock);
    if (!OwnSettingsHeld) return;
    PutWords(Profile.SettingsBlock, OwnSettings);
    OwnSettingsHeld = false;
}

// Puts the held words into the profile for the length of the save, then the host's back, so that
// the game goes on with them. The result is that of SaveSettings either way.
int SaveOwnSettings() {
    bool held = false;
    GameSettingsMsg own;
    {
        std::lock_guard<std::mutex> g(HandshakeLock);
        held = OwnSettingsHeld;
        own = OwnSettings;
    }
    if (!held) return SaveSettings();
    const GameSettingsMsg hosts = WordsOf(Profile.SettingsBlock);
    PutWords(Profile.SettingsBlock, own);
    const int r = SaveSettings();
    PutWords(Profile.SettingsBlock, hosts);
    return r;
}

void SendSettingsAck() {
    const auto bytes = EncodeSettingsAck(SessionRoles.LocalPlayerSlot);
    DP_Send(GameSession, kSettingsAckBytes, bytes.data(), nullptr, nullptr,
            kNetSendGuaranteedNoLoopback, kNetSendTimeoutMs);
}

// The length is tested before either word is read, and a repeated acknowledgement just sets the
// same flag again.
void OnSettingsAck(const uint8_t* message, int size, int senderSlot) {
    if (!message || size < kSettingsAckBytes || GetI32(message) != iSettingsAck) return;
    const int32_t slot = GetI32(message + kWord);
    // One client cannot acknowledge for another.
    if (!ClientSlot(slot) || slot != senderSlot) return;
    std::lock_guard<std::mutex> g(HandshakeLock);
    Slots[slot].acknowledged = 1;
    SettingsExchange.SettingsAcked.store(Complete() ? 1 : 0, std::memory_order_release);
}

std::array<uint8_t, kSettingsAckBytes> EncodeSettingsAck(int slot) {
    std::array<uint8_t, kSettingsAckBytes> out{};
    PutI32(out.data(), iSettingsAck);
    PutI32(out.data() + kWord, slot);
    return out;
}

// BeginSettingsHandshake takes the lock itself, so it has to run before the block below. Held
// settings are forgotten, not put back into the profile; RestoreOwnNetSettings must come first if
// they are wanted.
void ResetSettingsHandshakeState() {
    BeginSettingsHandshake();
    {
        std::lock_guard<std::mutex> g(HandshakeLock);
        OwnSettingsHeld = false;
    }
    SettingsExchange = SettingsHandshakeState{};
}
