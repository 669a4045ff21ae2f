// The high-score upload against the in-process fake server, on the null network, the dialog
// model and the manual clock: the whole exchange, the send form, every limit and the server's
// odd answers.
#include "net/hiscore_upload.h"

#include <gtest/gtest.h>

#include <array>
#include <cstring>
#include <functional>
#include <memory>
#include <string>

#include "common/dialog_testing.h"
#include "common/game_state_reset.h"
#include "frontend/language_strings.h"
#include "net/connect_flow.h"
#include "net/fakes/fake_hiscore_server.h"
#include "net/fakes/null_net.h"
#include "net/hiscore_upload_testing.h"
#include "platform/profile_store.h"
#include "sys/net_manual.h"

namespace {

using fakes::FakeHiscoreServer;
using fakes::HiscoreScenario;

constexpr uint16_t kGamePorts = 31700;
constexpr uint16_t kServerPort = 31790;
// Longer than the longest path: a connect of 10 s, a login and two limits of 60 s.
constexpr int kMaxMs = 150000;
// Differs from the default addend, which the refusal test needs, and is negative, so the sign must
// survive the trip through the profile's bytes.
constexpr int32_t kAddend = -123456;

std::string S(int id) {
    return "S" + std::to_string(id);
}

// The value of the last HiscoreSubmitStep call, and the time that passed until then on the manual
// clock, counted in whole frames.
struct Outcome {
    int result = 0;
    int ms = 0;
};

// Plays client and server in one loop: Upload steps the real upload, and the pump between two
// frames steps the fake. The session, the tables and the texts belong to the fixture, so a test
// can look at them after the upload has ended.
class HiscoreUpload : public ::testing::Test {
protected:
    fakes::NullNet net{kGamePorts};
    std::unique_ptr<FakeHiscoreServer> fake;
    std::unique_ptr<NetSession> lobby = std::make_unique<NetSession>();
    std::array<uint8_t, kHighScoreTableBytes> c{}, d{};
    // The two tables are views of the arrays c and d, so a test can compare raw bytes and read
    // entries from the same memory.
    const HighScoreTable tableC{c.data(), false};
    const HighScoreTable tableD{d.data(), false};
    // Writable buffers, because OK in the send form puts the edited texts back into them.
    char name[kProfileTextBytes] = "Ann";
    char city[kProfileTextBytes] = "Oslo";
    char email[kProfileTextBytes] = "ann@example.org";
    // A score of 0 stands for an entry already submitted; with both at 0 the form is skipped.
    int scoreA = 1200;
    int scoreB = 300;

    void SetUp() override {
        ResetGameState();
        // Each string gets its own id as text, so that no two dialogs' texts can be confused.
        for (int id = 0; id < kLanguageStringCount; ++id)
            NetStrCopy(Language.LanguageStringTable[id].data(), S(id).c_str(),
                       kLanguageStringBytes);
        ResetDialogManagerState();
        // A pattern that marks the tables as not written; TablesUntouched looks for it in each
        // byte.
        c.fill(0xEE);
        d.fill(0xEE);
        SetServer(kServerPort);
    }
    void TearDown() override {
        // The client's session goes first, then the fake. Its StopStep gives 0 while it is still
        // stopping, and the network has to be pumped in between for it to get on.
        fakes::ShutdownSession(*lobby);
        // Some tests start no server, and others have already stopped and released theirs.
        if (fake) {
            fake->StopThread();
            while (fake->StopStep() == 0) fakes::Pump(fakes::kNullFrameMs);
        }
        ResetGameState();
    }

    static void SetServer(uint16_t port) {
        const std::string address = "127.0.0.1:" + std::to_string(port);
        NetStrCopy(Profile.ServerAddress, address.c_str(), sizeof Profile.ServerAddress);
    }
    // The server's addend set in the profile as a person would with the server's address.
    static void SetProfileAddend(int32_t addend) {
        sys::ProfileValues values;
        uint8_t bytes[kScoreAddendBytes];
        // Lowest byte first, as the profile holds it: -123456 is 0xFFFE1DC0 and becomes C0 1D FE
        // FF. The shift is done on the unsigned value, so the sign plays no part in it.
        for (int i = 0; i < 4; ++i)
            bytes[i] = static_cast<uint8_t>(static_cast<uint32_t>(addend) >> (8 * i));
        sys::ProfileSet(&values, kProfileScoreAddendValue, bytes, sizeof bytes);
        // The address from SetUp goes in with the addend, so that reading these values finds a
        // server as well.
        sys::ProfileSetString(&values, kProfileServerValue, Profile.ServerAddress);
        ReadSettingsValues(values);
    }
    // With the default argument the fake expects the sums of an unchanged profile. A test with
    // another addend must also call SetProfileAddend, or the server refuses the record.
    void StartFake(HiscoreScenario scenario, int32_t addend = kHiscoreChecksumAddend) {
        fake = std::make_unique<FakeHiscoreServer>(scenario, addend);
        ASSERT_EQ(fake->Start(kServerPort), 0);
    }

