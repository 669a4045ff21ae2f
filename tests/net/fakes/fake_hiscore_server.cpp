/*
 * Plays the server's side of a score upload and bends its replies to the chosen scenario.
 * OnMessage drives the exchange: it stores the checksum text, compares it with the record that
 * follows, and hands a match to Answer. Replies that must wait are noted in the owed_ fields and
 * sent by Step, so those scenarios finish only while Step is being called. mu_ guards the stored
 * texts, the counters and that debt. SendTables and SendDone lock it themselves, so they must be
 * called without it.
 */
#include "net/fakes/fake_hiscore_server.h"

#include <cstdio>
#include <cstring>
#include <vector>

#include "game/game_events.h"

namespace fakes {

namespace {

constexpr int kFrameMs = 16;
// Over ten entries the scores fall from 90000 to 45000 in the first table and from 9000 to 4500 in
// the second, so they stay positive and in descending order.
constexpr int kTopScoreC = 90000;
constexpr int kScoreStepC = 5000;
constexpr int kTopScoreD = 9000;
constexpr int kScoreStepD = 500;
// An entry is a four-byte score, a two-byte level at 4 and the name from 6 on.
constexpr size_t kLevelOffset = 4;
constexpr size_t kNameOffset = 6;

struct ScenarioName {
    const char* name;
    HiscoreScenario scenario;
};
constexpr ScenarioName kScenarios[] = {
    {"", HiscoreScenario::Ordinary},
    {"ordinary", HiscoreScenario::Ordinary},
    {"silent", HiscoreScenario::Silent},
    {"ready-only", HiscoreScenario::ReadyOnly},
    {"other-length", HiscoreScenario::OtherLength},
    {"done-without-tables", HiscoreScenario::DoneWithoutTables},
    {"tables-without-done", HiscoreScenario::TablesWithoutDone},
    {"done-later", HiscoreScenario::DoneLater},
    {"unterminated", HiscoreScenario::Unterminated},
    {"remove-too-slow", HiscoreScenario::RemoveTooSlow},
    {"disconnect", HiscoreScenario::Disconnect},
    {"late-tables", HiscoreScenario::LateTables},
};

// Expects a zeroed entry: only the name's own characters are copied, so the terminator is whatever
// the entry already held. A name that fills the field has none.
void PutEntry(uint8_t* e, int32_t score, int16_t level, const char* name) {
    PutI32(e, score);
    // Written low byte first through an unsigned value, so level 10 becomes the bytes 0A 00.
    const auto l = static_cast<uint16_t>(level);
    e[kLevelOffset] = static_cast<uint8_t>(l);
    e[kLevelOffset + 1] = static_cast<uint8_t>(l >> 8);
    std::memcpy(e + kNameOffset, name, strnlen(name, kHighScoreNameBytes));
}

}  // namespace

// The match is exact, and *out keeps its old value when the name is unknown.
bool ParseHiscoreScenario(const std::string& name, HiscoreScenario* out) {
    for (const ScenarioName& s : kScenarios)
        if (name == s.name) {
            *out = s.scenario;
            return true;
        }
    return false;
}

WorldTables DefaultWorldTables() {
    // The zeroing also supplies the terminators that PutEntry does not write.
    WorldTables t{};
    for (int i = 0; i < kHighScoreEntryCount; ++i) {
        // Wide enough for any int, though the names are short.
        char name[24];
        std::snprintf(name, sizeof name, "GLOBE%02d", i + 1);
        PutEntry(t.data() + i * kHighScoreEntryBytes, kTopScoreC - i * kScoreStepC,
                 static_cast<int16_t>(kHighScoreEntryCount - i), name);
        std::snprintf(name, sizeof name, "EARTH%02d", i + 1);
        // The second table follows the first directly. Its last entry, i = 9, is "EARTH10" with
        // score 4500 and level 1.
        PutEntry(t.data() + kHighScoreTableBytes + i * kHighScoreEntryBytes,
                 kTopScoreD - i * kScoreStepD, static_cast<int16_t>(kHighScoreEntryCount - i),
                 name);
    }
    return t;
}

FakeHiscoreServer::FakeHiscoreServer(HiscoreScenario scenario, int32_t addend)
    : FakeHost(u"HISCORE"), scenario_(scenario), addend_(addend) {}

std::string FakeHiscoreServer::Record() const {
    // The getters copy under the lock, so a test can read them while the fake handles messages on
    // another thread.
    std::lock_guard<std::mutex> g(mu_);
    return record_;
}

std::string FakeHiscoreServer::Checksum() const {
    std::lock_guard<std::mutex> g(mu_);
    return checksum_;
}

bool FakeHiscoreServer::ChecksumMatched() const {
    std::lock_guard<std::mutex> g(mu_);
    return matched_;
}

int FakeHiscoreServer::TablesSent() const {
    std::lock_guard<std::mutex> g(mu_);
    return tablesSent_;
}

int FakeHiscoreServer::DoneSent() const {
    std::lock_guard<std::mutex> g(mu_);
    return doneSent_;
}

void FakeHiscoreServer::SendTables(sys::NetPlayerId to, int length, bool unterminated) {
    std::vector<uint8_t> bytes(static_cast<size_t>(kHiscoreTablesBytes), 0);
    bytes[0] = LM_HS_TABLES;
    std::memcpy(bytes.data() + kHiscoreTablesOffset, tables.data(), tables.size());
    // Works on the message's copy, so the tables member keeps its terminated names. The two tables
    // are contiguous, which lets one loop cover both.
    if (unterminated)
        for (int i = 0; i < 2 * kHighScoreEntryCount; ++i)
            std::memset(
                bytes.data() + kHiscoreTablesOffset + i * kHighScoreEntryBytes + kNameOffset, 'W',
                kHighScoreNameBytes);
    // The length is changed last, so the tables are always copied into a buffer of full size. A
    // shorter length then cuts the end off, and a longer one pads it with zeros.
    bytes.resize(static_cast<size_t>(length), 0);
    // A send that failed is neither logged nor counted.
    if (SendBytes(to, bytes) != 0) return;
    Log("fake sent tables " + std::to_string(length));
    std::lock_guard<std::mutex> g(mu_);
    tablesSent_ += 1;
}

void FakeHiscoreServer::SendDone(sys::NetPlayerId to) {
    if (Send(to, MakeLobbyMessage(LM_HS_DONE, "")) != 0) return;
    Log("fake sent done");
    std::lock_guard<std::mutex> g(mu_);
    doneSent_ += 1;
}

// The answer to a record whose checksum matched.
void FakeHiscoreServer::Answer(sys::NetPlayerId to) {
    switch (scenario_) {
        case HiscoreScenario::OtherLength:
            SendTables(to, otherLength, false);
            SendDone(to);
            return;
        case HiscoreScenario::DoneWithoutTables:
            SendDone(to);
            return;
        case HiscoreScenario::TablesWithoutDone:
            SendTables(to, kHiscoreTablesBytes, false);
            return;
        case HiscoreScenario::DoneLater: {
            // Sent before the lock is taken, because SendTables locks mu_ at its end and a
            // std::mutex cannot be locked twice by one thread.
            SendTables(to, kHiscoreTablesBytes, false);
            std::lock_guard<std::mutex> g(mu_);
            owed_ = to;
            // With 5, five Step calls only count down and the sixth sends DONE.
            owedFrames_ = doneFrames;
            return;
        }
        case HiscoreScenario::Unterminated:
            SendTables(to, kHiscoreTablesBytes, true);
            SendDone(to);
            return;
        case HiscoreScenario::LateTables: {
            std::lock_guard<std::mutex> g(mu_);
            owed_ = to;
            owedLate_ = true;
            owedAtMs_ = NetNowMs() + lateMs;
            return;
        }
        default:
            SendTables(to, kHiscoreTablesBytes, false);
            SendDone(to);
            return;
    }
}

void FakeHiscoreServer::OnMessage(sys::NetPlayerId from, const FakeReceived& r) {
    if (!r.decoded || scenario_ == HiscoreScenario::Silent) return;
    switch (r.message.type) {
        case LM_HS_LOGIN:
            if (scenario_ == HiscoreScenario::RemoveTooSlow) {
                Remove(from, NetEndTooSlow);
                Log("fake removed " + std::to_string(from) + " as too slow");
                return;
            }
            Send(from, MakeLobbyMessage(LM_HS_READY, ""));
            Log("fake sent ready");
            return;
        case LM_HS_CHECKSUM: {
            std::lock_guard<std::mutex> g(mu_);
            checksum_ = r.message.text.data();
            return;
        }
        case LM_HS_SCORES: {
            // This return and the next come before the record is stored, so Record() does not
            // change in these two scenarios.
            if (scenario_ == HiscoreScenario::ReadyOnly) return;
            if (scenario_ == HiscoreScenario::Disconnect) {
                Remove(from, NetEndSessionEnded);
                Log("fake dropped " + std::to_string(from));
                return;
            }
            char expected[16];
            // Worked out from the received record and this fake's addend, so a client that uses
            // another addend fails the comparison.
            BuildChecksumText(expected, sizeof expected, r.message.text.data(), addend_);
            bool matched = false;
            {
                // The inner block releases mu_ before Answer, which locks it again; the local
                // matched carries the result out.
                std::lock_guard<std::mutex> g(mu_);
                record_ = r.message.text.data();
                matched = matched_ = checksum_ == expected;
            }
            if (!matched) {
                // The record is not taken: the client hears nothing but the end.
                Log("fake checksum mismatch");
                Remove(from, NetEndSessionEnded);
                return;
            }
            Log("fake took scores");
            Answer(from);
            return;
        }
        default:
            return;
    }
}

void FakeHiscoreServer::Step() {
    sys::NetPlayerId to = 0;
    bool late = false;
    {
        std::lock_guard<std::mutex> g(mu_);
        // Zero stands for no debt; as a target for Send it would mean all clients.
        if (owed_ == 0) return;
        if (owedLate_) {
            // The signed difference stays right when the clock wraps: a deadline of 0x10 seen at
            // 0xFFFFFFF0 gives -32, so it is not due yet, while a plain comparison would call it
            // past.
            if (static_cast<int32_t>(NetNowMs() - owedAtMs_) < 0) return;
            late = true;
        } else if (owedFrames_-- > 0) {
            return;
        }
        // The debt is cleared under the lock before anything is sent, so it is paid once.
        to = owed_;
        owed_ = 0;
        owedLate_ = false;
    }
    // Only the late answer still owes its tables; the frame-counted one sent them in Answer.
    if (late) SendTables(to, kHiscoreTablesBytes, false);
    SendDone(to);
}

int RunFakeHiscoreServer(const FakeServerOptions& options) {
    HiscoreScenario scenario;
    if (!ParseHiscoreScenario(options.scenario, &scenario)) {
        std::fprintf(stderr, "unknown hiscore scenario %s\n", options.scenario.c_str());
        return 1;
    }
    FakeHiscoreServer fake(scenario, options.Number("addend", kHiscoreChecksumAddend));
    return RunFakeUntilTimeout(fake, options, kFrameMs);
}

}  // namespace fakes
