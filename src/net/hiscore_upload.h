// The high-score upload: the best local scores of both modes to the high-score server on
// LobbySession, and the server's two world tables back.
//
// Threads: the step machines run on the main thread; HiscoreHandler on the session's network
// thread. The handler writes only the exchange's atomic flags and, under a small lock and only
// while the exchange accepts a reply, the fixed reply area; the main thread opens and closes
// that window under the same lock, so a late reply is dropped, never written anywhere else.
#pragma once

#include <cstddef>
#include <cstdint>

#include "net/lobby_message.h"
#include "platform/profile_store.h"

struct NetPlayer;
struct NetSession;

// The checksum's addend when the profile holds no "ScoreAddend". The server must add the same.
constexpr int32_t kHiscoreChecksumAddend = 0x2A5;

// The score record's fields: the profile texts, then the best names of tables A and B, each
// cut to its width and padded with blanks.
constexpr int kScoreRecordTextChars = 32;
constexpr int kScoreRecordNameChars = 16;
constexpr int kScoreRecordFieldChars = 3 * kScoreRecordTextChars + 2 * kScoreRecordNameChars;
// The server's reply with the tables: the message head, then tables C and D.
constexpr int kHiscoreTablesBytes = 748;
constexpr int kHiscoreTablesOffset = kLobbyMessageBytes;
constexpr int kHiscoreReplyBytes = 2 * static_cast<int>(kHighScoreTableBytes);
static_assert(kHiscoreTablesOffset + kHiscoreReplyBytes == kHiscoreTablesBytes);
// The exchange's limit after the login and after the scores were sent.
constexpr uint32_t kHiscoreExchangeLimitMs = 60000;

// The text of LM_HS_SCORES: the fields, then " %d %d %d %d" of level A, score A, level B and
// score B. Cut to fit size (always terminated); the record's length.
int BuildScoreRecord(char* out, size_t size, const char* name, const char* city, const char* email,
                     const char* nameA, int levelA, int scoreA, const char* nameB, int levelB,
                     int scoreB);
// The sum over the record's characters, each as a signed byte plus addend, in 32-bit
// wrap-around.
int32_t ScoreRecordChecksum(const char* record, int32_t addend);
// The text of LM_HS_CHECKSUM: that sum as a signed decimal.
void BuildChecksumText(char* out, size_t size, const char* record, int32_t addend);
// The addend in use: the profile's "ScoreAddend", else kHiscoreChecksumAddend.
int32_t HiscoreAddend();

// HiscoreSubmitStep's results.
constexpr int kUploadDone = 1;
constexpr int kUploadFailed = -2;

// HiscoreUploadStep's results.
constexpr int kExchangeDone = 1;
constexpr int kExchangeFailed = -1;
constexpr int kExchangeNoDialog = -2;
constexpr int kExchangeCancelled = -3;

// One step per frame (main thread): 0 to continue, 1 the tables arrived, -2 failure or cancel
// (after the message); the session is shut down before either; step then -1. name, city and
// email hold the profile's texts (kProfileTextBytes each; the send form may change them); a
// score of 0 sends nothing new for its mode. tableC and tableD receive the world tables.
int HiscoreSubmitStep(NetSession& lobby, char* name, char* city, char* email, const char* nameA,
                      int levelA, int scoreA, const char* nameB, int levelB, int scoreB,
                      const HighScoreTable& tableC, const HighScoreTable& tableD, int* step);
// The exchange itself, its own step: 0 continue, 1 success, -1 failure, -2 a dialog did not
// open, -3 the send form was cancelled. Every end closes the reply window and the connecting
// dialog; the session stays for the caller to shut down.
int HiscoreUploadStep(NetSession& lobby, char* name, char* city, char* email, const char* nameA,
                      int levelA, int scoreA, const char* nameB, int levelB, int scoreB,
                      const HighScoreTable& tableC, const HighScoreTable& tableD, int* step);
// The lobby session's callback during the exchange (network thread).
int HiscoreHandler(int event, int size, const void* data, NetPlayer* player, NetSession* session);

// No exchange, its flags cleared, the reply window closed (tests, and every new exchange).
void ResetHiscoreUploadState();
