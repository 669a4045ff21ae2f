// The fake high-score server (test code): a key-1 host that takes the upload and answers with
// the two world tables, as its scenario says.
//
// The ordinary exchange: LM_HS_LOGIN gets LM_HS_READY; LM_HS_CHECKSUM and then LM_HS_SCORES are
// taken, the checksum is checked against the record with the fake's addend, and a match gets
// LM_HS_TABLES (748 bytes: the message head, then tables C and D) followed by LM_HS_DONE. A
// checksum that does not match removes the client (reason 1) without an answer.
#pragma once

#include <array>
#include <cstdint>
#include <string>

#include "net/fakes/fake_server.h"
#include "net/hiscore_upload.h"

namespace fakes {

enum class HiscoreScenario {
    Ordinary,
    Silent,             // never answers
    ReadyOnly,          // READY, then nothing
    OtherLength,        // tables of another length (FakeHiscoreServer::otherLength), then DONE
    DoneWithoutTables,  // DONE only
    TablesWithoutDone,  // the tables only
    DoneLater,          // DONE doneFrames frames (Step calls) after the tables
    Unterminated,       // the tables with names of 16 characters, then DONE
    RemoveTooSlow,      // the client removed with reason 3 instead of READY
    Disconnect,         // the client removed (reason 1) when its scores come
    LateTables,         // tables and DONE lateMs after the scores, past the client's limit
};

// The names qf_fake_server takes ("" is the ordinary exchange).
bool ParseHiscoreScenario(const std::string& name, HiscoreScenario* out);

// Tables C and D as the server sends them, 240 bytes each.
using WorldTables = std::array<uint8_t, kHiscoreReplyBytes>;
// The fake's own: "GLOBE01".."GLOBE10" in C, "EARTH01".."EARTH10" in D, scores 90000 and 9000
// down by 5000 and 500, levels 10 down to 1.
WorldTables DefaultWorldTables();

class FakeHiscoreServer : public FakeHost {
public:
    explicit FakeHiscoreServer(HiscoreScenario scenario = HiscoreScenario::Ordinary,
                               int32_t addend = kHiscoreChecksumAddend);

    void Step() override;

    // The last record and checksum texts it received, and whether they matched.
    std::string Record() const;
    std::string Checksum() const;
    bool ChecksumMatched() const;
    // How many replies of each kind it sent.
    int TablesSent() const;
    int DoneSent() const;

    WorldTables tables = DefaultWorldTables();
    int otherLength = kHiscoreTablesBytes - 1;
    int doneFrames = 5;
    uint32_t lateMs = kHiscoreExchangeLimitMs + 5000;

protected:
    void OnMessage(sys::NetPlayerId from, const FakeReceived& r) override;

private:
    void SendTables(sys::NetPlayerId to, int length, bool unterminated);
    void SendDone(sys::NetPlayerId to);
    void Answer(sys::NetPlayerId to);

    HiscoreScenario scenario_;
    int32_t addend_;
    mutable std::mutex mu_;
    std::string checksum_;
    std::string record_;
    bool matched_ = false;
    int tablesSent_ = 0;
    int doneSent_ = 0;
    // A DONE or a late answer Step still owes: to whom, and after how many frames or when.
    sys::NetPlayerId owed_ = 0;
    int owedFrames_ = -1;
    uint32_t owedAtMs_ = 0;
    bool owedLate_ = false;
};

// qf_fake_server --kind hiscore [--scenario NAME] [--addend N]: runs the fake until
// options.timeoutMs; the process's exit code (0, or 3 when the port could not be used, 1 for an
// unknown scenario).
int RunFakeHiscoreServer(const FakeServerOptions& options);

}  // namespace fakes
