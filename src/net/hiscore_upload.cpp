/*
 * Sends the scores of a game to the high-score server and brings back its tables, a step per call.
 * HiscoreSubmitStep is the outer sequence: it drives HiscoreUploadStep through form, connection
 * and exchange, shows a message if that failed and shuts the session down with either result.
 * HiscoreHandler receives the server's answers and hands them over through the Reply buffer and
 * atomic flags, which the steps poll. Progress between calls is kept in file-level variables, so
 * one upload can run at a time.
 */
#include "net/hiscore_upload.h"

#include <array>
#include <atomic>
#include <cstdio>
#include <cstring>
#include <mutex>

#include "frontend/dialog_manager.h"
#include "frontend/language_strings.h"
#include "frontend/string_ids.h"
#include "net/connect_flow.h"
#include "net/hiscore_upload_testing.h"
#include "net/session.h"

namespace {

// Steps of HiscoreUploadStep, held in InnerStep when HiscoreSubmitStep drives it. The exchange
// itself runs in this order: login, ready, scores, tables, done.
enum UploadStep : int {
    kForm = 0,
    kFormWait = 1,
    kAddress = 2,
    kConnect = 3,
    kLogin = 4,
    kAwaitReady = 5,
    kAwaitTables = 6,
    kAwaitDone = 7,
};

// Steps of the outer sequence. The two shutdown steps do the same work; which one is current
// carries the result to return when the shutdown ends.
enum SubmitStep : int {
    kStart = 0,
    kExchange = 1,
    kMessage = 2,
    kMessageWait = 3,
    kShutdownFailed = 4,
    kShutdownDone = 5,
};

// The high-score server's session: a client of key 1 for at most four players.
constexpr int kServerPlayerLimit = 4;
constexpr const char* kServerTitle = "HISCORE";
constexpr const char* kServerPlayerName = "HISCORE";
constexpr const char* kServerReserved = "0";
constexpr const char* kServerLevel = "-";
constexpr int kLoginThrottle = 10;

// Wide enough for any int in decimal, with its sign.
constexpr size_t kDecimalChars = 12;

// The reply area: written by the handler only while accepting, both under ReplyLock. It is
// never freed, so a reply that comes late finds the window closed and nothing else.
std::mutex ReplyLock;
bool Accepting = false;
std::array<uint8_t, kHiscoreReplyBytes> Reply{};

std::atomic<uint8_t> TablesReceived{0};
std::atomic<uint8_t> DoneReceived{0};

int InnerStep = 0;
int ConnectSubStep = 0;
int ShutdownStep = 0;
std::array<char, kServerAddressBytes> Address{};

// Copied cut to width, then padded with blanks to it.
void AppendField(char* out, size_t size, size_t* at, const char* text, size_t width) {
    // The caller must pass *at below size, which leaves room for the final zero. With width 5,
    // "Ann" is followed by two blanks; in a full buffer the loop stops at size - 1 and the field
    // is cut.
    const size_t n = NetTextFitBytes(text, width);
    for (size_t i = 0; i < width && *at + 1 < size; ++i, ++*at) out[*at] = i < n ? text[i] : ' ';
    out[*at] = 0;
}

bool ConnectingOpen() {
    return DialogExists(Dialogs.windows[DialogConnecting]) && Dialogs.GetConnectingClosed() == 0;
}

// Every end of the exchange: no reply taken any more, no connecting dialog left.
int EndExchange(int* step, int result) {
    CloseHiscoreReply();
    Dialogs.Destroy(DialogConnecting);
    *step = -1;
    return result;
}

// The limits of the wait for the server's answers.
bool ExchangeGivenUp(const NetSession& s) {
    // timestamp is set at the login and again after the scores are sent, so the wait for the ready
    // answer has its own limit, while the tables and LM_HS_DONE share one.
    return NetNowMs() - s.timestamp > kHiscoreExchangeLimitMs || s.state.load() <= 0 ||
           !ConnectingOpen();
}

bool SendScores(NetSession& s, const char* name, const char* city, const char* email,
                const char* nameA, int levelA, int scoreA, const char* nameB, int levelB,
                int scoreB) {
    char record[kLobbyMessageTextSize];
    BuildScoreRecord(record, sizeof record, name, city, email, nameA, levelA, scoreA, nameB, levelB,
                     scoreB);
    char checksum[kDecimalChars];
    // The checksum covers the finished record, padding and numbers included, so it is computed
    // from the very text sent after it. If sending the checksum fails, the && below keeps the
    // record from going out.
    BuildChecksumText(checksum, sizeof checksum, record, HiscoreAddend());
    return SendLobbyMessage(s, MakeLobbyMessage(LM_HS_CHECKSUM, checksum), nullptr) == 0 &&
           SendLobbyMessage(s, MakeLobbyMessage(LM_HS_SCORES, record), nullptr) == 0;
}

}  // namespace