    // HiscoreSubmitStep once per frame until it ends; each frame the player may act first.
    Outcome Upload(const std::function<void(int ms)>& player = {}) {
        // HiscoreSubmitStep keeps its place here from frame to frame. It starts at 0 and is -1
        // once the upload has ended.
        int step = 0;
        Outcome o;
        for (; o.ms < kMaxMs; o.ms += fakes::kNullFrameMs) {
            // The player acts before the step, so a button pressed in this frame is seen by the
            // step of the same frame.
            if (player) player(o.ms);
            o.result = HiscoreSubmitStep(*lobby, name, city, email, "ANN", 3, scoreA, "BOB", 4,
                                         scoreB, tableC, tableD, &step);
            // Leaves before the pump, so the ending frame adds no time and ms is the moment at
            // which that frame began.
            if (step == -1) break;
            // The server is stepped inside the pump, so its answers travel while the client's
            // frame passes. Without a fake the network still runs, and the connect simply finds
            // nobody.
            fakes::Pump(fakes::kNullFrameMs, [this] {
                if (fake) fake->Step();
            });
        }
        EXPECT_EQ(step, -1) << "the upload never ended";
        return o;
    }

    // The player's part: OK in the send form, OK in the message, both as soon as they show.
    static void ConfirmEverything(int) {
        if (Dialogs.windows[DialogHiScoreSend]) DialogTestPress(DialogHiScoreSend, kDialogButtonOk);
        // The message's only way out used here is the button with the cancel id, which is the one
        // labelled OK for the player.
        if (Dialogs.windows[DialogMessage]) DialogTestPress(DialogMessage, kDialogButtonCancel);
    }

    // Whether the failure message showed, and with which text.
    struct Message {
        bool shown = false;
        std::string title, text;
    };
    // Gives a player that notes the message and then confirms everything. It keeps the pointer, so
    // the Message must outlive the upload. All its state is in there, which lets a test build this
    // function anew in each frame.
    std::function<void(int)> ConfirmAndWatch(Message* seen) {
        return [seen](int ms) {
            // Only the first showing is noted, and it is read before ConfirmEverything presses the
            // button, while the dialog is still there to be read.
            if (Dialogs.windows[DialogMessage] && !seen->shown) {
                seen->shown = true;
                seen->title = DialogTestTitle(DialogMessage);
                seen->text = DialogTestControl(DialogMessage, kConnectingText).text;
            }
            ConfirmEverything(ms);
        };
    }

    bool SessionLive() const { return lobby->initialised.load() != 0; }
    // One changed byte in either table is enough for false, so a partial write is noticed too.
    bool TablesUntouched() const {
        for (uint8_t b : c)
            if (b != 0xEE) return false;
        for (uint8_t b : d)
            if (b != 0xEE) return false;
        return true;
    }

