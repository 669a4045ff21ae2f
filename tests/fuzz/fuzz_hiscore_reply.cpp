// The input is what a high-score server sends during the upload: a sequence of records
// [kind u8][length u16 LE][length bytes], each message given to HiscoreHandler with the event
// kind & 0x0F on a session without a transport (sends are dropped); kind & 0x10 opens the reply
// window before it, kind & 0x20 closes it. Then, as the exchange's last step, the reply area
// goes into tables C and D. Tables are taken only from an LM_HS_TABLES of exactly 748 bytes
// that came while the window was open, as that message sent them but with every name
// terminated; nothing else is ever written.
//
// Seeds: messages from `qftool netmsg write` (lobby LM_HS_READY 0, tables ..., lobby LM_HS_DONE
// 0, ...), each framed as above.
#include <array>
#include <cstring>
#include <vector>

#include "fuzz_support.h"
#include "net/hiscore_upload.h"
#include "net/hiscore_upload_testing.h"
#include "net/session.h"
#include "net/session_testing.h"
#include "platform/profile_store.h"

namespace {

constexpr uint8_t kEventMask = 0x0F;
constexpr uint8_t kOpenWindow = 0x10;
constexpr uint8_t kCloseWindow = 0x20;
constexpr size_t kRecordHead = 3;
constexpr size_t kNameOffset = 6;

int DropSend(NetSession&, int, const void*, NetPlayer*, void*, uint32_t, int) {
    return 0;
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
    fuzz::Setup();
    if (size > 1 << 16) return 0;
    SetNetSendOverride(DropSend);
    ResetHiscoreUploadState();
    NetSession session;
    session.state = 1;
    NetPlayer server;
    bool open = false;
    bool expectTables = false;
    std::array<uint8_t, kHiscoreReplyBytes> expected{};
    for (size_t at = 0; at + kRecordHead <= size;) {
        const uint8_t kind = data[at];
        const size_t length = data[at + 1] | static_cast<size_t>(data[at + 2]) << 8;
        at += kRecordHead;
        if (length > size - at) break;
        if (kind & kOpenWindow) {
            OpenHiscoreReply();  // empties the area
            open = true;
            expected.fill(0);
        }
        if (kind & kCloseWindow) {
            CloseHiscoreReply();
            open = false;
        }
        // A copy of exactly the message's size, so a read past it is caught.
        const std::vector<uint8_t> message(data + at, data + at + length);
        const int event = kind & kEventMask;
        HiscoreHandler(event, static_cast<int>(length), message.empty() ? nullptr : message.data(),
                       &server, &session);
        if (open && event == NetEventReceive && length == kHiscoreTablesBytes &&
            message[0] == LM_HS_TABLES) {
            expectTables = true;
            std::memcpy(expected.data(), message.data() + kHiscoreTablesOffset, expected.size());
        }
        at += length;
    }
    if (HiscoreTablesArrived() != expectTables) __builtin_trap();

    std::array<uint8_t, kHighScoreTableBytes> c{}, d{};
    const HighScoreTable tableC(c.data(), false), tableD(d.data(), false);
    CloseHiscoreReply();
    TakeHiscoreTables(tableC, tableD);
    for (size_t i = 0; i < static_cast<size_t>(kHighScoreEntryCount); ++i)
        expected[i * kHighScoreEntryBytes + kNameOffset + kHighScoreNameBytes - 1] =
            expected[kHighScoreTableBytes + i * kHighScoreEntryBytes + kNameOffset +
                     kHighScoreNameBytes - 1] = 0;
    if (std::memcmp(c.data(), expected.data(), c.size()) != 0 ||
        std::memcmp(d.data(), expected.data() + c.size(), d.size()) != 0)
        __builtin_trap();
    for (int i = 0; i < kHighScoreEntryCount; ++i)
        for (const HighScoreTable* t : {&tableC, &tableD})
            if (strnlen(reinterpret_cast<const char*>(t->Bytes() + i * kHighScoreEntryBytes +
                                                      kNameOffset),
                        kHighScoreNameBytes) >= kHighScoreNameBytes)
                __builtin_trap();
    ResetHiscoreUploadState();
    SetNetSendOverride(nullptr);
    return 0;
}