int BuildScoreRecord(char* out, size_t size, const char* name, const char* city, const char* email,
                     const char* nameA, int levelA, int scoreA, const char* nameB, int levelB,
                     int scoreB) {
    if (!out || size == 0) return 0;
    size_t at = 0;
    out[0] = 0;
    for (const char* text : {name, city, email})
        AppendField(out, size, &at, text, kScoreRecordTextChars);
    for (const char* text : {nameA, nameB})
        AppendField(out, size, &at, text, kScoreRecordNameChars);
    std::snprintf(out + at, size - at, " %d %d %d %d", levelA, scoreA, levelB, scoreB);
    // snprintf returns the length it wanted, not what fitted, so the text in the buffer is
    // measured instead.
    return static_cast<int>(strnlen(out, size - 1));
}

int32_t ScoreRecordChecksum(const char* record, int32_t addend) {
    uint32_t sum = 0;
    // A byte counts as signed, whatever plain char is on the platform, and the sum is unsigned so
    // that overflow wraps. "AB" with an addend of 1 gives 65 + 1 + 66 + 1 = 133; a byte 0xE9
    // counts as -23 before the addend. A null record gives 0.
    for (const char* c = record; c && *c; ++c)
        sum += static_cast<uint32_t>(static_cast<int32_t>(static_cast<signed char>(*c))) +
               static_cast<uint32_t>(addend);
    return static_cast<int32_t>(sum);
}

void BuildChecksumText(char* out, size_t size, const char* record, int32_t addend) {
    if (!out || size == 0) return;
    std::snprintf(out, size, "%d", ScoreRecordChecksum(record, addend));
}

int32_t HiscoreAddend() {
    int32_t addend = kHiscoreChecksumAddend;
    StoredScoreAddend(&addend);
    return addend;
}

// Must run before the scores go out, since HiscoreHandler drops tables while Accepting is false.
// The received flags are not touched here; the kForm step clears them.
void OpenHiscoreReply() {
    std::lock_guard<std::mutex> g(ReplyLock);
    Reply.fill(0);
    Accepting = true;
}

void CloseHiscoreReply() {
    // The handler copies under the same lock, so no copy is under way once this returns and none
    // can start until the next open.
    std::lock_guard<std::mutex> g(ReplyLock);
    Accepting = false;
}

bool HiscoreTablesArrived() {
    return TablesReceived.load(std::memory_order_acquire) != 0;
}

bool HiscoreDoneArrived() {
    return DoneReceived.load(std::memory_order_acquire) != 0;
}

// Reply holds the two tables back to back, tableC's bytes first. ReplyLock is taken here, so a
// caller must not hold it already.
void TakeHiscoreTables(const HighScoreTable& tableC, const HighScoreTable& tableD) {
    std::lock_guard<std::mutex> g(ReplyLock);
    StoreServerTable(tableC, Reply.data());
    StoreServerTable(tableD, Reply.data() + kHighScoreTableBytes);
}