    // Uses the texts as they are at the time of the call. After an upload with an edited form it
    // gives the record with the edits. The entry names and the levels 3 and 4 must match those
    // passed in Upload.
    std::string ExpectedRecord() const {
        char r[kLobbyMessageTextSize];
        BuildScoreRecord(r, sizeof r, name, city, email, "ANN", 3, scoreA, "BOB", 4, scoreB);
        return r;
    }
};

TEST_F(HiscoreUpload, TheWholeExchangeFillsTheWorldTablesWithTheEditedTexts) {
    // The same addend goes to both sides, first through the profile and then to the fake, so the
    // checksums can agree.
    SetProfileAddend(kAddend);
    StartFake(HiscoreScenario::Ordinary, kAddend);
    bool formSeen = false;
    const Outcome o = Upload([&](int ms) {
        // The form is checked and filled once, in the first frame in which it is up.
        // ConfirmEverything presses OK in that same frame, so the typing has to come first.
        if (Dialogs.windows[DialogHiScoreSend] && !formSeen) {
            formSeen = true;
            EXPECT_EQ(DialogTestTitle(DialogHiScoreSend), S(121));
            EXPECT_EQ(DialogTestControl(DialogHiScoreSend, kHiScoreNameEdit).text, "Ann");
            DialogTestType(DialogHiScoreSend, kHiScoreNameEdit, "Annie");
            DialogTestType(DialogHiScoreSend, kHiScoreAddressEdit, "Bergen");
        }
        ConfirmEverything(ms);
    });
    EXPECT_EQ(o.result, kUploadDone);
    EXPECT_TRUE(formSeen);
    EXPECT_STREQ(name, "Annie");
    EXPECT_STREQ(city, "Bergen");
    // The e-mail was not typed over, so OK must hand back the text the form was opened with.
    EXPECT_STREQ(email, "ann@example.org");
    EXPECT_TRUE(fake->ChecksumMatched());
    EXPECT_EQ(fake->Record(), ExpectedRecord());
    char checksum[16];
    BuildChecksumText(checksum, sizeof checksum, ExpectedRecord().c_str(), kAddend);
    EXPECT_EQ(fake->Checksum(), checksum);
    EXPECT_EQ(fake->Texts(LM_HS_LOGIN).size(), 1u);
    // The login, then the checksum before the record.
    std::vector<uint8_t> order;
    // What could not be decoded as a lobby message is left out; the order is that of the messages
    // alone.
    for (const fakes::FakeReceived& r : fake->Received())
        if (r.decoded) order.push_back(r.message.type);
    EXPECT_EQ(order, (std::vector<uint8_t>{LM_HS_LOGIN, LM_HS_CHECKSUM, LM_HS_SCORES}));
    const fakes::WorldTables want = fakes::DefaultWorldTables();
    // The fake's default tables lie back to back in one block: the first c.size() bytes belong to
    // tableC and the rest to tableD.
    EXPECT_EQ(std::memcmp(c.data(), want.data(), c.size()), 0);
    EXPECT_EQ(std::memcmp(d.data(), want.data() + c.size(), d.size()), 0);
    EXPECT_STREQ(tableC.Get(0).name.data(), "GLOBE01");
    EXPECT_STREQ(tableD.Get(9).name.data(), "EARTH10");
    EXPECT_FALSE(SessionLive());
    EXPECT_TRUE(DialogTestOpenSlots().empty());
}

TEST_F(HiscoreUpload, AChecksumWithAnotherAddendIsRefusedAndTheTablesStay) {
    // The server works with -123456 for each character and the client with the default, so the two
    // sums differ although the record itself arrives unharmed.
    StartFake(HiscoreScenario::Ordinary, kAddend);  // the profile keeps the default
    Message seen;
    const Outcome o = Upload(ConfirmAndWatch(&seen));
    EXPECT_EQ(o.result, kUploadFailed);
    EXPECT_FALSE(fake->ChecksumMatched());
    EXPECT_TRUE(seen.shown);
    EXPECT_EQ(seen.text, S(148));
    EXPECT_TRUE(TablesUntouched());
}

TEST_F(HiscoreUpload, BothEntriesSubmittedSkipTheFormAndSendZeros) {
    StartFake(HiscoreScenario::Ordinary);
    scoreA = scoreB = 0;
    bool formSeen = false;
    const Outcome o = Upload([&](int ms) {
        formSeen = formSeen || Dialogs.windows[DialogHiScoreSend] != 0;
        ConfirmEverything(ms);
    });
    EXPECT_EQ(o.result, kUploadDone);
    EXPECT_FALSE(formSeen);
    const std::string record = fake->Record();
    ASSERT_GE(record.size(), 8u);
    // Skips the 128 characters of the five text fields. What is left is level 3 with score 0, then
    // level 4 with score 0: the levels are still sent.
    EXPECT_EQ(record.substr(128), " 3 0 4 0");
    EXPECT_STREQ(tableC.Get(0).name.data(), "GLOBE01");
}

TEST_F(HiscoreUpload, ACancelledFormEndsWithoutAMessageOrAConnection) {
    StartFake(HiscoreScenario::Ordinary);
    bool messageSeen = false;
    const Outcome o = Upload([&](int) {
        messageSeen = messageSeen || Dialogs.windows[DialogMessage] != 0;
        if (Dialogs.windows[DialogHiScoreSend])
            DialogTestPress(DialogHiScoreSend, kDialogButtonCancel);
    });
    EXPECT_EQ(o.result, kUploadFailed);
    EXPECT_FALSE(messageSeen);
    // The form comes before the connect, so a cancel there means that the server hears nothing at
    // all.
    EXPECT_TRUE(fake->Received().empty());
    EXPECT_FALSE(SessionLive());
    EXPECT_STREQ(name, "Ann");
    EXPECT_TRUE(DialogTestOpenSlots().empty());
    // The form that could not open: the same end.
    DialogTestFailNextOpen(DialogHiScoreSend);
    EXPECT_EQ(Upload(ConfirmEverything).result, kUploadFailed);
    EXPECT_TRUE(fake->Received().empty());
}

TEST_F(HiscoreUpload, EveryFailureShowsItsMessageAndLeavesTheTables) {
    struct Case {
        const char* what;
        bool server;
        HiscoreScenario scenario;
        // The id of the language string expected as the message's text: 148 for a failed
        // connection, 186 when the server removed the client as too slow.
        int text;
        int minMs;  // the failure comes no sooner
    } cases[] = {
        {"no server", false, HiscoreScenario::Ordinary, 148, 10000},
        {"no READY", true, HiscoreScenario::Silent, 148, 60000},
        {"no tables", true, HiscoreScenario::ReadyOnly, 148, 60000},
        {"tables without DONE", true, HiscoreScenario::TablesWithoutDone, 148, 60000},
        {"dropped mid-exchange", true, HiscoreScenario::Disconnect, 148, 0},
        {"removed as too slow", true, HiscoreScenario::RemoveTooSlow, 186, 0},
    };
    for (const Case& k : cases) {
        SCOPED_TRACE(k.what);
        // Without a server the fake stays null, and the connect has to run out by itself after its
        // 10 s.
        if (k.server) StartFake(k.scenario);
        Message seen;
        const Outcome o = Upload(ConfirmAndWatch(&seen));
        EXPECT_EQ(o.result, kUploadFailed);
        EXPECT_TRUE(seen.shown);
        EXPECT_EQ(seen.title, S(150));
        EXPECT_EQ(seen.text, S(k.text));
        EXPECT_GE(o.ms, k.minMs);
        // The margin covers the connect, the login and the dialogs around the limit. "no READY"
        // must end from 60000 ms up to, but not including, 75000 ms, which rules out a second
        // limit of 60 s.
        EXPECT_LT(o.ms, k.minMs + 15000);
        EXPECT_TRUE(TablesUntouched());
        EXPECT_FALSE(SessionLive());
        EXPECT_TRUE(DialogTestOpenSlots().empty());
        // The fake is stopped completely here, because the next case starts another one on the
        // same port.
        if (fake) {
            while (fake->StopStep() == 0) fakes::Pump(fakes::kNullFrameMs);
            fake.reset();
        }
        // The connect flow keeps state outside the fixture; each case has to begin without the
        // last one's.
        ResetConnectFlowState();
    }
}

// No server address: the network error at once, never the LAN's host search.
TEST_F(HiscoreUpload, NoServerAddressShowsTheNetworkErrorInsteadOfAHostSearch) {
    // SetUp has put in a valid address, so it is emptied here, before the first step.
    Profile.ServerAddress[0] = '\0';
    Message seen;
    bool searched = false;
    const auto watch = ConfirmAndWatch(&seen);
    const Outcome o = Upload([&](int ms) {
        searched = searched || Dialogs.windows[DialogSearchHost];
        watch(ms);
    });
    EXPECT_EQ(o.result, kUploadFailed);
    EXPECT_FALSE(searched);
    EXPECT_TRUE(seen.shown);
    EXPECT_EQ(seen.title, S(150));
    EXPECT_EQ(seen.text, S(148));
    // Far below the 10 s of a connect that finds nobody, so no attempt was waited for.
    EXPECT_LT(o.ms, 1000);
    EXPECT_TRUE(TablesUntouched());
    EXPECT_FALSE(SessionLive());
    EXPECT_TRUE(DialogTestOpenSlots().empty());
}

TEST_F(HiscoreUpload, TheConnectingDialogClosedByThePlayerEndsTheWait) {
    StartFake(HiscoreScenario::Silent);
    Message seen;
    const Outcome o = Upload([&](int ms) {
        // Once the exchange's own connecting dialog is up, some time after the login.
        if (ms > 15000 && Dialogs.windows[DialogConnecting])
            DialogTestPress(DialogConnecting, kDialogButtonCancel);
        ConfirmAndWatch (&seen)(ms);
    });
    EXPECT_EQ(o.result, kUploadFailed);
    // The press comes just after 15 s and the limit for READY is 60 s. An end before 20 s can
    // therefore only come from the closed dialog.
    EXPECT_LT(o.ms, 20000);
    EXPECT_EQ(seen.text, S(148));
}

TEST_F(HiscoreUpload, TheServersOddAnswers) {
    struct Case {
        const char* what;
        HiscoreScenario scenario;
        int result;
        // Whether the tables are expected to be written. A result of kUploadDone alone doesn't
        // tell, since DONE without tables gives it too.
        bool taken;
        // Tells the two ways to end apart: 15000 ms is too short for a limit of 60 s to have run
        // out, while 80000 ms leaves room for one.
        int maxMs;
    } cases[] = {
        // DONE some frames after the tables: the wait for it succeeds.
        {"DONE a few frames later", HiscoreScenario::DoneLater, kUploadDone, true, 15000},
        // DONE without (acceptable) tables ends as a success, by the limit, with nothing taken.
        {"tables of another length", HiscoreScenario::OtherLength, kUploadDone, false, 80000},
        {"DONE without tables", HiscoreScenario::DoneWithoutTables, kUploadDone, false, 80000},
    };
    for (const Case& k : cases) {
        SCOPED_TRACE(k.what);
        StartFake(k.scenario);
        const Outcome o = Upload(ConfirmEverything);
        EXPECT_EQ(o.result, k.result);
        EXPECT_LT(o.ms, k.maxMs);
        EXPECT_EQ(!TablesUntouched(), k.taken);
        if (k.taken) {
            EXPECT_STREQ(tableC.Get(0).name.data(), "GLOBE01");
        }
        while (fake->StopStep() == 0) fakes::Pump(fakes::kNullFrameMs);
        fake.reset();
        ResetConnectFlowState();
        // The first case really writes the tables. Without the pattern put back, TablesUntouched
        // would be false in the next case because of the old bytes.
        c.fill(0xEE);
        d.fill(0xEE);
    }
}

TEST_F(HiscoreUpload, NamesWithoutATerminatorAreCutToFifteen) {
    StartFake(HiscoreScenario::Unterminated);
    EXPECT_EQ(Upload(ConfirmEverything).result, kUploadDone);
    // Both tables are gone through, since each entry needs its own terminator.
    for (const HighScoreTable* t : {&tableC, &tableD})
        for (int i = 0; i < kHighScoreEntryCount; ++i) {
            SCOPED_TRACE(i);
            // The name starts at byte 6 of an entry. Reading it as a C string stops at the first
            // zero, so exactly 15 letters prove that a terminator stands in the sixteenth place.
            const auto* e = reinterpret_cast<const char*>(t->Bytes() + i * kHighScoreEntryBytes);
            EXPECT_EQ(std::string(e + 6), std::string(15, 'W'));
        }
    EXPECT_EQ(tableD.Get(0).score, 9000);  // scores and levels as sent
    EXPECT_EQ(tableD.Get(0).level, 10);
}

TEST_F(HiscoreUpload, TablesAfterTheTimeOutAreNeverWritten) {
    StartFake(HiscoreScenario::LateTables);
    // The player reads the message for a while; the late answer arrives meanwhile.
    int shownAt = -1;
    // Leaves the message open for more than 10 s on purpose. Upload goes on stepping and pumping
    // meanwhile, so the late tables reach a client that has already given up.
    const Outcome o = Upload([&](int ms) {
        if (Dialogs.windows[DialogHiScoreSend]) DialogTestPress(DialogHiScoreSend, kDialogButtonOk);
        if (Dialogs.windows[DialogMessage] && shownAt < 0) shownAt = ms;
        if (shownAt >= 0 && ms > shownAt + 10000 && Dialogs.windows[DialogMessage])
            DialogTestPress(DialogMessage, kDialogButtonCancel);
    });
    EXPECT_EQ(o.result, kUploadFailed);
    // Proves that the tables did go out. Without this, untouched tables could just mean that the
    // server sent none.
    EXPECT_EQ(fake->TablesSent(), 1);
    EXPECT_FALSE(HiscoreTablesArrived());
    EXPECT_TRUE(TablesUntouched());
}

}  // namespace