int HiscoreUploadStep(NetSession& s, char* name, char* city, char* email, const char* nameA,
                      int levelA, int scoreA, const char* nameB, int levelB, int scoreB,
                      const HighScoreTable& tableC, const HighScoreTable& tableD, int* step) {
    switch (*step) {
        case kForm:
            // A reply to an earlier exchange (one left by Escape) is not this one's.
            CloseHiscoreReply();
            // Cleared after the close: the handler raises this flag under the lock and only while
            // accepting, so a late copy cannot set it again behind the clear.
            TablesReceived = 0;
            DoneReceived = 0;
            // With both scores at 0 the form is skipped and the exchange goes on with the texts
            // passed in. Scores of 0 and 500 still show it.
            if (scoreA == 0 && scoreB == 0) {
                *step = kAddress;
                return 0;
            }
            if (Dialogs.ShowHiScoreSend(LanguageString(kStringFormTitle), name, city, email, scoreA,
                                        scoreB) != 0) {
                *step = -1;
                return kExchangeNoDialog;
            }
            *step = kFormWait;
            return 0;
        case kFormWait: {
            const int r = Dialogs.GetHiScoreSendResult(name, kProfileTextBytes, city,
                                                       kProfileTextBytes, email, kProfileTextBytes);
            // No result and no window means the form went away unanswered; that goes on to the
            // cancelled end below.
            if (r == 0 && DialogExists(Dialogs.windows[DialogHiScoreSend])) return 0;
            Dialogs.Destroy(DialogHiScoreSend);
            if (r != kDialogConfirmed) {
                *step = -1;
                return kExchangeCancelled;
            }
            *step = kAddress;
            return 0;
        }
        case kAddress:
            // Without an address the connect flow would search the LAN for game hosts; the
            // score server cannot be found that way, and the player is told it failed.
            if (Profile.ServerAddress[0] == '\0') return EndExchange(step, kExchangeFailed);
            // Copied so that ConnectStep gets the same address on each frame the connection takes.
            NetStrCopy(Address.data(), Profile.ServerAddress, Address.size());
            ConnectSubStep = 0;
            *step = kConnect;
            return 0;
        case kConnect: {
            const int r =
                ConnectStep(s, false, kNetServerSessionKey, kServerPlayerLimit, kServerTitle,
                            kServerPlayerName, "", kServerReserved, kServerLevel, Address.data(),
                            false, kLobbyProvider, false, &ConnectSubStep, 0);
            if (r == 0) return 0;
            if (r < 0) {
                *step = -1;
                return r;
            }
            DP_SetHandler(s, HiscoreHandler);
            if (Dialogs.ShowConnecting(LanguageString(kStringConnecting)) != 0)
                return EndExchange(step, kExchangeNoDialog);
            *step = kLogin;
            return 0;
        }
        case kLogin: {
            if (NetThrottle(kLoginThrottle)) return 0;
            BuildJoinText(s.joinText.data(), s.joinText.size());
            if (SendLobbyMessage(s, MakeLobbyMessage(LM_HS_LOGIN, s.joinText.data()), nullptr) != 0)
                return EndExchange(step, kExchangeFailed);
            s.timestamp = NetNowMs();
            *step = kAwaitReady;
            return 0;
        }
        case kAwaitReady:
            if (ExchangeGivenUp(s)) return EndExchange(step, kExchangeFailed);
            if (!s.hiscoreReady.load(std::memory_order_acquire)) return 0;
            OpenHiscoreReply();
            if (!SendScores(s, name, city, email, nameA, levelA, scoreA, nameB, levelB, scoreB))
                return EndExchange(step, kExchangeFailed);
            s.timestamp = NetNowMs();
            *step = kAwaitTables;
            return 0;
        case kAwaitTables:
            // Tables that came with the end of the link are still taken in the next step.
            if (HiscoreTablesArrived()) {
                *step = kAwaitDone;
                return 0;
            }
            // A done without tables is reported as success, but not before the wait is over;
            // nothing is stored from Reply then.
            if (ExchangeGivenUp(s))
                return EndExchange(step, HiscoreDoneArrived() ? kExchangeDone : kExchangeFailed);
            return 0;
        case kAwaitDone:
            // The server ends with LM_HS_DONE after the tables, possibly some frames later.
            if (HiscoreDoneArrived()) {
                // Closed first, so that a second tables message cannot change Reply before it is
                // stored. Tables that are not followed by a done are not stored at all.
                CloseHiscoreReply();
                TakeHiscoreTables(tableC, tableD);
                return EndExchange(step, kExchangeDone);
            }
            if (ExchangeGivenUp(s)) return EndExchange(step, kExchangeFailed);
            return 0;
        default:
            return 0;
    }
}

int HiscoreHandler(int event, int size, const void* data, NetPlayer* player, NetSession* s) {
    if (!s || !data) return 0;
    if (HandlePing(event, size, data, player, s)) return 0;
    if (event != NetEventReceive || size < kLobbyMessageHeaderBytes) return 0;
    const auto* bytes = static_cast<const uint8_t*>(data);
    switch (bytes[0]) {
        case LM_HS_READY:
            s->hiscoreReady.store(1, std::memory_order_release);
            return 0;
        case LM_HS_TABLES: {
            // The copy below reads Reply.size() bytes from the table offset, so a message of
            // another size is refused before it.
            if (size != kHiscoreTablesBytes) return 0;
            std::lock_guard<std::mutex> g(ReplyLock);
            if (!Accepting) return 0;
            std::memcpy(Reply.data(), bytes + kHiscoreTablesOffset, Reply.size());
            // Raised after the copy and with the lock still held, so whoever sees the flag finds
            // the bytes in place.
            TablesReceived.store(1, std::memory_order_release);
            return 0;
        }
        case LM_HS_DONE:
            DoneReceived.store(1, std::memory_order_release);
            return 0;
        default:
            return 0;
    }
}

int HiscoreSubmitStep(NetSession& s, char* name, char* city, char* email, const char* nameA,
                      int levelA, int scoreA, const char* nameB, int levelB, int scoreB,
                      const HighScoreTable& tableC, const HighScoreTable& tableD, int* step) {
    switch (*step) {
        case kStart:
            NetThrottleReset();
            InnerStep = 0;
            *step = kExchange;
            return 0;
        case kExchange: {
            const int r = HiscoreUploadStep(s, name, city, email, nameA, levelA, scoreA, nameB,
                                            levelB, scoreB, tableC, tableD, &InnerStep);
            if (r == 0) return 0;
            // The shutdown steps count from 0. A cancelled form goes straight to the shutdown
            // without a message, while other failures show one first.
            ShutdownStep = 0;
            *step = r == kExchangeDone        ? kShutdownDone
                    : r == kExchangeCancelled ? kShutdownFailed
                                              : kMessage;
            return 0;
        }
        case kMessage: {
            const int text =
                s.endReason == NetEndTooSlow ? kStringTooSlow : kStringConnectionFailed;
            // If the message cannot be shown the shutdown follows at once, so the session does not
            // stay open for want of a dialog.
            const bool shown = Dialogs.ShowMessage(LanguageString(kStringMessageCaption),
                                                   LanguageString(text)) == 0;
            *step = shown ? kMessageWait : kShutdownFailed;
            return 0;
        }
        case kMessageWait:
            if (Dialogs.GetMessageResult() == 0 && DialogExists(Dialogs.windows[DialogMessage]))
                return 0;
            Dialogs.Destroy(DialogMessage);
            *step = kShutdownFailed;
            return 0;
        case kShutdownFailed:
        case kShutdownDone: {
            // Read before the step is overwritten with -1, as the step is what tells the result.
            const bool done = *step == kShutdownDone;
            if (DP_Shutdown(s, ShutdownStep, kNetShutdownLimitMs) == 0) return 0;
            *step = -1;
            return done ? kUploadDone : kUploadFailed;
        }
        default:
            return 0;
    }
}

void ResetHiscoreUploadState() {
    // Closing first keeps the handler from writing after the wipe. It takes ReplyLock itself, and
    // one thread must not lock a std::mutex twice, hence the separate scope below.
    CloseHiscoreReply();
    {
        std::lock_guard<std::mutex> g(ReplyLock);
        Reply.fill(0);
    }
    TablesReceived = 0;
    DoneReceived = 0;
    InnerStep = 0;
    ConnectSubStep = 0;
    ShutdownStep = 0;
    Address.fill(0);
}
